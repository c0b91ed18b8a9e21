/*
 * Checks the date, category and actor texts against fixed times, in English and German and in
 * several time zones, and then the toggles of the expansion state. Each date test passes its own
 * now, so the results do not depend on the day they run. The cases cluster around midnight, the
 * change of year and the nights when clocks change, where counting hours instead of calendar days
 * would give a wrong word.
 */
#include "features/dashboard/action_display.h"

#include "features/dashboard/expansion_state.h"
#include "l10n/localization_scope.h"
#include "tools/testing/time_zone_override.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using testing::ScopedTimeZone;

QDateTime local(int y, int m, int d, int h, int min) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

// Each widget carries its own catalogue, so one case can be formatted in both languages through
// the context argument alone. The parameter is the time zone name.
class OutcomeWhenTest : public ::testing::TestWithParam<const char*> {
protected:
    QWidget english;
    QWidget german;
    void SetUp() override {
        installLocalizationScope(&english, AppLocalizations(l10n::CatalogueLocale::En));
        // The widget's locale is set along with the catalogue, since the expected German texts
        // differ in date and clock format as well as in words.
        german.setLocale(QLocale(QLocale::German, QLocale::Germany));
        installLocalizationScope(&german, AppLocalizations(l10n::CatalogueLocale::De));
    }
};

TEST_P(OutcomeWhenTest, NamesNearDaysOnTheCalendar) {
    // Must come before the dates are built, because local times take their offset from the zone in
    // force.
    ScopedTimeZone zone(GetParam());
    struct Case {
        const char* name;
        QDateTime now;
        QDateTime time;
        const char* english;
        const char* german;
    };
    // The near-midnight rows are 20 minutes or a few hours apart yet must still name the
    // neighbouring day: 23:50 to 00:10 is "Tomorrow". The row two days ahead shows where the words
    // end and the weekday form begins.
    const Case cases[] = {
        {"today", local(2026, 6, 10, 9, 0), local(2026, 6, 10, 14, 5), "Today at 2:05\u202FPM",
         "Heute um 14:05"},
        {"late yesterday", local(2026, 6, 10, 9, 0), local(2026, 6, 9, 23, 30), "Yesterday at 11:30\u202FPM",
         "Gestern um 23:30"},
        {"early tomorrow", local(2026, 6, 10, 23, 50), local(2026, 6, 11, 0, 10), "Tomorrow at 12:10\u202FAM",
         "Morgen um 00:10"},
        // The night the clocks go forward in New York (8 March 2026) or back
        // (1 November 2026) is still one day.
        {"over spring forward", local(2026, 3, 7, 23, 30), local(2026, 3, 8, 23, 0),
         "Tomorrow at 11:00\u202FPM", "Morgen um 23:00"},
        {"over fall back", local(2026, 10, 31, 0, 30), local(2026, 11, 1, 0, 15), "Tomorrow at 12:15\u202FAM",
         "Morgen um 00:15"},
        {"over fall back, a day later", local(2026, 10, 31, 0, 30), local(2026, 11, 2, 0, 15),
         "Mon, Nov 2 at 12:15\u202FAM", "Mo., 2. Nov. um 00:15"},
        {"another year", local(2026, 1, 2, 9, 0), local(2025, 12, 20, 8, 0), "Dec 20, 2025 at 8:00\u202FAM",
         "20. Dez. 2025 um 08:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the zone: Qt reads local fields on construction.
        const QDateTime now = QDateTime(c.now.date(), c.now.time());
        const QDateTime time = QDateTime(c.time.date(), c.time.time());
        // The expected texts hold a narrow no-break space (U+202F) before AM and PM, so they are
        // decoded as UTF-8.
        EXPECT_EQ(formatOutcomeWhen(&english, time, now), QString::fromUtf8(c.english));
        EXPECT_EQ(formatOutcomeWhen(&german, time, now), QString::fromUtf8(c.german));
    }
}

// New York has the clock changes that the cases name; UTC and Tokyo have none, so the same
// calendar days must give the same texts there.
INSTANTIATE_TEST_SUITE_P(Zones, OutcomeWhenTest, ::testing::Values("UTC", "America/New_York", "Asia/Tokyo"));

TEST(ActionDisplayTest, CategoryNamesAndPersonalActors) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    const AppLocalizations de(l10n::CatalogueLocale::De);
    EXPECT_EQ(categoryDisplayName(QStringLiteral("  Work "), en), QStringLiteral("Work"));
    // The match is exact in case, so the lower-case spelling is shown as an ordinary category
    // name.
    EXPECT_EQ(categoryDisplayName(QStringLiteral("uncategorized"), en), QStringLiteral("uncategorized"));
    // Absent, empty, blank, exact and padded names must all end in the localised label.
    for (const std::optional<QString>& uncategorised :
         {std::optional<QString>(), std::optional<QString>(QString()),
          std::optional<QString>(QStringLiteral(" ")),
          std::optional<QString>(QStringLiteral("Uncategorized")),
          std::optional<QString>(QStringLiteral(" Uncategorized "))}) {
        EXPECT_EQ(categoryDisplayName(uncategorised, en), en.actionsUncategorized());
        EXPECT_EQ(categoryDisplayName(uncategorised, de), de.actionsUncategorized());
    }
    // Without this, the loop above would also pass if both catalogues held the same label.
    EXPECT_NE(en.actionsUncategorized(), de.actionsUncategorized());

    EXPECT_TRUE(isPersonalActor(std::nullopt));
    EXPECT_TRUE(isPersonalActor(QStringLiteral("  ")));
    EXPECT_TRUE(isPersonalActor(QStringLiteral("PERSONAL")));
    EXPECT_TRUE(isPersonalActor(QStringLiteral("Personal")));
    // Letter case is ignored but surrounding space is not.
    EXPECT_FALSE(isPersonalActor(QStringLiteral(" personal")));
    EXPECT_FALSE(isPersonalActor(QStringLiteral("+15551234567")));
}

