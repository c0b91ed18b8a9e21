/*
 * Drives one plan change from preview to outcome. start() either asks which numbers to keep or
 * loads a preview, confirm() sends the quote, and the answer leads to a finished signal, a wait
 * for the attempt, a fresh preview or a notice. All that the sheet shows lives in state_, which is
 * copied, edited and replaced through setState(). The requests run as coroutines that share one
 * cancel token, and after an await they check that the flow still exists before touching members.
 */
#include "features/billing/plan_change_flow.h"

#include "core/api/api_client.h"
#include "core/api/plan_change_error.h"
#include "core/i18n/billing_formats.h"
#include "core/shared/shared_providers.h"
#include "core/utils/cancel_token.h"
#include "core/utils/clock.h"

namespace velquin {

namespace {

// The static fallback lets callers hold a reference even when the decision has no option. Its
// optional fields then simply read as absent.
const ChangeOption& optionOf(const PlanChangeSheetArgs& args) {
    static const ChangeOption none;
    return args.decision.option ? *args.decision.option : none;
}

} // namespace

// Returns the target's cadence only if the plan stays the same and the cadence really differs.
// "Pro" monthly to "pro" yearly gives yearly, as identifiers are compared in lower case. An empty
// target id never matches, not even an empty current one.
std::optional<BillingCadence> cadenceOnlyChange(const PlanTarget& target,
                                                const std::optional<BillingCadence>& currentCadence,
                                                const std::optional<QString>& currentPlanId) {
    const QString targetId = target.planId.value_or(QString()).toLower();
    const QString currentId = currentPlanId.value_or(QString()).toLower();
    if (targetId.isEmpty() || !target.cadence || !currentCadence || targetId != currentId ||
        *target.cadence == *currentCadence) {
        return std::nullopt;
    }
    return target.cadence;
}

PlanChangeFlow::PlanChangeFlow(ProviderContainer& container, PlanChangeSheetArgs args,
                               AppLocalizations catalogue, QString tag, QObject* parent)
    : QObject(parent), container_(container), args_(std::move(args)), catalogue_(std::move(catalogue)),
      tag_(std::move(tag)), requests_(CancelToken::create()) {}

// closed_ is set before anything is cancelled, so code that runs in response already finds the
// flow closed and finish() emits nothing.
PlanChangeFlow::~PlanChangeFlow() {
    subscriptions_.close();
    closed_ = true;
    wake();
    requests_->cancel();
}

// An equal state is dropped without a signal. The new value is stored before the signal, so slots
// that read the state see the change.
void PlanChangeFlow::setState(PlanChangeSheetState next) {
    if (next == state_) {
        return;
    }
    state_ = std::move(next);
    emit stateChanged();
}

void PlanChangeFlow::start() {
    // Every new subscriptions value ends the current pause of the attempt wait.
    subscriptions_ =
        container_.listen(subscriptionsProvider, this, [this](const AsyncValue<SubscriptionsData>& v) {
            // Values that are still loading are ignored: the start of a refresh says nothing new
            // about the attempt, its arrival does.
            if (state_.waiting && !v.isLoading()) {
                wake();
            }
        });
    PlanChangeSheetState next = state_;
    next.mode = args_.decision.mode.value_or(PreviewMode::now);
    const auto& required = optionOf(args_).requiresNumberSelection;
    // When fewer numbers may be kept than are owned, for example 2 of 5, the choice comes first
    // and no preview is requested yet. runChooseNumbers() loads it once the choice is stored.
    if (required && required->keep < required->owned) {
        next.choosingNumbers = true;
        // A negative limit counts as 0, the value for which runChooseNumbers() skips the picker.
        next.keepLimit = std::max<qint64>(0, required->keep);
        setState(std::move(next));
        return;
    }
    setState(std::move(next));
    startPreview(std::nullopt);
}

void PlanChangeFlow::retry() {
    if (gone() || !state_.previewFailed || state_.loading || state_.waiting) {
        return;
    }
    startPreview(std::nullopt);
}

// The mode must be stored before the preview is requested, because loadPreview() reads it from the
// state. The reload also clears the refusal and the offer that led here.
void PlanChangeFlow::switchAtRenewal() {
    if (gone() || state_.busy || state_.loading || state_.waiting || state_.choosingNumbers) {
        return;
    }
    PlanChangeSheetState next = state_;
    next.mode = PreviewMode::atRenewal;
    setState(std::move(next));
    startPreview(std::nullopt);
}

// Besides blocking the button, this is the guard sendConfirmation() relies on when it dereferences
// the preview. A state that must stop a confirmation belongs in this list.
bool PlanChangeFlow::canConfirm() const {
    return !gone() && state_.preview && !state_.busy && !state_.refusal && !state_.loading &&
           !state_.waiting && !state_.choosingNumbers && !state_.offerAtRenewal;
}

void PlanChangeFlow::confirm() {
    if (!canConfirm()) {
        return;
    }
    // Busy in the same change that starts the request: a second press finds it.
    PlanChangeSheetState next = state_;
    next.busy = true;
    next.notice.reset();
    setState(std::move(next));
    tasks_.start([this](TaskScope::Guard) { return sendConfirmation(); });
}

void PlanChangeFlow::chooseNumbers() {
    // busy is still false while the picker is open, so choosing_ is what stops a second press from
    // opening another one.
    if (gone() || !state_.choosingNumbers || state_.busy || choosing_) {
        return;
    }
    tasks_.start([this](TaskScope::Guard) { return runChooseNumbers(); });
}

void PlanChangeFlow::setDetailsExpanded(bool expanded) {
    PlanChangeSheetState next = state_;
    next.detailsExpanded = expanded;
    setState(std::move(next));
}

// Ends the flow without the finished signal. A second call does nothing.
void PlanChangeFlow::close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    subscriptions_.close();
    wake();
    requests_->cancel();
}

