/*
 * Builds the form for one job template, keeps a JobTemplateForm in step with what the user enters,
 * and saves it or asks before unsaved edits are dropped. Text fields simply call changed(), while
 * the pickers and list editors first write their own part into form_ and then call it; changed()
 * pulls in the four text controllers, recomputes the variable keys and refreshes the Save button.
 * Unsaved work is detected by comparing the form's signature with the one taken at construction.
 * The flags saving_ and leaving_ steer the Save button, the router's pop guard and the discard
 * question. Coroutines and delayed calls hold the screen through a QPointer, because it can be
 * destroyed while they wait.
 */
#include "features/jobs/edit_job_template_screen.h"
#include "features/inbound_agents/receptionist_page.h"

#include "core/errors/error_utils.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/glass/glass_header_page.h"
#include "core/widgets/root_frame.h"
#include "core/widgets/scroll_glide.h"
#include "features/auth/auth_action_button.h"
#include "features/auth/signup_form_parts.h"
#include "features/connected_tools/connected_tools_picker_screen.h"
#include "features/connected_tools/integration_tools_tile.h"
#include "features/jobs/create_job_mission_pages.h"
#include "features/jobs/job_form_pieces.h"
#include "features/jobs/job_labels.h"
#include "features/jobs/job_templates_state.h"
#include "features/jobs/variable_text_field.h"
#include "features/jobs/widgets/template_editors/constraints_editor.h"
#include "features/jobs/widgets/template_editors/data_fields_editor.h"
#include "features/jobs/widgets/template_editors/question_outcome_editors.h"
#include "features/settings/ai_model_pickers.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin::jobs {

namespace {
constexpr int kContentWidth = 600;
// Service id given to both the model and the voice dropdown, in build() and again in
// selectAIModel(), so the two pickers stay on the same service.
const QString kJobCall = QStringLiteral("job_call");
} // namespace

// The position of an id here is also the position of its chip in tones_, and the tap handler in
// build() relies on that match. The list is a function-local static, so the returned reference
// stays valid after the call.
const QStringList& jobToneIds() {
    static const QStringList ids{QStringLiteral("professional"), QStringLiteral("friendly"),
                                 QStringLiteral("formal"),       QStringLiteral("casual"),
                                 QStringLiteral("empathetic"),   QStringLiteral("warm")};
    return ids;
}

// form_ is initialised from template_, not from the parameter, which has been moved from by then.
// This works because template_ is declared before form_ in the class; members are initialised in
// declaration order, whatever the order written here.
EditJobTemplateScreen::EditJobTemplateScreen(std::optional<JobTemplate> jobTemplate, quint64 routeEntry,
                                             QWidget* parent)
    : ScreenBase(parent), template_(std::move(jobTemplate)), routeEntry_(routeEntry),
      form_(JobTemplateForm::fromTemplate(template_)) {
    setObjectName(QStringLiteral("screen.editJobTemplate"));
    // Taken before any widget exists, as the baseline for isDirty(). Since signatures are compared
    // rather than a flag set, typing a letter and deleting it again leaves the form clean if the
    // signature comes out the same.
    initialSignature_ = form_.signature();
}

// Takes the guard off the router entry so that no callback stays registered for a screen that is
// gone. An entry of 0 means build() never set one.
EditJobTemplateScreen::~EditJobTemplateScreen() {
    if (routeEntry_)
        AppRouter::instance().setPopGuard(routeEntry_, nullptr);
}

