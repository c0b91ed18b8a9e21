// The actions page against the stand-in service: its views, the tick's
// hold and undo, deletes, the selection's bulk requests, the drag's
// auto-scroll and drop, the pane's first item and the category editor.
#include "features/dashboard/actions_screen.h"

#include "core/adaptive/master_detail_layout.h"
#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/navigation/shell_state.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/actions_search_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/list_row_accessibility.h"
#include "core/widgets/lists_test_support.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/row_text_cache.h"
#include "features/auth/auth_action_button.h"
#include "features/conversations/activity_header.h"
#include "features/dashboard/action_display.h"
#include "features/dashboard/action_item_detail_sheet.h"
#include "features/dashboard/action_item_tile.h"
#include "features/dashboard/actions_empty_guide.h"
#include "features/dashboard/actions_list_delegate.h"
#include "features/dashboard/edit_categories_screen.h"
#include "features/dashboard/expansion_state.h"
#include "features/dashboard/list_row_swipe.h"
#include "features/dashboard/selected_action_provider.h"
#include "tools/testing/signed_in_modal_fixture.h"
#include "tools/testing/test_support.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::waitUntil;

// Drives a real page in a signed-in test window against scripted service answers and a clock the
// tests move, then checks rows, requests, painted regions and keyboard focus. The fixture scripts
// the answers first, then creates the container; open() puts a page on it, and the tests reach the
// same providers the page reads. Answers arrive through the event loop, so states that depend on
// one are awaited with waitUntil, while the hold timers are stepped with clock.advance. Tests of
// in-place changes compare the model with rows built from scratch, and the places with those of a
// second layout.
const qint64 kNowSecs = QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();

// Items with the same sid next to each other form one run in the timeline; an empty sid gives an
// item without a call. The title follows from the id, so a1 reads "To do a1", and the fixed
// creation time keeps dates the same between runs.
Json actionJson(const std::string& id, const std::string& sid, const std::string& category = "Work",
                const std::string& status = "open") {
    return {{"type", "action"},       {"id", id},
            {"title", "To do " + id}, {"category", category},
            {"status", status},       {"call_sid", sid},
            {"actor", "Personal"},    {"created_at", "2026-01-15T10:00:00Z"}};
}

// The time is in seconds since the epoch: kNowSecs + 3600 is 13:00 UTC on the day kNowSecs names.
// The call is CA2, not the CA1 that the default actions use, so the event gets a header of its
// own, and the default category Home sorts before the actions' Work.
Json eventJson(const std::string& id, qint64 at, const std::string& category = "Home") {
    return {{"type", "event"},          {"id", id},
            {"title", "Meeting " + id}, {"category", category},
            {"event_time", at},         {"call_sid", "CA2"},
            {"actor", "+15550100199"},  {"created_at", "2026-01-15T09:00:00Z"}};
}

// A call task has no call behind it, so the timeline gives it no run header. The category is
// filled in although the categories view does not list jobs, which lets a test look for the row
// that must not be there.
Json jobJson(const std::string& id) {
    return {{"type", "job"},
            {"id", id},
            {"title", "Call the clinics"},
            {"status", "in_progress"},
            {"call_sid", ""},
            {"created_at", "2026-01-15T08:00:00Z"},
            {"category", "Uncategorized"}};
}

// Shared by the tests on this page: a service with default answers, a container and at most one
// tracked page. A test that opens a second page deletes the first itself, because open() just
// overwrites screen_.
class ActionsScreenTest : public velquin::testing::SignedInModalFixture {
protected:
    // The base class comes first, since the clock and the service are used right after it. The
    // container comes last, so whatever it loads finds its answer already scripted.
    void SetUp() override {
        SignedInModalFixture::SetUp();
        // Short waits (a frame's deferral) pass by themselves; the tests move the hold timers.
        clock.setAutoAdvance(true, 100);
        service.on("GET", "/api/v1/me/categories",
                   ScriptedResponse::json(200, Json::array({"Home", "Work"})));
        service.on("GET", "/api/v1/me/actors", ScriptedResponse::json(200, Json::array()));
        service.on("GET", "/api/v1/me/contacts",
                   ScriptedResponse::json(200, {{"contacts", Json::array()}, {"version", 1}}));
        service.on("GET", "/api/v1/me/profile",
                   ScriptedResponse::json(200, {{"id", "u1"}, {"user_id", "u1"}}));
        service.on("GET", "/api/v1/me/jobs", ScriptedResponse::json(200, {{"jobs", Json::array()}}));
        // The event editor in the pane lists the calendars.
        service.on("GET", "/api/v1/me/calendars", ScriptedResponse::json(200, Json::array()));
        // The default feed has one of each kind: two actions of one call, an event an hour after
        // kNowSecs and a job. Tests that need other data call script() again before they open the
        // page.
        script(Json::array({actionJson("a1", "CA1"), actionJson("a2", "CA1"),
                            eventJson("e1", kNowSecs + 3600), jobJson("j1")}));
        createContainer();
    }
    // The order matters: running loads end, the page goes, waiting requests are timed out,
    // deferred deletions run, and then the base class takes its part down. The wait gives up after
    // two seconds, so a stuck load delays the teardown but does not hang it.
    void TearDown() override {
        // Loads the page started end before it goes, so none is left holding the client.
        waitUntil(
            [&] {
                auto busy = [&](const FutureProvider<QStringList>& p) {
                    // The exists() check comes first, so a provider the test did not use is not
                    // read here for the first time.
                    return container->exists(p) && container->read(p).isLoading();
                };
                return !busy(categoriesProvider) && !busy(actionsEventsActorsProvider) &&
                       !actionsFeedProvider.notifier(*container)->state().isLoading &&
                       !(container->exists(categorizedActionsProvider) &&
                         categorizedActionsProvider.notifier(*container)->state().isLoading);
            },
            2000);
        // The pointer is a QPointer, so it is null when the test has already deleted the page, and
        // deleting null does nothing.
        delete screen_;
        // Requests still waiting on the clock (a reload's time bound) end before the service goes.
        clock.advance(60000);
        // Objects given to deleteLater are destroyed when this event is delivered. It is sent by
        // hand so that they are gone before the base class tears down what they may still use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SignedInModalFixture::TearDown();
    }
    // Both lists answer with the same items, so the timeline and the categories show the same
    // data. Calling it again changes the answer for later requests, not what the page has already
    // loaded; has_more is false, so the categories have one page.
    void script(const Json& items) {
        service.on("GET", "/api/v1/me/actions", ScriptedResponse::json(200, {{"items", items}}));
        service.on("GET", "/api/v1/me/actions/categorized",
                   ScriptedResponse::json(200, {{"items", items}, {"has_more", false}}));
    }
    // The width decides the layout: the tests that look at the detail pane open at 1024 or wider,
    // those for a narrow list at 390. The geometry is set by hand, so a test that resizes the
    // window later sets it again.
    ActionsScreen* open(int width = 600) {
        resizeWindow(width, 800);
        screen_ = new ActionsScreen(page());
        screen_->setGeometry(page()->rect());
        screen_->show();
        return screen_;
    }
    // Looks for a row, not for an item: an item in a closed section is loaded but has no row, so
    // this gives false for it. The same item has different row ids in the two views, open/a1 in
    // the timeline and open_Work/a1 in the categories.
    bool listed(const QString& rowId) const { return screen_->model()->rowOfId(rowId) >= 0; }
    // A feed of 60 open actions from 20 calls, opened and listed.
    ActionsScreen* openLongFeed() {
        Json items = Json::array();
        // Integer division puts three items in a call: r30, r31 and r32 all give CA10, so r30
        // leads its run and its header carries it too. Several tests rely on this arithmetic.
        for (int i = 0; i < 60; ++i)
            items.push_back(actionJson("r" + std::to_string(i), "CA" + std::to_string(i / 3)));
        script(items);
        ActionsScreen* s = open();
        // A feed that does not load in time gives null, so callers assert on the result before
        // they use it.
        return waitUntil([&] { return listed(QStringLiteral("open/r30")); }) ? s : nullptr;
    }
    // Depends on an open action with the id a1. A test that scripts a feed without one waits for a
    // row of its own instead.
    bool loaded() const {
        return screen_->body() == ActionsScreen::Body::list && listed(QStringLiteral("open/a1"));
    }
    // The bodies keep the order in which the requests arrived, so a test can check what was sent
    // first and what second.
    std::vector<Json> bodies(const char* method, const char* path) const {
        std::vector<Json> out;
        for (const auto& r : service.requests(method, path))
            out.push_back(r.json());
        return out;
    }
    // The id has to be in the feed, because the index is used without a check. The reference
    // points into the feed's state, so it is fetched again after a change rather than kept.
    const ActionResponse& feedItem(const char* id) const {
        const ActionList& items = actionsFeedProvider.notifier(*container)->state().items;
        return items[items.indexOf(QString::fromLatin1(id))];
    }

    // Becomes null by itself when the page is deleted, which lets a test delete it through this
    // pointer or through its own.
    QPointer<ActionsScreen> screen_;
};

// One page is taken through its views, then a second one is opened on the same container. Whatever
// the providers keep outlives the first page, so the last two checks show that the view mode and
// the selection belong to the page.
TEST_P(ActionsScreenTest, ModesMenuShortcutAndANewScreenStartingInTheTimeline) {
    ActionsScreen* s = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    // Runs by call: a1 and a2 share CA1's header, the event has its own, the job stands alone.
    EXPECT_TRUE(listed(QStringLiteral("group_a1")));
    EXPECT_TRUE(listed(QStringLiteral("group_e1")));
    EXPECT_TRUE(listed(QStringLiteral("open/j1")));
    ActivityToolButton* shortcut = s->header()->tool(QStringLiteral("activity.shortcut"));
    ASSERT_NE(shortcut, nullptr);
    // The tooltip names the view the button leads to, not the one shown: the timeline offers the
    // categories, and the jobs view offers the timeline.
    EXPECT_EQ(shortcut->toolTip(), QStringLiteral("Switch to Categories"));

    s->chooseMore(QStringLiteral("jobs"));
    EXPECT_EQ(s->body(), ActionsScreen::Body::jobs);
    EXPECT_EQ(shortcut->toolTip(), QStringLiteral("Switch to Timeline"));
    s->selectView(nextViewMode(s->viewMode()));
    EXPECT_EQ(s->viewMode(), ActionsViewMode::chronological);

    // "select" switches to the categories; jobs never show there.
    s->chooseMore(QStringLiteral("select"));
    EXPECT_TRUE(s->selectMode());
    EXPECT_EQ(s->viewMode(), ActionsViewMode::categorized);
    ASSERT_TRUE(waitUntil([&] { return listed(QStringLiteral("header_Work")); }));
    // The id is the one the job would have under its own category. The check comes after
    // header_Work is listed, so it looks at the rows of the categories and not at those of the
    // timeline.
    EXPECT_FALSE(listed(QStringLiteral("open_Uncategorized/j1")));
    EXPECT_TRUE(s->selectHeader()->isVisible());

    // The container stays, so the page opened next starts from the same providers.
    delete screen_;
    ActionsScreen* again = open();
    EXPECT_EQ(again->viewMode(), ActionsViewMode::chronological);
    EXPECT_FALSE(again->selectMode());
}

// The same empty answer leads to two different bodies, and the filter alone decides which: with a
// criterion set the page offers to clear it, without one it shows the guide.
TEST_P(ActionsScreenTest, AFilterWithNothingLeftOffersToClearItNeverTheGuide) {
    open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    // Scripted before the filter is set, because setting it makes the page load again and that
    // load has to find nothing.
    script(Json::array());
    ActionsFilter filter;
    filter.dueDate = DueDateFilter::overdue;
    actionsFilterProvider.set(*container, filter);
    ASSERT_TRUE(waitUntil([&] { return screen_->body() == ActionsScreen::Body::filteredEmpty; }));
    // One criterion is set, the due date, so the badge shows 1.
    EXPECT_EQ(screen_->header()->tool(QStringLiteral("activity.filter"))->badge(), 1);
    actionsFilterProvider.set(*container, ActionsFilter{});
    ASSERT_TRUE(waitUntil([&] { return screen_->body() == ActionsScreen::Body::guide; }));
}