std::optional<qint64> PlanChangeFlow::phoneCount() const {
    if (args_.group != QLatin1String("phone_rental")) {
        return std::nullopt;
    }
    return phoneRentalCountOf(optionOf(args_).target.planId.value_or(QString()));
}

// The preview's entitlement is preferred. For phone rentals the count in the plan id comes next,
// and the value passed in with the arguments is the last resort. The result can still be empty
// when none of them is known.
std::optional<qint64> PlanChangeFlow::newNumberSlots() const {
    const std::optional<ChangeEntitlement> entitlement =
        state_.preview ? state_.preview->entitlement : std::optional<ChangeEntitlement>();
    if (args_.group == QLatin1String("phone_rental")) {
        if (entitlement && entitlement->phoneLimit) {
            return entitlement->phoneLimit;
        }
        if (const auto count = phoneCount()) {
            return count;
        }
        return args_.targetNumberSlots;
    }
    if (entitlement && entitlement->didLineLimit) {
        return entitlement->didLineLimit;
    }
    return args_.targetNumberSlots;
}

// Counts only slots gained: from 2 to 5 gives 3, from 5 to 2 gives 0, and an unknown new count
// also gives 0.
qint64 PlanChangeFlow::extraNumberSlots() const {
    const auto newSlots = newNumberSlots();
    return newSlots ? std::max<qint64>(0, *newSlots - args_.currentNumberSlots) : 0;
}

std::optional<BillingCadence> PlanChangeFlow::cadenceOnly() const {
    return cadenceOnlyChange(optionOf(args_).target, args_.currentCadence, args_.currentPlanId);
}

QString PlanChangeFlow::confirmLabel() const {
    switch (args_.decision.kind) {
    case PlanTileKind::switchNow:
        return catalogue_.planChangeSwitchNow();
    case PlanTileKind::switchAtRenewal:
        return catalogue_.changePlanScheduleConfirm();
    case PlanTileKind::cancel:
        return catalogue_.billingCancelSubscription();
    default:
        // The other kinds follow the current mode rather than the decision, since
        // switchAtRenewal() may have moved an immediate change to the renewal.
        return state_.mode == PreviewMode::atRenewal ? catalogue_.changePlanScheduleConfirm()
                                                     : catalogue_.changePlanUpgradeConfirm();
    }
}

QString PlanChangeFlow::title() const {
    if (isCancellation()) {
        return catalogue_.billingCancelDialogTitle();
    }
    if (const auto cadence = cadenceOnly()) {
        return catalogue_.planChangeCadenceTitle(wireName(*cadence));
    }
    return catalogue_.changePlanSwitchToTitle(args_.planName);
}

