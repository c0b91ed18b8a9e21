#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velquin {

// The credit reservation the client asks about; checked on construction
// ("Original billing authorization unavailable").
class BillingReservationTarget {
public:
    BillingReservationTarget(qint64 reservedCredits, QString reservationId, QString sessionId,
                             std::optional<QString> service = std::nullopt);

    static bool validReservationId(const QString& text);
    // "ai_text", "sms" and "audio_upload" may hold nothing.
    static bool allowsZeroHold(const QString& service);

    qint64 reservedCredits() const { return reservedCredits_; }
    const QString& reservationId() const { return reservationId_; }
    const QString& sessionId() const { return sessionId_; }
    const std::optional<QString>& service() const { return service_; }
    QString path() const;

private:
    qint64 reservedCredits_;
    QString reservationId_;
    QString sessionId_;
    std::optional<QString> service_;
};

// One validated snapshot of a reservation. Credits are whole numbers up to 2^53 - 1.
struct BillingReservationStatus {
    BillingReservationTarget target;
    QString sessionId;
    QString service;
    QString state;
    qint64 walletRevision = 0;
    qint64 authorizedCredits = 0;
    qint64 initialAuthorizedCredits = 0;
    std::optional<qint64> holdCeilingCredits;
    qint64 reservedCredits = 0;
    qint64 creditsCharged = 0;
    qint64 analysisCharged = 0;
    qint64 payAsUsedCharged = 0;
    qint64 releasedCredits = 0;
    bool customerChargeFinal = false;
    bool terminationConfirmed = false;
    QString priceVersion;
    std::optional<QDateTime> deadline;
    std::optional<QString> stopReason;

    // Shape and identity: "Unverified billing status"; arithmetic: "Inconsistent billing accounting".
    static BillingReservationStatus fromJson(const Json& map, const BillingReservationTarget& target);

    // The charge taken from the hold.
    qint64 holdCharge() const { return creditsCharged - analysisCharged - payAsUsedCharged; }

    // The snapshot to keep once newer arrived: stale ones are ignored, a
    // reservation only moves forward, and two accounts at one revision conflict.
    BillingReservationStatus accept(const BillingReservationStatus& newer) const;
};

// The authoritative prepaid wallet ("Invalid authoritative wallet snapshot").
struct BillingWallet {
    qint64 availableCredits = 0;
    qint64 revision = 0;

    static BillingWallet fromJson(const Json& map);
};

} // namespace velquin