// The feed holds two items, yet none that the categories list, so the page has to judge emptiness
// by the view shown and not by the number of loaded items.
TEST_P(ActionsScreenTest, AJobsOnlyFeedShowsTheGuideInTheCategoriesInsteadOfABlankList) {
    script(Json::array({jobJson("j1"), jobJson("j2")}));
    // Replaces the default profile before the page opens. The profile prefers meeting_recorder,
    // and the guide's first row has to be that one.
    service.on("GET", "/api/v1/me/profile",
               ScriptedResponse::json(200, {{"id", "u1"},
                                            {"user_id", "u1"},
                                            {"preferred_capabilities", Json::array({"meeting_recorder"})}}));
    ActionsScreen* s = open();
    s->selectView(ActionsViewMode::categorized);
    ASSERT_TRUE(waitUntil([&] { return s->body() == ActionsScreen::Body::guide; }));
    auto* guide = s->findChild<ActionsEmptyGuide*>();
    ASSERT_NE(guide, nullptr);
    QStringList names;
    for (AppListTile* row : guide->rows())
        names << row->objectName();
    EXPECT_EQ(names, (QStringList{"actions.empty.meeting_recorder", "actions.empty.ai_receptionist",
                                  "actions.empty.ai_assistant"}));
}

// Follows one tick through its three stages on the clock: held in place, collapsing, gone to the
// completed section. The second half unticks during the hold and then lets the full time pass.
TEST_P(ActionsScreenTest, ATickHoldsItsPlaceThenCollapsesThenMovesAndUntickingUndoes) {
    service.on("PUT", "/api/v1/me/actions/a1", ScriptedResponse::json(200, Json::object()));
    service.on("PUT", "/api/v1/me/actions/a2", ScriptedResponse::json(200, Json::object()));
    ActionsScreen* s = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    // The feed changes within this call, before the service has answered, and the row keeps its
    // open id because the item is held as completing.
    s->handleItemStatusToggle(feedItem("a1"));
    EXPECT_EQ(feedItem("a1").status, QStringLiteral("completed"));
    EXPECT_TRUE(listed(QStringLiteral("open/a1")));
    // The request goes out at the tick and does not wait for the hold, so unticking later needs a
    // request of its own.
    ASSERT_TRUE(waitUntil([&] { return service.requests("PUT", "/api/v1/me/actions/a1").size() == 1; }));
    EXPECT_EQ(bodies("PUT", "/api/v1/me/actions/a1")[0], (Json{{"status", "completed"}}));
    // One millisecond short of the hold nothing may collapse, and the next one starts it. The pair
    // fixes the edge exactly, where a single long step would accept a shorter hold as well.
    clock.advance(ActionsScreen::kCompletionHoldMs - 1);
    EXPECT_FALSE(s->collapsingIds().contains(QStringLiteral("a1")));
    clock.advance(1);
    EXPECT_TRUE(s->collapsingIds().contains(QStringLiteral("a1")));
    EXPECT_TRUE(listed(QStringLiteral("open/a1")));
    clock.advance(ActionsScreen::kCollapseMs);
    EXPECT_FALSE(s->completingIds().contains(QStringLiteral("a1")));
    EXPECT_FALSE(listed(QStringLiteral("open/a1")));
    // The completed section is closed, so its header is listed while a1 itself has no row.
    EXPECT_TRUE(listed(QStringLiteral("section_completed")));

    // Unticking during the hold cancels the collapse and reopens at once.
    s->handleItemStatusToggle(feedItem("a2"));
    clock.advance(1000);
    s->handleItemStatusToggle(feedItem("a2"));
    EXPECT_EQ(feedItem("a2").status, QStringLiteral("open"));
    EXPECT_FALSE(s->completingIds().contains(QStringLiteral("a2")));
    // Goes past both the hold and the collapse, so a timer that the untick had left running would
    // show here.
    clock.advance(ActionsScreen::kCompletionHoldMs + ActionsScreen::kCollapseMs);
    EXPECT_FALSE(s->collapsingIds().contains(QStringLiteral("a2")));
    EXPECT_TRUE(listed(QStringLiteral("open/a2")));
    ASSERT_TRUE(waitUntil([&] { return service.requests("PUT", "/api/v1/me/actions/a2").size() == 2; }));
    // The order of the two bodies matters as much as their number: the last one sent is what the
    // service ends up with.
    const auto sent = bodies("PUT", "/api/v1/me/actions/a2");
    EXPECT_EQ(sent[0], (Json{{"status", "completed"}}));
    EXPECT_EQ(sent[1], (Json{{"status", "open"}}));
}

// A ticked row closes when its hold ends: over the kit's motion, or at once
// when motion is reduced; unticking while it closes opens it again.
TEST_P(ActionsScreenTest, ATickedRowClosesWithTheKitsMotionOrAtOnceWhenMotionIsReduced) {
    // Three actions of one call with texts of the same shape, one for each part of the test: a1
    // closes with motion, a2 without, and a3 is unticked halfway.
    script(Json::array({actionJson("a1", "CA1"), actionJson("a2", "CA1"), actionJson("a3", "CA1")}));
    for (const char* id : {"a1", "a2", "a3"})
        service.on("PUT", std::string("/api/v1/me/actions/") + id,
                   ScriptedResponse::json(200, Json::object()));
    ActionsScreen* s = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    // Publishes changed media data on the window, so the setting can differ from case to case on
    // the same open page.
    const auto setMotion = [&](bool motion) {
        MediaData media = MediaData::of(&window);
        media.disableAnimations = !motion;
        MediaScope::publish(&window, media);
    };
    QListView* view = s->list()->listView();
    // Pending events run first, so the layout is up to date when it is measured. A row that has
    // left gives -1 and a closed row still in the model gives 0; the waits below depend on that
    // difference.
    const auto height = [&](const QString& rowId) {
        QApplication::processEvents();
        const int r = s->model()->rowOfId(rowId);
        return r < 0 ? -1 : view->visualRect(s->model()->index(r)).height();
    };
    // Measured before anything is ticked, and used for a3 as well, whose row has the same shape as
    // a1's.
    const int natural = height(QStringLiteral("open/a1"));
    ASSERT_GT(natural, 0);

    struct Case {
        const char* id;
        bool motion;
    };
    for (const Case& c : {Case{"a1", true}, Case{"a2", false}}) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        const QString rowId = QStringLiteral("open/") + id;
        setMotion(c.motion);
        s->handleItemStatusToggle(feedItem(c.id));
        clock.advance(ActionsScreen::kCompletionHoldMs);
        ASSERT_TRUE(s->collapsingIds().contains(id));
        if (c.motion) {
            // With motion the row has just begun to close when the hold ends, so it still has some
            // height; with motion reduced the progress is 1 at once.
            EXPECT_LT(s->delegate()->collapseProgress(id), 1);
            EXPECT_GT(height(rowId), 0);
        } else {
            EXPECT_EQ(s->delegate()->collapseProgress(id), 1);
        }
        // Waits for a row that is closed but still listed. Had it left already, the height would
        // be -1 and the wait would fail.
        ASSERT_TRUE(waitUntil([&] { return height(rowId) == 0; }));
        clock.advance(ActionsScreen::kCollapseMs);
        EXPECT_FALSE(listed(rowId));
        // Leaving clears the progress kept for the id, so the item would not be drawn closed if it
        // came back.
        EXPECT_EQ(s->delegate()->collapseProgress(id), 0);
    }

    // Unticked while closing: back to its full height, and it stays there.
    setMotion(true);
    s->handleItemStatusToggle(feedItem("a3"));
    clock.advance(ActionsScreen::kCompletionHoldMs);
    ASSERT_TRUE(s->collapsingIds().contains(QStringLiteral("a3")));
    s->handleItemStatusToggle(feedItem("a3"));
    EXPECT_EQ(s->delegate()->collapseProgress(QStringLiteral("a3")), 0);
    // The untick sets the progress back at once, but the list needs a layout before the row has
    // its height again, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return height(QStringLiteral("open/a3")) == natural; }));
    // A wait in real time, longer than the closing takes, so an animation still running would have
    // shrunk the row by the next check.
    QTest::qWait(static_cast<int>(ActionsScreen::kCollapseMs) + 100);
    EXPECT_EQ(height(QStringLiteral("open/a3")), natural);
    ASSERT_TRUE(waitUntil([&] { return service.requests("PUT", "/api/v1/me/actions/a3").size() == 2; }));
}

// The first tick goes from open to completed, the second from completed back to open, and both
// requests fail. Undoing each failure to the value it started from would let the second one
// restore completed, which the service never accepted; the item has to end at open, the last
// confirmed state.
TEST_P(ActionsScreenTest, TwoQuickTicksThatBothFailEndAtWhatTheServiceLastConfirmed) {
    service.on("PUT", "/api/v1/me/actions/a1", ScriptedResponse::json(500, {{"error", "down"}}));
    ActionsScreen* s = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    s->handleItemStatusToggle(feedItem("a1"));
    s->handleItemStatusToggle(feedItem("a1"));
    ASSERT_TRUE(waitUntil([&] { return service.requests("PUT", "/api/v1/me/actions/a1").size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !s->completingIds().contains(QStringLiteral("a1")); }));
    // Leaves a moment for a late rollback, which would otherwise come after the checks and go
    // unseen.
    QTest::qWait(20);
    EXPECT_EQ(feedItem("a1").status, QStringLiteral("open"));
    EXPECT_TRUE(listed(QStringLiteral("open/a1")));
}

// The answer, not the request, says what is gone: one event is deleted, the service names five
// ids, and the feed falls from six items to the single action.
TEST_P(ActionsScreenTest, AnEventWhoseDeleteListsFiveIdsRemovesAllFive) {
    Json items = Json::array();
    for (int i = 1; i <= 5; ++i)
        items.push_back(eventJson("s" + std::to_string(i), kNowSecs + 3600 * i));
    items.push_back(actionJson("a1", "CA1"));
    script(items);
    service.on(
        "DELETE", "/api/v1/me/events/s1",
        ScriptedResponse::json(200, {{"deleted_event_ids", Json::array({"s1", "s2", "s3", "s4", "s5"})}}));
    ActionsScreen* s = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    // The returned task stays in a local until the test ends, and the result is awaited through
    // the feed instead.
    auto task = s->handleItemDelete(ActionResponse::fromJson(eventJson("s1", kNowSecs + 3600)));
    ASSERT_TRUE(
        waitUntil([&] { return actionsFeedProvider.notifier(*container)->state().items.size() == 1; }));
    // The event is not recurring, so the request carries no scope at all.
    EXPECT_FALSE(service.requests("DELETE", "/api/v1/me/events/s1")[0].queryValue("delete_scope"));
    EXPECT_TRUE(listed(QStringLiteral("open/a1")));
}

// The selection is keyed by item id and not by row, so it can hold a job that the categories have
// no row for. Such a job goes into neither of the two id lists, which is why both are sent empty.
TEST_P(ActionsScreenTest, SpaceSelectsRowsAndAJobsOnlyBulkDeleteSendsTwoEmptyLists) {
    service.on("POST", "/api/v1/me/actions/bulk-delete", ScriptedResponse::json(200, Json::object()));
    ActionsScreen* s = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    s->enterSelectMode();
    // The job is among the loaded items (the feed's), not among the rows.
    s->toggleSelected(QStringLiteral("j1"));
    EXPECT_EQ(s->selectedIds(), QStringList{"j1"});
    ASSERT_TRUE(waitUntil([&] { return listed(QStringLiteral("open_Work/a1")); }));
    QListView* view = s->list()->listView();
    view->setFocus();
    // Space acts on the current row, so that is set first.
    view->setCurrentIndex(s->model()->index(s->model()->rowOfId(QStringLiteral("open_Work/a1"))));
    QTest::keyClick(view, Qt::Key_Space);
    // Ids are kept in the order they were selected, j1 before a1, and clearing a1 leaves j1 where
    // it was.
    EXPECT_EQ(s->selectedIds(), (QStringList{"j1", "a1"}));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(s->selectedIds(), QStringList{"j1"});

    auto task = s->handleBulkDelete();
    QAbstractButton* confirm = nullptr;
    // The dialog opens through the event loop, so the button is looked for again until it is
    // there. The assignment inside the condition keeps the one that was found.
    ASSERT_TRUE(
        waitUntil([&] { return (confirm = inModal<QAbstractButton>("appDialogConfirm")) != nullptr; }));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !s->selectMode(); }));
    EXPECT_EQ(bodies("POST", "/api/v1/me/actions/bulk-delete").at(0),
              (Json{{"action_ids", Json::array()}, {"event_ids", Json::array()}}));
    // The job leaves the feed after the answer although the request did not name it.
    EXPECT_EQ(actionsFeedProvider.notifier(*container)->state().items.indexOf(QStringLiteral("j1")), -1);
}

