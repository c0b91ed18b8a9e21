/*
 * Builds the wizard's pages for tone, persona, model and voice, call time and caller ID,
 * questions, outcomes, data to collect and limits; createMissionPage() picks the page for a
 * section. The pages share one loop: the constructor fills the widgets from the controller's
 * draft, a change by the user goes back through the controller's update(), and refresh() copies
 * the draft into the page again. The draft is therefore the one source of truth, and a page keeps
 * no edited value of its own. Decisions that need no widget, such as the picker's bounds or which
 * voice survives a change of model, are free functions at the end.
 */
#include "features/jobs/create_job_mission_pages.h"

#include "core/calling/outbound_caller_id.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/router/app_router.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/utils/clock.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/capsule_tabs.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/glass_picker_sheets.h"
#include "core/widgets/kit_glyph.h"
#include "features/auth/auth_action_button.h"
#include "features/jobs/create_job_controller.h"
#include "features/jobs/create_job_screen.h"
#include "features/jobs/edit_job_template_screen.h"
#include "features/jobs/job_form_pieces.h"
#include "features/jobs/job_labels.h"
#include "features/jobs/widgets/template_editors/constraints_editor.h"
#include "features/jobs/widgets/template_editors/data_fields_editor.h"
#include "features/jobs/widgets/template_editors/question_outcome_editors.h"
#include "features/phone/blocked_caller_id_list.h"
#include "features/settings/ai_model_pickers.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin::jobs {

