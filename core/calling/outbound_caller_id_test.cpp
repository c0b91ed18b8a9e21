/*
 * Checks the caller id rules with tables of inputs and expected picks, and the stored refused list
 * with an in-memory store. The helpers build registered numbers that differ in one flag,
 * prepaidCallerEligible, so that flag alone separates the selectable rows from the blocked ones.
 * No calling engine is involved.
 */
#include "core/calling/outbound_caller_id.h"

#include "core/calling/caller_id_prefs.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// The E.164 form stays unset unless given, so most rows can match through number alone.
ProfileRegisteredNumber eligible(const char* number, std::optional<QString> e164 = std::nullopt) {
    return {.number = number, .outboundStatus = "verified", .phoneE164 = e164, .prepaidCallerEligible = true};
}

ProfileRegisteredNumber blocked(const char* number, std::optional<QString> e164 = std::nullopt) {
    return {
        .number = number, .outboundStatus = "verified", .phoneE164 = e164, .prepaidCallerEligible = false};
}

// Turns a null pointer into none, which lets the tables write nullptr for an argument that is
// absent.
std::optional<QString> text(const char* t) {
    return t ? std::optional<QString>(QString::fromUtf8(t)) : std::nullopt;
}

TEST(OutboundCallerIdTest, SameCallerNumber) {
    struct Row {
        const char* a;
        const char* b;
        bool same;
    } rows[] = {
        {"+1 (555) 010-0123", "15550100123", true},
        {"5550100123", "+15550100123", true},
        {"+15550100123", "5550100123", true},
        {"+445550100123", "5550100123", false}, // no other country code
        {"", "", false},
        {"abc", "abc", false},
        {"", "5550100123", false},
        {"555010012", "1555010012", false}, // only ten national digits
    };
    for (const auto& row : rows) {
        // Names the failing pair in the output, since all rows share one expectation line.
        SCOPED_TRACE(std::string(row.a) + " / " + row.b);
        EXPECT_EQ(sameCallerNumber(row.a, row.b), row.same);
    }
}

