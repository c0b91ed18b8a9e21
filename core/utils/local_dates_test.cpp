#include "core/utils/local_dates.h"

#include "tools/testing/time_zone_override.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// The dates agree with Qt's own local time on both sides of midnight and of
// daylight-saving changes, in zones east and west of UTC and across the
// date line.
TEST(LocalDatesTest, AgreeWithQtsLocalTime) {
    const char* zones[] = {"America/New_York",   "Europe/Berlin",  "Australia/Lord_Howe",
                           "Pacific/Kiritimati", "Asia/Kathmandu", "UTC"};
    const QDateTime instants[] = {
        QDateTime(QDate(2026, 3, 8), QTime(6, 59), Qt::UTC),  // New York, before the spring change
        QDateTime(QDate(2026, 3, 8), QTime(7, 1), Qt::UTC),   // and after
        QDateTime(QDate(2026, 3, 29), QTime(0, 30), Qt::UTC), // Berlin's change
        QDateTime(QDate(2026, 10, 25), QTime(23, 30), Qt::UTC),
        QDateTime(QDate(2026, 4, 4), QTime(14, 45), Qt::UTC),  // Lord Howe's half-hour change
        QDateTime(QDate(2026, 12, 31), QTime(10, 0), Qt::UTC), // a new year east of the date line
        QDateTime(QDate(1969, 12, 31), QTime(23, 59), Qt::UTC),
        QDateTime(QDate(2026, 6, 1), QTime(18, 14), Qt::OffsetFromUTC, 5 * 3600 + 45 * 60),
    };
    for (const char* zone : zones) {
        testing::ScopedTimeZone in(zone);
        const LocalDates dates;
        for (const QDateTime& at : instants)
            EXPECT_EQ(dates.of(at), at.toLocalTime().date())
                << zone << " " << at.toString(Qt::ISODate).toStdString();
    }
    EXPECT_FALSE(LocalDates().of(QDateTime()).isValid());
}

} // namespace
} // namespace velquin
