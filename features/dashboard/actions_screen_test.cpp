// The actions page against the stand-in service: its views, the tick's
// hold and undo, deletes, the selection's bulk requests, the drag's
// auto-scroll and drop, the pane's first item and the category editor.
#include "features/dashboard/actions_screen.h"

#include "core/adaptive/master_detail_layout.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/actions_search_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/paginated_list_view.h"
#include "features/conversations/activity_header.h"
#include "features/dashboard/actions_empty_guide.h"
#include "features/dashboard/edit_categories_screen.h"
#include "features/dashboard/list_row_swipe.h"
#include "features/dashboard/selected_action_provider.h"
#include "tools/testing/signed_in_modal_fixture.h"
#include "tools/testing/test_support.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::waitUntil;

const qint64 kNowSecs = QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();

Json actionJson(const std::string& id, const std::string& sid, const std::string& category = "Work",
                const std::string& status = "open") {
    return {{"type", "action"},       {"id", id},
            {"title", "To do " + id}, {"category", category},
            {"status", status},       {"call_sid", sid},
            {"actor", "Personal"},    {"created_at", "2026-01-15T10:00:00Z"}};
}

Json eventJson(const std::string& id, qint64 at, const std::string& category = "Home") {
    return {{"type", "event"},          {"id", id},
            {"title", "Meeting " + id}, {"category", category},
            {"event_time", at},         {"call_sid", "CA2"},
            {"actor", "+15550100199"},  {"created_at", "2026-01-15T09:00:00Z"}};
}

Json jobJson(const std::string& id) {
    return {{"type", "job"},
            {"id", id},
            {"title", "Call the clinics"},
            {"status", "in_progress"},
            {"call_sid", ""},
            {"created_at", "2026-01-15T08:00:00Z"},
            {"category", "Uncategorized"}};
}

class ActionsScreenTest : public velquin::testing::SignedInModalFixture {
protected:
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
        script(Json::array({actionJson("a1", "CA1"), actionJson("a2", "CA1"),
                            eventJson("e1", kNowSecs + 3600), jobJson("j1")}));
        createContainer();
    }
    void TearDown() override {
        // Loads the page started end before it goes, so none is left holding the client.
        waitUntil(
            [&] {
                auto busy = [&](const FutureProvider<QStringList>& p) {
                    return container->exists(p) && container->read(p).isLoading();
                };
                return !busy(categoriesProvider) && !busy(actionsEventsActorsProvider) &&
                       !actionsFeedProvider.notifier(*container)->state().isLoading &&
                       !(container->exists(categorizedActionsProvider) &&
                         categorizedActionsProvider.notifier(*container)->state().isLoading);
            },
            2000);
        delete screen_;
        // Requests still waiting on the clock (a reload's time bound) end before the service goes.
        clock.advance(60000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SignedInModalFixture::TearDown();
    }
    void script(const Json& items) {
        service.on("GET", "/api/v1/me/actions", ScriptedResponse::json(200, {{"items", items}}));
        service.on("GET", "/api/v1/me/actions/categorized",
                   ScriptedResponse::json(200, {{"items", items}, {"has_more", false}}));
    }
    ActionsScreen* open(int width = 600) {
        resizeWindow(width, 800);
        screen_ = new ActionsScreen(page());
        screen_->setGeometry(page()->rect());
        screen_->show();
        return screen_;
    }
    bool listed(const QString& rowId) const { return screen_->model()->rowOfId(rowId) >= 0; }
    bool loaded() const {
        return screen_->body() == ActionsScreen::Body::list && listed(QStringLiteral("open/a1"));
    }
    std::vector<Json> bodies(const char* method, const char* path) const {
        std::vector<Json> out;
        for (const auto& r : service.requests(method, path))
            out.push_back(r.json());
        return out;
    }
    const ActionResponse& feedItem(const char* id) const {
        const ActionList& items = actionsFeedProvider.notifier(*container)->state().items;
        return items[items.indexOf(QString::fromLatin1(id))];
    }

    QPointer<ActionsScreen> screen_;
};

TEST_P(ActionsScreenTest, ModesMenuShortcutAndANewScreenStartingInTheTimeline) {
    ActionsScreen* s = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    // Runs by call: a1 and a2 share CA1's header, the event has its own, the job stands alone.
    EXPECT_TRUE(listed(QStringLiteral("group_a1")));
    EXPECT_TRUE(listed(QStringLiteral("group_e1")));
    EXPECT_TRUE(listed(QStringLiteral("open/j1")));
    ActivityToolButton* shortcut = s->header()->tool(QStringLiteral("activity.shortcut"));
    ASSERT_NE(shortcut, nullptr);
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
    EXPECT_FALSE(listed(QStringLiteral("open_Uncategorized/j1")));
    EXPECT_TRUE(s->selectHeader()->isVisible());

    delete screen_;
    ActionsScreen* again = open();
    EXPECT_EQ(again->viewMode(), ActionsViewMode::chronological);
    EXPECT_FALSE(again->selectMode());
}