// Runs one pick for each row. The rows cover three states of the registered numbers (a list with a
// selectable row, a list with none, and no list at all), because the refused strings matter only
// in the last. An expected value of {} is the empty pick, which differs from a refused pick: there
// the second field names the number.
TEST(OutboundCallerIdTest, PickTable) {
    using Numbers = std::optional<std::vector<ProfileRegisteredNumber>>;
    const Numbers known{{eligible("+15550100111"), blocked("+15550100222")}};
    const Numbers noneSelectable{{blocked("+15550100222")}};
    // Left without a value: the numbers are not available, which is not the same as a known but
    // empty list.
    const Numbers unknown;
    struct Row {
        const char* name;
        const char* requested;
        Numbers numbers;
        QStringList refused;
        const char* current;
        const char* saved;
        OutboundCallerIdPick expected;
    } rows[] = {
        {"gencred request is ignored, saved is used",
         "gencred-abc",
         known,
         {},
         nullptr,
         "+15550100111",
         {text("+15550100111"), {}}},
        {"blank request is ignored, saved is used",
         "   ",
         known,
         {},
         nullptr,
         "+15550100111",
         {text("+15550100111"), {}}},
        {"saved but blocked is refused, no fall back to current",
         nullptr,
         known,
         {},
         "+15550100111",
         "+15550100222",
         {{}, text("+15550100222")}},
        {"national request matches +1 row, text kept",
         "5550100111",
         Numbers{{eligible("+1 (555) 010-0111")}},
         {},
         nullptr,
         nullptr,
         {text("5550100111"), {}}},
        {"match through phone_e164",
         "+15550100333",
         Numbers{{eligible("local-333", QStringLiteral("+15550100333"))}},
         {},
         nullptr,
         nullptr,
         {text("+15550100333"), {}}},
        {"unknown numbers, saved in refused digits",
         nullptr,
         unknown,
         {"5550100222"},
         nullptr,
         "+1 (555) 010-0222",
         {{}, text("+1 (555) 010-0222")}},
        {"unknown numbers, candidate used unchecked",
         "+15550100999",
         unknown,
         {},
         nullptr,
         nullptr,
         {text("+15550100999"), {}}},
        {"unknown numbers, no candidate, current used",
         nullptr,
         unknown,
         {},
         "+15550100111",
         nullptr,
         {text("+15550100111"), {}}},
        {"unknown numbers, current refused", nullptr, unknown, {"15550100111"}, "+15550100111", nullptr, {}},
        {"unknown numbers, nothing at all", nullptr, unknown, {}, nullptr, nullptr, {}},
        {"known, no candidate, current selectable",
         nullptr,
         known,
         {},
         "+15550100111",
         nullptr,
         {text("+15550100111"), {}}},
        {"known, no candidate, current not selectable: first selectable",
         nullptr,
         known,
         {},
         "+15550100222",
         nullptr,
         {text("+15550100111"), {}}},
        {"known, none selectable, no candidate", nullptr, noneSelectable, {}, nullptr, nullptr, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Compares both fields at once through the defaulted operator==, so a row also fails when
        // a refused number appears beside a chosen one.
        EXPECT_EQ(pickOutboundCallerId(text(row.requested), row.numbers, row.refused, text(row.current),
                                       text(row.saved)),
                  row.expected);
    }
}

TEST(OutboundCallerIdTest, RefusedDigitsAndPublishing) {
    // The first and third rows give the same ten digits once punctuation is gone, and the first
    // adds an eleven-digit E.164 form. The eligible row adds nothing.
    const std::vector<ProfileRegisteredNumber> numbers{blocked("5550100222", QStringLiteral("+15550100222")),
                                                       eligible("+15550100111"), blocked("(555) 010-0222"),
                                                       blocked("+449876", std::nullopt)};
    // Four digit strings come from the blocked rows, and three remain after the duplicate
    // 5550100222 is dropped. The order is that of text, so "449876" sorts before "5550100222"
    // though it is the smaller number only by chance; "15550100222" leads because of its first
    // character.
    EXPECT_EQ(refusedCallerIdDigits(numbers), (QStringList{"15550100222", "449876", "5550100222"}));

    auto prefs = std::make_shared<InMemoryPreferences>();
    testing::run(publishRefusedCallerIds(prefs, numbers));
    EXPECT_EQ(prefs->value(caller_id_keys::prepaidRefusedCallerIds).toStringList(),
              refusedCallerIdDigits(numbers));
    // Rewritten whole, also when nothing is blocked any more.
    testing::run(publishRefusedCallerIds(prefs, {eligible("+15550100111")}));
    // The list is empty but its key is still present, which shows that an empty list was written
    // and the key was not removed.
    EXPECT_TRUE(prefs->value(caller_id_keys::prepaidRefusedCallerIds).toStringList().isEmpty());
    EXPECT_TRUE(prefs->contains(caller_id_keys::prepaidRefusedCallerIds));
}

TEST(OutboundCallerIdTest, NoSelectableMessage) {
    const std::vector<ProfileRegisteredNumber> withBlocked{blocked("+15550100222")};
    EXPECT_EQ(noSelectableCallerIdMessage("none eligible", withBlocked, "verify"),
              QStringLiteral("none eligible"));
    // Unknown numbers and a known empty list both lead to the fallback, as neither holds a blocked
    // row.
    EXPECT_EQ(noSelectableCallerIdMessage("none eligible", std::nullopt, "verify"), QStringLiteral("verify"));
    EXPECT_EQ(noSelectableCallerIdMessage("none eligible", std::vector<ProfileRegisteredNumber>{}, "verify"),
              QStringLiteral("verify"));
}

} // namespace
} // namespace velquin