// Collects the regions a widget paints.
struct PaintSpy : QObject {
    // Not owned. The region has to outlive the spy, so the tests declare it first.
    QRegion* painted;
    // Qt drops an event filter when the filter object is destroyed, so a test that fails early
    // leaves no dangling one on the widget.
    PaintSpy(QWidget* widget, QRegion* r) : painted(r) { widget->installEventFilter(this); }
    // Returning false passes the event on, so the widget still paints. The regions add up, and a
    // test sets its region back to empty before the step it wants to measure.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            *painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// A toggled row is painted again with its mark, and the header counts it.
TEST_P(ActionsScreenTest, ATogglePaintsTheRowsMarkAndTheHeadersCount) {
    ActionsScreen* s = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    s->enterSelectMode();
    const QString rowId = QStringLiteral("open_Work/a1");
    ASSERT_TRUE(waitUntil([&] { return listed(rowId); }));
    QListView* view = s->list()->listView();
    QRegion painted;
    PaintSpy spy(view->viewport(), &painted);
    auto* title = s->selectHeader()->findChild<QLabel*>(QStringLiteral("actions.select_title"));
    ASSERT_NE(title, nullptr);
    // The title is compared with its own text at nothing selected, so the test does not depend on
    // the wording of the count.
    const QString none = title->text();
    // Reads the icon from the model's row data, while the spy covers the painting. Both are
    // needed: the data could change without the view drawing it again.
    const auto mark = [&] {
        const QModelIndex at = s->model()->index(s->model()->rowOfId(rowId));
        return at.data(PagedListModel::RichRowRole).value<RichRow>().leadingIcon;
    };
    EXPECT_EQ(mark(), icon_glyphs::circleOutline);

    for (const bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "selected" : "cleared");
        // Paints still waiting from the step before are let through first, then the region is
        // emptied, so what it gathers next comes from the toggle.
        QApplication::processEvents();
        painted = QRegion();
        s->toggleSelected(QStringLiteral("a1"));
        const QRect row = view->visualRect(s->model()->index(s->model()->rowOfId(rowId)));
        // The whole row has to be covered. The painted region may be larger than the row, so it is
        // cut to the row before the comparison.
        ASSERT_TRUE(waitUntil([&] { return painted.intersected(row) == QRegion(row); }))
            << "the row is painted again";
        EXPECT_EQ(mark(), selected ? icon_glyphs::checkboxMarkedOutline : icon_glyphs::circleOutline);
        EXPECT_EQ(title->text() != none, selected);
    }
    // Taken off before the title and the other locals go, while the viewport is still there.
    view->viewport()->removeEventFilter(&spy);
}

// Takes a drag from the press to the drop. One id is selected and another is dragged, so the drop
// has to join the two, and the category request is answered with 206, which the page has to take
// as done.
TEST_P(ActionsScreenTest, DraggingScrollsNearTheEdgesAndADropOnAHeaderMovesTheItems) {
    Json items = Json::array();
    // Even numbers go to Home and odd ones to Work, so there are two headers, and m0 and m2 are
    // both in Home. Without a call the items differ by category alone.
    for (int i = 0; i < 40; ++i)
        items.push_back(actionJson("m" + std::to_string(i), "", i % 2 ? "Work" : "Home"));
    script(items);
    service.on("POST", "/api/v1/me/actions/bulk-category", ScriptedResponse::json(206, Json::object()));
    ActionsScreen* s = open();
    s->enterSelectMode();
    ASSERT_TRUE(waitUntil([&] { return listed(QStringLiteral("open_Home/m0")); }));
    s->toggleSelected(QStringLiteral("m2"));
    QListView* view = s->list()->listView();
    const QRect row =
        view->visualRect(s->model()->index(s->model()->rowOfId(QStringLiteral("open_Home/m0"))));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, row.center());
    // A press turns into a drag once it has been held this long on the test clock; moving is not
    // needed.
    clock.advance(ActionsScreen::kDragHoldMs);
    ASSERT_TRUE(s->isDragging());
    // While dragging only the headers show.
    EXPECT_EQ(s->model()->itemCount(), 2);
    QWidget* win = s->window();
    // The height is given in window coordinates, because the scroll speed is judged by the
    // distance to the window's edges. The event itself needs a position in the viewport, so it is
    // mapped back.
    auto moveTo = [&](int y) {
        const QPoint local = view->viewport()->mapFrom(win, QPoint(row.center().x(), y));
        QMouseEvent move(QEvent::MouseMove, local, view->viewport()->mapToGlobal(local), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
    };
    moveTo(0);
    // At the top edge the speed is the full 20 upward, negative. With a window 800 high, y = 750
    // is 50 from the bottom and gives 10 downward, and y = 700 is 100 from it and gives none.
    EXPECT_DOUBLE_EQ(s->autoScrollSpeedNow(), -20);
    EXPECT_TRUE(s->autoScrollRunning());
    moveTo(win->height() - 50);
    EXPECT_DOUBLE_EQ(s->autoScrollSpeedNow(), 10);
    moveTo(156);
    EXPECT_FALSE(s->autoScrollRunning());
    moveTo(win->height() - 100);
    EXPECT_FALSE(s->autoScrollRunning());

    // Released over the "Work" header: the dropped id joins the selection.
    const QRect header =
        view->visualRect(s->model()->index(s->model()->rowOfId(QStringLiteral("header_Work"))));
    const QPoint over = header.center();
    // Moves over the header before the release, so the drop target is the one a pointer would have
    // reached.
    moveTo(view->viewport()->mapTo(win, over).y());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, over);
    EXPECT_FALSE(s->isDragging());
    ASSERT_TRUE(
        waitUntil([&] { return !service.requests("POST", "/api/v1/me/actions/bulk-category").empty(); }));
    // m2 was selected first and the dragged m0 joins at the end, so the order of the ids shows how
    // the list was put together.
    EXPECT_EQ(bodies("POST", "/api/v1/me/actions/bulk-category")[0],
              (Json{{"action_ids", Json::array({"m2", "m0"})},
                    {"event_ids", Json::array()},
                    {"category", "Work"}}));
    // The move clears the selection but leaves select mode on, so another selection can follow.
    ASSERT_TRUE(waitUntil([&] { return s->selectedIds().isEmpty(); }));
    EXPECT_TRUE(s->selectMode());
}

// While an item is dragged its picture follows the pointer without taking
// its events, with the count of the items it moves; the rows and the
// headers cross-fade unless motion is reduced.
TEST_P(ActionsScreenTest, TheDraggedItemsPictureFollowsThePointerAndTheListsCrossFade) {
    Json items = Json::array();
    for (int i = 0; i < 12; ++i)
        items.push_back(actionJson("m" + std::to_string(i), "", i % 2 ? "Work" : "Home"));
    script(items);
    struct Case {
        const char* name;
        bool motion;
        bool selectAnother;
        int count;
        int width;
    };
    // The second case also opens wide, so the list is a narrow column beside the pane and the card
    // has less room.
    const Case cases[] = {{"with motion, two items", true, true, 2, 600},
                          {"motion reduced, one item, beside the pane", false, false, 1, 1280}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a page of its own, deleted at the end of the round, so no drag or fade
        // carries over.
        ActionsScreen* s = open(c.width);
        MediaData media = MediaData::of(&window);
        media.disableAnimations = !c.motion;
        MediaScope::publish(&window, media);
        s->enterSelectMode();
        ASSERT_TRUE(waitUntil([&] { return listed(QStringLiteral("open_Home/m0")); }));
        if (c.selectAnother)
            s->toggleSelected(QStringLiteral("m2"));
        QListView* view = s->list()->listView();
        const QRect row =
            view->visualRect(s->model()->index(s->model()->rowOfId(QStringLiteral("open_Home/m0"))));
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, row.center());
        clock.advance(ActionsScreen::kDragHoldMs);
        ASSERT_TRUE(s->isDragging());
        QWidget* picture = s->dragImage();
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->isVisible());
        EXPECT_TRUE(picture->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The dragged item counts as well: with m2 selected and m0 dragged the picture says 2, and
        // with nothing selected it says 1.
        EXPECT_EQ(picture->property("count").toInt(), c.count);
        EXPECT_EQ(s->crossFade() != nullptr, c.motion);
        // The card is no wider than the row and stays inside the window.
        const int margin = dragFeedbackMargin();
        const QRect card = picture->geometry().adjusted(margin, margin, -margin, -margin);
        EXPECT_LE(card.width(), row.width());
        EXPECT_GE(card.left(), 0);
        EXPECT_LE(card.right(), picture->parentWidget()->width());

        const QPoint before = picture->pos();
        const QPoint to = row.center() + QPoint(-20, 40);
        QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        // The picture moves by exactly the pointer's step, so the point where the item was grabbed
        // keeps its place under the pointer.
        EXPECT_EQ(picture->pos() - before, QPoint(-20, 40));
        // The fade has to be over before the header is measured and before Escape, which starts a
        // fade of its own.
        ASSERT_TRUE(waitUntil([&] { return s->crossFade() == nullptr; }));
        // Over a category the drop would land in, that category stays in
        // sight: the picture's card covers none of its header.
        QRect header;
        // Any category header will do as a target, so the first one found is used.
        for (int r = 0; r < s->model()->rowCount() && header.isNull(); ++r) {
            const ActionsRow* row = s->model()->itemAt(r);
            if (row && row->kind == ActionsRow::Kind::categoryHeader)
                header = view->visualRect(s->model()->index(r));
        }
        ASSERT_FALSE(header.isNull());
        const QPoint over = header.center();
        QMouseEvent onHeader(QEvent::MouseMove, over, view->viewport()->mapToGlobal(over), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &onHeader);
        auto* delegate = qobject_cast<ActionsListDelegate*>(view->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        EXPECT_FALSE(delegate->dropTarget().isEmpty()) << "the header under the pointer is the target";
        // The header's rectangle is in viewport coordinates and the picture's in those of its
        // parent, so one is mapped before the two are compared.
        const QRect target(view->viewport()->mapTo(picture->parentWidget(), header.topLeft()), header.size());
        const QRect shown = picture->geometry().adjusted(margin, margin, -margin, -margin);
        EXPECT_FALSE(shown.intersects(target)) << "the card leaves the target header uncovered";

        // Escape cancels: the picture goes, the rows come back (fading in over the headers).
        QTest::keyClick(s, Qt::Key_Escape);
        EXPECT_FALSE(s->isDragging());
        EXPECT_EQ(s->crossFade() != nullptr, c.motion);
        ASSERT_TRUE(waitUntil([&] { return s->dragImage() == nullptr; }));
        // The button is still down when Escape cancels. Its release must not count as a drop,
        // which the missing request shows.
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
        EXPECT_TRUE(service.requests("POST", "/api/v1/me/actions/bulk-category").empty());
        delete s;
    }
}

// Nobody taps here at first: the page itself fills the selected item, and the pane follows that
// provider. Later a tap on an event has to go through the same pane.
TEST_P(ActionsScreenTest, AWideWindowShowsTheFirstItemInThePaneUntilTheUserClosesIt) {
    ActionsScreen* s = open(1280);
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    ASSERT_TRUE(waitUntil([&] { return container->read(selectedActionProvider).has_value(); }));
    EXPECT_EQ(container->read(selectedActionProvider)->id, QStringLiteral("a1"));
    ASSERT_TRUE(waitUntil([&] { return s->masterDetail()->detail() != nullptr; }));
    EXPECT_EQ(s->masterDetail()->detail()->objectName(), QStringLiteral("action-detail-a1"));
    // A tap on an event opens it in the pane, not in a sheet.
    auto tap = s->handleItemTap(feedItem("e1"));
    ASSERT_TRUE(waitUntil([&] { return s->masterDetail()->detail()->objectName() == "event-detail-e1"; }));
    // This view belongs to the fixture and knows the open modal; it is not the list view other
    // tests keep under the same name.
    EXPECT_EQ(view->currentModal(), nullptr);
    // The event editor lists the calendars; its load ends before the test does.
    ASSERT_TRUE(waitUntil([&] { return !service.requests("GET", "/api/v1/me/calendars").empty(); }));
    QTest::qWait(100);
}

