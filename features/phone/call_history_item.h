#pragma once

// One call of the signed-in user's history, as "/me/call-history" lists it
// and as a "call_ended" event announces it, with the texts a row shows.

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

namespace velquin {

class AppLocalizations;

struct CallHistoryItem {
    QString callSessionId;
    QString fromPhone;
    QString toPhone;
    QString direction = QStringLiteral("outbound");
    QString conversationType;
    qint64 durationSeconds = 0;
    QString status = QStringLiteral("initiated");
    // A UTC instant; a text without a zone was read as local time.
    QDateTime createdAt;

    // The snake-case keys of a history row. A value of the wrong kind or a
    // "created_at", "start_time" or "end_time" that is no ISO-8601 date-time
    // throws JsonTypeError. A row without "created_at" is dated now.
    static CallHistoryItem fromJson(const Json& row);
    // The row a "call_ended" event stands for: its "call_session_id" (not
    // "call_id"), "direction" empty and "status" "completed" when absent, and
    // "start_time" read leniently (now when absent or unreadable). A text key
    // holding another kind, or a "duration_seconds" that is no integer, throws.
    static CallHistoryItem fromCallEndedEvent(const Json& data);

    bool isInbound() const { return direction == QLatin1String("inbound"); }
    bool isMissed() const { return status == QLatin1String("missed"); }
    // The other party: the caller of an inbound call, else the called number.
    const QString& otherPartyNumber() const { return isInbound() ? fromPhone : toPhone; }

    // Empty for a call of no duration.
    QString formattedDuration(const AppLocalizations& l10n) const;
    QString conversationTypeName(const AppLocalizations& l10n) const;
    QString statusName(const AppLocalizations& l10n) const;

    bool operator==(const CallHistoryItem&) const = default;
};

} // namespace velquin
