// The conversations page against the stand-in service, compact and wide.
#include "core/adaptive/master_detail_layout.h"
#include "core/i18n/formats.h"
#include "core/router/route_table.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"
#include "core/shared/conversations_search_state.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/lists_test_support.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/recovery_views.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/conversations/activity_header.h"
#include "features/conversations/activity_screen.h"
#include "features/conversations/conversation_detail_screen.h"
#include "features/conversations/dashboard_screen.h"
#include "features/conversations/first_use_checks.h"
#include "features/conversations/first_use_guide.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "tools/testing/screen_rules.h"

#include <QAccessible>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using testing::run;
using testing::waitUntil;

const char* kList = "/api/v1/me/conversations";

// Row i carries the id "c" plus i, which is also its place in the list, so a test can name a row's
// id from its index: row 0 is "c0", "Call 0".
Json conversation(int i) {
    // The time counts back from 20:59: i = 0 gives 20:59, i = 44 gives 20:15, i = 60 gives 19:59.
    // The hour stays at zero or above up to i = 1259, and the text takes 20 characters and its
    // terminator.
    char at[32];
    // Newest first: one minute apart going back.
    std::snprintf(at, sizeof at, "2026-01-05T%02d:%02d:00Z", 20 - i / 60, 59 - i % 60);
    return {{"ConversationId", "c" + std::to_string(i)},
            {"Title", "Call " + std::to_string(i)},
            {"CreatedAt", at},
            {"conversation_type", "ai_talk"},
            {"TranscriptSummary", "Summary " + std::to_string(i)}};
}

// The stand-in's paged list: "cursor" is the offset, 20 a page.
ScriptedResponse pageOf(int total, const RecordedRequest& r) {
    // A request without a cursor is the first page. std::stoi throws on text that isn't a number,
    // so a cursor has to be one this function handed out as "nextCursor".
    const std::string cursor = r.queryValue("cursor").value_or("");
    const int from = cursor.empty() ? 0 : std::stoi(cursor);
    Json items = Json::array();
    for (int i = from; i < std::min(total, from + 20); ++i)
        items.push_back(conversation(i));
    Json out{{"items", items}};
    // The last page is told by the missing "nextCursor". With 45 conversations the pages start at
    // 0, 20 and 40, and the third carries no cursor because 60 < 45 is false. With exactly 40 the
    // second page is already the last, so no empty page follows it.
    if (from + 20 < total)
        out["nextCursor"] = std::to_string(from + 20);
    return ScriptedResponse::json(200, out);
}

// The fixture runs its tests once per window width, which is the test parameter. A test first sets
// the service's answers, then calls open(), which makes the page directly rather than through the
// router, and waits with listed() or waitUntil() because the answers arrive through the event
// loop. It then acts on the page or on a provider's notifier and checks the recorded requests
// beside what the page shows. The page and the notifiers taken from the container share the same
// state.
class DashboardScreenTest : public testing::ScreenFlowTest, public ::testing::WithParamInterface<int> {
protected:
    // The base has to be set up first, since the answers below go to its service. They describe an
    // account with no plan and no registered number, but with a dial-in number and two contacts to
    // filter by. A test that needs something else registers the same path again.
    void SetUp() override {
        ScreenFlowTest::SetUp();
        // Numbers are shown as the program shows them once started: formatted
        // by the phone-number library, whichever test started it first.
        run(PhoneNumberService::init());
        serveProfile({{"id", "u1"}, {"name", "Ada"}, {"email", "ada@example.com"}});
        service.on("GET", "/api/v1/me/actors",
                   ScriptedResponse::json(200, Json::array({"+15550100199", "Bob"})));
        service.on("GET", "/api/v1/me/subscriptions",
                   ScriptedResponse::json(200, {{"subscriptions", Json::array()}}));
        service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, {{"numbers", Json::array()}}));
        // The extra pair of braces makes "numbers" a list holding one object; with one pair fewer
        // it would be the object itself.
        service.on(
            "GET", "/api/v1/me/ai-numbers",
            ScriptedResponse::json(200, {{"numbers", {{{"number", "+15550100"}, {"is_default", true}}}}}));
    }
    // The page goes before the base takes down what it uses. The pointer is a QPointer, so a test
    // that has already deleted its page leaves null here and the delete does nothing.
    void TearDown() override {
        delete screen;
        ScreenFlowTest::TearDown();
    }
    // The total is captured by value, because the handler runs for each later request, long after
    // this call has returned. A refresh and a next page are both worked out from the same total.
    void serveConversations(int total) {
        service.onHandler("GET", kList, [total](const RecordedRequest& r) { return pageOf(total, r); });
    }
    // Any search finds one conversation, "c9".
    void serveOneSearchHit() {
        // Search hits spell their fields in lower case with underscores, such as
        // "conversation_id", unlike the list's "ConversationId". The id "c9" lies outside the
        // short lists the search tests serve (c0 to c2), so a request for c9 can only come from
        // the hit.
        service.on("GET", "/api/v1/me/conversations/search",
                   ScriptedResponse::json(200, {{"items",
                                                 {{{"conversation_id", "c9"},
                                                   {"title", "Dentist"},
                                                   {"created_at", "2026-01-05T10:00:00Z"}}}},
                                                {"total_hits", 1}}));
    }
    // The window gets its size and handles the resulting events before the page exists, so the
    // page is built for the final width. On return it is built, but its first load may still be
    // running. The member is overwritten, so a test that opens a second page deletes the first one
    // before.
    DashboardScreen* open(int width, DashboardScreenArgs args = {}) {
        window.resize(width, 800);
        view->setGeometry(window.rect());
        QApplication::processEvents();
        screen = new DashboardScreen(args);
        screen->setParent(&window);
        screen->setGeometry(window.rect());
        screen->show();
        screen->ensureBuilt();
        return screen;
    }
    // Waits for at least this many conversations, not exactly as many, since a further page may
    // come in during the wait. The model is checked for null on each poll.
    bool listed(int rows) {
        return waitUntil([&] { return screen->model() && screen->model()->itemCount() >= rows; }, 4000);
    }
    // Three conversations listed, then the header's search opened; any
    // search finds one.
    std::shared_ptr<ConversationsSearchNotifier> openSearch() {
        serveConversations(3);
        serveOneSearchHit();
        open(GetParam());
        // The checks here are EXPECT, since a gtest ASSERT can't be used in a function that
        // returns a value. A failure therefore doesn't stop the test by itself, and callers ask
        // HasFailure() right after this call.
        EXPECT_TRUE(listed(3));
        screen->header()->tool(QStringLiteral("activity.search"))->tap();
        auto search = conversationsSearchProvider.notifier(*container);
        EXPECT_TRUE(waitUntil([&] { return search->state().isExpanded; }));
        return search;
    }
    QListView* rows() const { return screen->list()->listView(); }
    QPointer<DashboardScreen> screen;
};

