/*
 * Reads the account's numbers from JSON and answers questions about caller ids, holdings and free
 * slots. RegisteredNumbersData::fromJson takes the top level and passes each object in the list to
 * ProfileRegisteredNumber::fromJson, which in turn reads the release schedule and the retention.
 * Values read through the opt helpers are strict, so one wrong type throws and the whole answer is
 * lost, while a bad schedule, retention or time drops only itself. Predicates and slot counts are
 * worked out from the stored fields on every call, with nothing cached.
 */
#include "core/models/registered_numbers.h"

#include "core/models/profile_json.h"
#include "core/utils/iso_date_time.h"

#include <algorithm>

namespace velquin {

namespace {

// Bounds computed slot counts only; a count stated by the service is returned without it.
constexpr qint64 kMaxSlots = 99;

// A negative count means the limit is already exceeded and becomes 0: limit 1 with 4 numbers gives
// -3, so no slots.
qint64 clampedSlots(qint64 value) {
    return std::clamp<qint64>(value, 0, kMaxSlots);
}

// Saturating, so counts near the 64-bit limits cannot overflow.
qint64 minus(qint64 a, qint64 b) {
    qint64 out = 0;
    // A difference can leave the range downwards only for a positive b and upwards only for a
    // negative one, so the sign of b picks the end to stop at.
    if (__builtin_sub_overflow(a, b, &out)) {
        return b > 0 ? wire::kMinInteger : wire::kMaxInteger;
    }
    return out;
}

// Must not return: optCount calls it as a plain statement and carries on as if the value had
// passed the check.
[[noreturn]] void wrongType(const char* key, const char* kind) {
    throw JsonTypeError(std::string("\"") + key + "\" is not " + kind);
}

// A JSON number, a fraction truncated toward zero.
std::optional<qint64> optCount(const Json& map, const char* key) {
    const Json* value = wire::find(map, key);
    // Null counts as absent, so the caller's default applies to both.
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    // Integers are taken before fractions and never pass through a double, which cannot hold every
    // 64-bit value exactly.
    if (value->is_number_integer()) {
        if (const auto v = wire::integer(value, wire::kMinInteger, wire::kMaxInteger)) {
            return v;
        }
        wrongType(key, "a count");
    }
    // Booleans and text end here, so true is not read as 1, nor "1" as a number.
    if (!value->is_number_float()) {
        wrongType(key, "a number");
    }
    const std::optional<qint64> whole = profile_json::truncatedInteger(value->get<double>());
    // A fraction without a usable whole part is an error, not a reason to fall back to the
    // default.
    if (!whole) {
        wrongType(key, "a count");
    }
    return whole;
}

// Retention times count only with a zone, so that they are instants.
std::optional<QDateTime> zonedMoment(const Json& map, const char* key) {
    const std::optional<QString> text = wire::textAt(map, key);
    const std::optional<IsoDateTime> parsed = text ? parseIsoDateTime(*text) : std::nullopt;
    return parsed && parsed->hasZone ? std::optional<QDateTime>(parsed->instant.toDateTime()) : std::nullopt;
}

} // namespace

std::optional<RentalRetention> RentalRetention::parse(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const std::optional<QString> stateText = wire::textAt(value, "state");
    std::optional<RentalRetentionState> state =
        stateText ? rentalRetentionStateFromWire(*stateText) : std::nullopt;
    // The camel-case spelling is accepted too, tried only after the regular lookup has found
    // nothing.
    if (!state && stateText == QLatin1String("awaitingActivation")) {
        state = RentalRetentionState::awaitingActivation;
    }
    if (!state) {
        return std::nullopt;
    }
    RentalRetention r;
    r.state = *state;
    // An empty generation is stored as none, which also rules out canRestore below.
    r.generation = wire::nonEmpty(wire::textAt(value, "generation"));
    r.coverageEndsAt = zonedMoment(value, "coverage_ends_at");
    r.restoreBy = zonedMoment(value, "restore_by");
    r.activatesAt = zonedMoment(value, "activates_at");
    // Comparing with true makes a missing or non-boolean flag count as false. The generation and
    // state are tested as well, so the service's flag alone is not enough.
    r.canRestore = wire::booleanAt(value, "can_restore") == true && r.generation &&
                   r.state != RentalRetentionState::releasing &&
                   r.state != RentalRetentionState::awaitingActivation;
    return r;
}

ProfileRegisteredNumber ProfileRegisteredNumber::fromJson(const Json& map) {
    wire::requireObject(map, "registered number");
    ProfileRegisteredNumber n;
    n.label = wire::optTextAt(map, "label").value_or(QString());
    n.number = wire::optTextAt(map, "number").value_or(QString());
    n.countryCode = wire::optTextAt(map, "country_code").value_or(QString());
    n.isPrimary = wire::optBooleanAt(map, "is_primary").value_or(false);
    // An entry without statuses reads as verified but not as verified for outbound calls, so it
    // cannot become a caller id by default.
    n.status = wire::optTextAt(map, "status").value_or(QStringLiteral("verified"));
    n.outboundStatus = wire::optTextAt(map, "outbound_status").value_or(QStringLiteral("none"));
    n.isPurchasedDid = wire::optBooleanAt(map, "is_purchased_did").value_or(false);
    n.phoneE164 = wire::optTextAt(map, "phone_e164");
    n.purchaseId = wire::optTextAt(map, "purchase_id");
    (void)wire::optTextAt(map, "release_id"); // checked, not kept
    n.releaseStatus = wire::optTextAt(map, "release_status");
    if (const Json* schedule = wire::find(map, "release_schedule")) {
        // The entry's own phone and purchase id go along, so that a schedule belonging to another
        // rental is rejected.
        n.releaseSchedule = NumberReleaseSchedule::forProfile(*schedule, wire::valueAt(map, "phone_e164"),
                                                              wire::valueAt(map, "purchase_id"));
    }
    n.rentalRetention = RentalRetention::parse(wire::valueAt(map, "rental_retention"));
    // Only a missing key defaults to eligible. A null is present and not a boolean, so it makes
    // the number ineligible.
    const Json* eligible = wire::find(map, "prepaid_caller_eligible");
    n.prepaidCallerEligible = !eligible || (eligible->is_boolean() && eligible->get<bool>());
    return n;
}

// Any release status at all counts, whatever its text; the three signs are independent and one is
// enough.
bool ProfileRegisteredNumber::isReleasing() const {
    return status == QLatin1String("releasing") || releaseStatus.has_value() ||
           (rentalRetention && rentalRetention->state == RentalRetentionState::releasing);
}

bool ProfileRegisteredNumber::isOutboundVerified() const {
    return !isReleasing() && outboundStatus == QLatin1String("verified");
}

bool ProfileRegisteredNumber::isOutboundEligible() const {
    return isOutboundVerified() && prepaidCallerEligible &&
           !(rentalRetention && rentalRetention->state == RentalRetentionState::awaitingActivation);
}

// Releasing numbers are not blocked, since they already fail isOutboundVerified.
bool ProfileRegisteredNumber::isPrepaidCallerBlocked() const {
    return isOutboundVerified() && !isOutboundEligible();
}

bool ProfileRegisteredNumber::isHeldRentedNumber() const {
    return isPurchasedDid && !isReleasing() && status != QLatin1String("released");
}

RegisteredNumbersData RegisteredNumbersData::fromJson(const Json& map) {
    wire::requireObject(map, "registered numbers");
    RegisteredNumbersData d;
    if (const std::optional<Json> list = wire::optListAt(map, "registered_numbers")) {
        for (const Json& entry : *list) {
            // Entries that are not objects are skipped, but an object with a bad field still
            // throws out of the loop.
            if (entry.is_object()) {
                d.registeredNumbers.push_back(ProfileRegisteredNumber::fromJson(entry));
            }
        }
    }
    d.userId = wire::optTextAt(map, "user_id").value_or(QString());
    d.name = wire::optTextAt(map, "name").value_or(QString());
    (void)wire::optTextAt(map, "email"); // checked, not kept
    d.phoneLimit = optCount(map, "phone_limit").value_or(1);
    d.outboundLimit = optCount(map, "outbound_limit").value_or(1);
    d.didLimit = optCount(map, "did_limit").value_or(0);
    d.didCount = optCount(map, "did_count").value_or(0);
    // Kept optional, unlike the other counts, because a stated 0 must be told apart from no
    // statement.
    d.didOrderableSlots = optCount(map, "did_orderable_slots");
    d.didCoolingSlots = optCount(map, "did_cooling_slots").value_or(0);
    d.didNextSlotAvailableAt = profile_json::dateTimeField(map, "did_next_slot_available_at");
    d.didPurchaseAvailabilityUnavailable =
        wire::booleanAt(map, "did_purchase_availability_unavailable") == true;
    d.failedRentalAttemptsThisMonth = optCount(map, "failed_rental_attempts_this_month").value_or(0);
    return d;
}

qint64 RegisteredNumbersData::nonDIDCount() const {
    return std::count_if(registeredNumbers.begin(), registeredNumbers.end(),
                         [](const ProfileRegisteredNumber& n) { return !n.isPurchasedDid; });
}

qint64 RegisteredNumbersData::heldRentedNumberCount() const {
    return std::count_if(registeredNumbers.begin(), registeredNumbers.end(),
                         [](const ProfileRegisteredNumber& n) { return n.isHeldRentedNumber(); });
}

bool RegisteredNumbersData::ownsNumber() const {
    return heldRentedNumberCount() > 0;
}

qint64 RegisteredNumbersData::remainingOutboundSlots() const {
    return clampedSlots(minus(outboundLimit, nonDIDCount()));
}

qint64 RegisteredNumbersData::remainingDIDSlots() const {
    if (didOrderableSlots) {
        return *didOrderableSlots;
    }
    // Failed attempts take slots like held numbers do: limit 3, count 1 and 2 failures leave 0.
    return clampedSlots(minus(minus(didLimit, didCount), failedRentalAttemptsThisMonth));
}

// The last condition leaves out accounts whose numbers alone fill the limit, where failures are
// not the cause.
bool RegisteredNumbersData::attemptLimitedThisMonth() const {
    return remainingDIDSlots() < 1 && failedRentalAttemptsThisMonth > 0 && didCount < didLimit;
}

} // namespace velquin