// The pane opened on the first item of the list shown, in every view: that
// item's row is marked and in view, and the pane leaves the keyboard where
// it was until the user moves it there; Escape in the pane closes it.
TEST_P(ActionsScreenTest, ThePanesFirstItemIsTheMarkedRowInViewAndLeavesTheKeyboard) {
    // The 24 jobs come first in the feed, which pushes a1 far down the list. Its row can be in
    // view just because the page brought it there.
    Json items = Json::array();
    for (int i = 0; i < 24; ++i)
        items.push_back(jobJson("j" + std::to_string(i)));
    for (const Json& item : {actionJson("a1", "", "Work"), eventJson("e1", kNowSecs + 3600, "Home"),
                             actionJson("a2", "CA1", "Work")})
        items.push_back(item);
    script(items);
    ActionsScreen* s = open(1280);
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    QListView* view = s->list()->listView();
    const auto shown = [&] {
        // Gives an empty text when nothing is selected, which the test uses to tell a closed pane
        // from a filled one.
        const std::optional<ActionResponse> item = container->read(selectedActionProvider);
        return item ? item->id : QString();
    };
    // The first item row of the list shown, and whether only its row is marked and it stands in view.
    const auto firstItem = [&] {
        for (int r = 0; r < s->model()->rowCount(); ++r) {
            const ActionsRow* row = s->model()->itemAt(r);
            if (row && row->kind == ActionsRow::Kind::item && row->item)
                return row->item->id;
        }
        return QString();
    };
    // Whether only the item's row is marked, and (asked) stands in view.
    const auto marked = [&](const QString& id, bool inView) {
        int count = 0;
        bool its = false;
        for (int r = 0; r < s->model()->rowCount(); ++r) {
            const ActionsRow* row = s->model()->itemAt(r);
            const std::optional<RichRow> rich = s->model()->richRow(r);
            if (!rich || !rich->selected)
                continue;
            ++count;
            its = row && row->item && row->item->id == id &&
                  (!inView || view->visualRect(s->model()->index(r)).intersects(view->viewport()->rect()));
        }
        return count == 1 && its;
    };
    const auto keyboardInPane = [&] {
        QWidget* f = QApplication::focusWidget();
        return f && s->masterDetail()->detailPane()->isAncestorOf(f);
    };

    ASSERT_TRUE(waitUntil([&] { return !shown().isEmpty(); }));
    EXPECT_EQ(shown(), firstItem());
    EXPECT_EQ(shown(), QStringLiteral("a1"));
    EXPECT_TRUE(waitUntil([&] { return marked(shown(), true); })) << "the pane's row, below the tasks";

    // The keyboard coming from outside the page (a page that went) stays out of the pane.
    auto* outside = new QPushButton(QStringLiteral("Elsewhere"), &window);
    outside->show();
    outside->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return s->masterDetail()->detail() != nullptr; }));
    auto* editor = s->masterDetail()->detail()->findChild<ActionItemDetailSheetContent*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([&] { return editor->isVisible() && editor->titleField(); }));
    // The editor asks for the keyboard here and has to be refused, because focus comes from
    // outside and the user did not open this pane.
    editor->titleField()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(keyboardInPane()) << "the pane the user did not open took the keyboard";
    delete outside;

    // Moved there from the list, it stays; Escape then closes the pane.
    view->setFocus(Qt::TabFocusReason);
    editor->titleField()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(keyboardInPane());
    // Sent to the widget that has focus, which is inside the pane, so the key has to find its way
    // from the editor to whatever closes the pane.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return s->masterDetail()->detail() == nullptr; }))
        << "Escape left the pane open";
    EXPECT_FALSE(keyboardInPane());

    // A pane this page chose follows the view: the categories' first item.
    s->selectView(ActionsViewMode::categorized);
    ASSERT_TRUE(
        waitUntil([&] { return s->viewMode() == ActionsViewMode::categorized && !firstItem().isEmpty(); }));
    // Closed by the user above, no item opens by itself until one is tapped.
    EXPECT_TRUE(shown().isEmpty());
    // A tap is a wish of the user's own and ends the closed state; the mark follows, though here
    // the row need not be in view.
    auto tap = s->handleItemTap(feedItem("a2"));
    ASSERT_TRUE(waitUntil([&] { return shown() == QStringLiteral("a2"); }));
    EXPECT_TRUE(waitUntil([&] { return marked(QStringLiteral("a2"), false); }));
}

// The default pane of the timeline gives way to the categories' first item
// when the view changes, and that row is the marked one.
TEST_P(ActionsScreenTest, ThePaneThePageChoseFollowsTheViewShown) {
    // No pane is closed or chosen by hand, so the page may replace its own choice when the view
    // changes. The first item differs between the views: a1 in the timeline, Home's event in the
    // categories.
    ActionsScreen* s = open(1280);
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    const auto shown = [&] {
        const std::optional<ActionResponse> item = container->read(selectedActionProvider);
        return item ? item->id : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return shown() == QStringLiteral("a1"); }));
    s->selectView(ActionsViewMode::categorized);
    QString first;
    ASSERT_TRUE(waitUntil([&] {
        // The first row has to be a category header before an item counts. Without this the loop
        // could still read the timeline's rows and take a1.
        for (int r = 0; r < s->model()->rowCount() && first.isEmpty(); ++r) {
            const ActionsRow* row = s->model()->itemAt(r);
            if (row && row->kind == ActionsRow::Kind::item && row->item &&
                s->model()->itemAt(0)->kind == ActionsRow::Kind::categoryHeader)
                first = row->item->id;
        }
        return !first.isEmpty();
    }));
    EXPECT_NE(first, QStringLiteral("a1")) << "the categories start with Home's event";
    EXPECT_TRUE(waitUntil([&] { return shown() == first; })) << "the pane shows " << shown().toStdString();
    for (int r = 0; r < s->model()->rowCount(); ++r) {
        const ActionsRow* row = s->model()->itemAt(r);
        const std::optional<RichRow> rich = s->model()->richRow(r);
        if (row && row->item && rich) {
            // Header rows can carry an item too, so the kind is checked as well: a header that
            // shares the pane's item must stay unmarked.
            EXPECT_EQ(rich->selected, row->item->id == first && row->kind == ActionsRow::Kind::item)
                << row->id.toStdString();
        }
    }
}

// The action item editor in the wide window's pane: inset from the pane's
// edges as the sheets' content is, wholly inside the window, and one close
// control for the pane (the layout's), at the narrowest desktop width and a
// large screen.
TEST_P(ActionsScreenTest, TheEditorInThePaneHasItsInsetAndOneCloseControl) {
    // Both widths go through the same checks, because the inset must hold where the pane is
    // narrowest and where it has room to spare.
    for (const int width : {1024, 1920}) {
        SCOPED_TRACE(width);
        ActionsScreen* s = open(width);
        ASSERT_TRUE(waitUntil([&] { return loaded(); }));
        ASSERT_TRUE(waitUntil([&] {
            return s->masterDetail()->detail() &&
                   s->masterDetail()->detail()->findChild<ActionItemDetailSheetContent*>() != nullptr;
        }));
        QApplication::processEvents();
        auto* editor = s->masterDetail()->detail()->findChild<ActionItemDetailSheetContent*>();
        ASSERT_TRUE(waitUntil([&] { return editor->isVisible() && editor->saveButton(); }));
        QApplication::processEvents();
        QWidget* pane = s->masterDetail()->detailPane();
        // Puts parts with different parents into one coordinate system, the window's, so their
        // edges can be compared.
        const auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
        int closes = 0;
        // Two buttons could close the pane, the layout's and the editor's own. Hidden ones are not
        // counted, so the editor may keep its button as long as it does not show.
        for (QToolButton* b : pane->findChildren<QToolButton*>()) {
            const QString name = b->objectName();
            if (b->isVisibleTo(&window) &&
                (name == QLatin1String("masterDetail.close") || name == QLatin1String("actionItem.close")))
                ++closes;
        }
        EXPECT_EQ(closes, 1) << "one close control for the pane";
        const QRect paneRect = inWindow(pane);
        for (QWidget* part :
             {static_cast<QWidget*>(editor->titleField()), static_cast<QWidget*>(editor->saveButton())}) {
            const QRect r = inWindow(part);
            EXPECT_GE(r.left() - paneRect.left(), ModalTokens::kContentInset)
                << part->objectName().toStdString();
            EXPECT_GE(paneRect.right() - r.right(), ModalTokens::kContentInset)
                << part->objectName().toStdString();
            // QRect::right() is the last column inside the rectangle, so in a window 1024 wide the
            // largest value that still fits is 1023.
            EXPECT_LE(r.right(), window.width() - 1);
        }
        EXPECT_EQ(editor->saveButton()->text(), QStringLiteral("Save"));
        // Writes a picture of the window when the variable names a folder; with it unset or empty
        // the test leaves no files.
        if (const QString dir = qEnvironmentVariable("VELQUIN_RENDER_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            grab().save(dir + QStringLiteral("/actions-pane-%1.png").arg(width));
        }
        delete screen_;
        // Runs the deferred deletions now, so nothing of the first page is left when the next
        // width opens its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The item the pane shows beside the list leaves the keyboard with the list:
// the first item shown on opening, and a row chosen with Enter, whose
// editor would otherwise take every key typed while browsing.
TEST_P(ActionsScreenTest, AnItemShownInThePaneLeavesTheKeyboardWithTheList) {
    // The list gets focus before the pane is filled, so an editor that takes the keyboard when it
    // opens would be noticed.
    ActionsScreen* s = open(1920);
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    QListView* view = s->list()->listView();
    view->setFocus(Qt::TabFocusReason);
    const auto editorShown = [&](const QString& name) {
        QWidget* detail = s->masterDetail()->detail();
        auto* editor = detail ? detail->findChild<ActionItemDetailSheetContent*>() : nullptr;
        return detail && detail->objectName() == name && editor && editor->isVisible();
    };
    ASSERT_TRUE(waitUntil([&] { return editorShown(QStringLiteral("action-detail-a1")); }));
    // Focus can also be moved a little after the editor shows, so the test waits before it looks.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::focusWidget(), view);

    view->setCurrentIndex(s->model()->index(s->model()->rowOfId(QStringLiteral("open/a2"))));
    // Enter opens the current row's item in the pane. Unlike a move into the editor it must leave
    // focus on the list.
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return editorShown(QStringLiteral("action-detail-a2")); }));
    QTest::qWait(50);
    EXPECT_EQ(QApplication::focusWidget(), view);
    // Proves that the list really gets the keys: Down has to move the current row away from a2.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_NE(view->currentIndex().row(), s->model()->rowOfId(QStringLiteral("open/a2")));
}