TEST_P(ActionsScreenTest, AFilterWithNothingLeftOffersToClearItNeverTheGuide) {
    open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    script(Json::array());
    ActionsFilter filter;
    filter.dueDate = DueDateFilter::overdue;
    actionsFilterProvider.set(*container, filter);
    ASSERT_TRUE(waitUntil([&] { return screen_->body() == ActionsScreen::Body::filteredEmpty; }));
    EXPECT_EQ(screen_->header()->tool(QStringLiteral("activity.filter"))->badge(), 1);
    actionsFilterProvider.set(*container, ActionsFilter{});
    ASSERT_TRUE(waitUntil([&] { return screen_->body() == ActionsScreen::Body::guide; }));
}

TEST_P(ActionsScreenTest, AJobsOnlyFeedShowsTheGuideInTheCategoriesInsteadOfABlankList) {
    script(Json::array({jobJson("j1"), jobJson("j2")}));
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

TEST_P(ActionsScreenTest, ATickHoldsItsPlaceThenCollapsesThenMovesAndUntickingUndoes) {
    service.on("PUT", "/api/v1/me/actions/a1", ScriptedResponse::json(200, Json::object()));
    service.on("PUT", "/api/v1/me/actions/a2", ScriptedResponse::json(200, Json::object()));
    ActionsScreen* s = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    s->handleItemStatusToggle(feedItem("a1"));
    EXPECT_EQ(feedItem("a1").status, QStringLiteral("completed"));
    EXPECT_TRUE(listed(QStringLiteral("open/a1")));
    ASSERT_TRUE(waitUntil([&] { return service.requests("PUT", "/api/v1/me/actions/a1").size() == 1; }));
    EXPECT_EQ(bodies("PUT", "/api/v1/me/actions/a1")[0], (Json{{"status", "completed"}}));
    clock.advance(ActionsScreen::kCompletionHoldMs - 1);
    EXPECT_FALSE(s->collapsingIds().contains(QStringLiteral("a1")));
    clock.advance(1);
    EXPECT_TRUE(s->collapsingIds().contains(QStringLiteral("a1")));
    EXPECT_TRUE(listed(QStringLiteral("open/a1")));
    clock.advance(ActionsScreen::kCollapseMs);
    EXPECT_FALSE(s->completingIds().contains(QStringLiteral("a1")));
    EXPECT_FALSE(listed(QStringLiteral("open/a1")));
    EXPECT_TRUE(listed(QStringLiteral("section_completed")));

    // Unticking during the hold cancels the collapse and reopens at once.
    s->handleItemStatusToggle(feedItem("a2"));
    clock.advance(1000);
    s->handleItemStatusToggle(feedItem("a2"));
    EXPECT_EQ(feedItem("a2").status, QStringLiteral("open"));
    EXPECT_FALSE(s->completingIds().contains(QStringLiteral("a2")));
    clock.advance(ActionsScreen::kCompletionHoldMs + ActionsScreen::kCollapseMs);
    EXPECT_FALSE(s->collapsingIds().contains(QStringLiteral("a2")));
    EXPECT_TRUE(listed(QStringLiteral("open/a2")));
    ASSERT_TRUE(waitUntil([&] { return service.requests("PUT", "/api/v1/me/actions/a2").size() == 2; }));
    const auto sent = bodies("PUT", "/api/v1/me/actions/a2");
    EXPECT_EQ(sent[0], (Json{{"status", "completed"}}));
    EXPECT_EQ(sent[1], (Json{{"status", "open"}}));
}

TEST_P(ActionsScreenTest, TwoQuickTicksThatBothFailEndAtWhatTheServiceLastConfirmed) {
    service.on("PUT", "/api/v1/me/actions/a1", ScriptedResponse::json(500, {{"error", "down"}}));
    ActionsScreen* s = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    s->handleItemStatusToggle(feedItem("a1"));
    s->handleItemStatusToggle(feedItem("a1"));
    ASSERT_TRUE(waitUntil([&] { return service.requests("PUT", "/api/v1/me/actions/a1").size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !s->completingIds().contains(QStringLiteral("a1")); }));
    QTest::qWait(20);
    EXPECT_EQ(feedItem("a1").status, QStringLiteral("open"));
    EXPECT_TRUE(listed(QStringLiteral("open/a1")));
}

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
    auto task = s->handleItemDelete(ActionResponse::fromJson(eventJson("s1", kNowSecs + 3600)));
    ASSERT_TRUE(
        waitUntil([&] { return actionsFeedProvider.notifier(*container)->state().items.size() == 1; }));
    EXPECT_FALSE(service.requests("DELETE", "/api/v1/me/events/s1")[0].queryValue("delete_scope"));
    EXPECT_TRUE(listed(QStringLiteral("open/a1")));
}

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
    view->setCurrentIndex(s->model()->index(s->model()->rowOfId(QStringLiteral("open_Work/a1"))));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(s->selectedIds(), (QStringList{"j1", "a1"}));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(s->selectedIds(), QStringList{"j1"});

    auto task = s->handleBulkDelete();
    QAbstractButton* confirm = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (confirm = inModal<QAbstractButton>("appDialogConfirm")) != nullptr; }));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !s->selectMode(); }));
    EXPECT_EQ(bodies("POST", "/api/v1/me/actions/bulk-delete").at(0),
              (Json{{"action_ids", Json::array()}, {"event_ids", Json::array()}}));
    EXPECT_EQ(actionsFeedProvider.notifier(*container)->state().items.indexOf(QStringLiteral("j1")), -1);
}