// Of 45 conversations only the first 20 come at opening, and scrolling to the end brings the next
// 20.
TEST_P(DashboardScreenTest, ListsPagesAndRefreshesWithoutASecondFirstLoad) {
    serveConversations(45);
    open(GetParam());
    ASSERT_TRUE(listed(20));
    EXPECT_EQ(screen->body(), DashboardScreen::Body::list);
    EXPECT_EQ(service.count("GET", kList), 1) << "opening while the first load runs asks once";
    rows()->scrollToBottom();
    ASSERT_TRUE(listed(40));
    // The cursor has to be the "nextCursor" of the first page. Looking at the last request also
    // shows that the scroll has not gone on to ask for the page at 40.
    EXPECT_EQ(service.requests("GET", kList).back().queryValue("cursor"), std::optional<std::string>("20"));
    EXPECT_EQ(screen->header()->isCompactForm(), GetParam() < 600);
}

TEST_P(DashboardScreenTest, TheFirstRowStartsBelowTheFloatingHeader) {
    serveConversations(5);
    open(GetParam());
    ASSERT_TRUE(listed(5));
    auto* header = screen->findChild<QWidget*>(QStringLiteral("activity.header_block"));
    ASSERT_NE(header, nullptr);
    // Positions mean nothing before the layout has run, so the measuring waits for a header with a
    // height and a visible list.
    ASSERT_TRUE(waitUntil([&] { return header->height() > 0 && rows()->isVisible(); }));
    QApplication::processEvents();
    const QRect first = rows()->visualRect(screen->model()->index(0));
    ASSERT_TRUE(first.isValid());
    // The row lies in the list's viewport and the header in another part of the page, so both are
    // mapped to the page before they are compared. The point at the header's full height is the
    // first pixel below it: a header from y = 0 that is 120 px high fills 0 to 119, and a row at
    // 120 passes.
    const int rowTop = rows()->viewport()->mapTo(screen, first.topLeft()).y();
    const int headerBottom = header->mapTo(screen, QPoint(0, header->height())).y();
    EXPECT_GE(rowTop, headerBottom);
}

// Arriving from a first run's result, the page confirms it under the header,
// above the first row, offers notifications while they are off, and the close
// button takes the hand-off out of the location for good.
TEST_P(DashboardScreenTest, TheFirstResultBannerStandsUnderTheHeaderUntilClosed) {
    serveConversations(5);
    // The cached answer is static state, so it is set before the page opens, for the banner to
    // find it at once, and emptied again at the end for the tests that run after this one.
    FirstResultNotificationStatus::setCachedGranted(false);
    open(GetParam(), {.firstResult = FirstResultHandoff::aiAssistant});
    ASSERT_TRUE(listed(5));
    auto* header = screen->findChild<QWidget*>(QStringLiteral("activity.header_block"));
    auto* banner = screen->findChild<FirstResultBanner*>();
    ASSERT_TRUE(header && banner);
    EXPECT_TRUE(header->isAncestorOf(banner));
    ASSERT_TRUE(banner->promptShown()) << "a last answer of not granted shows the prompt at once";
    ASSERT_NE(banner->enableButton(), nullptr);
    ASSERT_TRUE(
        waitUntil([&] { return banner->isVisible() && rows()->isVisible() && header->height() > 0; }));
    QApplication::processEvents();
    // The banner keeps its whole height, and the list starts below it.
    const int needed =
        banner->hasHeightForWidth() ? banner->heightForWidth(banner->width()) : banner->sizeHint().height();
    // A banner with wrapping text needs a height that depends on its width, so the plain size hint
    // is used only when it has no such dependency. A layout that squeezed the banner would show
    // here as a smaller height.
    EXPECT_GE(banner->height(), needed);
    const QRect first = rows()->visualRect(screen->model()->index(0));
    EXPECT_GE(rows()->viewport()->mapTo(screen, first.topLeft()).y(),
              banner->mapTo(screen, QPoint(0, banner->height())).y());
    for (QWidget* w :
         {static_cast<QWidget*>(banner->enableButton()), static_cast<QWidget*>(banner->closeButton())}) {
        EXPECT_LE(w->mapTo(screen, QPoint(w->width(), 0)).x(), screen->width()) << "nothing cut at the end";
    }

    QTest::mouseClick(banner->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(banner->isVisible()) << "gone at once";
    // Closing writes the location without the hand-off. The page was not made by the router, so
    // the test itself then passes the empty arguments that this location stands for.
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QStringLiteral("/dashboard"); }));
    screen->setArgs({});
    QApplication::processEvents();
    // processEvents() doesn't carry out deleteLater(), so the deferred deletions are sent
    // explicitly. Without this a banner already given up would still be found as a child.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(screen->findChild<FirstResultBanner*>(), nullptr);
    FirstResultNotificationStatus::setCachedGranted(std::nullopt);
}

