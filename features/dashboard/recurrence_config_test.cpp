/*
 * Checks the one-line summaries in English and German, and how copyWith treats given values and
 * clear flags. The summary cases go through the frequencies, with and without an interval,
 * weekdays, a count and an end date.
 */
#include "features/dashboard/recurrence_config.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using F = RecurrenceFrequency;

TEST(RecurrenceConfigTest, Summaries) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    const AppLocalizations de(l10n::CatalogueLocale::De);
    const QDateTime until(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    struct Case {
        RecurrenceConfig config;
        const char* english;
        // Null where only the English text is checked.
        const char* german;
    };
    const Case cases[] = {
        {{}, "Does not repeat", "Keine Wiederholung"},
        {{.frequency = F::none, .count = 5}, "Does not repeat", "Keine Wiederholung"},
        {{.frequency = F::daily}, "Daily", "Täglich"},
        {{.frequency = F::daily, .interval = 3}, "Every 3 days", "Alle 3 Tage"},
        {{.frequency = F::weekly, .byDay = {1, 3}}, "Weekly on Mon, Wed", "Wöchentlich am Mo, Mi"},
        {{.frequency = F::weekly, .interval = 2, .byDay = {1, 3}},
         "Every 2 weeks on Mon, Wed",
         "Alle 2 Wochen am Mo, Mi"},
        {{.frequency = F::monthly, .byMonthDay = 31}, "Monthly on day 31", nullptr},
        {{.frequency = F::yearly, .count = 1}, "Yearly, 1 time", nullptr},
        {{.frequency = F::daily, .count = 10, .until = until}, "Daily, 10 times", "Täglich, 10 Mal"},
        // A count of 0 gives way to the end date.
        {{.frequency = F::daily, .count = 0, .until = until},
         "Daily, until May 1, 2026",
         "Täglich, bis zum 1. Mai 2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        // Phrases come from the catalogue and weekday and date names from the locale tag, so both
        // have to change together for each language.
        EXPECT_EQ(c.config.toDisplayString(en, QStringLiteral("en")), QString::fromUtf8(c.english));
        if (c.german) {
            EXPECT_EQ(c.config.toDisplayString(de, QStringLiteral("de")), QString::fromUtf8(c.german));
        }
    }
}

TEST(RecurrenceConfigTest, CopyWithClearsWin) {
    const RecurrenceConfig base{.frequency = F::weekly, .byDay = {2}, .byMonthDay = 4, .count = 3};
    // count is given and cleared in the same call, so the 9 must vanish along with the 3 from
    // base; until is given without its flag and must stay.
    const RecurrenceConfig next = base.copyWith(
        {.interval = 2, .count = 9, .until = QDateTime::currentDateTimeUtc(), .clearCount = true});
    EXPECT_EQ(next.interval, 2);
    EXPECT_FALSE(next.count);
    EXPECT_TRUE(next.until);
    // Fields that were not given keep the values of base.
    EXPECT_EQ(next.byDay, std::vector<int>{2});
    EXPECT_EQ(next.byMonthDay, 4);
    // Clearing an end date that was never set is allowed and leaves it empty.
    EXPECT_FALSE(base.copyWith({.clearUntil = true}).until);
}

} // namespace
} // namespace velquin
