/*
 * Turns a conversation's raw JSON into what the interface shows for it, mainly a finished list
 * row. conversationRichRow brings the parts together: the kind gives the icon, the contacts cache
 * the name, the summary state the second line and the outcome the badge. The summary functions
 * also serve the conversation screen, so list and detail agree on what is pending or unavailable.
 * The rest maps type keys to labels and filters and flattens collected data into text pairs. Apart
 * from constant tables built on first use, nothing is kept between calls, and a missing field
 * leads to a fallback instead of an error.
 */
#include "features/conversations/conversation_rows.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/services/contact_info.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>

namespace velquin {

namespace {

// Lowercased so that comparisons with the lowercase keys ignore the wire's casing. Without text
// under the key the result is empty and matches none of them.
QString lowerText(const Json& map, const char* key) {
    return wire::text(wire::find(map, key)).value_or(QString()).toLower();
}

// Keeps the case as sent, so values read through it, such as the processing status and the
// outcome, must match exactly.
QString textOr(const Json& map, const char* key) {
    return wire::text(wire::find(map, key)).value_or(QString());
}

// The shimmering line under a summary still being written.
constexpr int kPendingLineWidth = 160;

// "+", a digit 1-9 and 6 to 14 more digits, once all but digits and "+" are gone.
bool looksLikePhoneNumber(const QString& actor) {
    static const QRegularExpression notDial(QStringLiteral("[^0-9+]"));
    static const QRegularExpression phone(QStringLiteral("^\\+?[1-9][0-9]{6,14}$"));
    QString digits = actor;
    // Only what is left counts, and the plus may be absent: "+1 (555) 010-0199" becomes
    // "+15550100199" and matches, "Room 12" becomes "12" and is too short, and a number starting
    // with 0 fails.
    digits.remove(notDial);
    return phone.match(digits).hasMatch();
}

} // namespace

// The order of the tests is the rule: the first match wins, with the special kinds ahead of plain
// calls. Type and provider count equally in a test, so an "inbound_calls" record from provider
// "voicemail" is a voicemail and not an incoming call.
std::optional<ConversationKind> conversationRowKind(const Json& conversation) {
    const QString type = lowerText(conversation, "conversation_type");
    const QString provider = lowerText(conversation, "Provider");
    const QString direction = lowerText(conversation, "Direction");
    if (type == u"voice_notes" || provider == u"recording")
        return ConversationKind::recording;
    if (type == u"voice_mail" || provider == u"voicemail")
        return ConversationKind::voicemail;
    if (type == u"ai_talk")
        return ConversationKind::aiAssistant;
    if (type == u"job_calls" || provider == u"job_call")
        return ConversationKind::campaignCall;
    if (type == u"inbound_ai_answered")
        return ConversationKind::aiReceptionist;
    // From here on just the three plain call types remain, so the direction has no say for other
    // types.
    if (type != u"outbound_calls" && type != u"inbound_calls" && type != u"pstn")
        return conversationKindForType(type);
    // Outgoing is tested first and therefore wins a conflict: "inbound_calls" with direction
    // "outbound" is outgoing, and so is "outbound_calls" with direction "inbound".
    if (direction == u"outbound" || type == u"outbound_calls")
        return ConversationKind::outgoingCall;
    if (direction == u"inbound" || type == u"inbound_calls")
        return ConversationKind::incomingCall;
    // Reached by "pstn" with a direction that is neither inbound nor outbound; the row then uses
    // its default icon.
    return std::nullopt;
}

// No type means no filter and reads as the "all" label. A key outside the seven gets the general
// filter label, so the result is usable for an unknown type too.
QString conversationTypeLabel(const AppLocalizations& t, const std::optional<QString>& type) {
    if (!type)
        return t.conversationsSwitcherAll();
    if (*type == u"ai_talk")
        return t.conversationTypeAiTalk();
    if (*type == u"inbound_ai_answered")
        return t.conversationTypeAiReceptionist();
    if (*type == u"job_calls")
        return t.conversationTypeJobCalls();
    if (*type == u"voice_notes")
        return t.conversationTypeVoiceNotes();
    if (*type == u"voice_mail")
        return t.conversationTypeVoicemail();
    if (*type == u"outbound_calls")
        return t.conversationTypeOutboundCalls();
    if (*type == u"inbound_calls")
        return t.conversationTypeInboundCalls();
    return t.activityFilter();
}

// Also the list that activitySourceType accepts: a key missing here is dropped there, even if the
// filter sheet offers a chip for it.
const std::vector<QString>& conversationFilterTypes() {
    static const std::vector<QString> types = {
        QStringLiteral("ai_talk"),       QStringLiteral("inbound_ai_answered"),
        QStringLiteral("job_calls"),     QStringLiteral("voice_notes"),
        QStringLiteral("voice_mail"),    QStringLiteral("outbound_calls"),
        QStringLiteral("inbound_calls"),
    };
    return types;
}

// Steps through none, ai_talk, inbound_ai_answered, job_calls and back to none. A type outside
// this round, such as voice_notes, goes to none as well.
std::optional<QString> nextShortcutType(const std::optional<QString>& type) {
    if (!type)
        return QStringLiteral("ai_talk");
    if (*type == u"ai_talk")
        return QStringLiteral("inbound_ai_answered");
    if (*type == u"inbound_ai_answered")
        return QStringLiteral("job_calls");
    return std::nullopt;
}

// Lets a source through as a filter only if it is a known type key: "voice_mail" comes back
// unchanged, while an unknown word gives no filter.
std::optional<QString> activitySourceType(const std::optional<QString>& source) {
    if (!source)
        return std::nullopt;
    const auto& types = conversationFilterTypes();
    if (std::find(types.begin(), types.end(), *source) != types.end())
        return source;
    return std::nullopt;
}

ConversationSummaryState conversationSummaryState(const Json& conversation) {
    // Summary text outranks the status, so a record still marked "processing" is ready once it has
    // text. Blank text does not count.
    if (!textOr(conversation, "TranscriptSummary").trimmed().isEmpty())
        return ConversationSummaryState::ready;
    const QString status = textOr(conversation, "processing_status");
    if (status == u"recording" || status == u"processing")
        return ConversationSummaryState::pending;
    // A missing or unlisted status ends here as none; the stop reason matters for "incomplete"
    // alone.
    if (status != u"incomplete")
        return ConversationSummaryState::none;
    static const QStringList billing = {
        QStringLiteral("call_billing_pending"),
        QStringLiteral("live_billing_pending"),
        QStringLiteral("transcription_billing_pending"),
        QStringLiteral("analysis_saved_unpublished"),
    };
    // An incomplete record with one of these four reasons is still expected to get its summary.
    // With another reason, or without one, it is unavailable.
    return billing.contains(textOr(conversation, "processing_stop_reason"))
               ? ConversationSummaryState::pending
               : ConversationSummaryState::unavailable;
}

QString conversationSummaryText(const Json& conversation, const AppLocalizations& t) {
    switch (conversationSummaryState(conversation)) {
    case ConversationSummaryState::ready:
        // Returned untrimmed, although the state was decided on the trimmed text.
        return textOr(conversation, "TranscriptSummary");
    case ConversationSummaryState::pending:
        return t.conversationSummaryInProgress();
    case ConversationSummaryState::unavailable:
        return t.conversationSummaryUnavailable();
    case ConversationSummaryState::none:
        break;
    }
    return t.dashboardScreenNoSummaryAvailable();
}

// An unknown or empty outcome ends in the neutral "other" style. conversationRichRow relies on
// this when it asks for the style of an empty outcome to size its placeholder badge.
OutcomeStyle outcomeStyle(const QString& outcome, const AppLocalizations& t) {
    if (outcome == u"appointment_booked")
        return {t.inboundOutcomeAppointmentBooked(), RichRowTone::success, icon_glyphs::calendarCheck};
    if (outcome == u"appointment_rescheduled")
        return {t.inboundOutcomeAppointmentRescheduled(), RichRowTone::neutral, icon_glyphs::calendarBlank};
    if (outcome == u"appointment_cancelled")
        return {t.inboundOutcomeAppointmentCancelled(), RichRowTone::warning, icon_glyphs::calendarRemove};
    if (outcome == u"ai_system_error")
        return {t.inboundOutcomeAISystemError(), RichRowTone::error, icon_glyphs::alertCircle};
    if (outcome == u"message_taken")
        return {t.inboundOutcomeMessageTaken(), RichRowTone::neutral, icon_glyphs::messageTextOutline};
    if (outcome == u"escalated")
        return {t.inboundOutcomeEscalated(), RichRowTone::warning, icon_glyphs::phoneOutgoing};
    if (outcome == u"caller_hung_up")
        return {t.inboundOutcomeCallerHungUp(), RichRowTone::neutral, icon_glyphs::phoneHangup};
    if (outcome == u"spam_dropped")
        return {t.inboundOutcomeSpamDropped(), RichRowTone::neutral, icon_glyphs::minusCircleOutline};
    return {t.inboundOutcomeOther(), RichRowTone::neutral, icon_glyphs::dotsHorizontal};
}

// Anything but a JSON object gives an empty list. Null members are skipped, so the result can be
// shorter than the object.
std::vector<std::pair<QString, QString>> parseCollectedData(const Json& value) {
    std::vector<std::pair<QString, QString>> out;
    if (!value.is_object())
        return out;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const Json& v = it.value();
        if (v.is_null())
            continue;
        QString text;
        if (v.is_string()) {
            text = qstr(v.get<std::string>());
        } else if (v.is_boolean()) {
            text = v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
        } else if (v.is_number_float()) {
            // The shortest form that reads back the same, with a point kept.
            text = qstr(v.dump());
            // A float written as "3" becomes "3.0", so it stays distinct from the integer 3; a
            // text with a point or an exponent is left alone.
            if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'E'))
                text += QStringLiteral(".0");
        } else {
            // Integers appear as digits; arrays and nested objects appear as their JSON text.
            text = qstr(v.dump());
        }
        out.emplace_back(qstr(it.key()), text);
    }
    return out;
}

