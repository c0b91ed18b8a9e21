/*
 * Shows one job by id, with a read view and an edit form that share one screen, and keeps it
 * current as the job changes. A controller loads the job and holds its state; its change signal
 * leads to render(), which chooses the view and either rebuilds the page body or refills it in
 * place. User commands go to a JobActions object that reaches the screen through hooks, and its
 * change signal updates just the buttons and the menu. Switching between reading and editing
 * replaces the whole page widget, so installPage() has to be followed by a forced render() to fill
 * the new, empty page.
 */
#include "features/jobs/job_detail_screen.h"

#include "core/api/api_client.h"
#include "core/auth/session_presence.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/formats.h"
#include "core/jobs/job_loader.h"
#include "core/jobs/job_summary.h"
#include "core/navigation/external_links.h"
#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/services/sse_service.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/glass_picker_sheets.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/root_frame.h"
#include "core/widgets/scroll_anchor.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/auth/auth_action_button.h"
#include "features/auth/signup_form_parts.h"
#include "features/jobs/job_actions.h"
#include "features/jobs/job_detail_controller.h"
#include "features/jobs/job_detail_sections.h"
#include "features/jobs/job_edit_form.h"
#include "features/jobs/job_labels.h"
#include "features/jobs/job_result_labels.h"
#include "features/jobs/job_target_budget.h"
#include "features/jobs/jobs_list_state.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin::jobs {

namespace {

constexpr int kSectionGap = 24;
// The settings page's column.
constexpr int kColumnWidth = 600;

// Stricter than the test build() makes at start-up: an inactive but visible application counts as
// background here.
bool isForeground(Qt::ApplicationState state) {
    return state == Qt::ApplicationActive;
}

// Imitates the read view while the first load runs: two title lines, then two sections of three
// and four rows. The column is handed to the wrapper, and the wrapper is what the caller puts in
// its layout.
QWidget* detailPlaceholder() {
    auto* column = new QWidget;
    auto* l = new QVBoxLayout(column);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(new SkeletonLine(std::nullopt, 22));
    l->addSpacing(DesignTokens::kSpace8);
    l->addWidget(new SkeletonLine(200, 22));
    l->addSpacing(kSectionGap);
    l->addWidget(new PlaceholderSectionHeader);
    l->addWidget(settingsRowsPlaceholder(3, DesignTokens::kSpace16));
    l->addSpacing(kSectionGap);
    l->addWidget(new PlaceholderSectionHeader);
    l->addWidget(settingsRowsPlaceholder(4, DesignTokens::kSpace16));
    auto* shimmer = new SettingsPlaceholder(column);
    shimmer->setObjectName(QStringLiteral("jobs.detail.loading"));
    return shimmer;
}

} // namespace

// Sets up nothing but the name and the ids; widgets, controller and actions come in build(). A
// routeEntry of 0 means there is no route to guard, so no pop guard is set or cleared.
JobDetailScreen::JobDetailScreen(QString jobId, quint64 routeEntry, QWidget* parent)
    : ScreenBase(parent), jobId_(std::move(jobId)), routeEntry_(routeEntry) {
    setObjectName(QStringLiteral("screen.jobDetail"));
}

// Takes back what the screen left outside itself: the pop guard held by the router, and the
// scroll-driven visibility state, which may be hidden if the reader had scrolled down.
JobDetailScreen::~JobDetailScreen() {
    if (routeEntry_)
        AppRouter::instance().setPopGuard(routeEntry_, nullptr);
    if (scrollVisibility_.expired())
        return;
    // The timer hangs on qApp because this screen is gone by the time it fires. The weak pointer
    // is locked again then, since the notifier may have gone in between.
    QTimer::singleShot(0, qApp, [weak = scrollVisibility_] {
        if (auto n = weak.lock())
            n->show();
    });
}

// Null until build() has installed a page; after that it is whatever render() last gave the page.
QWidget* JobDetailScreen::body() const {
    return page_ ? page_->body() : nullptr;
}

JobRecipientsSection* JobDetailScreen::recipients() const {
    return recipients_;
}

// The header button, Escape, the pop guard and JobActions all arrive here. In edit mode it leaves
// the form, asking first if there are changes; otherwise it pops the route, or goes to the jobs
// list when there is nothing to pop.
void JobDetailScreen::back() {
    if (editing_) {
        tasks().start([this](TaskScope::Guard) { return requestExitEdit(); });
        return;
    }
    BackNavigation::popOrGo(this, QStringLiteral("/jobs"));
}

