/*
 * Holds the JSON and header readers to strict input: a value of nearly the right form is refused,
 * not rounded, wrapped or trimmed. Refusal shows as an empty optional, except for a repeated
 * header, which throws. Date results are compared as whole microseconds, so different spellings of
 * one instant must give the same number.
 */
#include "core/utils/wire_json.h"

#include "core/utils/format_exception.h"

#include <gtest/gtest.h>

using namespace velquin;
using nlohmann::json;

namespace {

TEST(WireJson, IntegersAreNeverReals) {
    const json j = json::parse(R"({"a": 3, "b": 3.0, "c": 1e3, "d": 9007199254740991, "e": 9007199254740992,
                                   "f": 18446744073709551615, "g": -1, "h": "3"})");
    EXPECT_EQ(wire::integerAt(j, "a", 0, wire::kMaxSafeInteger), std::optional<qint64>(3));
    EXPECT_FALSE(wire::integerAt(j, "b", 0, wire::kMaxSafeInteger));
    EXPECT_FALSE(wire::integerAt(j, "c", 0, wire::kMaxSafeInteger));
    EXPECT_EQ(wire::integerAt(j, "d", 0, wire::kMaxSafeInteger),
              std::optional<qint64>(wire::kMaxSafeInteger));
    EXPECT_FALSE(wire::integerAt(j, "e", 0, wire::kMaxSafeInteger));
    // 2^64 - 1 fits only an unsigned 64-bit integer; converted to qint64 without a range check it
    // would turn into -1.
    EXPECT_FALSE(wire::integerAt(j, "f", 0, wire::kMaxSafeInteger));
    EXPECT_FALSE(wire::integerAt(j, "g", 0, wire::kMaxSafeInteger));
    EXPECT_FALSE(wire::integerAt(j, "h", 0, wire::kMaxSafeInteger));
    EXPECT_FALSE(wire::integerAt(j, "missing", 0, wire::kMaxSafeInteger));
}

TEST(WireJson, UtcDateTimesNeedAZone) {
    // Qt counts in milliseconds, hence the factor 1000.
    const qint64 base = QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch() * 1000;
    EXPECT_EQ(wire::utcMicros("2026-01-15T12:00:00Z"), base);
    // The offset is subtracted: 13:30 at +01:30 is 12:00 UTC, and 07:00 at -0500 below is 12:00 as
    // well.
    EXPECT_EQ(wire::utcMicros("2026-01-15T13:30:00+01:30"), base);
    EXPECT_EQ(wire::utcMicros("2026-01-15T07:00:00-0500"), base);
    EXPECT_EQ(wire::utcMicros("2026-01-15T12:00:00.123456Z"), base + 123456);
    EXPECT_EQ(wire::utcMicros("2026-01-15 12:00Z"), base);
    // Refused in turn for: no zone, a day that does not exist, hour 24, no time, a trailing
    // newline, and no date at all.
    for (const char* bad : {"2026-01-15T12:00:00", "2026-02-30T12:00:00Z", "2026-01-15T24:00:00Z",
                            "2026-01-15", "2026-01-15T12:00:00Z\n", "yesterday", ""}) {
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

TEST(WireJson, FullMatchAndRepeatedHeaders) {
    EXPECT_TRUE(wire::fullMatch(u"[a-z]+", "abc"));
    EXPECT_FALSE(wire::fullMatch(u"[a-z]+", "abc\n"));
    EXPECT_FALSE(wire::fullMatch(u"[a-z]+", "abc1"));
    http::Headers headers;
    headers.add("x-a", "1");
    // Added as "x-a" and found as "X-A": header names match without regard to case.
    EXPECT_EQ(wire::singleHeader(headers, "X-A", "m"), std::optional<QString>("1"));
    EXPECT_FALSE(wire::singleHeader(headers, "X-B", "m"));
    headers.add("X-A", "1");
    // Both values are "1", but repetition alone is enough to refuse the header.
    EXPECT_THROW(wire::singleHeader(headers, "x-a", "m"), FormatException);
}

} // namespace