// The contacts cache may be null, in which case the actor is shown as it came. The context widget
// serves the relative time format.
RichRow conversationRichRow(const QWidget* context, const AppLocalizations& t, const Json& conversation,
                            const ContactsCacheService* contacts, bool selected) {
    RichRow row;
    row.id = textOr(conversation, "ConversationId");
    row.title = textOr(conversation, "Title").trimmed();
    if (row.title.isEmpty())
        row.title = t.dashboardScreenConversationDefaultTitle();
    const std::optional<ConversationKind> kind = conversationRowKind(conversation);
    row.leadingIcon = kind ? conversationKindIcon(*kind) : conversationTypeIcon(QString());
    row.leadingIconTone = kind ? conversationKindTone(*kind) : AppIconTone::blue;

    const QString actor = textOr(conversation, "Actor").trimmed();
    QString contact;
    // "personal" in any casing is a marker and not a contact, so such a row carries the time
    // alone.
    if (!actor.isEmpty() && actor.compare(u"personal", Qt::CaseInsensitive) != 0) {
        // Only number-like actors are looked up; another actor text is already the name to show.
        // The isolation after it keeps a number's digits and plus in order within right-to-left
        // text.
        contact =
            contacts && looksLikePhoneNumber(actor) ? getContactInfo(actor, *contacts).displayName : actor;
        contact = PhoneNumberService::ltrIsolateIfNumber(contact);
    }
    QString time;
    // A missing or invalid date leaves the time empty, and the meta line then holds the contact
    // alone.
    if (const std::optional<QDateTime> at = wire::dateTimeAt(conversation, "CreatedAt"); at && at->isValid())
        time = formatRelativeListTime(context, *at);
    // Who and when on a line of their own under the title.
    if (!contact.isEmpty() && !time.isEmpty()) {
        row.meta = t.conversationActorAndTime(contact, time);
        // A narrow row shortens the name, never the time.
        row.metaCut = contact;
    } else {
        // With both parts missing the meta line is empty and is skipped in the spoken text below.
        row.meta = contact.isEmpty() ? time : contact;
    }

    const ConversationSummaryState state = conversationSummaryState(conversation);
    row.subtitle = conversationSummaryText(conversation, t);
    // A real summary and the "no summary" phrase may take two lines. Pending and unavailable keep
    // to one, next to their glyph.
    row.subtitleLines =
        state == ConversationSummaryState::ready || state == ConversationSummaryState::none ? 2 : 1;
    row.subtitleMuted = state != ConversationSummaryState::ready;
    if (state == ConversationSummaryState::pending) {
        row.subtitleGlyph = icon_glyphs::timerSand;
        row.pendingLineWidth = kPendingLineWidth;
    } else if (state == ConversationSummaryState::unavailable) {
        row.subtitleGlyph = icon_glyphs::alertCircleOutline;
    }

    const bool answered = lowerText(conversation, "conversation_type") == u"inbound_ai_answered";
    const QString outcome = textOr(conversation, "outcome");
    // Only calls answered by the AI receptionist carry an outcome badge. An outcome that has
    // arrived is shown even while the summary is still pending.
    if (answered && !outcome.isEmpty()) {
        const OutcomeStyle style = outcomeStyle(outcome, t);
        row.badges.push_back({style.label, style.tone, false});
    } else if (answered && state == ConversationSummaryState::pending) {
        // The outcome's place, the size of a badge, until it arrives.
        row.badges.push_back({outcomeStyle(QString(), t).label, RichRowTone::neutral, false, true});
    }
    row.trailing = RichRowTrailing::chevron;
    // The open conversation is shown by the row's background; its title
    // keeps the look of every other title.
    row.selected = selected;
    // Everything the row paints, in its reading order: title, contact and
    // time, summary (or its state), outcome; not the placeholder's words.
    QStringList heard{row.title};
    // Empty parts are left out so that the joined text has no stray commas. A new visible field of
    // the row has to be added here as well, or screen readers will miss it.
    if (!row.meta.isEmpty())
        heard << row.meta;
    if (!row.subtitle.isEmpty())
        heard << row.subtitle;
    for (const RichRowBadge& badge : row.badges)
        if (!badge.placeholder)
            heard << badge.text;
    row.accessibleText = heard.join(QStringLiteral(", "));
    return row;
}

} // namespace velquin
