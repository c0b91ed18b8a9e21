/*
 * Pins down how an item turns into metadata runs, which wording its delete question uses, and how
 * the tile widget answers to assistive technology and the keyboard. The run tests work on plain
 * values with a fixed time zone and a fixed "now", so their day arithmetic does not depend on the
 * machine. The widget test drives one tile through three sets of params: a normal row, a selected
 * row in multi-select mode, and an unselected row during a drag. Its counters run on from step to
 * step, so a new step shifts the totals expected after it.
 */
#include "features/dashboard/action_item_tile.h"

#include "l10n/localization_scope.h"
#include "tools/testing/time_zone_override.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using Kind = ActionTileRun::Kind;

// An optional due day becomes 23:59 local time of that day, so a test that passes one must fix the
// time zone first. Without it the due date is left as ActionResponse sets it up.
ActionResponse action(const char* id, std::optional<QDate> due = std::nullopt, const char* status = "open") {
    ActionResponse a;
    a.type = QStringLiteral("action");
    a.id = QString::fromLatin1(id);
    a.title = QStringLiteral("Call the dentist");
    a.category = QStringLiteral("Uncategorized");
    a.status = QString::fromLatin1(status);
    a.actor = QStringLiteral("Personal");
    if (due) {
        a.dueDate = dueDateSecondsOf(QDateTime(*due, QTime(23, 59)));
    }
    return a;
}

std::vector<Kind> kindsOf(const std::vector<ActionTileRun>& runs) {
    std::vector<Kind> kinds;
    for (const ActionTileRun& r : runs) {
        kinds.push_back(r.kind);
    }
    return kinds;
}

TEST(ActionTileRunsTest, RunsFollowTheItem) {
    testing::ScopedTimeZone zone("America/New_York");
    QWidget english;
    installLocalizationScope(&english, AppLocalizations(l10n::CatalogueLocale::En));
    const AppLocalizations t(l10n::CatalogueLocale::En);
    const QDateTime now(QDate(2026, 3, 10), QTime(9, 0));
    // The "Ada " prefix shows that a contact run's text went through the lookup and is not the raw
    // actor.
    auto runs = [&](const ActionResponse& item) {
        return actionTileRuns(
            &english, item, true, true, [](const QString& a) { return QStringLiteral("Ada ") + a; }, now);
    };

    // Completed and due yesterday: a plain due run, no badge.
    auto r = runs(action("a1", QDate(2026, 3, 9), "completed"));
    EXPECT_EQ(kindsOf(r), (std::vector<Kind>{Kind::due, Kind::category}));
    EXPECT_EQ(r[1].text, t.actionsUncategorized());
    // Open and three days late (over the spring-forward night): the badge.
    r = runs(action("a2", QDate(2026, 3, 7)));
    // From 23:59 on March 7 to 9:00 on March 10 just 56 hours and a minute pass, as the night of
    // March 8 loses an hour. That is two full days of 24 hours, yet the badge must count three
    // calendar days.
    ASSERT_EQ(r.front().kind, Kind::overdue);
    EXPECT_EQ(r.front().text, t.actionItemDueDaysAgo(3));
    // Nine days late: the badge with a date.
    r = runs(action("a3", QDate(2026, 3, 1)));
    EXPECT_EQ(r.front().kind, Kind::overdue);
    EXPECT_EQ(r.front().text, QStringLiteral("Mar 1"));
    // Due today and open: attention.
    r = runs(action("a4", QDate(2026, 3, 10)));
    EXPECT_TRUE(r.front().attention);
    EXPECT_EQ(r.front().text, QStringLiteral("Today"));

    ActionResponse event = action("e1");
    event.type = QStringLiteral("event");
    event.category.clear();
    event.actor = QStringLiteral("+15551234567");
    event.isRecurring = true;
    // A zero event time gives no time run, and the cleared category gives no category run, so the
    // contact comes first.
    event.eventTime = 0;
    r = runs(event);
    EXPECT_EQ(kindsOf(r), (std::vector<Kind>{Kind::contact, Kind::recurrence}));
    EXPECT_EQ(r[0].text, QStringLiteral("Ada +15551234567"));
    EXPECT_EQ(r[1].text, t.dashboardCalendareventdetailsheetRepeatsLabel());
    event.eventTime = QDateTime(QDate(2026, 3, 10), QTime(15, 0)).toSecsSinceEpoch();
    // The item's own recurrence text takes the place of the general label.
    event.recurrenceDisplay = QStringLiteral("Weekly on Tue");
    r = runs(event);
    EXPECT_EQ(r.front().kind, Kind::time);
    EXPECT_EQ(r.back().text, QStringLiteral("Weekly on Tue"));

    // A recurring to-do has no recurrence run.
    ActionResponse recurringAction = action("a5");
    recurringAction.isRecurring = true;
    EXPECT_EQ(kindsOf(runs(recurringAction)), std::vector<Kind>{Kind::category});
    // Both show flags are off, so no run is left and no name has to be looked up.
    EXPECT_TRUE(actionTileRuns(&english, recurringAction, false, false, {}, now).empty());
}