namespace {

// Both dropdowns and loadedJobCallModels() use this id, and they have to agree: the voice is
// checked against the catalogue loaded under it.
const QString kJobCall = QStringLiteral("job_call");
// Both are in seconds, as addSecs() takes them. The year is 365 days of 86,400 seconds.
constexpr qint64 kHour = 3600;
constexpr qint64 kYear = 31'536'000;

// The template's model, or an empty text when there is no template or it names no model.
QString inheritedModel(const CreateJobDraft& d) {
    return d.jobTemplate ? d.jobTemplate->aiModel.value_or(QString()) : QString();
}

QVBoxLayout* pageColumn(QWidget* page) {
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

// ---- voice and style --------------------------------------------------------

class StylePage : public CreateJobPage {
public:
    // The callbacks keep the controller by plain pointer, so it has to outlive the page's widgets.
    explicit StylePage(CreateJobScreen* screen) : CreateJobPage(screen) {
        CreateJobController* c = screen->controller();
        const CreateJobDraft& d = c->draft();
        const AppLocalizations t = localizationsOrEnglish(screen);
        QVBoxLayout* l = pageColumn(this);
        l->addWidget(new JobFormLabel(t.inboundAgentFieldTone(), nullptr, this));
        auto* toneRow = new QWidget(this);
        auto* flow = new FlowLayout(toneRow, 8, 8);
        // The chips are stored in the order of jobToneIds(). refresh() matches them by index and
        // depends on that order.
        for (const QString& id : jobToneIds()) {
            auto* chip =
                new AppChip({.label = jobToneLabel(t, id),
                             .selected = d.tone == id,
                             .onTap = [c, id] { c->update([&](CreateJobDraft& x) { x.tone = id; }); }},
                            toneRow);
            chip->setObjectName(QStringLiteral("jobs.style.tone.") + id);
            flow->addWidget(chip);
            tones_.push_back(chip);
        }
        l->addWidget(toneRow);
        l->addSpacing(16);
        persona_ = new PersonaEditor(
            d.persona,
            [c](const QString& text) {
                // Skips text the draft already has, so a value that refresh() writes into the
                // editor cannot start another update if the editor reports it back.
                if (c->draft().persona != text)
                    c->update([&](CreateJobDraft& x) { x.persona = text; });
            },
            offeredVariableKeys(d), previewValues(d), this);
        l->addWidget(persona_);
        l->addSpacing(16);
        model_ = new AIModelDropdown(modelParams(), this);
        model_->setContainer(screen->container());
        l->addWidget(model_);
        l->addSpacing(8);
        voice_ = new AIVoiceDropdown(voiceParams(), this);
        voice_->setContainer(screen->container());
        l->addWidget(voice_);
    }

    void refresh() override {
        const CreateJobDraft& d = screen_->controller()->draft();
        for (size_t i = 0; i < tones_.size(); ++i)
            tones_[i]->setSelected(jobToneIds()[int(i)] == d.tone);
        persona_->setValue(d.persona);
        // The offered keys and preview values come from parts of the draft that are edited
        // elsewhere, such as the recipients, so they are renewed together with the text.
        persona_->setVariables(offeredVariableKeys(d), previewValues(d));
        // Both dropdowns get complete new parameters, because a new model can also change the
        // voice and a new template can change the inherited model.
        model_->setParams(modelParams());
        voice_->setParams(voiceParams());
    }

    void focusFirst() override {
        if (!tones_.empty())
            tones_.front()->capsule()->setFocus(Qt::OtherFocusReason);
    }

private:
    AIModelDropdownParams modelParams() {
        const CreateJobDraft& d = screen_->controller()->draft();
        // The callback may be called when the screen is already gone; the guarded pointer turns
        // that into a no-op.
        QPointer<CreateJobScreen> screen(screen_);
        return {.serviceId = kJobCall,
                .label = localizationsOrEnglish(screen_).aiVoiceSettingsScreenModelLabel(),
                .currentModel = d.aiModel,
                .inheritedModel = inheritedModel(d),
                .onChanged = [screen](const QString& model) {
                    if (!screen)
                        return;
                    const std::optional<AIModelsResponse> catalogue =
                        loadedJobCallModels(screen->container());
                    // Model and voice change in a single update, so the draft is never published
                    // with the new model beside a voice that has not been checked against it.
                    // x.aiVoice is still the old choice when it is passed in, and without a loaded
                    // catalogue it is kept.
                    screen->controller()->update([&](CreateJobDraft& x) {
                        x.aiVoice = voiceAfterModelChange(catalogue, model, x.aiVoice, inheritedModel(x));
                        x.aiModel = model;
                    });
                }};
    }
    AIVoiceDropdownParams voiceParams() {
        const CreateJobDraft& d = screen_->controller()->draft();
        CreateJobController* c = screen_->controller();
        return {.serviceId = kJobCall,
                .label = localizationsOrEnglish(screen_).settingsAivoicesettingsscreenAiVoice(),
                .currentModel = d.aiModel,
                .inheritedModel = inheritedModel(d),
                .currentVoice = d.aiVoice,
                .onChanged = [c](const QString& voice) {
                    c->update([&](CreateJobDraft& x) { x.aiVoice = voice; });
                }};
    }

    std::vector<AppChip*> tones_;
    PersonaEditor* persona_;
    AIModelDropdown* model_;
    AIVoiceDropdown* voice_;
};

// ---- when to call and caller ID ----------------------------------------------

class TimingPage : public CreateJobPage {
public:
    explicit TimingPage(CreateJobScreen* screen) : CreateJobPage(screen) {
        const AppLocalizations t = localizationsOrEnglish(screen);
        QVBoxLayout* l = pageColumn(this);
        l->addWidget(new JobFormLabel(t.jobsCreatejobscreenWhenToCallLabel(), nullptr, this));
        QPointer<TimingPage> self(this);
        // The tabs start at index 0 whatever the draft says; the refresh() at the end of the
        // constructor selects the right one.
        when_ = new AppCapsuleTabs(
            {{t.jobsJobdetailscreenCallNow(), QStringLiteral("jobs.timing.now")},
             {t.jobsCreateJobSchedule(), QStringLiteral("jobs.timing.schedule")}},
            0,
            [self](int index) {
                if (self)
                    self->chooseWhen(index);
            },
            {}, this);
        l->addWidget(when_);
        timeRow_ = new QWidget(this);
        auto* tr = new QHBoxLayout(timeRow_);
        tr->setContentsMargins(0, 4, 0, 0);
        tr->setSpacing(8);
        tr->addWidget(new KitGlyph(icon_glyphs::calendar, 20, &AppColors::textSecondary));
        time_ = new ElidedLabel(QString(), settingsTextTheme(this).bodyMedium, &AppColors::textPrimary);
        time_->setObjectName(QStringLiteral("jobs.timing.time"));
        tr->addWidget(time_, 1);
        auto* change =
            new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("jobs.timing.change"));
        change->setLabel(t.jobsScheduleChangeTime());
        connect(change, &QPushButton::clicked, this, [this] { pickTime(); });
        tr->addWidget(change);
        l->addWidget(timeRow_);
        l->addSpacing(24);
        l->addWidget(new JobFormLabel(t.jobsCreatejobscreenCallerIdLabel(), nullptr, this));
        // The caller ID part has a layout of its own because refreshCaller() empties and refills
        // it without touching the time controls above.
        callerHost_ = new QVBoxLayout;
        callerHost_->setContentsMargins(0, 0, 0, 0);
        callerHost_->setSpacing(4);
        l->addLayout(callerHost_);
        // callerHost_ has to exist before this, since the watch callback goes straight to
        // refreshCaller(), which clears it.
        if (ProviderContainer* pc = screen->container()) {
            numbers_ = pc->watch(registeredNumbersProvider, this,
                                 [this](const AsyncValue<RegisteredNumbersData>&) { refreshCaller(); });
        }
        refresh();
    }

    void refresh() override {
        const CreateJobDraft& d = screen_->controller()->draft();
        // The tab is derived from the draft: a scheduled time means the second tab, none the
        // first. There is no separate "scheduled" flag that could disagree with the time.
        when_->setSelectedIndex(d.scheduledAt ? 1 : 0);
        timeRow_->setVisible(d.scheduledAt.has_value());
        if (d.scheduledAt)
            time_->setText(formatDateTime(this, *d.scheduledAt));
        refreshCaller();
    }

    void focusFirst() override {
        if (InteractiveSurface* tab = when_->tab(when_->selectedIndex()))
            tab->setFocus(Qt::OtherFocusReason);
    }

    // The field's current text (tests).
    QString callerText() const { return field_ ? field_->params().title : QString(); }

private:
    // Choosing the first tab takes effect at once by removing the time. Choosing the second needs
    // a time first, so it only opens the picker.
    void chooseWhen(int index) {
        CreateJobController* c = screen_->controller();
        if (index == 0) {
            c->update([](CreateJobDraft& x) { x.scheduledAt.reset(); });
            return;
        }
        // The choice moves only once a time is picked.
        when_->setSelectedIndex(c->draft().scheduledAt ? 1 : 0);
        // If the picker is dismissed the draft does not change, and the tab set above already
        // agrees with it.
        pickTime();
    }

    void pickTime() {
        const SchedulePickerBounds b =
            schedulePickerBounds(screen_->controller()->draft().scheduledAt, Clock::instance().now());
        // The task belongs to the screen and captures no page pointer, so the page may be replaced
        // while the picker is open.
        QPointer<CreateJobScreen> screen(screen_);
        const QString title = localizationsOrEnglish(screen_).jobsCreateJobScheduleCall();
        screen_->tasks().start([screen, b, title](TaskScope::Guard) -> QCoro::Task<void> {
            if (!screen)
                co_return;
            // Latest is passed before earliest. All three bounds are QDateTime values, so swapping
            // them would compile without a warning.
            const std::optional<QDateTime> picked =
                co_await showGlassDateTimePicker(screen.data(), b.initial, b.latest, b.earliest, title);
            // Checked again after the wait, because the screen can be destroyed while the picker
            // is open. An empty result means it was dismissed and leaves the time as it was.
            if (!screen || !picked)
                co_return;
            const QDateTime at = *picked;
            screen->controller()->update([at](CreateJobDraft& x) { x.scheduledAt = at; });
        });
    }

    // Old widgets are hidden at once, so they are not seen beside the new ones, but deleted later,
    // because the refresh may have been started by one of them, such as the retry button.
    void clearCaller() {
        while (QLayoutItem* item = callerHost_->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        // The tile is about to be deleted, and callerText() would otherwise follow a dangling
        // pointer.
        field_ = nullptr;
    }

    // Adds the caller ID tile and remembers it in field_. A leading widget takes the place of the
    // phone icon, and an empty onTap gives a tile without a chevron.
    AppListTile* callerField(const QString& text, QWidget* leading, std::function<void()> onTap) {
        AppListTileParams p;
        if (leading)
            p.leading = leading;
        else
            p.icon = icon_glyphs::phone;
        p.title = text;
        // Read before the next line moves onTap away; after the move its state is unspecified.
        p.showChevron = bool(onTap);
        p.onTap = std::move(onTap);
        auto* tile = new AppListTile(p);
        tile->setObjectName(QStringLiteral("jobs.timing.callerId"));
        callerHost_->addWidget(new AppCard(tile, {.padding = QMargins(), .radius = 12}));
        field_ = tile;
        return tile;
    }

    // Rebuilds the caller ID part from scratch in one of four states: still loading, failed,
    // loaded with no number that can be chosen, or loaded with a field that opens the sheet.
    void refreshCaller() {
        ProviderContainer* pc = screen_->container();
        if (!pc)
            return;
        const auto& numbers = pc->read(registeredNumbersProvider);
        const CreateJobDraft& d = screen_->controller()->draft();
        const AppLocalizations t = localizationsOrEnglish(this);
        clearCaller();
        // While the numbers are loading or have failed to load, the tile shows the automatic
        // choice and cannot be tapped. The spinner is for loading; a failure gets the retry row
        // instead. The draft's own callerId is not touched here.
        if (!numbers.hasData() || !numbers.value) {
            callerField(t.jobsCreatejobscreenCallerIdAuto(),
                        numbers.hasError() ? nullptr : new AuthButtonSpinner(20), nullptr);
            if (numbers.hasError()) {
                auto* row = new QWidget;
                auto* rl = new QHBoxLayout(row);
                rl->setContentsMargins(0, 0, 0, 0);
                rl->addWidget(new ElidedLabel(t.jobsCallerIdLoadFailed(), settingsTextTheme(this).bodySmall,
                                              &AppColors::textSecondary),
                              1);
                auto* retry =
                    new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("jobs.timing.retry"));
                retry->setLabel(t.commonRetry());
                // Invalidating the provider makes it load again, and the watch set up in the
                // constructor brings the outcome back to this method.
                connect(retry, &QPushButton::clicked, this,
                        [pc] { pc->invalidate(registeredNumbersProvider); });
                rl->addWidget(retry);
                callerHost_->addWidget(row);
            }
            return;
        }
        const std::vector<ProfileRegisteredNumber> all = numbers.value->registeredNumbers;
        // The numbers are split in two: those that can be chosen, and the refused ones, which the
        // sheet lists as well.
        const std::vector<ProfileRegisteredNumber> selectable = selectableCallerIds(all);
        const std::vector<ProfileRegisteredNumber> refused = blockedCallerIds(all);
        // With nothing to choose from, a warning tile that opens the profile page replaces the
        // field. Its subtitle tells apart numbers that exist but were refused from having no
        // verified number. field_ stays null in this state, so callerText() is empty.
        if (selectable.empty()) {
            const bool someRefused = !refused.empty();
            AppListTileParams p;
            p.icon = icon_glyphs::alertCircleOutline;
            p.iconColor = &AppColors::warning;
            p.title = noSelectableCallerIdMessage(t.prepaidCallerIdNoneEligible(), all,
                                                  t.jobsCreatejobscreenNoCallerIdTitle());
            p.subtitle =
                someRefused ? t.prepaidCallerIdNoneEligibleHint() : t.phoneKeypadviewNoVerifiedCallerId();
            p.showChevron = true;
            p.onTap = [] { AppRouter::instance().push(QStringLiteral("/profile?tab=2")); };
            auto* tile = new AppListTile(p);
            tile->setObjectName(QStringLiteral("jobs.timing.noCallerId"));
            callerHost_->addWidget(new AppCard(tile, {.padding = QMargins(), .radius = 16}));
            return;
        }
        // Reached only with a loaded list that is not empty, so a chosen number is not dropped
        // just because loading is under way or has failed. Once the choice is cleared the test is
        // false, so the reset does not repeat itself.
        if (callerIdVanished(d.callerId, selectable)) {
            // After this frame: the field is not changed while it is being built.
            QPointer<CreateJobScreen> screen(screen_);
            QTimer::singleShot(0, screen_, [screen] {
                if (screen)
                    screen->controller()->update([](CreateJobDraft& x) { x.callerId.reset(); });
            });
        }
        QString text = t.jobsCreatejobscreenCallerIdAuto();
        if (d.callerId) {
            // front() is valid because the empty list returned above. It also stands in for a
            // vanished number until the delayed reset has run.
            const ProfileRegisteredNumber* chosen = &selectable.front();
            for (const ProfileRegisteredNumber& n : selectable) {
                if (n.number == *d.callerId)
                    chosen = &n;
            }
            text = t.phoneKeypadviewCallerIdLabelNumber(
                chosen->label, PhoneNumberService::formatForDisplayLtr(chosen->number));
        }
        QPointer<TimingPage> self(this);
        // The two lists are captured by value, so the sheet offers the same numbers the field was
        // built from even if the provider changes meanwhile.
        callerField(text, nullptr, [self, selectable, refused] {
            if (self)
                self->showSheet(selectable, refused);
        });
    }

    // Builds the rows of the sheet, then waits for the one that is tapped. Each row closes the
    // sheet with its own value, and that value is what the waiting task receives.
    void showSheet(const std::vector<ProfileRegisteredNumber>& selectable,
                   const std::vector<ProfileRegisteredNumber>& refused) {
        const AppLocalizations t = localizationsOrEnglish(this);
        const std::optional<QString> current = screen_->controller()->draft().callerId;
        auto* body = new QWidget;
        auto* l = new QVBoxLayout(body);
        l->setContentsMargins(0, 0, 0, 16);
        l->setSpacing(0);
        const auto tile = [&](bool selected, const QString& title, const QString& subtitle, QVariant value) {
            AppListTileParams p;
            p.icon = icon_glyphs::phone;
            p.title = title;
            p.subtitle = subtitle;
            p.selected = selected;
            if (selected)
                p.trailing = new KitGlyph(icon_glyphs::check, 20, &AppColors::accent);
            // The value is captured by copy, since the handler runs long after this lambda and its
            // arguments are gone.
            p.onTap = [body, value] { closeAppModal(body, value); };
            auto* row = new AppListTile(p);
            l->addWidget(row);
        };
        // The automatic row answers with an empty text. That differs from no answer at all, which
        // is what closing the sheet without a choice gives.
        tile(!current, t.jobsCreatejobscreenCallerIdAuto(), t.jobsCreatejobscreenCallerIdAutoHint(),
             QString());
        // `current` is optional, so with the automatic choice in force the comparison is false for
        // these rows and the row above carries the check mark.
        for (const ProfileRegisteredNumber& n : selectable)
            tile(current == n.number, n.label, PhoneNumberService::formatForDisplayLtr(n.number), n.number);
        l->addWidget(new BlockedCallerIdList(refused));
        QPointer<CreateJobScreen> screen(screen_);
        screen_->tasks().start([screen, body, t](TaskScope::Guard) -> QCoro::Task<void> {
            const std::optional<QVariant> chosen = co_await showAppBottomSheetValue(
                screen.data(), body, {.title = t.jobsCallerIdSheetTitle(), .edgeToEdge = true});
            // No answer leaves the caller ID alone; the screen is tested first because it may have
            // gone during the wait.
            if (!screen || !chosen)
                co_return;
            const QString number = chosen->toString();
            screen->controller()->update([&](CreateJobDraft& x) {
                // Maps the row's value back to the draft: an empty text clears the choice,
                // anything else is the number to call from.
                if (number.isEmpty())
                    x.callerId.reset();
                else
                    x.callerId = number;
            });
        });
    }

    AppCapsuleTabs* when_;
    QWidget* timeRow_;
    ElidedLabel* time_;
    QVBoxLayout* callerHost_;
    AppListTile* field_ = nullptr;
    ProviderSubscription numbers_;
};

// ---- mission sections ---------------------------------------------------------

class QuestionsPage : public CreateJobPage {
public:
    // The editor hands over the complete list after a change, not a difference, so the callback
    // overwrites the draft's list. The outcome and data pages work the same way.
    explicit QuestionsPage(CreateJobScreen* screen) : CreateJobPage(screen) {
        CreateJobController* c = screen->controller();
        const CreateJobDraft& d = c->draft();
        editor_ = new QuestionsEditor(
            d.questions,
            [c](std::vector<JobQuestion> list) { c->update([&](CreateJobDraft& x) { x.questions = list; }); },
            {offeredVariableKeys(d), previewValues(d), false}, this);
        pageColumn(this)->addWidget(editor_);
    }
    void refresh() override {
        const CreateJobDraft& d = screen_->controller()->draft();
        editor_->setItems(d.questions);
        // The placeholders are renewed with the items, since recipients and template variables can
        // change while this page exists.
        editor_->setVariables(offeredVariableKeys(d), previewValues(d));
    }

private:
    QuestionsEditor* editor_;
};

class OutcomesPage : public CreateJobPage {
public:
    // The callback takes the list by value, so the draft gets its own copy and does not depend on
    // the editor's storage.
    explicit OutcomesPage(CreateJobScreen* screen) : CreateJobPage(screen) {
        CreateJobController* c = screen->controller();
        const CreateJobDraft& d = c->draft();
        editor_ = new OutcomesEditor(
            d.outcomes,
            [c](std::vector<JobOutcome> list) { c->update([&](CreateJobDraft& x) { x.outcomes = list; }); },
            {offeredVariableKeys(d), previewValues(d), false}, this);
        pageColumn(this)->addWidget(editor_);
    }
    void refresh() override {
        const CreateJobDraft& d = screen_->controller()->draft();
        editor_->setItems(d.outcomes);
        editor_->setVariables(offeredVariableKeys(d), previewValues(d));
    }

private:
    OutcomesEditor* editor_;
};

class DataPage : public CreateJobPage {
public:
    // Removing a field here also affects the success criteria: a required key counts only while
    // the draft collects it. If the template requires date and time and only date is left, only
    // date is required.
    explicit DataPage(CreateJobScreen* screen) : CreateJobPage(screen) {
        CreateJobController* c = screen->controller();
        const CreateJobDraft& d = c->draft();
        editor_ = new DataFieldsEditor(
            d.dataFields,
            [c](std::vector<JobDataField> list) {
                c->update([&](CreateJobDraft& x) { x.dataFields = list; });
            },
            {offeredVariableKeys(d), previewValues(d), false}, this);
        pageColumn(this)->addWidget(editor_);
    }
    void refresh() override {
        const CreateJobDraft& d = screen_->controller()->draft();
        editor_->setItems(d.dataFields);
        editor_->setVariables(offeredVariableKeys(d), previewValues(d));
    }

private:
    DataFieldsEditor* editor_;
};

class LimitsPage : public CreateJobPage {
public:
    // Constraints are edited as one value and replaced as a whole. This editor is given no
    // variables, so refresh() has just that value to pass on. A setting that was emptied may still
    // be present in it; hasConstraints() decides whether it counts.
    explicit LimitsPage(CreateJobScreen* screen) : CreateJobPage(screen) {
        CreateJobController* c = screen->controller();
        editor_ = new ConstraintsEditor(
            c->draft().constraints,
            [c](JobConstraints value) { c->update([&](CreateJobDraft& x) { x.constraints = value; }); },
            this);
        pageColumn(this)->addWidget(editor_);
    }
    void refresh() override { editor_->setConstraints(screen_->controller()->draft().constraints); }

private:
    ConstraintsEditor* editor_;
};

} // namespace

