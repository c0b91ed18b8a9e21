/*
 * Shows the create-job wizard around a controller that holds the draft, and carries out what needs
 * a window: notices, sheets, confirmations, navigation and calls. Each change the controller
 * signals ends in render, which brings the header, the page and the bottom bar in line with its
 * mode and section, rebuilding a part or refreshing it in place. User actions go back to the
 * controller, often through a task that waits for a sheet or a request and then checks that the
 * screen still lives. Escape and the router's pop guard both lead to attemptLeave.
 */
#include "features/jobs/create_job_screen.h"
#include "features/inbound_agents/receptionist_page.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/calling/calling_providers.h"
#include "core/calling/outbound_caller_id.h"
#include "core/calling/voip_service.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/errors/error_utils.h"
#include "core/jobs/job_summary.h"
#include "core/jobs/template_variables.h"
#include "core/models/prepaid_refusal.h"
#include "core/navigation/external_links.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/focus_rules.h"
#include "core/router/route_table.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/glass/glass_header_page.h"
#include "core/widgets/root_frame.h"
#include "core/widgets/scroll_glide.h"
#include "features/auth/auth_action_button.h"
#include "features/auth/signup_form_parts.h"
#include "features/consents/consent_actions.h"
#include "features/jobs/create_job_pages.h"
#include "features/jobs/edit_job_template_screen.h"
#include "features/jobs/job_form_pieces.h"
#include "features/jobs/job_submission_recovery_panel.h"
#include "features/jobs/job_templates_state.h"
#include "features/jobs/jobs_list_state.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "features/permissions/microphone_permission_page.h"
#include "features/phone/phone_keypad_request.h"
#include "features/phone/recents_state.h"
#include "features/settings/ai_model_options.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin::jobs {

namespace {

constexpr int kSearchDebounceMs = 300;

// The switch has no default, so a compiler can warn when a section is added without a title; the
// empty string after it only covers a value outside the enum.
QString sectionTitle(const AppLocalizations& t, TaskSection s) {
    switch (s) {
    case TaskSection::draft:
        return t.jobsHomeNewButton();
    case TaskSection::templates:
        return t.jobsTemplatesTitle();
    case TaskSection::people:
        return t.jobsCreateJobAddContact();
    case TaskSection::details:
        return t.jobsDetailDetailsHeader();
    case TaskSection::plan:
        return t.jobsCallInstructions();
    case TaskSection::timing:
        return t.jobsCreatejobscreenWhenToCallLabel();
    case TaskSection::style:
        return t.jobsVoiceAndStyle();
    case TaskSection::questions:
        return t.jobsTemplateQuestionsTitle();
    case TaskSection::outcomes:
        return t.jobsTemplateOutcomesTitle();
    case TaskSection::data:
        return t.jobsTemplateDataFieldsTitle();
    case TaskSection::limits:
        return t.jobsTabConstraints();
    case TaskSection::review:
        return t.jobsReviewTask();
    }
    return {};
}

// The template's preview texts: tokens as "‹label›".
QString withTokenLabels(const QString& text, const std::optional<JobTemplate>& t) {
    // Copies the text between tokens as it is and moves at past each match, so the last line adds
    // only the tail. A text without tokens comes back unchanged, and captured(1) is the key that
    // labelIn turns into a label.
    QString out;
    qsizetype at = 0;
    auto it = variableTokenPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        out += QChar(0x2039) + labelIn(t, m.captured(1)) + QChar(0x203A);
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

// Builds the preview that selectTemplate puts in its bottom sheet. Absent or empty parts are left
// out together with their headers, so a template with only an objective shows that text and the
// button. changed adds a warning above the button.
QWidget* templateSheetBody(const JobTemplate& tpl, bool changed, const AppLocalizations& t,
                           QWidget* context) {
    auto* body = new QWidget;
    auto* l = new QVBoxLayout(body);
    l->setContentsMargins(0, 0, 0, 24);
    l->setSpacing(0);
    const AppTextTheme& type = settingsTextTheme(context);
    const std::optional<JobTemplate> opt = tpl;
    const auto line = [&](const QString& text, const AppTextStyle& style) {
        auto* label = new ElidedLabel(text, style, &AppColors::textPrimary);
        label->setMaxLines(0);
        l->addWidget(label);
        return label;
    };
    const MissionTemplate mission = tpl.missionTemplate.value_or(MissionTemplate{});
    if (mission.objective && !mission.objective->isEmpty())
        line(withTokenLabels(*mission.objective, opt), type.titleMedium)
            ->setObjectName(QStringLiteral("jobs.sheet.objective"));
    if (mission.dynamicInfoKeys && !mission.dynamicInfoKeys->isEmpty()) {
        l->addWidget(new JobFormSectionHeader(t.jobsDetailDetailsHeader()));
        QStringList labels;
        for (const QString& k : *mission.dynamicInfoKeys)
            labels << labelIn(opt, k);
        line(labels.join(QStringLiteral(" · ")), type.bodyMedium);
    }
    if (tpl.targetSchema && tpl.targetSchema->fields && !tpl.targetSchema->fields->empty()) {
        l->addWidget(new JobFormSectionHeader(t.jobsCreateJobAddContact()));
        QStringList labels;
        for (const TargetField& f : *tpl.targetSchema->fields)
            labels << labelIn(opt, f.key);
        line(labels.join(QStringLiteral(" · ")), type.bodyMedium);
    }
    if (mission.dataToCollect && !mission.dataToCollect->empty()) {
        l->addWidget(new JobFormSectionHeader(t.jobsTemplateDataFieldsTitle()));
        for (const JobDataField& f : *mission.dataToCollect)
            line(withTokenLabels(f.description.value_or(f.key), opt), type.bodyMedium);
    }
    if (changed) {
        l->addSpacing(16);
        line(t.jobsUseTemplateBody(), type.bodyMedium)->setObjectName(QStringLiteral("jobs.sheet.warning"));
    }
    l->addSpacing(24);
    auto* use = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("jobs.sheet.use"));
    use->setLabel(t.jobsUseTemplateConfirm());
    // Closes the sheet with true; selectTemplate reads a missing answer as false, so dismissing
    // the sheet does not apply the template.
    QObject::connect(use, &QPushButton::clicked, use, [use] { closeAppModal(use, true); });
    l->addWidget(use);
    return body;
}

} // namespace

