// The create-job wizard's draft page.

#include "features/jobs/create_job_pages.h"
#include "features/jobs/create_job_pages_parts.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/jobs/job_results.h"
#include "core/jobs/template_variables.h"
#include "core/router/app_router.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/expansion_panel.h"
#include "core/widgets/list_row_accessibility.h"
#include "features/auth/auth_action_button.h"
#include "features/connected_tools/connected_tools_picker_screen.h"
#include "features/connected_tools/integration_tools_tile.h"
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
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QVBoxLayout>

namespace velquin::jobs {

namespace {

using create_job_pages_parts::missionKeys;
using create_job_pages_parts::sectionRow;
using create_job_pages_parts::sep;
using create_job_pages_parts::textLine;
using create_job_pages_parts::timePart;

// Shows the whole draft on one page: the objective, optional context, and rows that open the other
// sections with a summary of each. The constructor builds every widget once, and refresh() then
// updates visibility, texts and summaries from the controller's draft. Typing writes to the draft
// through the controller, and row taps ask the controller to open a section. The objective appears
// either as a readable brief or as an editable field, depending on the template and the
// controller's editing flag.
class DraftPage : public CreateJobPage {
public:
    explicit DraftPage(CreateJobScreen* screen) : CreateJobPage(screen) {
        CreateJobController* c = screen->controller();
        const CreateJobDraft& d = c->draft();
        const AppLocalizations t = localizationsOrEnglish(screen);
        const AppTextTheme& type = settingsTextTheme(screen);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        templateName_ = textLine(this, QString(), type.headlineSmall, &AppColors::textPrimary);
        templateName_->setObjectName(QStringLiteral("jobs.draft.template"));
        l->addWidget(templateName_);
        l->addSpacing(16);

        // briefParams() is static and takes just the controller, so it can be used here before the
        // remaining widgets exist.
        briefText_ = new JobGoalBrief(briefParams(c));
        brief_ = new AppCard(briefText_);
        brief_->setObjectName(QStringLiteral("jobs.draft.brief"));
        l->addWidget(brief_);

        // The controller is a child of the page and is kept as a member, because refresh() writes
        // to the field's text through it.
        objectiveCtrl_ = new AppTextController(d.objective, this);
        objective_ = new VariableTextField({.controller = objectiveCtrl_,
                                            .variables = missionKeys(d),
                                            .previewValues = previewValues(d),
                                            .label = t.jobsCreateJobObjective(),
                                            .hint = t.jobsCreateJobObjectiveHint(),
                                            .onChanged = [c](const QString& text) {
                                                // The error is cleared before the draft changes, so
                                                // any refresh that the update causes already finds
                                                // no error to show.
                                                c->clearObjectiveError();
                                                c->update([&](CreateJobDraft& x) { x.objective = text; });
                                            }});
        objective_->setObjectName(QStringLiteral("jobs.draft.objective"));
        l->addWidget(objective_);
        done_ =
            new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("jobs.draft.doneObjective"));
        done_->setLabel(t.glassDatePickerDone());
        // Leaving edit mode is all this does; the text is already in the draft, as each change was
        // stored while typing.
        connect(done_, &QPushButton::clicked, this, [c] { c->setEditingObjective(false); });
        l->addWidget(done_, 0, Qt::AlignTrailing);
        l->addSpacing(8);

        // The context text is loaded here. Later refreshes update its variables and preview values
        // and leave the text as typed.
        contextCtrl_ = new AppTextController(d.context, this);
        context_ = new VariableTextField({.controller = contextCtrl_,
                                          .variables = missionKeys(d),
                                          .previewValues = previewValues(d),
                                          .label = t.jobsCreateJobContextOptional(),
                                          .hint = t.jobsCreateJobContextHint(),
                                          .onChanged = [c](const QString& text) {
                                              c->update([&](CreateJobDraft& x) { x.context = text; });
                                          }});
        auto* contextPanel = new ExpansionPanel(
            context_, {.title = t.jobsCreateJobContextOptional(), .headerPadding = QMargins(0, 12, 0, 12)});
        l->addWidget(contextPanel);
        l->addSpacing(8);