// A plus sign in a query is commonly read as a space, so the number arrives whole only if the plus
// is escaped on the way out. That is why the contact under test is a number and not a name.
TEST_P(DashboardScreenTest, AContactFilterReachesTheServiceIntact) {
    serveConversations(3);
    open(GetParam());
    ASSERT_TRUE(listed(3));
    screen->header()->tool(QStringLiteral("activity.filter"))->tap();
    AppListTile* option = nullptr;
    // The sheet may be inside the test window or a top-level window of its own, so the option is
    // looked for in both.
    ASSERT_TRUE(waitUntil([&] {
        option = window.findChild<AppListTile*>(QStringLiteral("conversation.filter.actor.+15550100199"));
        if (!option)
            for (QWidget* top : QApplication::topLevelWidgets())
                if ((option = top->findChild<AppListTile*>(
                         QStringLiteral("conversation.filter.actor.+15550100199"))))
                    break;
        return option != nullptr;
    }));
    // Cleared once the sheet is up and before the tap, so that the first recorded list request is
    // the one the filter caused and not the opening load.
    service.clearRequests();
    option->tap();
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", kList) >= 1; }));
    EXPECT_EQ(service.requests("GET", kList)[0].queryValue("actor"),
              std::optional<std::string>("+15550100199"));
    // The badge counts the filters that are set, here the contact alone. The tool is fetched and
    // checked for null again on each poll instead of being held across the header's updates.
    ASSERT_TRUE(waitUntil([&] {
        return screen->header()->tool(QStringLiteral("activity.filter")) &&
               screen->header()->tool(QStringLiteral("activity.filter"))->badge() == 1;
    }));
}

// A long contact name and the type chips stay inside the sheet at every width.
TEST_P(DashboardScreenTest, ALongContactFitsTheSheet) {
    const QString longName =
        QStringLiteral("Bartholomew Featherstonehaugh-Cholmondeley of Eastern Holdings Ltd");
    // Registered before the page opens, in place of the fixture's actors. The contact's full name
    // also becomes the end of the option's object name, which is how the row is found below.
    service.on("GET", "/api/v1/me/actors",
               ScriptedResponse::json(200, Json::array({"+15550100199", longName.toStdString()})));
    serveConversations(3);
    open(GetParam());
    ASSERT_TRUE(listed(3));
    screen->header()->tool(QStringLiteral("activity.filter"))->tap();
    const QString name = QStringLiteral("conversation.filter.actor.") + longName;
    AppListTile* option = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if ((option = top->findChild<AppListTile*>(name)) && option->isVisible())
                return true;
        return false;
    }));
    // Inside the sheet and the window, with room left for the leading avatar, once the sheet
    // has risen into place.
    QWidget* sheet = option->window();
    // A function and not a stored rectangle, because the sheet is still moving: each poll, and the
    // failure message too, measures the option anew.
    const auto inWindow = [&] { return QRect(option->mapTo(sheet, QPoint(0, 0)), option->size()); };
    EXPECT_TRUE(waitUntil([&] { return sheet->rect().contains(inWindow()); }))
        << inWindow().x() << "," << inWindow().y() << " " << inWindow().width() << " in " << sheet->width();
    for (QWidget* chip : screen->window()->findChildren<AppChip*>()) {
        if (!chip->isVisible())
            continue;
        const QRect r(chip->mapTo(chip->window(), QPoint(0, 0)), chip->size());
        EXPECT_TRUE(chip->window()->rect().contains(r)) << chip->objectName().toStdString();
        // Clear of the sheet's sides, like the rows below them.
        QWidget* body = chip->parentWidget();
        // Climbs from the chip to the sheet's body, whose sides the margins are measured from. A
        // visible chip that is not inside that body ends the test at the check after the loop.
        while (body && body->objectName() != QStringLiteral("conversation.filter"))
            body = body->parentWidget();
        ASSERT_NE(body, nullptr);
        const QRect inSheet(chip->mapTo(body, QPoint(0, 0)), chip->size());
        // QRect::right() is the last pixel inside the rectangle. On a body 390 px wide the chip
        // may start at 16 at the earliest and its right() may be at most 374.
        EXPECT_GE(inSheet.left(), 16) << chip->objectName().toStdString();
        EXPECT_LE(inSheet.right(), body->width() - 16) << chip->objectName().toStdString();
    }
}

// Each tap moves to the next type and loads the list again. The fourth one comes back to no
// filter, which sends no "type" at all and is noted here as "all".
TEST_P(DashboardScreenTest, TheTypeShortcutCyclesAndKeepsTheContact) {
    serveConversations(3);
    open(GetParam());
    ASSERT_TRUE(listed(3));
    std::vector<std::string> types;
    for (int i = 0; i < 4; ++i) {
        // Emptied before each tap, so request 0 belongs to that tap and the types are collected in
        // the order of the taps.
        service.clearRequests();
        screen->header()->tool(QStringLiteral("activity.shortcut"))->tap();
        ASSERT_TRUE(waitUntil([&] { return service.count("GET", kList) >= 1; }));
        types.push_back(service.requests("GET", kList)[0].queryValue("type").value_or("all"));
    }
    EXPECT_EQ(types, (std::vector<std::string>{"ai_talk", "inbound_ai_answered", "job_calls", "all"}));
}

