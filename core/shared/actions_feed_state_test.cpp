/*
 * Drives the feed notifier against a scripted service that leaves each request pending until the
 * test answers or fails it, so the state can be checked both during a load and after it. A test
 * starts a coroutine, hands out the pages in the order they are asked for, then runs the task to
 * its end. The fixture's load() brings a feed to a known length first. Paging, filtering and
 * errors are covered as well as live edits, and the last test compares the batch form of an upsert
 * with the single one.
 */
#include "core/shared/actions_feed_state.h"

#include "core/utils/clock.h"
#include "tools/testing/scripted_actions_service.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using testing::ScriptedActionsService;

// The title starts out equal to the id, so a test that sets another title can tell a replaced
// entry from the one loaded. The creation time is fixed, which lets items built by separate calls
// compare equal.
ActionResponse item(const QString& id, std::optional<qint64> due = std::nullopt) {
    ActionResponse a;
    a.type = QStringLiteral("action");
    a.id = id;
    a.title = id;
    a.category = QStringLiteral("Work");
    a.status = QStringLiteral("open");
    a.dueDate = due;
    a.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    return a;
}

// Both ends are included: page(21, 30, ...) holds the ten items f21 to f30. Without a next cursor
// the page is the last one.
PagedActionsResponse page(int from, int to, std::optional<QString> next) {
    PagedActionsResponse p;
    for (int i = from; i <= to; ++i) {
        p.items.push_back(item(QStringLiteral("f%1").arg(i)));
    }
    p.nextCursor = std::move(next);
    return p;
}

// Member order matters here: the clock exists before the override that refers to it, and the
// service before the notifier built from it. The destructor body disposes the notifier while all
// of them are still alive.
class ActionsFeedTest : public ::testing::Test {
protected:
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    std::shared_ptr<ScriptedActionsService> service = std::make_shared<ScriptedActionsService>();
    std::shared_ptr<ActionsFeedNotifier> notifier = std::make_shared<ActionsFeedNotifier>(service);

    ~ActionsFeedTest() override { notifier->dispose(); }
    const ActionsFeedState& state() const { return notifier->state(); }

    // Pages of 20 from the start; the last one names a cursor when `more`.
    void load(int pages, bool more) {
        // The task runs up to its first request as soon as it is called, so a request is already
        // pending when the loop begins.
        auto first = notifier->refresh(false);
        for (int p = 0; p < pages; ++p) {
            const bool last = p == pages - 1;
            ASSERT_EQ(service->pending(), 1);
            // With two pages, the first answer carries f1 to f20 and cursor "20", the second f21
            // to f40 and cursor "40", or none when the feed is to be read to its end.
            service->answer(
                page(p * 20 + 1, p * 20 + 20,
                     last && !more ? std::nullopt : std::optional(QString::number((p + 1) * 20))));
            if (!last) {
                // Nothing here awaits this load, so the notifier's own task scope holds it. It has
                // to send its request at once, because the next round asserts that exactly one is
                // pending.
                notifier->tasks().start([n = notifier.get()](TaskScope::Guard) { return n->loadMore(); });
            }
        }
        testing::run(std::move(first));
    }
};

