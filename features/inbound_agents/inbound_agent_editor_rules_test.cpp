/*
 * Checks the receptionist editor's rules on plain values, from phone and address formats to
 * activation quotes and the numbers on offer. Error expectations mostly compare field ids through
 * a small helper, so they pin which rules fail and in what order, while one line checks a message
 * text. Several tests build one agent and change it step by step, so a later expectation depends
 * on the assignments before it.
 */
#include "features/inbound_agents/inbound_agent_editor_rules.h"

#include "core/utils/format_exception.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Drops the messages but keeps order and repeats, so comparing the result with a whole list also
// checks the order in which the rules ran.
QStringList ids(const FieldErrors& errors) {
    QStringList out;
    for (const auto& [id, message] : errors) {
        out << id;
    }
    return out;
}

TEST(InboundAgentEditorRulesTest, NumberAndAddressChecks) {
    struct Row {
        const char* text;
        bool exact;
        bool phoneLike;
    };
    // The rows sit around the limits: "+1415555" has 7 digits and passes both checks, "41555" has
    // 5 and fails both, and 16 digits are one too many. A country code starting with 0 is refused
    // only by the exact check. The last row would pass a pattern that merely ends in $, because $
    // also matches before a final newline.
    const Row rows[] = {
        {"+14155550100", true, true},         {"+04155550100", false, true},
        {"14155550100", false, true},         {"+1415555", true, true},
        {"(415) 555-0100", false, true},      {"41555", false, false},
        {"+1 415 555 0100 123", false, true}, {"1234567890123456", false, false},
        {"+14155550100\n", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(isExactCallerNumber(QString::fromUtf8(row.text)), row.exact);
        EXPECT_EQ(looksLikePhone(QString::fromUtf8(row.text)), row.phoneLike);
    }
    EXPECT_TRUE(isValidHttpUrl("  https://hooks.example.com/x  "));
    EXPECT_TRUE(isValidHttpUrl("http://a.test"));
    EXPECT_FALSE(isValidHttpUrl("ftp://a.test"));
    // A scheme alone is refused for want of a host, and the bare host after it for want of a
    // scheme.
    EXPECT_FALSE(isValidHttpUrl("https://"));
    EXPECT_FALSE(isValidHttpUrl("hooks.example.com"));
}

TEST(InboundAgentEditorRulesTest, RulesRunInTheirOrder) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    InboundAgent a;
    EXPECT_TRUE(collectAgentErrors(a, en, false, std::nullopt).empty());
    a.greeting = "   ";
    // A blank greeting is accepted in a draft; the same agent fails once the activating argument
    // is true.
    EXPECT_TRUE(collectAgentErrors(a, en, false, std::nullopt).empty());
    EXPECT_EQ(ids(collectAgentErrors(a, en, true, std::nullopt)), QStringList{"greeting"});

    a.outcomeWiring = OutcomeWiring{};
    a.outcomeWiring->webhook = "ftp://x";
    a.outcomeWiring->notifyOwnerSms = true;
    a.outcomeWiring->notifyOwnerSMSPhone = "+14155550100";
    a.routing = InboundAgentRouting{};
    // This mode needs a caller list, and none is filled in here, which gives the "aiCallers"
    // error.
    a.routing->mode = "listed_callers_ai";
    a.routing->whitelistPhones = {"12345"};
    a.escalationRules = EscalationRules{};
    // This loosely written number adds no error to the expected list, unlike the five digits of
    // "12345" in the whitelist.
    a.escalationRules->vipNumbers = {"(415) 555-0100"};
    a.constraints = InboundConstraints{};
    // One second above the longest accepted duration of 7200.
    a.constraints->maxDurationSeconds = 7201;
    ProfileRegisteredNumber own;
    // The only number handed over ends in 0199 while the summary goes to 0100, so "smsPhone" fails
    // whatever the status of this record.
    own.phoneE164 = "+14155550199";
    const FieldErrors errors = collectAgentErrors(a, en, true, std::vector<ProfileRegisteredNumber>{own});
    EXPECT_EQ(ids(errors),
              (QStringList{"greeting", "smsPhone", "aiCallers", "whitelist", "webhook", "maxDuration"}));
    EXPECT_EQ(errors.front().second, en.inboundAgentValidationGreetingRequired());
    // Without the numbers the summary-number rule is skipped.
    EXPECT_FALSE(ids(collectAgentErrors(a, en, true, std::nullopt)).contains("smsPhone"));

    // Both ends of the range are accepted, and 7201 above and -1 below fall just outside it.
    for (qint64 seconds : {0, 7200}) {
        a.constraints->maxDurationSeconds = seconds;
        EXPECT_FALSE(ids(collectAgentErrors(a, en, false, std::nullopt)).contains("maxDuration"));
    }
    a.constraints->maxDurationSeconds = -1;
    EXPECT_TRUE(ids(collectAgentErrors(a, en, false, std::nullopt)).contains("maxDuration"));
}

