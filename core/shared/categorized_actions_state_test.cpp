/*
 * Drives the notifier against a scripted service, so that each test decides when and in what order
 * the answers to its loads arrive. Starting a load leaves a call pending at the service; answering
 * or failing that call carries the load on to its next call or to its end, and the test then reads
 * the state. A load kept in a local variable is therefore run to its end only after its answers
 * were given. Live changes and optimistic completion need no answer and show in the state at once.
 * The fixture's clock decides what is past or future.
 */
#include "core/shared/categorized_actions_state.h"

#include "core/utils/clock.h"
#include "tools/testing/scripted_actions_service.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using testing::ScriptedActionsService;

// The defaults give an open to-do in the category "Work", which is the category the sectioned
// tests filter by. Event time and due date stay as a new ActionResponse has them; tests that
// depend on one set it themselves.
ActionResponse item(const QString& id, const QString& type = QStringLiteral("action"),
                    std::optional<QString> status = QStringLiteral("open")) {
    ActionResponse a;
    a.type = type;
    a.id = id;
    a.title = QStringLiteral("Title ") + id;
    a.category = QStringLiteral("Work");
    a.status = std::move(status);
    // A constant time keeps two items built from the same arguments alike, whenever they are
    // built.
    a.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    return a;
}

std::vector<ActionResponse> items(int from, int to) {
    std::vector<ActionResponse> out;
    for (int i = from; i <= to; ++i) {
        out.push_back(item(QStringLiteral("i%1").arg(i)));
    }
    return out;
}

// The flag for more pages follows from the cursor, so the two agree here. A test that needs them
// to disagree builds its response by hand.
AllCategoriesResponse page(int from, int to, std::optional<QString> next) {
    return {items(from, to), next, next.has_value()};
}

class CategorizedActionsTest : public ::testing::Test {
protected:
    ManualClock clock;
    // Declared after the clock it refers to, and so destroyed before it.
    ScopedClockOverride useClock{clock};
    std::shared_ptr<ScriptedActionsService> service = std::make_shared<ScriptedActionsService>();
    std::shared_ptr<CategorizedActionsNotifier> notifier =
        std::make_shared<CategorizedActionsNotifier>(service);

    ~CategorizedActionsTest() override { notifier->dispose(); }

    // Returns a reference to the notifier's current state. A test that compares before and after
    // must copy it into a value first.
    const CategorizedActionsState& state() const { return notifier->state(); }

    // A flat list of `pages` pages of 20, the last one with `more`.
    void loadFlat(int pages, bool more) {
        // The load is started without waiting for it, because it can't end until the loop below
        // has answered its call.
        notifier->tasks().start([n = notifier.get()](TaskScope::Guard) { return n->refresh(); });
        for (int p = 0; p < pages; ++p) {
            const bool last = p == pages - 1;
            // The cursor is the number of items read so far. With three pages and more to come the
            // answers are 1 to 20 with "20", 21 to 40 with "40" and 41 to 60 with "60"; without
            // more, the last one carries none.
            std::optional<QString> next =
                last && !more ? std::nullopt : std::optional<QString>(QString::number((p + 1) * 20));
            // A failed ASSERT returns from the function it stands in, which is why this helper
            // returns void; it ends the helper, not the test that called it.
            ASSERT_EQ(service->pending(), 1);
            service->answer(page(p * 20 + 1, p * 20 + 20, next));
            // The next page is asked for only when another answer will follow, so that the helper
            // leaves no call pending.
            if (!last) {
                notifier->tasks().start([n = notifier.get()](TaskScope::Guard) { return n->loadMore(); });
            }
        }
        ASSERT_EQ(service->pending(), 0);
    }
};

