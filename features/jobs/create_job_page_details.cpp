// The create-job wizard's details page and the recipient chooser it shares with the review.

#include "features/jobs/create_job_pages.h"
#include "features/jobs/create_job_pages_parts.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/jobs/job_results.h"
#include "core/jobs/template_variables.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/list_row_accessibility.h"
#include "features/connected_tools/connected_tools_picker_screen.h"
#include "features/jobs/create_job_controller.h"
#include "features/jobs/create_job_estimate.h"
#include "features/jobs/create_job_mission_pages.h"
#include "features/jobs/create_job_screen.h"
#include "features/jobs/dynamic_info_editor.h"
#include "features/jobs/job_form_pieces.h"
#include "features/jobs/job_goal_brief.h"
#include "features/jobs/job_labels.h"
#include "features/jobs/job_templates_state.h"
#include "features/jobs/variable_text_field.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QVBoxLayout>

#include <map>

namespace velquin::jobs {

namespace {

using create_job_pages_parts::fillChooser;
using create_job_pages_parts::recipientChooser;

// Lets the user fill in the values a job needs: shared ones through a DynamicInfoEditor and
// per-recipient ones through text fields created on demand. The controller's draft is the shared
// state. Edits go into it through update(), and refresh() reads it back to decide which
// recipient's fields, label or chooser to show. With two or more recipients, the chooser stores
// the picked phone number in the draft, and previewTarget() decides whose fields appear. The
// chooser functions at the end hold no page state, so they work with any draft and controller
// passed in.
class DetailsPage : public CreateJobPage {
public:
    explicit DetailsPage(CreateJobScreen* screen) : CreateJobPage(screen) {
        CreateJobController* c = screen->controller();
        const AppLocalizations t = localizationsOrEnglish(screen);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(12);
        editor_ = new DynamicInfoEditor(params(), this);
        l->addWidget(editor_);
        recipientLabel_ = new JobFormLabel(QString());
        l->addWidget(recipientLabel_);
        chooser_ = recipientChooser(c, t);
        l->addWidget(chooser_);
        fieldsHost_ = new QVBoxLayout;
        fieldsHost_->setContentsMargins(0, 0, 0, 0);
        fieldsHost_->setSpacing(12);
        l->addLayout(fieldsHost_);
        // Comes last because refresh() uses the editor, label, chooser and field layout created
        // above.
        refresh();
    }

    // Builds a complete parameter set from the current draft. The constructor and refresh() both
    // use it, so the editor starts and continues with the same rules.
    DynamicInfoEditorParams params() const {
        CreateJobController* c = screen_->controller();
        const CreateJobDraft& d = c->draft();
        const AppLocalizations t = localizationsOrEnglish(screen_);
        const std::optional<JobTemplate> tpl = d.jobTemplate;
        DynamicInfoEditorParams p;
        p.keys = d.variableKeys;
        p.values = d.variableValues;
        // The editor hands back whole key and value sets, which replace those in the draft.
        // Dropping missingKey removes the "fill this in" error as soon as something is edited.
        p.onChanged = [c](const QStringList& keys, const QMap<QString, QString>& values) {
            c->update([&](CreateJobDraft& x) {
                x.variableKeys = keys;
                x.variableValues = values;
                x.missingKey.reset();
            });
        };
        p.missionText = missionSearchableText(d);
        p.errorKey = d.missingKey;
        if (d.missingKey)
            p.errorText = t.jobsCreateJobFillDynamicInfo(fieldLabel(d, *d.missingKey));
        p.focusKey = d.focusKey;
        p.manageKeys = c->manageKeys();
        p.reservedKeys = targetFieldKeys(d);
        // The template is captured by copy, so these two callbacks keep working on it after the
        // draft changes. Without a template, variableFor answers nullopt.
        p.labelFor = [tpl](const QString& key) { return labelIn(tpl, key); };
        p.variableFor = [tpl](const QString& key) -> std::optional<JobTemplateVariable> {
            return tpl ? tpl->variable(key) : std::nullopt;
        };
        return p;
    }