void EditJobTemplateScreen::build() {
    const AppLocalizations t = l10n();
    QPointer<EditJobTemplateScreen> self(this);
    // The title depends on whether a template was handed over, but the Save label in
    // refreshBottom() depends on isUpdate(). For a template that is to be saved as a new copy, the
    // two therefore differ.
    auto* header = new AppPageHeader({.titleText = template_ ? t.jobsEditTemplate() : t.jobsNewTemplate(),
                                      .leading = new AppBackButton({.onPressed =
                                                                        [self] {
                                                                            if (self)
                                                                                self->attemptLeave();
                                                                        },
                                                                    .deferToTitleBar = false}),
                                      .primary = false});
    header->setObjectName(QStringLiteral("jobTemplate.header"));

    auto* column = new QWidget(this);
    auto* l = new QVBoxLayout(column);
    l->setContentsMargins(16, 16, 16, 24);
    l->setSpacing(0);
    // Set before the fields are created, because they are constructed with this list. changed()
    // compares against it later and passes keys on only when they differ.
    shownKeys_ = form_.derivedKeys();

    nameCtrl_ = new AppTextController(form_.name, this);
    descriptionCtrl_ = new AppTextController(form_.description, this);
    objectiveCtrl_ = new AppTextController(form_.objective, this);
    contextCtrl_ = new AppTextController(form_.context, this);
    name_ = new AppTextField({.label = t.jobDetailScreenNameHint(),
                              .controller = nameCtrl_,
                              .hint = t.jobsTemplateNameExampleHint(),
                              .capitalization = AppCapitalization::sentences,
                              .onChanged =
                                  [this](const QString&) {
                                      // The first edit after a refused save removes the error.
                                      // Testing nameError_ first avoids calling setError() on
                                      // every keystroke.
                                      if (nameError_) {
                                          nameError_.reset();
                                          name_->setError(std::nullopt);
                                      }
                                      changed();
                                  }},
                             column);
    name_->setObjectName(QStringLiteral("jobTemplate.name"));
    l->addWidget(name_);
    l->addSpacing(16);
    description_ = new AppTextField({.label = t.jobsTemplateLabelDescription(),
                                     .controller = descriptionCtrl_,
                                     .hint = t.jobsTemplateDescriptionHint(),
                                     .maxLines = 2,
                                     .onChanged = [this](const QString&) { changed(); }},
                                    column);
    description_->setObjectName(QStringLiteral("jobTemplate.description"));
    l->addWidget(description_);
    l->addSpacing(16);
    icon_ = new TemplateIconPicker(
        form_.icon,
        [this](const QString& key) {
            // The handler stores the choice and also sets it back on the picker, so form_ and the
            // shown icon change together.
            form_.icon = key;
            icon_->setValue(key);
            changed();
        },
        column);
    l->addWidget(icon_);
    l->addSpacing(16);
    objective_ = new VariableTextField({.controller = objectiveCtrl_,
                                        .variables = shownKeys_,
                                        .label = t.jobsCreateJobObjective(),
                                        .hint = t.jobsCreateJobObjectiveHint(),
                                        .onChanged = [this](const QString&) { changed(); }},
                                       column);
    objective_->setObjectName(QStringLiteral("jobTemplate.objective"));
    l->addWidget(objective_);
    l->addSpacing(16);
    context_ = new VariableTextField({.controller = contextCtrl_,
                                      .variables = shownKeys_,
                                      .label = t.jobsCreateJobContextOptional(),
                                      .hint = t.jobsCreateJobContextHint(),
                                      .onChanged = [this](const QString&) { changed(); }},
                                     column);
    l->addWidget(context_);

    l->addWidget(new JobFormSectionHeader(t.jobsVoiceAndStyle(), column));
    l->addWidget(new JobFormLabel(t.inboundAgentFieldTone(), nullptr, column));
    auto* toneRow = new QWidget(column);
    auto* flow = new FlowLayout(toneRow, 8, 8);
    for (const QString& id : jobToneIds()) {
        auto* chip = new AppChip({.label = jobToneLabel(t, id),
                                  .selected = form_.tone == id,
                                  .onTap =
                                      [this, id] {
                                          form_.tone = id;
                                          // Goes over all chips so that one ends up selected:
                                          // tapping "formal" selects index 2 and deselects the
                                          // other five. tones_ is read at tap time, when the loop
                                          // around this handler has long filled it.
                                          for (size_t i = 0; i < tones_.size(); ++i)
                                              tones_[i]->setSelected(jobToneIds()[int(i)] == id);
                                          changed();
                                      }},
                                 toneRow);
        flow->addWidget(chip);
        tones_.push_back(chip);
    }
    l->addWidget(toneRow);
    l->addSpacing(16);
    persona_ = new PersonaEditor(
        form_.persona,
        [this](const QString& text) {
            form_.persona = text;
            changed();
        },
        shownKeys_, {}, column);
    l->addWidget(persona_);
    l->addSpacing(16);
    model_ = new AIModelDropdown({.serviceId = kJobCall,
                                  .label = t.aiVoiceSettingsScreenModelLabel(),
                                  .currentModel = form_.aiModel,
                                  .inheritedModel = QString(),
                                  .onChanged = [this](const QString& model) { selectAIModel(model); }},
                                 column);
    model_->setContainer(container());
    l->addWidget(model_);
    l->addSpacing(8);
    voice_ = new AIVoiceDropdown({.serviceId = kJobCall,
                                  .label = t.settingsAivoicesettingsscreenAiVoice(),
                                  .currentModel = form_.aiModel,
                                  .inheritedModel = QString(),
                                  .currentVoice = form_.aiVoice,
                                  .onChanged =
                                      [this](const QString& voice) {
                                          form_.aiVoice = voice;
                                          changed();
                                      }},
                                 column);
    voice_->setContainer(container());
    l->addWidget(voice_);
    l->addSpacing(8);
    tools_ = new IntegrationToolsTile({.choice = form_.toolSelections, .onTap = [this] { openToolPicker(); }},
                                      column);
    tools_->setObjectName(QStringLiteral("template-integration-tools"));
    tools_->setContainer(container());
    l->addWidget(tools_);

    // Shared by the question, outcome and data field editors. Their own titles are off because a
    // JobFormSectionHeader stands above each. The keys given here are the starting set; changed()
    // sends later ones through setVariables().
    const SectionEditorParams editorParams{.variables = shownKeys_, .previewValues = {}, .showTitle = false};
    l->addWidget(new JobFormSectionHeader(t.jobsTabQuestions(), column));
    questions_ = new QuestionsEditor(
        form_.questions,
        [this](std::vector<JobQuestion> list) {
            // The list is copied into form_ first and only then moved into the editor; the other
            // way round, form_ would receive a moved-from list. The null check covers a callback
            // that arrives while the constructor is still running, before questions_ is assigned.
            // The outcome, data field and constraint handlers follow the same pattern.
            form_.questions = list;
            if (questions_)
                questions_->setItems(std::move(list));
            changed();
        },
        editorParams, column);
    l->addWidget(questions_);
    l->addWidget(new JobFormSectionHeader(t.jobsTabOutcomes(), column));
    outcomes_ = new OutcomesEditor(
        form_.outcomes,
        [this](std::vector<JobOutcome> list) {
            form_.outcomes = list;
            if (outcomes_)
                outcomes_->setItems(std::move(list));
            changed();
        },
        editorParams, column);
    l->addWidget(outcomes_);
    l->addWidget(new JobFormSectionHeader(t.jobsTabData(), column));
    dataFields_ = new DataFieldsEditor(
        form_.dataFields,
        [this](std::vector<JobDataField> list) {
            form_.dataFields = list;
            if (dataFields_)
                dataFields_->setItems(std::move(list));
            changed();
        },
        editorParams, column);
    l->addWidget(dataFields_);
    l->addWidget(new JobFormSectionHeader(t.jobsTabConstraints(), column));
    constraints_ = new ConstraintsEditor(
        form_.constraints,
        [this](JobConstraints c) {
            form_.constraints = c;
            if (constraints_)
                constraints_->setConstraints(std::move(c));
            changed();
        },
        column);
    l->addWidget(constraints_);
    l->addStretch(1);

    scroll_ = receptionistPageScroll(column);

    // The bar with the Save button is a sibling of the scroll area, not part of its content, so it
    // stays in place while the form scrolls. It is created without a parent and gets one when the
    // layout below adds it.
    auto* bottom = new QWidget;
    auto* bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(16, 8, 16, 16);
    save_ = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("jobTemplate.save"));
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    bl->addWidget(new ConstrainedContent(save_, kContentWidth));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    // The stretch of 1 gives the scroll area the spare height, and the header and the bottom bar
    // keep their own.
    layout->addWidget(scroll_, 1);
    layout->addWidget(bottom);

    installEscapeBack(this, [this] { attemptLeave(); });
    if (routeEntry_) {
        // Returning true lets the pop through, false refuses it. A clean form, a running save or a
        // decided leave passes at once. Otherwise the pop is refused and attemptLeave() is queued
        // for the next turn of the event loop, so the question opens after the guard has returned.
        // If the user discards, leaving_ is set and the next pop passes here instead of asking
        // again.
        AppRouter::instance().setPopGuard(routeEntry_, [self] {
            if (!self || self->leaving_ || self->saving_ || !self->isDirty())
                return true;
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->attemptLeave();
            });
            return false;
        });
    }
    refreshBottom();
    // Focus is set on the next turn of the event loop, after build() has returned.
    QTimer::singleShot(0, this, [self] {
        if (self && self->name_)
            self->name_->editor()->setFocus(Qt::OtherFocusReason);
    });
}

