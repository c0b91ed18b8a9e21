/*
 * Turns stored and live conversation data into the rows, speaker sides, labels and time offsets
 * that a transcript shows. Stored turns come interleaved with tool activities by the timeline
 * builder, while live ones are merged here from the chunk buffer, the activity list and the line
 * still being spoken. Both paths end in the same row type, whose turn is a JSON object with the
 * same keys, so side, label and offset are read alike from either. The functions keep no state
 * between calls, and absent or malformed fields lead to fallbacks or empty results.
 */
#include "features/conversations/transcript_rules.h"

#include "features/conversations/conversation_detail_state.h"
#include "l10n/app_localizations.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace velquin {

namespace {

QString textOr(const Json& turn, const char* key, const QString& fallback) {
    return wire::textAt(turn, key).value_or(fallback);
}

// Conversion fails on an empty part or a fraction, so "1:" and "1.5:00" yield no offset instead of
// a rounded one.
std::optional<qint64> wholeNumber(const QString& part) {
    bool ok = false;
    const qint64 n = part.toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

} // namespace

// "75:03" splits into 75 and 3 and gives 75 * 60 + 3 = 4503. Exactly two parts are required, so
// "1:2:3" is refused, not read as hours.
std::optional<qint64> turnOffsetSeconds(const Json& turn) {
    const std::optional<QString> offset = wire::textAt(turn, "Offset");
    if (!offset)
        return std::nullopt;
    const QStringList parts = offset->split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<qint64> m = wholeNumber(parts[0]);
    const std::optional<qint64> s = wholeNumber(parts[1]);
    if (!m || !s)
        return std::nullopt;
    return *m * 60 + *s;
}

// Both divisions drop the remainder: 65999 ms gives 1 minute and 65 % 60 = 5 seconds, "01:05". The
// width of 2 is a minimum, so 100 minutes print in full. The result is a form that
// turnOffsetSeconds reads back.
QString formatOffsetMs(qint64 ms) {
    const qint64 minutes = ms / 60000;
    const qint64 seconds = (ms / 1000) % 60;
    return QStringLiteral("%1:%2")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

// The three known names keep their own spelling, since transcriptSide compares roles without
// regard to case. Other tags become a catalogue label, as "2" reads "Speaker 2" in English.
QString roleForLiveSpeaker(const QString& speaker, const AppLocalizations& catalogue) {
    if (speaker.isEmpty())
        return catalogue.transcriptSpeakerOtherParty();
    const QString lower = speaker.toLower();
    if (lower == QLatin1String("user") || lower == QLatin1String("assistant") ||
        lower == QLatin1String("model"))
        return speaker;
    return catalogue.conversationDetailSpeakerLabel(speaker);
}

// The range test keeps ASCII digits alone, so digits of other scripts are dropped along with signs
// and spaces: "+1 555 0100" becomes "15550100".
QString digitsOf(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits;
}

// "+15550100123" passes the first test with 11 digits starting with 1. "Agent 7" fails both,
// having one digit and exactly 7 characters. A number with a leading 0 can still pass through the
// second test when it is written in more than 7 characters.
bool looksLikePhoneNumber(const QString& role) {
    const QString digits = digitsOf(role);
    if (digits.size() >= 7 && digits.size() <= 15 && !digits.startsWith(QLatin1Char('0')))
        return true;
    return !digits.isEmpty() && role.size() > 7;
}

// A RawSpeaker, when present, replaces the role in the test for user names, so role "user" with
// raw speaker "2" is not the user. The number comparison still runs after either branch. It needs
// aiNumberDigits already reduced to digits, because the role is reduced the same way before the
// two are compared.
TranscriptSide transcriptSide(const Json& turn, const QString& aiNumberDigits) {
    const QString role = textOr(turn, "Role", QStringLiteral("unknown"));
    const QString lower = role.toLower();
    bool user = false;
    if (const std::optional<QString> raw = wire::textAt(turn, "RawSpeaker")) {
        const QString r = raw->toLower();
        user = r == QLatin1String("user") || r == QLatin1String("1") || r == QLatin1String("me");
    } else {
        user = lower == QLatin1String("user") || lower == QLatin1String("speaker 1") ||
               lower == QLatin1String("me");
    }
    // Both sides need digits: without them every role would match an empty number.
    if (!user && !aiNumberDigits.isEmpty()) {
        const QString digits = digitsOf(role);
        user = !digits.isEmpty() && digits == aiNumberDigits;
    }
    if (user)
        return TranscriptSide::user;
    if (lower == QLatin1String("assistant") || lower == QLatin1String("model") ||
        lower == QLatin1String("robot") || lower == QLatin1String("ivr"))
        return TranscriptSide::ai;
    return TranscriptSide::other;
}

// The side must come from transcriptSide for the same turn, because it settles the label before
// the role is looked at. Only the other side shows its role, a looked-up number or the other
// party's name.
QString transcriptSpeakerLabel(const Json& turn, TranscriptSide side, const AppLocalizations& catalogue,
                               const std::function<QString(const QString&)>& lookup) {
    if (side == TranscriptSide::user)
        return catalogue.transcriptSpeakerYou();
    if (side == TranscriptSide::ai)
        return catalogue.transcriptSpeakerAi();
    const QString role = textOr(turn, "Role", QStringLiteral("unknown"));
    if (role.trimmed().isEmpty() || role.toLower() == QLatin1String("unknown"))
        return catalogue.transcriptSpeakerOtherParty();
    // An empty std::function throws when called, so without a lookup the number is shown as it
    // stands.
    if (looksLikePhoneNumber(role) && lookup)
        return lookup(role);
    return role;
}

// The scan stops at the first offset past the position, so it counts on offsets that do not
// decrease. Entries that are no objects or have no readable offset are passed over but still
// counted, which keeps the result an index into the whole array. Before the first start there is
// none.
std::optional<int> findCurrentTurnIndex(const Json& transcript, qint64 positionSeconds) {
    if (!transcript.is_array())
        return std::nullopt;
    std::optional<int> current;
    for (size_t i = 0; i < transcript.size(); ++i) {
        const Json& turn = transcript[i];
        if (!turn.is_object())
            continue;
        const std::optional<qint64> offset = turnOffsetSeconds(turn);
        if (!offset)
            continue;
        if (positionSeconds < *offset)
            break;
        current = int(i);
    }
    return current;
}

std::vector<TranscriptRow> storedTranscriptRows(const Json& transcript, const Json& conversation) {
    std::vector<TranscriptRow> rows;
    for (TranscriptEntry& entry :
         buildTranscriptTimeline(transcript, TranscriptToolActivity::listFromConversation(conversation))) {
        TranscriptRow row;
        if (entry.activity) {
            row.kind = TranscriptRow::Kind::activity;
            // The key needs the activity's id, so it is built before the activity is moved out of
            // the entry.
            row.key = QStringLiteral("tool-") + entry.activity->id;
            row.activity = std::move(entry.activity);
        } else if (entry.line) {
            row.turn = std::move(*entry.line);
            row.index = entry.lineIndex;
        } else {
            continue;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Merges two ordered sequences, which relies on liveChunks being walked in ascending order. The
// activities are copied first because the state is const and they must be sorted.
std::vector<TranscriptRow> liveTranscriptRows(const ConversationDetailState& state,
                                              const AppLocalizations& catalogue, const QDateTime& now) {
    std::vector<TranscriptToolActivity> activities =
        state.liveActivities ? *state.liveActivities : std::vector<TranscriptToolActivity>{};
    // A stable sort keeps activities that follow the same turn in the order they had in the list.
    std::stable_sort(activities.begin(), activities.end(),
                     [](const auto& a, const auto& b) { return a.afterTurnOrder < b.afterTurnOrder; });
    std::vector<TranscriptRow> rows;
    size_t cursor = 0;
    const auto activityRow = [&](const TranscriptToolActivity& a) {
        TranscriptRow row;
        row.kind = TranscriptRow::Kind::activity;
        row.key = QStringLiteral("tool-") + a.id;
        row.activity = a;
        rows.push_back(std::move(row));
    };
    for (const auto& [order, live] : state.liveChunks) {
        // The strict comparison puts an activity with afterTurnOrder 2 behind turn 2: it is not
        // yet due at order 2 and is flushed before order 3.
        while (cursor < activities.size() && activities[cursor].afterTurnOrder < order)
            activityRow(activities[cursor++]);
        TranscriptRow row;
        row.turn = Json::object({{"RawSpeaker", sstr(live.speaker)},
                                 {"Role", sstr(roleForLiveSpeaker(live.speaker, catalogue))},
                                 {"Text", sstr(live.text)},
                                 {"Timestamp", sstr(live.timestamp.toUTC().toString(Qt::ISODateWithMs))}});
        // A start of 0 leaves Offset out, so turnOffsetSeconds finds none for that row.
        if (live.startMs > 0)
            row.turn["Offset"] = sstr(formatOffsetMs(live.startMs));
        row.key = QStringLiteral("live-final-") + QString::number(order);
        rows.push_back(std::move(row));
    }
    // Activities whose order is at or past the last final turn, or all of them when there are no
    // turns, are placed here.
    while (cursor < activities.size())
        activityRow(activities[cursor++]);
    // The pending line has neither key nor index, so the partial flag is what identifies it. Its
    // time falls back to now when no arrival was recorded.
    if (!state.pendingPartial.isEmpty()) {
        TranscriptRow row;
        row.turn = Json::object(
            {{"RawSpeaker", sstr(state.pendingSpeaker)},
             {"Role", sstr(roleForLiveSpeaker(state.pendingSpeaker, catalogue))},
             {"Text", sstr(state.pendingPartial)},
             {"Timestamp", sstr(state.pendingArrivedAt.value_or(now).toUTC().toString(Qt::ISODateWithMs))}});
        row.partial = true;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace velquin
