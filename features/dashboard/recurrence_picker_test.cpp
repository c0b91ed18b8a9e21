/*
 * Tests the recurrence rules first as plain functions and then through the controls of a real
 * picker. The rules test follows one weekly config through the choices and checks which fields
 * change and which stay. The picker test taps chips and day buttons in a German window and reads
 * the outcome from the configs collected by the callback. Its steps build on each other, so their
 * order matters.
 */
#include "features/dashboard/recurrence_picker.h"

#include "core/widgets/app_chip.h"
#include "core/widgets/interactive_surface.h"
#include "l10n/localization_scope.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using namespace recurrence_rules;
using F = RecurrenceFrequency;

TEST(RecurrenceRulesTest, ChoicesChangeTheRuleAsDescribed) {
    const QDateTime ref(QDate(2026, 1, 31), QTime(9, 0), Qt::UTC);
    RecurrenceConfig rule{.frequency = F::weekly, .byDay = {1, 3}, .count = 4};
    // Weekly again empties the days; monthly takes the reference's day.
    EXPECT_TRUE(chooseFrequency(rule, F::weekly, ref).byDay.empty());
    EXPECT_EQ(chooseFrequency(rule, F::monthly, ref).byMonthDay, 31);
    // Daily changes nothing but the frequency, so the days and the count of the weekly rule are
    // still there.
    EXPECT_EQ(chooseFrequency(rule, F::daily, ref).byDay, (std::vector<int>{1, 3}));
    EXPECT_EQ(chooseFrequency(rule, F::daily, ref).count, 4);

    // Day 0 is appended after 3, so this result also shows that the list is sorted.
    EXPECT_EQ(toggleWeekday(rule, 0).byDay, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(toggleWeekday(rule, 3).byDay, std::vector<int>{1});

    EXPECT_EQ(weekdayOrder(QLocale(QLocale::German, QLocale::Germany)).front(), 1);
    EXPECT_EQ(weekdayOrder(QLocale(QLocale::English, QLocale::UnitedStates)).front(), 0);
    EXPECT_EQ(weekdayOrder(QLocale(QLocale::Arabic, QLocale::Egypt)).front(), 6);

    EXPECT_EQ(initialCount({}), 10);
    EXPECT_EQ(clampCount(0), 1);
    EXPECT_EQ(clampCount(1000), 999);
    // rule has a count of 4, so this checks that setting an end date removes it.
    const RecurrenceConfig dated = withUntil(rule, ref);
    EXPECT_FALSE(dated.count);
    EXPECT_EQ(dated.until, ref);
    const RecurrenceConfig counted = withCount(dated, 12);
    EXPECT_FALSE(counted.until);
    EXPECT_EQ(counted.count, 12);
    EXPECT_FALSE(neverEnding(counted).count);

    const UntilRange range = untilRange({}, ref);
    EXPECT_EQ(range.initial, ref.addDays(30));
    EXPECT_EQ(range.earliest, ref);
    EXPECT_EQ(range.latest, ref.addDays(1825));
    // The existing end date wins over the default, which would be 30 days after the earlier
    // reference.
    EXPECT_EQ(untilRange(dated, ref.addDays(-3)).initial, ref);
}

TEST(RecurrencePickerTest, ControlsFollowTheRuleAndReportEachChange) {
    QWidget window;
    installLocalizationScope(&window, AppLocalizations(l10n::CatalogueLocale::De));
    std::vector<RecurrenceConfig> changes;
    auto* picker = new RecurrencePicker(
        {}, QDateTime(QDate(2026, 3, 31), QTime(9, 0)),
        [&changes](const RecurrenceConfig& c) { changes.push_back(c); }, &window);
    window.resize(500, 600);
    // isVisible is true only when the ancestors are shown as well, so the checks on the combo box
    // need a shown window.
    window.show();
    // The frequency chips come first in creation order, so indices 0 to 4 match none, daily,
    // weekly, monthly and yearly.
    const auto chips = picker->findChildren<AppChip*>();
    ASSERT_GE(chips.size(), 5);
    auto combo = picker->findChild<QComboBox*>(QStringLiteral("recurrenceInterval"));
    ASSERT_TRUE(combo);
    EXPECT_FALSE(combo->isVisible());

    chips[2]->capsule()->tap(); // weekly
    // One tap must give exactly one report; the assertion also protects the back() call that
    // follows.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.back().frequency, F::weekly);
    EXPECT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->count(), 30);
    const auto days = picker->findChildren<InteractiveSurface*>(QStringLiteral("recurrenceDay"));
    ASSERT_EQ(days.size(), 7);
    // The German week starts on Monday.
    EXPECT_EQ(days[0]->property("weekday").toInt(), 1);
    days[0]->tap();
    EXPECT_EQ(changes.back().byDay, std::vector<int>{1});
    EXPECT_EQ(picker->summary(), QStringLiteral("Wöchentlich am Mo"));

    // Emits the signal directly in place of a user's choice; index 1 means every 2 weeks.
    combo->activated(1);
    EXPECT_EQ(changes.back().interval, 2);
    chips[3]->capsule()->tap(); // monthly
    EXPECT_EQ(changes.back().byMonthDay, 31);
}

} // namespace
} // namespace velquin