        // The rows start with an empty subtitle; refresh() at the end of the constructor fills it
        // in.
        details_ = sectionRow(t.jobsDetailDetailsHeader(), QString(), icon_glyphs::formatListBulleted,
                              [c] { c->open(TaskSection::details); });
        recipients_ = sectionRow(t.jobsCreateJobAddContact(), QString(), icon_glyphs::accountMultiple,
                                 [c] { c->open(TaskSection::people); });
        recipients_->setObjectName(QStringLiteral("jobs.draft.recipients"));
        l->addWidget(AppCard::group({details_, recipients_}, 56));
        l->addWidget(new JobFormSectionHeader(t.jobsCallPlan()));
        when_ = sectionRow(t.jobsCreatejobscreenWhenToCallLabel(), QString(), icon_glyphs::clock,
                           [c] { c->open(TaskSection::timing); });
        voice_ = sectionRow(t.jobsVoiceAndStyle(), QString(), icon_glyphs::voice,
                            [c] { c->open(TaskSection::style); });
        voice_->setObjectName(QStringLiteral("jobs.draft.voice"));
        // This row stays a local variable because its subtitle is a fixed list of tab names and
        // refresh() has nothing to change on it.
        auto* plan = sectionRow(
            t.jobsCallInstructions(),
            QStringList{t.jobsTabQuestions(), t.jobsTabData(), t.jobsTabOutcomes(), t.jobsTabConstraints()}
                .join(sep()),
            icon_glyphs::playlistCheck, [c] { c->open(TaskSection::plan); });
        l->addWidget(AppCard::group({when_, voice_, plan}, 56));
        // The voice row names the model and voice once the catalogue is in.
        if (ProviderContainer* pc = screen->container()) {
            models_ = pc->watch(aiModelOptionsProvider(QStringLiteral("job_call")), this,
                                [this](const AsyncValue<AIModelsResponse>&) { refresh(); });
        }
        refresh();
    }

    // Reads everything again from the draft, so it can be called at any time after construction
    // and in any state of the page.
    void refresh() override {
        CreateJobController* c = screen_->controller();
        const CreateJobDraft& d = c->draft();
        const AppLocalizations t = localizationsOrEnglish(screen_);
        templateName_->setVisible(d.jobTemplate.has_value());
        // A template whose name is missing or empty still gets a heading, the "untitled" text.
        // Without a template the heading is hidden.
        if (d.jobTemplate)
            templateName_->setText(d.jobTemplate->name && !d.jobTemplate->name->isEmpty()
                                       ? *d.jobTemplate->name
                                       : t.jobsTemplateUntitled());
        // The brief needs a template, a non-empty objective and edit mode off. In every other case
        // the field is shown instead, so exactly one of the two is visible. Tapping edit on a
        // brief swaps in the field with its Done button, and Done swaps the brief back.
        const bool brief = d.jobTemplate && !c->editingObjective() && !d.objective.isEmpty();
        brief_->setVisible(brief);
        if (brief)
            briefText_->setParams(briefParams(c));
        objective_->setVisible(!brief);
        done_->setVisible(c->editingObjective() && d.jobTemplate);
        // Setting text that is already there could move the cursor while the user types, so the
        // field is written only when the draft differs from it.
        if (objectiveCtrl_->text() != d.objective)
            objectiveCtrl_->setText(d.objective);
        objective_->setVariables(missionKeys(d));
        objective_->setPreviewValues(previewValues(d));
        objective_->setError(c->objectiveError() ? std::optional(t.jobsCreateJobObjectiveRequired())
                                                 : std::nullopt);
        context_->setVariables(missionKeys(d));
        context_->setPreviewValues(previewValues(d));
        // Hidden when the job has neither recipient fields nor variables, as there would be
        // nothing to fill in.
        details_->setVisible(!targetFields(d).empty() || !d.variableKeys.isEmpty());
        // setParams() receives a full set of parameters, so icon, title and tap handler are given
        // again along with the new subtitle.
        details_->setParams({.icon = icon_glyphs::formatListBulleted,
                             .title = t.jobsDetailDetailsHeader(),
                             .subtitle = detailsSummary(d, t),
                             .showChevron = true,
                             .onTap = [c] { c->open(TaskSection::details); }});
        recipients_->setParams({.icon = icon_glyphs::accountMultiple,
                                .title = t.jobsCreateJobAddContact(),
                                .subtitle = recipientSummary(d, t),
                                .showChevron = true,
                                .onTap = [c] { c->open(TaskSection::people); }});
        // A draft without a caller ID shows the automatic choice in the same place, so the row
        // always has two parts: the time and the caller.
        const QString caller = d.callerId ? PhoneNumberService::formatForDisplayLtr(*d.callerId)
                                          : t.jobsCreatejobscreenCallerIdAuto();
        when_->setParams({.icon = icon_glyphs::clock,
                          .title = t.jobsCreatejobscreenWhenToCallLabel(),
                          .subtitle = timePart(d, screen_, t) + sep() + caller,
                          .showChevron = true,
                          .onTap = [c] { c->open(TaskSection::timing); }});
        voice_->setParams({.icon = icon_glyphs::voice,
                           .title = t.jobsVoiceAndStyle(),
                           .subtitle = voiceSummary(d, loadedJobCallModels(screen_->container()), t),
                           .showChevron = true,
                           .onTap = [c] { c->open(TaskSection::style); }});
    }