// Builds a fresh page with the header for the current mode and swaps it for the old one. It reads
// editing_, so callers set that first, and it leaves the body empty, so they call render(true)
// afterwards.
void JobDetailScreen::installPage() {
    QPointer<JobDetailScreen> self(this);
    const AppLocalizations t = l10n();
    SettingsPageParams params;
    if (editing_) {
        params.title = t.jobsJobDetailEditJob();
        // The header's back (and the title bar's) asks the pop guard, which leaves the form.
        cancelButton_ = settingsHeaderIconButton(icon_glyphs::close, t.commonCancel(),
                                                 QStringLiteral("jobs.edit.cancel"), [self] {
                                                     if (self)
                                                         self->back();
                                                 });
        saveButton_ = new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("jobs.edit.save"));
        saveButton_->setLabel(t.commonSave());
        // Run as a task of the screen, because saveEdit() waits for the server.
        connect(saveButton_, &QPushButton::clicked, this,
                [this] { tasks().start([this](TaskScope::Guard) { return saveEdit(); }); });
        params.actions = {cancelButton_, saveButton_};
    } else {
        // Both pointers are cleared because the buttons go with the old page; syncActions() takes
        // null to mean there is no edit header.
        saveButton_ = nullptr;
        cancelButton_ = nullptr;
        // The new header starts with the last menu built. refreshMenu() skips a menu whose key is
        // unchanged, so without this a new page could stay without its entries.
        params.overflowActions = menu_;
        params.title = t.jobsJobDetailJobDetails();
        params.backFallback = QStringLiteral("/jobs");
        params.refresh = [self]() -> QCoro::Task<void> {
            if (self && self->controller_) {
                QPointer<JobDetailController> c = self->controller_;
                co_await c->refresh();
            }
        };
    }
    // The recipients keep their list across the switch; held by the screen
    // meanwhile, never a window of their own.
    if (recipients_)
        recipients_->setParent(this);
    // On leaving edit mode the form is discarded. A form still in use is detached instead, so that
    // it is not destroyed along with the old page.
    if (editForm_ && !editing_)
        editForm_->deleteLater();
    else if (editForm_)
        editForm_->setParent(nullptr);
    // pageEditing_ still describes the old page at this point, so it has to be compared with
    // editing_ before it is overwritten.
    SettingsPage* old = page_;
    page_ = new SettingsPage(params);
    const bool sameContent = pageEditing_ == editing_;
    pageEditing_ = editing_;
    if (old) {
        // The same place on the page after a new header; the other content
        // (the form, or the read view again) opens at its top, where the
        // form's focused field is.
        const int scrolled = sameContent ? old->scrollArea()->verticalScrollBar()->value() : 0;
        // replaceWidget() returns the old layout item, which the caller must delete. The widget
        // inside it is not deleted with the item and goes through deleteLater(), since a click in
        // its own header may have led here.
        delete layout()->replaceWidget(old, page_);
        old->deleteLater();
        QPointer<SettingsPage> now = page_;
        // The new page has no body yet, so its scroll bar has no range and would clamp the value
        // to 0. The caller renders before the event loop turns, and the position is set after
        // that. The pointer is guarded because another switch may replace the page first.
        QTimer::singleShot(0, this, [now, scrolled] {
            if (now)
                now->scrollArea()->verticalScrollBar()->setValue(scrolled);
        });
    } else {
        // Index 0 puts the page above the bottom bar, and the stretch of 1 gives it the spare
        // height.
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, page_, 1);
    }
    // Before anything follows the page's scroll bar: a scroll is noted first.
    auto* anchor = new ScrollAnchor(page_->scrollArea());
    QScrollBar* bar = page_->scrollArea()->verticalScrollBar();
    // The near-end test uses one page step: with a maximum of 2000 and a page step of 600, more
    // name fields are added from 1400 on. A form shorter than the viewport has a maximum of 0 and
    // passes the test on any signal.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar, anchor] {
        // The bar's value now: a hold may have moved it inside this signal.
        const int value = bar->value();
        // What is reported is the position less the anchor's own shift: if the bar stands at 340
        // and the anchor accounts for 40 of it, the notifier hears 300, so growing blocks do not
        // look like a scroll.
        auto n = scrollVisibility_.lock();
        // The page holding its view still while blocks settle is no scrolling of the reader's.
        if (n && value >= bar->minimum() && value <= bar->maximum())
            n->onScroll(value - anchor->correction());
        // Name fields come a batch at a time as the form scrolls to its end.
        if (editForm_ && value >= bar->maximum() - bar->pageStep())
            editForm_->growNames();
    });
}