// Pressed while a search is open, the shortcut closes the search (which
// hands the header its next config) and filters the list.
TEST_P(DashboardScreenTest, TheTypeShortcutPressedDuringASearchClosesItAndFilters) {
    auto search = openSearch();
    // Stops here if opening the search failed; otherwise the checks below would report failures
    // that only follow from it.
    ASSERT_FALSE(::testing::Test::HasFailure());
    search->setFullTextQuery(QStringLiteral("den"));
    ASSERT_TRUE(waitUntil([&] { return screen->body() == DashboardScreen::Body::search; }));
    service.clearRequests();
    screen->header()->tool(QStringLiteral("activity.shortcut"))->tap();
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", kList) >= 1; }));
    // The shortcut starts from no filter, so its first step is "ai_talk", the same as without a
    // search. The search state is then read without waiting: by the time the list request has gone
    // out, the search must already be closed.
    EXPECT_EQ(service.requests("GET", kList)[0].queryValue("type").value_or("all"), "ai_talk");
    EXPECT_FALSE(search->state().isExpanded);
    EXPECT_TRUE(waitUntil([&] { return screen->body() == DashboardScreen::Body::list; }));
}

TEST_P(DashboardScreenTest, DeleteAsksFirstAndARefusalPutsTheRowBack) {
    serveConversations(3);
    // The first DELETE is refused and the second accepted. The answer "no" in the dialog must use
    // up neither of them, which the count of zero confirms.
    service.onSequence(
        "DELETE", "/api/v1/me/conversations/c0",
        {ScriptedResponse::json(500, {{"detail", "nope"}}), ScriptedResponse::json(204, nullptr)});
    open(GetParam());
    ASSERT_TRUE(listed(3));
    // The Delete key acts on the current row of the focused list, so both are set before the key
    // is sent.
    rows()->setFocus();
    rows()->setCurrentIndex(screen->model()->index(0));

    QTest::keyClick(rows(), Qt::Key_Delete);
    ASSERT_TRUE(answerDialog(false));
    QApplication::processEvents();
    EXPECT_EQ(screen->model()->itemCount(), 3);
    EXPECT_EQ(service.count("DELETE", "/api/v1/me/conversations/c0"), 0);

    screen->confirmDelete(QStringLiteral("c0"));
    ASSERT_TRUE(answerDialog(true));
    // The 4 s message at the bottom, whatever the width.
    ASSERT_TRUE(waitUntil([&] { return !bottomNotices().isEmpty(); }));
    EXPECT_EQ(screen->model()->itemCount(), 3) << "the refused delete put it back";
    EXPECT_TRUE(bottomNotices().join(u' ').contains(QStringLiteral("Couldn’t delete the conversation")))
        << notices().join(u'|').toStdString();

    screen->confirmDelete(QStringLiteral("c0"));
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitUntil([&] { return screen->model()->itemCount() == 2; }));
    // Waited for separately, because the row can leave the list before its request is recorded.
    EXPECT_TRUE(waitUntil([&] { return service.count("DELETE", "/api/v1/me/conversations/c0") == 2; }));
}

// Assistive technology reaches the Delete key's ask through the row's own
// action, in the list and in the search results.
TEST_P(DashboardScreenTest, TheRowsAccessibleDeleteAsksAsTheDeleteKeyDoes) {
    serveConversations(3);
    service.on("DELETE", "/api/v1/me/conversations/c1", ScriptedResponse::json(204, nullptr));
    serveOneSearchHit();
    service.on("DELETE", "/api/v1/me/conversations/c9", ScriptedResponse::json(204, nullptr));
    open(GetParam());
    ASSERT_TRUE(listed(3));
    const QString remove = QStringLiteral("Delete conversation");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows());
    // Compared with rowCount() and not itemCount(), since the accessible tree has a node for each
    // row of the model, whether or not it is a conversation.
    ASSERT_EQ(list->childCount(), screen->model()->rowCount());
    QAccessibleInterface* row = list->child(1);
    ASSERT_TRUE(row && row->actionInterface());
    EXPECT_TRUE(row->text(QAccessible::Name).startsWith(QStringLiteral("Call 1")))
        << row->text(QAccessible::Name).toStdString();
    ASSERT_TRUE(row->actionInterface()->actionNames().contains(remove));

    rows()->setFocus();
    rows()->setCurrentIndex(screen->model()->index(1));
    EXPECT_TRUE(row->state().focused);
    QTest::keyClick(rows(), Qt::Key_Delete);
    // Read while the dialog is still open, to be compared with the dialog the accessible action
    // opens. The same title, and not an empty one, shows that both ways lead to the same question.
    const QString keyTitle = dialogText("appDialogTitle");
    ASSERT_TRUE(answerDialog(false));
    QApplication::processEvents();

    row->actionInterface()->doAction(remove);
    EXPECT_EQ(dialogText("appDialogTitle"), keyTitle);
    EXPECT_FALSE(keyTitle.isEmpty());
    ASSERT_TRUE(answerDialog(false));
    QApplication::processEvents();
    EXPECT_EQ(service.count("DELETE", "/api/v1/me/conversations/c1"), 0) << "a refused ask deletes nothing";

    row->actionInterface()->doAction(remove);
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitUntil([&] { return screen->model()->itemCount() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return service.count("DELETE", "/api/v1/me/conversations/c1") == 1; }));
    // The node was obtained before the delete and is kept on purpose. Once c1 is gone c2 stands at
    // its index, and the old node must report itself invalid instead of speaking for c2.
    EXPECT_FALSE(row->isValid()) << "the deleted row's node is gone from the list";
    // A second DELETE would come late if it came at all, so the count is checked once more after a
    // pause.
    QTest::qWait(100);
    EXPECT_EQ(service.count("DELETE", "/api/v1/me/conversations/c1"), 1);

    auto search = conversationsSearchProvider.notifier(*container);
    search->setExpanded(true);
    search->setFullTextQuery(QStringLiteral("dentist"));
    ASSERT_TRUE(waitUntil([&] { return screen->body() == DashboardScreen::Body::search; }));
    QAccessibleInterface* hits = QAccessible::queryAccessibleInterface(screen->searchList()->listView());
    // The results arrive after the search body is shown, so the test waits for a first row that
    // offers the action and not for the body alone.
    ASSERT_TRUE(waitUntil([&] {
        return hits->childCount() > 0 && hits->child(0)->actionInterface()->actionNames().contains(remove);
    }));
    hits->child(0)->actionInterface()->doAction(remove);
    ASSERT_TRUE(answerDialog(true));
    EXPECT_TRUE(waitUntil([&] { return service.count("DELETE", "/api/v1/me/conversations/c9") == 1; }));
}