CreateJobScreen::CreateJobScreen(quint64 routeEntry, QWidget* parent)
    : ScreenBase(parent), routeEntry_(routeEntry) {
    setObjectName(QStringLiteral("screen.createJob"));
}

CreateJobScreen::~CreateJobScreen() {
    // The guard is registered under the route entry, outside this object, so it has to be removed
    // here. Entry 0 means that none was set.
    if (routeEntry_)
        AppRouter::instance().setPopGuard(routeEntry_, nullptr);
}

// Bundles what the controller may ask of the app: the submission store, the API calls, consent and
// account facts. The lambdas hold a QPointer rather than this, because one may run after the
// screen is gone; it then answers with a neutral value such as false, nullopt or an empty account.
CreateJobEnvironment CreateJobScreen::environment() {
    ProviderContainer* c = container();
    std::shared_ptr<ApiClient> api = c ? c->read(apiClientProvider) : nullptr;
    QPointer<CreateJobScreen> self(this);
    CreateJobEnvironment env{jobSubmissionStore()};
    env.userId = JobCreationSubmission::signedInUserId();
    env.lookup = JobCreationSubmission::apiLookup(api, tasks().token());
    env.create = JobCreationSubmission::apiCreate(api, tasks().token());
    env.consent = [self]() -> QCoro::Task<bool> {
        if (!self || !self->container())
            co_return false;
        ProviderContainer* pc = self->container();
        co_return co_await ensureJobCallingConsent(self.data(), *pc);
    };
    // Three answers: nullopt while the numbers are not loaded, true once one of them is eligible,
    // false when the loaded list has none, an empty list included. The exists test keeps read off
    // a provider that is not in use yet.
    env.hasOutboundNumber = [self]() -> std::optional<bool> {
        ProviderContainer* pc = self ? self->container() : nullptr;
        if (!pc || !pc->exists(registeredNumbersProvider))
            return std::nullopt;
        const auto& numbers = pc->read(registeredNumbersProvider);
        if (!numbers.hasData() || !numbers.value)
            return std::nullopt;
        for (const ProfileRegisteredNumber& n : numbers.value->registeredNumbers) {
            if (n.isOutboundEligible())
                return true;
        }
        return false;
    };
    env.account = [self]() {
        DraftAccount account;
        ProviderContainer* pc = self ? self->container() : nullptr;
        // The profile is used only when already loaded; it is never fetched for this.
        if (pc && pc->exists(profileProvider)) {
            const auto& profile = pc->read(profileProvider);
            if (profile.value) {
                const QString name = profile.value->name.trimmed();
                if (!name.isEmpty())
                    account.profileName = name;
                account.profileCountry = profile.value->country;
            }
        }
        return account;
    };
    // The profile's country is passed when loaded, with the locale as a language tag beside it:
    // "en_US" becomes "en-US".
    env.region = [self]() {
        std::optional<QString> country;
        ProviderContainer* pc = self ? self->container() : nullptr;
        if (pc && pc->exists(profileProvider)) {
            const auto& profile = pc->read(profileProvider);
            if (profile.value)
                country = profile.value->country;
        }
        return phoneRegion(country, self ? self->locale().name().replace(QLatin1Char('_'), QLatin1Char('-'))
                                         : QString());
    };
    return env;
}