// Brings form_ and everything derived from it up to date after an edit. It reads all four
// controllers whichever field changed, so callers need not say what was edited. It dereferences
// the controllers without a check and therefore must not run before build() has created them.
void EditJobTemplateScreen::changed() {
    form_.name = nameCtrl_->text();
    form_.description = descriptionCtrl_->text();
    form_.objective = objectiveCtrl_->text();
    form_.context = contextCtrl_->text();
    const QStringList keys = form_.derivedKeys();
    // New keys go to the editors only when the list really differs, so ordinary typing does not
    // reset their variables. The list editors are checked for null because they are created last
    // in build().
    if (keys != shownKeys_) {
        shownKeys_ = keys;
        objective_->setVariables(keys);
        context_->setVariables(keys);
        persona_->setVariables(keys, {});
        if (questions_)
            questions_->setVariables(keys, {});
        if (outcomes_)
            outcomes_->setVariables(keys, {});
        if (dataFields_)
            dataFields_->setVariables(keys, {});
    }
    refreshBottom();
}

// Moves focus to the name field at once, then scrolls to it one event loop turn later. If the
// field is no longer visible by then, nothing scrolls.
void EditJobTemplateScreen::revealName() {
    name_->editor()->setFocus(Qt::OtherFocusReason);
    // Once the error's line is laid out.
    QPointer<EditJobTemplateScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->name_->isVisible())
            return;
        QScrollArea* scroll = self->scroll_;
        // What of the viewport a header laid over the page covers.
        const int viewportTop = scroll->viewport()->mapTo(self->window(), QPoint()).y();
        // Only the part of the header that overlaps the viewport counts. With a top inset of 96
        // and a viewport starting at 60, the inset is 36; with a viewport starting at 120 the
        // difference is negative and becomes 0.
        const qreal inset = std::max<qreal>(0, GlassHeaderPage::topInset(scroll) - viewportTop);
        QPointer<AppTextField> name(self->name_);
        glideTo(
            scroll->verticalScrollBar(),
            [scroll, name, inset] {
                // If the field has been destroyed, the target is the current scroll position, so
                // the page stays where it is.
                return name ? revealValue(scroll, name, alignBelowHeader(scroll->viewport()->height(), inset))
                            : scroll->verticalScrollBar()->value();
            },
            DesignTokens::motionDuration(self), self->nameScroll_);
    });
}

