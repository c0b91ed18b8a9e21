/*
 * Pins the exact bytes of the canonical form, for both the value writer and the UTF-16 string
 * writer. Tables of rows give an input and its expected text; further tests check that member
 * order has no effect and that values without a JSON text throw. Expected texts are spelled out in
 * full, so a change to ordering, escaping or number format fails here.
 */
#include "core/utils/canonical_json.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace velquin {
namespace {

struct CanonicalRow {
    const char* name;
    Json value;
    std::string expected;
};

// U+00E9, U+1F600 (an astral character: surrogates D83D DE00), U+E000 (private
// use) and U+FF21: code point order puts U+1F600 last, UTF-16 order before U+E000.
const std::string kEacute = "\xC3\xA9";
const std::string kGrin = "\xF0\x9F\x98\x80";
const std::string kPrivate = "\xEE\x80\x80";
const std::string kFullwidthA = "\xEF\xBC\xA1";

TEST(CanonicalJsonTest, WritesEachValueInItsOneCanonicalText) {
    // The length 10 is given because the text starts with a zero byte, where a plain C string
    // would end. 0x7f, the slash and U+2028 are there to show that they are not escaped.
    const std::string controls = std::string("\x00\x01\b\t\n\x0b\f\r\x1f\x7f", 10) + "\"\\/" + "\xE2\x80\xA8";
    // Among the integers, 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour
    // through floating point would show; the last two are the ends of the signed and unsigned
    // 64-bit ranges. Among the reals, -0.0 must keep its sign and 3.0 its fraction, which tells it
    // from the integer 3.
    const std::vector<CanonicalRow> rows = {
        {"keys in UTF-16 code unit order",
         Json{{"b", 1}, {"a", 2}, {"A", 3}, {"aa", 4}, {"", 5}, {kEacute, 6}},
         R"({"":5,"A":3,"a":2,"aa":4,"b":1,")" + kEacute + R"(":6})"},
        {"an astral key before private use and fullwidth keys",
         Json{{kPrivate, 1}, {kGrin, 2}, {kFullwidthA, 3}, {"z", 4}},
         R"({"z":4,")" + kGrin + R"(":2,")" + kPrivate + R"(":1,")" + kFullwidthA + R"(":3})"},
        {"a key that is a prefix of another sorts first", Json{{"ab", 1}, {"a", 2}}, R"({"a":2,"ab":1})"},
        {"control characters, quotation mark and backslash escaped; the rest as it is", Json{{"s", controls}},
         R"({"s":"\u0000\u0001\b\t\n\u000b\f\r\u001f)" + std::string("\x7f") + R"(\"\\/)" + "\xE2\x80\xA8" +
             R"("})"},
        {"an escaped key", Json{{"a\"b\n", true}}, R"({"a\"b\n":true})"},
        {"integers in plain decimal",
         Json::array({0, -1, 9007199254740993LL, std::numeric_limits<qint64>::min(),
                      std::numeric_limits<quint64>::max()}),
         "[0,-1,9007199254740993,-9223372036854775808,18446744073709551615]"},
        {"reals in their shortest round-trip form", Json::array({1.5, 0.1, -0.0, 1e300, 3.0}),
         "[1.5,0.1,-0.0,1e+300,3.0]"},
        {"nested values: arrays keep their order, objects inside are ordered",
         Json{{"list", Json::array({Json{{"y", nullptr}, {"x", false}}, 2, Json::array()})},
              {"empty", Json::object()}},
         R"({"empty":{},"list":[{"x":false,"y":null},2,[]]})"},
        {"a scalar on its own", Json("t\u00e9"), "\"t\xC3\xA9\""},
    };
    for (const CanonicalRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = canonicalJson(row.value);
        EXPECT_EQ(text, row.expected);
        // The same text reads back to a value whose canonical text is the same.
        EXPECT_EQ(canonicalJson(Json::parse(text)), text);
    }
}