// Makes the members that the render methods use. The order counts: the controller comes first,
// since render does nothing without it, and its signals are connected only after the widgets
// exist.
void CreateJobScreen::build() {
    controller_ = new CreateJobController(environment(), this, this);
    headerHost_ = new QVBoxLayout;
    headerHost_->setContentsMargins(0, 0, 0, 0);

    auto* column = new QWidget;
    bodyHost_ = new QVBoxLayout(column);
    bodyHost_->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16,
                                  DesignTokens::kSpace16);
    bodyHost_->setSpacing(0);
    scroll_ = receptionistPageScroll(column);

    const AppLocalizations t = l10n();
    notice_ = new PrepaidNotice(t.jobsCallsUnavailableNotice(), std::nullopt, nullptr,
                                QStringLiteral("jobs.create.unavailable"));
    noticeHost_ = new QWidget;
    auto* nl = new QVBoxLayout(noticeHost_);
    nl->setContentsMargins(16, 8, 16, 0);
    nl->addWidget(notice_);
    noticeHost_->hide();

    bottomBar_ = new QWidget;
    auto* bl = new QVBoxLayout(bottomBar_);
    bl->setContentsMargins(16, 8, 16, 16);
    testCall_ = new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("jobs.create.testCall"),
                                     icon_glyphs::phone);
    connect(testCall_, &QPushButton::clicked, this, [this] { testCall(); });
    bl->addWidget(testCall_, 0, Qt::AlignHCenter);
    bottom_ = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("jobs.create.bottom"));
    connect(bottom_, &QPushButton::clicked, this, [this] { pressBottomButton(); });
    bl->addWidget(bottom_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(headerHost_);
    layout->addWidget(scroll_, 1);
    layout->addWidget(noticeHost_);
    layout->addWidget(bottomBar_);

    searchDebounce_ = new QTimer(this);
    searchDebounce_->setSingleShot(true);
    searchDebounce_->setInterval(kSearchDebounceMs);

    // Escape takes the same way out as the router's guard below, so both ask about unsaved work.
    installEscapeBack(this, [this] { attemptLeave(); });
    if (routeEntry_) {
        QPointer<CreateJobScreen> self(this);
        // Returning true lets the pop go on. Otherwise the pop is refused and attemptLeave runs
        // from the event loop, after the router has finished the call it is in; run here, it would
        // start a navigation or a dialog inside that call. leaving_ is tested first, so that a
        // leave already decided is not asked about again.
        AppRouter::instance().setPopGuard(routeEntry_, [self] {
            if (!self || self->leaving_ || !self->controller_->leaveNeedsConfirm())
                return true;
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->attemptLeave();
            });
            return false;
        });
    }
    connect(controller_, &CreateJobController::changed, this, [this] { render(); });
    connect(controller_, &CreateJobController::problemShown, this, [this](DraftAnchor anchor) {
        QPointer<CreateJobScreen> self(this);
        // Waits for the event loop, so that a page switched to in the same turn has been built
        // before its anchor is looked up.
        QTimer::singleShot(0, this, [self, anchor] {
            if (self)
                self->revealProblem(anchor);
        });
    });
    if (ProviderContainer* c = container()) {
        watch(serviceAvailabilityProvider, [this](const ServiceAvailability& a) {
            jobsAvailable_ = a.isAvailable(QStringLiteral("job_call"));
            render();
        });
        watch(jobTemplatesProvider, [this](const JobTemplatesState&) {
            if (page_)
                page_->refresh();
        });
        watch(contactsCacheProvider, [this](const ContactsCacheState&) {
            if (page_ && controller_->section() == TaskSection::people)
                page_->refresh();
        });
        Q_UNUSED(c);
    }
    render();
    // After the first frame: the journal, the recents, the templates.
    QPointer<CreateJobScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->tasks().start([self](TaskScope::Guard) -> QCoro::Task<void> {
            if (self)
                co_await self->controller_->loadPendingSubmission();
        });
        self->buildDefaultSuggestions();
        if (ProviderContainer* pc = self->container()) {
            if (auto n = jobTemplatesProvider.notifier(*pc))
                self->tasks().start([n](TaskScope::Guard) { return n->refresh(); });
        }
    });
}

// Forgetting the shown section makes renderHeader, and in editing mode renderPage, see a
// difference and rebuild with the new texts. The draft lives in the controller, so it outlasts the
// replaced page. Before build has run, nothing is drawn.
void CreateJobScreen::retranslate() {
    if (notice_)
        notice_->setText(l10n().jobsCallsUnavailableNotice());
    shownSection_.reset();
    render();
}

// Scrolls to the widget a problem points at, then focuses the page's first field for the objective
// and the details. A page without the anchor, or with it hidden, is not scrolled, but the focus
// step still runs.
void CreateJobScreen::revealProblem(DraftAnchor anchor) {
    QWidget* target = page_ ? page_->problemAnchor(anchor) : nullptr;
    if (target && target->isVisible()) {
        // What of the viewport a header laid over the page covers.
        const int viewportTop = scroll_->viewport()->mapTo(window(), QPoint()).y();
        // The part of the inset above the viewport is taken off: an inset of 100 with the viewport
        // at 40 leaves 60, and with the viewport at 120 it leaves 0 instead of a negative value.
        const qreal inset = std::max<qreal>(0, GlassHeaderPage::topInset(scroll_) - viewportTop);
        QScrollArea* scroll = scroll_;
        QPointer<QWidget> anchorWidget(target);
        // The goal is a function, so it can be worked out again while the layout still changes; if
        // the anchor is deleted meanwhile, it returns the current position and the scroll stays
        // put.
        glideTo(
            scroll->verticalScrollBar(),
            [scroll, anchorWidget, inset] {
                return anchorWidget ? revealValue(scroll, anchorWidget,
                                                  alignBelowHeader(scroll->viewport()->height(), inset))
                                    : scroll->verticalScrollBar()->value();
            },
            DesignTokens::motionDuration(this), problemScroll_);
    }
    if ((anchor == DraftAnchor::objective || anchor == DraftAnchor::details) && page_)
        page_->focusFirst();
}

// Zero recipients read like one. A scheduled time switches the wording: three targets give the
// "call many" text with 3, or the "schedule many" text with 3 once scheduledAt is set.
QString CreateJobScreen::launchLabel() const {
    const AppLocalizations t = l10n();
    const qint64 n = qint64(controller_->draft().targets.size());
    if (!controller_->draft().scheduledAt)
        return n <= 1 ? t.jobsLaunchCallOne() : t.jobsLaunchCallMany(n);
    return n <= 1 ? t.jobsLaunchScheduleOne() : t.jobsLaunchScheduleMany(n);
}

// The header must come before the page: renderHeader compares against shownMode_ and
// shownSection_, and renderPage overwrites them. Swapped, the header would see no difference and
// keep its old title and buttons.
void CreateJobScreen::render() {
    if (!controller_)
        return;
    renderHeader();
    renderPage();
    renderBottom();
    noticeHost_->setVisible(!jobsAvailable_);
    // In editing mode the bottom bar follows with its own margin, so the notice drops its lower
    // one.
    noticeHost_->layout()->setContentsMargins(16, 8, 16,
                                              controller_->mode() == CreateJobMode::editing ? 0 : 16);
}