void EditJobTemplateScreen::refreshBottom() {
    if (!save_)
        return;
    const AppLocalizations t = l10n();
    save_->setLabel(isUpdate() ? t.jobsCreateSaveTemplate() : t.jobsCreateTemplate());
    save_->setBusy(saving_);
    // An update needs a real change before it can be saved. A new template can be submitted
    // untouched, and save() then answers with the name error.
    save_->setEnabled(!saving_ && (!isUpdate() || isDirty()));
}

// The voice is worked out from the new model and the voice held so far, then both dropdowns
// receive complete parameters again. The voice dropdown needs this too, since its currentModel
// must follow the choice. As setParams() takes the whole set, the handlers are passed again as
// well.
void EditJobTemplateScreen::selectAIModel(const QString& model) {
    form_.aiVoice = voiceAfterModelChange(loadedJobCallModels(container()), model, form_.aiVoice, QString());
    form_.aiModel = model;
    model_->setParams({.serviceId = kJobCall,
                       .label = l10n().aiVoiceSettingsScreenModelLabel(),
                       .currentModel = form_.aiModel,
                       .inheritedModel = QString(),
                       .onChanged = [this](const QString& m) { selectAIModel(m); }});
    voice_->setParams({.serviceId = kJobCall,
                       .label = l10n().settingsAivoicesettingsscreenAiVoice(),
                       .currentModel = form_.aiModel,
                       .inheritedModel = QString(),
                       .currentVoice = form_.aiVoice,
                       .onChanged = [this](const QString& voice) {
                           form_.aiVoice = voice;
                           changed();
                       }});
    changed();
}

void EditJobTemplateScreen::openToolPicker() {
    QPointer<EditJobTemplateScreen> self(this);
    ConnectedToolsPickerParams params;
    params.initialChoice = form_.toolSelections;
    params.audience = ConnectedToolsAudience::callTask;
    params.backRoute = QString::fromLatin1(kBackFallback);
    // The picker is a page of its own and may call back after this screen has gone, hence the
    // check. Going through changed() lets a new tool choice enable Save on an existing template.
    params.onSave = [self](std::vector<MCPServerSelection> choice) -> QCoro::Task<void> {
        if (self) {
            self->form_.toolSelections = choice;
            self->tools_->setChoice(choice);
            self->changed();
        }
        co_return;
    };
    pushConnectedToolsPicker(std::move(params));
}

