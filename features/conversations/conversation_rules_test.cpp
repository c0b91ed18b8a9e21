// The list's rules that need no window: kinds, summaries, outcomes,
// collected data, the contact check, the header's one-line rule and the anchor.
#include "core/constants/icon_glyphs.h"
#include "features/conversations/activity_header.h"
#include "features/conversations/activity_list_anchor.h"
#include "features/conversations/conversation_filter_sheet.h"
#include "features/conversations/conversation_rows.h"
#include "features/conversations/first_use_checks.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// The table runs from the stronger signs to the weaker. A "recording" provider wins over the type
// "ai_talk", "job_call" wins over "pstn", and a direction of "outbound" wins over the type
// "inbound_calls".
TEST(ConversationRows, KindFollowsTypeProviderAndDirection) {
    struct Row {
        Json conversation;
        std::optional<ConversationKind> kind;
    };
    // Mixed case such as "Voice_Notes" or "Outbound" must give the same kind as lower case. The
    // last row holds a number as its type, which must read as no kind and not as an error.
    const std::vector<Row> rows = {
        {{{"conversation_type", "Voice_Notes"}}, ConversationKind::recording},
        {{{"Provider", "recording"}, {"conversation_type", "ai_talk"}}, ConversationKind::recording},
        {{{"Provider", "VoiceMail"}}, ConversationKind::voicemail},
        {{{"conversation_type", "ai_talk"}}, ConversationKind::aiAssistant},
        {{{"Provider", "job_call"}, {"conversation_type", "pstn"}}, ConversationKind::campaignCall},
        {{{"conversation_type", "inbound_ai_answered"}}, ConversationKind::aiReceptionist},
        {{{"conversation_type", "pstn"}, {"Direction", "Outbound"}}, ConversationKind::outgoingCall},
        {{{"conversation_type", "pstn"}, {"Direction", "inbound"}}, ConversationKind::incomingCall},
        {{{"conversation_type", "pstn"}}, std::nullopt},
        {{{"conversation_type", "inbound_calls"}, {"Direction", "outbound"}}, ConversationKind::outgoingCall},
        {{{"conversation_type", "outbound_calls"}}, ConversationKind::outgoingCall},
        {{{"conversation_type", "made_up"}}, std::nullopt},
        {{{"conversation_type", 5}}, std::nullopt},
    };
    // A failing row prints its own JSON, which tells it apart from the others of the table.
    for (const Row& row : rows)
        EXPECT_EQ(conversationRowKind(row.conversation), row.kind) << row.conversation.dump();
}

// The state and the text are checked together for each conversation, because the list shows the
// one beside the other and they must agree.
TEST(ConversationRows, SummaryStateAndTextInTheirOrder) {
    // The English texts are created directly, so no window or chosen language is needed.
    const AppLocalizationsEn t;
    struct Row {
        Json conversation;
        ConversationSummaryState state;
        QString text;
    };
    // A summary with words in it wins even while the status is "processing", and its outer spaces
    // stay. One made of blanks counts as missing, so the status decides. For "incomplete" the stop
    // reason decides: "live_billing_pending" still waits, while "caller_hung_up" gives up. Any
    // other case here, including an empty object, has no summary.
    const std::vector<Row> rows = {
        {{{"TranscriptSummary", " Booked a table "}, {"processing_status", "processing"}},
         ConversationSummaryState::ready,
         QStringLiteral(" Booked a table ")},
        {{{"TranscriptSummary", "Conversation in progress..."}},
         ConversationSummaryState::ready,
         QStringLiteral("Conversation in progress...")},
        {{{"TranscriptSummary", "   "}, {"processing_status", "recording"}},
         ConversationSummaryState::pending,
         t.conversationSummaryInProgress()},
        {{{"processing_status", "incomplete"}, {"processing_stop_reason", "live_billing_pending"}},
         ConversationSummaryState::pending,
         t.conversationSummaryInProgress()},
        {{{"processing_status", "incomplete"}, {"processing_stop_reason", "caller_hung_up"}},
         ConversationSummaryState::unavailable,
         t.conversationSummaryUnavailable()},
        {{{"processing_status", "done"}},
         ConversationSummaryState::none,
         t.dashboardScreenNoSummaryAvailable()},
        {Json::object(), ConversationSummaryState::none, t.dashboardScreenNoSummaryAvailable()},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(conversationSummaryState(row.conversation), row.state) << row.conversation.dump();
        EXPECT_EQ(conversationSummaryText(row.conversation, t), row.text) << row.conversation.dump();
    }
}