    void focusFirst() override {
        // isVisible() is also false while a parent is hidden, so this has an effect only once the
        // page is on screen and the field, not the brief, is shown.
        if (objective_->isVisible())
            objective_->editor()->setFocus(Qt::OtherFocusReason);
    }

    QWidget* problemAnchor(DraftAnchor anchor) override {
        return anchor == DraftAnchor::objective ? objective_ : nullptr;
    }

    // Collects what the brief needs to draw the objective with its values filled in, together with
    // the callbacks for editing it.
    static JobGoalBriefParams briefParams(CreateJobController* c) {
        const CreateJobDraft& d = c->draft();
        return {.objective = d.objective,
                .values = previewValues(d),
                .labelFor = [jobTemplate =
                                 d.jobTemplate](const QString& key) { return labelIn(jobTemplate, key); },
                .onEdit = [c] { c->setEditingObjective(true); },
                .onEditToken =
                    [c](const QString& key) {
                        // The draft is changed first and the details section opened second, so
                        // that section starts from the updated draft with this key in focus.
                        c->update([&](CreateJobDraft& x) { editDetail(x, key); });
                        c->open(TaskSection::details, key);
                    }};
    }

    // Up to two recipients are listed by name, or by formatted number where the name is missing or
    // empty; from three on a count is shown. For example, Ann plus an unnamed contact gives "Ann,
    // " followed by the number, while four recipients give the count 4. An empty list names the
    // two ways to add people.
    static QString recipientSummary(const CreateJobDraft& d, const AppLocalizations& t) {
        const auto n = d.targets.size();
        if (n == 0)
            return t.jobsAddFromContacts() + sep() + t.jobsBulkImportFieldLabel();
        if (n >= 3)
            return t.jobsDetailRecipientCount(qint64(n));
        QStringList names;
        for (const CreateJobTarget& target : d.targets)
            names << (target.name && !target.name->isEmpty()
                          ? *target.name
                          : PhoneNumberService::formatForDisplayLtr(target.phone));
        return names.join(QStringLiteral(", "));
    }

    // Asks for the first missing value, or lists all labels once nothing required is missing.
    // Variables are checked before recipient fields. With variables product and date, both needed
    // and only product filled, the result asks for date; with both filled it lists the two labels.
    static QString detailsSummary(const CreateJobDraft& d, const AppLocalizations& t) {
        const VariableMap values = previewValues(d);
        QStringList candidates;
        for (const QString& k : d.variableKeys) {
            if (needsValue(d, k))
                candidates << k;
        }
        for (const TargetField& f : targetFields(d)) {
            // Optional fields are left out here and so never trigger the request, but they do
            // appear in the final list of labels.
            if (f.required)
                candidates << f.key;
        }
        for (const QString& k : candidates) {
            // value() returns an empty string for an unknown key, so an absent value and an empty
            // one both count as missing.
            if (values.value(k).isEmpty())
                return t.jobsCreateJobFillDynamicInfo(fieldLabel(d, k));
        }
        QStringList labels;
        for (const QString& k : d.variableKeys)
            labels << fieldLabel(d, k);
        for (const TargetField& f : targetFields(d))
            labels << fieldLabel(d, f.key);
        return labels.join(sep());
    }

private:
    ElidedLabel* templateName_;
    AppCard* brief_;
    JobGoalBrief* briefText_;
    AppTextController* objectiveCtrl_;
    VariableTextField* objective_;
    AuthActionButton* done_;
    AppTextController* contextCtrl_;
    VariableTextField* context_;
    AppListTile* details_;
    AppListTile* recipients_;
    AppListTile* when_;
    AppListTile* voice_;
    // Kept as a member so the subscription to the model list lasts as long as the page.
    ProviderSubscription models_;
};

} // namespace

// DraftPage is local to this translation unit, so other code creates it here and sees it as a
// CreateJobPage.
CreateJobPage* create_job_pages_parts::newDraftPage(CreateJobScreen* screen) {
    return new DraftPage(screen);
}

} // namespace velquin::jobs