// Validates, takes a snapshot of the form and sends it in a coroutine. A second call while one is
// running returns at once. With no container or notifier it returns before saving_ is set, so the
// button does not get stuck in its busy state.
void EditJobTemplateScreen::save() {
    if (saving_)
        return;
    changed();
    const AppLocalizations t = l10n();
    // Trimming is for the test only: a name of three spaces is refused, while " Sales " passes and
    // form_.name keeps its spaces at this point.
    if (form_.name.trimmed().isEmpty()) {
        nameError_ = t.jobsTemplateNameRequired();
        name_->setError(nameError_);
        revealName();
        return;
    }
    ProviderContainer* c = container();
    std::shared_ptr<JobTemplatesNotifier> notifier = c ? jobTemplatesProvider.notifier(*c) : nullptr;
    if (!notifier)
        return;
    saving_ = true;
    refreshBottom();
    // Built before the coroutine starts and captured by value, so edits made while the request
    // runs are not part of it. replaceId stays empty for a template that is to be created.
    const JobTemplate body = form_.toTemplate(template_, Clock::instance().now());
    const std::optional<QString> replaceId = isUpdate() ? std::optional(template_->templateId) : std::nullopt;
    QPointer<EditJobTemplateScreen> self(this);
    tasks().start([self, notifier, body, replaceId](TaskScope::Guard) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            auto request = notifier->save(replaceId, body);
            co_await std::move(request);
        } catch (...) {
            // The exception is kept rather than handled here, so that success and failure both
            // pass the check for a destroyed screen first.
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            // Clearing saving_ before the refresh makes the button usable again. The form is
            // untouched, so the user can retry with the same input.
            self->saving_ = false;
            self->refreshBottom();
            reportTemplateSaveFailure(self, self->container(), failure);
            co_return;
        }
        // The form still differs from initialSignature_ after a successful save, so the flag is
        // what tells the guard that there is nothing to ask. saving_ stays true, which keeps the
        // button disabled until the screen closes.
        self->leaving_ = true;
        BackNavigation::popOrGo(self, QString::fromLatin1(kBackFallback));
    });
}

// With nothing to lose, or with a save already running, it leaves without asking. Choosing to keep
// editing changes no state, so the next attempt asks again.
void EditJobTemplateScreen::attemptLeave() {
    if (leaving_ || saving_ || !isDirty()) {
        leave();
        return;
    }
    QPointer<EditJobTemplateScreen> self(this);
    const AppLocalizations t = l10n();
    tasks().start([self, t](TaskScope::Guard) -> QCoro::Task<void> {
        const bool discard = co_await showAppConfirmDialog(self.data(), t.commonDiscardChangesTitle(),
                                                           t.jobsTemplateDiscardBody(), t.commonDiscard(),
                                                           true, t.commonKeepEditing());
        if (!self || !discard)
            co_return;
        self->leaving_ = true;
        // After this frame, so the dialog is gone and the guard lets the pop through.
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->leave();
        });
    });
}

void EditJobTemplateScreen::leave() {
    // Set before the pop, because the guard may be consulted during it and would refuse a dirty
    // form.
    leaving_ = true;
    BackNavigation::popOrGo(this, QString::fromLatin1(kBackFallback));
}

void reportTemplateSaveFailure(QWidget* context, ProviderContainer* container, std::exception_ptr error) {
    // Without a container the pickers are not reloaded, but the notification is still shown.
    if (container)
        invalidateAIModelOptionsOnRefusal(*container, error);
    showApiErrorNotification(context, error,
                             {.prefix = AppLocalizations::of(context).jobsFailedToSaveTemplate()});
}

void registerEditJobTemplateScreen() {
    const auto builder = [](const RouteState& state) -> QWidget* {
        // Finds the router entry whose pops the screen will guard. The loop has no early exit, so
        // when the same location is in the stack twice, say as entries 3 and 7 in that order, the
        // later one, 7, is used. With no match it stays 0 and no guard is installed.
        quint64 entry = 0;
        for (const RouteEntry& e : AppRouter::instance().stack()) {
            if (e.state.location == state.location)
                entry = e.id;
        }
        // Only a template handed over opens it; the id in the path is not read.
        return new EditJobTemplateScreen(routeExtraOf<JobTemplate>(state.extra), entry);
    };
    bindRouteBuilder(QStringLiteral("/job-templates/new"), builder);
    bindRouteBuilder(QStringLiteral("/job-templates/edit/:id"), builder);
}

} // namespace velquin::jobs