TEST(InboundAgentEditorRulesTest, ListedCallersNeedOneToSixtyFourDistinctNumbers) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    InboundAgent a;
    a.routing = InboundAgentRouting{};
    a.routing->mode = "listed_callers_ai";
    // Replaces the caller list on the shared agent and looks only for the "aiCallers" id. The
    // agent is captured by reference, so changing its mode later changes what the next call
    // checks.
    auto fails = [&](QStringList callers) {
        a.routing->aiCallerPhones = std::move(callers);
        return ids(collectAgentErrors(a, en, false, std::nullopt)).contains("aiCallers");
    };
    QStringList many;
    for (int i = 0; i < 65; ++i) {
        // The counter is padded to four digits, so 7 gives "+14155550007". All 65 numbers are well
        // formed and distinct, which leaves the count as the only reason to fail.
        many << QStringLiteral("+1415555%1").arg(i, 4, 10, QLatin1Char('0'));
    }
    EXPECT_TRUE(fails(many));
    many.removeLast();
    EXPECT_FALSE(fails(many));
    EXPECT_TRUE(fails({}));
    EXPECT_TRUE(fails({"+14155550100", "+14155550100"}));
    // The leading blank is enough to fail: caller numbers are compared as stored, without
    // trimming.
    EXPECT_TRUE(fails({" +14155550100"}));
    // Outside the listed-callers mode an empty list is no error.
    a.routing->mode = "always_ai";
    EXPECT_FALSE(fails({}));
}

TEST(InboundAgentEditorRulesTest, ComparableFormIgnoresTheSwitchAndTheSecret) {
    InboundAgent a;
    // Set before the pristine form is taken, so that the copy below differs from it in the secret
    // alone.
    a.outcomeWiring = OutcomeWiring{};
    const QString pristine = agentComparableJson(a);
    EXPECT_EQ(agentComparableJson(a.copyWith({.enabled = true})), pristine);
    InboundAgent secret = a;
    secret.outcomeWiring->webhookSecret = "new";
    EXPECT_EQ(agentComparableJson(secret), pristine);
    EXPECT_NE(agentComparableJson(a.copyWith({.recordCalls = true})), pristine);
    // Writing a greeting and clearing it again must count as no change, so an empty greeting has
    // to give the same JSON as one never set.
    EXPECT_EQ(agentComparableJson(a.copyWith({.greeting = QString("x")}).copyWith({.greeting = QString()})),
              pristine);
}

TEST(InboundAgentEditorRulesTest, ActivationQuotes) {
    struct Row {
        const char* answer;
        bool needsCredits;
        qint64 minimum;
    };
    // Credits equal to the minimum are enough, and 49.5 against 50 is not. The minimum is cut to a
    // whole number, 12.9 to 12. The two refusal codes ask for credits even with 100 available
    // against 5, while an unknown code changes nothing.
    const Row rows[] = {
        {R"({"minimum_required_credits":50,"available_credits":49.5})", true, 50},
        {R"({"minimum_required_credits":50,"available_credits":50})", false, 50},
        {R"({"minimum_required_credits":12.9,"available_credits":100})", false, 12},
        {R"({"minimum_required_credits":5,"available_credits":100,"code":"funds_reserved"})", true, 5},
        {R"({"minimum_required_credits":5,"available_credits":100,"code":"insufficient_credits"})", true, 5},
        {R"({"minimum_required_credits":5,"available_credits":100,"code":"other"})", false, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        const ActivationQuote q = readActivationQuote(Json::parse(row.answer));
        EXPECT_EQ(q.needsCredits, row.needsCredits);
        EXPECT_EQ(q.minimumCredits, row.minimum);
    }
    // A text such as "9" is not taken as an amount, and a refusal code does not make up for a
    // missing minimum.
    for (const char* bad :
         {R"({"minimum_required_credits":5})", R"({"minimum_required_credits":5,"available_credits":"9"})",
          R"({"available_credits":5,"code":"funds_reserved"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(readActivationQuote(Json::parse(bad)), FormatException);
    }
}

TEST(InboundAgentEditorRulesTest, AssignableNumbersSkipOtherReceptionists) {
    InboundAgent mine;
    mine.agentId = "a1";
    mine.didPhoneE164 = "+1";
    InboundAgent other;
    other.agentId = "a2";
    other.didPhoneE164 = "+2";
    // "+1" stays on offer although it is taken, because its holder is the agent being edited; "+2"
    // belongs to "a2" and drops out.
    EXPECT_EQ(assignableNumbers({"+1", "+2", "+3"}, {mine, other}, "a1"), (QStringList{"+1", "+3"}));
    EXPECT_TRUE(assignableNumbers({"+2"}, {mine, other}, "a1").isEmpty());
}

} // namespace
} // namespace velquin
