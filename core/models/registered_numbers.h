#pragma once

// The answer of "/me/numbers": the account's personal and rented numbers and
// its number slots, with the slot arithmetic every number screen uses.

#include "core/models/number_release.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;

// What the service keeps of a rented number whose rental ended or is being restored.
struct RentalRetention {
    RentalRetentionState state = RentalRetentionState::scheduled;
    // The retention's current cycle; a restore must quote it.
    std::optional<QString> generation;
    // Kept only when the text names its zone.
    std::optional<QDateTime> coverageEndsAt;
    std::optional<QDateTime> restoreBy;
    std::optional<QDateTime> activatesAt;
    // "can_restore" true, a generation, and neither releasing nor awaiting activation.
    bool canRestore = false;

    bool operator==(const RentalRetention&) const = default;

    // None unless the value is an object with a known "state"; never throws.
    static std::optional<RentalRetention> parse(const Json& value);
};

struct ProfileRegisteredNumber {
    QString label;
    // The identity the number endpoints take.
    QString number;
    QString countryCode;
    bool isPrimary = false;
    // "verified", "pending", "releasing", "released", ...
    QString status = QStringLiteral("verified");
    QString outboundStatus = QStringLiteral("none");
    bool isPurchasedDid = false;
    std::optional<QString> phoneE164;
    // The rental (purchase) of a rented number.
    std::optional<QString> purchaseId;
    std::optional<QString> releaseStatus;
    // A schedule that fails its checks is left out, not an error.
    std::optional<NumberReleaseSchedule> releaseSchedule;
    std::optional<RentalRetention> rentalRetention;
    // Absent from the answer is eligible; any value but a boolean is not.
    bool prepaidCallerEligible = true;

    // Throws JsonTypeError for a value of the wrong JSON type.
    static ProfileRegisteredNumber fromJson(const Json& map);

    bool isReleasing() const;
    bool isOutboundVerified() const;
    // Only these may be the caller id.
    bool isOutboundEligible() const;
    // Verified for outbound calls but not usable as a prepaid caller id.
    bool isPrepaidCallerBlocked() const;
    bool isHeldRentedNumber() const;
    // The label, or the catalogue's default label.
    QString displayLabel(const AppLocalizations& l10n) const;
};

struct RegisteredNumbersData {
    std::vector<ProfileRegisteredNumber> registeredNumbers;
    QString userId;
    QString name;
    qint64 phoneLimit = 1;
    qint64 outboundLimit = 1;
    qint64 didLimit = 0;
    qint64 didCount = 0;
    // As the service states it; absent falls back to the computed value.
    std::optional<qint64> didOrderableSlots;
    qint64 didCoolingSlots = 0;
    std::optional<QDateTime> didNextSlotAvailableAt;
    bool didPurchaseAvailabilityUnavailable = false;
    qint64 failedRentalAttemptsThisMonth = 0;

    // Throws JsonTypeError for a value of the wrong JSON type, here or in a number.
    static RegisteredNumbersData fromJson(const Json& map);

    bool hasRegisteredNumbers() const { return !registeredNumbers.empty(); }
    // Numbers that are not rented, whatever their status.
    qint64 nonDIDCount() const;
    qint64 heldRentedNumberCount() const;
    bool ownsNumber() const;
    // Free places for personal numbers, 0 to 99.
    qint64 remainingOutboundSlots() const;
    bool canAddMore() const { return remainingOutboundSlots() > 0; }
    // The service's orderable slots unchanged, else the computed ones, 0 to 99.
    qint64 remainingDIDSlots() const;
    bool canBuyDID() const { return remainingDIDSlots() > 0; }
    // Slots exist but this month's failed orders used them up.
    bool attemptLimitedThisMonth() const;
};

} // namespace velquin