// Offered only beside a usable immediate change of several steps. When offerAtRenewal is set, the
// renewal is already on offer.
bool PlanChangeFlow::offersSecondaryAtRenewal() const {
    return state_.preview && state_.preview->steps.size() > 1 && state_.mode == PreviewMode::now &&
           !state_.refusal && !state_.offerAtRenewal;
}

// The notice travels with the request because loadPreview() overwrites the old one. This way a
// reason such as a changed preview stays visible through the reload.
void PlanChangeFlow::startPreview(std::optional<QString> notice) {
    tasks_.start([this, notice](TaskScope::Guard) { return loadPreview(notice); });
}

QCoro::Task<void> PlanChangeFlow::loadPreview(std::optional<QString> notice) {
    // Clears the outcome of the previous load but leaves the old preview in place until the answer
    // arrives. It cannot be confirmed meanwhile, as canConfirm() refuses while loading.
    PlanChangeSheetState next = state_;
    next.loading = true;
    next.previewFailed = false;
    next.failureText.reset();
    next.notice = std::move(notice);
    next.refusal.reset();
    next.offerAtRenewal = false;
    setState(std::move(next));

    ChangePreviewRequest request;
    request.target = optionOf(args_).target;
    request.mode = state_.mode;
    request.phoneCount = phoneCount();
    request.keepNumbers = state_.keepNumbers;
    // The flow can be destroyed while the request is pending. The guarded pointer reveals that
    // afterwards, and the locals below keep what the request needs independent of the object.
    QPointer<PlanChangeFlow> self(this);
    const std::shared_ptr<ApiClient> api = container_.read(apiClientProvider);
    const QString group = args_.group;
    const CancelTokenPtr token = requests_;
    std::optional<ChangePreview> preview;
    std::optional<PlanChangeApiException> refusal;
    try {
        auto sent = api->previewSubscriptionChange(group, request, token);
        preview = co_await sent;
    } catch (const PlanChangeApiException& e) {
        refusal = e;
    } catch (...) {
    }
    // self has to be tested first, because gone() is a member call and needs a living object.
    if (!self || gone()) {
        co_return;
    }
    // The state is copied again after the await. Writing back the copy from before would undo
    // changes made meanwhile, such as expanded details.
    next = state_;
    next.loading = false;
    next.preview = preview;
    if (preview) {
        if (state_.mode == PreviewMode::now && preview->credits && preview->credits->spill.value_or(0) > 0) {
            // The credits used this cycle do not fit a change now.
            next.refusal = QStringLiteral("interval_change_would_clip");
            // The preview is kept for display, but this flag and the refusal both block
            // canConfirm() until switchAtRenewal() loads another one.
            next.offerAtRenewal = true;
        }
        setState(std::move(next));
        co_return;
    }
    // Any failure other than a refusal from the server leaves both results empty and counts as a
    // failed preview, which retry() accepts.
    next.previewFailed = !refusal;
    setState(std::move(next));
    if (refusal) {
        applyRefusal(*refusal, true);
    }
}

// Translates a refusal into state. For a missing or retryable code and for rate limiting,
// duringLoad decides the form: without a preview the load is marked as failed so that retry()
// works, while after a confirmation the preview stays and only a notice is added. The other codes
// reopen the number choice or set a refusal that blocks confirming.
void PlanChangeFlow::applyRefusal(const PlanChangeApiException& refusal, bool duringLoad) {
    PlanChangeSheetState next = state_;
    const std::optional<PlanChangeErrorCode> code = refusal.code();
    if (!code || *code == PlanChangeErrorCode::retry) {
        if (duringLoad) {
            next.previewFailed = true;
        } else {
            next.notice = catalogue_.planChangeFailed();
        }
    } else if (*code == PlanChangeErrorCode::billingRateLimited) {
        if (duringLoad) {
            next.previewFailed = true;
            next.failureText = catalogue_.billingRateLimited();
        } else {
            next.notice = catalogue_.billingRateLimited();
        }
    } else if (*code == PlanChangeErrorCode::chooseNumbersToKeep) {
        next.choosingNumbers = true;
        const auto& required = optionOf(args_).requiresNumberSelection;
        // Without a stated requirement the limit is the target's slot count, which may be unknown.
        // runChooseNumbers() copes with an empty limit.
        next.keepLimit = required ? std::optional<qint64>(required->keep) : newNumberSlots();
    } else if (*code == PlanChangeErrorCode::intervalChangeWouldClip ||
               *code == PlanChangeErrorCode::upgradeAtRenewalOnly) {
        next.refusal = wireName(*code);
        // Offering the renewal makes sense only if the refused change was to happen now. At
        // renewal the refusal stands alone.
        next.offerAtRenewal = state_.mode == PreviewMode::now;
    } else {
        next.refusal = wireName(*code);
    }
    setState(std::move(next));
}