// Beside the wide rail in the narrowest desktop window the list's column is
// a quarter of the window: a title wraps onto the lines it needs, a call
// task's status stands whole under its title, and the rows follow the
// column when it widens (the rail collapsed).
TEST_P(ActionsScreenTest, BesideTheRailAtTheNarrowestWindowTitlesWrapAndStatusesReadWhole) {
    // The title is long enough to need several lines in the narrow column, and the job's status is
    // a long one, so both would be cut if the row kept a fixed height.
    Json action = actionJson("a1", "CA1");
    action["title"] = "Remind the Friday group of their fasting blood tests";
    Json job = jobJson("j1");
    job["title"] = "Book a follow-up visit with each client";
    job["status"] = "partially_completed";
    script(Json::array({action, actionJson("a2", "CA1"), job}));
    ActionsScreen* s = open(1024);
    // The page starts 260 from the left and is 764 wide, which ends at 1024. The free strip stands
    // in for the wide rail beside it.
    s->setGeometry(QRect(260, 0, 764, 800));
    ASSERT_TRUE(waitUntil([&] { return loaded() && listed(QStringLiteral("open/j1")); }));
    ASSERT_TRUE(waitUntil([&] { return s->masterDetail()->detail() != nullptr; })) << "side by side";
    lists_testing::settle();
    QListView* view = s->list()->listView();
    // Guards the test itself: in a wider column the title might fit on one line and the checks
    // below would say nothing.
    ASSERT_LT(view->viewport()->width(), 330) << "the list's column beside the pane";
    const RichRowMetrics m = RichRowMetrics::forScale(AppTheme::of(view)->text, 1);
    // Returns a copy of the row's data beside its index. The id must be listed and its row must
    // have data, since the result is taken without a check.
    const auto rowOf = [&](const char* id) {
        const QModelIndex index = s->model()->index(s->model()->rowOfId(QString::fromLatin1(id)));
        return std::pair{index, *RichRowDelegate::richRowAt(index)};
    };

    const auto itemOf = rowOf("open/a1");
    const QModelIndex itemIndex = itemOf.first;
    const RichRow item = itemOf.second;
    const QRect itemRect = view->visualRect(itemIndex);
    // The same layout function as for painting is run on the row's real rectangle, so title and
    // badges are compared with where they stand on screen.
    const RichRowGeometry g = layoutRichRow(item, itemRect, view->layoutDirection(), m);
    ASSERT_GE(g.title.height(), 2 * m.titleLine) << "the title wraps";
    EXPECT_EQ(itemRect.height(), richRowHeight(item, m, itemRect.width()))
        << "laid out at its wrapped height";
    // Wraps with the row's own line limit. A title cut at that limit would lose words, and joining
    // the lines would no longer give the whole title.
    const QStringList lines =
        wrapTextLines(item.title, m.title, g.title.width(), item.titleLines, Qt::LeftToRight);
    EXPECT_EQ(lines.join(u' '), item.title) << "every word, none cut";
    // The title's last line is painted: ink in its box, clear of the row's ground.
    const QImage image = view->viewport()->grab().toImage();
    const QRect lastLine(g.title.left(), g.title.bottom() - m.titleLine + 1, g.title.width(), m.titleLine);
    // Sampled near the row's top edge, above the text, so it gives the plain ground to measure ink
    // against.
    const QColor ground = image.pixelColor(itemRect.left() + itemRect.width() / 2, itemRect.top() + 2);
    int ink = 0;
    for (int y = lastLine.top(); y <= lastLine.bottom(); ++y)
        for (int x = lastLine.left(); x <= lastLine.right(); ++x)
            ink += lists_testing::distance(image.pixelColor(x, y), ground) > 120;
    EXPECT_GT(ink, 30) << "the title's last line is painted";

    const auto jobOf = rowOf("open/j1");
    const QModelIndex jobIndex = jobOf.first;
    const RichRow jobRow = jobOf.second;
    const RichRowGeometry jg = layoutRichRow(jobRow, view->visualRect(jobIndex), view->layoutDirection(), m);
    ASSERT_FALSE(jg.badges.empty());
    EXPECT_GT(jg.badges[0].top(), jg.title.bottom()) << "the status under the title";
    // The badge needs the width of its text and the padding on both sides; with less, the status
    // would be cut.
    EXPECT_GE(jg.badges[0].width(), QFontMetrics(m.badge).horizontalAdvance(jobRow.badges[0].text) +
                                        2 * RichRowTokens::kBadgePaddingH)
        << "the status whole";
    EXPECT_LE(jg.title.height(), 2 * m.titleLine) << "a call task's title takes at most two lines";

    // The rail collapsed: the column widens and the rows take their new heights.
    const int wrapped = itemRect.height();
    // The page now starts at 72 and is 952 wide, so it still ends at 1024 while the list's column
    // gains room.
    s->setGeometry(QRect(72, 0, 952, 800));
    // In the wider column the title needs fewer lines, so the row must become lower. A height kept
    // from the narrow layout would leave it as it was.
    ASSERT_TRUE(waitUntil([&] { return view->visualRect(itemIndex).height() < wrapped; }, 2000))
        << "a wider column lays the rows out again";
    EXPECT_EQ(view->visualRect(itemIndex).height(),
              richRowHeight(item, m, view->visualRect(itemIndex).width()));
}

// The pane a wide window fills by itself shows the first item the list
// shows, not an item of a closed section, at first and after a save.
TEST_P(ActionsScreenTest, ThePaneTakesTheFirstItemTheListShows) {
    // The completed item comes first in the feed, so choosing by feed order would open c0, which
    // has no row because its section is closed.
    script(Json::array(
        {actionJson("c0", "CA0", "Work", "completed"), actionJson("a1", "CA1"), actionJson("a2", "CA1")}));
    ActionsScreen* s = open(1280);
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    const auto selectedId = [&] {
        const std::optional<ActionResponse> selected = container->read(selectedActionProvider);
        return selected ? selected->id : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !selectedId().isEmpty(); }));
    EXPECT_FALSE(listed(QStringLiteral("open/c0"))) << "the completed item stands in the closed section";
    EXPECT_EQ(selectedId(), QStringLiteral("a1"));
    EXPECT_TRUE(listed(QStringLiteral("open/") + selectedId()));
    ASSERT_NE(s->masterDetail()->detail(), nullptr);
    EXPECT_EQ(s->masterDetail()->detail()->objectName(), QStringLiteral("action-detail-a1"));
}

// The new item brings a call of its own, so a header and a row arrive above the reader. The list
// has to move its offset by their height to leave r30 where it was.
TEST_P(ActionsScreenTest, AnItemAddedAboveKeepsTheVisibleRowsInPlace) {
    ActionsScreen* s = openLongFeed();
    ASSERT_NE(s, nullptr);
    QListView* view = s->list()->listView();
    QTest::qWait(50);
    view->scrollTo(s->model()->index(s->model()->rowOfId(QStringLiteral("open/r30"))),
                   QAbstractItemView::PositionAtTop);
    QTest::qWait(20);
    // The place is measured from the viewport's top and not from the list's start, so it stays
    // equal just when the offset has followed the new rows.
    const int before =
        view->visualRect(s->model()->index(s->model()->rowOfId(QStringLiteral("open/r30")))).top();
    actionsFeedProvider.notifier(*container)->addItem(ActionResponse::fromJson(actionJson("live", "CALIVE")));
    ASSERT_TRUE(waitUntil([&] { return listed(QStringLiteral("open/live")); }));
    QTest::qWait(50);
    const int after =
        view->visualRect(s->model()->index(s->model()->rowOfId(QStringLiteral("open/r30")))).top();
    // One pixel of rounding is allowed.
    EXPECT_NEAR(after, before, 1);
}

// Items arriving above, from a new call or from the newest one, leave the
// rows a full build gives, laid out where a layout from scratch puts them,
// and the rows the reader sees stay in place.
TEST_P(ActionsScreenTest, LiveAddsLeaveTheRowsAndPlacesOfAFullBuild) {
    ActionsScreen* s = openLongFeed();
    ASSERT_NE(s, nullptr);
    QListView* view = s->list()->listView();
    auto feed = actionsFeedProvider.notifier(*container);
    ASSERT_TRUE(waitUntil([&] { return !feed->state().isLoading; }));
    // The row is looked up by id on every call, because its number changes with each item added
    // above it.
    const auto rectOf = [&](const char* rowId) {
        return view->visualRect(s->model()->index(s->model()->rowOfId(QString::fromLatin1(rowId))));
    };
    view->scrollTo(s->model()->index(s->model()->rowOfId(QStringLiteral("open/r30"))),
                   QAbstractItemView::PositionAtTop);
    ASSERT_TRUE(waitUntil([&] { return rectOf("open/r30").top() <= 1; }));
    const int before = rectOf("open/r30").top();
    // Pairs the rows in view with their rectangles, so two layouts can be compared as a whole:
    // which rows, in which order and where.
    const auto shown = [&] {
        std::vector<std::pair<QString, QRect>> out;
        for (const QModelIndex& at : lists_testing::shownRowsEndToEnd(view, "shown"))
            out.emplace_back(at.data(PagedListModel::StableIdRole).toString(), view->visualRect(at));
        return out;
    };
    struct Case {
        const char* id;
        const char* call;
    };
    // live1 brings a call the feed does not have, live2 belongs to the same call, and live3 to
    // CA0, the call of r0 to r2.
    for (const Case& c : {Case{"live1", "CALIVE"}, Case{"live2", "CALIVE"}, Case{"live3", "CA0"}}) {
        SCOPED_TRACE(c.id);
        feed->addItem(ActionResponse::fromJson(actionJson(c.id, c.call)));
        // There is no wait here, so the rows have to change within addItem and not on a later turn
        // of the event loop.
        ASSERT_TRUE(listed(QStringLiteral("open/") + QString::fromLatin1(c.id)));
        const ActionsFeedState& f = feed->state();
        // Built from scratch with the inputs the page uses, this is the measure for the rows that
        // were changed in place.
        const std::vector<ActionsRow> built =
            timelineRows({&f.items, f.hasMore, s->completingIds(), container->read(expansionStateProvider),
                          Clock::instance().now()});
        EXPECT_EQ(s->model()->items(), ShownRows(built.begin(), built.end()));
        ASSERT_TRUE(waitUntil([&] { return std::abs(rectOf("open/r30").top() - before) <= 1; }))
            << "the visible rows held their place";
        const auto placed = shown();
        // A new layout places all rows again. If the places after the splice were off by a row's
        // height, the two lists would differ.
        view->doItemsLayout();
        EXPECT_EQ(shown(), placed);
    }
}

