/*
 * Pins how the wire readers behave at their edges: which values a check passes over, which ones
 * make a field read throw, and where dates, patterns, paths and nesting stop being accepted. The
 * tests share no state, and each builds its own input. Most parse it with nlohmann directly; only
 * the nesting test goes through wire::parse, on text built by nested().
 */
#include "core/utils/json.h"
#include "tools/testing/json_member.h"

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

using namespace velquin;
using nlohmann::json;

namespace {

TEST(Json, IntegersAreNeverReals) {
    // nlohmann stores 1e3 as a floating-point number although its value is whole. The value of f
    // is 2^64 - 1, which fits only the unsigned 64-bit type and would turn into -1 if cast to
    // qint64 unchecked.
    const json j = json::parse(R"({"a": 3, "b": 3.0, "c": 1e3, "d": 9007199254740991, "e": 9007199254740992,
                                   "f": 18446744073709551615, "g": -1, "h": "3"})");
    EXPECT_EQ(wire::integerAt(j, "a", 0, wire::kMaxSafeInteger), std::optional<qint64>(3));
    EXPECT_FALSE(wire::integerAt(j, "b", 0, wire::kMaxSafeInteger));
    EXPECT_FALSE(wire::integerAt(j, "c", 0, wire::kMaxSafeInteger));
    EXPECT_EQ(wire::integerAt(j, "d", 0, wire::kMaxSafeInteger),
              std::optional<qint64>(wire::kMaxSafeInteger));
    // One above the inclusive upper bound that d just met.
    EXPECT_FALSE(wire::integerAt(j, "e", 0, wire::kMaxSafeInteger));
    EXPECT_FALSE(wire::integerAt(j, "f", 0, wire::kMaxSafeInteger));
    // An integer of the right kind, refused only by the lower bound 0.
    EXPECT_FALSE(wire::integerAt(j, "g", 0, wire::kMaxSafeInteger));
    EXPECT_FALSE(wire::integerAt(j, "h", 0, wire::kMaxSafeInteger));
    EXPECT_FALSE(wire::integerAt(j, "missing", 0, wire::kMaxSafeInteger));
}

TEST(Json, UtcDateTimesNeedAZone) {
    const qint64 base = QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch() * 1000;
    EXPECT_EQ(wire::utcMicros("2026-01-15T12:00:00Z"), base);
    // 13:30 less 1:30 is 12:00 UTC; below, 07:00 plus 5:00 is the same instant.
    EXPECT_EQ(wire::utcMicros("2026-01-15T13:30:00+01:30"), base);
    EXPECT_EQ(wire::utcMicros("2026-01-15T07:00:00-0500"), base);
    EXPECT_EQ(wire::utcMicros("2026-01-15T12:00:00.123456Z"), base + 123456);
    EXPECT_EQ(wire::utcMicros("2026-01-15 12:00Z"), base);
    EXPECT_EQ(wire::utcMicros("2026-01-15t13:00:00+01"), base);
    // A comma may stand for the point, and nine digits are cut, not rounded: .123456789 gives
    // 123456, where rounding would give 123457.
    EXPECT_EQ(wire::utcMicros("2026-01-15T12:00:00,123456789z"), base + 123456)
        << "past microseconds dropped";
    // Fraction digits count from the left, so .5 is 500000 microseconds, not 5.
    EXPECT_EQ(wire::utcMicros("2026-01-15T12:00:00.5Z"), base + 500000);
    // Mostly near misses: no zone, a day February lacks, hour 24, a trailing newline, ten fraction
    // digits, a fraction without seconds, offsets out of range or cut short.
    for (const char* bad :
         {"2026-01-15T12:00:00", "2026-02-30T12:00:00Z", "2026-01-15T24:00:00Z", "2026-01-15",
          "2026-01-15T12:00:00Z\n", "yesterday", "", "2026-01-15T12:00:00.1234567890Z",
          "2026-01-15T12:00:00.Z", "2026-01-15T12:00:00+01:", "2026-01-15T12:00:00+24:00",
          "2026-01-15T12:00:00+01:60", "2026-1-15T12:00:00Z", "2026-01-15T12:00.5Z",
          "2026-01-15T12:00:00+013"}) {
        EXPECT_FALSE(wire::utcMicros(bad)) << bad;
    }
    // Where a time only has to parse, one without zone is local time.
    const Json times{
        {"utc", "2026-01-15T12:00:00Z"}, {"local", "2026-01-15T12:00:00"}, {"bad", "2026-01-15"}};
    EXPECT_EQ(wire::dateTimeAt(times, "utc"), QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(wire::dateTimeAt(times, "local"), QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::LocalTime));
    EXPECT_FALSE(wire::dateTimeAt(times, "bad"));
    EXPECT_FALSE(wire::utcDateTimeAt(times, "local")) << "a required zone stays required";
}

TEST(Json, FullMatchHasNoNewlineSlack) {
    EXPECT_TRUE(wire::fullMatch(u"[a-z]+", "abc"));
    // In PCRE a $ also matches just before a final newline, so anchoring with ^ and $ alone would
    // let this text through.
    EXPECT_FALSE(wire::fullMatch(u"[a-z]+", "abc\n"));
    EXPECT_FALSE(wire::fullMatch(u"[a-z]+", "abc1"));
}