// Rows put in above the view would push everything down. The page has to move the scroll position
// by the height of the new rows: with rows of 80 px, two of them take it from 300 to 460.
TEST_P(DashboardScreenTest, StreamRowsWhileScrolledKeepTheRowsInView) {
    serveConversations(40);
    open(GetParam());
    ASSERT_TRUE(listed(20));
    QScrollBar* bar = rows()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 300; }));
    bar->setValue(300);
    QApplication::processEvents();
    // A point a few pixels inside the viewport, so that the row found is one that is really in
    // view at the top.
    const QModelIndex top = rows()->indexAt(QPoint(4, 4));
    ASSERT_TRUE(top.isValid());
    // The id is kept and not the index, because two rows put in front move this one from row n to
    // row n + 2.
    const QString topId = top.data(PagedListModel::StableIdRole).toString();
    const int topY = rows()->visualRect(top).top();

    auto list = conversationsProvider.notifier(*container);
    list->prependItem({{"ConversationId", "new1"}, {"CreatedAt", "2027-01-01T00:00:00Z"}});
    list->prependItem({{"ConversationId", "new2"}, {"CreatedAt", "2027-01-01T00:01:00Z"}});
    // The events are handled twice, since the first pass can lay out the new rows and post further
    // work that only the second carries out.
    QApplication::processEvents();
    QApplication::processEvents();
    const int row = screen->model()->rowOfId(topId);
    ASSERT_GE(row, 0);
    EXPECT_EQ(rows()->visualRect(screen->model()->index(row)).top(), topY) << "the row read stays put";

    // At the very top the rule is the opposite: the position stays 0, so the new row appears
    // instead of being scrolled out of sight.
    bar->setValue(0);
    QApplication::processEvents();
    list->prependItem({{"ConversationId", "new3"}, {"CreatedAt", "2027-01-02T00:00:00Z"}});
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0) << "at the top the new row is seen";
}

// The guide needs a first load that succeeds with no conversations; a failed one shows the error
// instead. The steps are waited for separately from the body. None is marked done, as the
// fixture's account has no plan and no number of its own.
TEST_P(DashboardScreenTest, AnEmptyAccountShowsTheGuideWithItsSteps) {
    serveConversations(0);
    open(GetParam());
    ASSERT_TRUE(waitUntil([&] { return screen->body() == DashboardScreen::Body::guide; }, 4000));
    FirstUseGuide* guide = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            guide = screen->findChild<FirstUseGuide*>();
            return guide && guide->steps().size() == 4;
        },
        4000));
    EXPECT_TRUE(waitUntil([&] { return guide->dialInNumber() == QStringLiteral("+15550100"); }));
    for (AppListTile* step : guide->steps())
        EXPECT_FALSE(step->property("done").toBool()) << step->objectName().toStdString();
}