// The service changes items in the middle of a long feed (another call,
// done): the rows and their places are those of a full build, and the rows
// in view hold their place.
TEST_P(ActionsScreenTest, UpdatesInTheMiddleLeaveTheRowsAndPlacesOfAFullBuild) {
    ActionsScreen* s = openLongFeed();
    ASSERT_NE(s, nullptr);
    QListView* view = s->list()->listView();
    auto feed = actionsFeedProvider.notifier(*container);
    ASSERT_TRUE(waitUntil([&] { return !feed->state().isLoading; }));
    const auto rectOf = [&](const char* rowId) {
        return view->visualRect(s->model()->index(s->model()->rowOfId(QString::fromLatin1(rowId))));
    };
    view->scrollTo(s->model()->index(s->model()->rowOfId(QStringLiteral("open/r30"))),
                   QAbstractItemView::PositionAtTop);
    ASSERT_TRUE(waitUntil([&] { return rectOf("open/r30").top() <= 1; }));
    const int before = rectOf("open/r30").top();
    const auto shown = [&] {
        std::vector<std::pair<QString, QRect>> out;
        for (const QModelIndex& at : lists_testing::shownRowsEndToEnd(view, "shown"))
            out.emplace_back(at.data(PagedListModel::StableIdRole).toString(), view->visualRect(at));
        return out;
    };
    // The steps build on each other. r34 stands in CA11 between r33 and r35, so giving it another
    // call splits that run; r37 leaves CA12 for CA11; r40 is the first completed item. When r34 is
    // then completed, r33 and r35 become neighbours of one call and their runs join.
    struct Case {
        const char* name;
        Json item;
    } cases[] = {
        {"another call", actionJson("r34", "CAMOVED")},
        {"the call of the run above", actionJson("r37", "CA11")},
        {"done, the first in its section", actionJson("r40", "CA13", "Work", "completed")},
        {"done, its neighbours of one call meet", actionJson("r34", "CA11", "Work", "completed")},
        {"another call again", actionJson("r43", "CANEXT")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The id is already in the feed, so this changes the item where it stands instead of
        // adding one.
        feed->upsertItem(ActionResponse::fromJson(c.item));
        const ActionsFeedState& f = feed->state();
        const std::vector<ActionsRow> built =
            timelineRows({&f.items, f.hasMore, s->completingIds(), container->read(expansionStateProvider),
                          Clock::instance().now()});
        // Compared without a wait, so the change must be complete when upsertItem returns.
        EXPECT_EQ(s->model()->items(), ShownRows(built.begin(), built.end()));
        ASSERT_TRUE(waitUntil([&] { return std::abs(rectOf("open/r30").top() - before) <= 1; }))
            << "the visible rows held their place";
        const auto placed = shown();
        const int rows = s->model()->rowCount();
        // The kept sizes are dropped first. Otherwise the second layout could reuse a wrong size
        // and agree with the first.
        s->delegate()->forgetRows(s->model()->index(0), s->model()->index(rows - 1));
        view->doItemsLayout();
        EXPECT_EQ(shown(), placed);
    }
}

// A tick and its undo, in the timeline and in the categories, change the
// rows that show the item in place: no row comes or goes, the rows, their
// keys and places are those of a full build, and only those rows are
// painted again.
TEST_P(ActionsScreenTest, ATickAndItsUndoChangeOnlyTheItemsRowsToThoseOfAFullBuild) {
    ActionsScreen* s = openLongFeed();
    ASSERT_NE(s, nullptr);
    // All sixty get an answer, although the test ticks just r30.
    for (int i = 0; i < 60; ++i)
        service.on("PUT", "/api/v1/me/actions/r" + std::to_string(i),
                   ScriptedResponse::json(200, Json::object()));
    QListView* view = s->list()->listView();
    auto feed = actionsFeedProvider.notifier(*container);
    auto categorized = categorizedActionsProvider.notifier(*container);
    // Uses the builder that fits the view shown, with the items held as completing, so a ticked
    // row is expected in its old place.
    const auto fullBuild = [&] {
        const QDateTime now = Clock::instance().now();
        const ExpansionState expansion = container->read(expansionStateProvider);
        if (s->viewMode() == ActionsViewMode::categorized)
            return categorizedRows({&categorized->state(), container->read(actionsFilterProvider),
                                    s->completingIds(), expansion, now});
        const ActionsFeedState& f = feed->state();
        return timelineRows({&f.items, f.hasMore, s->completingIds(), expansion, now});
    };
    const auto shown = [&] {
        std::vector<std::pair<QString, QRect>> out;
        for (const QModelIndex& at : lists_testing::shownRowsEndToEnd(view, "shown"))
            out.emplace_back(at.data(PagedListModel::StableIdRole).toString(), view->visualRect(at));
        return out;
    };
    // The part of a row a paint can reach: inside the viewport, not under the header.
    const auto paintable = [&](const QModelIndex& at) {
        return QRegion(view->visualRect(at)).intersected(view->viewport()->visibleRegion());
    };
    QRegion painted;
    PaintSpy spy(view->viewport(), &painted);
    // Counts the signals that make a view lay its rows out anew. Replacing one row by one must not
    // send any of them. The spy is the context object, so the connections end with it.
    int moved = 0;
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        QObject::connect(s->model(), signal, &spy, [&moved] { ++moved; });
    QObject::connect(s->model(), &QAbstractItemModel::modelReset, &spy, [&moved] { ++moved; });
    QObject::connect(s->model(), &QAbstractItemModel::layoutChanged, &spy, [&moved] { ++moved; });

    // Counts the requests over both views and both steps, which makes four in the end.
    size_t puts = 0;
    for (const ActionsViewMode mode : {ActionsViewMode::chronological, ActionsViewMode::categorized}) {
        SCOPED_TRACE(viewModeName(mode).toStdString());
        s->selectView(mode);
        // r30 leads its call's run in the timeline: its header carries it too.
        const QString rowId = mode == ActionsViewMode::categorized ? QStringLiteral("open_Work/r30")
                                                                   : QStringLiteral("open/r30");
        ASSERT_TRUE(waitUntil(
            [&] { return listed(rowId) && !feed->state().isLoading && !categorized->state().isLoading; }));
        // Whole in view, once the new view's layout and the anchor have settled.
        ASSERT_TRUE(waitUntil([&] {
            const QModelIndex at = s->model()->index(s->model()->rowOfId(rowId));
            if (paintable(at) == QRegion(view->visualRect(at)))
                return true;
            view->scrollTo(at, QAbstractItemView::PositionAtCenter);
            return false;
        })) << "the row is in view";
        for (const char* step : {"tick", "undo"}) {
            SCOPED_TRACE(step);
            const bool ticking = step == std::string("tick");
            // What the last step started (its request) is over first.
            ASSERT_TRUE(
                waitUntil([&] { return service.requests("PUT", "/api/v1/me/actions/r30").size() == puts; }));
            // Lets repaints caused by the last answer happen before the region and the counter are
            // set back.
            QApplication::processEvents();
            ++puts;
            moved = 0;
            painted = QRegion();
            s->handleItemStatusToggle(feedItem("r30"));
            EXPECT_EQ(feedItem("r30").isCompleted(), ticking);
            EXPECT_EQ(moved, 0) << "the rows changed in place";
            const std::vector<ActionsRow> rows(s->model()->items().begin(), s->model()->items().end());
            EXPECT_EQ(rows, fullBuild());
            // The keys must follow the rows as well: a changed row under an old key would be found
            // under the wrong id.
            for (int r = 0; r < static_cast<int>(rows.size()); ++r)
                ASSERT_EQ(s->model()->rowKey(r), rows[static_cast<size_t>(r)].id);
            // Collects the places of all rows with this item. In the timeline these are the row
            // and its run's header, since r30 leads CA10.
            QRegion carrying;
            for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
                const ActionsRow& row = rows[static_cast<size_t>(r)];
                if (row.item && row.item->id == QLatin1String("r30"))
                    carrying += view->visualRect(s->model()->index(r));
            }
            const QModelIndex ticked = s->model()->index(s->model()->rowOfId(rowId));
            EXPECT_EQ(ticked.data(PagedListModel::RichRowRole).value<RichRow>().leadingIcon,
                      ticking ? icon_glyphs::checkCircle : icon_glyphs::checkboxMarkedCircleOutline);
            ASSERT_FALSE(paintable(ticked).isEmpty()) << "the ticked row is in view";
            ASSERT_TRUE(waitUntil([&] {
                // First the ticked row has to be painted in full, then nothing outside the item's
                // rows may have been painted, so both too little and too much are caught.
                return painted.intersected(paintable(ticked)) == paintable(ticked);
            })) << "the ticked row is painted again: "
                << ::testing::PrintToString(view->visualRect(ticked)) << " in "
                << ::testing::PrintToString(view->viewport()->visibleRegion().boundingRect()) << ", painted "
                << ::testing::PrintToString(painted.boundingRect());
            EXPECT_TRUE(painted.subtracted(carrying).isEmpty()) << "only the item's rows are painted";
            const auto placed = shown();
            view->doItemsLayout();
            EXPECT_EQ(shown(), placed);
        }
    }
    view->viewport()->removeEventFilter(&spy);
    ASSERT_TRUE(waitUntil([&] { return service.requests("PUT", "/api/v1/me/actions/r30").size() == 4; }));
}

// The delegate keeps each row's size by its place: after rows arrive, go and
// change (and while a ticked one closes), the list stands as a layout
// measuring every row afresh puts it.
TEST_P(ActionsScreenTest, KeptRowSizesFollowTheRowsThatArriveGoAndChange) {
    // Checks the size kept for each row against a fresh measurement after every kind of change,
    // one step after the other on the same page.
    ActionsScreen* s = openLongFeed();
    ASSERT_NE(s, nullptr);
    service.on("PUT", "/api/v1/me/actions/r31", ScriptedResponse::json(200, Json::object()));
    QListView* view = s->list()->listView();
    auto feed = actionsFeedProvider.notifier(*container);
    ASSERT_TRUE(waitUntil([&] { return !feed->state().isLoading; }));
    view->scrollTo(s->model()->index(s->model()->rowOfId(QStringLiteral("open/r30"))),
                   QAbstractItemView::PositionAtTop);
    const auto shown = [&] {
        std::vector<std::pair<QString, QRect>> out;
        for (const QModelIndex& at : lists_testing::shownRowsEndToEnd(view, "shown"))
            out.emplace_back(at.data(PagedListModel::StableIdRole).toString(), view->visualRect(at));
        return out;
    };
    // Motion is off, so a ticked row closes at once and the layout is not compared while it is
    // still moving.
    const MediaData still = [&] {
        MediaData media = MediaData::of(&window);
        media.disableAnimations = true;
        return media;
    }();
    MediaScope::publish(&window, still);
    // The steps depend on their order: r31 is ticked before it can close, and it closes before it
    // can leave. Going past the hold by 100 closes the row, and the last step lets it go.
    struct Step {
        const char* name;
        std::function<void()> run;
        const char* closing = nullptr; // the row that has closed
    } steps[] = {
        {"a new call above", [&] { feed->addItem(ActionResponse::fromJson(actionJson("n1", "CANEW"))); }},
        {"a row in view goes", [&] { feed->removeItem(QStringLiteral("r33")); }},
        {"a row in view is ticked", [&] { s->handleItemStatusToggle(feedItem("r31")); }},
        {"the ticked row closes", [&] { clock.advance(ActionsScreen::kCompletionHoldMs + 100); }, "open/r31"},
        {"and leaves", [&] { clock.advance(ActionsScreen::kCollapseMs); }},
    };
    for (const auto& [name, step, closing] : steps) {
        SCOPED_TRACE(name);
        step();
        QApplication::processEvents();
        if (closing) {
            // A closed row has no height: the rows either side of it meet.
            const int r = s->model()->rowOfId(QString::fromLatin1(closing));
            // The rows before and after are used, so the closed one cannot be the first.
            ASSERT_GT(r, 0);
            // The bottom is the last pixel inside the row above, so the next row starts one
            // further down.
            EXPECT_EQ(view->visualRect(s->model()->index(r + 1)).top(),
                      view->visualRect(s->model()->index(r - 1)).bottom() + 1);
            continue;
        }
        const auto placed = shown();
        ASSERT_FALSE(placed.empty());
        const int rows = s->model()->rowCount();
        // Makes the layout that follows measure the rows again, so a size kept for the wrong row
        // shows as a difference.
        s->delegate()->forgetRows(s->model()->index(0), s->model()->index(rows - 1));
        view->doItemsLayout();
        EXPECT_EQ(shown(), placed);
    }
}

// The floating chrome follows the reader's scrolling: down hides it, up shows
// it, a new view shows it, and the anchor's own jumps never count.
TEST_P(ActionsScreenTest, ScrollingHidesAndShowsTheChromeButTheAnchorsJumpsDoNot) {
    // A long feed is needed so that the list can scroll far enough in both directions.
    ActionsScreen* s = openLongFeed();
    ASSERT_NE(s, nullptr);
    const auto chrome = [&] { return container->read(scrollVisibilityProvider); };
    QListView* view = s->list()->listView();
    QScrollBar* bar = view->verticalScrollBar();
    QTest::qWait(50);
    ASSERT_TRUE(chrome());
    view->scrollTo(s->model()->index(s->model()->rowOfId(QStringLiteral("open/r30"))),
                   QAbstractItemView::PositionAtTop);
    // Makes sure that the list really moved, as the chrome would otherwise have no reason to hide.
    ASSERT_GT(bar->value(), 100);
    EXPECT_FALSE(chrome());
    bar->setValue(bar->value() - 50);
    EXPECT_TRUE(chrome());

    // An item added above moves the offset by a row or more; the chrome stays.
    const int before = bar->value();
    actionsFeedProvider.notifier(*container)->addItem(ActionResponse::fromJson(actionJson("live", "CALIVE")));
    ASSERT_TRUE(waitUntil([&] { return listed(QStringLiteral("open/live")); }));
    // The jump of the anchor is a scroll down by more than ten pixels, which would hide the chrome
    // if it were taken for the reader's.
    ASSERT_TRUE(waitUntil([&] { return bar->value() > before + 10; }));
    EXPECT_TRUE(chrome());
    // The reader's next few pixels are judged from where the anchor left the list.
    bar->setValue(bar->value() + 5);
    EXPECT_TRUE(chrome());
    // Five pixels down were too few to hide the chrome; 20 more are enough, 25 from where the
    // anchor left the list.
    bar->setValue(bar->value() + 20);
    EXPECT_FALSE(chrome());

    // The chrome is hidden just before this, so the new view has to bring it back without any
    // scrolling up.
    s->selectView(ActionsViewMode::categorized);
    EXPECT_TRUE(chrome());
}

