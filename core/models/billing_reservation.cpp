/*
 * Reads the records of a credit hold and throws FormatException as soon as one does not add up, so
 * no partial result gets out. A target is built first and fixes which reservation is meant.
 * BillingReservationStatus::fromJson reads a status against that target, checking fields and
 * identity before the credit arithmetic, and accept then decides whether a later status may
 * replace the one held. The wallet snapshot is read on its own, with no target.
 */
#include "core/models/billing_reservation.h"

#include "core/api/api_path.h"
#include "core/utils/format_exception.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

namespace velquin {

namespace {

// The upper bound for every credit amount and revision read here; the lower bound depends on the
// field.
constexpr qint64 kMax = wire::kMaxSafeInteger;

// An absent text fails too, so callers may dereference the optional once this has passed. The
// limit of 512 counts UTF-16 units, as QString::size() does.
bool isIdentityText(const std::optional<QString>& text) {
    return text && !text->isEmpty() && text->size() <= 512;
}

} // namespace

BillingReservationTarget::BillingReservationTarget(qint64 reservedCredits, QString reservationId,
                                                   QString sessionId, std::optional<QString> service)
    : reservedCredits_(reservedCredits), reservationId_(std::move(reservationId)),
      sessionId_(std::move(sessionId)), service_(std::move(service)) {
    // Without a service the minimum is 1, so a zero hold is possible only when a service that
    // allows it is named.
    const qint64 minimum = service_ && allowsZeroHold(*service_) ? 0 : 1;
    // The checks read the members because the parameters have already been moved from. Throwing
    // here means that no target with invalid contents can be constructed.
    const bool valid = validReservationId(reservationId_) && isIdentityText(sessionId_) &&
                       (!service_ || isIdentityText(service_)) && reservedCredits_ >= minimum &&
                       reservedCredits_ <= kMax;
    if (!valid) {
        throw FormatException(QStringLiteral("Original billing authorization unavailable"));
    }
}

bool BillingReservationTarget::validReservationId(const QString& text) {
    return isLowerUuidV7(text);
}

// Both the constructor and BillingReservationStatus::fromJson take their minimum hold from this
// exact, case-sensitive match, so a service added here changes both.
bool BillingReservationTarget::allowsZeroHold(const QString& service) {
    return service == QLatin1String("ai_text") || service == QLatin1String("sms") ||
           service == QLatin1String("audio_upload");
}

QString BillingReservationTarget::path() const {
    return apiPath(u"/me/billing/reservations/{}", reservationId_);
}

BillingReservationStatus BillingReservationStatus::fromJson(const Json& map,
                                                            const BillingReservationTarget& target) {
    // Two kinds of failure: "unverified" for a field that is missing, malformed or about another
    // reservation, "inconsistent" for fields that are readable one by one but contradict each
    // other.
    const auto unverified = [] { return FormatException(QStringLiteral("Unverified billing status")); };
    const auto inconsistent = [] {
        return FormatException(QStringLiteral("Inconsistent billing accounting"));
    };

    // An absent id compares unequal to the target's, so it is refused without a test of its own.
    if (wire::textAt(map, "reservation_id") != target.reservationId()) {
        throw unverified();
    }
    const auto sessionId = wire::textAt(map, "session_id");
    const auto service = wire::textAt(map, "service");
    if (!isIdentityText(sessionId) || !isIdentityText(service) || *sessionId != target.sessionId() ||
        (target.service() && *service != *target.service())) {
        throw unverified();
    }
    static const QStringList states = {"reserved", "starting", "active",    "stopping",
                                       "settling", "settled",  "cancelled", "reconciliation_required"};
    const auto state = wire::textAt(map, "state");
    const auto revision = wire::integerAt(map, "wallet_revision", 1, kMax);
    if (!state || !states.contains(*state) || !revision) {
        throw unverified();
    }
    // Either key marks a hold that can grow, and from then on both are required: with only one
    // present, the read of the other fails and the status is refused.
    const bool hasGrowth =
        wire::has(map, "initial_authorized_credits") || wire::has(map, "hold_ceiling_credits");
    // A hold that can grow must start with at least 1 credit, even for a service that otherwise
    // allows zero.
    const qint64 m = BillingReservationTarget::allowsZeroHold(*service) && !hasGrowth ? 0 : 1;
    const auto authorized = wire::integerAt(map, "authorized_credits", m, kMax);
    // Without growth the initial amount is the authorized one, so the later comparison with the
    // target fixes both.
    const auto initial = hasGrowth ? wire::integerAt(map, "initial_authorized_credits", m, kMax) : authorized;
    if (!authorized || !initial) {
        throw unverified();
    }
    std::optional<qint64> ceiling;
    if (hasGrowth) {
        ceiling = wire::integerAt(map, "hold_ceiling_credits", 1, kMax);
        if (!ceiling) {
            throw unverified();
        }
    }
    // The default covers only an absent key. A key that is present but unreadable still gives none
    // and is refused below.
    const auto amount = [&](const char* key, bool defaultZero) -> std::optional<qint64> {
        if (defaultZero && !wire::has(map, key)) {
            return 0;
        }
        return wire::integerAt(map, key, 0, kMax);
    };
    const auto reserved = amount("reserved_credits", false);
    const auto charged = amount("credits_charged", false);
    const auto analysis = amount("analysis_charged", true);
    const auto payAsUsed = amount("pay_as_used_charged", true);
    const auto released = amount("released_credits", false);
    const auto final_ = wire::booleanAt(map, "customer_charge_final");
    const auto terminated = wire::booleanAt(map, "termination_confirmed");
    const auto priceVersion = wire::textAt(map, "price_version");
    if (!reserved || !charged || !analysis || !payAsUsed || !released || !final_ || !terminated ||
        !isIdentityText(priceVersion)) {
        throw unverified();
    }
    std::optional<QString> stopReason;
    if (wire::has(map, "stop_reason")) {
        stopReason = wire::textAt(map, "stop_reason");
        if (!isIdentityText(stopReason)) {
            throw unverified();
        }
    }
    std::optional<QDateTime> deadline;
    if (wire::has(map, "deadline")) {
        deadline = wire::utcDateTimeAt(map, "deadline");
        if (!deadline) {
            throw unverified();
        }
    }

    const qint64 A = *authorized;
    const qint64 I = *initial;
    const qint64 R = *reserved;
    // The part of the charge taken from the hold: with 10 charged, of which 2 for analysis and 3
    // pay-as-used, H is 5.
    const qint64 H = *charged - *analysis - *payAsUsed;
    const QString& s = *state;
    bool ok = I == target.reservedCredits();
    if (ceiling) {
        // The ceiling must lie strictly above the initial amount, so there is always room to grow.
        ok = ok && I <= A && A <= *ceiling && I < *ceiling;
    }
    // Every authorized credit is charged to the hold, still reserved or released. With A 100 and H
    // 30, an active hold has R 70 and 0 released, and a settled one has R 0 and 70 released. An
    // analysis charge may appear only once settled.
    ok = ok && H >= 0 && (*analysis == 0 || s == QLatin1String("settled")) && H <= A && R <= A - H &&
         *released == A - H - R;
    const bool finalState = s == QLatin1String("settled") || s == QLatin1String("cancelled");
    // The final flag must agree with the state. A final status keeps nothing reserved, and any
    // other has released nothing yet.
    ok = ok && *final_ == finalState && (*final_ ? R == 0 : *released == 0);
    if (s == QLatin1String("cancelled")) {
        ok = ok && *charged == 0;
    } else if (s == QLatin1String("reserved")) {
        ok = ok && *charged == 0 && !*terminated && !deadline;
    } else {
        // Reached by every state except cancelled and reserved. A reserved hold must have no
        // deadline, and a cancelled one may have it or not.
        ok = ok && deadline.has_value();
    }
    if (s == QLatin1String("settling") || s == QLatin1String("settled")) {
        ok = ok && *terminated;
    }
    if (!ok) {
        throw inconsistent();
    }
    return BillingReservationStatus{
        target,   *sessionId, *service,  s,          *revision, A,       I,           ceiling,
        R,        *charged,   *analysis, *payAsUsed, *released, *final_, *terminated, *priceVersion,
        deadline, stopReason};
}

BillingReservationStatus BillingReservationStatus::accept(const BillingReservationStatus& newer) const {
    // These values stay fixed for the life of a reservation. They are compared before the
    // revision, so even an outdated response throws if it belongs to another one.
    if (newer.target.reservationId() != target.reservationId() || newer.sessionId != sessionId ||
        newer.service != service || newer.initialAuthorizedCredits != initialAuthorizedCredits ||
        newer.holdCeilingCredits != holdCeilingCredits || newer.priceVersion != priceVersion) {
        throw FormatException(QStringLiteral("Billing response identity changed"));
    }
    // A late response with a lower revision is no error; the status already held is kept.
    if (newer.walletRevision < walletRevision) {
        return *this;
    }
    // Reserved credits may rise only by as much as the authorization did: if A goes from 100 to
    // 150, R may go from 70 to at most 120. The other totals and the two flags may not go back.
    bool forward = newer.authorizedCredits >= authorizedCredits &&
                   newer.payAsUsedCharged >= payAsUsedCharged && newer.holdCharge() >= holdCharge() &&
                   newer.reservedCredits - reservedCredits <= newer.authorizedCredits - authorizedCredits &&
                   (!customerChargeFinal || newer.customerChargeFinal) &&
                   (!terminationConfirmed || newer.terminationConfirmed);
    // Once set, a deadline must remain and can only stay or move earlier.
    if (deadline) {
        forward = forward && newer.deadline && *newer.deadline <= *deadline;
    }
    // A final charge is frozen: a later revision may not alter the state or the amounts compared
    // here.
    if (customerChargeFinal) {
        forward = forward && newer.state == state && newer.creditsCharged == creditsCharged &&
                  newer.analysisCharged == analysisCharged && newer.payAsUsedCharged == payAsUsedCharged &&
                  newer.authorizedCredits == authorizedCredits;
    }
    if (!forward) {
        throw FormatException(QStringLiteral("Billing status regressed"));
    }
    if (newer.walletRevision > walletRevision) {
        return newer;
    }
    // One revision stands for one snapshot, so a repeat under the same number must match in the
    // fields that can change. A difference is a conflict, since the revision cannot tell which is
    // later.
    const bool same = newer.authorizedCredits == authorizedCredits && newer.state == state &&
                      newer.creditsCharged == creditsCharged && newer.analysisCharged == analysisCharged &&
                      newer.payAsUsedCharged == payAsUsedCharged &&
                      newer.reservedCredits == reservedCredits && newer.releasedCredits == releasedCredits &&
                      newer.terminationConfirmed == terminationConfirmed && newer.deadline == deadline &&
                      newer.stopReason == stopReason;
    if (!same) {
        throw FormatException(QStringLiteral("Conflicting billing snapshot"));
    }
    return newer;
}

BillingWallet BillingWallet::fromJson(const Json& map) {
    const auto available = wire::integerAt(map, "available_credits", 0, kMax);
    // Checked but not kept: a wallet without a valid reserved amount is refused as a whole.
    const auto reserved = wire::integerAt(map, "reserved_credits", 0, kMax);
    const auto revision = wire::integerAt(map, "revision", 1, kMax);
    if (!available || !reserved || !revision) {
        throw FormatException(QStringLiteral("Invalid authoritative wallet snapshot"));
    }
    return BillingWallet{*available, *revision};
}

} // namespace velquin