// Wires the screen together, and the order matters. The layout and bottom bar exist before
// installPage() inserts above them, and the controller and actions exist before the first render.
// render() and syncActions() return early while those pointers are null.
void JobDetailScreen::build() {
    QPointer<JobDetailScreen> self(this);
    bottomBar_ = new QWidget;
    bottomBar_->setObjectName(QStringLiteral("jobs.detail.bottomBar"));
    auto* bottom = new QVBoxLayout(bottomBar_);
    bottom->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace8, DesignTokens::kSpace16,
                               DesignTokens::kSpace16);
    primary_ = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("jobs.detail.primary"));
    // Stretched to the page's column, centred, never wider than it.
    bottom->addWidget(new ConstrainedContent(primary_, kColumnWidth - 2 * DesignTokens::kSpace16));
    // Hidden until syncActions() finds a primary action for a loaded job.
    bottomBar_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bottomBar_);
    if (ProviderContainer* pc = container())
        scrollVisibility_ = scrollVisibilityProvider.notifier(*pc);
    installPage();
    installEscapeBack(this, [this] { back(); });
    if (routeEntry_) {
        // Returning true lets the pop go ahead. In edit mode the pop is refused and back() runs on
        // the next turn of the event loop, so the exit question does not start inside the router's
        // own call.
        AppRouter::instance().setPopGuard(routeEntry_, [self] {
            if (!self || !self->editing_)
                return true;
            // In edit mode back leaves the form, not the page.
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->back();
            });
            return false;
        });
    }

    // Without a container the screen still builds: the client is null, the loader throws, and the
    // failure takes the ordinary load error path.
    ProviderContainer* c = container();
    std::shared_ptr<ApiClient> api = c ? c->read(apiClientProvider) : nullptr;
    // Held weakly and locked at each use, so this screen does not keep the jobs list alive after
    // its container has dropped it.
    std::weak_ptr<JobsListNotifier> list;
    if (c)
        list = jobsListProvider.notifier(*c);
    // The controller gets its two outside links as callbacks: one fetches a job, the other copies
    // a loaded job into the jobs list, so the row there agrees with what is shown here.
    controller_ = new JobDetailController(
        jobId_,
        [api](QString id, CancelTokenPtr token) -> QCoro::Task<JobResponse> {
            if (!api)
                throw std::runtime_error("No service client");
            // The coroutine holds the client for the request's life; the
            // answer of thousands of targets is read off the UI thread.
            std::shared_ptr<ApiClient> held = api;
            auto loading = loadJob(held, std::move(id), std::move(token));
            co_return co_await std::move(loading);
        },
        [list](const JobResponse& job) {
            if (auto n = list.lock())
                n->upsert(JobSummary::fromJob(job));
        },
        this);
    // Inactive counts as foreground here, so a screen built before its window is activated starts
    // out live. Later changes go through isForeground(), which accepts just the active state.
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    controller_->setInForeground(state != Qt::ApplicationHidden && state != Qt::ApplicationSuspended);
    connect(qApp, &QGuiApplication::applicationStateChanged, controller_,
            [this](Qt::ApplicationState s) { controller_->setInForeground(isForeground(s)); });
    connect(&SessionPresence::instance(), &SessionPresence::changed, controller_,
            [this](std::optional<bool> present) {
                // Reacts to a definite false; an unknown presence (nullopt) leaves the job and any
                // edit alone. Edit mode ends before the job is cleared, because the form is built
                // from that job.
                if (present == false) {
                    // Signing out ends edit mode without a question.
                    endEdit();
                    controller_->clearLoadedJob();
                }
            });
    connect(controller_, &JobDetailController::changed, this, [this] { render(); });
    if (c) {
        // The provider carries the id of the job that last changed. Ids of other jobs are ignored
        // and left in place for whoever they concern.
        watch(jobStatusChangedIdProvider, [self](const std::optional<QString>& id) {
            if (!self || !id || *id != self->jobId_)
                return;
            // After this frame: the event's own state change is not re-entered.
            QTimer::singleShot(0, self, [self] {
                if (!self)
                    return;
                // Cleared once handled, so that a second event for the same job is a change of
                // value again and not a repeat of the one already there.
                if (ProviderContainer* pc = self->container())
                    jobStatusChangedIdProvider.set(*pc, std::nullopt);
                self->controller_->statusChanged();
            });
        });
    }
    // JobActions knows nothing of this screen's widgets and works through these hooks. Its
    // coroutines may resume after the screen is gone, which is why the lambdas capture a QPointer
    // rather than this.
    JobActions::Hooks hooks;
    hooks.api = api;
    // Returns a copy, so an action that waits keeps the job it started with even if a reload
    // replaces the controller's state meanwhile.
    hooks.job = [self]() -> std::optional<JobResponse> {
        if (!self || !self->controller_)
            return std::nullopt;
        return self->controller_->state().job;
    };
    hooks.confirm = [self](JobConfirmRequest r) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto asking =
            showAppConfirmDialog(self, r.title, r.message, r.confirmLabel, r.destructive, r.cancelLabel);
        co_return co_await asking;
    };
    hooks.reloadAfterChange = [self]() -> QCoro::Task<void> {
        if (!self || !self->controller_)
            co_return;
        QPointer<JobDetailController> c = self->controller_;
        auto reloading = c->reloadAfterChange();
        co_await reloading;
    };
    hooks.reloadShared = [self] {
        if (self)
            self->reloadSharedLists();
    };
    hooks.removeFromList = [list](const QString& id) {
        if (auto n = list.lock())
            n->remove(id);
    };
    hooks.goBack = [self] {
        if (self)
            self->back();
    };
    hooks.notify = [self](const QString& message, bool isError) {
        AppNotificationOverlay::show(self, message, {.isError = isError});
    };
    hooks.showError = [self](std::exception_ptr e, std::optional<QString> prefix) {
        showApiErrorNotification(self, std::move(e), {.prefix = std::move(prefix)});
    };
    hooks.saveExport = [self](JobExportFile file) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto saving = saveJobExport(self, std::move(file));
        co_return co_await saving;
    };
    // The picker takes the latest time before the earliest, the reverse of this hook's own
    // parameters; swapping the two would turn the allowed range around.
    hooks.pickTime = [self](QDateTime initial, QDateTime earliest,
                            QDateTime latest) -> QCoro::Task<std::optional<QDateTime>> {
        if (!self)
            co_return std::nullopt;
        const QString title = self->l10n().jobsTargetChangeCallTime();
        auto picking = showGlassDateTimePicker(self, initial, latest, earliest, title);
        co_return co_await picking;
    };
    hooks.context = this;
    actions_ = new JobActions(std::move(hooks), this);
    // Progress of an action changes the buttons and the menu but not the job, so the body is not
    // rendered again.
    connect(actions_, &JobActions::changed, this, [this] { syncActions(); });
    connect(primary_, &QPushButton::clicked, this, [this] {
        const std::optional<JobResponse>& job = controller_->state().job;
        if (!job)
            return;
        // The action is worked out again from the job as it is at the click, not remembered from
        // when the label was set, so a poll in between cannot leave the button running an outdated
        // command.
        switch (jobPrimaryAction(*job, false)) {
        case JobPrimaryAction::resume:
            actions_->start([](JobActions* a) { return a->handleAction(QStringLiteral("resume")); });
            break;
        case JobPrimaryAction::retryFailed:
            actions_->start([](JobActions* a) { return a->retryFailedTargets(); });
            break;
        case JobPrimaryAction::none:
            break;
        }
    });
    // Forced, so that the state left by start() is drawn whether or not the controller signalled a
    // change.
    controller_->start();
    render(true);
}

