#pragma once

// "/job-templates/new" and "/job-templates/edit/:id": the form of one job
// template of the user's own (a built-in one handed over is saved as a new
// copy). Closing with unsaved changes asks first.

#include "core/jobs/job_template.h"
#include "core/widgets/screen_base.h"
#include "features/jobs/job_template_form.h"

#include <QMetaType>
#include <QPointer>

#include <optional>

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace velquin {
class AIModelDropdown;
class AIVoiceDropdown;
class AppChip;
class AppTextField;
class AppTextController;
class AuthActionButton;
class IntegrationToolsTile;
} // namespace velquin

namespace velquin::jobs {

class ConstraintsEditor;
class DataFieldsEditor;
class OutcomesEditor;
class PersonaEditor;
class QuestionsEditor;
class TemplateIconPicker;
class VariableTextField;

// The tone ids in the order the chips show them.
const QStringList& jobToneIds();

class EditJobTemplateScreen : public ScreenBase {
    Q_OBJECT
public:
    static constexpr const char* kBackFallback = "/job-templates";

    // routeEntry: the router entry whose pops this screen guards (0: none).
    explicit EditJobTemplateScreen(std::optional<JobTemplate> jobTemplate, quint64 routeEntry = 0,
                                   QWidget* parent = nullptr);
    ~EditJobTemplateScreen() override;

    const JobTemplateForm& form() const { return form_; }
    bool isUpdate() const { return templateFormIsUpdate(template_); }
    bool isDirty() const { return form_.signature() != initialSignature_; }
    bool isSaving() const { return saving_; }
    std::optional<QString> nameError() const { return nameError_; }

    AppTextField* nameField() const { return name_; }
    AppTextField* descriptionField() const { return description_; }
    VariableTextField* objectiveField() const { return objective_; }
    TemplateIconPicker* iconPicker() const { return icon_; }
    std::vector<AppChip*> toneChips() const { return tones_; }
    QuestionsEditor* questionsEditor() const { return questions_; }
    OutcomesEditor* outcomesEditor() const { return outcomes_; }
    DataFieldsEditor* dataFieldsEditor() const { return dataFields_; }
    ConstraintsEditor* constraintsEditor() const { return constraints_; }
    AuthActionButton* saveButton() const { return save_; }
    QScrollArea* scrollArea() const { return scroll_; }

    void save();
    // The header's back, Escape and a refused pop.
    void attemptLeave();
    // The model and, when the catalogue is loaded, the voice that goes with it.
    void selectAIModel(const QString& model);
    void openToolPicker();

protected:
    void build() override;

private:
    void changed();
    void refreshBottom();
    void leave();
    // Brings the name field in just under the header, then focuses it.
    void revealName();

    std::optional<JobTemplate> template_;
    quint64 routeEntry_ = 0;
    JobTemplateForm form_;
    QString initialSignature_;
    bool saving_ = false;
    bool leaving_ = false;
    std::optional<QString> nameError_;

    QScrollArea* scroll_ = nullptr;
    QPointer<QVariantAnimation> nameScroll_;
    AppTextController* nameCtrl_ = nullptr;
    AppTextController* descriptionCtrl_ = nullptr;
    AppTextController* objectiveCtrl_ = nullptr;
    AppTextController* contextCtrl_ = nullptr;
    AppTextField* name_ = nullptr;
    AppTextField* description_ = nullptr;
    TemplateIconPicker* icon_ = nullptr;
    VariableTextField* objective_ = nullptr;
    VariableTextField* context_ = nullptr;
    std::vector<AppChip*> tones_;
    PersonaEditor* persona_ = nullptr;
    AIModelDropdown* model_ = nullptr;
    AIVoiceDropdown* voice_ = nullptr;
    IntegrationToolsTile* tools_ = nullptr;
    QuestionsEditor* questions_ = nullptr;
    OutcomesEditor* outcomes_ = nullptr;
    DataFieldsEditor* dataFields_ = nullptr;
    ConstraintsEditor* constraints_ = nullptr;
    AuthActionButton* save_ = nullptr;
    QStringList shownKeys_;
};

// A refused save: the AI pickers reload when the service refused the AI
// choice, then "Couldn't save the template" with the error's sentence.
void reportTemplateSaveFailure(QWidget* context, ProviderContainer* container, std::exception_ptr error);

// "/job-templates/new" and "/job-templates/edit/:id".
void registerEditJobTemplateScreen();

} // namespace velquin::jobs

Q_DECLARE_METATYPE(velquin::jobs::JobTemplate)
