/*
 * Checks two separate rules: how a failed AI text request becomes an AiTextFailure, and how chat
 * input is counted, cut and shown against its limit. The failure tests build exceptions with
 * answered and unanswered, pass them to AiTextFailure::of and compare the result field by field.
 * The limit tests call chatInputLength, CodePointLimitFormatter and chatInputCounter directly, so
 * no widget is involved. Expected sentences come from the same localization object that is handed
 * to the code under test, except for the counter texts, which are spelled out and so depend on the
 * default locale.
 */
#include "features/onboarding/ai_text_failure.h"

#include "core/api/http_types.h"
#include "features/onboarding/chat_input_limit.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace velquin {
namespace {

// Uses the default AppLocale, and the literal "3,800/4,000" further down relies on its digit
// grouping.
AppLocalizations english() {
    return lookupAppLocalizations(AppLocale{});
}

// Builds the failure as an exception_ptr without throwing, the form AiTextFailure::of receives.
// With replayed set, the response carries the header that marks it as a stored answer to an
// earlier request, which changes how a 409 on a reused key is read.
std::exception_ptr answered(int status, Json body, bool replayed = false) {
    http::Response response;
    response.statusCode = status;
    response.body = std::move(body);
    if (replayed)
        response.headers.set(QStringLiteral("Idempotency-Replayed"), QStringLiteral("true"));
    return std::make_exception_ptr(http::HttpFailure(
        http::Request{}, response, http::FailureKind::BadResponse, QStringLiteral("refused")));
}

// A failure with no response at all: there is no status or code to classify by, so the outcome of
// the request is unknown to the client.
std::exception_ptr unanswered() {
    return std::make_exception_ptr(http::HttpFailure(
        http::Request{}, std::nullopt, http::FailureKind::Connection, QStringLiteral("refused")));
}

TEST(AiTextFailureTest, ClassifiesEachFailureAsTheRulesOrderThem) {
    const AppLocalizations t = english();
    const QString fallback = QStringLiteral("fallback");
    using K = AiTextFailureKind;
    // One case: the error and whether its repeat key was reused go in, the other fields are what
    // must come out. The three flags follow the order funding, keep, retryable, so "false, true,
    // true" reads as no funding, keep the key, may retry.
    struct Row {
        const char* name;
        std::exception_ptr error;
        bool reused;
        QString message;
        K kind;
        bool funding, keep, retryable;
    };
    // The funds_reserved rows share one status and code and differ in two inputs. On a first
    // attempt it means busy; on a reused key it means the earlier request still runs, so the key
    // is kept; on a reused key with the replay header it is busy again. For the too long codes, a
    // limit of 0, "9" or 12.5 is not usable and the sentence falls back to 4000, while 1500 is
    // taken as sent.
    const std::vector<Row> rows = {
        {"no response", unanswered(), false, fallback, K::other, false, true, true},
        {"not an HTTP error", std::make_exception_ptr(std::logic_error("bug")), false, fallback, K::other,
         false, false, false},
        {"too long with a limit", answered(400, {{"code", "QUESTION_TOO_LONG"}, {"max_characters", 1500}}),
         false, t.aiTextTooLong(1500), K::tooLong, false, false, false},
        {"too long, limit 0", answered(400, {{"code", "MESSAGE_TOO_LONG"}, {"max_characters", 0}}), false,
         t.aiTextTooLong(4000), K::tooLong, false, false, false},
        {"too long, limit a text", answered(400, {{"code", "MESSAGE_TOO_LONG"}, {"max_characters", "9"}}),
         false, t.aiTextTooLong(4000), K::tooLong, false, false, false},
        {"too long, limit a real", answered(400, {{"code", "MESSAGE_TOO_LONG"}, {"max_characters", 12.5}}),
         false, t.aiTextTooLong(4000), K::tooLong, false, false, false},
        {"too long code on another status", answered(413, {{"code", "MESSAGE_TOO_LONG"}}), false, fallback,
         K::other, false, false, false},
        {"chat gone", answered(404, {{"code", "CHAT_NOT_FOUND"}}), false, t.aiChatErrorChatNotFound(),
         K::chatNotFound, false, false, false},
        {"plan required", answered(403, {{"code", "AI_CHAT_NOT_AVAILABLE"}}), false,
         t.aiChatErrorUpgradeRequired(), K::planRequired, false, false, false},
        {"busy on a first attempt", answered(409, {{"code", "funds_reserved"}}), false, t.aiTextBusy(),
         K::other, false, false, true},
        {"still running on a kept key", answered(409, {{"code", "funds_reserved"}}), true,
         t.aiTextStillRunning(), K::stillRunning, false, true, false},
        {"kept key, but replayed", answered(409, {{"code", "funds_reserved"}}, true), true, t.aiTextBusy(),
         K::other, false, false, true},
        {"too many starts", answered(409, {{"code", "billing_capacity_exceeded"}}), false,
         t.aiTextTooManyStarts(), K::other, false, false, true},
        {"interrupted, any status", answered(500, {{"code", "processing_interrupted"}}), false,
         t.prepaidProcessingInterrupted(), K::other, false, false, false},
        {"422 is not retryable", answered(422, {{"code", "whatever"}}), false, fallback, K::other, false,
         false, false},
        {"502 is retryable", answered(502, "Bad gateway"), false, fallback, K::other, false, false, true},
    };
    for (const Row& row : rows) {
        // Names the row in a failed expectation, since the loop gives each row the same source
        // lines.
        SCOPED_TRACE(row.name);
        const AiTextFailure f = AiTextFailure::of(row.error, t, row.reused, fallback);
        EXPECT_EQ(f.message, row.message);
        EXPECT_EQ(f.kind, row.kind);
        EXPECT_EQ(f.needsFunding, row.funding);
        EXPECT_EQ(f.keepRepeatKey, row.keep);
        EXPECT_EQ(f.retryable, row.retryable);
    }
}

TEST(AiTextFailureTest, CreditRefusalsAskForFundingWithTheServicesSentence) {
    const AppLocalizations t = english();
    // These 402 bodies are the cases where funding is asked for; the table above expects
    // needsFunding to be false in each row. The exact sentence is left open here: it must differ
    // from the fallback and not be empty.
    for (const Json& body : {Json{{"code", "insufficient_credits"}},
                             Json{{"code", "credits_paced"}, {"available_at", "2026-05-01T10:00:00Z"}},
                             Json{{"code", "unpaid_usage_limit"}}}) {
        SCOPED_TRACE(body.dump());
        const AiTextFailure f = AiTextFailure::of(answered(402, body), t, false, QStringLiteral("fallback"));
        EXPECT_TRUE(f.needsFunding);
        EXPECT_TRUE(f.retryable);
        EXPECT_FALSE(f.keepRepeatKey);
        EXPECT_NE(f.message, QStringLiteral("fallback"));
        EXPECT_FALSE(f.message.isEmpty());
    }
}

TEST(ChatInputLimitTest, CountsCodePointsNotUnits) {
    EXPECT_EQ(chatInputLength(QStringLiteral("abc")), 3);
    EXPECT_EQ(chatInputLength(QString::fromUtf8("a\xF0\x9F\x98\x80")), 2); // U+1F600 is one
    // A high surrogate followed by a plain letter is no pair, so the two units count as 2 and the
    // letter is not swallowed.
    QString lone;
    lone.append(QChar(0xD800));
    lone.append(QLatin1Char('x'));
    EXPECT_EQ(chatInputLength(lone), 2);
}

TEST(ChatInputLimitTest, KeepsTheFieldWithinTheLimit) {
    const CodePointLimitFormatter f;
    // Exactly at the limit, which is what the refusal rule for a caret tests for.
    const QString full(4000, QLatin1Char('a'));
    const QString emoji =
        QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"); // thumbs up, skin tone: 2 points
    struct Row {
        const char* name;
        TextEditValue before, after, expected;
    };
    // Each row gives the value before, the value after and the value kept, as text, selection
    // base, selection extent and then the composing range. In the emoji row 3999 letters leave
    // room for one code point, but the cluster has two, so 3999 + 2 = 4001 drops it whole and the
    // caret goes from 4003 to 3999. In the last row the cut at 4000 shortens the composing range
    // 3998 to 4005 to 3998 to 4000.
    const std::vector<Row> rows = {
        {"a paste of 4001 into an empty field keeps 4000",
         {},
         {QString(4001, QLatin1Char('b')), 4001, 4001},
         {QString(4000, QLatin1Char('b')), 4000, 4000}},
        {"typing at the limit with a caret does nothing",
         {full, 10, 10},
         {full + QLatin1Char('x'), 11, 11},
         {full, 10, 10}},
        {"replacing a selection within the limit passes",
         {full, 0, 5},
         {QLatin1Char('x') + full.mid(5), 1, 1},
         {QLatin1Char('x') + full.mid(5), 1, 1}},
        {"an emoji sequence that does not fit goes whole",
         {QString(3999, QLatin1Char('a')), 3999, 3999},
         {QString(3999, QLatin1Char('a')) + emoji, 4003, 4003},
         {QString(3999, QLatin1Char('a')), 3999, 3999}},
        {"the composing range is clamped to the cut",
         {},
         {QString(4005, QLatin1Char('c')), 4005, 4005, 3998, 4005},
         {QString(4000, QLatin1Char('c')), 4000, 4000, 3998, 4000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(f.formatEditUpdate(row.before, row.after), row.expected);
    }
}

TEST(ChatInputLimitTest, CounterShowsFromTwoHundredLeft) {
    const AppLocalizations t = english();
    // With 3799 characters 201 remain, one more than the counter's threshold, so there is none; at
    // 3800 exactly 200 remain and it appears.
    EXPECT_FALSE(chatInputCounter(QString(3799, QLatin1Char('a')), t));
    const auto near = chatInputCounter(QString(3800, QLatin1Char('a')), t);
    ASSERT_TRUE(near);
    EXPECT_EQ(near->text, QStringLiteral("3,800/4,000"));
    EXPECT_FALSE(near->atLimit);
    EXPECT_EQ(near->accessibleText, QStringLiteral("200 characters remaining"));
    const auto full = chatInputCounter(QString(4000, QLatin1Char('a')), t);
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->atLimit);
    EXPECT_EQ(full->accessibleText, QStringLiteral("0 characters remaining"));
}

} // namespace
} // namespace velquin
