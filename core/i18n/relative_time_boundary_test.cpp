/*
 * Pins the clock and gives a widget its localization scope, then compares formatRelativeListTime
 * with the expected label for times close to a day boundary.
 */
#include "core/i18n/formats.h"
#include "core/utils/clock.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace velquin;

namespace {

// Six days back is still a weekday name; the seventh is a date.
TEST(RelativeListTimeBoundaryTest, SevenDaysBackIsADate) {
    // Half past midnight makes calendar days and elapsed time disagree: Jun 14 00:00 and Jun 13
    // 23:59 lie 6 days 30 and 31 minutes back, yet get different labels, and "Yesterday" is only
    // 31 minutes ago.
    const QDateTime now(QDate(2026, 6, 20), QTime(0, 30), Qt::LocalTime);
    ManualClock clock(now);
    ScopedClockOverride scoped(clock);
    QWidget en;
    installLocalizationScope(&en, lookupAppLocalizations(AppLocale{}));
    const std::pair<QDateTime, const char*> rows[] = {
        {QDateTime(QDate(2026, 6, 14), QTime(23, 59), Qt::LocalTime), "Sunday"},
        {QDateTime(QDate(2026, 6, 14), QTime(0, 0), Qt::LocalTime), "Sunday"},
        {QDateTime(QDate(2026, 6, 13), QTime(23, 59), Qt::LocalTime), "Jun 13"},
        {QDateTime(QDate(2026, 6, 19), QTime(23, 59), Qt::LocalTime), "Yesterday"},
    };
    for (const auto& [time, expected] : rows) {
        EXPECT_EQ(formatRelativeListTime(&en, time), QString::fromLatin1(expected))
            << time.toString(Qt::ISODate).toStdString();
    }
}

} // namespace