// Needs a loaded job, which the content view guarantees. The form is made once per edit session;
// later renders put the same widget into the new column, so typed text survives them.
void JobDetailScreen::editContentFor(QWidget* column) {
    auto* layout = static_cast<QVBoxLayout*>(column->layout());
    if (!editForm_) {
        const JobResponse& job = *controller_->state().job;
        editForm_ = new JobEditForm(this, job, editBuffers_);
        connect(editForm_, &JobEditForm::changed, this, [this] { markDirty(); });
        connect(editForm_, &JobEditForm::pickStartRequested, this,
                [this] { tasks().start([this](TaskScope::Guard) { return pickStart(); }); });
    }
    layout->addWidget(editForm_);
}

// Does nothing without a job or when already editing. The buffers are taken first because the form
// is built from them and markDirty() compares against them; editing_ is set before installPage(),
// which picks the header by it.
void JobDetailScreen::enterEditMode() {
    const std::optional<JobResponse>& job = controller_->state().job;
    if (!job || editing_)
        return;
    editBuffers_ = jobEditBuffersFrom(*job);
    if (editForm_)
        editForm_->deleteLater();
    // A null pointer makes editContentFor() build a new form from the fresh buffers. The focus
    // call further down has to wait for render(), which is where that happens.
    editForm_ = nullptr;
    editing_ = true;
    dirty_ = false;
    controller_->setEditing(true);
    installPage();
    render(true);
    if (editForm_)
        editForm_->objectiveField()->editor()->setFocus();
}

// Leaves edit mode without asking; requestExitEdit() does the asking. Callers are the confirmed
// exit, a successful save, signing out and a change of job, and a second call is harmless because
// of the first check.
void JobDetailScreen::endEdit() {
    if (!editing_)
        return;
    if (editForm_)
        editBuffers_ = editForm_->buffers();
    // Set before installPage(), which then builds the read header and discards the form. editForm_
    // is cleared after that call, since installPage() needs the pointer to delete it.
    editing_ = false;
    dirty_ = false;
    controller_->setEditing(false);
    installPage();
    editForm_ = nullptr;
    render(true);
}

// One way for the length of an edit: once a field differs from the starting buffers, Save stays
// enabled. Changing "A" to "B" and back to "A" still counts as changed, because the early return
// skips the comparison.
void JobDetailScreen::markDirty() {
    // A field that reports its own first text is no change.
    if (dirty_ || !editForm_ || editForm_->buffers() == editBuffers_)
        return;
    dirty_ = true;
    syncActions();
}

// Ignored while a save is running, so the form cannot vanish under it. An unchanged form closes at
// once; a changed one closes after the user agrees to discard.
QCoro::Task<void> JobDetailScreen::requestExitEdit() {
    if (!editing_ || actions_->saving())
        co_return;
    if (!dirty_) {
        endEdit();
        co_return;
    }
    QPointer<JobDetailScreen> self(this);
    const AppLocalizations t = l10n();
    auto asking = showAppConfirmDialog(this, t.commonDiscardChangesTitle(), t.jobsDiscardEditsBody(),
                                       t.commonDiscard(), true, t.commonKeepEditing());
    // The screen may be destroyed while the dialog is open, hence the guarded pointer. If signing
    // out ended the edit in the meantime, endEdit() finds nothing to do.
    const bool discard = co_await asking;
    if (discard && self)
        self->endEdit();
}

