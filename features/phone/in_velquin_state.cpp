/*
 * Asks the service to add its AI to a phone call or to drop it, and merges the answers with the
 * events that tell what happened. A request sets busy; an accepted add then waits in connecting,
 * under a timer, until an event, a drop or the timeout settles it. The event handlers raise
 * generation_, so a request that resumes after its await can tell that an event overtook it and
 * leaves the newer knowledge alone. Free functions sort add errors into failures and messages and
 * decide whether the control is offered.
 */
#include "features/phone/in_velquin_state.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/api/http_client.h"
#include "core/calling/webrtc_call_service.h"
#include "core/logging/dev_log.h"
#include "core/models/prepaid_refusal.h"
#include "core/providers/app_providers.h"
#include "core/utils/clock.h"
#include "l10n/app_localizations.h"

namespace velquin {

namespace {

const QString kTag = QStringLiteral("InVelquin");

// The error's type stands in when it carries no text of its own.
QString errorText(std::exception_ptr error) {
    const LogError e = LogError::of(error);
    return e.text.isEmpty() ? e.type : e.text;
}

// An exception_ptr gives up its type only by being rethrown. Errors other than HttpFailure yield
// no status, so dropAI cannot take them for a 404 or 409.
std::optional<int> statusOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& failure) {
        return failure.statusCode();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

// A field left unset in c keeps its old value. error and failure are an optional inside an
// optional: an unset outer one means no change, a set outer one with nothing inside means clear.
InVelquinState InVelquinState::copyWith(const Changes& c) const {
    InVelquinState next = *this;
    if (c.phase) {
        next.phase = *c.phase;
    }
    if (c.phaseKnown) {
        next.phaseKnown = *c.phaseKnown;
    }
    if (c.connecting) {
        next.connecting = *c.connecting;
    }
    if (c.uncertain) {
        next.uncertain = *c.uncertain;
    }
    if (c.addUnavailable) {
        next.addUnavailable = *c.addUnavailable;
    }
    if (c.aiCallId) {
        next.aiCallId = *c.aiCallId;
    }
    if (c.busy) {
        next.busy = *c.busy;
    }
    // Here the old failure goes as well unless c names one, and c.error is not read. {.busy =
    // true, .clearError = true} thus starts a request with neither error nor failure.
    if (c.clearError) {
        next.error.reset();
        next.failure = c.failure ? *c.failure : std::nullopt;
    } else {
        if (c.error) {
            next.error = *c.error;
        }
        if (c.failure) {
            next.failure = *c.failure;
        }
    }
    return next;
}

// The order of the tests matters: a conflict is settled before the refusal code is read, so a 409
// with "funds_reserved" is uncertain. A 503 with "billing_unavailable" gets past the server
// failure test and ends as unavailable, while a plain 502 stops there as uncertain.
InVelquinFailure addAIFailureFor(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& failure) {
        // Without a response the request may still have reached the service, so the add cannot be
        // called failed.
        if (!failure.response()) {
            return InVelquinFailure::uncertain;
        }
        const int status = failure.statusCode();
        if (status == 409) {
            return InVelquinFailure::uncertain;
        }
        if (status >= 500) {
            const Json* body = failure.jsonObjectBody();
            const bool billingDown =
                body && wire::textAt(*body, "code") == QStringLiteral("billing_unavailable");
            if (!billingDown) {
                return InVelquinFailure::uncertain;
            }
        }
        if (const auto refusal = PrepaidRefusal::fromError(failure)) {
            if (refusal->kind == PrepaidRefusalKind::insufficientCredits) {
                return InVelquinFailure::insufficientCredits;
            }
            if (refusal->kind == PrepaidRefusalKind::billingUnavailable) {
                return InVelquinFailure::unavailable;
            }
        }
        return InVelquinFailure::addFailed;
    } catch (...) {
        return InVelquinFailure::addFailed;
    }
}

// Unknown availability offers the control before the connection and the funding are looked at;
// once something is known, both are required.
bool callAssistantOffered(const ServiceAvailability& availability, bool connected, bool funded) {
    if (availability.isUnknown()) {
        return true;
    }
    if (!connected || !funded) {
        return false;
    }
    const QString assistant = QStringLiteral("call_assistant");
    // An answer without a "call_assistant" entry does not block the control, while an entry that
    // reports it as off does.
    return availability.isAvailable(QStringLiteral("ai_live")) &&
           availability.isAvailable(QStringLiteral("pstn_outbound")) &&
           (!availability.isReported(assistant) || availability.isAvailable(assistant));
}

// The budget has to be for this very call: one for "call-1" does not fund "call-2". An empty
// reservation id or a shared session also rules it out.
bool isFundedPstnCall(bool isAIOrRecordingCall, const std::optional<CallBudget>& budget,
                      const QString& callId) {
    return !isAIOrRecordingCall && budget && budget->callId == callId && !budget->reservationId.isEmpty() &&
           !budget->sharedSessionId;
}

// The kinds without a text of their own leave the switch and share the general message.
QString addAIFailureMessage(const AppLocalizations& l10n, InVelquinFailure failure) {
    switch (failure) {
    case InVelquinFailure::didNotJoin:
        return l10n.prepaidAddAiDidNotJoin();
    case InVelquinFailure::uncertain:
        return l10n.prepaidAddAiUncertain();
    case InVelquinFailure::insufficientCredits:
    case InVelquinFailure::addFailed:
    case InVelquinFailure::unavailable:
        break;
    }
    return l10n.prepaidAddAiFailed();
}

InVelquinNotifier::InVelquinNotifier(std::shared_ptr<ApiClient> api, QString callId)
    : StateNotifier(InVelquinState{}), api_(std::move(api)), callId_(std::move(callId)) {}

InVelquinNotifier::~InVelquinNotifier() = default;

// The timer is stopped while the pointer still holds, then the pointer is dropped, so a later
// stopConnecting or joinTimerRunning finds null and not a deleted timer.
void InVelquinNotifier::dispose() {
    stopConnecting();
    // The timer belongs to the scope that the base disposal deletes.
    joinTimer_ = nullptr;
    StateNotifier::dispose();
}

bool InVelquinNotifier::joinTimerRunning() const {
    return joinTimer_ && joinTimer_->isActive();
}

// Throws to the awaiting caller, inside whose try block it has to run. With call id "call-1" and
// action "add" the path is /me/calls/call-1/ai/add. The action is taken by value because the
// coroutine outlives the call expression.
QCoro::Task<void> InVelquinNotifier::post(QString action) {
    // The call id is one path segment of the engine's form, or nothing is sent.
    if (!isValidCallId(callId_)) {
        // addAI catches this like a failed request; as it is no HttpFailure, it becomes addFailed.
        throw std::invalid_argument("invalid call id");
    }
    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = apiPath(u"/me/calls/{}/ai/", callId_) + action;
    // This copy keeps the client alive for as long as the coroutine is suspended.
    std::shared_ptr<ApiClient> api = api_;
    auto send = api->httpClient().fetch(std::move(request), tasks().token());
    co_await send;
}

QCoro::Task<void> InVelquinNotifier::addAI() {
    // An add whose outcome is open blocks another one, as a second request could bring in the AI
    // twice.
    if (state().busy || state().connecting || state().uncertain) {
        co_return;
    }
    TaskScope::Guard guard = tasks().guard();
    // Taken before the request goes out, so that an event arriving during the await shows as a
    // difference.
    const quint64 generation = generation_;
    setState(state().copyWith({.busy = true, .clearError = true}));
    try {
        auto request = post(QStringLiteral("add"));
        co_await request;
        if (!guard) {
            co_return;
        }
        // The join event can overtake the answer. If the add began at generation 1 and two events
        // came meanwhile, 1 is compared with 3: nothing is awaited and no timer starts.
        const bool joinPending = generation == generation_;
        setState(state().copyWith({.connecting = joinPending, .busy = false}));
        if (joinPending) {
            startJoinTimer();
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        devLog(QStringLiteral("addAI failed: ") + errorText(error), kTag);
        if (!guard) {
            co_return;
        }
        const InVelquinFailure f = addAIFailureFor(error);
        const bool unchanged = generation == generation_;
        InVelquinState::Changes changes{.busy = false, .error = std::optional<QString>(errorText(error))};
        // Uncertainty holds only while no event has come since the request began; after one, the
        // event's word counts.
        changes.uncertain = f == InVelquinFailure::uncertain && unchanged;
        if (f == InVelquinFailure::unavailable) {
            changes.addUnavailable = true;
        }
        // An uncertain outcome that an event overtook leaves the failure as the event set it.
        // Definite failures are reported either way.
        if (f != InVelquinFailure::uncertain || unchanged) {
            changes.failure = std::optional<InVelquinFailure>(f);
        }
        setState(state().copyWith(changes));
    }
}

// Unlike addAI, this runs while connecting or uncertain, since a drop is a way to settle an open
// add. Only another request in flight holds it back.
QCoro::Task<void> InVelquinNotifier::dropAI() {
    if (state().busy) {
        co_return;
    }
    TaskScope::Guard guard = tasks().guard();
    // Read before the await, because events may change both flags in the meantime.
    const bool unsettled = state().connecting || state().uncertain;
    const quint64 generation = generation_;
    setState(state().copyWith({.busy = true, .clearError = true}));
    try {
        auto request = post(QStringLiteral("drop"));
        co_await request;
        if (!guard) {
            co_return;
        }
        // A settled AI stays in the state after an accepted drop; aiCallId goes when onAIDropped
        // reports that it left.
        if (unsettled) {
            stopConnecting();
            setState(state().copyWith({.connecting = false, .uncertain = false, .busy = false}));
        } else {
            setState(state().copyWith({.busy = false}));
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        devLog(QStringLiteral("dropAI failed: ") + errorText(error), kTag);
        if (!guard) {
            co_return;
        }
        const std::optional<int> status = statusOf(error);
        // Only for an open add do these codes count as success. With nothing open, a 404 is
        // reported as an error like the rest.
        if (unsettled && status && (*status == 404 || *status == 409)) {
            // The service has no AI to drop: the add never took hold.
            stopConnecting();
            setState(state().copyWith({.connecting = false, .uncertain = false, .busy = false}));
            co_return;
        }
        // A failed drop leaves an open add as unclear as before, unless an event has settled it
        // since; then the event's values for uncertain and failure stay.
        const bool stillUnsure = unsettled && generation == generation_;
        if (unsettled) {
            stopConnecting();
        }
        InVelquinState::Changes changes{.busy = false, .error = std::optional<QString>(errorText(error))};
        if (unsettled) {
            changes.connecting = false;
        }
        if (stillUnsure) {
            changes.uncertain = true;
            changes.failure = std::optional<InVelquinFailure>(InVelquinFailure::uncertain);
        }
        setState(state().copyWith(changes));
    }
}

// A report of "owner" while an add is open means the AI did not join, even if the phase was
// "owner" before. Any other phase clears the failure.
void InVelquinNotifier::onPhaseChanged(const QString& phase) {
    ++generation_;
    const bool notJoined = (state().connecting || state().uncertain) && phase == QLatin1String("owner");
    stopConnecting();
    setState(state().copyWith(
        {.phase = phase,
         .phaseKnown = true,
         .connecting = false,
         .failure = notJoined ? std::optional<InVelquinFailure>(InVelquinFailure::didNotJoin) : std::nullopt,
         .uncertain = false,
         .clearError = true}));
}

void InVelquinNotifier::onAIAdded(const QString& aiCallId) {
    ++generation_;
    stopConnecting();
    setState(state().copyWith(
        {.connecting = false, .uncertain = false, .aiCallId = aiCallId, .clearError = true}));
}

// Leaving during an open add counts as not having joined. Otherwise the earlier failure is passed
// back in, because clearError would wipe it.
void InVelquinNotifier::onAIDropped() {
    ++generation_;
    const bool wasUnsettled = state().connecting || state().uncertain;
    const std::optional<InVelquinFailure> previous = state().failure;
    stopConnecting();
    setState(state().copyWith(
        {.connecting = false,
         .failure = wasUnsettled ? std::optional<InVelquinFailure>(InVelquinFailure::didNotJoin) : previous,
         .uncertain = false,
         .aiCallId = QString(),
         .clearError = true}));
}

// The timer is made once as a child of the scope and used again by later adds.
void InVelquinNotifier::startJoinTimer() {
    if (!scope()) {
        return;
    }
    if (!joinTimer_) {
        joinTimer_ = new ClockTimer(scope());
        joinTimer_->setSingleShot(true);
        QObject::connect(joinTimer_, &ClockTimer::timeout, scope(), [this] { onJoinTimeout(); });
    }
    joinTimer_->start(kJoinTimeoutMs);
}

// Stops the timer only; callers set connecting themselves.
void InVelquinNotifier::stopConnecting() {
    if (joinTimer_) {
        joinTimer_->stop();
    }
}

// Silence does not prove that the AI stayed out, so the result is uncertain, not didNotJoin. That
// blocks further adds until an event or a drop settles it.
void InVelquinNotifier::onJoinTimeout() {
    if (!mounted() || !state().connecting) {
        return;
    }
    devLog(QStringLiteral("addAI: no join event within ") + QString::number(kJoinTimeoutMs / 1000) +
               QStringLiteral(" s"),
           kTag);
    setState(state().copyWith({.connecting = false,
                               .failure = std::optional<InVelquinFailure>(InVelquinFailure::uncertain),
                               .uncertain = true}));
}

const ProviderFamily<QString, StateNotifierProvider<InVelquinNotifier>>
    inVelquinProvider(QStringLiteral("inVelquinProvider"), [](Ref& ref, const QString& callId) {
        return std::make_shared<InVelquinNotifier>(ref.read(apiClientProvider), callId);
    });

} // namespace velquin
