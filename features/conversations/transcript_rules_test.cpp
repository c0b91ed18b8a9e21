/*
 * Checks the transcript rules through their public functions, from single turns up to whole row
 * lists. Table rows and loops run under a scoped trace, so a failure names its case. Side and
 * label are tested as a pair, with the computed side passed on to the label as the view does. The
 * row tests reduce each result to a list of keys or indexes, so order, omissions and extra rows
 * are all caught by one comparison.
 */
#include "features/conversations/transcript_rules.h"

#include "features/conversations/conversation_detail_state.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

#include <vector>

namespace velquin {
namespace {

AppLocalizations english() {
    return lookupAppLocalizations(AppLocale{});
}

// Builds a turn whose values are all strings. A case that needs another JSON type has to build its
// object directly.
Json turn(std::initializer_list<std::pair<const char*, const char*>> fields) {
    Json t = Json::object();
    for (const auto& [k, v] : fields)
        t[k] = v;
    return t;
}

TEST(TranscriptRulesTest, SideAndLabelOfEachSpeaker) {
    const AppLocalizations t = english();
    // Knows one number as a contact and gives every other the same display form, so the expected
    // label shows whether the lookup was used.
    const auto lookup = [](const QString& number) {
        return number == QStringLiteral("+15550100123") ? QStringLiteral("Bob")
                                                        : QStringLiteral("(555) 010-0999");
    };
    // The label is the final text expected after the lookup, and an empty aiDigits stands for an
    // AI number that is not known.
    struct Row {
        const char* name;
        Json turn;
        QString aiDigits;
        TranscriptSide side;
        QString label;
    };
    const std::vector<Row> rows = {
        {"raw speaker 1 with role speaker 1",
         turn({{"Role", "speaker 1"}, {"RawSpeaker", "1"}}),
         {},
         TranscriptSide::user,
         t.transcriptSpeakerYou()},
        {"role speaker 1 without a raw speaker",
         turn({{"Role", "Speaker 1"}}),
         {},
         TranscriptSide::user,
         t.transcriptSpeakerYou()},
        {"the raw speaker decides over the role",
         turn({{"Role", "user"}, {"RawSpeaker", "2"}}),
         {},
         TranscriptSide::other,
         QStringLiteral("user")},
        {"me", turn({{"Role", "ME"}}), {}, TranscriptSide::user, t.transcriptSpeakerYou()},
        {"assistant", turn({{"Role", "assistant"}}), {}, TranscriptSide::ai, t.transcriptSpeakerAi()},
        {"ivr", turn({{"Role", "IVR"}}), {}, TranscriptSide::ai, t.transcriptSpeakerAi()},
        {"no role", Json::object(), {}, TranscriptSide::other, t.transcriptSpeakerOtherParty()},
        {"blank role", turn({{"Role", "  "}}), {}, TranscriptSide::other, t.transcriptSpeakerOtherParty()},
        {"a name", turn({{"Role", "Dr. Who"}}), {}, TranscriptSide::other, QStringLiteral("Dr. Who")},
        {"a contact's number",
         turn({{"Role", "+15550100123"}}),
         {},
         TranscriptSide::other,
         QStringLiteral("Bob")},
        {"an unknown number",
         turn({{"Role", "+15550100999"}}),
         {},
         TranscriptSide::other,
         QStringLiteral("(555) 010-0999")},
        {"the user's AI number", turn({{"Role", "+1 555 0100"}}), QStringLiteral("15550100"),
         TranscriptSide::user, t.transcriptSpeakerYou()},
        // Without digits a role must not match: else every speaker would be the user.
        {"a role without digits with an AI number", turn({{"Role", "Alice"}}), QStringLiteral("15550100"),
         TranscriptSide::other, QStringLiteral("Alice")},
        {"a short code is no number",
         turn({{"Role", "Agent 7"}}),
         {},
         TranscriptSide::other,
         QStringLiteral("Agent 7")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The computed side, not the expected one, feeds the label, so a wrong side can fail both
        // checks of a row.
        const TranscriptSide side = transcriptSide(row.turn, row.aiDigits);
        EXPECT_EQ(side, row.side);
        EXPECT_EQ(transcriptSpeakerLabel(row.turn, side, t, lookup), row.label);
    }
}

TEST(TranscriptRulesTest, OffsetsReadOnlyAsTwoWholeNumbers) {
    EXPECT_EQ(turnOffsetSeconds(turn({{"Offset", "0:58"}})), 58);
    // Minutes are not carried into hours, so 75 is accepted as it stands.
    EXPECT_EQ(turnOffsetSeconds(turn({{"Offset", "75:03"}})), 75 * 60 + 3);
    // In turn: too many parts, no colon, an empty second half, an empty first half, a fraction,
    // and an empty string that splits into a single part.
    for (const char* bad : {"1:2:3", "abc", "1:", ":5", "1.5:00", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(turnOffsetSeconds(turn({{"Offset", bad}})));
    }
    // An Offset stored as a number is not text and so counts as absent.
    EXPECT_FALSE(turnOffsetSeconds(Json{{"Offset", 58}}));
    EXPECT_EQ(formatOffsetMs(65000), QStringLiteral("01:05"));
    EXPECT_EQ(formatOffsetMs(6000000), QStringLiteral("100:00"));
}

TEST(TranscriptRulesTest, CurrentTurnIsTheLastThatHasStarted) {
    // The five entries hold offsets of 0, 58 and 65 seconds at indexes 0, 3 and 4. The string and
    // the unreadable offset between them must be skipped without shifting the later indexes.
    const Json transcript = Json::array({turn({{"Offset", "0:00"}}), "not a turn", turn({{"Offset", "bad"}}),
                                         turn({{"Offset", "0:58"}}), turn({{"Offset", "1:05"}})});
    // At 60 the scan has passed 58 and stops at 65, which leaves index 3. At exactly 65 the last
    // turn counts as started.
    EXPECT_EQ(findCurrentTurnIndex(transcript, 60), 3);
    EXPECT_EQ(findCurrentTurnIndex(transcript, 0), 0);
    EXPECT_EQ(findCurrentTurnIndex(transcript, 65), 4);
    // A position before the first offset gives no turn, and a null document is not an array and
    // gives none either.
    EXPECT_FALSE(findCurrentTurnIndex(Json::array({turn({{"Offset", "0:10"}})}), 5));
    EXPECT_FALSE(findCurrentTurnIndex(Json(), 5));
}

TEST(TranscriptRulesTest, LiveRowsPlaceActivitiesAfterTheirTurn) {
    const AppLocalizations t = english();
    ConversationDetailState state;
    // The start of 0 here and the 65000 below exercise both branches for the Offset field, checked
    // near the end of the test.
    state.liveChunks[1] = {QStringLiteral("Hello"), QStringLiteral("user"), 0,
                           QDateTime::currentDateTimeUtc()};
    state.liveChunks[2] = {QStringLiteral("Hi"), QStringLiteral("2"), 65000, QDateTime::currentDateTimeUtc()};
    state.liveChunks[3] = {QStringLiteral("Bye"), QStringLiteral("assistant"), 0,
                           QDateTime::currentDateTimeUtc()};
    TranscriptToolActivity between;
    between.id = QStringLiteral("a");
    between.afterTurnOrder = 2;
    TranscriptToolActivity late;
    late.id = QStringLiteral("b");
    late.afterTurnOrder = 7;
    // The list is handed over with the later activity first, so the expected order can only come
    // from the sort.
    state.liveActivities = std::make_shared<const std::vector<TranscriptToolActivity>>(
        std::vector<TranscriptToolActivity>{late, between});
    state.pendingPartial = QStringLiteral("and then");
    const std::vector<TranscriptRow> rows = liveTranscriptRows(state, t, QDateTime::currentDateTimeUtc());
    std::vector<QString> keys;
    for (const TranscriptRow& r : rows)
        keys.push_back(r.partial ? QStringLiteral("partial") : r.key);
    // Activity "a" follows turn 2 and so precedes turn 3. Activity "b" waits for order 7, which
    // does not occur, and lands after the last final turn but before the partial line.
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("live-final-1"), QStringLiteral("live-final-2"),
                                          QStringLiteral("tool-a"), QStringLiteral("live-final-3"),
                                          QStringLiteral("tool-b"), QStringLiteral("partial")}));
    EXPECT_EQ(wire::textAt(rows[1].turn, "Role"), QStringLiteral("Speaker 2"));
    EXPECT_EQ(wire::textAt(rows[1].turn, "Offset"), QStringLiteral("01:05"));
    EXPECT_FALSE(wire::has(rows[0].turn, "Offset"));
    // The partial line's empty speaker reads as the other party.
    EXPECT_EQ(wire::textAt(rows.back().turn, "Role"), t.transcriptSpeakerOtherParty());
    EXPECT_FALSE(rows.back().index);
}

TEST(TranscriptRulesTest, StoredRowsPutAnActivityBetweenTheTurnsAroundIt) {
    // The bare 7 is no turn and gets no row, yet the turn behind it must keep index 2.
    const Json transcript = Json::array(
        {turn({{"Role", "user"}, {"Offset", "0:10"}}), 7, turn({{"Role", "assistant"}, {"Offset", "0:45"}})});
    const Json conversation = {
        {"Transcript", transcript},
        {"ToolActivity", Json::array({{{"id", "early"}, {"kind", "web_search"}, {"offset_ms", 30000}},
                                      {{"id", "late"}, {"kind", "web_search"}, {"offset_ms", 90000}}})}};
    const std::vector<TranscriptRow> rows = storedTranscriptRows(transcript, conversation);
    std::vector<QString> order;
    // Turns are listed by index and activities by key. A turn row that lost its index would show
    // up as "-1".
    for (const TranscriptRow& r : rows)
        order.push_back(r.kind == TranscriptRow::Kind::activity ? r.key
                                                                : QString::number(r.index.value_or(-1)));
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("0"), QStringLiteral("tool-early"),
                                           QStringLiteral("2"), QStringLiteral("tool-late")}));
}

} // namespace
} // namespace velquin