// Three rows built without a widget and without contacts, which shows that the row can be made
// with both of them null.
TEST(ConversationRows, TheRowShowsTitleContactTimeAndTheOutcomeOfAnsweredCalls) {
    const AppLocalizationsEn t;
    // Each fallback is met at once: a title of blanks gives the default title, and the actor
    // "PERSONAL" is not a name to show. With no time either, the meta line stays empty.
    RichRow row = conversationRichRow(nullptr, t,
                                      {{"ConversationId", "c1"},
                                       {"Title", "  "},
                                       {"Actor", "PERSONAL"},
                                       {"conversation_type", "inbound_ai_answered"},
                                       {"outcome", "appointment_booked"}},
                                      nullptr, false);
    EXPECT_EQ(row.title, t.dashboardScreenConversationDefaultTitle());
    EXPECT_TRUE(row.meta.isEmpty() && row.trailingText.isEmpty() && row.chips.empty())
        << "a personal actor and no time show no meta line";
    // The badge is read by index below, so a row without one must stop the test here.
    ASSERT_EQ(row.badges.size(), 1u);
    EXPECT_EQ(row.badges[0].text, t.inboundOutcomeAppointmentBooked());
    EXPECT_EQ(row.badges[0].tone, RichRowTone::success);

    // The outcome is the same as before but the conversation has no type, so the badge must go.
    row = conversationRichRow(nullptr, t, {{"Actor", "Dr Who"}, {"outcome", "appointment_booked"}}, nullptr,
                              false);
    EXPECT_EQ(row.meta, QStringLiteral("Dr Who"));
    EXPECT_TRUE(row.chips.empty()) << "the contact is on the meta line, not a chip";
    EXPECT_TRUE(row.badges.empty()) << "only answered calls carry the outcome";

    row = conversationRichRow(nullptr, t, {{"Actor", "Dr Who"}, {"CreatedAt", "2026-01-02T09:30:00Z"}},
                              nullptr, true);
    // Only the start of the line is compared, up to the separating dot, because the wording of the
    // time is not this test's concern.
    EXPECT_TRUE(row.meta.startsWith(QStringLiteral("Dr Who \u00b7 "))) << row.meta.toStdString();
    EXPECT_TRUE(row.trailingText.isEmpty()) << "the time is on the meta line, not at the title's end";
    EXPECT_TRUE(row.selected && !row.emphasized) << "the open row is marked by its background only";
}

// The row's look by its state: the kind's own icon colour, a muted summary
// with its glyph unless ready, the pending line, and the outcome's
// shimmering place on a receptionist call still being summarised.
TEST(ConversationRows, KindColourSummaryStateAndTheOutcomePlaceholder) {
    const AppLocalizationsEn t;
    // One conversation and the look expected for it. The last field holds the complete list of
    // badges, so an extra badge fails as well as a missing one.
    struct Case {
        const char* name;
        Json conversation;
        AppIconTone tone;
        bool muted;
        // No value means that no glyph stands before the summary, which holds for a ready summary
        // and also for a conversation that has none.
        std::optional<char16_t> glyph;
        int pendingLine;
        std::vector<RichRowBadge> badges;
    };
    // The three receptionist cases belong together. While the summary is pending and no outcome is
    // known, a placeholder badge keeps the place; a known outcome replaces it at once; a ready
    // summary without an outcome leaves no badge at all. The other kinds show none even while
    // pending.
    const std::vector<Case> cases = {
        {"assistant, ready",
         {{"conversation_type", "ai_talk"}, {"TranscriptSummary", "Booked"}},
         AppIconTone::violet,
         false,
         std::nullopt,
         0,
         {}},
        {"recording, pending",
         {{"conversation_type", "voice_notes"}, {"processing_status", "recording"}},
         AppIconTone::rose,
         true,
         icon_glyphs::timerSand,
         160,
         {}},
        {"call task, unavailable",
         {{"conversation_type", "job_calls"},
          {"processing_status", "incomplete"},
          {"processing_stop_reason", "caller_hung_up"}},
         AppIconTone::amber,
         true,
         icon_glyphs::alertCircleOutline,
         0,
         {}},
        {"no kind, no summary",
         {{"conversation_type", "pstn"}},
         AppIconTone::blue,
         true,
         std::nullopt,
         0,
         {}},
        {"receptionist, pending, no outcome yet",
         {{"conversation_type", "inbound_ai_answered"}, {"processing_status", "recording"}},
         AppIconTone::blue,
         true,
         icon_glyphs::timerSand,
         160,
         {{t.inboundOutcomeOther(), RichRowTone::neutral, false, true}}},
        {"receptionist, pending, outcome known",
         {{"conversation_type", "inbound_ai_answered"},
          {"processing_status", "recording"},
          {"outcome", "message_taken"}},
         AppIconTone::blue,
         true,
         icon_glyphs::timerSand,
         160,
         {{t.inboundOutcomeMessageTaken(), RichRowTone::neutral, false, false}}},
        {"receptionist, ready, no outcome",
         {{"conversation_type", "inbound_ai_answered"}, {"TranscriptSummary", "Took a message"}},
         AppIconTone::blue,
         false,
         std::nullopt,
         0,
         {}},
    };
    for (const Case& c : cases) {
        // The case's name is added to each failure in this round of the loop, since the checks
        // themselves do not say which row they looked at.
        SCOPED_TRACE(c.name);
        const RichRow row = conversationRichRow(nullptr, t, c.conversation, nullptr, false);
        EXPECT_EQ(row.leadingIconTone, c.tone);
        EXPECT_EQ(row.subtitleMuted, c.muted);
        EXPECT_EQ(row.subtitleGlyph, c.glyph);
        EXPECT_EQ(row.pendingLineWidth, c.pendingLine);
        EXPECT_EQ(row.badges, c.badges);
        // The placeholder badge carries the "other" label as its text. A reader that spoke it
        // would announce an outcome that is not known yet.
        const QString heard = richRowAccessibleText(row);
        EXPECT_FALSE(heard.contains(t.inboundOutcomeOther())) << "the placeholder is not read out";
        // A reader hears what the row paints: the summary or its state, and the outcome.
        EXPECT_FALSE(row.subtitle.isEmpty());
        EXPECT_TRUE(heard.contains(row.subtitle)) << heard.toStdString();
        // Placeholders are skipped because the check above wants them silent, while every real
        // badge must be heard.
        for (const RichRowBadge& badge : row.badges) {
            if (!badge.placeholder) {
                EXPECT_TRUE(heard.contains(badge.text)) << heard.toStdString();
            }
        }
    }
}

