// The remembered local-time conversions give what Qt gives, and
// forget what they remembered when the zone changes.
#include "core/utils/local_time.h"

#include "tools/testing/time_zone_override.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using testing::ScopedTimeZone;

qint64 utcMs(QDate d, QTime t) {
    return QDateTime(d, t, Qt::UTC).toMSecsSinceEpoch();
}

void expectSameLocal(const QDateTime& got, const QDateTime& want, const char* zone) {
    EXPECT_EQ(got.timeSpec(), want.timeSpec()) << zone;
    EXPECT_EQ(got.date(), want.date()) << zone;
    EXPECT_EQ(got.time(), want.time()) << zone;
    EXPECT_EQ(got.isDaylightTime(), want.isDaylightTime()) << zone;
    EXPECT_EQ(got.toMSecsSinceEpoch(), want.toMSecsSinceEpoch()) << zone;
}

// Instants around each zone's clock changes of 2026, asked twice so that the
// second answer comes from memory.
TEST(LocalTimeTest, ConversionsMatchQtAroundClockChanges) {
    struct Case {
        const char* zone;
        std::vector<qint64> instants;
    } cases[] = {
        // 8 March 02:00 skipped; 1 November 01:00-02:00 twice.
        {"America/New_York",
         {utcMs(QDate(2026, 3, 8), QTime(6, 59)), utcMs(QDate(2026, 3, 8), QTime(7, 0)),
          utcMs(QDate(2026, 11, 1), QTime(5, 30)), utcMs(QDate(2026, 11, 1), QTime(6, 30))}},
        {"Europe/Berlin",
         {utcMs(QDate(2026, 3, 29), QTime(0, 59)), utcMs(QDate(2026, 3, 29), QTime(1, 0)),
          utcMs(QDate(2026, 10, 25), QTime(0, 30)), utcMs(QDate(2026, 10, 25), QTime(1, 30))}},
        // Midnight skipped on 6 September, repeated on 5 April.
        {"America/Santiago",
         {utcMs(QDate(2026, 9, 6), QTime(3, 59)), utcMs(QDate(2026, 9, 6), QTime(4, 0)),
          utcMs(QDate(2026, 4, 5), QTime(2, 30)), utcMs(QDate(2026, 4, 5), QTime(3, 30))}},
    };
    for (const Case& c : cases) {
        ScopedTimeZone zone(c.zone);
        for (int round = 0; round < 2; ++round) {
            for (const qint64 ms : c.instants) {
                const QDateTime want = QDateTime::fromMSecsSinceEpoch(ms);
                const QDateTime local = local_time::localFromEpochMs(ms);
                expectSameLocal(local, want, c.zone);
                EXPECT_EQ(local_time::epochMs(local), ms) << c.zone;
                expectSameLocal(local_time::toLocal(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)), want,
                                c.zone);
                for (const qint64 secs : {-7200, -1800, 0, 1800, 3600, 86400})
                    expectSameLocal(local_time::addSecs(local, secs), want.addSecs(secs), c.zone);
            }
            // A day whose midnight the clock skips starts when the clock resumes.
            for (const QDate& d : {QDate(2026, 9, 6), QDate(2026, 3, 8), QDate(2026, 3, 29)})
                expectSameLocal(local_time::startOfLocalDay(d), d.startOfDay(), c.zone);
            // Local times made from a date and a time, as the views make them.
            const QDateTime wall(QDate(2026, 11, 1), QTime(1, 30));
            EXPECT_EQ(local_time::epochMs(wall), wall.toMSecsSinceEpoch()) << c.zone;
        }
    }
}

// The same instant read again after TZ changed is read in the new zone, and
// the same wall-clock time stands for another instant.
TEST(LocalTimeTest, ForgetsWhenTheZoneChanges) {
    const qint64 ms = utcMs(QDate(2026, 7, 1), QTime(12, 0));
    quint64 generation = 0;
    {
        ScopedTimeZone zone("Europe/Berlin");
        const QDateTime noon(QDate(2026, 7, 1), QTime(12, 0));
        EXPECT_EQ(local_time::localFromEpochMs(ms).time(), QTime(14, 0));
        EXPECT_EQ(local_time::epochMs(noon), ms - 2 * 3600 * 1000);
        EXPECT_EQ(local_time::startOfLocalDay(QDate(2026, 7, 1)).toMSecsSinceEpoch(),
                  utcMs(QDate(2026, 6, 30), QTime(22, 0)));
        generation = local_time::zoneGeneration();
    }
    ScopedTimeZone zone("America/New_York");
    const QDateTime noon(QDate(2026, 7, 1), QTime(12, 0));
    EXPECT_EQ(local_time::localFromEpochMs(ms).time(), QTime(8, 0));
    EXPECT_EQ(local_time::epochMs(noon), ms + 4 * 3600 * 1000);
    EXPECT_EQ(local_time::startOfLocalDay(QDate(2026, 7, 1)).toMSecsSinceEpoch(),
              utcMs(QDate(2026, 7, 1), QTime(4, 0)));
    EXPECT_NE(local_time::zoneGeneration(), generation);
}

} // namespace
} // namespace velquin