TEST_F(CategorizedActionsTest, ARefreshCoversWhatWasShown) {
    loadFlat(3, true);
    ASSERT_EQ(state().allItems.size(), 60);
    // Remove a few so the 55 shown need three pages of 20.
    notifier->removeItems({QStringLiteral("i1"), QStringLiteral("i2"), QStringLiteral("i3"),
                           QStringLiteral("i4"), QStringLiteral("i5")});
    ASSERT_EQ(state().allItems.size(), 55);

    auto refreshing = notifier->refresh();
    // With 55 items shown, 20 and then 40 are too few and the refresh asks again; 60 are enough,
    // so it stops there although the third answer names another cursor.
    for (int p = 0; p < 3; ++p) {
        ASSERT_EQ(service->pending(), 1) << "page " << p;
        EXPECT_EQ(service->call().cursor,
                  p == 0 ? std::nullopt : std::optional<QString>(QString::number(p * 20)));
        service->answer(page(p * 20 + 1, p * 20 + 20, QString::number((p + 1) * 20)));
    }
    testing::run(std::move(refreshing));
    EXPECT_EQ(service->pending(), 0);
    // The five removed items are back: removal changed the local list, while the service still
    // sends them.
    EXPECT_EQ(state().allItems.size(), 60);
    EXPECT_EQ(state().nextCursor, QStringLiteral("60"));
    EXPECT_TRUE(state().hasMore);
    EXPECT_FALSE(state().isLoading);
}

TEST_F(CategorizedActionsTest, AListReadToItsEndIsReadToItsEndAgain) {
    // The last page has no cursor, so the list counts as read to its end. The refresh must then go
    // on until the service has no more, even though the 40 items shown are reached after two
    // pages.
    loadFlat(2, false);
    ASSERT_FALSE(state().hasMore);
    auto refreshing = notifier->refresh();
    service->answer(page(1, 20, QStringLiteral("20")));
    service->answer(page(21, 40, QStringLiteral("40")));
    // The service grew by a page meanwhile: it is read too.
    service->answer(page(41, 50, std::nullopt));
    testing::run(std::move(refreshing));
    EXPECT_EQ(state().allItems.size(), 50);
    EXPECT_FALSE(state().hasMore);
    EXPECT_FALSE(state().nextCursor);
}

TEST_F(CategorizedActionsTest, ACursorNamingThePageJustReadEndsTheLoad) {
    // Starting from a list read to its end matters here: having 40 items again would not stop the
    // refresh, so it is the repeated cursor that has to.
    loadFlat(2, false);
    auto refreshing = notifier->refresh();
    service->answer(page(1, 20, QStringLiteral("20")));
    // This page was itself asked for with the cursor "20". Following the same cursor again would
    // read the same page over and over, so its items are kept and paging ends.
    service->answer(page(21, 40, QStringLiteral("20")));
    testing::run(std::move(refreshing));
    EXPECT_EQ(service->pending(), 0);
    EXPECT_EQ(state().allItems.size(), 40);
    EXPECT_FALSE(state().hasMore);
}

TEST_F(CategorizedActionsTest, StaleAnswersAreDropped) {
    loadFlat(1, true);
    // A page under way when a refresh starts is stale.
    notifier->tasks().start([n = notifier.get()](TaskScope::Guard) { return n->loadMore(); });
    // Read after loadMore has started, so that the difference of one below is the refresh's own.
    const quint64 before = notifier->generation();
    auto refreshing = notifier->refresh();
    EXPECT_EQ(notifier->generation(), before + 1);
    ASSERT_EQ(service->pending(), 2);
    // Index 0 is the older call, the one from loadMore. Its six items must not be appended, and it
    // must not end the loading state, which now belongs to the refresh.
    service->answer(page(900, 905, std::nullopt), 0);
    EXPECT_EQ(state().allItems.size(), 20);
    EXPECT_TRUE(state().isLoading);

    // An older refresh that answers after a newer one changes nothing.
    auto newer = notifier->refresh();
    // An answered call leaves the queue and the others move up: the first refresh is now at index
    // 0 and the newer one at 1.
    service->answer(page(1, 3, std::nullopt), 1);
    testing::run(std::move(newer));
    service->answer(page(500, 540, std::nullopt), 0);
    // A stale refresh still completes, so whoever waits for it is not left hanging; it just leaves
    // the newer result, i1 to i3, in place.
    testing::run(std::move(refreshing));
    EXPECT_EQ(state().allItems.ids(), (QStringList{"i1", "i2", "i3"}));
    EXPECT_FALSE(state().isLoading);
}