// Offers the form's own start time, or one hour from now if it has none: opened at 10:00, it
// proposes 11:00. The range runs from now to 31,536,000 seconds ahead, which is 365 days.
QCoro::Task<void> JobDetailScreen::pickStart() {
    if (!editForm_)
        co_return;
    QPointer<JobDetailScreen> self(this);
    const QDateTime now = Clock::instance().now().toLocalTime();
    QDateTime initial = now.addSecs(3600);
    if (editForm_->buffers().startAt)
        initial = editForm_->buffers().startAt->toLocalTime();
    auto picking = showGlassDateTimePicker(this, initial, now.addSecs(31'536'000), now,
                                           l10n().jobsCreateJobScheduleCall());
    // Edit mode may end while the picker is open, which clears editForm_, so both the screen and
    // the form are checked again before the result is used.
    const std::optional<QDateTime> chosen = co_await picking;
    if (self && self->editForm_)
        self->editForm_->setStartAt(chosen);
}

// Does nothing for an unchanged form. If the save does not succeed, the form stays open with its
// text and its changed state, so the user can try again.
QCoro::Task<void> JobDetailScreen::saveEdit() {
    const std::optional<JobResponse>& job = controller_->state().job;
    if (!job || !editForm_ || !dirty_)
        co_return;
    QPointer<JobDetailScreen> self(this);
    // Built before the wait: job refers into the controller's state, which a reload during the
    // save can replace, so it must not be read after the co_await.
    const UpdateJobRequest request = jobEditRequest(*job, editForm_->buffers());
    auto saving = actions_->saveEdit(request);
    const bool saved = co_await saving;
    if (saved && self)
        self->endEdit();
}

// Reuses the screen for another job; unsaved edits are dropped without a question. The controller
// may not exist yet if this is called before build(), which then starts with the new id.
void JobDetailScreen::setJobId(QString jobId) {
    if (jobId == jobId_)
        return;
    // Another job: the form and its buffers belong to the old one.
    endEdit();
    editBuffers_ = {};
    jobId_ = std::move(jobId);
    // render() compares revision numbers, not ids. Forgetting the old one keeps a new job that
    // happens to carry the same revision from being taken as already drawn.
    renderedJob_.reset();
    if (controller_)
        controller_->setJobId(jobId_);
}

// The render must be forced: the job's revision has not changed, so an ordinary one would return
// early and leave the old chips and rows.
void JobDetailScreen::setTargetFilter(TargetFilter filter) {
    if (filter_ == filter)
        return;
    filter_ = filter;
    render(true);
}

// Opens the sheet for one recipient of the loaded job. The snapshot is a copy, so a poll that
// replaces the job does not disturb the open sheet; a negative number in it means there is nothing
// to show.
void JobDetailScreen::openSheet(int targetNumber) {
    const std::optional<JobResponse>& job = controller_->state().job;
    if (!job)
        return;
    RecipientSheetSnapshot snapshot =
        recipientSheetSnapshot(*job, targetNumber, controller_->state().quoteRevision);
    if (snapshot.targetNumber < 0)
        return;
    tasks().start([this, snapshot](TaskScope::Guard) { return runSheet(snapshot); });
}

// Shows the sheet, then carries out the choice. The saving flag is read once, when the sheet
// opens. The screen is checked after the sheet closes and not after the actions, because nothing
// below them touches it.
QCoro::Task<void> JobDetailScreen::runSheet(RecipientSheetSnapshot snapshot) {
    QPointer<JobDetailScreen> self(this);
    auto showing = showRecipientSheet(this, container(), snapshot, actions_->saving());
    const RecipientSheetChoice choice = co_await showing;
    if (!self)
        co_return;
    switch (choice) {
    case RecipientSheetChoice::retry: {
        auto retrying = actions_->handleAction(retryActionKey(snapshot.targetNumber));
        co_await retrying;
    } break;
    case RecipientSheetChoice::reschedule: {
        auto moving = actions_->rescheduleTarget(snapshot.targetNumber, snapshot.target);
        co_await moving;
    } break;
    case RecipientSheetChoice::copyNumber:
        // The number as stored, not its display form.
        QGuiApplication::clipboard()->setText(snapshot.target.phone);
        AppNotificationOverlay::show(this, l10n().jobsTargetPhoneCopied(), {.isSuccess = true});
        break;
    case RecipientSheetChoice::none:
        break;
    }
}

// Refreshes the other lists that show this job. Each refresh is started and left to run by itself,
// so no one waits here and a slow list does not hold up the others.
void JobDetailScreen::reloadSharedLists() {
    ProviderContainer* c = container();
    if (!c)
        return;
    if (auto list = jobsListProvider.notifier(*c))
        detach(list->refresh(), QStringLiteral("Jobs list"));
    // Only feeds someone holds: one that is not open loads afresh when it opens.
    if (c->exists(actionsFeedProvider)) {
        if (auto feed = actionsFeedProvider.notifier(*c))
            detach(feed->refresh(), QStringLiteral("Actions feed"));
    }
    if (c->exists(categorizedActionsProvider)) {
        if (auto categorized = categorizedActionsProvider.notifier(*c))
            detach(categorized->refresh(), QStringLiteral("Categorized actions"));
    }
}

