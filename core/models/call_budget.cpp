/*
 * Turns the service's JSON into a CallBudget and works out which budget holds after a live event.
 * fromJson does the checking; applyEvent first tries a short stop notice, then parses the event
 * through fromJson and compares the result with the current budget. stopped and applyEvent return
 * a copy and leave the object as it was, so the caller has to store the result for it to count.
 * Malformed input surfaces as FormatException, from applyEvent as well.
 */
#include "core/models/call_budget.h"

#include "core/utils/format_exception.h"
#include "core/utils/json.h"

namespace velquin {

namespace {

constexpr qint64 kMax = wire::kMaxSafeInteger;

// An absent id fails just like an empty one, so callers need no presence check of their own.
bool isSessionId(const std::optional<QString>& text) {
    return text && !text->isEmpty() && text->size() <= 256 && wire::fullMatch(u"[A-Za-z0-9_.:-]+", *text);
}

} // namespace

std::optional<CallBudget> CallBudget::fromJson(const Json& map) {
    // One of these keys is enough to make the map a budget of its own, and then reservation,
    // credits, maximum and deadline are all required. A map with recording_budgeted alone is
    // therefore refused, not ignored.
    static const char* const budgetKeys[] = {"reservation_id", "reserved_credits", "max_duration_seconds",
                                             "deadline", "recording_budgeted"};
    bool ownBudget = false;
    for (const char* key : budgetKeys) {
        ownBudget = ownBudget || wire::has(map, key);
    }
    const bool hasLimit = wire::has(map, "session_limit");
    if (!hasLimit && !ownBudget && !wire::has(map, "stop_reason")) {
        return std::nullopt;
    }

    std::optional<QString> limitSession;
    qint64 limitMax = 0;
    std::optional<QDateTime> limitDeadline;
    if (hasLimit) {
        const Json& limit = *wire::find(map, "session_limit");
        limitSession = wire::textAt(limit, "session_id");
        const auto max = wire::integerAt(limit, "max_duration_seconds", 1, kMax);
        const auto deadlineText = wire::textAt(limit, "deadline");
        if (!limit.is_object() || !isSessionId(limitSession) || !max || !deadlineText) {
            throw FormatException(QStringLiteral("Invalid shared call limit"));
        }
        limitMax = *max;
        limitDeadline = wire::utcDateTime(*deadlineText);
        if (!limitDeadline) {
            throw FormatException(QStringLiteral("Invalid shared call deadline"));
        }
    }

    const auto invalid = [] { return FormatException(QStringLiteral("Invalid server call budget")); };
    CallBudget b;
    const auto callId = wire::textAt(map, "call_id");
    if (!callId || callId->isEmpty()) {
        throw invalid();
    }
    b.callId = *callId;
    std::optional<QDateTime> deadline;
    if (ownBudget) {
        const auto reservation = wire::textAt(map, "reservation_id");
        const auto credits = wire::integerAt(map, "reserved_credits", 1, kMax);
        const auto max = wire::integerAt(map, "max_duration_seconds", 1, kMax);
        if (!reservation || reservation->isEmpty() || !credits || !max) {
            throw invalid();
        }
        b.reservationId = *reservation;
        b.reservedCredits = *credits;
        b.maxDurationSeconds = *max;
        deadline = wire::utcDateTimeAt(map, "deadline");
    } else {
        // Reached when stop_reason was the sole sign of a budget: without a limit there is no
        // duration or deadline to take.
        if (!hasLimit) {
            throw invalid();
        }
        b.maxDurationSeconds = limitMax;
        deadline = limitDeadline;
    }
    if (const Json* rec = wire::find(map, "recording_budgeted")) {
        if (!rec->is_boolean()) {
            throw invalid();
        }
        b.recordingBudgeted = rec->get<bool>();
    }
    if (wire::has(map, "stop_reason")) {
        b.stopReason = wire::textAt(map, "stop_reason");
        if (!b.stopReason || b.stopReason->isEmpty()) {
            throw invalid();
        }
    }
    // An accounting session is accepted only beside a budget of its own, never with a bare shared
    // limit.
    if (wire::has(map, "accounting_session_id")) {
        b.accountingSessionId = wire::textAt(map, "accounting_session_id");
        if (!ownBudget || !isSessionId(b.accountingSessionId)) {
            throw invalid();
        }
    }
    // Where both are given, the call's own deadline must be the same instant as the shared one; an
    // own budget without a readable deadline also ends here.
    if (!deadline || (hasLimit && *deadline != *limitDeadline)) {
        throw invalid();
    }
    b.deadline = *deadline;
    if (hasLimit) {
        b.sharedSessionId = limitSession;
        // The tighter maximum wins: an own maximum of 600 seconds under a shared limit of 300
        // gives 300.
        b.maxDurationSeconds = std::min(b.maxDurationSeconds, limitMax);
    }
    return b;
}

CallBudget CallBudget::stopped(const QString& reason) const {
    if (isStopped()) {
        return *this;
    }
    CallBudget copy = *this;
    copy.stopReason = reason;
    return copy;
}

bool CallBudget::sameBudget(const CallBudget& other) const {
    return callId == other.callId && reservationId == other.reservationId &&
           reservedCredits == other.reservedCredits && maxDurationSeconds == other.maxDurationSeconds &&
           deadline == other.deadline;
}

CallBudget CallBudget::applyEvent(const Json& event) const {
    // A compact stop carries only the call, the reason and perhaps its type.
    if (event.is_object()) {
        bool compact = true;
        for (auto it = event.begin(); it != event.end(); ++it) {
            compact = compact &&
                      (it.key() == "call_id" || it.key() == "stop_reason" || it.key() == "budget_event_type");
        }
        const Json* type = wire::find(event, "budget_event_type");
        const auto reason = wire::textAt(event, "stop_reason");
        // Must run before fromJson, which throws on a map that has a stop reason but neither
        // budget keys nor a session limit.
        if (compact && wire::textAt(event, "call_id") == callId &&
            (!type || wire::text(type) == QStringLiteral("budget_stopped")) && reason &&
            wire::fullMatch(u"[a-z][a-z0-9_]{0,63}", *reason)) {
            return stopped(*reason);
        }
    }

    const std::optional<CallBudget> next = fromJson(event);
    if (!next) {
        return *this;
    }
    // A budget that is only a shared limit may gain its own reservation once, for in-app
    // recording. This has to come before the general comparison, which would refuse the changed
    // reservation id. The new budget replaces the old one whole, so its call and shared session
    // must match and its time may not grow.
    if (!isStopped() && reservationId.isEmpty() && sharedSessionId &&
        wire::textAt(event, "funding_upgrade") == QStringLiteral("in_app_recording") &&
        !next->reservationId.isEmpty() && next->recordingBudgeted && !next->stopReason &&
        next->sharedSessionId == sharedSessionId && next->callId == callId && next->deadline <= deadline &&
        next->maxDurationSeconds <= maxDurationSeconds) {
        return *next;
    }

    const auto recording = wire::booleanAt(event, "recording_budgeted");
    const bool recordingChange = recording && *recording != recordingBudgeted;
    // Recording can be switched on only if deadline and maximum both strictly shrink: going from
    // 600 to 400 seconds with an earlier deadline passes, the same 600 does not. Switching it off
    // is refused, and an event without the flag keeps the current value.
    const bool validUpgrade = recordingChange && !recordingBudgeted && *recording &&
                              next->deadline < deadline && next->maxDurationSeconds < maxDurationSeconds;
    // One mismatch in identity or credits, or any growth in time, rejects the whole event. The
    // session ids are compared only if the event carries their key, so leaving them out is no
    // conflict.
    const bool unchanged =
        next->callId != callId || next->reservationId != reservationId ||
        next->reservedCredits != reservedCredits ||
        (wire::has(event, "session_limit") && next->sharedSessionId != sharedSessionId) ||
        (wire::has(event, "accounting_session_id") && next->accountingSessionId != accountingSessionId) ||
        (recordingChange && !validUpgrade) || next->deadline > deadline ||
        next->maxDurationSeconds > maxDurationSeconds;
    if (unchanged) {
        return *this;
    }
    // Starting from the current budget keeps the session ids that the event may have left out.
    CallBudget result = *this;
    result.maxDurationSeconds = next->maxDurationSeconds;
    result.deadline = next->deadline;
    result.recordingBudgeted = recordingBudgeted || validUpgrade;
    // A stopped budget can still get shorter, but its first reason stays.
    if (!stopReason) {
        result.stopReason = next->stopReason;
    }
    return result;
}

} // namespace velquin