TEST_F(ActionsFeedTest, ARefreshCoversTheShownItemsOrAllOfThem) {
    struct Case {
        const char* name;
        int shown;
        bool readToEnd;
        int expectedCalls;
    };
    const Case cases[] = {
        // 35 shown: two pages give 40.
        {"35 shown", 35, false, 2},
        // Read to the end: every page again.
        {"read to the end", 40, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh service and notifier, so that no items or pending requests carry
        // over. The old notifier is disposed before its pointer is replaced.
        service = std::make_shared<ScriptedActionsService>();
        notifier->dispose();
        notifier = std::make_shared<ActionsFeedNotifier>(service);
        load(2, !c.readToEnd);
        // Two loaded pages always give 40 items; removing f36 to f40 leaves the 35 of the first
        // case. In the second case the loop adds nothing and all 40 stay.
        QStringList extra;
        for (int i = c.shown + 1; i <= 40; ++i) {
            extra << QStringLiteral("f%1").arg(i);
        }
        notifier->removeItems(extra);
        ASSERT_EQ(state().items.size(), c.shown);

        auto refreshing = notifier->refresh();
        EXPECT_TRUE(state().isRefreshing);
        int calls = 0;
        // For 35 items the refresh stops after two answers, since 40 cover them, although the
        // second still names cursor "40". A feed read to its end goes on to the third answer, the
        // first without a cursor. The limit of 10 ends the loop should the requests never stop.
        while (service->pending() > 0 && calls < 10) {
            const bool last = calls == 2;
            service->answer(page(calls * 20 + 1, calls * 20 + 20,
                                 last ? std::nullopt : std::optional(QString::number((calls + 1) * 20))));
            ++calls;
        }
        testing::run(std::move(refreshing));
        EXPECT_EQ(calls, c.expectedCalls);
        EXPECT_GE(state().items.size(), c.shown);
        EXPECT_FALSE(state().isRefreshing);
        EXPECT_FALSE(state().isLoading);
    }
}

TEST_F(ActionsFeedTest, ARepeatedCursorEndsPaging) {
    load(1, true);
    auto more = notifier->loadMore();
    ASSERT_EQ(service->call().cursor, QStringLiteral("20"));
    // The page asked for with cursor "20" names "20" again. Its ten items are still kept, 20 + 10
    // = 30, but following that cursor would fetch the same page, so hasMore turns false and the
    // next loadMore sends nothing.
    service->answer(page(21, 30, QStringLiteral("20")));
    testing::run(std::move(more));
    EXPECT_EQ(state().items.size(), 30);
    EXPECT_FALSE(state().hasMore);
    testing::run(notifier->loadMore());
    EXPECT_EQ(service->pending(), 0);
}

// A page whose items are all filtered out leaves the list empty, and stopping there would show an
// empty feed with matches further on. The load therefore asks on: pages one to three give nothing,
// the fourth gives f62, and that makes four calls. Its cursor "80" keeps hasMore true.
TEST_F(ActionsFeedTest, APageTheFilterEmptiesNeverEndsTheLoad) {
    clock.advance(0);
    auto filtering = notifier->setFilter({.dueDate = DueDateFilter::hasDueDate});
    // Three pages without a due date, then one with.
    for (int p = 0; p < 3; ++p) {
        ASSERT_EQ(service->pending(), 1) << p;
        service->answer(page(p * 20 + 1, p * 20 + 20, QString::number((p + 1) * 20)));
    }
    PagedActionsResponse found = page(61, 62, QStringLiteral("80"));
    // Only the presence of a due date counts for this filter, so f61 is dropped and f62 stays.
    found.items[1].dueDate = 1768478400;
    service->answer(found);
    testing::run(std::move(filtering));
    EXPECT_EQ(state().items.ids(), QStringList{QStringLiteral("f62")});
    EXPECT_TRUE(state().hasMore);
    EXPECT_EQ(service->callCount(), 4);
}

TEST_F(ActionsFeedTest, RefreshingIsOnlyOverItems) {
    auto first = notifier->refresh();
    EXPECT_TRUE(state().isLoading);
    EXPECT_FALSE(state().isRefreshing);
    service->answer(page(1, 5, std::nullopt));
    testing::run(std::move(first));
    // The five items loaded before turn this second load into a refresh. When it fails they stay
    // in the list beside the error.
    auto again = notifier->refresh();
    EXPECT_TRUE(state().isRefreshing);
    service->fail(std::make_exception_ptr(ActionsError(QStringLiteral("Failed to load actions"))));
    testing::run(std::move(again));
    EXPECT_FALSE(state().isRefreshing);
    EXPECT_TRUE(state().error);
    EXPECT_EQ(state().items.size(), 5);
}

TEST_F(ActionsFeedTest, LoadMoreAfterAFailedFirstLoadStartsOver) {
    auto first = notifier->refresh();
    service->fail(std::make_exception_ptr(ActionsError(QStringLiteral("Failed to load actions"))));
    testing::run(std::move(first));
    ASSERT_TRUE(state().hasMore);
    auto more = notifier->loadMore();
    // The failed first load left no cursor, so loadMore asks for the first page, and its success
    // clears the error.
    EXPECT_FALSE(service->call().cursor);
    service->answer(page(1, 3, std::nullopt));
    testing::run(std::move(more));
    EXPECT_EQ(state().items.size(), 3);
    EXPECT_FALSE(state().error);
}

TEST_F(ActionsFeedTest, LiveChanges) {
    load(1, false);
    ActionResponse moved = item(QStringLiteral("f7"));
    moved.title = QStringLiteral("New");
    // f7 is already listed, so adding it brings the new version to the front and the count stays
    // 20.
    notifier->addItem(moved);
    EXPECT_EQ(state().items.first().title, QStringLiteral("New"));
    EXPECT_EQ(state().items.size(), 20);

    EXPECT_FALSE(notifier->updateItem(item(QStringLiteral("none"))));
    notifier->upsertItem(item(QStringLiteral("none")));
    EXPECT_EQ(state().items.first().id, QStringLiteral("none"));

    notifier->toggleItemStatus(QStringLiteral("f3"), QStringLiteral("completed"));
    EXPECT_EQ(state().items[state().items.indexOf(QStringLiteral("f3"))].status, QStringLiteral("completed"));
    const ActionsFeedState before = state();
    notifier->toggleItemStatus(QStringLiteral("unknown"), QStringLiteral("completed"));
    EXPECT_EQ(state(), before);

    notifier->markCompleting(QStringLiteral("f3"));
    // While f3 is marked as completing, an update carrying the status "open" is reported as
    // handled but not applied; otherwise it would undo the optimistic "completed".
    EXPECT_TRUE(notifier->updateItem(item(QStringLiteral("f3"))));
    EXPECT_EQ(state().items[state().items.indexOf(QStringLiteral("f3"))].status, QStringLiteral("completed"));

    // Twenty loaded items and the added "none" make 21; taking out two leaves 19.
    notifier->removeItems({QStringLiteral("f3"), QStringLiteral("none")});
    EXPECT_FALSE(state().items.contains(QStringLiteral("f3")));
    EXPECT_EQ(state().items.size(), 19);
}

// A live sync applied at once leaves what its items applied one by one
// leave: the first held entry replaced, new items first in reverse order,
// a repeat within the sync updating the addition, an item being completed
// left alone, and under a filter the items it leaves out never added.
TEST_F(ActionsFeedTest, ASyncAppliedAtOnceEqualsItsItemsOneByOne) {
    auto titled = [](ActionResponse a, const QString& title) {
        a.title = title;
        return a;
    };
    // Starting from f1 to f6, the unfiltered result is n3, n2, n1, f1 to f6. n1 ends with the
    // title "new, again" and f4 keeps its loaded title. The second filter leaves out n2, the only
    // item here with a due date.
    const std::vector<ActionResponse> sync = {
        titled(item(QStringLiteral("f2")), QStringLiteral("held")),
        titled(item(QStringLiteral("n1")), QStringLiteral("new")),
        titled(item(QStringLiteral("n2"), 1768478400), QStringLiteral("new, dated")),
        titled(item(QStringLiteral("n1")), QStringLiteral("new, again")),
        titled(item(QStringLiteral("f4")), QStringLiteral("being completed")),
        titled(item(QStringLiteral("n3")), QStringLiteral("newest")),
        titled(item(QStringLiteral("f1")), QStringLiteral("held, first")),
    };
    const ActionsFilter filters[] = {{}, {.dueDate = DueDateFilter::noDueDate}};
    for (const ActionsFilter& filter : filters) {
        SCOPED_TRACE(filter.isEmpty() ? "unfiltered" : "filtered");
        // Both notifiers share one service, so each is loaded and answered before the next one
        // sends its request.
        auto loaded = [&] {
            auto n = std::make_shared<ActionsFeedNotifier>(service);
            n->tasks().start([n = n.get(), filter](TaskScope::Guard) { return n->setFilter(filter); });
            service->answer(page(1, 6, std::nullopt));
            n->markCompleting(QStringLiteral("f4"));
            return n;
        };
        auto oneByOne = loaded();
        auto atOnce = loaded();
        for (const ActionResponse& a : sync) {
            oneByOne->upsertItem(a);
        }
        atOnce->upsertItems(sync);
        // Joining id and title puts order and content into one comparison.
        const auto listed = [](const ActionsFeedNotifier& n) {
            QStringList out;
            for (const ActionResponse& a : n.state().items) {
                out.append(a.id + u'=' + a.title);
            }
            return out;
        };
        const QStringList got = listed(*atOnce);
        EXPECT_EQ(got, listed(*oneByOne));
        EXPECT_EQ(got.first(), QStringLiteral("n3=newest"));
        EXPECT_EQ(got.contains(QStringLiteral("n2=new, dated")), filter.isEmpty());
        oneByOne->dispose();
        atOnce->dispose();
    }
}

} // namespace
} // namespace velquin
