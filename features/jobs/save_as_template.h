#pragma once

// Keeping the wizard's mission as a job template of the user's own: the
// sheet that asks for name, description, icon and category (and, started
// from a user template, whether to update it), and the template it sends.

#include "features/jobs/create_job_draft.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

namespace velquin {
class AppChip;
class AppListTile;
class AppTextField;
class AppTextController;
} // namespace velquin

namespace velquin::jobs {

class TemplateIconPicker;

// The six categories in the order the sheet offers them.
const QStringList& jobTemplateCategories();

struct SaveAsTemplateChoice {
    QString name;
    QString description;
    std::optional<QString> icon;
    std::optional<QString> category;
    bool replace = false;
};

// The objective, trimmed, is not empty.
bool canSaveAsTemplate(const CreateJobDraft& draft);
// The template the wizard is started from when it may be replaced.
std::optional<JobTemplate> replaceableTemplate(const CreateJobDraft& draft);
// The draft's mission with the parts of the chosen template the wizard does
// not edit (recipient schema, static information, scheduling defaults,
// post-call actions, chain settings, tags).
JobTemplate templateFromDraft(const CreateJobDraft& draft, const SaveAsTemplateChoice& choice,
                              const QDateTime& now);

// The sheet's content; Save closes it with a SaveAsTemplateChoice.
class SaveAsTemplateSheet : public QWidget {
    Q_OBJECT
public:
    explicit SaveAsTemplateSheet(const CreateJobDraft& draft, QWidget* parent = nullptr);
    ~SaveAsTemplateSheet() override;

    AppTextField* nameField() const { return name_; }
    AppTextField* descriptionField() const { return description_; }
    std::vector<AppListTile*> replaceChoices() const { return choices_; }
    std::vector<AppChip*> categoryChips() const { return categories_; }
    const SaveAsTemplateChoice& choice() const { return choice_; }
    std::optional<QString> nameError() const { return nameError_; }
    void setReplace(bool replace);
    void submit();

private:
    SaveAsTemplateChoice choice_;
    std::optional<QString> nameError_;
    AppTextController* nameCtrl_;
    AppTextController* descriptionCtrl_;
    AppTextField* name_;
    AppTextField* description_;
    TemplateIconPicker* icon_;
    std::vector<AppListTile*> choices_;
    std::vector<AppChip*> categories_;
};

} // namespace velquin::jobs

Q_DECLARE_METATYPE(velquin::jobs::SaveAsTemplateChoice)