// The guide as a new user meets it: the mark of each step that is done,
// where each step leads, and the call step without a dial-in number and
// without a program for "tel:" links.
TEST_P(DashboardScreenTest, TheGuidesStepsMarkWhatIsDoneLeadToTheirPagesAndSayWhyACallCannotStart) {
    // The profile steps only have to reach their location, so a plain widget stands for the page
    // there.
    bindRouteBuilder(QStringLiteral("/profile"), [](const RouteState&) { return new QWidget; });
    serveConversations(0);
    // Here "subscriptions" is an object with a "bundle" entry, not the empty list the fixture
    // serves, and the registered number below comes under "registered_numbers" and not "numbers".
    service.on("GET", "/api/v1/me/subscriptions",
               ScriptedResponse::json(200, {{"subscriptions", {{"bundle", {{"plan_id", "pro"}}}}}}));
    service.on("GET", "/api/v1/me/numbers",
               ScriptedResponse::json(200, {{"registered_numbers", {{{"number", "+14155550123"}}}}}));
    open(GetParam());
    auto cache = contactsCacheProvider.notifier(*container);
    // The contact is added only when the cache has finished loading, so that the addition doesn't
    // race the load.
    run(cache->cacheLoaded());
    ServerContact assistant;
    assistant.contactId = QStringLiteral("c-ai");
    assistant.displayName = QStringLiteral("My assistant");
    // The dial-in number is written with spaces on the contact and without them in the service's
    // answer. The contact step must still count as done, so the two are not to be compared as
    // plain text.
    assistant.phoneNumbers = {{QStringLiteral("+1 555 0100"), QStringLiteral("mobile")}};
    cache->addServerContact(assistant, std::nullopt);

    const AppLocalizations t = lookupAppLocalizations(AppLocale{});
    auto step = [&](const char* id) {
        return screen->findChild<AppListTile*>(QStringLiteral("dashboard.guide.step.") + QLatin1String(id));
    };
    // Done means both the property and a label the user can see with the "done" words; either one
    // alone isn't enough. The tile is looked up by name on each call, as the guide can build its
    // steps again when answers come in.
    auto done = [&](const char* id) {
        AppListTile* tile = step(id);
        if (!tile || !tile->property("done").toBool())
            return false;
        for (QLabel* label : tile->findChildren<QLabel*>())
            if (label->text() == t.activitySetupStepDone() && label->isVisibleTo(&window))
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return done("plan") && done("number") && done("contact"); }, 4000));
    ASSERT_NE(step("call"), nullptr);
    EXPECT_FALSE(step("call")->property("done").toBool());

    const struct {
        const char* id;
        const char* location;
    } leads[] = {{"plan", "/profile?tab=1"}, {"number", "/profile?tab=2"}, {"contact", "/profile?tab=0"}};
    for (const auto& lead : leads) {
        SCOPED_TRACE(lead.id);
        QTest::mouseClick(step(lead.id), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return router.currentLocation() == QLatin1String(lead.location); }));
    }

    // No dial-in number yet.
    service.on("GET", "/api/v1/me/ai-numbers", ScriptedResponse::json(200, {{"numbers", Json::array()}}));
    // The provider keeps the answer it has, so changing what the service says has no effect until
    // the provider is invalidated and asks again.
    container->invalidate(aiNumbersProvider);
    FirstUseGuide* guide = screen->findChild<FirstUseGuide*>();
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(waitUntil([&] { return guide->dialInNumber().isEmpty() && step("call"); }));
    QTest::mouseClick(step("call"), Qt::LeftButton);
    EXPECT_TRUE(
        waitUntil([&] { return notices().contains(t.dashboardDashboardscreenNoAiNumberAvailableYet()); }));

    // A number, but nothing on this desktop that opens "tel:" links.
    service.on("GET", "/api/v1/me/ai-numbers",
               ScriptedResponse::json(200, {{"numbers", {{{"number", "+15550100"}, {"is_default", true}}}}}));
    container->invalidate(aiNumbersProvider);
    ASSERT_TRUE(
        waitUntil([&] { return guide->dialInNumber() == QStringLiteral("+15550100") && step("call"); }));
    // The first message has had its 4 s.
    clock.advance(AppNotificationOverlay::kLifeMs + 1000);
    // Lets the overlay remove the notice whose time has just run out, so the next one is looked
    // for without it.
    QApplication::processEvents();
    QTemporaryDir noPrograms;
    const QByteArray path = qgetenv("PATH");
    // With PATH naming an empty folder, no program that opens links can be found by name. The
    // variable belongs to the whole process, so the outcome is kept in a bool and the old PATH put
    // back before anything is reported.
    qputenv("PATH", noPrograms.path().toLocal8Bit());
    QTest::mouseClick(step("call"), Qt::LeftButton);
    const bool said =
        waitUntil([&] { return notices().contains(t.dashboardDashboardscreenCouldNotLaunchCall()); }, 4000);
    qputenv("PATH", path);
    EXPECT_TRUE(said) << notices().join(u'|').toStdString();
}

// The dial-in step reads its own words whatever the account answers for its
// numbers: none yet, or a failed answer.
TEST_P(DashboardScreenTest, TheDialInStepReadsItsTextWithoutAnAnswerForTheNumbers) {
    const AppLocalizations t = lookupAppLocalizations(AppLocale{});
    for (const ScriptedResponse& answer : {ScriptedResponse::json(200, {{"numbers", Json::array()}}),
                                           ScriptedResponse::json(500, {{"detail", "down"}})}) {
        SCOPED_TRACE(answer.status);
        service.on("GET", "/api/v1/me/ai-numbers", answer);
        // In the first round nothing has asked for the numbers yet. In the second the provider may
        // still hold the empty list from the first, which would hide the 500, so it is made to ask
        // again.
        if (container->exists(aiNumbersProvider))
            container->invalidate(aiNumbersProvider);
        serveConversations(0);
        open(GetParam());
        AppListTile* step = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                step = screen->findChild<AppListTile*>(QStringLiteral("dashboard.guide.step.contact"));
                return step && step->isVisible() &&
                       screen->findChild<FirstUseGuide*>()->dialInNumber().isEmpty();
            },
            4000));
        lists_testing::settle();
        // The guide may have built its steps again as the answers came.
        step = screen->findChild<AppListTile*>(QStringLiteral("dashboard.guide.step.contact"));
        ASSERT_NE(step, nullptr);
        ASSERT_NE(step->titleLabel(), nullptr);
        EXPECT_EQ(step->titleLabel()->text(), t.dashboardScreenStepAddAiContactTitle());
        EXPECT_TRUE(step->titleLabel()->isVisible());
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(step);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->text(QAccessible::Name).contains(t.dashboardScreenStepAddAiContactTitle()))
            << node->text(QAccessible::Name).toStdString();
        // The next round opens a page of its own, and open() overwrites the pointer without
        // deleting what it pointed to.
        delete screen;
        clock.advance(60000);
    }
}

