/*
 * Decodes the answer to a receptionist result request and throws a FormatException for anything
 * malformed or contradictory. ReceptionistResultTarget holds the checked request id and builds the
 * path. ReceptionistCallResult::fromJson compares the envelope with that target and the HTTP
 * status, then hands a finished result to ReceptionistResultSnapshot::fromJson.
 * ReceptionistCallResult::accept decides whether a later result may replace an earlier one, using
 * the array that identity builds from the snapshot.
 */
#include "core/models/receptionist_call_result.h"

#include "core/api/api_path.h"
#include "core/utils/format_exception.h"
#include "core/utils/json.h"

namespace velquin {

namespace {

constexpr qint64 kMax = wire::kMaxSafeInteger;

// Not blank after trimming and at most maxBytes of UTF-8; stored untrimmed.
bool isBoundedText(const std::optional<QString>& text, qsizetype maxBytes) {
    // The limit counts bytes, not characters: 128 bytes hold 128 ASCII letters but only 64 letters
    // such as "é".
    return text && !text->trimmed().isEmpty() && text->toUtf8().size() <= maxBytes;
}

// No dot is allowed here, unlike in the request id that preview checks.
bool isCode(const QString& text) {
    return wire::fullMatch(u"[a-zA-Z0-9_-]{1,128}", text);
}

// A "stop_reason" or "failure": absent or null, else a code.
bool readOptionalCode(const Json& object, const char* key, std::optional<QString>& out) {
    // On false, out may already hold the rejected text, so the caller has to give up the whole
    // record.
    const Json* value = wire::find(object, key);
    if (!value || value->is_null()) {
        return true;
    }
    out = wire::text(value);
    return out && isCode(*out);
}

Json optionalText(const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json(nullptr);
}

} // namespace

ReceptionistResultTarget ReceptionistResultTarget::preview(const QString& requestId) {
    // "." and ".." fit the pattern but are refused, because as path segments they mean the current
    // and the parent level and would change the address that path builds.
    if (!wire::fullMatch(u"[a-zA-Z0-9_.-]{1,128}", requestId) || requestId == QLatin1String(".") ||
        requestId == QLatin1String("..")) {
        throw FormatException(QStringLiteral("Invalid original receptionist request"));
    }
    return ReceptionistResultTarget(requestId);
}

QString ReceptionistResultTarget::path() const {
    return apiPath(u"/me/receptionist/previews/{}/result", requestId_);
}

QDateTime ReceptionistOriginalAuthorization::originalDeadline() const {
    // QDateTime holds milliseconds, so finer digits are lost here. Compare the stored microseconds
    // when exactness matters.
    return wire::fromMicros(originalDeadlineMicros);
}

// Checks in three stages: the snapshot's own fields, the two nested objects, then the rules
// between them. The state comes from the envelope, since those rules depend on it.
ReceptionistResultSnapshot ReceptionistResultSnapshot::fromJson(const Json& object, const QString& state) {
    const auto invalid = [] {
        return FormatException(QStringLiteral("Invalid receptionist result snapshot"));
    };
    ReceptionistResultSnapshot s;
    const auto agentId = wire::textAt(object, "agent_id");
    const auto service = wire::textAt(object, "service");
    if (!isBoundedText(agentId, 128) || !service ||
        !QStringList{"receptionist", "receptionist_internal", "receptionist_preview"}.contains(*service)) {
        throw invalid();
    }
    s.agentId = *agentId;
    s.service = *service;
    // The pointers lead into the local snapshot. All seven flags must be present as booleans; a
    // missing one is an error and does not count as false.
    const std::pair<const char*, bool*> flags[] = {
        {"answered", &s.answered},
        {"human_answered", &s.humanAnswered},
        {"termination_confirmed", &s.terminationConfirmed},
        {"reconciliation_required", &s.reconciliationRequired},
        {"billing_pending_as_recorded", &s.billingPendingAsRecorded},
        {"capture_incomplete", &s.captureIncomplete},
        {"outcome_incomplete", &s.outcomeIncomplete}};
    for (const auto& [key, target] : flags) {
        const auto value = wire::booleanAt(object, key);
        if (!value) {
            throw invalid();
        }
        *target = *value;
    }
    // The last three keys must not appear in a snapshot. The billing state is read from
    // "billing_pending_as_recorded" alone.
    if (!readOptionalCode(object, "stop_reason", s.stopReason) ||
        !readOptionalCode(object, "failure", s.failure) || wire::has(object, "reserved_credits") ||
        wire::has(object, "available_credits") || wire::has(object, "billing_pending")) {
        throw invalid();
    }

    const Json* auth = wire::find(object, "original_authorization");
    const Json* outcome = wire::find(object, "outcome");
    // Anything but an object, null or absence is refused here, so the is_object checks below can
    // treat the rest as not given.
    for (const Json* part : {auth, outcome}) {
        if (part && !part->is_null() && !part->is_object()) {
            throw FormatException(QStringLiteral("Invalid receptionist result details"));
        }
    }
    if (auth && auth->is_object()) {
        const auto reservation = wire::textAt(*auth, "reservation_id");
        const auto credits = wire::integerAt(*auth, "authorized_credits", 1, kMax);
        // At least one second and at most 7200, which is two hours.
        const auto duration = wire::integerAt(*auth, "initial_max_duration_seconds", 1, 7200);
        const auto deadlineText = wire::textAt(*auth, "original_deadline");
        const auto deadline = deadlineText ? wire::utcMicros(*deadlineText) : std::nullopt;
        if (!isBoundedText(reservation, 256) || !credits || !duration || !deadline ||
            wire::has(*auth, "reserved_credits") || wire::has(*auth, "deadline")) {
            throw FormatException(QStringLiteral("Invalid historical authorization"));
        }
        s.originalAuthorization =
            ReceptionistOriginalAuthorization{*reservation, *credits, *duration, *deadline};
    }
    if (outcome && outcome->is_object()) {
        static const QStringList outcomes = {
            "appointment_booked", "appointment_rescheduled", "appointment_cancelled", "message_taken",
            "escalated",          "caller_hung_up",          "ai_system_error"};
        const auto title = wire::textAt(*outcome, "title");
        const auto summary = wire::textAt(*outcome, "summary");
        const auto confirmed = wire::textAt(*outcome, "confirmed_outcome");
        const auto incomplete = wire::booleanAt(*outcome, "processing_incomplete");
        // The text limits are again in UTF-8 bytes, and the confirmed outcome must equal one of
        // the seven listed words exactly.
        if (!isBoundedText(title, 256) || !isBoundedText(summary, 8192) || !confirmed ||
            !outcomes.contains(*confirmed) || !incomplete) {
            throw FormatException(QStringLiteral("Invalid saved receptionist outcome"));
        }
        s.outcome = ReceptionistSavedOutcome{*title, *summary, *confirmed, *incomplete};
    }

    // A completed result has no failure, and a result in another state must name one. Completed
    // also requires an authorization, an answered call, a confirmed termination, no pending
    // billing and neither incomplete flag.
    const bool completed = state == QLatin1String("completed");
    // An outcome requires an answered and terminated call that no human answered. Without one,
    // either outcomeIncomplete or humanAnswered has to account for the gap. If the outcome's own
    // processing is incomplete, the snapshot must say so in outcomeIncomplete too.
    const bool hasOutcome = s.outcome.has_value();
    // Without an authorization nothing may have happened yet: no answer, termination,
    // reconciliation, pending billing or outcome.
    const bool hasAuth = s.originalAuthorization.has_value();
    // Each "!a || b" below reads as "if a, then b". For example, a completed call with no outcome
    // and humanAnswered false fails: outcomeIncomplete would have to be true to explain the gap,
    // yet completed forbids it. Reconciliation goes only with pending billing and an unconfirmed
    // termination.
    const bool coherent =
        completed == !s.failure.has_value() && (!s.humanAnswered || (s.answered && !hasOutcome)) &&
        (!s.reconciliationRequired || (s.billingPendingAsRecorded && !s.terminationConfirmed)) &&
        (!hasOutcome || (s.answered && s.terminationConfirmed &&
                         (!s.outcome->processingIncomplete || s.outcomeIncomplete))) &&
        (hasOutcome || s.outcomeIncomplete || s.humanAnswered) &&
        (hasAuth || (!s.answered && !s.terminationConfirmed && !s.reconciliationRequired &&
                     !s.billingPendingAsRecorded && !hasOutcome)) &&
        (!completed || (hasAuth && s.answered && s.terminationConfirmed && !s.billingPendingAsRecorded &&
                        !s.outcomeIncomplete && !s.captureIncomplete));
    if (!coherent) {
        throw FormatException(QStringLiteral("Contradictory receptionist result"));
    }
    return s;
}

// Builds an array of 19 entries in a fixed order, which accept compares. A field added to the
// snapshot has to be added here as well, or a change in it would go unnoticed.
Json ReceptionistResultSnapshot::identity() const {
    Json id = Json::array({agentId.toStdString(), service.toStdString()});
    if (originalAuthorization) {
        id.push_back(originalAuthorization->reservationId.toStdString());
        id.push_back(originalAuthorization->authorizedCredits);
        id.push_back(originalAuthorization->initialMaxDurationSeconds);
        // The instant, to the microsecond, however the service wrote it.
        id.push_back(originalAuthorization->originalDeadlineMicros);
    } else {
        // Four nulls stand in for the missing authorization, so the later entries keep their
        // positions.
        for (int i = 0; i < 4; ++i) {
            id.push_back(nullptr);
        }
    }
    for (const bool flag : {answered, humanAnswered, terminationConfirmed, reconciliationRequired,
                            billingPendingAsRecorded, captureIncomplete, outcomeIncomplete}) {
        id.push_back(flag);
    }
    id.push_back(optionalText(stopReason));
    id.push_back(optionalText(failure));
    if (outcome) {
        id.push_back(outcome->title.toStdString());
        id.push_back(outcome->summary.toStdString());
        id.push_back(outcome->confirmedOutcome.toStdString());
        id.push_back(outcome->processingIncomplete);
    } else {
        for (int i = 0; i < 4; ++i) {
            id.push_back(nullptr);
        }
    }
    return id;
}

ReceptionistCallResult
ReceptionistCallResult::fromJson(const Json& body, const ReceptionistResultTarget& target, int httpStatus) {
    const auto invalid = [] {
        return FormatException(QStringLiteral("Invalid original receptionist result"));
    };
    const auto callId = wire::textAt(body, "call_id");
    const auto revision = wire::integerAt(body, "revision", 1, kMax);
    const auto state = wire::textAt(body, "state");
    // A missing "preview_request_id" is an empty optional, which equals no request id, so it is
    // refused like a wrong one.
    if (!callId || !isCode(*callId) || wire::textAt(body, "preview_request_id") != target.requestId() ||
        !revision || !state || !QStringList{"pending", "completed", "incomplete"}.contains(*state)) {
        throw invalid();
    }
    const bool pending = *state == QLatin1String("pending");
    const Json* result = wire::find(body, "result");
    // State and status must agree: pending comes with 202 and no result, the other two states with
    // 200 and a result object. A pending body sent with 200 is refused.
    const bool shaped =
        pending ? (httpStatus == 202 && !result) : (httpStatus == 200 && result && result->is_object());
    if (!shaped || wire::has(body, "reserved_credits") || wire::has(body, "deadline")) {
        throw invalid();
    }
    // The snapshot stays empty while the result is pending and is filled for the other states.
    ReceptionistCallResult r{target, *callId, *revision, *state, std::nullopt};
    if (!pending) {
        r.snapshot = ReceptionistResultSnapshot::fromJson(*result, *state);
        // The snapshot reader allows three services, but this envelope answers a preview request,
        // so the other two are refused here.
        if (r.snapshot->service != QLatin1String("receptionist_preview")) {
            throw FormatException(QStringLiteral("Not the original preview result"));
        }
    }
    return r;
}

// Called on the result held so far. Returns the newer one when it may replace it and throws
// otherwise.
ReceptionistCallResult ReceptionistCallResult::accept(const ReceptionistCallResult& newer) const {
    const auto changed = [] {
        return FormatException(QStringLiteral("Original receptionist result changed"));
    };
    // Both must concern the same request and call, and the revision may stay or rise but not fall.
    if (!(newer.target == target) || newer.callId != callId || newer.revision < revision) {
        throw changed();
    }
    // A pending result may become anything at a higher revision. At the same revision it must stay
    // unchanged, so pending 3 followed by completed 3 throws.
    if (newer.revision != revision && pending()) {
        return newer;
    }
    // The revision is left out on purpose of the comparison: completed 3 followed by completed 4
    // with equal content is accepted, but with another summary it throws.
    const auto encoded = [](const ReceptionistCallResult& r) {
        return Json::array({r.state.toStdString(), r.snapshot ? r.snapshot->identity() : Json(nullptr)})
            .dump();
    };
    if (encoded(newer) != encoded(*this)) {
        throw changed();
    }
    return newer;
}

} // namespace velquin