TEST_F(CategorizedActionsTest, LoadMoreAppendsAndAPageWithoutCursorEndsPaging) {
    loadFlat(1, true);
    auto more = notifier->loadMore();
    EXPECT_TRUE(state().isLoading);
    ASSERT_EQ(service->call().cursor, QStringLiteral("20"));
    // The service says there is more but names no cursor: paging ends
    // instead of appending the same page again.
    service->answer(AllCategoriesResponse{items(21, 30), std::nullopt, true});
    testing::run(std::move(more));
    EXPECT_EQ(state().allItems.size(), 30);
    EXPECT_FALSE(state().hasMore);
    // With hasMore false, loadMore ends without asking the service, hence no pending call below.
    testing::run(notifier->loadMore());
    EXPECT_EQ(service->pending(), 0);
}

TEST_F(CategorizedActionsTest, AFailureKeepsTheItemsAndTheNextCopyClearsIt) {
    loadFlat(1, true);
    auto refreshing = notifier->refresh();
    service->fail(
        std::make_exception_ptr(ActionsError(QStringLiteral("Failed to load all categorized actions"))));
    // The failure is reported through the state's error while the 20 items stay on view. Loading
    // has to end too.
    testing::run(std::move(refreshing));
    EXPECT_TRUE(state().error);
    EXPECT_FALSE(state().isLoading);
    EXPECT_EQ(state().allItems.size(), 20);

    // No item has this id, so the lists stay as they are, but the state is still replaced by a
    // copy that carries no error, and that clears the old one.
    notifier->removeItem(QStringLiteral("unknown"));
    EXPECT_FALSE(state().error);
    EXPECT_EQ(state().allItems.size(), 20);
}

TEST_F(CategorizedActionsTest, AMalformedPageFailsWithItsItemsKept) {
    loadFlat(1, true);
    auto more = notifier->loadMore();
    // A different exception type from the one the refresh test uses: an answer that can't be
    // parsed has to end up in the state just like a failed request.
    service->fail(std::make_exception_ptr(JsonTypeError("items[3].id")));
    testing::run(std::move(more));
    EXPECT_TRUE(state().error);
    EXPECT_EQ(state().allItems.size(), 20);
    // The failed page does not end paging, so it can be asked for again.
    EXPECT_TRUE(state().hasMore);
}

TEST_F(CategorizedActionsTest, FiltersChooseTheLoad) {
    loadFlat(1, true);
    // A due-date criterion alone keeps the flat list, filtered here.
    auto filtering = notifier->setFilter({.dueDate = DueDateFilter::hasDueDate});
    // The old list goes as soon as the filter changes, before any answer, so items chosen by the
    // previous filter are not shown under the new one.
    EXPECT_TRUE(state().allItems.isEmpty());
    EXPECT_TRUE(state().isLoading);
    ASSERT_EQ(service->call().kind, ScriptedActionsService::Kind::all);
    std::vector<ActionResponse> mixed = items(1, 3);
    // Of the three items only i2 gets a due date. The service sends all three and the notifier
    // drops i1 and i3.
    mixed[1].dueDate = 1768478400;
    service->answer(AllCategoriesResponse{mixed, QStringLiteral("3"), true});
    testing::run(std::move(filtering));
    EXPECT_EQ(state().allItems.ids(), QStringList{"i2"});

    // A category switches to the four sections.
    filtering =
        notifier->setFilter({.category = QStringLiteral("Work"), .actor = QStringLiteral("+15551234567")});
    ASSERT_EQ(service->call().kind, ScriptedActionsService::Kind::sectioned);
    EXPECT_EQ(service->call().category, QStringLiteral("Work"));
    EXPECT_EQ(service->call().actor, QStringLiteral("+15551234567"));
    CategorizedActionsResponse sections;
    sections.pendingActions = items(1, 2);
    sections.completedActions = {
        item(QStringLiteral("c1"), QStringLiteral("action"), QStringLiteral("completed"))};
    service->answer(sections);
    testing::run(std::move(filtering));
    EXPECT_TRUE(state().allItems.isEmpty());
    EXPECT_EQ(state().singleCategoryCount(), 3);
    // Sectioned mode reports nothing more to page, and loadMore below makes no call.
    EXPECT_FALSE(state().hasMore);
    // Sections are not paged.
    testing::run(notifier->loadMore());
    EXPECT_EQ(service->pending(), 0);
}

