#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velquin {

// Where the result of one receptionist preview call lives.
class ReceptionistResultTarget {
public:
    // A request id of 1..128 letters, digits, ".", "_" or "-", neither "." nor ".."
    // ("Invalid original receptionist request").
    static ReceptionistResultTarget preview(const QString& requestId);

    const QString& requestId() const { return requestId_; }
    QString path() const;
    bool operator==(const ReceptionistResultTarget& other) const { return requestId_ == other.requestId_; }

private:
    explicit ReceptionistResultTarget(QString requestId) : requestId_(std::move(requestId)) {}
    QString requestId_;
};

// The credit authorisation the call started with.
struct ReceptionistOriginalAuthorization {
    QString reservationId;
    qint64 authorizedCredits = 0;
    qint64 initialMaxDurationSeconds = 0;
    qint64 originalDeadlineMicros = 0;

    QDateTime originalDeadline() const;
};

// What the receptionist saved about the call.
struct ReceptionistSavedOutcome {
    QString title;
    QString summary;
    QString confirmedOutcome;
    bool processingIncomplete = false;
};

struct ReceptionistResultSnapshot {
    QString agentId;
    QString service;
    std::optional<ReceptionistOriginalAuthorization> originalAuthorization;
    bool answered = false;
    bool humanAnswered = false;
    bool terminationConfirmed = false;
    bool reconciliationRequired = false;
    bool billingPendingAsRecorded = false;
    bool captureIncomplete = false;
    bool outcomeIncomplete = false;
    std::optional<QString> stopReason;
    std::optional<QString> failure;
    std::optional<ReceptionistSavedOutcome> outcome;

    static ReceptionistResultSnapshot fromJson(const Json& object, const QString& state);
    // The 19 values that make a final result what it is, in a fixed order.
    Json identity() const;
};

// The verified result of a preview call: pending, then one final state.
struct ReceptionistCallResult {
    ReceptionistResultTarget target;
    QString callId;
    qint64 revision = 0;
    QString state;
    std::optional<ReceptionistResultSnapshot> snapshot;

    static ReceptionistCallResult fromJson(const Json& body, const ReceptionistResultTarget& target,
                                           int httpStatus);

    bool pending() const { return state == QLatin1String("pending"); }
    // A pending result may advance; a final one can only be confirmed.
    ReceptionistCallResult accept(const ReceptionistCallResult& newer) const;
};

} // namespace velquin
