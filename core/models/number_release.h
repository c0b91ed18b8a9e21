#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velquin {

// A rented number to release ("Original number purchase unavailable" otherwise).
class NumberReleaseTarget {
public:
    NumberReleaseTarget(QString phone, QString purchaseId);
    const QString& phone() const { return phone_; }
    const QString& purchaseId() const { return purchaseId_; }
    // The phone is one percent-encoded path segment, its plus sign included.
    QString path() const;
    QString schedulePath() const;

private:
    QString phone_;
    QString purchaseId_;
};

enum class NumberReleasePhase { draining, dispatched, confirmed, completed };
enum class RentalRetentionState { scheduled, reserved, restoring, awaitingActivation, releasing };
enum class NumberRestoreStatus { restored, slotRequired, awaitingActivation, releasing };

// Wire names and text forms ("NumberReleasePhase.draining").
QString wireName(NumberReleasePhase phase);
QString wireName(RentalRetentionState state);
QString wireName(NumberRestoreStatus status);
QString toString(NumberReleasePhase phase);
QString toString(RentalRetentionState state);
QString toString(NumberRestoreStatus status);
std::optional<NumberReleasePhase> numberReleasePhaseFromWire(const QString& name);
std::optional<RentalRetentionState> rentalRetentionStateFromWire(const QString& name);
std::optional<NumberRestoreStatus> numberRestoreStatusFromWire(const QString& name);

struct NumberRelease {
    QString purchaseId;
    QString releaseId;
    NumberReleasePhase phase = NumberReleasePhase::draining;

    // Throws FormatException "Unverified number release response".
    static NumberRelease fromJson(const Json& map, const NumberReleaseTarget& target);
};

// A release preview (no generation) or a confirmed schedule.
struct NumberReleaseSchedule {
    QString purchaseId;
    QString phone;
    // Kept exactly as sent, so it can be sent back unchanged.
    QString releaseAtText;
    QString previewVersion;
    QDateTime releaseAt;
    QDateTime slotReusableAt;
    std::optional<QString> generation;
    bool canKeep = false;

    // Throws FormatException "Unverified number release schedule".
    static NumberReleaseSchedule fromJson(const Json& map, const NumberReleaseTarget& target);
    // The schedule embedded in a profile number entry; nullopt when unusable.
    static std::optional<NumberReleaseSchedule> forProfile(const Json& map, const Json& phone,
                                                           const Json& purchaseId);

    bool isScheduled() const { return generation.has_value(); }
};

// The idempotency key of a restore: UUID v5 (URL namespace) of
// "velquin:did-restore:<purchase id>:<generation>".
QString numberRestoreKey(const QString& purchaseId, const QString& generation);

// True for text matching ^[a-zA-Z0-9_-]{1,128}$; false for anything else.
bool validNumberPurchaseId(const Json& value);
bool validNumberPurchaseId(const std::optional<QString>& value);

// "/profile?tab=2&purchase_id=<id, query-encoded>".
QString numberPurchaseLocation(const QString& purchaseId);

} // namespace velquin
