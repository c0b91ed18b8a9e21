/*
 * Checks the grouping functions against short hand-made lists: empty input, several series of
 * different keys, and timelines that hold both groups and single items. One helper builds the
 * items, and another flattens a timeline into ids, so that an expected order can be written as a
 * plain list of strings.
 */
#include "features/dashboard/recurring_grouper.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using namespace RecurringGrouper;

// By default an item is recurring and has no master id, so it forms a series under its own id. A
// single item has to pass the master explicitly to reach the last argument, as in event("X", 150,
// {}, false).
ActionResponse event(const char* id, std::optional<qint64> time, std::optional<QString> master = std::nullopt,
                     bool recurring = true) {
    ActionResponse a;
    a.type = QStringLiteral("event");
    a.id = QString::fromLatin1(id);
    a.title = QStringLiteral("T ") + a.id;
    a.eventTime = time;
    a.isRecurring = recurring;
    a.recurrenceMasterId = std::move(master);
    return a;
}

// The "group:" prefix keeps a series apart from a single item that has the same id.
QStringList idsOf(const std::vector<TimelineEntry>& entries) {
    QStringList out;
    for (const TimelineEntry& e : entries) {
        if (const auto* group = std::get_if<RecurringEventGroup>(&e)) {
            out << QStringLiteral("group:") + group->seriesId;
        } else {
            out << std::get<ActionResponse>(e).id;
        }
    }
    return out;
}

TEST(RecurringGrouperTest, EmptyInputGivesEmptyResults) {
    EXPECT_TRUE(groupRecurringEvents({}).empty());
    EXPECT_TRUE(getNonRecurringEvents({}).empty());
    EXPECT_TRUE(createMixedTimeline({}).empty());
    EXPECT_TRUE(collapseRecurringPreserveOrder({}).empty());
}

TEST(RecurringGrouperTest, GroupsBySeriesKeyEarliestFirst) {
    // The instances of A arrive with the times 300, 100 and 200, so taking the first in input
    // order would give the title "Renamed" instead of "T a1".
    ActionResponse late = event("a2", 300, QStringLiteral("A"));
    late.title = QStringLiteral("Renamed");
    ActionResponse early = event("a1", 100, QStringLiteral("A"));
    ActionResponse second = event("a3", 200, QStringLiteral("A"));
    second.recurrenceDisplay = QStringLiteral("Weekly on Mon");
    // Present but empty, and on the earliest instance: the wording expected below has to come from
    // the next one in time, a3.
    early.recurrenceDisplay = QString();
    const std::vector<ActionResponse> items{late,
                                            early,
                                            second,
                                            event("solo", 50),
                                            event("empty-master", 400, QString()),
                                            event("undated", std::nullopt, QStringLiteral("U"))};
    const auto groups = groupRecurringEvents(items);
    // Six items make four series: three share A, while solo, the empty master id and U have one
    // each.
    ASSERT_EQ(groups.size(), 4u);
    // Undated first, then by the first instance's time.
    EXPECT_EQ(groups[0].seriesId, QStringLiteral("U"));
    EXPECT_EQ(groups[1].seriesId, QStringLiteral("solo"));
    EXPECT_FALSE(groups[1].hasMultipleInstances());
    EXPECT_EQ(groups[2].seriesId, QStringLiteral("A"));
    EXPECT_EQ(groups[2].instanceCount(), 3);
    EXPECT_EQ(groups[2].firstInstance().id, QStringLiteral("a1"));
    EXPECT_EQ(groups[2].title, QStringLiteral("T a1"));
    EXPECT_EQ(groups[2].recurrenceDisplay, QStringLiteral("Weekly on Mon"));
    // An empty master id is a key of its own.
    EXPECT_EQ(groups[3].seriesId, QString());
    EXPECT_EQ(groups[3].firstInstance().id, QStringLiteral("empty-master"));
}

TEST(RecurringGrouperTest, TimelinesMixGroupsAndSingles) {
    const std::vector<ActionResponse> items{event("A1", 100, QStringLiteral("A")), event("X", 150, {}, false),
                                            event("A2", 500, QStringLiteral("A")),
                                            event("B1", 120, QStringLiteral("B")),
                                            event("Y", 100, {}, false)};
    // Group A stands where A1 was and A2 adds no entry of its own, so B follows X directly.
    EXPECT_EQ(idsOf(collapseRecurringPreserveOrder(items)), (QStringList{"group:A", "X", "group:B", "Y"}));
    // By time; at an equal time the group comes before the single item.
    EXPECT_EQ(idsOf(createMixedTimeline(items)), (QStringList{"group:A", "Y", "group:B", "X"}));
    const auto singles = getNonRecurringEvents(items);
    ASSERT_EQ(singles.size(), 2u);
    // X comes first although Y is earlier (100 against 150), because this list keeps the input
    // order.
    EXPECT_EQ(singles[0].id, QStringLiteral("X"));
    // The input is left as it was.
    EXPECT_EQ(items[0].id, QStringLiteral("A1"));
}

} // namespace
} // namespace velquin
