#pragma once

// The data the AI collects during a call: one card per field with its key,
// type, description, the choices of a choice field and the required switch.

#include "core/jobs/job_definition.h"
#include "features/jobs/widgets/template_editors/question_outcome_editors.h"

namespace velquin {
class AppDropdownField;
}

namespace velquin::jobs {

// The six types in the drop-down's order.
const QStringList& jobDataFieldTypes();
// Split at every ",", trimmed, empty pieces dropped; order and repeats kept.
QStringList parseChoices(const QString& text);

class DataFieldRow : public QWidget {
    Q_OBJECT
public:
    DataFieldRow(const JobDataField& item, std::function<void(JobDataField)> onChange,
                 const SectionEditorParams& params, QWidget* parent = nullptr);
    void setItem(const JobDataField& item);
    void setVariables(const QStringList& variables, const QMap<QString, QString>& previewValues);
    AppTextField* keyField() const { return key_; }
    AppDropdownField* typeField() const { return type_; }
    VariableTextField* descriptionField() const { return desc_; }
    AppTextField* choicesField() const { return choices_; }
    AppListTile* requiredRow() const { return required_; }
    // The type as the user would pick it from the drop-down.
    void pickType(const QString& type);

private:
    void emitItem(std::optional<QString> type = std::nullopt, std::optional<bool> required = std::nullopt);
    void showType();

    JobDataField item_;
    std::function<void(JobDataField)> onChange_;
    AppTextController *keyCtrl_, *descCtrl_, *choicesCtrl_;
    AppTextField* key_;
    AppDropdownField* type_;
    VariableTextField* desc_;
    AppTextField* choices_;
    AppListTile* required_;
};

class DataFieldsEditor : public InlineListEditor<JobDataField> {
public:
    DataFieldsEditor(std::vector<JobDataField> fields,
                     std::function<void(std::vector<JobDataField>)> onChanged, SectionEditorParams params,
                     QWidget* parent = nullptr);
    DataFieldRow* row(int position) const { return static_cast<DataFieldRow*>(rowBody(position)); }
    // The keys offered from now on, in the rows there are and the rows to come.
    void setVariables(const QStringList& variables, const QMap<QString, QString>& previewValues);

private:
    DataFieldsEditor(std::shared_ptr<SectionEditorParams> params, std::vector<JobDataField> fields,
                     std::function<void(std::vector<JobDataField>)> onChanged, QWidget* parent);
    std::shared_ptr<SectionEditorParams> params_;
};

} // namespace velquin::jobs