// Expects confirm() to have checked canConfirm() and set busy. Each path either finishes the flow,
// hands over to waitFor() or clears busy, so that the sheet does not stay locked.
QCoro::Task<void> PlanChangeFlow::sendConfirmation() {
    QPointer<PlanChangeFlow> self(this);
    const std::shared_ptr<ApiClient> api = container_.read(apiClientProvider);
    // The quote names the change: a second press after a lost answer sends it again.
    const ChangeConfirmRequest request{state_.preview->quoteId, state_.keepNumbers};
    std::optional<ChangeResult> result;
    std::optional<PlanChangeApiException> refusal;
    try {
        auto sent = api->confirmSubscriptionChange(args_.group, request, requests_);
        result = co_await sent;
    } catch (const PlanChangeApiException& e) {
        refusal = e;
    } catch (...) {
    }
    if (!self || gone()) {
        co_return;
    }
    if (!result) {
        PlanChangeSheetState next = state_;
        next.busy = false;
        const auto code = refusal ? refusal->code() : std::nullopt;
        // The quote no longer holds, so it is not sent again. A new preview is loaded with a
        // notice, and the user has to confirm that one.
        if (code == PlanChangeErrorCode::previewChanged || code == PlanChangeErrorCode::previewExpired) {
            setState(std::move(next));
            startPreview(catalogue_.planChangePreviewChanged());
            co_return;
        }
        if (code == PlanChangeErrorCode::subscriptionChanged) {
            finish(PlanChangeFinished{
                OutcomeMessage{catalogue_.planChangeSubscriptionChanged(), OutcomeTone::info}, true, 0,
                false});
            co_return;
        }
        if (!refusal) {
            next.notice = catalogue_.planChangeFailed();
        }
        // Stored before applyRefusal(), which starts from its own copy of the state and would
        // otherwise bring busy back.
        setState(std::move(next));
        if (refusal) {
            applyRefusal(*refusal, false);
        }
        co_return;
    }
    if (const auto* pending = std::get_if<ChangePendingConfirmation>(&*result)) {
        co_await waitFor(pending->attemptId);
        co_return;
    }
    if (const auto* payment = std::get_if<ChangePaymentActionRequired>(&*result)) {
        const std::optional<QString> attemptId = payment->attemptId;
        // The invoice is opened before the wait begins, and the wait starts whether or not the
        // link could be opened.
        co_await openInvoice(payment->hostedInvoiceUrl);
        if (!self || gone()) {
            co_return;
        }
        co_await waitFor(attemptId);
        co_return;
    }
    // A cancellation has its own messages for these two results. Anything else goes on to the
    // general handling below.
    if (isCancellation()) {
        if (const auto* scheduled = std::get_if<ChangeScheduled>(&*result)) {
            finish(PlanChangeFinished{cancelledMessage(scheduled->effectiveAt), true, 0, false});
            co_return;
        }
        if (std::holds_alternative<ChangeApplied>(*result)) {
            finish(PlanChangeFinished{OutcomeMessage{catalogue_.billingPlanEndedNow(), OutcomeTone::success},
                                      true, 0, false});
            co_return;
        }
    }
    PlanChangeRunner runner(container_, catalogue_, tag_);
    auto following = runner.follow(*result, ScheduledChangeWording{cadenceOnly(), args_.planName});
    std::optional<PlanChangeFlowResult> flow = co_await following;
    if (!self || gone()) {
        co_return;
    }
    if (flow) {
        // Slots are added only for a change already in force, since a scheduled one has not
        // brought any numbers yet.
        if (auto* done = std::get_if<PlanChangeFinished>(&*flow); done && done->appliedNow) {
            *flow = done->withNumberSlots(extraNumberSlots());
        }
        finish(std::move(*flow));
        co_return;
    }
    // The runner ended without an outcome, so the sheet becomes usable again with the same
    // preview.
    PlanChangeSheetState next = state_;
    next.busy = false;
    setState(std::move(next));
}