void CreateJobScreen::renderHeader() {
    const CreateJobMode mode = controller_->mode();
    const TaskSection section = controller_->section();
    const bool canSave = canSaveAsTemplate();
    // The header is kept as long as mode, section and the presence of the save action stand; a new
    // language gets past this test because retranslate clears shownSection_.
    if (header_ && shownMode_ == mode && shownSection_ == section && shownCanSave_ == canSave)
        return;
    shownCanSave_ = canSave;
    // A control of the old header hands the keyboard to its namesake in the
    // new one; meanwhile the screen holds it, so it never falls to the
    // window's first control.
    QWidget* focused = QApplication::focusWidget();
    const bool focusInHeader = header_ && focused && header_->isAncestorOf(focused);
    const QString focusedName = focusInHeader ? focused->objectName() : QString();
    if (focusInHeader)
        setFocus(Qt::OtherFocusReason);
    const AppLocalizations t = l10n();
    AppPageHeaderParams params;
    params.titleText = sectionTitle(t, mode == CreateJobMode::editing ? section : TaskSection::draft);
    params.primary = false;
    QPointer<CreateJobScreen> self(this);
    // Inside a section, back goes one step up within the wizard; on the draft it leaves the route,
    // with the jobs list as the fallback.
    if (mode == CreateJobMode::editing && section != TaskSection::draft) {
        params.leading = new AppBackButton({.onPressed =
                                                [self] {
                                                    if (self)
                                                        self->controller_->backToParent();
                                                },
                                            .deferToTitleBar = false});
    } else {
        params.leading = new AppBackButton({.fallbackLocation = QStringLiteral("/jobs")});
    }
    if (mode == CreateJobMode::editing && section == TaskSection::draft) {
        auto* templates =
            new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("jobs.create.templates"));
        templates->setLabel(t.jobsTemplatesTitle());
        templates->setToolTip(t.jobsTemplatesTitle());
        // Capped at about a quarter of the window, but the cap does not fall below 120: a window
        // 400 wide would give 108 and gets 120.
        templates->setMaximumWidth(std::max(120, int(window()->width() * 0.27)));
        connect(templates, &QPushButton::clicked, this, [self] {
            if (self)
                self->controller_->open(TaskSection::templates);
        });
        params.actions << templates;
        params.overflowActions << AppHeaderAction{t.jobsTemplateEditorDynamicInfoLabel(), 0, [self] {
                                                      if (self)
                                                          self->controller_->open(TaskSection::details,
                                                                                  std::nullopt, true);
                                                  }};
        if (canSave) {
            params.overflowActions << AppHeaderAction{t.jobsSaveAsTemplate(), 0, [self] {
                                                          if (self)
                                                              self->saveAsTemplate();
                                                      }};
        }
    }
    auto* header = new AppPageHeader(params);
    header->setObjectName(QStringLiteral("jobs.create.header"));
    if (header_) {
        // replaceWidget hands back the layout item of the old header, which belongs to the caller,
        // so it is deleted here. The old header itself goes by deleteLater, because the click
        // being handled may come from one of its buttons.
        delete headerHost_->replaceWidget(header_, header);
        header_->hide();
        header_->deleteLater();
    } else {
        headerHost_->addWidget(header);
    }
    header_ = header;
    if (focusInHeader && !focusedName.isEmpty()) {
        // A button that is missing or disabled in the new header leaves the focus on the screen.
        if (QWidget* same = header->findChild<QWidget*>(focusedName); same && same->isEnabled())
            same->setFocus(Qt::OtherFocusReason);
    }
}

// Either refreshes the page in place or builds a new one, which also resets scroll and focus. A
// new mode, a new section while editing, or force asks for a build. Recovery is rebuilt on each
// call, since its panel is given its values at construction.
void CreateJobScreen::renderPage(bool force) {
    const CreateJobMode mode = controller_->mode();
    const TaskSection section = controller_->section();
    const bool rebuild = force || shownMode_ != mode ||
                         (mode == CreateJobMode::editing && shownSection_ != section) ||
                         mode == CreateJobMode::recovery;
    shownMode_ = mode;
    shownSection_ = section;
    if (!rebuild) {
        if (page_)
            page_->refresh();
        return;
    }
    QWidget* next = nullptr;
    CreateJobPage* page = nullptr;
    if (mode == CreateJobMode::checking) {
        next = new QWidget;
    } else if (mode == CreateJobMode::recovery) {
        const CreateJobStatus& s = controller_->status();
        std::optional<QString> error;
        if (s.recoveryError) {
            try {
                std::rethrow_exception(s.recoveryError);
            } catch (const RecordStorageException&) {
                error = l10n().jobsSubmissionStorageUnavailable();
            } catch (...) {
                error = getErrorMessage(s.recoveryError, l10n());
            }
        }
        QPointer<CreateJobScreen> self(this);
        next = new JobSubmissionRecoveryPanel(
            {.submission = s.pending,
             .busy = s.checkingPending || s.recovering,
             .notFound = s.recoveryNotFound,
             .errorText = error,
             .onLoadAgain =
                 [self] {
                     if (self)
                         self->tasks().start([self](TaskScope::Guard) -> QCoro::Task<void> {
                             if (self)
                                 co_await self->controller_->loadPendingSubmission();
                         });
                 },
             .onCheck =
                 [self] {
                     if (self)
                         self->runRecovery(false);
                 },
             .onRetry =
                 [self] {
                     if (self)
                         self->runRecovery(true);
                 }},
            this);
    } else {
        page = createJobPageFor(section, this);
        next = page;
    }
    // Each page starts at its top.
    while (QLayoutItem* item = bodyHost_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    bodyHost_->addWidget(next);
    next->show();
    bodyHost_->addStretch(1);
    // Null in the checking and recovery modes, which is why page_ is tested before it is used.
    page_ = page;
    scroll_->verticalScrollBar()->setValue(0);
    if (page)
        page->focusFirst();
    else
        focusPageStart(next);
}

void CreateJobScreen::showEvent(QShowEvent* event) {
    ScreenBase::showEvent(event);
    if (shownOnce_)
        return;
    // Set before the work is posted, so hiding and showing the screen again does not move the
    // focus a second time.
    shownOnce_ = true;
    // A page built before the screen stood in its window could not take the
    // keyboard then: it takes it once shown and laid out.
    QPointer<CreateJobScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->page_ || !self->isVisible())
            return;
        const QWidget* focused = QApplication::focusWidget();
        // The user or the page may already have put the focus in a field; it is not taken away.
        if (focused && self->page_->isAncestorOf(focused))
            return;
        self->page_->focusFirst();
    });
}

