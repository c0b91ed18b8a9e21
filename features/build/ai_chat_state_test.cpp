/*
 * Checks the chat rules through their public functions alone, with no window and no service. Most
 * cases start from a state built by chatRestored, often followed by chatSent, and then apply the
 * step under test. Rows are flattened to short tags and compared as whole lists, which catches a
 * missing, extra or misplaced row at once. Tables hold the variants of one rule, and the name of a
 * row is printed when it fails. Expected wording comes from the same localizations the functions
 * receive, so a reworded message does not break a test.
 */
#include "features/build/ai_chat_state.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace velquin {
namespace {

AppLocalizations english() {
    return lookupAppLocalizations(AppLocale{});
}

// The rows as short tags: "u:text", "a:text", "n:text", with "+notice" for a
// funding notice, and "[prcN]" for the offers and the retry note.
std::vector<std::string> tags(const AiChatState& s) {
    std::vector<std::string> out;
    for (const ChatMessage& m : s.messages) {
        std::string tag = m.fromUser ? "u:" : (m.notice ? "n:" : "a:");
        tag += m.text.toStdString();
        if (m.fundingNotice)
            tag += "+" + m.fundingNotice->toStdString();
        // The bracket appears only when something is offered or noted, with its letters in a fixed
        // order: offersRetry and offersCredits with a note give " [rcN]".
        if (m.offersPlans || m.offersRetry || m.offersCredits || m.retryNote) {
            tag += std::string(" [") + (m.offersPlans ? "p" : "") + (m.offersRetry ? "r" : "") +
                   (m.offersCredits ? "c" : "") + (m.retryNote ? "N" : "") + "]";
        }
        out.push_back(tag);
    }
    return out;
}

// Goes through chatRestored rather than filling fields, so restoring is lowered and the rows are
// numbered by the real code. The chat is always "chat-1"; without a cursor hasOlder() is false.
AiChatState shown(std::vector<ChatTurn> turns, std::optional<QString> cursor = std::nullopt) {
    return chatRestored(AiChatState{}, QStringLiteral("chat-1"), ChatTurnsPage{std::move(turns), cursor},
                        english());
}

// Five turns give ten rows. "more" was cut for another reason and gets the notice on its reply;
// "long" hit the budget and gets a plain reply plus a note; "empty" hit it without any text and
// gets the note alone; "lost" has neither a reply nor the partial mark, so only the user's row
// remains.
TEST(AiChatStateTest, TurnsBecomeRowsWithPartialAndStoppedReplies) {
    const AppLocalizations t = english();
    const std::string partial = t.prepaidResultPartial().toStdString();
    const std::string stopped = t.aiChatStoppedAtLimit().toStdString();
    const AiChatState s = shown({
        {"hi", "hello", false, std::nullopt},
        {"more", "part", true, QStringLiteral("provider_error")},
        {"long", "cut", true, QStringLiteral("token_budget_exceeded")},
        {"empty", "", true, QStringLiteral("token_budget_exceeded")},
        {"lost", "", false, std::nullopt},
    });
    EXPECT_EQ(tags(s),
              (std::vector<std::string>{"u:hi", "a:hello", "u:more", "a:part+" + partial, "u:long", "a:cut",
                                        "n:" + stopped, "u:empty", "n:" + stopped, "u:lost"}));
    EXPECT_FALSE(s.restoring);
    EXPECT_EQ(s.chatId, QStringLiteral("chat-1"));
    // Ids are unique, so the list keeps its rows as pages arrive.
    std::set<quint64> ids;
    for (const ChatMessage& m : s.messages)
        ids.insert(m.id);
    // A set drops repeats, so equal sizes mean that no id occurs twice; here the ids run from 1 to
    // 10.
    EXPECT_EQ(ids.size(), s.messages.size());
}

// Both the id and the page are absent. Restoring must still end, or busy() would hold back every
// send.
TEST(AiChatStateTest, NoChatOnTheServiceLeavesTheChatUnknown) {
    const AiChatState s = chatRestored(AiChatState{}, std::nullopt, std::nullopt, english());
    EXPECT_FALSE(s.restoring);
    EXPECT_FALSE(s.chatId);
    EXPECT_TRUE(s.messages.empty());
}

// Each row breaks at most one condition, so a wrong result points at the condition concerned. The
// spaces around the 4000 letters make 4003 characters, which pass only because trimming comes
// before counting.
TEST(AiChatStateTest, SendNeedsTrimmedTextWithinTheLimitIdleAndAvailable) {
    AiChatState idle = shown({});
    AiChatState busy = idle;
    busy.replying = true;
    struct Row {
        const char* name;
        QString text;
        const AiChatState* state;
        bool available;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"plain", QStringLiteral("hi"), &idle, true, true},
        {"white space only", QStringLiteral("  \n\t"), &idle, true, false},
        {"4000 code points after trimming", QStringLiteral("  ") + QString(4000, u'a') + QStringLiteral(" "),
         &idle, true, true},
        {"4001 code points", QString(4001, u'a'), &idle, true, false},
        // 4000 characters above U+FFFF are 8000 UTF-16 units but within the limit.
        {"astral characters", QString::fromUcs4(std::u32string(4000, U'\U0001F600').c_str(), 4000), &idle,
         true, true},
        {"busy", QStringLiteral("hi"), &busy, true, false},
        {"unavailable", QStringLiteral("hi"), &idle, false, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(canSendChatMessage(*row.state, row.text, row.available), row.expected) << row.name;
}

// Each answer is applied to the same chat with a message awaiting its reply. The table varies the
// chat id, the stop at the budget, a missing or non-text message, and the reservation id.
TEST(AiChatStateTest, AnswersAppendTheirRowsAndKeepOrForgetTheChat) {
    const AppLocalizations t = english();
    const std::string stopped = t.aiChatStoppedAtLimit().toStdString();
    const std::string noReply = t.aiChatErrorFailedToGetResponse().toStdString();
    struct Row {
        const char* name;
        Json answer;
        std::vector<std::string> appended;
        std::optional<QString> chatId;
        bool pending;
        bool invalidates;
    };
    const std::vector<Row> rows = {
        {"reply with a new chat",
         {{"message", "hello"}, {"chat_id", "chat-2"}},
         {"a:hello"},
         "chat-2",
         false,
         false},
        {"no chat id forgets the chat", {{"message", "hello"}}, {"a:hello"}, std::nullopt, false, false},
        {"empty chat id forgets it too",
         {{"message", "x"}, {"chat_id", ""}},
         {"a:x"},
         std::nullopt,
         false,
         false},
        {"stopped with text",
         {{"message", "cut"}, {"partial", true}, {"stop_reason", "token_budget_exceeded"}, {"chat_id", "c"}},
         {"a:cut", "n:" + stopped},
         "c",
         false,
         false},
        {"stopped without text",
         {{"message", ""}, {"partial", true}, {"stop_reason", "token_budget_exceeded"}, {"chat_id", "c"}},
         {"n:" + stopped},
         "c",
         false,
         false},
        {"no message offers retry and keeps the text",
         {{"chat_id", "c"}},
         {"n:" + noReply + " [r]"},
         "c",
         true,
         false},
        {"a message that is no text counts as none",
         {{"message", 5}, {"chat_id", "c"}},
         {"n:" + noReply + " [r]"},
         "c",
         true,
         false},
        {"a reservation moves the plan's figures",
         {{"message", "ok"}, {"chat_id", "c"}, {"reservation_id", "r1"}},
         {"a:ok"},
         "c",
         false,
         true},
        {"a reservation id that is no text does not",
         {{"message", "ok"}, {"chat_id", "c"}, {"reservation_id", 7}},
         {"a:ok"},
         "c",
         false,
         false},
    };
    for (const Row& row : rows) {
        // A cursor and a repeat key are in place beforehand, so the checks below can tell a value
        // that was cleared from one that was never set.
        AiChatState before = shown({{"old", "reply", false, std::nullopt}}, QStringLiteral("cur"));
        before = chatSent(before, QStringLiteral("new"));
        before.repeatKey = QStringLiteral("k");
        const ChatAnswerEffects out = chatAnswered(before, row.answer, QStringLiteral("new"), t);
        std::vector<std::string> expected{"u:old", "a:reply", "u:new"};
        expected.insert(expected.end(), row.appended.begin(), row.appended.end());
        EXPECT_EQ(tags(out.state), expected) << row.name;
        EXPECT_EQ(out.state.chatId, row.chatId) << row.name;
        // The cursor "cur" stays while the answer names a chat and goes with a forgotten one, so
        // hasOlder() follows chatId here.
        EXPECT_EQ(out.state.hasOlder(), row.chatId.has_value()) << row.name;
        EXPECT_EQ(out.state.pendingText.has_value(), row.pending) << row.name;
        EXPECT_FALSE(out.state.repeatKey) << row.name;
        EXPECT_FALSE(out.state.replying) << row.name;
        EXPECT_EQ(out.invalidateSubscriptions, row.invalidates) << row.name;
    }
}

// Two notices compete: the text for a partial result and the text for the funding. chatAnswered
// removes "partial" from its copy of the answer before asking for the notice, and only for a
// budget stop, so a reply cut for another reason keeps the partial text.
TEST(AiChatStateTest, AStoppedReplyCarriesOnlyTheFundingPartOfItsNotice) {
    const AppLocalizations t = english();
    AiChatState s = chatSent(shown({}), QStringLiteral("q"));
    const Json partial{{"message", "cut"},
                       {"partial", true},
                       {"stop_reason", "provider_error"},
                       {"chat_id", "c"},
                       {"reservation_id", "r1"}};
    // s is passed by value and stays unchanged, so each call below starts again from the single
    // row "q".
    const ChatAnswerEffects cut = chatAnswered(s, partial, QStringLiteral("q"), t);
    ASSERT_EQ(cut.state.messages.size(), 2u);
    // A partial reply for another reason says so above the text.
    EXPECT_EQ(cut.state.messages.back().fundingNotice, t.prepaidResultPartial());

    // At the limit the stopped note says it; the notice keeps only the accounting.
    Json stopped{{"message", "cut"},
                 {"partial", true},
                 {"stop_reason", "token_budget_exceeded"},
                 {"reservation_id", "r1"},
                 {"billing_status", "pending"}};
    const ChatAnswerEffects atLimit = chatAnswered(s, stopped, QStringLiteral("q"), t);
    // Rows are "q" at 0, the cut reply at 1 and the note at 2; the funding belongs to the reply,
    // not the note.
    ASSERT_EQ(atLimit.state.messages.size(), 3u);
    EXPECT_EQ(atLimit.state.messages[1].fundingNotice, t.prepaidAccountingPending());
    EXPECT_FALSE(atLimit.state.messages[2].fundingNotice);
    // Without text, the note carries the notice.
    stopped["message"] = "";
    const ChatAnswerEffects onlyNote = chatAnswered(s, stopped, QStringLiteral("q"), t);
    ASSERT_EQ(onlyNote.state.messages.size(), 2u);
    EXPECT_TRUE(onlyNote.state.messages[1].notice);
    EXPECT_EQ(onlyNote.state.messages[1].fundingNotice, t.prepaidAccountingPending());
    // billing_status still says pending, but without a reservation id no notice is made.
    stopped.erase("reservation_id");
    EXPECT_FALSE(chatAnswered(s, stopped, QStringLiteral("q"), t).state.messages[1].fundingNotice);
}

// After the kind, the three flags of a failure are needsFunding, keepRepeatKey and retryable, in
// that order. For "funds", the values true, false, true give the credits offer, no key and the
// retry note, hence [rcN] and an unset key. Rows that leave the flags out rely on their defaults.
TEST(AiChatStateTest, FailuresShapeTheRowsTheKeyAndTheRetry) {
    const AppLocalizations t = english();
    using K = AiTextFailureKind;
    struct Row {
        const char* name;
        AiTextFailure failure;
        bool composerEmpty;
        std::vector<std::string> rows;
        std::optional<QString> pending;
        std::optional<QString> key;
        std::optional<QString> composer;
        // Covers the cursor as well as the id, since chatNotFound drops both.
        bool chatKept;
    };
    const QString sent = QStringLiteral("new");
    const std::vector<Row> rows = {
        {"connection lost keeps the key",
         {"lost", K::other, false, true, true},
         true,
         {"u:old", "a:reply", "u:new", "n:lost [rN]"},
         sent,
         QStringLiteral("key-1"),
         std::nullopt,
         true},
        {"not retryable has no note",
         {"bad", K::other, false, false, false},
         true,
         {"u:old", "a:reply", "u:new", "n:bad [r]"},
         sent,
         std::nullopt,
         std::nullopt,
         true},
        {"credits offered",
         {"funds", K::other, true, false, true},
         true,
         {"u:old", "a:reply", "u:new", "n:funds [rcN]"},
         sent,
         std::nullopt,
         std::nullopt,
         true},
        {"plan required offers plans and nothing to re-send",
         {"plan", K::planRequired},
         true,
         {"u:old", "a:reply", "u:new", "n:plan [pr]"},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         true},
        {"too long returns the text to an empty composer",
         {"long", K::tooLong},
         true,
         {"u:old", "a:reply", "n:long"},
         std::nullopt,
         std::nullopt,
         sent,
         true},
        {"too long leaves text typed meanwhile alone",
         {"long", K::tooLong},
         false,
         {"u:old", "a:reply", "n:long"},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         true},
        {"chat not found keeps only the sent message",
         {"gone", K::chatNotFound},
         true,
         {"u:new", "n:gone [r]"},
         sent,
         std::nullopt,
         std::nullopt,
         false},
        {"still running keeps the key again",
         {"running", K::stillRunning, false, true, false},
         true,
         {"u:old", "a:reply", "u:new", "n:running [r]"},
         sent,
         QStringLiteral("key-1"),
         std::nullopt,
         true},
    };
    for (const Row& row : rows) {
        // chatSent puts "new" last, which chatFailed relies on: tooLong removes the last row and
        // chatNotFound keeps nothing but it.
        AiChatState before =
            chatSent(shown({{"old", "reply", false, std::nullopt}}, QStringLiteral("cur")), sent);
        const ChatFailureEffects out =
            chatFailed(before, row.failure, sent, QStringLiteral("key-1"), row.composerEmpty, t);
        EXPECT_EQ(tags(out.state), row.rows) << row.name;
        EXPECT_EQ(out.state.pendingText, row.pending) << row.name;
        EXPECT_EQ(out.state.repeatKey, row.key) << row.name;
        EXPECT_EQ(out.composerText, row.composer) << row.name;
        EXPECT_EQ(out.state.chatId.has_value(), row.chatKept) << row.name;
        EXPECT_EQ(out.state.hasOlder(), row.chatKept) << row.name;
        EXPECT_FALSE(out.state.replying) << row.name;
        // The tag shows only N for a note, so its wording is compared here.
        if (out.state.messages.back().retryNote) {
            EXPECT_EQ(*out.state.messages.back().retryNote, t.aiChatRetryRepeatsNothing()) << row.name;
        }
    }
}

// Before the retry the list ends in two notices, one from chatFailed and one added by hand, so
// removing a single row would not be enough. Removal stops at "b", which shields the stopped note
// above it.
TEST(AiChatStateTest, RetryDropsOnlyTheNoticesAtTheEnd) {
    const AppLocalizations t = english();
    // A stopped note inside the chat stays; the failures after the last message go.
    AiChatState s = shown({{"a", "cut", true, QStringLiteral("token_budget_exceeded")}});
    s = chatSent(s, QStringLiteral("b"));
    s = chatFailed(s, {"x", AiTextFailureKind::other}, QStringLiteral("b"), QStringLiteral("k"), true, t)
            .state;
    s.messages.push_back({.id = 99, .text = QStringLiteral("y"), .notice = true});
    const AiChatState retried = chatRetrying(s);
    EXPECT_EQ(tags(retried), (std::vector<std::string>{
                                 "u:a", "a:cut", "n:" + t.aiChatStoppedAtLimit().toStdString(), "u:b"}));
}

TEST(AiChatStateTest, OlderPagesGoOnTopOnlyForTheChatAskedFor) {
    const AppLocalizations t = english();
    AiChatState s = shown({{"new", "r2", false, std::nullopt}}, QStringLiteral("c1"));
    s.loadingOlder = true;
    // No next cursor means that this is the last older page, so hasOlder() must turn false
    // although the chat id stays.
    const ChatTurnsPage older{{{"old", "r1", false, std::nullopt}}, std::nullopt};
    const AiChatState loaded = chatOlderLoaded(s, QStringLiteral("chat-1"), older, t);
    EXPECT_EQ(tags(loaded), (std::vector<std::string>{"u:old", "a:r1", "u:new", "a:r2"}));
    EXPECT_FALSE(loaded.hasOlder());
    EXPECT_FALSE(loaded.loadingOlder);

    // The chat was cleared or replaced meanwhile: the page is dropped.
    AiChatState other = s;
    // Only the chat id differs; loadingOlder is still true. Comparing whole states shows that a
    // dropped page changes nothing, not even lastId.
    other.chatId = QStringLiteral("chat-2");
    EXPECT_EQ(chatOlderLoaded(other, QStringLiteral("chat-1"), older, t), other);
    EXPECT_EQ(chatOlderFailed(other, QStringLiteral("chat-1")), other);
    EXPECT_FALSE(chatOlderFailed(s, QStringLiteral("chat-1")).loadingOlder);
}

// The fields are set by hand to values that clearing must undo. pendingText and repeatKey matter
// most: left behind, they would let a retry use text from the cleared chat.
TEST(AiChatStateTest, ClearForgetsEverythingTheRetryWouldUse) {
    AiChatState s = shown({{"a", "b", false, std::nullopt}}, QStringLiteral("c"));
    s.pendingText = QStringLiteral("p");
    s.repeatKey = QStringLiteral("k");
    s.promptsShown = true;
    s.clearing = true;
    const AiChatState cleared = chatCleared(s);
    EXPECT_TRUE(cleared.messages.empty());
    EXPECT_FALSE(cleared.chatId || cleared.nextCursor || cleared.pendingText || cleared.repeatKey);
    // busy() is false here because shown() had already ended restoring; chatCleared lowers
    // clearing but does not touch restoring or replying.
    EXPECT_FALSE(cleared.promptsShown || cleared.clearing || cleared.busy());
}

} // namespace
} // namespace velquin