TEST_P(ActionsScreenTest, DraggingScrollsNearTheEdgesAndADropOnAHeaderMovesTheItems) {
    Json items = Json::array();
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
    clock.advance(ActionsScreen::kDragHoldMs);
    ASSERT_TRUE(s->isDragging());
    // While dragging only the headers show.
    EXPECT_EQ(s->model()->itemCount(), 2);
    QWidget* win = s->window();
    auto moveTo = [&](int y) {
        const QPoint local = view->viewport()->mapFrom(win, QPoint(row.center().x(), y));
        QMouseEvent move(QEvent::MouseMove, local, view->viewport()->mapToGlobal(local), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
    };
    moveTo(0);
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
    moveTo(view->viewport()->mapTo(win, over).y());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, over);
    EXPECT_FALSE(s->isDragging());
    ASSERT_TRUE(
        waitUntil([&] { return !service.requests("POST", "/api/v1/me/actions/bulk-category").empty(); }));
    EXPECT_EQ(bodies("POST", "/api/v1/me/actions/bulk-category")[0],
              (Json{{"action_ids", Json::array({"m2", "m0"})},
                    {"event_ids", Json::array()},
                    {"category", "Work"}}));
    ASSERT_TRUE(waitUntil([&] { return s->selectedIds().isEmpty(); }));
    EXPECT_TRUE(s->selectMode());
}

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
    EXPECT_EQ(view->currentModal(), nullptr);
    // The event editor lists the calendars; its load ends before the test does.
    ASSERT_TRUE(waitUntil([&] { return !service.requests("GET", "/api/v1/me/calendars").empty(); }));
    QTest::qWait(100);
}

TEST_P(ActionsScreenTest, AnItemAddedAboveKeepsTheVisibleRowsInPlace) {
    Json items = Json::array();
    for (int i = 0; i < 60; ++i)
        items.push_back(actionJson("r" + std::to_string(i), "CA" + std::to_string(i / 3)));
    script(items);
    ActionsScreen* s = open();
    ASSERT_TRUE(waitUntil([&] { return listed(QStringLiteral("open/r30")); }));
    QListView* view = s->list()->listView();
    QTest::qWait(50);
    view->scrollTo(s->model()->index(s->model()->rowOfId(QStringLiteral("open/r30"))),
                   QAbstractItemView::PositionAtTop);
    QTest::qWait(20);
    const int before =
        view->visualRect(s->model()->index(s->model()->rowOfId(QStringLiteral("open/r30")))).top();
    actionsFeedProvider.notifier(*container)->addItem(ActionResponse::fromJson(actionJson("live", "CALIVE")));
    ASSERT_TRUE(waitUntil([&] { return listed(QStringLiteral("open/live")); }));
    QTest::qWait(50);
    const int after =
        view->visualRect(s->model()->index(s->model()->rowOfId(QStringLiteral("open/r30")))).top();
    EXPECT_NEAR(after, before, 1);
}