// Sets label, state and busy look of the bottom buttons from the controller's state.
// pressBottomButton must branch the same way, or the text would not match what the press does.
void CreateJobScreen::renderBottom() {
    const CreateJobMode mode = controller_->mode();
    bottomBar_->setVisible(mode == CreateJobMode::editing);
    if (mode != CreateJobMode::editing)
        return;
    const AppLocalizations t = l10n();
    const CreateJobStatus& s = controller_->status();
    const CreateJobDraft& d = controller_->draft();
    const bool onDraft = controller_->section() == TaskSection::draft;
    testCall_->setVisible(onDraft);
    if (onDraft) {
        testCall_->setLabel(t.jobsTestCallTooltip());
        testCall_->setToolTip(t.jobsTestCallTooltip());
        testCall_->setBusy(testCalling_);
        // Also off while an earlier submission is pending, being checked or in error, not just
        // while one is being sent.
        testCall_->setEnabled(!s.submitting && !testCalling_ && !s.checkingPending && !s.pending &&
                              !s.recoveryError && jobsAvailable_);
    }
    switch (controller_->section()) {
    case TaskSection::draft:
        bottom_->setLabel(t.jobsReviewTask());
        bottom_->setEnabled(!s.submitting);
        break;
    case TaskSection::review:
        bottom_->setLabel(launchLabel());
        bottom_->setEnabled(!s.submitting && jobsAvailable_);
        break;
    case TaskSection::people:
        // Text in the paste field turns the button into two steps: first preview, then add. It
        // stays off while the preview runs and when the preview has only invalid or over-limit
        // entries; a list of nothing but duplicates still leaves it on, as there is text to clear.
        // With no text the case falls through to the plain done button.
        if (!d.bulkText.trimmed().isEmpty()) {
            const auto& preview = controller_->bulkPreview();
            bottom_->setLabel(preview ? t.jobsBulkImportAddButton() : t.jobsPreviewNumbers());
            bottom_->setEnabled(!s.previewingNumbers && (!preview || preview->allowsAdding()));
            break;
        }
        [[fallthrough]];
    default:
        bottom_->setLabel(t.glassDatePickerDone());
        bottom_->setEnabled(true);
        break;
    }
    bottom_->setBusy(s.submitting);
}

// Goes through the button state, the draft, the caller numbers and the microphone permission in
// that order, and a failed step ends it before testCalling_ is set.
void CreateJobScreen::testCall() {
    ProviderContainer* c = container();
    if (!c || !testCall_->isEnabled() || !controller_->rehearsalReady())
        return;
    // Loaded numbers of which none may call: the notice and the number choice.
    if (c->exists(registeredNumbersProvider)) {
        const auto& numbers = c->read(registeredNumbersProvider);
        if (numbers.hasData() && numbers.value) {
            const std::vector<ProfileRegisteredNumber>& list = numbers.value->registeredNumbers;
            // Also true for an empty list. Numbers not loaded yet skip this check, and the start
            // of the call then decides.
            if (std::none_of(list.begin(), list.end(),
                             [](const ProfileRegisteredNumber& n) { return n.isOutboundEligible(); })) {
                const AppLocalizations t = l10n();
                AppNotificationOverlay::show(
                    this,
                    noSelectableCallerIdMessage(t.jobsTestCallNoNumber(), list, t.jobsTestCallNoNumber()),
                    AppNotificationFlags{.isError = true});
                AppRouter::instance().push(QStringLiteral("/profile/select-number"));
                return;
            }
        }
    }
    // Taken now, so edits made while the permission is asked do not reach this call.
    const Json body = controller_->testCallJson();
    // Kept apart from the screen, because the failure notice may have to be shown after the screen
    // is gone.
    const QPointer<QWidget> shownIn(window());
    tasks().start([this, c, body, shownIn](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto asking = ensureMicrophonePermission(MicrophonePermissionContext::phoneCall);
        const bool allowed = co_await std::move(asking);
        if (!guard || !allowed)
            co_return;
        testCalling_ = true;
        renderBottom();
        try {
            MakeCallOptions options;
            options.jobTest = body;
            options.surfaceStartupErrors = true;
            std::shared_ptr<VoIPService> voip = voipServiceProvider.notifier(*c);
            auto calling = voip->makeCall(QStringLiteral("job_test"), options);
            co_await std::move(calling);
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (guard) {
                invalidateAIModelOptionsOnRefusal(*c, failure);
                // The calling engine reports prepaid refusals itself.
                if (callStartErrorNeedsOwnMessage(failure))
                    showApiErrorNotification(this, failure, {.prefix = l10n().jobsTestCallError()});
            } else if (callStartErrorNeedsOwnMessage(failure)) {
                // The screen went while the call started: the window still says so.
                showCallStartFailure(shownIn);
            }
        }
        // Reached after success and failure alike, so the button does not stay busy once the start
        // has ended.
        if (guard) {
            testCalling_ = false;
            renderBottom();
        }
    });
}