// Lists the keys a text may mention: the job-wide ones first, then the recipient fields, without
// repeats and in their original order. Job-wide keys agent, store, agent with fields first_name
// and store give agent, store, first_name.
QStringList offeredVariableKeys(const CreateJobDraft& draft) {
    QStringList keys;
    for (const QString& key : draft.variableKeys) {
        if (!keys.contains(key))
            keys << key;
    }
    for (const TargetField& f : targetFields(draft)) {
        if (!keys.contains(f.key))
            keys << f.key;
    }
    return keys;
}

// Looks at the catalogue without asking for it: exists() comes first, so a provider that nothing
// has created yet is not read from here. No container, no provider and no data all give nullopt,
// and callers have to cope with that.
std::optional<AIModelsResponse> loadedJobCallModels(ProviderContainer* container) {
    if (!container || !container->exists(aiModelOptionsProvider(kJobCall)))
        return std::nullopt;
    const auto& value = container->read(aiModelOptionsProvider(kJobCall));
    return value.hasData() ? value.value : std::nullopt;
}

// Without a catalogue there is nothing to judge the voice by, so it is kept. Otherwise the
// catalogue decides which voice goes with the new model.
QString voiceAfterModelChange(const std::optional<AIModelsResponse>& catalogue, const QString& model,
                              const QString& voice, const QString& inheritedModel) {
    if (!catalogue)
        return voice;
    return catalogue->reconcileVoice(model, voice, inheritedModel);
}