// A field read gives nothing for absent or null and refuses a value of another
// kind, where a check quietly gives nothing for all three.
TEST(Json, FieldReadsRefuseAnotherKind) {
    const json j = json::parse(R"({"t": "x", "n": null, "i": 7, "r": 7.0, "b": true, "l": [1],
                                   "big": 18446744073709551615})");
    struct Row {
        const char* key;
        bool text, integer, boolean, list; // whether each field read throws
    };
    // Null and missing keys throw in no column. The integer column is true for r, a real, and for
    // big, an integer past the qint64 range.
    const Row rows[] = {
        {"t", false, true, true, true},          {"n", false, false, false, false},
        {"missing", false, false, false, false}, {"i", true, false, true, true},
        {"r", true, true, true, true},           {"b", true, true, false, true},
        {"l", true, true, true, false},          {"big", true, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        if (row.text) {
            EXPECT_THROW(wire::optTextAt(j, row.key), JsonTypeError);
        } else {
            EXPECT_NO_THROW(wire::optTextAt(j, row.key));
        }
        if (row.integer) {
            EXPECT_THROW(wire::optIntegerAt(j, row.key), JsonTypeError);
        } else {
            EXPECT_NO_THROW(wire::optIntegerAt(j, row.key));
        }
        if (row.boolean) {
            EXPECT_THROW(wire::optBooleanAt(j, row.key), JsonTypeError);
        } else {
            EXPECT_NO_THROW(wire::optBooleanAt(j, row.key));
        }
        if (row.list) {
            EXPECT_THROW(wire::optListAt(j, row.key), JsonTypeError);
        } else {
            EXPECT_NO_THROW(wire::optListAt(j, row.key));
        }
        // The check stays silent even for the rows where optTextAt has just thrown.
        EXPECT_NO_THROW(wire::textAt(j, row.key));
    }
    EXPECT_EQ(wire::optTextAt(j, "t"), std::optional<QString>("x"));
    EXPECT_FALSE(wire::optTextAt(j, "n"));
    EXPECT_EQ(wire::optIntegerAt(j, "i"), std::optional<qint64>(7));
    EXPECT_EQ(wire::optListAt(j, "l"), std::optional<json>(json::array({1})));
    EXPECT_EQ(wire::requiredTextAt(j, "t"), "x");
    // Null counts as missing here, although optTextAt accepts it as nullopt.
    EXPECT_THROW(wire::requiredTextAt(j, "n"), JsonTypeError);
    EXPECT_THROW(wire::requiredTextAt(j, "missing"), JsonTypeError);
    EXPECT_THROW(wire::requireObject(json::array(), "answer"), JsonTypeError);
    EXPECT_FALSE(wire::textAt(j, "i"));
    // An array has no keys, so its element "t" is not found by that name.
    EXPECT_FALSE(wire::textAt(json::array({"t"}), "t"));
}

TEST(Json, PathsAndEmptyTexts) {
    const json j = json::parse(R"({"a": {"b": {"c": 1}}, "e": "", "s": [1]})");
    EXPECT_EQ(wire::valueAt(j, {"a", "b", "c"}), json(1));
    EXPECT_TRUE(wire::valueAt(j, {"a", "x", "c"}).is_null());
    // Path steps are object keys only: "0" does not index the array s.
    EXPECT_TRUE(wire::valueAt(j, {"s", "0"}).is_null());
    // Compares addresses, so find must point into j itself and not at a copy.
    EXPECT_EQ(wire::find(j, {"a", "b"}), &jsonMember(jsonMember(j, "a"), "b"));
    EXPECT_FALSE(wire::nonEmpty(wire::textAt(j, "e")));
    EXPECT_EQ(wire::nonEmpty(QString("x")), std::optional<QString>("x"));
}

// Wraps inner in depth containers, arrays at even levels and objects at odd ones, so both kinds
// count toward the limit: nested(3) gives [{"k":[1]}].
std::string nested(int depth, const std::string& inner = "1") {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += i % 2 ? "{\"k\":" : "[";
    }
    text += inner;
    // Counts down so that each closer has the parity of its opener, innermost first.
    for (int i = depth - 1; i >= 0; --i) {
        text += i % 2 ? "}" : "]";
    }
    return text;
}

TEST(Json, OutsideTextNestedPastTheLimitIsABadParse) {
    // The limit is inclusive: 128 levels parse, 129 do not.
    EXPECT_FALSE(wire::parse(nested(wire::kMaxNesting)).is_discarded());
    EXPECT_TRUE(wire::parse(nested(wire::kMaxNesting + 1)).is_discarded());
    EXPECT_TRUE(wire::parse(nested(100000)).is_discarded()) << "deep enough to overflow a copy";
    // Brackets inside texts, escaped quotes included, are not nesting.
    const std::string brackets(1000, '[');
    // The inner text starts with an escaped quote. A depth scan that took it for the end of the
    // text would count the 1000 brackets after it.
    const Json inText = wire::parse(nested(wire::kMaxNesting, "\"\\\"" + brackets + "\""));
    ASSERT_FALSE(inText.is_discarded());
    // The opposite trap: the backslash before the closing quote is itself escaped, so the text
    // does end there.
    EXPECT_EQ(wire::parse("{\"a\":\"x\\\\\",\"b\":[1]}"), (Json{{"a", "x\\"}, {"b", {1}}}));
    EXPECT_TRUE(wire::parse("{\"a\":").is_discarded());
    EXPECT_TRUE(wire::parse("").is_discarded());
}

} // namespace