void CreateJobScreen::pressBottomButton() {
    if (!bottom_->isEnabled())
        return;
    switch (controller_->section()) {
    case TaskSection::draft:
    case TaskSection::review:
        handleSubmit();
        return;
    case TaskSection::people:
        // The same test of the pasted text as in renderBottom leads here; previewOrAddNumbers
        // decides which of the two steps is due.
        if (!controller_->draft().bulkText.trimmed().isEmpty()) {
            QPointer<CreateJobController> c = controller_;
            QPointer<CreateJobScreen> self(this);
            tasks().start([c, self](TaskScope::Guard) -> QCoro::Task<void> {
                try {
                    if (c)
                        co_await c->previewOrAddNumbers();
                } catch (...) {
                    if (self)
                        showApiErrorNotification(self, std::current_exception());
                }
            });
            return;
        }
        break;
    default:
        break;
    }
    controller_->backToParent();
}

// Submits through the controller and leaves a returned outcome to finish. An exception is kept
// until the catch has ended, so the check that the screen still lives stands in one place for both
// ways.
void CreateJobScreen::handleSubmit() {
    QPointer<CreateJobScreen> self(this);
    tasks().start([self](TaskScope::Guard) -> QCoro::Task<void> {
        if (!self)
            co_return;
        QPointer<CreateJobController> c = self->controller_;
        std::exception_ptr escaped;
        SubmitOutcome outcome;
        try {
            outcome = co_await c->submit();
        } catch (...) {
            escaped = std::current_exception();
        }
        if (!self)
            co_return;
        if (escaped) {
            showApiErrorNotification(self, escaped);
            co_return;
        }
        self->finish(outcome);
    });
}

// The panel's check passes false and its retry true; the outcome then takes the same way as a
// fresh submit, so a created job opens from here as well.
void CreateJobScreen::runRecovery(bool resend) {
    QPointer<CreateJobScreen> self(this);
    tasks().start([self, resend](TaskScope::Guard) -> QCoro::Task<void> {
        if (!self)
            co_return;
        QPointer<CreateJobController> c = self->controller_;
        const SubmitOutcome outcome = co_await c->recover(resend);
        if (self)
            self->finish(outcome);
    });
}

// Acts on the result of a submit or a recovery. Kinds without a case here return at once, with no
// notice and no navigation.
void CreateJobScreen::finish(const SubmitOutcome& outcome) {
    using Kind = SubmitOutcome::Kind;
    const AppLocalizations t = l10n();
    ProviderContainer* c = container();
    switch (outcome.kind) {
    case Kind::noOutboundNumber: {
        std::optional<std::vector<ProfileRegisteredNumber>> numbers;
        if (c && c->exists(registeredNumbersProvider) && c->read(registeredNumbersProvider).value)
            numbers = c->read(registeredNumbersProvider).value->registeredNumbers;
        AppNotificationOverlay::show(
            this, noSelectableCallerIdMessage(t.phoneRecentsviewPleaseVerifyANumberForOutbou(), numbers,
                                              t.phoneRecentsviewPleaseVerifyANumberForOutbou()));
        AppRouter::instance().push(QStringLiteral("/profile/select-number"));
        return;
    }
    case Kind::failed:
        // In recovery mode the panel shows status().recoveryError itself, so a notice is raised
        // only while editing.
        if (controller_->mode() == CreateJobMode::editing) {
            if (c)
                invalidateAIModelOptionsOnRefusal(*c, outcome.error);
            showApiErrorNotification(this, outcome.error,
                                     {.prefix = t.jobsCreatejobscreenFailedToCreateJob()});
        }
        return;
    case Kind::created:
        break;
    default:
        return;
    }
    const Json answer = *outcome.answer;
    if (c) {
        if (auto feed = actionsFeedProvider.notifier(*c))
            detach(feed->refresh(), QStringLiteral("Actions feed"));
        if (auto categorized = categorizedActionsProvider.notifier(*c))
            detach(categorized->refresh(), QStringLiteral("Categorized actions"));
        if (auto list = jobsListProvider.notifier(*c)) {
            // Only an answer with target fields is taken as a job and put in the list at once; one
            // that fromJson rejects is skipped.
            if (answer.is_object() && (answer.contains("targets") || answer.contains("total_targets"))) {
                try {
                    list->upsert(JobSummary::fromJson(answer));
                } catch (...) {
                    // The list's refresh below brings the row anyway.
                }
            }
            detach(list->refresh(), QStringLiteral("Jobs list"));
        }
    }
    // Set before the navigation below, so the pop guard lets the screen go without asking about
    // the draft just sent.
    leaving_ = true;
    AppNotificationOverlay::show(this, t.jobsCreateSuccess(), {.isSuccess = true});
    // With an id the job takes the wizard's place, so back does not return to it; without one the
    // screen just closes.
    if (const auto id = JobCreationSubmission::jobIdOf(answer))
        AppRouter::instance().replace(QStringLiteral("/job/") + *id);
    else
        BackNavigation::popOrGo(this, QStringLiteral("/actions"));
}

