#pragma once

// The questions the AI asks and the outcomes it may report, each a list of
// cards in the inline list editor. Every keystroke reports the whole list.

#include "core/jobs/job_definition.h"
#include "features/jobs/widgets/template_editors/inline_list_editor.h"

#include <QMap>
#include <QStringList>

#include <memory>
#include <optional>

namespace velquin {
class AppTextController;
class AppTextField;
class AppListTile;
} // namespace velquin

namespace velquin::jobs {

class VariableTextField;

// The trimmed text; none when it is empty.
std::optional<QString> optionalTrimmed(const QString& text);
// A row takes a value from the host only when the host changed it and the
// field's trimmed text is not already that value (its own report coming back).
void takeOutsideValue(AppTextController* controller, const std::optional<QString>& oldValue,
                      const std::optional<QString>& newValue);

struct SectionEditorParams {
    QStringList variables;
    QMap<QString, QString> previewValues;
    bool showTitle = false;
};

class QuestionRow : public QWidget {
    Q_OBJECT
public:
    QuestionRow(const JobQuestion& item, std::function<void(JobQuestion)> onChange,
                const SectionEditorParams& params, QWidget* parent = nullptr);
    void setItem(const JobQuestion& item);
    void setVariables(const QStringList& variables, const QMap<QString, QString>& previewValues);
    VariableTextField* questionField() const { return question_; }
    AppTextField* purposeField() const { return purpose_; }
    VariableTextField* followUpField() const { return followUp_; }
    AppTextField* storeAsField() const { return storeAs_; }

private:
    void emitItem();

    JobQuestion item_;
    std::function<void(JobQuestion)> onChange_;
    AppTextController *q_, *purposeCtrl_, *followUpCtrl_, *storeAsCtrl_;
    VariableTextField* question_;
    AppTextField* purpose_;
    VariableTextField* followUp_;
    AppTextField* storeAs_;
};

class OutcomeRow : public QWidget {
    Q_OBJECT
public:
    OutcomeRow(const JobOutcome& item, std::function<void(JobOutcome)> onChange,
               const SectionEditorParams& params, QWidget* parent = nullptr);
    void setItem(const JobOutcome& item);
    void setVariables(const QStringList& variables, const QMap<QString, QString>& previewValues);
    AppTextField* labelField() const { return label_; }
    VariableTextField* descriptionField() const { return desc_; }
    VariableTextField* nextActionField() const { return next_; }
    AppListTile* successRow() const { return success_; }

private:
    void emitItem(std::optional<bool> success = std::nullopt);

    JobOutcome item_;
    std::function<void(JobOutcome)> onChange_;
    AppTextController *labelCtrl_, *descCtrl_, *nextCtrl_;
    AppTextField* label_;
    VariableTextField* desc_;
    VariableTextField* next_;
    AppListTile* success_;
};

class QuestionsEditor : public InlineListEditor<JobQuestion> {
public:
    QuestionsEditor(std::vector<JobQuestion> questions,
                    std::function<void(std::vector<JobQuestion>)> onChanged, SectionEditorParams params,
                    QWidget* parent = nullptr);
    QuestionRow* row(int position) const { return static_cast<QuestionRow*>(rowBody(position)); }
    // The keys offered from now on, in the rows there are and the rows to come.
    void setVariables(const QStringList& variables, const QMap<QString, QString>& previewValues);

private:
    QuestionsEditor(std::shared_ptr<SectionEditorParams> params, std::vector<JobQuestion> questions,
                    std::function<void(std::vector<JobQuestion>)> onChanged, QWidget* parent);
    std::shared_ptr<SectionEditorParams> params_;
};

class OutcomesEditor : public InlineListEditor<JobOutcome> {
public:
    OutcomesEditor(std::vector<JobOutcome> outcomes, std::function<void(std::vector<JobOutcome>)> onChanged,
                   SectionEditorParams params, QWidget* parent = nullptr);
    OutcomeRow* row(int position) const { return static_cast<OutcomeRow*>(rowBody(position)); }
    void setVariables(const QStringList& variables, const QMap<QString, QString>& previewValues);

private:
    OutcomesEditor(std::shared_ptr<SectionEditorParams> params, std::vector<JobOutcome> outcomes,
                   std::function<void(std::vector<JobOutcome>)> onChanged, QWidget* parent);
    std::shared_ptr<SectionEditorParams> params_;
};

} // namespace velquin::jobs