// One case of the table below: the live item and, as a pointer to member, the section that has to
// receive it.
struct Placement {
    const char* name;
    ActionResponse item;
    ActionList CategorizedActionsState::*section;
};

TEST_F(CategorizedActionsTest, LiveItemsGoToTheirSection) {
    // Taken from the fixture's clock, so that an hour either way is past or future by the same
    // time the tests run under.
    const qint64 now = clock.now().toSecsSinceEpoch();
    ActionResponse past = item(QStringLiteral("e1"), QStringLiteral("event"), std::nullopt);
    past.eventTime = now - 3600;
    // Keeps the event time of an hour ago. Being recurring outweighs it, and the series belongs to
    // the future events.
    ActionResponse series = past;
    series.isRecurring = true;
    ActionResponse future = past;
    future.eventTime = now + 3600;
    ActionResponse timeless = past;
    timeless.eventTime.reset();
    const Placement cases[] = {
        {"past event", past, &CategorizedActionsState::pastEvents},
        {"active series", series, &CategorizedActionsState::futureEvents},
        {"future event", future, &CategorizedActionsState::futureEvents},
        {"event without a time", timeless, &CategorizedActionsState::pastEvents},
        {"completed job", item(QStringLiteral("j1"), QStringLiteral("job"), QStringLiteral("completed")),
         &CategorizedActionsState::completedActions},
        {"running job", item(QStringLiteral("j1"), QStringLiteral("job"), QStringLiteral("in_progress")),
         &CategorizedActionsState::pendingActions},
        {"open action", item(QStringLiteral("a1")), &CategorizedActionsState::pendingActions},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.name);
        // A new notifier for each case, so that each starts from the same four sections with one
        // entry apiece and the counts below hold.
        auto fresh = std::make_shared<CategorizedActionsNotifier>(service);
        fresh->tasks().start([n = fresh.get()](TaskScope::Guard) {
            return n->setFilter({.category = QStringLiteral("Work")});
        });
        CategorizedActionsResponse sections;
        sections.pendingActions = {item(QStringLiteral("p0"))};
        sections.pastEvents = {item(QStringLiteral("e0"), QStringLiteral("event"))};
        sections.futureEvents = {item(QStringLiteral("e0"), QStringLiteral("event"))};
        sections.completedActions = {
            item(QStringLiteral("c0"), QStringLiteral("action"), QStringLiteral("completed"))};
        service->answer(sections);
        fresh->addItem(c.item);
        // A live item goes to the front of its section. That section grows from one to two and the
        // total from four to five, which shows that no other section took the item as well.
        EXPECT_EQ((fresh->state().*c.section).first().id, c.item.id);
        EXPECT_EQ((fresh->state().*c.section).size(), 2);
        EXPECT_EQ(fresh->state().singleCategoryCount(), 5);
        // The fixture disposes only of its own notifier.
        fresh->dispose();
    }
}

TEST_F(CategorizedActionsTest, LiveItemsInTheFlatListAndTheFilter) {
    loadFlat(1, true);
    ActionResponse changed = item(QStringLiteral("i5"));
    changed.title = QStringLiteral("Changed");
    notifier->addItem(changed);
    // A known id is replaced where it stands: i5 stays at index 4. A new id goes to the end, index
    // 20 after 20 items, unlike in the sections, where it goes to the front.
    EXPECT_EQ(state().allItems.indexOf(QStringLiteral("i5")), 4);
    EXPECT_EQ(state().allItems[4].title, QStringLiteral("Changed"));
    notifier->addItem(item(QStringLiteral("new")));
    EXPECT_EQ(state().allItems.indexOf(QStringLiteral("new")), 20);

    // Under a filter an item that does not match is left out.
    auto filtering = notifier->setFilter({.dueDate = DueDateFilter::noDueDate});
    service->answer(page(1, 2, std::nullopt));
    testing::run(std::move(filtering));
    ActionResponse dated = item(QStringLiteral("dated"));
    dated.dueDate = 1768478400;
    notifier->addItem(dated);
    EXPECT_FALSE(state().allItems.contains(QStringLiteral("dated")));
}