TEST_P(ActionsScreenTest, DeletingACategoryRelabelsOnlyItsExactNameBeforeTheReload) {
    Json items = Json::array({actionJson("w1", "", "Work"), actionJson("w2", "", "work")});
    script(items);
    service.on("DELETE", "/api/v1/me/categories/Work", ScriptedResponse::json(200, Json::object()));
    auto feed = actionsFeedProvider.notifier(*container);
    ASSERT_TRUE(waitUntil([&] { return feed->state().items.size() == 2; }));
    // The reload would bring the old names back: hold it.
    ScriptedResponse stalled = ScriptedResponse::json(200, {{"items", items}});
    stalled.stall = true;
    service.on("GET", "/api/v1/me/actions", stalled);
    auto* editor = new EditCategoriesScreen(page());
    editor->setGeometry(page()->rect());
    editor->show();
    ASSERT_TRUE(waitUntil([&] { return editor->shownNames() == QStringList{"Home", "Work"}; }));
    auto task = editor->deleteCategory(QStringLiteral("Work"));
    EXPECT_EQ(editor->shownNames(), QStringList{"Home"});
    ASSERT_TRUE(
        waitUntil([&] { return feed->state().items[0].category == QStringLiteral("Uncategorized"); }));
    EXPECT_EQ(feed->state().items[1].category, QStringLiteral("work"));
    delete editor;
    service.releaseStalled();
}

// Drags across a row of the list's viewport with the events a pointer sends.
void dragRow(QListView* list, const QModelIndex& index, int fromX, int toX) {
    QWidget* viewport = list->viewport();
    const int y = list->visualRect(index).center().y();
    auto send = [viewport, y](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF at(x, y);
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, fromX, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 10; ++i)
        send(QEvent::MouseMove, fromX + (toX - fromX) * i / 10, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, toX, Qt::LeftButton, Qt::NoButton);
}

TEST_P(ActionsScreenTest, AJobSwipedFromTheEndEdgeIsDeletedOnlyAfterTheConfirmation) {
    service.on("DELETE", "/api/v1/me/jobs/j1", ScriptedResponse::text(204, ""));
    ActionsScreen* s = open(390);
    ASSERT_TRUE(waitUntil([&] { return loaded() && listed(QStringLiteral("open/j1")); }));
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
    EXPECT_EQ(deletes(), 1u);
    // No swipe's release was a tap on the job.
    EXPECT_FALSE(router.currentLocation().startsWith(QStringLiteral("/job/")))
        << router.currentLocation().toStdString();
}

// Assistive technology reaches the Delete key's ask through the row's own
// action; a header row has none.
TEST_P(ActionsScreenTest, TheRowsAccessibleDeleteAsksBeforeItDeletes) {
    service.on("DELETE", "/api/v1/me/actions/a1", ScriptedResponse::json(204, nullptr));
    ActionsScreen* s = open(390);
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(s->list()->listView());
    const auto nodeOf = [&](const char* id) {
        return list->child(s->model()->rowOfId(QString::fromLatin1(id)));
    };
    const QString remove = QStringLiteral("Delete");
    QAccessibleInterface* a1 = nodeOf("open/a1");
    ASSERT_TRUE(a1 && a1->actionInterface());
    ASSERT_TRUE(a1->actionInterface()->actionNames().contains(remove));
    int headers = 0;
    for (int r = 0; r < list->childCount(); ++r) {
        const ActionsRow* row = s->model()->itemAt(r);
        if (row &&
            (row->kind == ActionsRow::Kind::callHeader || row->kind == ActionsRow::Kind::categoryHeader)) {
            ++headers;
            EXPECT_FALSE(list->child(r)->actionInterface()->actionNames().contains(remove)) << r;
        }
    }
    EXPECT_GT(headers, 0);
    const auto asked = [&] { return inModal<QAbstractButton>("appDialogConfirm") != nullptr; };

    a1->actionInterface()->doAction(remove);
    ASSERT_TRUE(waitUntil(asked));
    QTest::mouseClick(inModal<QAbstractButton>("appDialogCancel"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !asked(); }));
    EXPECT_EQ(service.count("DELETE", "/api/v1/me/actions/a1"), 0);

    a1->actionInterface()->doAction(remove);
    ASSERT_TRUE(waitUntil(asked));
    QTest::mouseClick(inModal<QAbstractButton>("appDialogConfirm"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return service.count("DELETE", "/api/v1/me/actions/a1") == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !listed(QStringLiteral("open/a1")); }));
    EXPECT_TRUE(listed(QStringLiteral("open/a2")));
}

INSTANTIATE_TEST_SUITE_P(Themes, ActionsScreenTest, ::testing::Values(Brightness::light));

} // namespace
} // namespace velquin
