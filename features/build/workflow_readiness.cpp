/*
 * Reads the readiness answer into a snapshot and works out from it which stage a capability has
 * reached. Parsing is strict: a required field that is missing or of the wrong kind throws
 * FormatException, so no half-filled snapshot comes out. stage then goes through its conditions in
 * a fixed order and the first one unmet decides, with checking as the answer wherever a needed
 * fact is not known.
 */
#include "features/build/workflow_readiness.h"

#include "core/utils/format_exception.h"
#include "core/utils/iso_date_time.h"

#include <algorithm>

namespace velquin {

namespace {

const QString kUnconfirmedReadiness = QStringLiteral("Unconfirmed workflow readiness");
const QString kUnconfirmedEligibility = QStringLiteral("Unconfirmed workflow eligibility");
const QString kUnconfirmedNumber = QStringLiteral("Unconfirmed workflow number");
// Looked up in the service availability like a capability's service, but it tells whether a new
// number can be obtained.
const QString kNumberProvision = QStringLiteral("number_provision");

// Absent or null reads as "", any other kind than text fails with message.
QString optionalReason(const Json& object, const QString& message) {
    const Json* reason = wire::find(object, "reason");
    if (!reason || reason->is_null()) {
        return QString();
    }
    if (!reason->is_string()) {
        throw FormatException(message);
    }
    return qstr(reason->get<std::string>());
}

bool needsNumber(VelquinCapability capability) {
    return capability == VelquinCapability::aiReceptionist || capability == VelquinCapability::sms;
}

// These need a number with callerReady set; didReady plays no part. A capability in neither group
// goes straight on to eligibility and credits.
bool needsCallerId(VelquinCapability capability) {
    return capability == VelquinCapability::calling || capability == VelquinCapability::liveCallNotes ||
           capability == VelquinCapability::recruitingOutreach;
}

} // namespace

// The result is the key for both the eligibility and the availability lookup in stage. Calling and
// live call notes share one key, so they always agree on those two facts.
QString workflowService(VelquinCapability capability) {
    switch (capability) {
    case VelquinCapability::aiReceptionist:
        return QStringLiteral("receptionist");
    case VelquinCapability::aiAssistant:
        return QStringLiteral("ai_live");
    case VelquinCapability::meetingRecorder:
        return QStringLiteral("recording");
    case VelquinCapability::recruitingOutreach:
        return QStringLiteral("job_call");
    case VelquinCapability::calling:
    case VelquinCapability::liveCallNotes:
        return QStringLiteral("pstn_outbound");
    case VelquinCapability::sms:
        return QStringLiteral("sms");
    }
    return QStringLiteral("pstn_outbound");
}

WorkflowNumber WorkflowNumber::fromJson(const Json& value) {
    if (!value.is_object()) {
        throw FormatException(kUnconfirmedNumber);
    }
    const auto phone = wire::textAt(value, "phone");
    const auto label = wire::textAt(value, "label");
    const auto purchased = wire::booleanAt(value, "purchased");
    const auto callerReady = wire::booleanAt(value, "caller_ready");
    const auto didReady = wire::booleanAt(value, "did_ready");
    // These test whether each field was present, not its value: purchased set to false is valid,
    // while a missing purchased rejects the number.
    if (!phone || !label || !purchased || !callerReady || !didReady) {
        throw FormatException(kUnconfirmedNumber);
    }
    return WorkflowNumber{*phone,       *label,    *purchased,
                          *callerReady, *didReady, optionalReason(value, kUnconfirmedNumber)};
}

// hasPendingOrder does not come from the answer; the caller supplies it. Empty means that it is
// not known, which stage treats differently from false.
WorkflowReadiness WorkflowReadiness::fromJson(const Json& answer, std::optional<bool> hasPendingOrder) {
    if (!answer.is_object()) {
        throw FormatException(kUnconfirmedReadiness);
    }
    // The time must be present and parse as a date, but it is not kept in the snapshot.
    const auto checkedAt = wire::textAt(answer, "checked_at");
    if (!checkedAt || !parseIsoDateTime(*checkedAt)) {
        throw FormatException(kUnconfirmedReadiness);
    }
    const auto userId = wire::nonEmpty(wire::textAt(answer, "user_id"));
    if (!userId) {
        throw FormatException(kUnconfirmedReadiness);
    }
    // A real (even 3.0), a text or a negative count fails alike.
    const auto available = wire::integerAt(answer, "available_credits", 0, wire::kMaxInteger);
    const auto reserved = wire::integerAt(answer, "reserved_credits", 0, wire::kMaxInteger);
    const auto capacity = wire::integerAt(answer, "did_capacity", 0, wire::kMaxInteger);
    const Json* numbers = wire::find(answer, "numbers");
    const Json* eligibility = wire::find(answer, "service_eligibility");
    // An empty numbers array is accepted and means that the account has no number; a missing one
    // is an error.
    if (!available || !reserved || !capacity || !numbers || !numbers->is_array() || !eligibility ||
        !eligibility->is_object()) {
        throw FormatException(kUnconfirmedReadiness);
    }

    WorkflowReadiness out;
    out.userId = *userId;
    out.availableCredits = *available;
    out.reservedCredits = *reserved;
    out.didCapacity = *capacity;
    for (const auto& [service, entry] : eligibility->items()) {
        const auto eligible = entry.is_object() ? wire::booleanAt(entry, "eligible") : std::nullopt;
        if (!eligible) {
            // One entry without a readable eligible flag rejects the whole answer, and so does one
            // bad number below.
            throw FormatException(kUnconfirmedEligibility);
        }
        out.serviceEligibility[qstr(service)] =
            WorkflowEligibility{*eligible, optionalReason(entry, kUnconfirmedEligibility)};
    }
    out.numbers.reserve(numbers->size());
    for (const Json& number : *numbers) {
        out.numbers.push_back(WorkflowNumber::fromJson(number));
    }
    out.serviceAvailability = ServiceAvailability::fromJson(wire::valueAt(answer, "service_availability"));
    // Unlike the fields above, the country list is optional. If it is absent or not an array the
    // list stays empty, and entries other than text are skipped: ["US", 7, "CA"] gives US and CA.
    if (const Json* countries = wire::find(answer, "number_countries"); countries && countries->is_array()) {
        for (const Json& country : *countries) {
            if (country.is_string()) {
                out.numberCountries << qstr(country.get<std::string>());
            }
        }
    }
    out.hasPendingOrder = hasPendingOrder;
    return out;
}

std::vector<WorkflowNumber> WorkflowReadiness::dids() const {
    std::vector<WorkflowNumber> out;
    std::copy_if(numbers.begin(), numbers.end(), std::back_inserter(out),
                 [](const WorkflowNumber& n) { return n.didReady; });
    return out;
}

std::vector<WorkflowNumber> WorkflowReadiness::callers() const {
    std::vector<WorkflowNumber> out;
    std::copy_if(numbers.begin(), numbers.end(), std::back_inserter(out),
                 [](const WorkflowNumber& n) { return n.callerReady; });
    return out;
}

bool WorkflowReadiness::pendingNumber() const {
    // An unknown order state does not equal true, so it falls through to the numbers, where a
    // purchased one still marked number_pending is enough.
    if (hasPendingOrder == true) {
        return true;
    }
    return std::any_of(numbers.begin(), numbers.end(), [](const WorkflowNumber& n) {
        return n.purchased && !n.didReady && n.reason == QLatin1String("number_pending");
    });
}

// selectedService replaces only the key for eligibility and availability. Whether a number or a
// caller ID is needed still follows from the capability.
WorkflowStage WorkflowReadiness::stage(VelquinCapability capability, bool configured,
                                       const std::optional<QString>& selectedService) const {
    const QString service = selectedService.value_or(workflowService(capability));
    const auto eligibility = serviceEligibility.find(service);
    // A service nobody reported on gives checking; only a reported refusal gives unavailable.
    if (!serviceAvailability.isReported(service) || eligibility == serviceEligibility.end()) {
        return WorkflowStage::checking;
    }
    if (!serviceAvailability.isAvailable(service)) {
        return WorkflowStage::unavailable;
    }
    if (needsNumber(capability)) {
        const bool noActive =
            std::none_of(numbers.begin(), numbers.end(), [](const WorkflowNumber& n) { return n.didReady; });
        const bool pending = pendingNumber();
        // Whether a new number can be obtained matters only when there is none active and none on
        // the way.
        if (noActive && !pending) {
            // Tests for an unknown state, not for false. With false the checks go on; with no
            // value it is too early to offer a purchase, since an order may already be running.
            if (!hasPendingOrder) {
                return WorkflowStage::checking;
            }
            if (!serviceAvailability.isReported(kNumberProvision)) {
                return WorkflowStage::checking;
            }
            if (!serviceAvailability.isAvailable(kNumberProvision)) {
                return WorkflowStage::unavailable;
            }
        }
        // Stands before the number stages and does not look at noActive, so capacity 0 gives
        // coverage even with an active number or a pending one.
        if (didCapacity == 0) {
            return WorkflowStage::coverage;
        }
        if (noActive) {
            if (pending) {
                return WorkflowStage::numberPending;
            }
            // A purchased number that is being released or is unconfirmed leads to review instead
            // of an offer to get another. With capacity 1, no pending order and provisioning
            // available, a number marked number_releasing gives numberReview, while an empty list
            // gives number.
            const bool inReview = std::any_of(numbers.begin(), numbers.end(), [](const WorkflowNumber& n) {
                return n.purchased && (n.reason == QLatin1String("number_releasing") ||
                                       n.reason == QLatin1String("number_unconfirmed"));
            });
            return inReview ? WorkflowStage::numberReview : WorkflowStage::number;
        }
    }
    // none_of is true for an empty list, so an account without numbers also ends here.
    if (needsCallerId(capability) &&
        std::none_of(numbers.begin(), numbers.end(), [](const WorkflowNumber& n) { return n.callerReady; })) {
        return WorkflowStage::callerId;
    }
    if (eligibility->second.eligible) {
        // Reserved credits do not count: 0 available with 2 reserved still gives credits. This
        // comes before the configuration check, so a receptionist lacking both is asked for
        // credits first.
        if (availableCredits == 0) {
            return WorkflowStage::credits;
        }
        if (capability == VelquinCapability::aiReceptionist && !configured) {
            return WorkflowStage::configure;
        }
        return WorkflowStage::ready;
    }
    // Reached when the service is reported as not eligible although the conditions above are met.
    // Credits are not looked at in that case, so a balance of 0 gives checking here too.
    return WorkflowStage::checking;
}

} // namespace velquin