TEST_F(CategorizedActionsTest, UpdatesAndRemovals) {
    loadFlat(1, true);
    // An unknown id gives false and is not added; upsertItem is the call that adds it.
    EXPECT_FALSE(notifier->updateItem(item(QStringLiteral("unknown"))));
    notifier->upsertItem(item(QStringLiteral("unknown")));
    EXPECT_TRUE(state().allItems.contains(QStringLiteral("unknown")));

    // While an item is being completed, live updates leave it alone.
    notifier->markCompleting(QStringLiteral("i1"));
    ActionResponse late = item(QStringLiteral("i1"));
    late.title = QStringLiteral("Late");
    const CategorizedActionsState before = state();
    // The answer is true although nothing changed: the item counts as handled, so that a caller
    // doesn't go on to add it.
    EXPECT_TRUE(notifier->updateItem(late));
    EXPECT_EQ(state(), before);
    notifier->clearCompleting(QStringLiteral("i1"));
    EXPECT_TRUE(notifier->updateItem(late));
    EXPECT_EQ(state().allItems.first().title, QStringLiteral("Late"));

    notifier->removeItems({});
    EXPECT_EQ(state(), notifier->state());
    notifier->removeItems({QStringLiteral("i1"), QStringLiteral("i2")});
    EXPECT_EQ(state().allItems.first().id, QStringLiteral("i3"));
}

// Ids and titles of every list, to compare two states by value.
std::vector<QStringList> listed(const CategorizedActionsState& s) {
    std::vector<QStringList> out;
    for (const ActionList* list :
         {&s.futureEvents, &s.pastEvents, &s.pendingActions, &s.completedActions, &s.allItems}) {
        QStringList entries;
        for (const ActionResponse& a : *list) {
            // The title tells an updated entry from an untouched one, "p0=held action" against
            // "p0=Title p0". The entries keep their order, so position is compared too.
            entries.append(a.id + u'=' + a.title);
        }
        out.push_back(entries);
    }
    return out;
}

