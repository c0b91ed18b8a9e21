/*
 * Checks the formatted texts against fixed expected ones in several locales, and that kept
 * formatters and texts do not leak from one time, offset or locale into another. Tests with a tag
 * call the formatters directly; tests with a widget install a catalogue on it first, so the locale
 * comes from its scope. The default locale and the clock are shared by the whole program, so the
 * tests that change them also put them back.
 */
#include "core/i18n/formats.h"
#include "core/i18n/locale_provider.h"
#include "core/utils/clock.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace velquin;

namespace {

// ICU puts narrow or plain no-break spaces before the day period.
QString plain(QString s) {
    // Both kinds of space become plain ones, so the expected texts can be typed normally. Texts
    // without a day period are mostly compared as they are.
    s.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
    return s;
}

// A Thursday. It is in UTC, and formatters without a context keep a time's own offset, so the
// results do not depend on the machine's time zone.
const QDateTime kAt(QDate(2026, 3, 5), QTime(14, 30), Qt::UTC);

TEST(FormatsTest, DatesAndTimesBySkeletonInSeveralLocales) {
    struct Row {
        const char* tag;
        // Default arguments are not part of a function's type, so the formatters that take just a
        // time and a tag fit here. Those with a 24-hour flag do not and are checked after the
        // loop.
        QString (*format)(const QDateTime&, const QString&);
        const char* expected;
    };
    const Row rows[] = {
        {"en", formatShortDateWithYear, "Mar 5, 2026"},   {"en", formatShortDate, "Mar 5"},
        {"en", formatShortDateWithWeekday, "Thu, Mar 5"}, {"en", formatLongDate, "Thu, Mar 5, 2026"},
        {"en", formatFullDate, "Thursday, March 5"},      {"en", formatWeekday, "Thu"},
        {"de", formatShortDateWithYear, "5. März 2026"},  {"de", formatFullDate, "Donnerstag, 5. März"},
        {"ja", formatShortDateWithYear, "2026年3月5日"},  {"fr", formatShortDate, "5 mars"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(plain(r.format(kAt, QString::fromLatin1(r.tag))), QString::fromUtf8(r.expected))
            << r.expected;
    }
    EXPECT_EQ(plain(formatTime(kAt, false, QStringLiteral("en"))), QStringLiteral("2:30 PM"));
    EXPECT_EQ(formatTime(kAt, true, QStringLiteral("en")), QStringLiteral("14:30"));
    // False leaves the hour cycle to the locale, and German uses 24 hours.
    EXPECT_EQ(formatTime(kAt, false, QStringLiteral("de")), QStringLiteral("14:30"));
    EXPECT_EQ(plain(formatShortDateTime(kAt, false, QStringLiteral("en"))), QStringLiteral("Mar 5 2:30 PM"));
    EXPECT_EQ(plain(formatLongDateTime(kAt, QStringLiteral("en"), true)),
              QStringLiteral("Mar 5, 2026 14:30"));
    EXPECT_EQ(plain(formatShortDateTimeWithWeekday(kAt, true, QStringLiteral("en"))),
              QStringLiteral("Thu, Mar 5 14:30"));
}

TEST(FormatsTest, KeptFormattersFollowEachTimesOwnOffset) {
    // One kept formatter per locale and pattern, one kept text per format,
    // instant and offset: a later time in another offset or locale must not
    // be shown in the earlier one's, in the first round or from what was kept.
    const QDateTime berlin = kAt.toOffsetFromUtc(3600);
    // The same instant as kAt and berlin; only the offset differs, so the shared formatter has to
    // change its zone between calls.
    const QDateTime newYork = kAt.toOffsetFromUtc(-5 * 3600);
    // The first round builds what is not kept yet, the second reads what the first has kept; both
    // must give the same texts.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(formatTime(kAt, true, QStringLiteral("en")), QStringLiteral("14:30"));
        EXPECT_EQ(formatTime(berlin, true, QStringLiteral("en")), QStringLiteral("15:30"));
        EXPECT_EQ(formatTime(newYork, true, QStringLiteral("en")), QStringLiteral("09:30"));
        // Ten hours after 14:30 UTC is 00:30 on the next day, so the offset moves the date as well
        // as the clock.
        EXPECT_EQ(formatShortDate(kAt.toOffsetFromUtc(10 * 3600), QStringLiteral("en")),
                  QStringLiteral("Mar 6"));
        EXPECT_EQ(formatShortDate(kAt, QStringLiteral("de")), QStringLiteral("5. März"));
        EXPECT_EQ(formatShortDate(kAt, QStringLiteral("en")), QStringLiteral("Mar 5"));
        // The same text as for the +10 time above, but from another wall clock, so it has an entry
        // of its own.
        EXPECT_EQ(formatShortDate(kAt.addSecs(86400), QStringLiteral("en")), QStringLiteral("Mar 6"));
        EXPECT_EQ(formatCountForTag(1234567, QStringLiteral("de")), QStringLiteral("1.234.567"));
        EXPECT_EQ(formatCountForTag(1234567, QStringLiteral("en")), QStringLiteral("1,234,567"));
        // One wall clock in two offsets: the same text, unless the zone is shown.
        const QDateTime sameClock = berlin.addSecs(-3600).toOffsetFromUtc(2 * 3600);
        // The checks below mean something only if both clocks read the same, so the test stops
        // here if they do not: one hour before 14:30 UTC is 13:30, which at +2 is 15:30, as in
        // berlin.
        ASSERT_EQ(sameClock.time(), berlin.time());
        EXPECT_EQ(formatTime(sameClock, true, QStringLiteral("en")), QStringLiteral("15:30"));
        EXPECT_EQ(formatDateBySkeleton(berlin, "Hmz", QStringLiteral("en")), QStringLiteral("15:30 GMT+1"));
        // Here the zone is shown, so the offset is part of the key; without it this would return
        // the text kept for berlin, with "GMT+1".
        EXPECT_EQ(formatDateBySkeleton(sameClock, "Hmz", QStringLiteral("en")),
                  QStringLiteral("15:30 GMT+2"));
    }
}

TEST(FormatsTest, LocaleTagFollowsTheScopeThenTheDefault) {
    // Other tests in the same run may have set a default, so this one starts from none.
    setDefaultFormattingLocaleTag(QString());
    QWidget bare;
    EXPECT_EQ(localeTagOf(&bare), QStringLiteral("en"));
    EXPECT_EQ(localeTagOf(nullptr), QStringLiteral("en"));
    setDefaultFormattingLocaleTag(QStringLiteral("de"));
    EXPECT_EQ(localeTagOf(&bare), QStringLiteral("de"));
    QWidget scoped;
    // The default is still "de" here, so the result shows that the scope goes before it.
    installLocalizationScope(
        &scoped, lookupAppLocalizations(AppLocale{QStringLiteral("pt"), {}, QStringLiteral("BR")}));
    EXPECT_EQ(localeTagOf(&scoped), QStringLiteral("pt_BR"));
    EXPECT_EQ(formattingTagFor(QStringLiteral("zh-Hans")), QStringLiteral("zh_Hans"));
    // "iw" is the old code for Hebrew, which ICU lists as "he".
    EXPECT_EQ(formattingTagFor(QStringLiteral("iw")), QStringLiteral("he"));
    // An unknown language becomes "en" although the default is "de" at this point: the default is
    // not consulted for a tag that is given.
    EXPECT_EQ(formattingTagFor(QStringLiteral("xx")), QStringLiteral("en"));
    // Put back, so that later tests do not format in German.
    setDefaultFormattingLocaleTag(QString());
}

TEST(FormatsTest, CountsCreditsDurationsAndTimers) {
    QWidget en;
    installLocalizationScope(&en, lookupAppLocalizations(AppLocale{}));
    EXPECT_EQ(formatCount(&en, 12345), QStringLiteral("12,345"));
    EXPECT_EQ(formatCountForTag(12345, QStringLiteral("de")), QStringLiteral("12.345"));
    EXPECT_EQ(formatCredits(&en, 1), QStringLiteral("1 credit"));
    EXPECT_EQ(formatCredits(&en, 12345), QStringLiteral("12,345 credits"));
    const AppLocalizations english = lookupAppLocalizations(AppLocale{});
    // Values on both sides of each change of unit: 120 shows no zero seconds, 3599 is the last
    // value without hours, and 7230 loses its 30 seconds.
    const std::pair<qint64, const char*> durations[] = {
        {45, "45 sec"},          {-45, "45 sec"},      {120, "2 min"}, {125, "2 min 5 sec"},
        {3599, "59 min 59 sec"}, {3660, "1 hr 1 min"}, {7230, "2 hr"}};
    for (const auto& [s, text] : durations) {
        EXPECT_EQ(formatCompactDuration(english, s), QString::fromLatin1(text)) << s;
    }
    // 754 is 12 times 60 plus 34. From 3600 on the hours appear and the minutes get two digits.
    const std::pair<qint64, const char*> timers[] = {{59, "0:59"},      {5, "0:05"},       {754, "12:34"},
                                                     {3600, "1:00:00"}, {3723, "1:02:03"}, {-65, "1:05"}};
    for (const auto& [s, text] : timers) {
        EXPECT_EQ(formatTimer(s), QString::fromLatin1(text)) << s;
    }
}

// One digit system on every screen: Arabic shows 0-9 in counts, dates and
// times too, as its amounts and catalogue counts do.
TEST(FormatsTest, ArabicShowsLatinDigitsInEveryFormat) {
    const QString ar = QStringLiteral("ar");
    // One text from each kind of path: counts, decimals, dates, times in both hour cycles, and the
    // skeletons passed in by name.
    const QString texts[] = {
        formatCountForTag(750, ar),
        formatCountForTag(1234567, ar),
        formatDecimalForTag(2.5, ar),
        formatShortDate(kAt, ar),
        formatShortDateWithYear(kAt, ar),
        formatShortDateWithWeekday(kAt, ar),
        formatLongDate(kAt, ar),
        formatFullDate(kAt, ar),
        formatTime(kAt, false, ar),
        formatTime(kAt, true, ar),
        formatShortDateTimeWithWeekday(kAt, false, ar),
        formatLongDateTime(kAt, ar),
        formatDateBySkeleton(kAt, "yMMMM", ar),
        formatDateAndTimeBySkeletons(kAt, "yMMMEd", "jm", ar),
    };
    for (const QString& text : texts) {
        for (const QChar c : text) {
            // isDigit is true for the decimal digits of every script, so Arabic-Indic digits fail
            // here while letters and signs pass.
            EXPECT_FALSE(c.isDigit() && (c < QLatin1Char('0') || c > QLatin1Char('9'))) << text.toStdString();
        }
    }
    EXPECT_EQ(formatCountForTag(750, ar), QStringLiteral("750"));
    // The separators follow the digits: commas, not the Arabic thousands sign.
    EXPECT_EQ(formatCountForTag(1234567, ar), QStringLiteral("1,234,567"));
    // Only the digits are fixed; the Arabic words around them are left open.
    EXPECT_TRUE(formatDateBySkeleton(kAt, "yMMMM", ar).contains(QStringLiteral("2026")));
    EXPECT_TRUE(formatTime(kAt, true, ar).contains(QStringLiteral("14:30")));
    QWidget scoped;
    installLocalizationScope(&scoped, lookupAppLocalizations(AppLocale{ar, {}, {}}));
    EXPECT_TRUE(formatCredits(&scoped, 750).contains(QStringLiteral("750")));
    // Other locales keep their own grouping.
    EXPECT_EQ(formatCountForTag(1234567, QStringLiteral("fr")), QStringLiteral("1\u202F234\u202F567"));
}

TEST(FormatsTest, RelativeListTimes) {
    // A Saturday at noon, local time: an hour more stays within the day, and a clock change of an
    // hour cannot move a whole-day step to another date.
    const QDateTime now(QDate(2026, 6, 20), QTime(12, 0), Qt::LocalTime);
    ManualClock clock(now);
    // formatRelativeListTime reads today's date from the shared clock, so that clock is replaced
    // until the end of the test.
    ScopedClockOverride scoped(clock);
    QWidget en;
    installLocalizationScope(&en, lookupAppLocalizations(AppLocale{}));
    const QDateTime later = now.addSecs(3600);
    EXPECT_EQ(formatRelativeListTime(&en, later), formatClockTime(&en, later));
    // Tomorrow counts as minus one day and shows its clock time, with no word for the day.
    EXPECT_EQ(formatRelativeListTime(&en, now.addDays(1)), formatClockTime(&en, now.addDays(1)));
    EXPECT_EQ(formatRelativeListTime(&en, now.addDays(-1)), QStringLiteral("Yesterday"));
    // Three days before a Saturday. Eight days back, in the next line, is past the weekday range
    // and gives a date.
    EXPECT_EQ(formatRelativeListTime(&en, now.addDays(-3)), QStringLiteral("Wednesday"));
    EXPECT_EQ(formatRelativeListTime(&en, now.addDays(-8)), QStringLiteral("Jun 12"));
    // Another calendar year, so the year is added, although it is less than twelve months ago.
    EXPECT_EQ(formatRelativeListTime(&en, QDateTime(QDate(2025, 12, 30), QTime(9, 0), Qt::LocalTime)),
              QStringLiteral("Dec 30, 2025"));
    QWidget bare; // under no scope: the program's catalogue
    EXPECT_EQ(formatRelativeListTime(&bare, now.addDays(-1)), QStringLiteral("Yesterday"));
    // Without a context there is no catalogue: yesterday is a weekday name.
    EXPECT_EQ(formatRelativeListTime(nullptr, now.addDays(-1)), QStringLiteral("Friday"));
}

} // namespace