// "Appointment_Booked" differs from a known code only by its capitals and must still fall to the
// "other" label in the neutral tone, just like an empty or a new code.
TEST(ConversationRows, OutcomesMatchCaseExactly) {
    const AppLocalizationsEn t;
    EXPECT_EQ(outcomeStyle(QStringLiteral("escalated"), t).tone, RichRowTone::warning);
    EXPECT_EQ(outcomeStyle(QStringLiteral("ai_system_error"), t).tone, RichRowTone::error);
    for (const char* other : {"Appointment_Booked", "", "something_new"}) {
        const OutcomeStyle style = outcomeStyle(QString::fromLatin1(other), t);
        EXPECT_EQ(style.label, t.inboundOutcomeOther()) << other;
        EXPECT_EQ(style.tone, RichRowTone::neutral) << other;
    }
}

TEST(ConversationRows, CollectedDataKeepsNumbersAsWritten) {
    // The JSON objects of this client keep their keys sorted.
    const Json data =
        Json::parse(R"({"urgency":"high","zip":null,"count":2.0,"n":3,"ok":true,"tags":["a"]})");
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("count"), QStringLiteral("2.0")},
        {QStringLiteral("n"), QStringLiteral("3")},
        {QStringLiteral("ok"), QStringLiteral("true")},
        {QStringLiteral("tags"), QStringLiteral("[\"a\"]")},
        {QStringLiteral("urgency"), QStringLiteral("high")},
    };
    // The order counts too, as the result is a list of pairs and not a map. "zip" is null and so
    // has no pair, and the array under "tags" comes out as its JSON text.
    EXPECT_EQ(parseCollectedData(data), expected);
    // Null, a list and a plain text are not objects, so they give no pairs and must not throw.
    for (const Json& none : {Json(nullptr), Json::array(), Json("text")})
        EXPECT_TRUE(parseCollectedData(none).empty()) << none.dump();
}