// A live sync applied at once must leave what the same items applied one by
// one leave: updates where held (every list of the item's kind), additions
// to their section, repeats within the sync, items being completed and a
// filter that leaves some out.
TEST_F(CategorizedActionsTest, ASyncAppliedAtOnceEqualsItsItemsOneByOne) {
    const qint64 now = clock.now().toSecsSinceEpoch();
    auto event = [&](const QString& id, qint64 offset, const QString& title) {
        ActionResponse e = item(id, QStringLiteral("event"), std::nullopt);
        e.eventTime = now + offset;
        e.title = title;
        return e;
    };
    auto titled = [](ActionResponse a, const QString& title) {
        a.title = title;
        return a;
    };
    // The order matters. The second "new-open" has to update the entry the first one added, so
    // applying the sync at once must take its own earlier additions into account. The event with
    // the id p0 comes after the action p0, so the id alone does not tell which entry is meant.
    std::vector<ActionResponse> sync = {
        titled(item(QStringLiteral("p0")), QStringLiteral("held action")),
        event(QStringLiteral("e0"), 7200, QStringLiteral("held event in both event lists")),
        event(QStringLiteral("new-past"), -7200, QStringLiteral("new past")),
        event(QStringLiteral("new-future"), 7200, QStringLiteral("new future")),
        titled(item(QStringLiteral("new-done"), QStringLiteral("action"), QStringLiteral("completed")),
               QStringLiteral("new done")),
        titled(item(QStringLiteral("new-open")), QStringLiteral("new open")),
        titled(item(QStringLiteral("new-open")), QStringLiteral("new open, again")),
        titled(item(QStringLiteral("c0"), QStringLiteral("action"), QStringLiteral("completed")),
               QStringLiteral("held done")),
        titled(item(QStringLiteral("busy")), QStringLiteral("being completed")),
        event(QStringLiteral("p0"), 60, QStringLiteral("an event with an action's id")),
        titled(item(QStringLiteral("i3")), QStringLiteral("held in the flat list")),
        titled(item(QStringLiteral("other")), QStringLiteral("another category")),
    };
    // The last item leaves the category "Work", so the sectioned filter rejects it. The two flat
    // filters name no category.
    sync.back().category = QStringLiteral("Home");

    struct Mode {
        const char* name;
        ActionsFilter filter;
    };
    const Mode modes[] = {{"sectioned", {.category = QStringLiteral("Work")}},
                          {"flat", {}},
                          {"flat, filtered", {.dueDate = DueDateFilter::noDueDate}}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        // Gives a new notifier in the mode's starting state. Each call loads the same items, so
        // two notifiers differ only by what is applied to them afterwards.
        auto loaded = [&] {
            auto n = std::make_shared<CategorizedActionsNotifier>(service);
            n->tasks().start([n = n.get(), f = mode.filter](TaskScope::Guard) { return n->setFilter(f); });
            // The answer has to be of the kind the filter asks for: four sections when it names a
            // category or actor, otherwise a flat page. That page holds i1 to i5, so the sync's i3
            // is an update there.
            if (mode.filter.isSectioned()) {
                CategorizedActionsResponse sections;
                sections.pendingActions = {item(QStringLiteral("p0")), item(QStringLiteral("busy"))};
                sections.pastEvents = {item(QStringLiteral("e0"), QStringLiteral("event"))};
                sections.futureEvents = {item(QStringLiteral("e0"), QStringLiteral("event"))};
                sections.completedActions = {
                    item(QStringLiteral("c0"), QStringLiteral("action"), QStringLiteral("completed"))};
                service->answer(sections);
            } else {
                service->answer(page(1, 5, std::nullopt));
            }
            n->markCompleting(QStringLiteral("busy"));
            return n;
        };
        auto oneByOne = loaded();
        auto atOnce = loaded();
        for (const ActionResponse& a : sync) {
            oneByOne->upsertItem(a);
        }
        atOnce->upsertItems(sync);
        EXPECT_EQ(listed(atOnce->state()), listed(oneByOne->state()));
        // Without this the comparison above would also pass if neither way changed anything.
        EXPECT_NE(listed(atOnce->state()), listed(loaded()->state()));
        oneByOne->dispose();
        atOnce->dispose();
    }
}

TEST_F(CategorizedActionsTest, OptimisticCompletion) {
    // Flat: the status changes in place, the sections stay empty.
    loadFlat(1, true);
    notifier->completeItemOptimistically(QStringLiteral("i2"));
    EXPECT_EQ(state().allItems[1].status, QStringLiteral("completed"));
    EXPECT_EQ(state().singleCategoryCount(), 0);
    // A copy, because state() returns a reference and would otherwise follow the change.
    const CategorizedActionsState before = state();
    notifier->completeItemOptimistically(QStringLiteral("nowhere"));
    EXPECT_EQ(state(), before);

    // Sectioned: the to-do moves between the sections and back.
    auto filtering = notifier->setFilter({.actor = QStringLiteral("Personal")});
    CategorizedActionsResponse sections;
    sections.pendingActions = items(1, 3);
    service->answer(sections);
    testing::run(std::move(filtering));
    notifier->completeItemOptimistically(QStringLiteral("i2"));
    EXPECT_EQ(state().pendingActions.ids(), (QStringList{"i1", "i3"}));
    // The status changes along with the section.
    EXPECT_EQ(state().completedActions.first().status, QStringLiteral("completed"));
    notifier->uncompleteItemOptimistically(QStringLiteral("i2"));
    // Undoing does not restore the old position: i2 stood between i1 and i3 and returns at the
    // front.
    EXPECT_EQ(state().pendingActions.ids(), (QStringList{"i2", "i1", "i3"}));
    EXPECT_EQ(state().pendingActions.first().status, QStringLiteral("open"));
    EXPECT_TRUE(state().completedActions.isEmpty());
}

} // namespace
} // namespace velquin