// Opens the payment page at most once per flow. Does nothing for a link that yields no URL.
QCoro::Task<void> PlanChangeFlow::openInvoice(std::optional<QString> link) {
    const std::optional<QUrl> url = stripeUrlFor(link, container_.read(planChangePlatformProvider));
    if (!url || state_.invoiceOpened) {
        co_return;
    }
    PlanChangeSheetState next = state_;
    // Set before the launch, so that later polls which still report a pending payment do not open
    // the page again.
    next.invoiceOpened = true;
    setState(std::move(next));
    QPointer<PlanChangeFlow> self(this);
    const PlanChangeUrlLauncher launcher = container_.read(planChangeUrlLauncherProvider);
    auto launched = launcher(*url);
    const bool opened = co_await launched;
    if (!opened && self && !gone()) {
        next = state_;
        next.notice = catalogue_.profileOpenLinkFailed();
        setState(std::move(next));
    }
}

// Polls the attempt until its state yields a final message. The configured pauses also bound the
// number of reads: with three pauses there are at most three, and then the change is reported as
// processing. Without an attempt id there is nothing to poll, so that report comes at once.
QCoro::Task<void> PlanChangeFlow::waitFor(std::optional<QString> attemptId) {
    if (!attemptId) {
        finish(processing());
        co_return;
    }
    PlanChangeSheetState next = state_;
    // waiting lets the subscriptions listener cut a pause short, and it takes over from busy in
    // keeping canConfirm() false.
    next.waiting = true;
    next.busy = false;
    setState(std::move(next));

    QPointer<PlanChangeFlow> self(this);
    const std::vector<qint64> pauses = container_.read(planChangePollDelaysProvider);
    const std::shared_ptr<ApiClient> api = container_.read(apiClientProvider);
    const QString group = args_.group;
    const CancelTokenPtr token = requests_;
    for (const qint64 pause : pauses) {
        // Each pause gets its own token, so wake() ends only the current one. Waking brings the
        // next read forward but does not add a read.
        wake_ = CancelToken::create();
        auto paused = delay(pause, wake_);
        co_await paused;
        if (!self || gone()) {
            co_return;
        }
        std::optional<ChangeAttemptStatus> status;
        try {
            auto read = api->getSubscriptionChangeAttempt(group, *attemptId, token);
            status = co_await read;
        } catch (...) {
            // Not reported: the next pause reads again.
        }
        if (!self || gone()) {
            co_return;
        }
        // A failed read uses up its pause like any other.
        if (!status) {
            continue;
        }
        if (status->state == ChangeAttemptState::pendingPayment) {
            co_await openInvoice(status->hostedInvoiceUrl);
            if (!self || gone()) {
                co_return;
            }
            continue;
        }
        if (status->state == ChangeAttemptState::awaitingPrecondition) {
            finish(PlanChangeFinished{
                OutcomeMessage{catalogue_.planChangeReasonStoreAutoRenewOn(), OutcomeTone::info}, true, 0,
                false});
            co_return;
        }
        if (status->state == ChangeAttemptState::scheduled && isCancellation()) {
            // The attempt status supplies no date here, so cancelledMessage() falls back to the
            // one in the preview.
            finish(PlanChangeFinished{cancelledMessage(std::nullopt), true, 0, false});
            co_return;
        }
        const std::optional<Instant> effectiveAt =
            state_.preview ? state_.preview->effectiveAt : std::nullopt;
        const std::optional<OutcomeMessage> message =
            attemptStateMessage(status->state, catalogue_, tag_, effectiveAt,
                                ScheduledChangeWording{cadenceOnly(), args_.planName});
        // No message means the state is not final yet, so polling goes on.
        if (!message) {
            continue;
        }
        const bool applied = status->state == ChangeAttemptState::applied;
        finish(PlanChangeFinished{message, true, applied ? extraNumberSlots() : 0, applied});
        co_return;
    }
    // The pauses ran out without a result. That is not a failure: the change may still go through.
    finish(processing());
}