    void refresh() override {
        CreateJobController* c = screen_->controller();
        const CreateJobDraft& d = c->draft();
        const AppLocalizations t = localizationsOrEnglish(screen_);
        editor_->setParams(params());
        const std::vector<TargetField> fields = targetFields(d);
        const CreateJobTarget* target = previewTarget(d);
        // One recipient gets a plain label, two or more get the chooser, and with no recipient or
        // no per-recipient fields neither appears.
        recipientLabel_->setVisible(!fields.empty() && d.targets.size() < 2 && target);
        if (target)
            recipientLabel_->setText(recipientLabel(*target));
        chooser_->setVisible(!fields.empty() && d.targets.size() >= 2);
        if (d.targets.size() >= 2)
            fillChooser(chooser_, d);
        // Without a recipient the values live under a default-constructed QString, so fields can
        // be filled in before anyone is added.
        const QString phone = target ? target->phone : QString();
        const VariableMap values = target ? targetValues(d, *target) : d.recipientValues.value(QString());
        // Fields of other recipients are hidden, not deleted. With A and B sharing one key there
        // are two entries, (A, key) and (B, key); switching from A to B and back shows A's field
        // again with its text.
        for (auto& [key, field] : fields_)
            field->setVisible(key.first == phone);
        for (const TargetField& f : fields) {
            // operator[] inserts a null pointer for a new pair, and the reference lets the block
            // below fill that map slot directly.
            AppTextField*& field = fields_[{phone, f.key}];
            if (!field) {
                const auto variable = d.jobTemplate ? d.jobTemplate->variable(f.key) : std::nullopt;
                const QString type = f.type.value_or(QString());
                const bool area = type == QLatin1String("textarea");
                field = new AppTextField(
                    {.label = fieldLabel(d, f.key),
                     .hint = variable && variable->example ? variable->example : f.placeholder,
                     .supportingText = variable ? variable->description : std::nullopt,
                     .keyboardType = type == QLatin1String("email")
                                         ? AppKeyboardType::email
                                         : (area ? AppKeyboardType::multiline : AppKeyboardType::text),
                     .maxLines = area ? 3 : 1,
                     .onChanged = [c, phone, key = f.key](const QString& text) {
                         c->update([&](CreateJobDraft& x) {
                             x.recipientValues[phone].insert(key, text.trimmed());
                             x.missingKey.reset();
                         });
                     }});
                field->setObjectName(QStringLiteral("jobs.details.") + f.key);
                // Text is set at creation and not on later refreshes. Writing the trimmed value
                // back would swallow a space typed at the end: "Ann " is stored as "Ann".
                field->controller()->setText(values.value(f.key));
                fieldsHost_->addWidget(field);
                if (d.focusKey == f.key)
                    field->editor()->setFocus(Qt::OtherFocusReason);
            }
            // An unset missingKey equals no key, so this line also clears an earlier error.
            field->setError(d.missingKey == f.key
                                ? std::optional(t.jobsCreateJobFillDynamicInfo(fieldLabel(d, f.key)))
                                : std::nullopt);
        }
    }

    QWidget* problemAnchor(DraftAnchor anchor) override {
        return anchor == DraftAnchor::details ? editor_ : nullptr;
    }

    // The field a check found missing takes the focus; else the first value.
    void focusFirst() override {
        const CreateJobDraft& d = screen_->controller()->draft();
        if (d.focusKey) {
            const CreateJobTarget* target = previewTarget(d);
            // The shown recipient's own field is tried first, then the shared editor's field for
            // the same key. If neither is usable, control falls through to the editor's first key.
            const auto own = fields_.find({target ? target->phone : QString(), *d.focusKey});
            AppTextField* field = own != fields_.end() ? own->second : editor_->fieldFor(*d.focusKey);
            // isVisibleTo(this) ignores whether the page itself is shown yet, but rejects a field
            // hidden within it.
            if (field && field->isVisibleTo(this)) {
                field->editor()->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        if (!editor_->keys().isEmpty() && editor_->fieldFor(editor_->keys().front()))
            editor_->fieldFor(editor_->keys().front())->editor()->setFocus(Qt::OtherFocusReason);
    }

private:
    DynamicInfoEditor* editor_;
    JobFormLabel* recipientLabel_;
    AppDropdownField* chooser_;
    QVBoxLayout* fieldsHost_;
    // Keyed by phone number, then field key. The widgets belong to the page through its layout;
    // the map just finds them again.
    std::map<std::pair<QString, QString>, AppTextField*> fields_;
};

} // namespace

namespace create_job_pages_parts {

AppDropdownField* recipientChooser(CreateJobController* c, const AppLocalizations& t) {
    auto* chooser = new AppDropdownField(t.jobsCreateJobAddContact());
    chooser->setObjectName(QStringLiteral("jobs.recipientChooser"));
    // Changing recipient also drops focusKey and missingKey, since both were set while another
    // recipient may have been shown.
    chooser->setOnChanged([c](const QString& phone) {
        c->update([&](CreateJobDraft& d) {
            d.focusRecipient = phone;
            d.focusKey.reset();
            d.missingKey.reset();
        });
    });
    return chooser;
}

// Entries follow the draft's order with the phone number as value, which is what the change
// callback receives. The selection is the previewed recipient, or a default QString if there is
// none.
void fillChooser(AppDropdownField* chooser, const CreateJobDraft& d) {
    std::vector<AppDropdownEntry> entries;
    for (const CreateJobTarget& target : d.targets)
        entries.push_back({target.phone, recipientLabel(target)});
    const CreateJobTarget* preview = previewTarget(d);
    chooser->setEntries(std::move(entries), preview ? preview->phone : QString());
}

} // namespace create_job_pages_parts

CreateJobPage* create_job_pages_parts::newDetailsPage(CreateJobScreen* screen) {
    return new DetailsPage(screen);
}

} // namespace velquin::jobs