// The summary gets shorter as less is known: tone, model and voice; tone and model when no voice
// can be named; the tone alone when there is no catalogue or the model cannot be resolved.
QString voiceSummary(const CreateJobDraft& draft, const std::optional<AIModelsResponse>& catalogue,
                     const AppLocalizations& t) {
    const QString tone = jobToneLabel(t, draft.tone);
    const std::optional<AIModelOption> model =
        catalogue ? catalogue->resolve(draft.aiModel, inheritedModel(draft)) : std::nullopt;
    if (!model)
        return tone;
    // An empty choice in the draft means the model's default voice, so the summary names the voice
    // that default stands for.
    const QString voiceId = draft.aiVoice.isEmpty() ? model->defaultVoice : draft.aiVoice;
    const std::optional<AIVoiceOption> voice = model->voice(voiceId);
    // A voice the model does not list is shown by its id, so the choice stays visible. The text is
    // empty only if the id or the display name is.
    const QString voiceText = voice ? voice->displayName : voiceId;
    if (voiceText.isEmpty())
        return t.jobsVoiceAndStyleSummaryModel(tone, model->displayName);
    return t.jobsVoiceAndStyleSummary(tone, model->displayName, voiceText);
}

// Without a stored time the picker starts an hour from now: opened at 10:00 it suggests 11:00,
// allows nothing before 10:00 and ends 365 days later. `now` is a parameter, so the result depends
// on the arguments alone.
SchedulePickerBounds schedulePickerBounds(const std::optional<QDateTime>& scheduledAt, const QDateTime& now) {
    return {.initial = scheduledAt ? *scheduledAt : now.addSecs(kHour),
            .earliest = now,
            .latest = now.addSecs(kYear)};
}

// The automatic choice cannot vanish, so no caller ID gives false. Numbers are compared as exact
// text. An empty list gives true for any chosen number, which is why refreshCaller() deals with
// that case before it asks.
bool callerIdVanished(const std::optional<QString>& callerId,
                      const std::vector<ProfileRegisteredNumber>& selectable) {
    if (!callerId)
        return false;
    for (const ProfileRegisteredNumber& n : selectable) {
        if (n.number == *callerId)
            return false;
    }
    return true;
}

// Returns a new page, or nullptr for a section that has no page here, so the caller has to check
// the result before using it.
CreateJobPage* createMissionPage(TaskSection section, CreateJobScreen* screen) {
    switch (section) {
    case TaskSection::style:
        return new StylePage(screen);
    case TaskSection::timing:
        return new TimingPage(screen);
    case TaskSection::questions:
        return new QuestionsPage(screen);
    case TaskSection::outcomes:
        return new OutcomesPage(screen);
    case TaskSection::data:
        return new DataPage(screen);
    case TaskSection::limits:
        return new LimitsPage(screen);
    default:
        return nullptr;
    }
}

} // namespace velquin::jobs
