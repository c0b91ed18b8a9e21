#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velquin {

// The budget the service grants one call. It only ever shrinks or stops.
struct CallBudget {
    QString callId;
    // Empty for a budget that is a shared limit only.
    QString reservationId;
    std::optional<QString> sharedSessionId;
    std::optional<QString> accountingSessionId;
    qint64 reservedCredits = 0;
    qint64 maxDurationSeconds = 0;
    QDateTime deadline;
    bool recordingBudgeted = false;
    std::optional<QString> stopReason;

    // nullopt when the map carries no budget; FormatException on a malformed one.
    static std::optional<CallBudget> fromJson(const Json& map);

    bool isStopped() const { return stopReason && !stopReason->isEmpty(); }
    // A stopped budget keeps its first reason.
    CallBudget stopped(const QString& reason) const;
    // The budget after a live budget event; *this when the event does not apply.
    CallBudget applyEvent(const Json& event) const;

    // Same call, reservation, credits, maximum and deadline.
    bool sameBudget(const CallBudget& other) const;
};

} // namespace velquin