// Covers how the filters change: the header's shortcut, the source taken from a location, and the
// rule that contact and type replace each other.
TEST(ConversationFilters, TheShortcutCyclesAndSourcesAreTheSevenTypes) {
    std::optional<QString> type;
    std::vector<std::optional<QString>> seen;
    // Four steps starting from none go once round the cycle and end at none again, so both the
    // order and the return are proved.
    for (int i = 0; i < 4; ++i) {
        type = nextShortcutType(type);
        seen.push_back(type);
    }
    EXPECT_EQ(seen, (std::vector<std::optional<QString>>{QStringLiteral("ai_talk"),
                                                         QStringLiteral("inbound_ai_answered"),
                                                         QStringLiteral("job_calls"), std::nullopt}));
    // "voice_notes" is a type the list can be filtered by, yet it is outside the shortcut's cycle,
    // so the next step clears it.
    EXPECT_EQ(nextShortcutType(QStringLiteral("voice_notes")), std::nullopt);
    EXPECT_EQ(activitySourceType(QStringLiteral("voice_mail")), QStringLiteral("voice_mail"));
    EXPECT_EQ(activitySourceType(QStringLiteral("sms_inbound")), std::nullopt);

    // The result is a pair with the contact first and the type second. Choosing the contact
    // already set empties both, and choosing a type leaves the contact empty.
    ConversationsState state;
    state.actorFilter = QStringLiteral("+15550100");
    EXPECT_EQ(filterAfterActor(state, QStringLiteral("+15550100")),
              std::make_pair(std::optional<QString>(), std::optional<QString>()))
        << "the selected contact again removes it";
    EXPECT_EQ(filterAfterType(QStringLiteral("voice_notes")),
              std::make_pair(std::optional<QString>(), std::optional<QString>(QStringLiteral("voice_notes"))))
        << "a type replaces the contact";
}

TEST(FirstUseChecks, SevenDigitSuffixRules) {
    struct Row {
        const char* ai;
        const char* contact;
        bool matches;
    };
    // Signs and spaces do not count: "+1 (555) 010-0199" becomes 15550100199, which ends in
    // 5550100199. Either number may be the longer one. A shared ending needs at least seven
    // digits, so "0100199" matches and "100199" does not, unless both numbers are equal as a
    // whole. An empty number matches nothing.
    const std::vector<Row> rows = {
        {"+1 (555) 010-0199", "5550100199", true},
        {"+15550100199", "0100199", true},
        {"+15550100199", "100199", false},
        {"100199", "100199", true},
        {"5550100199", "+1 555 0100199", true},
        {"+15550100199", "", false},
        {"", "123", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(contactNumberMatches(QString::fromLatin1(row.ai), QString::fromLatin1(row.contact)),
                  row.matches)
            << row.ai << " / " << row.contact;
    }
}

TEST(ActivityHeaderRule, ToolsShareTheLineOnlyWhenEverythingFits) {
    // 520 is the exact limit for these widths: it still fits, and one pixel less takes two lines.
    EXPECT_TRUE(activityHeaderFitsOneLine(300, 16, 520));
    EXPECT_FALSE(activityHeaderFitsOneLine(300, 16, 519));
    EXPECT_FALSE(activityHeaderFitsOneLine(std::nullopt, 16, 4000)) << "an unknown width takes two lines";
    EXPECT_EQ(activityViewRoute(2), QStringLiteral("/calendar"));
}

TEST(ActivityListAnchorRule, TheFirstVisibleBlockStaysWhereItStood) {
    // Scrolled by 400, two rows of 72 arrive above the visible ones.
    const std::vector<AnchorBlock> blocks = {{QStringLiteral("hidden"), -60, 40},
                                             {QStringLiteral("a"), 30, 102},
                                             {QStringLiteral("b"), 102, 174},
                                             {QStringLiteral("below"), 900, 972}};
    const std::vector<AnchorBlock> candidates = anchorCandidates(blocks, 50, 800);
    ASSERT_EQ(candidates.size(), 2u) << "under the header line and past the end do not count";
    EXPECT_EQ(candidates[0].id, QStringLiteral("a"));
    // Builds the lookup of new tops after a change: each known block stands shift lower than
    // before, and an id in gone has no place any more. The inner lambda copies both values,
    // because it outlives this call.
    auto movedBy = [](qreal shift, QStringList gone = {}) {
        return [shift, gone](const QString& id) -> std::optional<qreal> {
            if (gone.contains(id))
                return std::nullopt;
            return (id == QLatin1String("a") ? 30 : 102) + shift;
        };
    };
    // "a" went from 30 to 174, so the offset grows by the same 144, from 400 to 544, and the block
    // stays where the reader saw it.
    EXPECT_EQ(anchoredOffset(candidates, movedBy(144), 400, 0, 5000), 544);
    // Without "a" the next candidate decides: "b" went from 102 to 246, which is again 144.
    EXPECT_EQ(anchoredOffset(candidates, movedBy(144, {QStringLiteral("a")}), 400, 0, 5000), 544)
        << "a removed first candidate hands over to the next";
    // A shift of 0.3 is too small to act on, and no value tells the caller to leave the scroll
    // position alone.
    EXPECT_EQ(anchoredOffset(candidates, movedBy(0.3), 400, 0, 5000), std::nullopt);
    // The wanted 544 lies past the largest offset of 450, so the list goes as far as it can.
    EXPECT_EQ(anchoredOffset(candidates, movedBy(144), 400, 0, 450), 450) << "clamped to the range";
}

} // namespace
} // namespace velquin