TEST(ActionDisplayTest, DueTextsOfTheRowAndTheEditor) {
    ScopedTimeZone zone("America/New_York");
    QWidget english;
    installLocalizationScope(&english, AppLocalizations(l10n::CatalogueLocale::En));
    // The day after New York's clocks go forward. From 23:59 on 7 March to this time is only about
    // 33 hours, but it is two calendar days.
    const QDateTime now(QDate(2026, 3, 9), QTime(10, 0));
    // Builds an open action due in 2026; type and status are filled in because the overdue text
    // depends on more than the date.
    auto due = [](int month, int day, int h, int m) {
        ActionResponse item;
        item.type = QStringLiteral("action");
        item.status = QStringLiteral("open");
        item.dueDate = dueDateSecondsOf(QDateTime(QDate(2026, month, day), QTime(h, m)));
        return item;
    };
    EXPECT_EQ(actionRowDueText(&english, due(3, 9, 23, 59), now), QStringLiteral("Today"));
    EXPECT_EQ(actionRowDueText(&english, due(3, 10, 8, 0), now), QStringLiteral("Tomorrow"));
    // Across the spring-forward night.
    EXPECT_EQ(actionRowDueText(&english, due(3, 7, 23, 59), now),
              AppLocalizations(l10n::CatalogueLocale::En).actionItemDueDaysAgo(2));
    // 17 days late is past the one-week limit, so the date is shown, without a year as it is the
    // current one.
    EXPECT_EQ(actionRowDueText(&english, due(2, 20, 12, 0), now), QStringLiteral("Feb 20"));
    ActionResponse none;
    EXPECT_TRUE(actionRowDueText(&english, none, now).isEmpty());

    // 23:59 stands for a whole day, so no clock time follows the word; 9:30 on the same day shows
    // its time.
    EXPECT_EQ(actionEditorDueText(&english, QDateTime(QDate(2026, 3, 10), QTime(23, 59)), now),
              QStringLiteral("Tomorrow"));
    EXPECT_EQ(actionEditorDueText(&english, QDateTime(QDate(2026, 3, 10), QTime(9, 30)), now),
              QStringLiteral("Tomorrow at 9:30\u202FAM"));
}

TEST(ExpansionStateTest, TogglesFlagsAndSets) {
    ExpansionStateNotifier n;
    n.toggleCategorySection(QStringLiteral("Work"));
    n.toggleCategorySection(QStringLiteral("Home"));
    EXPECT_EQ(n.state().expandedCategorySections,
              (QSet<QString>{QStringLiteral("Work"), QStringLiteral("Home")}));
    // Toggling a name that is already in the set removes it and leaves the other one alone.
    n.toggleCategorySection(QStringLiteral("Work"));
    EXPECT_EQ(n.state().expandedCategorySections, QSet<QString>{QStringLiteral("Home")});
    n.toggleRecurringSeries(QStringLiteral("m1"));
    EXPECT_TRUE(n.state().isSeriesExpanded(QStringLiteral("m1")));
    n.toggleRecurringSeries(QStringLiteral("m1"));
    EXPECT_FALSE(n.state().isSeriesExpanded(QStringLiteral("m1")));
    n.togglePastEvents();
    n.toggleCompletedActions();
    EXPECT_TRUE(n.state().pastEventsExpanded);
    EXPECT_TRUE(n.state().completedActionsExpanded);
    // The flags are separate: past events were opened along with completed actions and are closed
    // here by themselves.
    n.togglePastEvents();
    EXPECT_FALSE(n.state().pastEventsExpanded);
}

} // namespace
} // namespace velquin