TEST_P(DashboardScreenTest, AFailedFirstLoadOffersRetryAndALaterOneKeepsTheRows) {
    // Three loads in turn: a failure with nothing to show gives the error view, a success gives
    // one row, and a failure after that must leave the row in place and speak through a notice.
    service.onSequence("GET", kList,
                       {ScriptedResponse::json(500, {{"detail", "down"}}),
                        ScriptedResponse::json(200, {{"items", {conversation(1)}}}),
                        ScriptedResponse::json(500, {{"detail", "down"}})});
    open(GetParam());
    ASSERT_TRUE(waitUntil([&] { return screen->body() == DashboardScreen::Body::failure; }));
    auto list = conversationsProvider.notifier(*container);
    // run() returns only when the refresh has ended, so the body can be checked straight away
    // without polling.
    run(list->refresh());
    EXPECT_EQ(screen->body(), DashboardScreen::Body::list);
    run(list->refresh());
    EXPECT_EQ(screen->body(), DashboardScreen::Body::list) << "rows stay; the failure is a notice";
    EXPECT_EQ(screen->model()->itemCount(), 1);
    EXPECT_TRUE(waitUntil([&] { return !notices().isEmpty(); }));
}

// The list redirected to another host: whatever that host answers is a failed
// first load with Retry, its 401 too (no session of the service's to wait on).
TEST_P(DashboardScreenTest, AnotherOriginsAnswerToTheListIsAFailedLoadWithRetry) {
    // A second service with an origin of its own. It is declared outside the loop because the
    // redirect names its address in all the rounds.
    fake::FakeService elsewhere;
    ScriptedResponse away = ScriptedResponse::text(302, "");
    away.headers = {{"Location", elsewhere.origin() + kList}};
    service.on("GET", kList, away);
    struct Answer {
        const char* name;
        ScriptedResponse response;
    };
    const Answer answers[] = {
        {"401", ScriptedResponse::json(401, {{"error", "Session expired"}})},
        {"a plausible page", ScriptedResponse::json(200, {{"items", {conversation(1)}}})},
        {"403", ScriptedResponse::json(403, {{"error", "Forbidden"}})},
    };
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.name);
        // The provider outlives the page, so without this the second round would start from the
        // first round's failure and not from a first load of its own.
        container->invalidate(conversationsProvider);
        elsewhere.on("GET", kList, answer.response);
        open(GetParam());
        ASSERT_TRUE(waitUntil([&] { return screen->body() == DashboardScreen::Body::failure; }));
        QApplication::processEvents();
        auto* failed = screen->findChild<RecoveryErrorView*>();
        ASSERT_NE(failed, nullptr);
        EXPECT_TRUE(failed->isVisibleTo(&window));
        EXPECT_TRUE(failed->retryButton()->isVisibleTo(&window));
        EXPECT_FALSE(failed->message().isEmpty());
        // This matters most for the round with the plausible page: its one conversation is well
        // formed and came with status 200, yet it must not be listed.
        EXPECT_EQ(screen->model()->itemCount(), 0) << "no row of the other host";
        delete screen;
    }
    // A 401 from the service itself may lead to a session refresh; the one from the other host
    // must not, in any of the rounds.
    EXPECT_EQ(service.count("POST", "/api/v1/auth/refresh"), 0);
}

// With nothing to select (a failed first page, the guide) the list has the
// page to itself: no empty pane beside it. Rows bring the pane back.
TEST_P(DashboardScreenTest, WithNothingToSelectTheListHasThePageToItself) {
    // The limit only tells the suite's two widths apart. It is not the page's own breakpoint: the
    // pane also appears in a window of 840 px, as the last test shows.
    const bool wide = GetParam() >= 1000;
    service.onSequence("GET", kList,
                       {ScriptedResponse::json(500, {{"detail", "down"}}),
                        ScriptedResponse::json(200, {{"items", Json::array()}}),
                        ScriptedResponse::json(200, {{"items", {conversation(1)}}})});
    open(GetParam());
    MasterDetailLayout* layout = screen->masterDetail();
    // Checks that the pane takes no room at all: beyond the form and the hidden pane, the master
    // has to fill the layout's whole rectangle.
    auto alone = [&](const char* when) {
        SCOPED_TRACE(when);
        QApplication::processEvents();
        EXPECT_EQ(layout->form(), MasterDetailLayout::Form::masterAlone);
        EXPECT_FALSE(layout->detailPane()->isVisibleTo(&window));
        EXPECT_EQ(layout->master()->geometry(), layout->rect());
    };
    ASSERT_TRUE(waitUntil([&] { return screen->body() == DashboardScreen::Body::failure; }));
    alone("failed first page");
    auto list = conversationsProvider.notifier(*container);
    // The three answers are used in order, one for the opening and one for each refresh, so the
    // same page goes from the failure to the guide to the list, and the layout has to follow
    // without being opened again.
    run(list->refresh());
    ASSERT_EQ(screen->body(), DashboardScreen::Body::guide);
    alone("guide");
    run(list->refresh());
    ASSERT_EQ(screen->body(), DashboardScreen::Body::list);
    QApplication::processEvents();
    if (wide) {
        EXPECT_EQ(layout->form(), MasterDetailLayout::Form::sideBySide);
        EXPECT_TRUE(layout->detailPane()->isVisibleTo(&window));
        EXPECT_LT(layout->master()->width(), layout->width());
    } else {
        EXPECT_EQ(layout->form(), MasterDetailLayout::Form::masterAlone);
    }
}