TEST_P(ActionsScreenTest, DeletingACategoryRelabelsOnlyItsExactNameBeforeTheReload) {
    // The two names differ in case alone. A comparison that ignored case would relabel both items.
    Json items = Json::array({actionJson("w1", "", "Work"), actionJson("w2", "", "work")});
    script(items);
    service.on("DELETE", "/api/v1/me/categories/Work", ScriptedResponse::json(200, Json::object()));
    // No actions page is opened here: the feed is read directly from the container, and the editor
    // works on the same one.
    auto feed = actionsFeedProvider.notifier(*container);
    ASSERT_TRUE(waitUntil([&] { return feed->state().items.size() == 2; }));
    // The reload would bring the old names back: hold it.
    ScriptedResponse stalled = ScriptedResponse::json(200, {{"items", items}});
    // A stalled answer is held back until it is released, so whatever the feed shows meanwhile
    // comes from the local change.
    stalled.stall = true;
    service.on("GET", "/api/v1/me/actions", stalled);
    auto* editor = new EditCategoriesScreen(page());
    editor->setGeometry(page()->rect());
    editor->show();
    ASSERT_TRUE(waitUntil([&] { return editor->shownNames() == QStringList{"Home", "Work"}; }));
    auto task = editor->deleteCategory(QStringLiteral("Work"));
    // Checked right after the call, so the name must leave the editor's list before the service
    // has answered.
    EXPECT_EQ(editor->shownNames(), QStringList{"Home"});
    ASSERT_TRUE(
        waitUntil([&] { return feed->state().items[0].category == QStringLiteral("Uncategorized"); }));
    EXPECT_EQ(feed->state().items[1].category, QStringLiteral("work"));
    delete editor;
    // Lets the held requests finish, so none is still open when the fixture tears down.
    service.releaseStalled();
}

// "New category" floats over the page's bottom end corner, not in the header,
// follows the page's size and direction, and adds by an empty bulk move.
TEST_P(ActionsScreenTest, TheNewCategoryButtonFloatsAtTheEndCornerAndAddsByAnEmptyMove) {
    service.on("POST", "/api/v1/me/actions/bulk-category", ScriptedResponse::json(200, Json::object()));
    // Both directions run the same checks, because the end corner is at the right in one and at
    // the left in the other.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        resizeWindow(390, 800);
        auto* editor = new EditCategoriesScreen(page());
        editor->setLayoutDirection(direction);
        editor->setGeometry(page()->rect());
        editor->show();
        ASSERT_TRUE(waitUntil([&] { return editor->shownNames() == QStringList{"Home", "Work"}; }));
        auto* fab = editor->findChild<QAbstractButton*>(QStringLiteral("categories.add"));
        ASSERT_NE(fab, nullptr);
        auto* header = editor->findChild<AppPageHeader*>();
        ASSERT_NE(header, nullptr);
        EXPECT_FALSE(header->isAncestorOf(fab));
        EXPECT_TRUE(fab->isVisible());
        EXPECT_EQ(fab->toolTip(), QStringLiteral("New category"));
        // Measures the gap on the end side. From left to right, in a page 390 wide, a button whose
        // right() is 373 leaves 390 - 1 - 373 = 16; from right to left the gap is simply its left
        // edge.
        const auto atEndCorner = [&] {
            const QRect r = fab->geometry();
            const int end = direction == Qt::RightToLeft ? r.left() : editor->width() - 1 - r.right();
            return end == 16 && r.bottom() < editor->height() && r.bottom() > editor->height() - 100;
        };
        EXPECT_TRUE(atEndCorner()) << fab->geometry().x() << "," << fab->geometry().y();
        // The button has to be placed again after a resize, since its corner has moved.
        editor->resize(900, 700);
        EXPECT_TRUE(atEndCorner()) << fab->geometry().x() << "," << fab->geometry().y();
        if (direction == Qt::LeftToRight) {
            QTest::mouseClick(fab, Qt::LeftButton);
            QLineEdit* field = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                return (field =
                            view->currentModal() ? view->currentModal()->findChild<QLineEdit*>() : nullptr);
            }));
            // The spaces around the name are typed on purpose: the request must carry it without
            // them.
            QTest::keyClicks(field, QStringLiteral(" Travel "));
            QTest::mouseClick(inModal<QAbstractButton>("appDialogConfirm"), Qt::LeftButton);
            ASSERT_TRUE(waitUntil(
                [&] { return !service.requests("POST", "/api/v1/me/actions/bulk-category").empty(); }));
            // With no ids the move touches no item, and its one effect is the new category's name.
            EXPECT_EQ(
                bodies("POST", "/api/v1/me/actions/bulk-category")[0],
                (Json{{"action_ids", Json::array()}, {"event_ids", Json::array()}, {"category", "Travel"}}));
        }
        delete editor;
    }
}

// Drags across a row of the list's viewport with the events a pointer sends.
void dragRow(QListView* list, const QModelIndex& index, int fromX, int toX) {
    QWidget* viewport = list->viewport();
    // The height is taken once before the press, so the whole gesture stays on one line even if
    // the row moves under it.
    const int y = list->visualRect(index).center().y();
    auto send = [viewport, y](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF at(x, y);
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, fromX, Qt::LeftButton, Qt::LeftButton);
    // Ten even steps, as a pointer would send them: from 360 to 30 the positions are 327, 294 and
    // so on. Multiplying before dividing makes the last step land exactly on the target.
    for (int i = 1; i <= 10; ++i)
        send(QEvent::MouseMove, fromX + (toX - fromX) * i / 10, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, toX, Qt::LeftButton, Qt::NoButton);
}

TEST_P(ActionsScreenTest, AJobSwipedFromTheEndEdgeIsDeletedOnlyAfterTheConfirmation) {
    // Goes through the three outcomes of a swipe in turn: wrong direction, cancelled and
    // confirmed. The count of requests has to stay at zero until the last one.
    service.on("DELETE", "/api/v1/me/jobs/j1", ScriptedResponse::text(204, ""));
    ActionsScreen* s = open(390);
    ASSERT_TRUE(waitUntil([&] { return loaded() && listed(QStringLiteral("open/j1")); }));
    // Gives an invalid index for a row that is gone, so a swipe is not sent to a wrong row by its
    // number.
    const auto rowOf = [&](const char* id) {
        const int r = s->model()->rowOfId(QString::fromLatin1(id));
        return r < 0 ? QModelIndex() : s->model()->index(r);
    };
    QListView* list = s->list()->listView();
    list->scrollTo(rowOf("open/j1"));
    QApplication::processEvents();
    const int w = list->viewport()->width();
    const auto asked = [&] { return inModal<QAbstractButton>("appDialogConfirm") != nullptr; };
    const auto deletes = [&] { return service.requests("DELETE", "/api/v1/me/jobs/j1").size(); };

    // Toward the end edge: nothing moves, nothing is asked.
    dragRow(list, rowOf("open/j1"), 30, w - 30);
    QApplication::processEvents();
    EXPECT_FALSE(asked());
    EXPECT_FALSE(s->swipe()->isSwiping());

    // From the end edge, then cancelled: the row stays and nothing is sent.
    dragRow(list, rowOf("open/j1"), w - 30, 30);
    ASSERT_TRUE(waitUntil(asked));
    QTest::mouseClick(inModal<QAbstractButton>("appDialogCancel"), Qt::LeftButton);
    // Waits for the dialog and for the row's way back, because a row still sliding could affect
    // the next gesture.
    ASSERT_TRUE(waitUntil([&] { return !asked() && !s->swipe()->isSwiping(); }));
    EXPECT_TRUE(listed(QStringLiteral("open/j1")));
    EXPECT_EQ(deletes(), 0u);

    // Confirmed: the row leaves and the page deletes the job, once.
    dragRow(list, rowOf("open/j1"), w - 30, 30);
    ASSERT_TRUE(waitUntil(asked));
    QTest::mouseClick(inModal<QAbstractButton>("appDialogConfirm"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return deletes() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !listed(QStringLiteral("open/j1")); }));
    EXPECT_TRUE(listed(QStringLiteral("open/a1")));
    // Checked again after the row has left, since a second request from the slide out would come
    // later than the first.
    EXPECT_EQ(deletes(), 1u);
    // No swipe's release was a tap on the job.
    EXPECT_FALSE(router.currentLocation().startsWith(QStringLiteral("/job/")))
        << router.currentLocation().toStdString();
}

// A series row's swipe asks for the deletion of its first instance (the
// header) or of its own instance, waits for it, and slides back: the row
// goes only when the lists lose it.
TEST_P(ActionsScreenTest, ASwipedSeriesRowAsksForItsDeletionAndSlidesBack) {
    Json items = Json::array({actionJson("a1", "CA1")});
    // Four instances a day apart share one master id, so they are listed as a single series row,
    // recurring_m, until the series is expanded.
    for (int i = 1; i <= 4; ++i) {
        Json instance = eventJson("s" + std::to_string(i), kNowSecs + 86400 * i);
        instance["is_recurring"] = true;
        instance["recurrence_master_id"] = "m";
        instance["recurrence_type"] = "materialized";
        items.push_back(instance);
    }
    script(items);
    // The deletion of s1 is held, which keeps the header's swipe waiting long enough to look at
    // it. The one of s2 is answered at once.
    ScriptedResponse held = ScriptedResponse::json(200, {{"deleted_event_ids", Json::array()}});
    held.stall = true;
    service.on("DELETE", "/api/v1/me/events/s1", held);
    service.on("DELETE", "/api/v1/me/events/s2", ScriptedResponse::json(200, Json::object()));
    ActionsScreen* s = open(390);
    ASSERT_TRUE(waitUntil([&] { return loaded() && listed(QStringLiteral("open/recurring_m")); }));
    // Opens the series, so that its instances get rows that can be swiped themselves.
    expansionStateProvider.notifier(*container)->toggleRecurringSeries(QStringLiteral("m"));
    ASSERT_TRUE(waitUntil([&] { return listed(QStringLiteral("open/recurring_instance_s2")); }));
    const auto rowOf = [&](const char* id) {
        const int r = s->model()->rowOfId(QString::fromLatin1(id));
        return r < 0 ? QModelIndex() : s->model()->index(r);
    };
    QListView* list = s->list()->listView();
    const int w = list->viewport()->width();
    // Counts the choices in the open dialog and gives 0 without one, so the same call tells
    // whether it is open and what it offers.
    const auto options = [&] {
        QWidget* modal = view->currentModal();
        return modal ? modal->findChildren<QWidget*>(QStringLiteral("recurrenceScopeOption")).size() : 0;
    };
    const auto deletes = [&](const char* id) {
        return service.requests("DELETE", std::string("/api/v1/me/events/") + id);
    };

    struct Case {
        const char* row;
        // The header asks for the series (no "this and following"), an instance for itself.
        qsizetype options;
        const char* deletes;
        // The answer is held: the swiped row waits for it.
        bool held;
    };
    // The header stands for the series and deletes through its first instance, s1, with two
    // choices. The row of s2 stands for itself and offers three.
    const Case cases[] = {{"open/recurring_m", 2, "s1", true},
                          {"open/recurring_instance_s2", 3, "s2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        list->scrollTo(rowOf(c.row));
        QApplication::processEvents();
        // Dismissed: the row slides back and nothing is sent.
        dragRow(list, rowOf(c.row), w - 30, 30);
        ASSERT_TRUE(waitUntil([&] { return options() == c.options; }));
        QTest::mouseClick(inModal<QAbstractButton>("appDialogCancel"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return options() == 0 && !s->swipe()->isSwiping(); }));
        EXPECT_TRUE(listed(QString::fromLatin1(c.row)));
        EXPECT_EQ(s->swipe()->offsetOf(rowOf(c.row)), 0);
        EXPECT_TRUE(deletes(c.deletes).empty());

        // "This event only": sent with its scope, never a slide out of the row.
        dragRow(list, rowOf(c.row), w - 30, 30);
        ASSERT_TRUE(waitUntil([&] { return options() == c.options; }));
        // The first choice is the one for this event alone, which the scope sent with the request
        // confirms.
        QTest::mouseClick(
            view->currentModal()->findChildren<QWidget*>(QStringLiteral("recurrenceScopeOption"))[0],
            Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return deletes(c.deletes).size() == 1; }));
        EXPECT_EQ(deletes(c.deletes)[0].queryValue("delete_scope"), std::optional<std::string>("this"));
        if (c.held) {
            // After a pause the row must still be held open, because its answer has not come.
            QTest::qWait(50);
            EXPECT_TRUE(s->swipe()->isSwiping());
            service.releaseStalled();
        }
        ASSERT_TRUE(waitUntil([&] { return !s->swipe()->isSwiping(); }));
        // A slide out would have deleted it a second time.
        QTest::qWait(50);
        EXPECT_EQ(deletes(c.deletes).size(), 1u);
    }
    // The header stays while its series has instances left; the deleted instance went with the data.
    EXPECT_TRUE(listed(QStringLiteral("open/recurring_m")));
    EXPECT_FALSE(listed(QStringLiteral("open/recurring_instance_s2")));
    EXPECT_TRUE(listed(QStringLiteral("open/recurring_instance_s3")));
}