// Lets the user pick, stores the choice on the server and only then asks for a preview. An empty
// optional in chosen means that no choice was made, whereas an empty list is a real choice to keep
// none.
QCoro::Task<void> PlanChangeFlow::runChooseNumbers() {
    choosing_ = true;
    QPointer<PlanChangeFlow> self(this);
    std::optional<QStringList> chosen;
    // With a limit of 0 there is nothing to pick, so the empty list is sent without loading
    // numbers or opening the picker.
    if (state_.keepLimit == 0) {
        chosen = QStringList();
    } else {
        std::vector<NumberKeepCandidate> candidates;
        try {
            auto read = container_.read(apiClientProvider)->getRegisteredNumbers(requests_);
            candidates = NumberKeepCandidate::fromNumbersJson(co_await read);
        } catch (...) {
            // No candidates: the picker says it could not load the numbers.
        }
        if (!self || gone()) {
            co_return;
        }
        // Without a known limit the picker keeps as many as were read; when
        // none were read either it only says so (never "keep none").
        std::optional<qint64> keep = state_.keepLimit;
        if (!keep && !candidates.empty()) {
            keep = static_cast<qint64>(candidates.size());
        }
        if (picker_) {
            auto picking = picker_(std::move(candidates), keep);
            chosen = co_await picking;
        }
        if (!self || gone()) {
            co_return;
        }
    }
    choosing_ = false;
    // A dismissed or absent picker changes nothing. choosingNumbers stays set and chooseNumbers()
    // can be called again.
    if (!chosen) {
        co_return;
    }
    PlanChangeSheetState next = state_;
    next.busy = true;
    next.notice.reset();
    setState(std::move(next));
    std::optional<QString> failure;
    try {
        auto sent = container_.read(apiClientProvider)->keepNumbers(*chosen, args_.group, requests_);
        co_await sent;
    } catch (const PlanChangeApiException& refusal) {
        failure = planChangeErrorMessage(refusal, catalogue_).text;
    } catch (...) {
        failure = catalogue_.planChangeFailed();
    }
    if (!self || gone()) {
        co_return;
    }
    next = state_;
    next.busy = false;
    // The number choice stays open after a failure, so the user can try again from the same place.
    if (failure) {
        next.notice = failure;
        setState(std::move(next));
        co_return;
    }
    // Kept in the state because both the next preview request and the confirmation send it along.
    next.keepNumbers = chosen;
    next.choosingNumbers = false;
    setState(std::move(next));
    startPreview(std::nullopt);
}

// The single exit with a result. The guard makes the signal fire at most once, and not at all
// after close().
void PlanChangeFlow::finish(PlanChangeFlowResult result) {
    if (state_.finished || closed_) {
        return;
    }
    PlanChangeSheetState next = state_;
    next.finished = true;
    setState(std::move(next));
    wake();
    // Emitted last, when the state already says finished and the pause has been ended, so a slot
    // that calls back meets a settled flow.
    emit finished(result);
}

void PlanChangeFlow::wake() {
    if (wake_) {
        wake_->cancel();
    }
}

// A given date wins over the preview's effective date. With neither, the wording without a date is
// used.
OutcomeMessage PlanChangeFlow::cancelledMessage(const std::optional<Instant>& date) const {
    const std::optional<Instant> at =
        date ? date : (state_.preview ? state_.preview->effectiveAt : std::nullopt);
    return at ? OutcomeMessage{catalogue_.billingCancelledBannerBody(formatBillingDate(*at, tag_)),
                               OutcomeTone::success}
              : OutcomeMessage{catalogue_.billingCancelledBannerBodyNoDate(), OutcomeTone::success};
}

// The outcome is unknown at this point, so it claims no new slots and no applied change.
PlanChangeFinished PlanChangeFlow::processing() const {
    return PlanChangeFinished{OutcomeMessage{catalogue_.planChangeProcessing(), OutcomeTone::info}, true, 0,
                              false};
}

} // namespace velquin