TEST_P(DashboardScreenTest, SearchTakesTheListsPlaceAndOneBurstAsksOnce) {
    auto search = openSearch();
    ASSERT_FALSE(::testing::Test::HasFailure());
    // The three changes come without the event loop running in between, as fast typing would, and
    // have to end in a single request.
    for (const char* typed : {"d", "de", "den"})
        search->setFullTextQuery(QString::fromLatin1(typed));
    ASSERT_TRUE(waitUntil([&] { return screen->body() == DashboardScreen::Body::search; }));
    ASSERT_TRUE(
        waitUntil([&] { return service.count("GET", "/api/v1/me/conversations/search") >= 1; }, 3000));
    // The wait before this ends at the first request, so the pause gives a request for one of the
    // earlier letters time to show up before the count is checked.
    QTest::qWait(400);
    EXPECT_EQ(service.count("GET", "/api/v1/me/conversations/search"), 1);
    QTest::keyClick(screen, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return screen->body() == DashboardScreen::Body::list; }));
}

// The selected conversation in the wide window's pane shows one close
// control, the pane's: no back arrow of its own that would do the same (or
// nothing).
TEST_P(DashboardScreenTest, TheConversationPaneHasOneCloseControl) {
    if (GetParam() < 1000)
        GTEST_SKIP() << "one pane at a time";
    // The pane gets its content from the registered builder; without one a row opens its own page
    // instead.
    registerConversationDetailScreen();
    serveConversations(3);
    service.on("GET", "/api/v1/me/conversations/c0", ScriptedResponse::json(200, conversation(0)));
    service.on("GET", "/api/v1/me/conversations/c0/actions", ScriptedResponse::json(200, Json::array()));
    open(GetParam());
    ASSERT_TRUE(listed(3));
    // No row is tapped: in a wide window the page selects the first conversation by itself, so it
    // is c0 whose record and actions are served above.
    ASSERT_TRUE(waitUntil([&] { return screen->masterDetail()->detail() != nullptr; }));
    QApplication::processEvents();
    QWidget* pane = screen->masterDetail()->detailPane();
    // The detail has built its header once its record is in.
    waitUntil([&] { return pane->findChildren<QWidget*>(QStringLiteral("header.back")).size() > 0; }, 1000);
    // The wait before this may run out without harm, since a detail that has no back arrow at all
    // is a good result too. Only controls that would be seen count, so a back arrow that exists
    // but is hidden adds nothing.
    int closes = 0;
    for (QWidget* w : pane->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (w->isVisibleTo(&window) &&
            (name == QLatin1String("masterDetail.close") || name == QLatin1String("header.back")))
            ++closes;
    }
    EXPECT_EQ(closes, 1);
    ASSERT_NE(screen->masterDetail()->closeButton(), nullptr);
    EXPECT_TRUE(screen->masterDetail()->closeButton()->isVisibleTo(&window));
}

// Beside the pane of a small window the list is a narrow column: a caller
// known only by number and the time read whole on the row's second line
// (a number and a date with its year that need the column's narrow sides).
TEST_P(DashboardScreenTest, TheNarrowColumnBesideThePaneKeepsACallersNumberAndTimeWhole) {
    if (GetParam() < 1000)
        GTEST_SKIP() << "one pane at a time";
    registerConversationDetailScreen();
    Json first = conversation(0);
    // No contact goes with this number, so the row has to show the number itself, and the date
    // lies in an earlier year than the other rows, which makes its text longer.
    first["Actor"] = "+86101234567890";
    first["CreatedAt"] = "2024-03-15T10:00:00Z";
    service.on("GET", kList, ScriptedResponse::json(200, {{"items", Json::array({first, conversation(1)})}}));
    service.on("GET", "/api/v1/me/conversations/c0", ScriptedResponse::json(200, first));
    service.on("GET", "/api/v1/me/conversations/c0/actions", ScriptedResponse::json(200, Json::array()));
    // The width is fixed and doesn't come from the parameter: the narrow run is skipped above, so
    // this happens once, in a window just wide enough to leave the list a narrow column.
    open(840);
    ASSERT_TRUE(listed(2));
    ASSERT_TRUE(waitUntil([&] { return screen->masterDetail()->detail() != nullptr; }))
        << rows()->viewport()->width();
    lists_testing::settle();
    QWidget* port = rows()->viewport();
    ASSERT_LT(port->width(), 360) << "a narrow column beside the pane";
    // The expected text comes from the page's own formatter, so the check doesn't depend on the
    // language or on today's date.
    const QString time = formatRelativeListTime(
        rows(),
        QDateTime::fromString(QString::fromStdString(first["CreatedAt"].get<std::string>()), Qt::ISODate));
    bool number = false;
    bool when = false;
    QStringList painted;
    // The check reads the text as it was painted, because the model's data would be whole even
    // where the row cuts it. The runs are also collected for the failure message.
    for (const testing::PaintedRun& run : testing::paintedRuns(port)) {
        painted << run.text;
        // Its every digit in one run, uncut, grouped or not as the room allows.
        number = number || (PhoneNumberService::digitsOf(run.text) == QLatin1String("86101234567890") &&
                            !run.text.contains(QChar(0x2026)));
        // U+2026 is the ellipsis that shortened text ends with. A run that has one doesn't count,
        // for the number or for the time, even if the part looked for is still whole.
        when = when || (run.text.contains(time) && !run.text.contains(QChar(0x2026)));
    }
    EXPECT_TRUE(number && when) << port->width()
                                << " px: " << painted.join(QStringLiteral(" | ")).toStdString();
}

// 390 is below the 600 px at which the header leaves its compact form, and 1280 is above the 1000
// px from which these tests expect two panes. A width between the two limits would need the
// expectations that compare with 1000 looked at again.
INSTANTIATE_TEST_SUITE_P(Widths, DashboardScreenTest, ::testing::Values(390, 1280));

} // namespace
} // namespace velquin