TEST(ActionTileRunsTest, DeleteWording) {
    const AppLocalizations t(l10n::CatalogueLocale::En);
    ActionResponse job = action("j1");
    job.type = QStringLiteral("job");
    EXPECT_EQ(actionDeleteTexts(t, job).title, QStringLiteral("Delete event?"));
    EXPECT_EQ(actionDeleteTexts(t, job).confirm, t.dashboardCalendareventdetailsheetDeleteEvent());
    EXPECT_EQ(actionDeleteTexts(t, action("a1")).title, QStringLiteral("Delete action item?"));
    EXPECT_TRUE(actionDeleteTexts(t, action("a1")).message.contains(QStringLiteral("Call the dentist")));
}

TEST(ActionItemTileTest, OneNodeWithToggleAndDelete) {
    QWidget window;
    installLocalizationScope(&window, AppLocalizations(l10n::CatalogueLocale::En));
    window.resize(400, 100);
    int toggled = 0;
    int tapped = 0;
    auto* tile = new ActionItemTile({.item = action("a1", std::nullopt, "completed"),
                                     .onToggleStatus = [&toggled] { ++toggled; },
                                     .onTap = [&tapped] { ++tapped; }},
                                    &window);
    tile->setGeometry(0, 0, 400, 80);
    window.show();
    ASSERT_TRUE(tile->row());
    ASSERT_TRUE(tile->swipeFrame());
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(tile->row());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Call the dentist"));
    // No children means the toggle is reached through the row's own actions, not as a separate
    // node.
    EXPECT_EQ(node->childCount(), 0);
    EXPECT_TRUE(node->state().checkable);
    EXPECT_TRUE(node->state().checked);
    ASSERT_TRUE(node->actionInterface());
    EXPECT_TRUE(node->actionInterface()->actionNames().contains(QStringLiteral("Delete")));
    node->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(toggled, 1);
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(tapped, 1);

    tile->row()->setFocus();
    QTest::keyClick(tile->row(), Qt::Key_Space);
    EXPECT_EQ(toggled, 2);
    QTest::keyClick(tile->row(), Qt::Key_Return);
    EXPECT_EQ(tapped, 2);

    // In multi-select mode Space selects, and a selected row has no swipe.
    int selected = 0;
    // setParams() replaces the whole set, so the earlier toggle and tap callbacks are gone and
    // Space has onSelectToggle to reach.
    tile->setParams(
        {.item = action("a1"), .selectionMode = true, .isSelected = true, .onSelectToggle = [&selected] {
             ++selected;
         }});
    EXPECT_FALSE(tile->swipeFrame());
    tile->row()->setFocus();
    QTest::keyClick(tile->row(), Qt::Key_Space);
    EXPECT_EQ(selected, 1);
    // The node is queried again from the current row(), so the check does not rest on one obtained
    // before setParams().
    node = QAccessible::queryAccessibleInterface(tile->row());
    EXPECT_TRUE(node->state().selected);
    // While others are dragged an unselected row makes room.
    tile->setParams({.item = action("a1"), .selectionMode = true, .isDragging = true});
    EXPECT_FALSE(tile->isVisible());
}

} // namespace
} // namespace velquin