TEST(CanonicalJsonTest, MemberOrderOfTheInputDoesNotMatter) {
    const OrderedJson first = OrderedJson::parse(R"({"b":{"d":1,"c":[1,{"f":0,"e":0}]},"a":"x"})");
    const OrderedJson second = OrderedJson::parse(R"({"a":"x","b":{"c":[1,{"e":0,"f":0}],"d":1}})");
    EXPECT_EQ(canonicalJson(Json::parse(first.dump())), canonicalJson(Json::parse(second.dump())));
    // The check above would also pass if both texts were wrong in the same way, so the text itself
    // is pinned too. Members are reordered at every level, while the array keeps 1 before the
    // object.
    EXPECT_EQ(canonicalJson(Json::parse(first.dump())), R"({"a":"x","b":{"c":[1,{"e":0,"f":0}],"d":1}})");
}

TEST(CanonicalJsonTest, StringFromUtf16EscapesOnlyWhatTheFormNames) {
    const struct {
        QString text;
        QString expected;
    } rows[] = {
        {QStringLiteral("a/b"), QStringLiteral("\"a/b\"")},
        {QStringLiteral("q\"\\"), QStringLiteral("\"q\\\"\\\\\"")},
        {QStringLiteral("\b\t\n\f\r"), QStringLiteral("\"\\b\\t\\n\\f\\r\"")},
        {QString(QChar(0x01)) + QChar(0x1F), QStringLiteral("\"\\u0001\\u001f\"")},
        {QString::fromUtf8("\xC3\xA9\xF0\x9F\x98\x80"), QString::fromUtf8("\"\xC3\xA9\xF0\x9F\x98\x80\"")},
        // Unpaired surrogates, alone, reversed and at the end.
        {QString(QChar(0xD83D)) + QLatin1Char('x'), QStringLiteral("\"\\ud83dx\"")},
        {QString(QChar(0xDE00)) + QChar(0xD83D), QStringLiteral("\"\\ude00\\ud83d\"")},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(canonicalJsonString(row.text), row.expected) << row.expected.toStdString();
    }
    // Where UTF-8 can carry the text, both writers agree.
    const QString plain = QString::fromUtf8("x\"\\\n\x01\xC3\xA9/");
    EXPECT_EQ(canonicalJsonString(plain).toStdString(), canonicalJson(Json(plain.toStdString())));
}

TEST(CanonicalJsonTest, RefusesValuesWithoutAJsonText) {
    Json deep = Json::array();
    // Starting from one array, the loop ends with `kMaxNesting` + 2 nested arrays. With a limit of
    // 3 that would be 5, and the writer would throw at the fourth, which has depth 3.
    for (int i = 0; i < wire::kMaxNesting + 1; ++i) {
        deep = Json::array({deep});
    }
    // In the UTF-8 rows, C3 needs a continuation byte and 28 is not one, FF occurs nowhere in
    // UTF-8, ED A0 80 would decode to the surrogate D800, and C0 AF is a two-byte form of the
    // slash.
    const std::vector<std::pair<const char*, Json>> rows = {
        {"a string that is not UTF-8", Json{{"s", std::string("\xC3\x28")}}},
        {"a key that is not UTF-8", Json{{std::string("\xFF"), 1}}},
        {"an encoded surrogate", Json{{"s", std::string("\xED\xA0\x80")}}},
        {"an overlong form", Json{{"s", std::string("\xC0\xAF")}}},
        {"a real that is not finite", Json::array({std::numeric_limits<double>::infinity()})},
        {"not a number", Json::array({std::numeric_limits<double>::quiet_NaN()})},
        {"binary data", Json::binary({1, 2})},
        {"nesting too deep", deep},
    };
    for (const auto& [name, value] : rows) {
        EXPECT_THROW(canonicalJson(value), JsonTypeError) << name;
    }
}

} // namespace
} // namespace velquin