// Assistive technology reaches the Delete key's ask through the row's own
// action; a header row has none.
TEST_P(ActionsScreenTest, TheRowsAccessibleDeleteAsksBeforeItDeletes) {
    service.on("DELETE", "/api/v1/me/actions/a1", ScriptedResponse::json(204, nullptr));
    ActionsScreen* s = open(390);
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    ASSERT_NE(QAccessible::queryAccessibleInterface(s->list()->listView()), nullptr);
    // Looks the node up by the row's present number, so it fits the rows as they are at the time
    // of the call.
    const auto nodeOf = [&](const char* id) {
        return listRowNode(s->list()->listView(), s->model()->rowOfId(QString::fromLatin1(id)));
    };
    const QString remove = QStringLiteral("Delete");
    QAccessibleInterface* a1 = nodeOf("open/a1");
    ASSERT_TRUE(a1 && a1->actionInterface());
    ASSERT_TRUE(a1->actionInterface()->actionNames().contains(remove));
    // Counts the headers, so the loop cannot pass by finding none to check.
    int headers = 0;
    for (int r = 0; r < s->model()->rowCount(); ++r) {
        const ActionsRow* row = s->model()->itemAt(r);
        if (row &&
            (row->kind == ActionsRow::Kind::callHeader || row->kind == ActionsRow::Kind::categoryHeader)) {
            ++headers;
            QAccessibleInterface* header = listRowNode(s->list()->listView(), r);
            ASSERT_NE(header, nullptr) << r;
            EXPECT_FALSE(header->actionInterface()->actionNames().contains(remove)) << r;
        }
    }
    EXPECT_GT(headers, 0);
    const auto asked = [&] { return inModal<QAbstractButton>("appDialogConfirm") != nullptr; };

    // The action asks first, as the key does. The same node is used again after the cancel,
    // because the row is still there.
    a1->actionInterface()->doAction(remove);
    ASSERT_TRUE(waitUntil(asked));
    QTest::mouseClick(inModal<QAbstractButton>("appDialogCancel"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !asked(); }));
    // Cancelling must not send anything; the deletion is counted after the second ask.
    EXPECT_EQ(service.count("DELETE", "/api/v1/me/actions/a1"), 0);

    a1->actionInterface()->doAction(remove);
    ASSERT_TRUE(waitUntil(asked));
    QTest::mouseClick(inModal<QAbstractButton>("appDialogConfirm"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return service.count("DELETE", "/api/v1/me/actions/a1") == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !listed(QStringLiteral("open/a1")); }));
    EXPECT_TRUE(listed(QStringLiteral("open/a2")));
}

// A reader hears every row the list shows with each text it paints (a call's
// contact too, not only where pressing it leads); a gap between the cards
// paints nothing, is no row of the tree and takes no keyboard.
TEST_P(ActionsScreenTest, EachRowAReaderHearsCarriesEveryTextItPaints) {
    // The number as contact gives a text that is painted with direction marks around it, which the
    // name read aloud does not have.
    Json a3 = actionJson("a3", "CA2");
    a3["actor"] = "+14155550123";
    script(Json::array({actionJson("a1", "CA1"), actionJson("a2", "CA1"), a3,
                        eventJson("e1", kNowSecs + 3600), jobJson("j1")}));
    ActionsScreen* s = open(390);
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    QListView* view = s->list()->listView();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(list, nullptr);
    int gaps = 0;
    int headers = 0;
    // Maps a child's position to its row, since gaps are not children: with a gap in row 2 the
    // list is 0, 1, 3, and child 2 is row 3.
    QList<int> items;
    for (int r = 0; r < s->model()->rowCount(); ++r) {
        const ActionsRow* row = s->model()->itemAt(r);
        if (row && row->kind == ActionsRow::Kind::gap) {
            ++gaps;
            EXPECT_FALSE(s->model()->index(r).flags() & Qt::ItemIsEnabled) << "a gap is no stop of the keys";
        } else {
            items << r;
        }
    }
    // Must hold before the loop below, which uses the child's position as an index into this list.
    ASSERT_EQ(list->childCount(), items.size()) << "a gap is no item of the list";
    for (int i = 0; i < list->childCount(); ++i) {
        const int r = items[i];
        const ActionsRow* row = s->model()->itemAt(r);
        QAccessibleInterface* node = list->child(i);
        if (!row || !node)
            continue;
        SCOPED_TRACE(row->id.toStdString());
        EXPECT_FALSE(node->state().disabled);
        const std::optional<RichRow> rich = RichRowDelegate::richRowAt(s->model()->index(r));
        ASSERT_TRUE(rich);
        const QString heard = node->text(QAccessible::Name);
        // Gathers the texts the row draws. Empty ones are skipped later, and a placeholder badge
        // is left out because it has no text of its own to hear.
        QStringList painted{rich->title, rich->meta, rich->subtitle};
        for (const RichRowChip& chip : rich->chips)
            painted << chip.text;
        for (const RichRowBadge& badge : rich->badges)
            if (!badge.placeholder)
                painted << badge.text;
        // The trailing text is counted just when the row shows it as a time.
        if (rich->trailing == RichRowTrailing::time)
            painted << rich->trailingText;
        for (const QString& text : painted) {
            // Heard without the marks a number is isolated with to paint.
            if (!text.isEmpty()) {
                EXPECT_TRUE(heard.contains(withoutFormattingMarks(text)))
                    << heard.toStdString() << " lacks " << text.toStdString();
            }
        }
        if (row->kind == ActionsRow::Kind::callHeader && !rich->title.isEmpty())
            ++headers;
    }
    EXPECT_GT(gaps, 0) << "the fixture has cards apart";
    EXPECT_GT(headers, 0);
}

// A run's header reads its date once; without a call behind it, it is a
// heading a reader does not press, with a call it opens the conversation.
TEST_P(ActionsScreenTest, ARunsHeaderIsReadOnceAndPressedOnlyWithACall) {
    // Two actions with different calls, one of them none, so each gets a header named after its
    // own item.
    script(Json::array({actionJson("a1", ""), actionJson("a2", "CA1")}));
    ActionsScreen* s = open(390);
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(s->list()->listView());
    ASSERT_NE(list, nullptr);
    const QString press = QAccessibleActionInterface::pressAction();
    struct Case {
        const char* header;
        bool call;
    };
    for (const Case& c : {Case{"group_a1", false}, Case{"group_a2", true}}) {
        SCOPED_TRACE(c.header);
        const int r = s->model()->rowOfId(QString::fromLatin1(c.header));
        ASSERT_GE(r, 0);
        QAccessibleInterface* node = listRowNode(s->list()->listView(), r);
        ASSERT_TRUE(node && node->actionInterface());
        const std::optional<RichRow> rich = RichRowDelegate::richRowAt(s->model()->index(r));
        ASSERT_TRUE(rich);
        // Formats the date with the function the page uses, so the check does not depend on the
        // locale or the wording.
        const QString when = formatOutcomeWhen(s, s->model()->itemAt(r)->item->createdAt);
        const QString heard = node->text(QAccessible::Name);
        // Exactly one: the date must not be missing, and it must not be read again as part of
        // another text.
        EXPECT_EQ(heard.count(when), 1) << heard.toStdString();
        // The two checks go together: without a call the row is a heading and has no press, and
        // with one it can be pressed and is no heading.
        EXPECT_EQ(node->role() == QAccessible::Heading, !c.call);
        EXPECT_EQ(node->actionInterface()->actionNames().contains(press), c.call);
    }
}

// A language changed while the page is open gives each row the height its
// new texts need at the column's width: a call task's status and chips
// that fit one line in English and take two in Arabic push the next row
// down instead of being cut by it. Tried at window widths until one where
// the two languages' lines differ, which depends on the width.
TEST_P(ActionsScreenTest, ALanguageChangeGivesEachRowTheHeightItsNewTextsNeed) {
    // Gives the job a chip and a count of one of three targets, so its line is long enough to
    // break differently in the two languages.
    Json job = jobJson("j1");
    job["title"] = "Book a follow-up visit with each client";
    job["category"] = "Call tasks";
    job["total_targets"] = 3;
    job["completed_targets"] = 1;
    script(Json::array({actionJson("a1", "CA1"), actionJson("a2", "CA1"), job}));
    ActionsScreen* s = open(1024);
    ASSERT_TRUE(waitUntil([&] { return loaded() && listed(QStringLiteral("open/j1")); }));
    QListView* view = s->list()->listView();
    const RichRowMetrics m = RichRowMetrics::forScale(AppTheme::of(view)->text, 1);
    // Kept for the whole test, which is possible because no rows come or go while the width and
    // the language change.
    const QModelIndex jobIndex = s->model()->index(s->model()->rowOfId(QStringLiteral("open/j1")));
    // Sets texts and direction together, as a change of language does, and lets the layout settle
    // before anything is measured.
    const auto speak = [&](const char* language, Qt::LayoutDirection direction) {
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{QString::fromLatin1(language)}));
        window.setLayoutDirection(direction);
        lists_testing::settle();
    };
    // Each row with a chips line stands at its measured height, its chips inside it.
    const auto rowsWhole = [&](const char* language, int width) {
        for (int r = 0; r < s->model()->rowCount(); ++r) {
            const QModelIndex index = s->model()->index(r);
            const std::optional<RichRow> row = RichRowDelegate::richRowAt(index);
            if (!row || (row->chips.empty() && !row->badgesUnderTitle))
                continue;
            const QRect rect = view->visualRect(index);
            EXPECT_EQ(rect.height(), richRowHeight(*row, m, rect.width()))
                << language << " at " << width << ": row " << row->title.toStdString();
            const RichRowGeometry g = layoutRichRow(*row, rect, view->layoutDirection(), m);
            for (const std::vector<QRect>* parts : {&g.chips, &g.badges})
                for (const QRect& part : *parts)
                    EXPECT_TRUE(rect.contains(part)) << language << " at " << width << ": a chip of "
                                                     << row->title.toStdString() << " stands past its row";
        }
    };
    int changed = 0;
    // Tries up to 51 widths, 960 to 1160 in steps of 4, and stops at the first where the two
    // languages give different heights.
    for (int width = 960; width <= 1160 && changed == 0; width += 4) {
        resizeWindow(width, 800);
        s->setGeometry(page()->rect());
        lists_testing::settle();
        const int english = view->visualRect(jobIndex).height();
        speak("ar", Qt::RightToLeft);
        // The comparison adds 0 or 1, so changed ends the loop as soon as one width shows a
        // difference.
        changed += view->visualRect(jobIndex).height() != english;
        rowsWhole("ar", width);
        // Back to English before the next width, so the height measured there is again the English
        // one.
        speak("en", Qt::LeftToRight);
        rowsWhole("en", width);
        // One failing width is enough; going on would repeat the same messages for the others.
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GT(changed, 0) << "at some width the call task's lines differ between the languages";
}

// Parameterised tests run just for the values given here. There is one, the light theme, so each
// test runs once.
INSTANTIATE_TEST_SUITE_P(Themes, ActionsScreenTest, ::testing::Values(Brightness::light));

} // namespace
} // namespace velquin
