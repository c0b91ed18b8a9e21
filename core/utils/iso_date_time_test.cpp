/*
 * Pins down which date texts are read, which are refused and how a moment is written back. The
 * reading tests run tables in which an empty optional means that the text must be refused.
 * Expected moments are built with Qt's calendar, in UTC for texts that name a zone and in the
 * machine's own zone for texts that do not, so the results hold wherever the tests run.
 */
#include "core/utils/iso_date_time.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// QDateTime would drop anything finer than a millisecond, so the microseconds are added after the
// conversion.
qint64 utcMicros(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, qint64 micros = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()).toMSecsSinceEpoch() * 1000 + micros;
}

// Follows the zone of the machine, as the parser does for a text without a zone.
qint64 localMicros(int y, int mo, int d, int h = 0, int mi = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
}

// The rows cover separators, fractions, offsets, carrying and the limits. The offset rows show the
// direction: 12:00 at +02:00 is 10:00 UTC. The last second in range is 8640000000000, on 13
// September 275760, and the row one second later must be refused.
TEST(IsoDateTimeTest, ReadsTheFormsServicesSend) {
    struct Row {
        const char* text;
        // Empty when the text must be refused; hasZone is then not looked at.
        std::optional<qint64> micros;
        bool hasZone;
    };
    const Row rows[] = {
        {"2024-05-01T12:00:00Z", utcMicros(2024, 5, 1, 12), true},
        {"2024-05-01T12:00:00.5Z", utcMicros(2024, 5, 1, 12, 0, 0, 500000), true},
        {"2024-05-01T12:00:00,123456789z", utcMicros(2024, 5, 1, 12, 0, 0, 123456), true},
        {"20240501T120000+0200", utcMicros(2024, 5, 1, 10), true},
        {"2024-05-01 12:00 -05:30", utcMicros(2024, 5, 1, 17, 30), true},
        {"2024-05-01T12+01", utcMicros(2024, 5, 1, 11), true},
        // Components out of range carry as a calendar does.
        {"2024-13-01T00:00:00Z", utcMicros(2025, 1, 1), true},
        {"2024-02-30T24:00:00Z", utcMicros(2024, 3, 2), true},
        {"2024-05-01", localMicros(2024, 5, 1), false},
        {"2024-05-01T08:30", localMicros(2024, 5, 1, 8, 30), false},
        {"+012024-05-01T00:00:00Z", utcMicros(12024, 5, 1), true},
        {"+275760-09-13T00:00:00Z", 8640000000000LL * 1000000, true},
        {"+275760-09-13T00:00:01Z", std::nullopt, false}, // beyond the range dates have
        {"-824654-04-01T00:00:00Z", std::nullopt, false},
        {"2024-5-01", std::nullopt, false},
        {"2024-05-01T", std::nullopt, false},
        {"2024-05-01Z", std::nullopt, false},
        {" 2024-05-01", std::nullopt, false},
        {"2024-05-01T12:00:00Zjunk", std::nullopt, false},
        {"\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa4-05-01", std::nullopt, false}, // Arabic-Indic digits
        {"", std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Read as UTF-8 because one row spells its year in digits outside ASCII, which the pattern
        // must not take for 0 to 9.
        const auto parsed = parseIsoDateTime(QString::fromUtf8(row.text));
        // A fatal check, so that below a parsed value guarantees that row.micros can be
        // dereferenced.
        ASSERT_EQ(parsed.has_value(), row.micros.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->instant.micros, *row.micros);
            EXPECT_EQ(parsed->hasZone, row.hasZone);
        }
    }
}

TEST(IsoDateTimeTest, WritesUtcWithTheMicrosecondsThatAreThere) {
    EXPECT_EQ(formatIsoUtc(Instant{utcMicros(2024, 5, 1, 12, 0, 0, 500000)}), "2024-05-01T12:00:00.5Z");
    EXPECT_EQ(formatIsoUtc(Instant{utcMicros(2024, 5, 1, 12, 0, 0, 123456)}), "2024-05-01T12:00:00.123456Z");
    // Leading zeros of the fraction carry its value and must stay; only trailing ones are dropped.
    EXPECT_EQ(formatIsoUtc(Instant{utcMicros(2024, 5, 1, 12, 0, 0, 1)}), "2024-05-01T12:00:00.000001Z");
    EXPECT_EQ(formatIsoUtc(Instant{utcMicros(2024, 5, 1, 12)}), "2024-05-01T12:00:00Z");
    // Year 5 is padded to four digits, which the reading pattern needs as a minimum.
    EXPECT_EQ(formatIsoUtc(Instant{utcMicros(5, 1, 2, 3, 4, 5)}), "0005-01-02T03:04:05Z");
    // Before the epoch the fraction still counts forward within its second.
    EXPECT_EQ(formatIsoUtc(Instant{-1}), "1969-12-31T23:59:59.999999Z");
    // Berlin is two hours ahead of UTC in July, so 14:00 there has to come out as 12:00.
    const QDateTime berlin(QDate(2024, 7, 1), QTime(14, 0), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(formatIsoUtc(Instant::fromDateTime(berlin)), "2024-07-01T12:00:00Z");
    // The round trip keeps the moment but not the spelling: ".000250" is 250 microseconds and
    // comes back as ".00025".
    const auto round = parseIsoDateTime(QStringLiteral("2026-03-05T10:20:30.000250Z"));
    ASSERT_TRUE(round);
    EXPECT_EQ(formatIsoUtc(round->instant), "2026-03-05T10:20:30.00025Z");
}

// The row of 28 March 2027 at 02:30 falls in the hour that Central European clocks skip, so it
// fails if the text is ever read through local time. The rows with 31 Feb and hour 25 have the
// right form but name no real date or time.
TEST(HttpDateTest, ReadsOnlyTheCurrentForm) {
    const QDateTime at(QDate(1994, 11, 6), QTime(8, 49, 37), QTimeZone::utc());
    const struct {
        const char* text;
        std::optional<QDateTime> expected;
    } rows[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", at},
        {" Sun, 06 Nov 1994 08:49:37 GMT ", at},
        {"Sun, 28 Mar 2027 02:30:00 GMT", QDateTime(QDate(2027, 3, 28), QTime(2, 30), QTimeZone::utc())},
        {"Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt},
        {"Sun Nov  6 08:49:37 1994", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 +0000", std::nullopt},
        {"Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 25:49:37 GMT", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        const std::optional<QDateTime> read = parseHttpDate(QString::fromLatin1(row.text));
        EXPECT_EQ(read.has_value(), row.expected.has_value()) << row.text;
        // The check above does not end the test on a mismatch, so both sides are tested before
        // they are dereferenced.
        if (read && row.expected) {
            EXPECT_EQ(read->toMSecsSinceEpoch(), row.expected->toMSecsSinceEpoch()) << row.text;
        }
    }
}

} // namespace
} // namespace velquin