// The jobs:: prefix is needed: inside the class the plain name finds this method, not the free
// function that judges the draft. The savingTemplate_ flag keeps a second save from starting while
// one runs.
bool CreateJobScreen::canSaveAsTemplate() const {
    return controller_ && jobs::canSaveAsTemplate(controller_->draft()) &&
           !controller_->status().submitting && !savingTemplate_;
}

void CreateJobScreen::saveAsTemplate() {
    if (!canSaveAsTemplate())
        return;
    auto* sheet = new SaveAsTemplateSheet(controller_->draft(), this);
    QPointer<CreateJobScreen> self(this);
    const AppLocalizations t = l10n();
    tasks().start([self, sheet, t](TaskScope::Guard) -> QCoro::Task<void> {
        const std::optional<QVariant> chosen =
            co_await showAppBottomSheetValue(self.data(), sheet, {.title = t.jobsSaveAsTemplate()});
        // A dismissed sheet gives nullopt, and a value of another type is ignored too, so only a
        // SaveAsTemplateChoice goes on to be saved.
        if (!self || !chosen || chosen->metaType() != QMetaType::fromType<SaveAsTemplateChoice>())
            co_return;
        self->persistTemplate(chosen->value<SaveAsTemplateChoice>());
    });
}

void CreateJobScreen::persistTemplate(SaveAsTemplateChoice choice) {
    ProviderContainer* c = container();
    std::shared_ptr<JobTemplatesNotifier> n = c ? jobTemplatesProvider.notifier(*c) : nullptr;
    if (!n)
        return;
    // Turned on and rendered before the request, so the save action leaves the header while it
    // runs.
    savingTemplate_ = true;
    render();
    const std::optional<JobTemplate> existing = replaceableTemplate(controller_->draft());
    // An id goes along only when the user chose to replace and the draft has a template that can
    // be replaced; otherwise save gets nullopt.
    const std::optional<QString> replaceId =
        choice.replace && existing ? std::optional(existing->templateId) : std::nullopt;
    const JobTemplate body = templateFromDraft(controller_->draft(), choice, Clock::instance().now());
    QPointer<CreateJobScreen> self(this);
    const AppLocalizations t = l10n();
    tasks().start([self, n, body, replaceId, t](TaskScope::Guard) -> QCoro::Task<void> {
        std::optional<JobTemplate> saved;
        std::exception_ptr failure;
        try {
            auto request = n->save(replaceId, body);
            saved = co_await std::move(request);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // Cleared before update and render, so a header drawn after either can offer the action
        // again.
        self->savingTemplate_ = false;
        if (failure) {
            // No draft change follows a failure, so the header has to be redrawn by hand.
            self->render();
            reportTemplateSaveFailure(self, self->container(), failure);
            co_return;
        }
        // The saved template is the chosen one now, and what was just saved is no unsaved change.
        const JobTemplate chosen = *saved;
        self->controller_->update([&](CreateJobDraft& d) { d.jobTemplate = chosen; });
        // Comes after update, so that the new jobTemplate is part of the state taken as saved.
        self->controller_->markSeeded();
        AppNotificationOverlay::show(self, t.jobsTemplateSaved(), {.isSuccess = true});
    });
}

// Decides how a request to leave ends. Without unsaved work it leaves from whichever section is
// open; with it, a section first goes back to its parent, and only the draft itself asks for
// confirmation. So leaving from the details with changes takes at least one step back before the
// dialog comes.
void CreateJobScreen::attemptLeave() {
    if (!controller_)
        return;
    if (!controller_->leaveNeedsConfirm()) {
        leaving_ = true;
        BackNavigation::popOrGo(this, QStringLiteral("/jobs"));
        return;
    }
    if (controller_->section() != TaskSection::draft) {
        controller_->backToParent();
        return;
    }
    QPointer<CreateJobScreen> self(this);
    const AppLocalizations t = l10n();
    tasks().start([self, t](TaskScope::Guard) -> QCoro::Task<void> {
        const bool discard =
            co_await showAppConfirmDialog(self.data(), t.jobsDiscardDraftTitle(), t.jobsDiscardDraftBody(),
                                          t.commonDiscard(), true, t.commonKeepEditing());
        if (!self || !discard)
            co_return;
        // setAllowLeave is for the controller and leaving_ for the guard; both are set before the
        // posted navigation runs.
        self->controller_->setAllowLeave();
        self->leaving_ = true;
        // After this frame, so the dialog is gone first.
        QTimer::singleShot(0, self, [self] {
            if (self)
                BackNavigation::popOrGo(self, QStringLiteral("/jobs"));
        });
    });
}

// A null template means clearing the current one. Clearing asks only when it would replace
// something and otherwise applies at once; choosing one always opens the preview sheet, with the
// warning only if changed.
void CreateJobScreen::selectTemplate(std::optional<JobTemplate> jobTemplate) {
    QPointer<CreateJobScreen> self(this);
    const AppLocalizations t = l10n();
    const bool changed = controller_->templateChoiceReplaces(!jobTemplate);
    if (!jobTemplate && !changed) {
        controller_->applyTemplate(std::nullopt);
        return;
    }
    tasks().start([self, t, jobTemplate, changed](TaskScope::Guard) -> QCoro::Task<void> {
        if (!self)
            co_return;
        bool yes = false;
        if (!jobTemplate) {
            yes = co_await showAppConfirmDialog(self.data(), t.jobsClearTemplateTitle(),
                                                t.jobsClearTemplateBody(), t.jobsClearTemplateConfirm(),
                                                false, t.commonCancel());
        } else {
            QWidget* body = templateSheetBody(*jobTemplate, changed, t, self.data());
            AppBottomSheetOptions options;
            options.title = jobTemplate->name && !jobTemplate->name->isEmpty() ? *jobTemplate->name
                                                                               : t.jobsTemplateUntitled();
            const std::optional<bool> answer = co_await showAppBottomSheet<bool>(self.data(), body, options);
            yes = answer.value_or(false);
        }
        if (self && yes)
            self->controller_->applyTemplate(jobTemplate);
    });
}

void CreateJobScreen::onSearchChanged(const QString& query) {
    // Drops the connection made for the previous query; without this each keystroke would add one,
    // and the timeout would run a search for all of them. Typing "a", "an", "ana" quickly gives
    // one search, for "ana", as start also restarts the wait.
    searchDebounce_->disconnect();
    QPointer<CreateJobScreen> self(this);
    connect(searchDebounce_, &QTimer::timeout, this, [self, query] {
        if (self)
            self->search(query.trimmed());
    });
    searchDebounce_->start();
}

// Fills suggestions_ for a query that is already trimmed, then refreshes the page if there is one.
// Without a container or cache the contact list is empty, but a typed number of 7 or more digits
// still gets its row.
void CreateJobScreen::search(const QString& query) {
    if (query.isEmpty()) {
        buildDefaultSuggestions();
        return;
    }
    ProviderContainer* c = container();
    CachedContactList found;
    if (c) {
        if (auto cache = contactsCacheProvider.notifier(*c))
            found = cache->searchByNameOrPhone(query);
    }
    suggestions_ = searchSuggestions(found, query);
    if (page_)
        page_->refresh();
}

// Gathers recents, the phone index and thread phones as they stand now. A provider without a
// notifier leaves its list empty, and the others still give rows.
void CreateJobScreen::buildDefaultSuggestions() {
    ProviderContainer* c = container();
    if (!c)
        return;
    std::vector<CallHistoryItem> calls;
    if (auto recents = recentsProvider.notifier(*c))
        calls = recents->state().items;
    ContactIndex phones;
    if (auto cache = contactsCacheProvider.notifier(*c))
        phones = cache->state().phoneToContact;
    suggestions_ = defaultSuggestions(messageThreadPhones(*c), calls, phones);
    if (page_)
        page_->refresh();
}

// The controller decides whether the number fits; this only turns its answer into a page update or
// a notice. recipientAdded is called for an actual addition only, so after a duplicate the page is
// not told anything.
void CreateJobScreen::applySelection(const QString& number, std::optional<QString> name) {
    const AppLocalizations t = l10n();
    switch (controller_->addRecipient(number, std::move(name))) {
    case CreateJobController::AddResult::added:
        if (page_)
            page_->recipientAdded();
        return;
    case CreateJobController::AddResult::full:
        AppNotificationOverlay::show(this, t.jobsTargetCapReached(targetLimit(controller_->draft())));
        return;
    case CreateJobController::AddResult::duplicate:
        AppNotificationOverlay::show(this, t.jobsCreatejobscreenContactAlreadyAdded());
        return;
    case CreateJobController::AddResult::invalid:
        AppNotificationOverlay::show(this, t.jobsCreateJobInvalidPhone(), {.isError = true});
        return;
    }
}

// A contact with two or more numbers opens a sheet to pick one; recents and typed numbers have an
// empty list and go straight on with number. The name is dropped for a typed number or when empty.
void CreateJobScreen::chooseSuggestion(const RecipientSuggestion& s) {
    const std::optional<QString> name = s.matchType == RecipientMatchType::directNumber || s.name.isEmpty()
                                            ? std::nullopt
                                            : std::optional(s.name);
    if (s.numbers.size() < 2) {
        applySelection(s.number, name);
        return;
    }
    const AppLocalizations t = l10n();
    auto* body = new QWidget;
    auto* l = new QVBoxLayout(body);
    l->setContentsMargins(0, 0, 0, 16);
    auto* who = new ElidedLabel(s.name, settingsTextTheme(this).bodyMedium, &AppColors::textSecondary);
    who->setContentsMargins(16, 0, 16, 8);
    l->addWidget(who);
    for (const QString& number : s.numbers) {
        auto* row = new AppListTile({.icon = icon_glyphs::phone,
                                     .title = PhoneNumberService::formatForDisplayLtr(number),
                                     .onTap = [number, body] { closeAppModal(body, number); }});
        l->addWidget(row);
    }
    QPointer<CreateJobScreen> self(this);
    AppBottomSheetOptions options;
    options.title = t.jobsCreatejobscreenSelectNumber();
    options.edgeToEdge = true; // rows
    tasks().start([self, body, options, name](TaskScope::Guard) -> QCoro::Task<void> {
        const std::optional<QString> picked =
            co_await showAppBottomSheet<QString>(self.data(), body, options);
        if (self && picked)
            self->applySelection(*picked, name);
    });
}

void registerCreateJobScreen() {
    bindRouteBuilder(QStringLiteral("/job/create"), [](const RouteState& state) {
        quint64 entry = 0;
        // The page being built is the router's newest entry for this location.
        for (const RouteEntry& e : AppRouter::instance().stack()) {
            if (e.state.location == state.location)
                entry = e.id;
        }
        return new CreateJobScreen(entry);
    });
}

} // namespace velquin::jobs