// Rebuilds the header's "More" entries from the job and the export state, but touches the header
// just when they differ. Outside the content view the list is empty, which removes entries that
// would act on a job no longer shown.
void JobDetailScreen::refreshMenu() {
    if (!page_ || !controller_ || !actions_)
        return;
    const std::optional<JobResponse>& job = controller_->state().job;
    const bool content = view_ == View::content && job;
    const AppLocalizations t = l10n();
    QList<AppHeaderAction> menu;
    if (content) {
        QPointer<JobDetailScreen> self(this);
        for (const JobMenuEntry entry : jobMenuEntries(*job)) {
            switch (entry) {
            case JobMenuEntry::edit:
                menu.append(
                    {.label = t.jobsJobDetailEditJob(), .icon = icon_glyphs::pencil, .onPressed = [self] {
                         if (self)
                             self->enterEditMode();
                     }});
                break;
            case JobMenuEntry::pause:
                menu.append(
                    {.label = t.jobsJobDetailPause(), .icon = icon_glyphs::pause, .onPressed = [self] {
                         if (self)
                             self->actions_->start(
                                 [](JobActions* a) { return a->handleAction(QStringLiteral("pause")); });
                     }});
                break;
            case JobMenuEntry::exportResults: {
                AppHeaderAction a{.label =
                                      actions_->exporting() ? t.jobsDetailExporting() : t.jobsExportButton(),
                                  .icon = icon_glyphs::clipboardText};
                // While an export runs the entry stays in the menu under its progress label but
                // has no handler, so a second export cannot be started from it.
                if (!actions_->exporting()) {
                    a.onPressed = [self] {
                        if (self)
                            self->actions_->start([](JobActions* x) { return x->exportResults(); });
                    };
                }
                menu.append(a);
                break;
            }
            case JobMenuEntry::cancel:
                menu.append({.label = t.jobsDetailCancelCampaign(),
                             .icon = icon_glyphs::windowClose,
                             .onPressed =
                                 [self] {
                                     if (self)
                                         self->actions_->start(
                                             [](JobActions* a) { return a->confirmCancel(); });
                                 },
                             .isDestructive = true});
                break;
            case JobMenuEntry::remove:
                menu.append({.label = t.jobsDetailDeleteCampaign(),
                             .icon = icon_glyphs::deleteBin,
                             .onPressed =
                                 [self] {
                                     if (self)
                                         self->actions_->start(
                                             [](JobActions* a) { return a->confirmDelete(); });
                                 },
                             .isDestructive = true});
                break;
            }
        }
    }
    QStringList key;
    // The key is the label plus whether the entry can be pressed: "Export+" turns into
    // "Exporting-" during an export, and the header is updated. Handlers are not compared; the old
    // ones can stay because they look up the current state through the screen when pressed.
    for (const AppHeaderAction& a : menu)
        key << a.label + (a.onPressed ? QStringLiteral("+") : QStringLiteral("-"));
    // The edit header has no overflow menu, so menu_ and menuKey_ keep their last read-mode values
    // and are brought up to date by the render that follows endEdit().
    if (editing_ || key == menuKey_)
        return;
    menuKey_ = key;
    menu_ = menu;
    // The same header takes the new entries: its "More", and the keyboard
    // on it (back from the menu just closed), stay.
    page_->header()->setOverflowActions(menu_);
}

// Brings the menu, the header buttons and the bottom bar into line with the current state without
// touching the body. That makes it cheap enough to run on each action change and each new edit.
void JobDetailScreen::syncActions() {
    if (!page_ || !controller_ || !actions_)
        return;
    refreshMenu();
    const std::optional<JobResponse>& job = controller_->state().job;
    const bool content = view_ == View::content && job;
    const AppLocalizations t = l10n();
    if (saveButton_) {
        saveButton_->setBusy(actions_->saving());
        // Save needs both a change and no save in progress, which also keeps a double click from
        // sending two requests.
        saveButton_->setEnabled(dirty_ && !actions_->saving());
    }
    if (cancelButton_)
        cancelButton_->setEnabled(!actions_->saving());

    const JobPrimaryAction primary = content ? jobPrimaryAction(*job, editing_) : JobPrimaryAction::none;
    switch (primary) {
    case JobPrimaryAction::resume:
        primary_->setLabel(t.jobsDetailResumeCampaign());
        primary_->setGlyph(icon_glyphs::play);
        primary_->setBusy(false);
        // Blocked by an action in progress without showing a spinner; the retry case below follows
        // its own flag and does show one.
        primary_->setEnabled(!actions_->actionInProgress());
        break;
    case JobPrimaryAction::retryFailed:
        primary_->setLabel(t.jobsJobDetailRetry());
        primary_->setGlyph(icon_glyphs::refresh);
        primary_->setBusy(actions_->retryingFailed());
        primary_->setEnabled(!actions_->retryingFailed());
        break;
    case JobPrimaryAction::none:
        break;
    }
    bottomBar_->setVisible(primary != JobPrimaryAction::none);
}

