/*
 * Turns the JSON of a call into an item and gives the texts that describe it. Both readers require
 * an object and fill absent keys with defaults, but they part on dates: a history row with an
 * unreadable date throws, while an event falls back to the current time. For the texts, a status
 * without a name of its own falls through to the conversation type, and a type without one to the
 * direction.
 */
#include "features/phone/call_history_item.h"

#include "core/i18n/formats.h"
#include "core/models/conversation_kind.h"
#include "core/navigation/app_destinations.h"
#include "core/utils/clock.h"
#include "core/utils/iso_date_time.h"
#include "l10n/app_localizations.h"

namespace velquin {

namespace {

// A present date-time key must hold an ISO-8601 text.
std::optional<QDateTime> strictDateTime(const Json& row, const char* key) {
    // The text is read on its own first, since an empty parse result alone could not tell an
    // absent key, which is fine, from a text such as "yesterday", which must throw.
    const std::optional<QString> text = wire::optTextAt(row, key);
    if (!text) {
        return std::nullopt;
    }
    std::optional<QDateTime> parsed = wire::dateTimeAt(row, key);
    if (!parsed) {
        throw JsonTypeError(std::string("call history: unreadable ") + key);
    }
    return parsed;
}

QString textOr(const Json& data, const char* key, const QString& fallback) {
    return wire::optTextAt(data, key).value_or(fallback);
}

} // namespace

CallHistoryItem CallHistoryItem::fromJson(const Json& row) {
    wire::requireObject(row, "call history row");
    CallHistoryItem item;
    item.callSessionId = textOr(row, "call_session_id", QString());
    item.fromPhone = textOr(row, "from_phone", QString());
    item.toPhone = textOr(row, "to_phone", QString());
    item.direction = textOr(row, "direction", QStringLiteral("outbound"));
    item.conversationType = textOr(row, "conversation_type", QString());
    item.durationSeconds = wire::optIntegerAt(row, "duration_seconds").value_or(0);
    item.status = textOr(row, "status", QStringLiteral("initiated"));
    (void)strictDateTime(row, "start_time");
    (void)strictDateTime(row, "end_time");
    // Of the three dates only this one is kept; the other two are read just for their check.
    item.createdAt = strictDateTime(row, "created_at").value_or(Clock::instance().now().toUTC());
    return item;
}

CallHistoryItem CallHistoryItem::fromCallEndedEvent(const Json& data) {
    wire::requireObject(data, "call_ended event");
    CallHistoryItem item;
    item.callSessionId = textOr(data, "call_session_id", QString());
    item.fromPhone = textOr(data, "from_phone", QString());
    item.toPhone = textOr(data, "to_phone", QString());
    // With no direction isInbound() is false, so the other party is then "to_phone" and the
    // fallback name is the outgoing one.
    item.direction = textOr(data, "direction", QString());
    item.conversationType = textOr(data, "conversation_type", QString());
    item.durationSeconds = wire::optIntegerAt(data, "duration_seconds").value_or(0);
    item.status = textOr(data, "status", QStringLiteral("completed"));
    (void)wire::optTextAt(data, "end_time");
    // Set before "start_time" is tried, so that an absent or unreadable start leaves the current
    // time in place.
    item.createdAt = Clock::instance().now().toUTC();
    if (const auto start = wire::optTextAt(data, "start_time")) {
        if (const auto parsed = parseIsoDateTime(start->trimmed())) {
            item.createdAt = parsed->instant.toDateTime();
        }
    }
    return item;
}

QString CallHistoryItem::formattedDuration(const AppLocalizations& l10n) const {
    return durationSeconds == 0 ? QString() : formatCompactDuration(l10n, durationSeconds);
}

QString CallHistoryItem::conversationTypeName(const AppLocalizations& l10n) const {
    const QString incoming = l10n.phoneActiveCallStatusIncoming();
    const QString outgoing = l10n.profileHistoryTypeOutgoingCall();
    const auto kind = conversationKindForType(conversationType);
    // A type that maps to no kind is named by direction alone.
    if (!kind) {
        return isInbound() ? incoming : outgoing;
    }
    switch (*kind) {
    case ConversationKind::outgoingCall:
        return outgoing;
    case ConversationKind::incomingCall:
        return incoming;
    case ConversationKind::missedCall:
        return l10n.callHistoryStatusMissed();
    case ConversationKind::voicemail:
        return l10n.callHistoryTypeVoicemail();
    case ConversationKind::campaignCall:
        return l10n.callHistoryTypeJobCall();
    case ConversationKind::aiAssistant:
        return firstRunCapabilityName(l10n, VelquinCapability::aiAssistant);
    case ConversationKind::aiReceptionist:
        return firstRunCapabilityName(l10n, VelquinCapability::aiReceptionist);
    case ConversationKind::recording:
        return firstRunCapabilityName(l10n, VelquinCapability::meetingRecorder);
    // These two kinds have no call name here and leave the switch for the direction's name below.
    case ConversationKind::textMessage:
    case ConversationKind::aiChat:
        break;
    }
    return isInbound() ? incoming : outgoing;
}

QString CallHistoryItem::statusName(const AppLocalizations& l10n) const {
    if (status == QLatin1String("completed")) {
        return l10n.callHistoryStatusCompleted();
    }
    if (status == QLatin1String("missed")) {
        return l10n.callHistoryStatusMissed();
    }
    if (status == QLatin1String("answered")) {
        return l10n.callHistoryStatusAnswered();
    }
    if (status == QLatin1String("initiated")) {
        return l10n.callHistoryStatusOngoing();
    }
    // Any other status is named by what the call was: an inbound call of status "busy" and an
    // unknown type reads as incoming.
    return conversationTypeName(l10n);
}

} // namespace velquin