// Draws the controller's state. It picks the view, stops if the same content is already up, and
// then either refills the existing column or builds a new one. Pass force when something other
// than the job changed, such as the filter or the mode.
void JobDetailScreen::render(bool force) {
    if (!page_ || !controller_)
        return;
    const JobDetailState& s = controller_->state();
    // The order decides when several hold: loading wins over an error, an error over a missing
    // job, and content is left when none applies, so s.job is set whenever next is content.
    View next = View::content;
    if (s.loading)
        next = View::loading;
    else if (s.loadError)
        next = View::error;
    else if (!s.job)
        next = View::empty;
    // A poll that brought the same job changes nothing on screen.
    if (!force && renderedOnce_ && next == view_ && next == View::content && renderedJob_ == s.jobRevision &&
        renderedRefreshError_ == s.refreshError)
        return;
    // Read before view_ is overwritten, because the in-place path needs to know what was on screen
    // until now.
    const bool wasContent = renderedOnce_ && view_ == View::content;
    view_ = next;
    renderedOnce_ = true;
    renderedJob_ = next == View::content ? std::optional<quint64>(s.jobRevision) : std::nullopt;
    renderedRefreshError_ = s.refreshError;
    // Comes after view_ is set, since the menu depends on the view.
    refreshMenu();
    const AppLocalizations t = l10n();
    page_->setTitle(editing_ ? t.jobsJobDetailEditJob() : t.jobsJobDetailJobDetails());
    // The same job read again (a poll, a status event): its blocks are
    // built anew in the same column around the chips and the recipients,
    // which stay where they are, so the keyboard on one of them stays too.
    const bool inPlace = wasContent && next == View::content && !editing_ && !renderedEditing_ &&
                         renderedPage_ == page_ && page_->body();
    // Recorded after inPlace has been worked out from the old values. A page just installed
    // differs from renderedPage_, so it gets a full new column.
    renderedPage_ = page_;
    renderedEditing_ = editing_;
    if (inPlace) {
        QWidget* column = page_->body();
        auto* layout = static_cast<QVBoxLayout*>(column->layout());
        // Empties the layout, spacers included. Old blocks are hidden at once so they do not show
        // over the new ones, and deleted later because the click that led here may have come from
        // one of them.
        while (QLayoutItem* item = layout->takeAt(0)) {
            QWidget* w = item->widget();
            if (w && w != recipients_.data() && w != chips_.data()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        // Puts the chips and the recipients back at their places among the new blocks, if the job
        // still calls for them.
        contentFor(column);
        // Gone from the job (fewer recipients than the chips need, none at all).
        if (chips_ && layout->indexOf(chips_) < 0) {
            chips_->hide();
            chips_->deleteLater();
            chips_ = nullptr;
        }
        if (recipients_ && layout->indexOf(recipients_) < 0) {
            recipients_->hide();
            recipients_->deleteLater();
            recipients_ = nullptr;
        }
        syncActions();
        return;
    }
    // A new column: the chips go with the old one.
    chips_ = nullptr;
    // Detached so that the form does not go down with the old column when setBody() replaces it;
    // editContentFor() adds it to the new one.
    if (editForm_)
        editForm_->setParent(nullptr);
    // The recipients keep their list (and its scroll and selection) across rebuilds.
    QPointer<JobRecipientsSection> kept = recipients_;
    if (kept)
        kept->setParent(this);
    QWidget* column = settingsColumn();
    auto* layout = static_cast<QVBoxLayout*>(column->layout());
    switch (next) {
    case View::loading:
        layout->addWidget(detailPlaceholder());
        break;
    case View::error: {
        auto* error = new RecoveryErrorView(
            s.loadError,
            [this] { tasks().start([this](TaskScope::Guard) { return controller_->loadJob(); }); },
            &AppLocalizations::jobsJobdetailscreenFailedToLoadJob, std::nullopt, QMargins(16, 16, 16, 16));
        error->setObjectName(QStringLiteral("jobs.detail.error"));
        layout->addWidget(error);
        break;
    }
    // No job and no error, as when there is nothing loaded: the page keeps its header over a blank
    // column.
    case View::empty:
        break;
    case View::content:
        if (editing_)
            editContentFor(column);
        else
            contentFor(column);
        break;
    }
    // Adding the section to the column's layout changes its parent. If the screen is still its
    // parent, the new view did not use it, as with the loading and error views, and it is let go.
    if (kept && kept->parent() == this) {
        kept->deleteLater();
        recipients_ = nullptr;
    }
    page_->setBody(column);
    syncActions();
}

// Fills the column with the read view, top to bottom, and returns that same column. Needs a loaded
// job. It serves both paths of render(), so it reuses chips_ and recipients_ where they exist and
// builds everything else anew.
QWidget* JobDetailScreen::contentFor(QWidget* column) {
    const JobDetailState& s = controller_->state();
    const JobResponse& job = *s.job;
    const AppLocalizations t = l10n();
    const AppTextTheme& text = settingsTextTheme(this);
    auto* layout = static_cast<QVBoxLayout*>(column->layout());
    auto* created = new ElidedLabel(t.jobsDetailCreatedOn(formatDateTime(this, job.createdAt, true)),
                                    text.bodySmall, &AppColors::textTertiary);
    created->setObjectName(QStringLiteral("jobs.detail.created"));
    layout->addWidget(created);
    layout->addSpacing(DesignTokens::kSpace8);
    // A failed refresh leaves the earlier job in place, so the error goes above the content
    // instead of replacing it, and its retry refreshes rather than loads from scratch.
    if (s.refreshError) {
        auto* error = new RecoveryErrorView(
            s.refreshError,
            [this] { tasks().start([this](TaskScope::Guard) { return controller_->refresh(); }); },
            &AppLocalizations::jobsJobdetailscreenFailedToLoadJob, std::nullopt, QMargins(16, 16, 16, 16));
        error->setObjectName(QStringLiteral("jobs.detail.refreshError"));
        layout->addWidget(error);
        layout->addSpacing(16);
    }
    layout->addWidget(newJobHero(this, job));
    layout->addSpacing(kSectionGap);
    if (std::optional<QString> pause = jobPauseMessage(t, job)) {
        layout->addWidget(newJobPauseBanner(this, job, *pause));
        layout->addSpacing(kSectionGap);
    }
    // Decides the order of the page: a job with several recipients has its overview above the
    // facts, while a single one has it below the recipient, together with the results.
    const bool multi = isMultiRecipientJob(job);
    if (multi) {
        for (QWidget* w : newJobMultiOverview(this, job)) {
            layout->addWidget(w);
            layout->addSpacing(12);
        }
        // Tops up the last block's 12 to the 24 of a section gap: two blocks have 12 between them
        // and 24 after them.
        layout->addSpacing(12);
    }
    if (QWidget* facts = newJobFactsCard(this, job)) {
        layout->addWidget(facts);
        layout->addSpacing(kSectionGap);
    }
    if (job.mission && job.mission->context && !job.mission->context->isEmpty()) {
        auto* context = new QWidget;
        context->setObjectName(QStringLiteral("jobs.detail.context"));
        auto* l = new QVBoxLayout(context);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        l->addWidget(new AppSectionHeader(t.jobsJobdetailscreenContext()));
        auto* label = new ElidedLabel(*job.mission->context, text.bodyMedium, &AppColors::textPrimary);
        label->setMaxLines(0);
        l->addWidget(new AppCard(label));
        layout->addWidget(context);
        layout->addSpacing(kSectionGap);
    }
    if (job.targets.size() >= size_t(kTargetFilterMinTargets)) {
        QPointer<JobDetailScreen> self(this);
        // Existing chips are updated rather than replaced, which keeps the keyboard focus on the
        // chip just pressed when the filter changes.
        if (chips_) {
            updateTargetFilterChips(chips_, this, job, filter_);
        } else {
            chips_ = newTargetFilterChips(this, job, filter_, [self](TargetFilter f) {
                if (self)
                    self->setTargetFilter(f);
            });
        }
        layout->addWidget(chips_);
        layout->addSpacing(DesignTokens::kSpace8);
    }
    if (!job.targets.empty()) {
        // Created once and then fed new data. Its filter callback reads filter_ at the time it is
        // called, so the section does not need rebuilding when the filter changes; if the screen
        // is gone, it lets each target through.
        if (!recipients_) {
            QPointer<JobDetailScreen> self(this);
            recipients_ = new JobRecipientsSection(
                this,
                [self](const JobTarget& target) {
                    return !self || matchesTargetFilter(self->filter_, target);
                },
                [self] {
                    if (self)
                        self->setTargetFilter(TargetFilter::all);
                });
            connect(recipients_, &JobRecipientsSection::opened, this, [self](int number) {
                if (!self || !self->controller_->state().job)
                    return;
                // A registered opener takes the recipient; without one, the screen shows its own
                // sheet.
                if (hasRecipientOpener())
                    openRecipient(self, *self->controller_->state().job, number);
                else
                    self->openSheet(number);
            });
        }
        // Made with the first recipients list and owned by the screen, so it outlives a section
        // that is dropped and created again. Without a container there are no services to build it
        // from and it stays null.
        if (!budgetHub_ && container()) {
            ProviderContainer* c = container();
            budgetHub_ = new JobBudgetHub(c->read(sseServiceProvider), c->read(apiClientProvider), this);
        }
        // Runs on every pass, for a kept section as well as a new one; this is how a new job, a
        // save in progress or a changed filter reaches rows that were not rebuilt.
        recipients_->setExtras({.container = container(),
                                .hub = budgetHub_,
                                .editing = editing_,
                                .saving = actions_->saving(),
                                .quoteRevision = s.quoteRevision});
        recipients_->setJob(job);
        layout->addWidget(recipients_);
        layout->addSpacing(kSectionGap);
    }
    if (!multi && job.isFailed()) {
        layout->addWidget(newJobSingleFailureCard(this, job));
        layout->addSpacing(kSectionGap);
    }
    // The overview and the results follow the recipient here. The results builder may return null,
    // in which case nothing is added.
    if (!multi) {
        for (QWidget* w : newJobSingleOverview(this, job)) {
            layout->addWidget(w);
            layout->addSpacing(kSectionGap);
        }
        if (QWidget* results = newJobResultsSection(this, job))
            layout->addWidget(results);
    }
    return column;
}

} // namespace velquin::jobs
