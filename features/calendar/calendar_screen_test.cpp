// The calendar page against the stand-in service, compact and wide, by
// mouse and by keyboard, left to right and right to left.
#include "features/calendar/calendar_screen.h"

#include "core/adaptive/master_detail_layout.h"
#include "core/adaptive/media_data.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "features/calendar/calendar_layout.h"
#include "features/calendar/calendar_state.h"
#include "features/calendar/calendar_timeline.h"
#include "features/calendar/calendar_view.h"
#include "features/calendar/calendars_state.h"
#include "features/calendar/day_items_panel.h"
#include "features/calendar/month_view.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/conversations/activity_header.h"
#include "features/conversations/activity_screen.h"
#include "features/dashboard/actions_screen.h"
#include "features/dashboard/selected_action_provider.h"
#include "l10n/app_localizations.h"
#include "tools/testing/painted_ink.h"
#include "tools/testing/screen_rules.h"
#include "tools/testing/time_zone_override.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using testing::waitUntil;

// Both paths are answered by the handlers below, and the tests read the recorded requests back by
// the same constants. A changed path must therefore change here once, or the counts silently fall
// to zero.
const char* kEvents = "/api/v1/me/events/search";
const char* kActions = "/api/v1/me/actions/search";

// Events of January and April 2026 as the service lists them for a range.
ScriptedResponse eventsFor(const RecordedRequest& r) {
    // A request without date_from reads as an empty string and so falls through to the empty list.
    // rfind with position 0 is a prefix test: "2026-01-01" matches, "2025-12-29" does not. The
    // status is 200 either way, so an empty month looks like a successful load, not a failure.
    const std::string from = r.queryValue("date_from").value_or("");
    Json items = Json::array();
    if (from.rfind("2026-01", 0) == 0) {
        // 09:00 UTC is 10:00 in Berlin in winter, so this block runs from 10:00 to 11:00 in the
        // day view. The location matters too: "Main St" holds the letters "in", which is how the
        // month search finds an item whose title lacks them.
        items.push_back({{"event_id", "e1"},
                         {"title", "Dentist"},
                         {"start_time", "2026-01-15T09:00:00Z"},
                         {"duration_minutes", 60},
                         {"category", "Work"},
                         {"location", "Main St"}});
        // Runs from 10:30 to 11:30 in Berlin and so overlaps the dentist by half an hour. The day
        // view test needs that overlap to get two half-width columns; moving either event apart
        // breaks it.
        items.push_back({{"event_id", "e2"},
                         {"title", "Lunch"},
                         {"start_time", "2026-01-15T09:30:00Z"},
                         {"duration_minutes", 60},
                         {"category", "Home"}});
        // The one item of 20 January, in the calendar served as not visible. Its title also
        // contains "in", so its absence from the dots and from the search results shows that the
        // visibility filter works, not that the text failed to match.
        items.push_back({{"event_id", "e3"},
                         {"title", "Secret meeting"},
                         {"start_time", "2026-01-20T10:00:00Z"},
                         {"duration_minutes", 30},
                         {"category", "Hidden"}});
    }
    return ScriptedResponse::json(200, {{"items", items}});
}

// Gives January a single open action in the Work calendar, the same one as the dentist. Day 15
// thus has three items but two dot colours. The query key differs from the events' one: the range
// start arrives as due_date_from.
ScriptedResponse actionsFor(const RecordedRequest& r) {
    const std::string from = r.queryValue("due_date_from").value_or("");
    Json items = Json::array();
    if (from.rfind("2026-01", 0) == 0)
        items.push_back({{"action_item_id", "a1"},
                         {"title", "Send invoice"},
                         {"due_date", "2026-01-15T10:00:00Z"},
                         {"status", "open"},
                         {"category", "Work"}});
    return ScriptedResponse::json(200, {{"items", items}});
}

// Fixture that puts the calendar page in the test window over scripted service replies. The
// parameter is the window width: TEST_P cases read it with GetParam, while TEST_F cases share the
// fixture, pass a width of their own and must not call GetParam. Whichever way a test starts, it
// usually loads the page through open(), acts on the widgets or the notifier, lets events run with
// settle() or waitUntil, then checks the widgets, the shared state and the recorded requests.
class CalendarScreenTest : public testing::ScreenFlowTest, public ::testing::WithParamInterface<int> {
protected:
    // A member, so it is in place before SetUp runs and until after TearDown. Expected times such
    // as "Dentist, 10:00" depend on it, since the service data is in UTC.
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    // Becomes null by itself when the widget is destroyed through its parent, which keeps the
    // delete in TearDown from running on a dead object.
    QPointer<CalendarScreen> screen;

    void SetUp() override {
        ScreenFlowTest::SetUp();
        serveProfile({{"id", "u1"}, {"name", "Ada"}, {"email", "ada@example.com"}});
        // The two searches need handlers because the reply depends on the requested range. The
        // other paths get one fixed reply through on().
        service.onHandler("GET", kEvents, eventsFor);
        service.onHandler("GET", kActions, actionsFor);
        serveCalendars(false);
        // An empty general action list by default, so no item from it gets in the way of the
        // calendar's own. The test with the Outcomes page serves a quote here instead.
        service.on("GET", "/api/v1/me/actions", ScriptedResponse::json(200, {{"items", Json::array()}}));
    }
    void TearDown() override {
        // The page goes before the base class tears down, because it is a child of the window and
        // works with the providers of the container. Deleting a null pointer does nothing, so
        // tests that never set it need no special case.
        delete screen;
        ScreenFlowTest::TearDown();
    }
    // The reply is a bare array, unlike the searches, which wrap theirs in "items". Work and Home
    // leave out "visible" and the tests expect them shown; Hidden states it outright and has no
    // colour. The names must equal the "category" values of the items, as that is what ties an
    // item to its calendar.
    void serveCalendars(bool hiddenVisible) {
        service.on(
            "GET", "/api/v1/me/calendars",
            ScriptedResponse::json(200, Json::array({{{"name", "Work"}, {"color", "#4285F4"}},
                                                     {{"name", "Home"}, {"color", "#0F9D58"}},
                                                     {{"name", "Hidden"}, {"visible", hiddenVisible}}})));
    }
    // Sizes the window and the view before the page is created, so that the page is built at the
    // width under test. ensureBuilt() then builds the content, and the wait holds until both the
    // month and the calendars have loaded. Tests can read the dots and the agenda right after the
    // return.
    CalendarScreen* open(int width) {
        window.resize(width, 800);
        view->setGeometry(window.rect());
        QApplication::processEvents();
        screen = new CalendarScreen;
        screen->setParent(&window);
        screen->setGeometry(window.rect());
        screen->show();
        screen->ensureBuilt();
        // EXPECT rather than ASSERT, because a function that returns a value cannot use the ASSERT
        // macros. The month data is tested for null before it is read. The calendars are awaited
        // as well, since colours and visibility come from them and would otherwise be missing from
        // the first checks.
        EXPECT_TRUE(waitUntil([&] {
            const CalendarState& s = notifier()->state();
            return s.currentMonthData() && !s.currentMonthData()->isLoading &&
                   !calendars()->state().isLoading;
        }));
        settle();
        return screen;
    }
    // Ten rounds of event handling with a millisecond between them, so that work queued by one
    // handler, and the work that one queues in turn, gets to run. It promises no particular
    // result; where a reply must have arrived, tests use waitUntil with a condition.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QTest::qWait(1);
        }
    }
    std::shared_ptr<CalendarNotifier> notifier() { return calendarProvider.notifier(*container); }
    std::shared_ptr<CalendarsNotifier> calendars() { return calendarsProvider.notifier(*container); }
    CalendarView* calendarView() { return screen->view(); }
    // Counts the event searches recorded since the last clearRequests() whose range starts with
    // the given text, for example "2026-03" for any day of March. A request without date_from does
    // not count for a month prefix.
    int eventLoadsFrom(const char* prefix) {
        int n = 0;
        for (const RecordedRequest& r : service.requests("GET", kEvents))
            n += r.queryValue("date_from").value_or("").rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // Flattens the list to text in display order. Day headings get a leading "# ", so a test can
    // tell a heading from an item and check both in one comparison.
    QStringList agendaTitles(CalendarAgendaList* list) {
        QStringList out;
        for (const AgendaEntry& e : list->entries())
            out << (e.heading ? QStringLiteral("# ") + *e.heading : e.item.title);
        return out;
    }
};

// Every TEST_P below runs twice, once at a phone width and once at a desktop width. Tests that
// branch on the width compare against 600 or 1000, and both values fall clearly on one side of
// either limit.
INSTANTIATE_TEST_SUITE_P(Widths, CalendarScreenTest, ::testing::Values(390, 1280));

// Takes 15 January 2026 as today, the day on which the scripted items fall, so the page opens with
// that day selected and its agenda filled.
TEST_P(CalendarScreenTest, MonthWithDotsAgendaAndSteps) {
    open(GetParam());
    CalendarView* v = calendarView();
    EXPECT_EQ(v->content(), CalendarView::Content::month);
    MonthView* month = v->monthView();
    EXPECT_EQ(month->hits().size(), 31u);
    // Day 15: the two calendars' colours once each; day 20's only item is hidden.
    EXPECT_EQ(month->dots(15), (std::vector<QColor>{QColor("#4285F4"), QColor("#0F9D58")}));
    EXPECT_TRUE(month->dots(20).empty());
    EXPECT_EQ(v->dayItems()->headingText(), QStringLiteral("Today"));
    EXPECT_EQ(v->dayItems()->body(), DayItemsPanel::Body::items);
    // The day's list puts the invoice after the two events, while the month search tested further
    // down puts it before the dentist. The two orders are separate expectations.
    EXPECT_EQ(agendaTitles(v->dayItems()->list()), (QStringList{"Dentist", "Lunch", "Send invoice"}));
    // The list that takes the keyboard is named by its day.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(v->dayItems()->list())->text(QAccessible::Name),
              QStringLiteral("Today"));
    EXPECT_EQ(v->monthCompact(), false);
    EXPECT_EQ(v->selector()->title(), QStringLiteral("January 2026"));
    // The accessible child of a cell names its date and count.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(month);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->childCount(), 31);
    // Children count from 0, so child 14 is the 15th. The three items are the dentist, lunch and
    // the invoice; the count covers events and actions together.
    EXPECT_EQ(iface->child(14)->text(QAccessible::Name),
              QStringLiteral("Today, Thursday, January 15, 2026, 3 items"));

    QTest::mouseClick(v->selector()->nextButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return eventLoadsFrom("2026-02") == 1; }));
    EXPECT_EQ(v->selector()->title(), QStringLiteral("February 2026"));
    // Stepping the month moves the selected day along with it: the panel's heading now names a day
    // of February and no longer says "Today".
    EXPECT_EQ(v->dayItems()->headingText().contains(QStringLiteral("February")), true);
}

// Choosing an empty day leaves the grid where it stood: the weekdays are
// painted in the same place, no band opens above them.
TEST_P(CalendarScreenTest, AnEmptyDayLeavesTheGridInPlace) {
    open(GetParam());
    CalendarView* v = calendarView();
    MonthView* month = v->monthView();
    ASSERT_EQ(v->dayItems()->body(), DayItemsPanel::Body::items);
    // The position is taken in window coordinates because the picture is grabbed from the window.
    // Measured against its own parent, the grid could seem to stay while the parent moved.
    const QRect grid(month->mapTo(&window, QPoint(0, 0)), month->size());
    // The top 24 pixels of the grid, where the weekday names are painted. Both pictures use this
    // same rectangle, so a shift of the grid, or a band opening above it, changes the pixels.
    const QRect weekdays(grid.topLeft(), QSize(grid.width(), 24));
    const QImage before = window.grab(weekdays).toImage();
    // The 5th has no items in the scripted data, which turns the panel from its list to its empty
    // state. That change of height is what could push the grid.
    QTest::mouseClick(month, Qt::LeftButton, {}, month->cellRect(5).center().toPoint());
    settle();
    ASSERT_EQ(v->dayItems()->body(), DayItemsPanel::Body::empty);
    EXPECT_EQ(month->mapTo(&window, QPoint(0, 0)), grid.topLeft()) << "the grid stays";
    const QImage after = window.grab(weekdays).toImage();
    EXPECT_EQ(after, before) << "the weekdays painted where they were";
}

// The week of 29 March to 4 April touches two months. The January requests are cleared first; 30
// March is selected in the month view, then the week view needs April too, and moving to 2 April
// makes April the selected month. None of these steps may ask for a month a second time.
TEST_P(CalendarScreenTest, WeekAcrossTwoMonthsAsksForEachOnce) {
    open(GetParam());
    service.clearRequests();
    notifier()->selectDate(QDate(2026, 3, 30).startOfDay());
    notifier()->setViewMode(CalendarViewMode::week);
    settle();
    notifier()->selectDate(QDate(2026, 4, 2).startOfDay());
    settle();
    EXPECT_TRUE(waitUntil([&] { return !notifier()->state().isLoading; }));
    // Runs events once more after loading has ended, so that a repeated request would have time to
    // appear in the counts below.
    settle();
    EXPECT_EQ(eventLoadsFrom("2026-03"), 1);
    EXPECT_EQ(eventLoadsFrom("2026-04"), 1);
    CalendarTimelineView* week = calendarView()->timeline(CalendarView::Content::week);
    ASSERT_NE(week, nullptr);
    EXPECT_EQ(calendarView()->content(), CalendarView::Content::week);
    // Seven columns must exist before front() and back() are read. Berlin also changes to summer
    // time on 29 March 2026, so the first column is a day of 23 hours.
    ASSERT_EQ(week->inputs().columns.size(), 7u);
    // English weeks start on Sunday: 29 March to 4 April.
    EXPECT_EQ(week->inputs().columns.front().date, QDate(2026, 3, 29));
    EXPECT_EQ(week->inputs().columns.back().date, QDate(2026, 4, 4));
    // Page Down from the week steps to the next week's start.
    week->canvas()->setFocus();
    QTest::keyClick(week->canvas(), Qt::Key_PageDown);
    // From Thursday 2 April the step goes to Sunday 5 April, the start of the next week, and not
    // seven days on to the 9th.
    EXPECT_EQ(notifier()->state().selectedDate.date(), QDate(2026, 4, 5));
}

TEST_F(CalendarScreenTest, FilterBadgeShortcutTintAndReload) {
    open(1280);
    ActivityHeader* header = screen->header();
    ASSERT_NE(header->tool(QStringLiteral("activity.shortcut")), nullptr);
    // Active because one calendar, Hidden, is not shown. The badge in the next check counts the
    // category filter instead and stays at 0, so the two marks are independent.
    EXPECT_TRUE(header->tool(QStringLiteral("activity.shortcut"))->isActive());
    EXPECT_EQ(header->tool(QStringLiteral("activity.filter"))->badge(), 0);

    // Clears the loads made while opening, so the first request found later is the one that the
    // filter choice caused.
    service.clearRequests();
    screen->showFilter();
    AppListTile* work = nullptr;
    // The sheet and its rows may appear some rounds of events later, so each round looks again.
    // With no modal yet, an empty list is searched and the wait goes on.
    ASSERT_TRUE(waitUntil([&] {
        QWidget* modal = view->currentModal();
        for (AppListTile* t : modal ? modal->findChildren<AppListTile*>() : QList<AppListTile*>{})
            if (t->params().title == QLatin1String("Work"))
                work = t;
        return work != nullptr;
    }));
    QTest::mouseClick(work, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return notifier()->state().category == QStringLiteral("Work"); }));
    EXPECT_EQ(header->tool(QStringLiteral("activity.filter"))->badge(), 1);
    ASSERT_TRUE(waitUntil([&] { return !service.requests("GET", kEvents).empty(); }));
    // The chosen calendar is sent to the service as a query value. The filter therefore loads
    // again and does not merely hide items already held.
    EXPECT_EQ(service.requests("GET", kEvents).front().queryValue("category"), "Work");

    // Showing every calendar again removes the tint.
    service.on("PATCH", "/api/v1/me/calendars/Hidden", ScriptedResponse::json(200, Json::object()));
    // run() drives the call until it is finished; the PATCH reply above must be registered before
    // it. With Hidden shown, no calendar is left out and the shortcut loses its active look.
    testing::run(calendars()->toggleVisibility(QStringLiteral("Hidden")));
    settle();
    EXPECT_FALSE(header->tool(QStringLiteral("activity.shortcut"))->isActive());
}

TEST_P(CalendarScreenTest, MonthSearchHeadingsAndNoResults) {
    open(GetParam());
    screen->toggleSearch();
    QLineEdit* field = screen->searchField();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasFocus());
    // Typed with leading blanks and in capitals on purpose: the match has to trim the text and
    // ignore case to find "invoice" and "Main St".
    QTest::keyClicks(field, QStringLiteral("  IN"));
    CalendarView* v = calendarView();
    EXPECT_EQ(v->content(), CalendarView::Content::search);
    // The invoice (due at the day's start) and the dentist in Main St match; the
    // hidden calendar's meeting does not.
    const QStringList titles = agendaTitles(v->searchList());
    // One heading and two items, all on the 15th. The size is asserted first because the next line
    // reads titles[0].
    ASSERT_EQ(titles.size(), 3);
    EXPECT_TRUE(titles[0].startsWith(QStringLiteral("# Thursday")));
    EXPECT_EQ(titles.mid(1), (QStringList{"Send invoice", "Dentist"}));

    field->clear();
    // The trailing blank must not reach the message, which quotes the bare word “Zebra”.
    QTest::keyClicks(field, QStringLiteral("Zebra "));
    settle();
    EmptyState* empty = nullptr;
    // The search body may hold more than one empty state, so the one that would show is picked.
    // isVisibleTo asks about the widgets up to the view and does not need the window itself to be
    // on screen.
    for (EmptyState* e : v->searchBody()->findChildren<EmptyState*>())
        if (e->isVisibleTo(v))
            empty = e;
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("No results for “Zebra” in January 2026"));

    // Escape closes the search and clears it.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(screen->searchOpen());
    EXPECT_EQ(v->content(), CalendarView::Content::month);
    screen->toggleSearch();
    // The field is fetched anew instead of using the earlier pointer: the page holds it through a
    // QPointer, so the old one may be gone after the close.
    EXPECT_TRUE(screen->searchField()->text().isEmpty());
}

// However the search closes (Escape in its field, or Search pressed again),
// the keyboard goes back to Search where the header shows it, else to the
// calendar: never nowhere.
TEST_P(CalendarScreenTest, ClosingTheSearchLeavesTheKeyboardOnSearch) {
    window.show();
    window.activateWindow();
    // Qt reports a focus widget only for an active window, so the focus checks below would fail
    // for the wrong reason without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    open(GetParam());
    const bool wide = GetParam() > 600;
    // Both ways of closing run on the same page, one after the other, so the second round also
    // shows that the search can be opened again after Escape.
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Search again");
        screen->toggleSearch();
        QLineEdit* field = screen->searchField();
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->hasFocus());
        if (byEscape)
            QTest::keyClick(field, Qt::Key_Escape);
        else
            screen->toggleSearch();
        settle();
        ASSERT_FALSE(screen->searchOpen());
        QWidget* focused = QApplication::focusWidget();
        // Covers three ways of losing the keyboard: no focus widget at all, a hidden one such as
        // the closed field, and one outside the page. At the compact width this is the whole
        // demand; at the wide one it must also be the Search button.
        ASSERT_TRUE(focused && focused->isVisible() && screen->isAncestorOf(focused))
            << (focused ? focused->metaObject()->className() : "nothing");
        if (wide) {
            EXPECT_EQ(focused->objectName(), QStringLiteral("activity.search"));
        }
    }
}

TEST_P(CalendarScreenTest, ItemOpensInThePaneWhenWideAndInASheetWhenCompact) {
    open(GetParam());
    const bool wide = GetParam() >= 1000;
    CalendarAgendaList* agenda = calendarView()->dayItems()->list();
    // Keyboard: focus the agenda, Tab to the first row, Enter opens it.
    agenda->setFocus(Qt::TabFocusReason);
    // Focus that arrives by Tab lands on row 0, the dentist, so Enter opens e1.
    EXPECT_EQ(agenda->focusedHit(), 0);
    QTest::keyClick(agenda, Qt::Key_Return);
    settle();
    if (wide) {
        const std::optional<ActionResponse> selected = container->read(selectedActionProvider);
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->id, QStringLiteral("e1"));
        ASSERT_NE(screen->masterDetail()->detail(), nullptr);
        EXPECT_EQ(screen->masterDetail()->detail()->objectName(), QStringLiteral("event-detail-e1"));
        // The event editor shows its own close, painted in the pane; the
        // layout offers none.
        QWidget* layoutClose = screen->masterDetail()->closeButton();
        // The layout's button may not exist at all, so null passes as well as hidden. Two visible
        // close buttons in one pane would fail here.
        EXPECT_TRUE(!layoutClose || !layoutClose->isVisible());
        auto* editorClose = screen->masterDetail()->detail()->findChild<QAbstractButton*>(
            QStringLiteral("calendar.event.close"));
        ASSERT_NE(editorClose, nullptr);
        ASSERT_TRUE(editorClose->isVisible()) << "the pane has a visible way to close it";
        EXPECT_GT(testing::paintedInk(editorClose).contrast, 3.0);
        // The band at the pane's bottom, where the floating button stands,
        // holds no field or control: nothing is painted there.
        auto* pane = qobject_cast<QAbstractScrollArea*>(screen->masterDetail()->detail());
        ASSERT_NE(pane, nullptr);
        // The height kept free at the bottom of the pane. It must be above zero, or the band
        // grabbed next would be empty and the check would prove nothing.
        const int clearance = static_cast<int>(MasterDetailLayout::paneBottomClearance(pane));
        ASSERT_GT(clearance, 0);
        const QImage band =
            pane->grab(QRect(0, pane->height() - clearance, pane->width(), clearance)).toImage();
        // The top left pixel of the band serves as the background. A pixel counts as painted when
        // its lightness, on a scale of 0 to 255, differs by more than 24, so faint shading passes
        // while text or a border is caught.
        const QColor ground = band.pixelColor(0, 0);
        int inked = 0;
        for (int y = 0; y < band.height(); ++y)
            for (int x = 0; x < band.width(); ++x)
                inked += std::abs(band.pixelColor(x, y).lightness() - ground.lightness()) > 24 ? 1 : 0;
        EXPECT_EQ(inked, 0) << "no field under the floating button";
        editorClose->click();
        settle();
        EXPECT_FALSE(container->read(selectedActionProvider)) << "its close clears the selection";
        EXPECT_EQ(screen->masterDetail()->detail(), nullptr);
        // An action gets the layout's close.
        agenda->setFocus(Qt::TabFocusReason);
        // Row 2 is the invoice, after the dentist at 0 and lunch at 1.
        agenda->setFocusedHit(2);
        QTest::keyClick(agenda, Qt::Key_Return);
        settle();
        EXPECT_EQ(screen->masterDetail()->detail()->objectName(), QStringLiteral("action-detail-a1"));
        EXPECT_TRUE(screen->masterDetail()->closeButton()->isVisibleTo(screen->masterDetail()));
    } else {
        // In the compact form the item goes to a modal and the shared selection stays empty, so
        // nothing is left selected for a pane.
        EXPECT_FALSE(container->read(selectedActionProvider));
        EXPECT_TRUE(waitUntil([&] { return view->currentModal() != nullptr; }));
    }
}

TEST_F(CalendarScreenTest, NarrowingDropsTheSelectedMarkAtOnceAndWideningRestoresIt) {
    // As the program's window does: its metrics follow its size.
    installWindowMetrics(&window);
    open(1280);
    CalendarAgendaList* agenda = calendarView()->dayItems()->list();
    agenda->setFocus(Qt::TabFocusReason);
    QTest::keyClick(agenda, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return container->read(selectedActionProvider).has_value(); }));
    // Reads the list afresh on every call, since its hits change as it is laid out again. The
    // labels are collected so that the same row can be recognised after widening.
    auto marked = [&] {
        QStringList ids;
        for (const CalendarHit& h : calendarView()->dayItems()->list()->hits())
            if (h.selected)
                ids << h.label;
        return ids;
    };
    ASSERT_EQ(marked().size(), 1);
    const QString mark = marked().front();
    // Only the window changes: no item, selection or month update follows.
    window.resize(390, 800);
    // The view and the page have no layout that follows the window here, so their sizes are set by
    // hand after each resize.
    view->setGeometry(window.rect());
    screen->setGeometry(window.rect());
    EXPECT_TRUE(waitUntil([&] { return marked().isEmpty(); }));
    // Narrowing takes away the mark but keeps the selection itself. That is why widening can bring
    // back the same mark without the user choosing again.
    ASSERT_TRUE(container->read(selectedActionProvider));
    EXPECT_EQ(container->read(selectedActionProvider)->id, QStringLiteral("e1"));
    window.resize(1280, 800);
    view->setGeometry(window.rect());
    screen->setGeometry(window.rect());
    EXPECT_TRUE(waitUntil([&] { return marked() == QStringList{mark}; }));
}

TEST_F(CalendarScreenTest, RefusedToggleIsUndoneEverywhere) {
    open(1280);
    // The save is refused, so the new status can last only until this reply arrives.
    service.on("PUT", "/api/v1/me/actions/a1", ScriptedResponse::json(500, {{"error", "down"}}));
    CalendarAgendaList* agenda = calendarView()->dayItems()->list();
    agenda->setFocus(Qt::TabFocusReason);
    agenda->setFocusedHit(2);
    QTest::keyClick(agenda, Qt::Key_Space);
    // Reads the status from the notifier's state, not from the row. An empty text means that the
    // action is missing from the selected day or has no status.
    auto statusOfA1 = [&] {
        for (const CalendarItem& i : notifier()->state().selectedDayItems())
            if (i.id == QLatin1String("a1"))
                return i.status.value_or(QString());
        return QString();
    };
    // Checked before any events are run: the status changes at once, ahead of the service's
    // answer. The wait after it then sees it return to "open". A settle() between the two could
    // let the refusal through and miss the first state.
    EXPECT_EQ(statusOfA1(), QStringLiteral("completed"));
    EXPECT_TRUE(waitUntil([&] { return statusOfA1() == QLatin1String("open"); }));
    const auto puts = service.requests("PUT", "/api/v1/me/actions/a1");
    // Exactly one PUT: undoing the change is local, with no second request to set the status back
    // and no retry.
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_NE(puts.front().body.find("completed"), std::string::npos);
    // An event's Space does nothing.
    agenda->setFocusedHit(0);
    QTest::keyClick(agenda, Qt::Key_Space);
    settle();
    EXPECT_EQ(service.requests("PUT", "/api/v1/me/actions/e1").size(), 0u);
}

// A month grid is one stop: Tab enters it ringed all round and named by its
// month, the arrows move the day, the next Tab leaves it.
TEST_F(CalendarScreenTest, TheMonthGridIsOneTabStopRingedAndNamedByItsMonth) {
    open(1280);
    MonthView* month = calendarView()->monthView();
    ASSERT_FALSE(month->hasFocus());
    const testing::KeyboardRing k = testing::keyboardRing(&window, month);
    ASSERT_TRUE(k.held);
    EXPECT_GE(k.ring.contrast, testing::kMinRingContrast) << k.sides();
    month->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(month)->text(QAccessible::Name),
              QStringLiteral("January 2026"));
    // Entering the grid puts the focus on the selected day, the 15th, and not on the 1st.
    EXPECT_EQ(month->focusedDate(), QDate(2026, 1, 15));
    QTest::keyClick(month, Qt::Key_Right);
    EXPECT_EQ(month->focusedDate(), QDate(2026, 1, 16));
    QTest::keyClick(month, Qt::Key_Tab);
    EXPECT_FALSE(month->hasFocus()) << "Tab leaves the grid, not the day";
    month->setFocus(Qt::TabFocusReason);
    // Focus was put back first because the Tab before had moved it out; Shift+Tab is then tried
    // from inside the grid.
    QTest::keyClick(month, Qt::Key_Backtab);
    EXPECT_FALSE(month->hasFocus()) << "and so does Shift+Tab";

    QTest::mouseClick(calendarView()->selector()->nextButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] {
        return QAccessible::queryAccessibleInterface(month)->text(QAccessible::Name) ==
               QStringLiteral("February 2026");
    }));
}

TEST_F(CalendarScreenTest, KeyboardInGridDayAndScheduleAndRightToLeft) {
    open(1280);
    CalendarView* v = calendarView();
    MonthView* month = v->monthView();
    month->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(month->focusedDate(), QDate(2026, 1, 15));
    QTest::keyClick(month, Qt::Key_Right);
    QTest::keyClick(month, Qt::Key_Down);
    // Right adds one day and Down a week: 15 + 1 + 7 = 23. The arrows move the focus alone, and
    // Return then makes that day the selected one.
    EXPECT_EQ(month->focusedDate(), QDate(2026, 1, 23));
    QTest::keyClick(month, Qt::Key_Return);
    EXPECT_EQ(notifier()->state().selectedDate.date(), QDate(2026, 1, 23));
    QTest::keyClick(month, Qt::Key_PageUp);
    // Page Up keeps the day of the month and goes back one month, here across the turn of the
    // year.
    EXPECT_EQ(notifier()->state().selectedDate.date(), QDate(2025, 12, 23));
    // Back to the day that has items, since the day view checks need its blocks.
    notifier()->selectDate(QDate(2026, 1, 15).startOfDay());

    // The day view: Tab walks the blocks in time order, Enter opens one.
    notifier()->setViewMode(CalendarViewMode::day);
    settle();
    CalendarTimelineView* day = v->timeline(CalendarView::Content::day);
    ASSERT_EQ(v->content(), CalendarView::Content::day);
    TimelineCanvas* canvas = day->canvas();
    // Two blocks, not three: the invoice is not on the canvas but in the band above, which is
    // checked further down.
    ASSERT_EQ(canvas->hits().size(), 2u);
    EXPECT_TRUE(canvas->hitLabel(0).startsWith(QStringLiteral("Dentist, 10:00")));
    // Overlapping: two half columns.
    EXPECT_DOUBLE_EQ(canvas->blocks()[0].width, canvas->blocks()[1].width);
    EXPECT_LT(canvas->blocks()[0].x, canvas->blocks()[1].x);
    canvas->setFocus(Qt::TabFocusReason);
    QTest::keyClick(canvas, Qt::Key_Tab);
    // Focus starts on block 0 and one Tab moves to block 1. Inside the canvas Tab goes from block
    // to block, unlike in the month grid, where it leaves at once.
    EXPECT_EQ(canvas->focusedHit(), 1);
    QTest::keyClick(canvas, Qt::Key_Return);
    ASSERT_TRUE(container->read(selectedActionProvider));
    EXPECT_EQ(container->read(selectedActionProvider)->id, QStringLiteral("e2"));
    // The all-day action sits in the band with its own heading.
    EXPECT_GT(day->band()->contentHeight(), 0);
    // Left and Right step the day; mirrored in right to left.
    QTest::keyClick(canvas, Qt::Key_Right);
    EXPECT_EQ(notifier()->state().selectedDate.date(), QDate(2026, 1, 16));
    screen->setLayoutDirection(Qt::RightToLeft);
    settle();
    QTest::keyClick(canvas, Qt::Key_Right);
    // The same key now goes back a day, from the 16th to the 15th, which also restores the day
    // with blocks for the geometry checks.
    EXPECT_EQ(notifier()->state().selectedDate.date(), QDate(2026, 1, 15));
    settle();
    // Mirrored: the gutter on the right, blocks from the right.
    EXPECT_GT(canvas->blockRect(0).right(), canvas->width() / 2.0);
    // 1 and 2 January 2026 are a Thursday and a Friday in the same row, so mirroring must place
    // the 1st to the right of the 2nd.
    EXPECT_GT(month->cellRect(1).x(), month->cellRect(2).x());

    // Side by side: a column per visible calendar, none for the hidden one.
    screen->setLayoutDirection(Qt::LeftToRight);
    notifier()->setLayout(CalendarLayout::schedule);
    settle();
    ASSERT_EQ(v->content(), CalendarView::Content::schedule);
    CalendarTimelineView* schedule = v->timeline(CalendarView::Content::schedule);
    QStringList labels;
    for (const TimelineColumn& c : schedule->inputs().columns)
        labels << c.label;
    // Home comes before Work although the service lists Work first, so the columns do not follow
    // the order of the reply.
    EXPECT_EQ(labels, (QStringList{"Home", "Work"}));
}

// The activity area builds only the calendar page for "/calendar".
TEST_F(CalendarScreenTest, ActivityAreaBuildsOnlyTheCalendarPage) {
    registerActivityScreens();
    registerCalendarScreen();
    window.resize(1280, 800);
    // The first input is the index of the page: 2 is the calendar and 1 the Outcomes page. The
    // null checks below show that the other pages are not built until they are needed.
    auto* activity = new ActivityScreen(ActivityDestinationInputs{2, std::nullopt, std::nullopt});
    activity->setParent(&window);
    activity->setGeometry(window.rect());
    activity->show();
    activity->ensureBuilt();
    settle();
    EXPECT_NE(qobject_cast<CalendarScreen*>(activity->page(2)), nullptr);
    EXPECT_EQ(activity->page(0), nullptr);
    EXPECT_EQ(activity->page(1), nullptr);
    delete activity;
}

// The Outcomes page, built first and kept in the activity stack, shows its
// first item in its own pane only: the calendar's pane stays empty, a close
// there stays closed through reloads, and Outcomes shows its item again.
// In a 1024 px window the calendar beside its rail gets some 750 px; with an
// event open in the pane the month grid fits the space beside it: its last
// column, and the selected day's disc in it, is not cut by the pane.
TEST_F(CalendarScreenTest, TheMonthGridFitsBesideTheEventPane) {
    window.resize(1024, 800);
    open(1024);
    // Leaves 272 pixels for the rail, so the page is 752 wide. It is moved after open(), which
    // gives it the full width of the window.
    screen->setGeometry(272, 0, 1024 - 272, 800);
    settle();
    CalendarAgendaList* agenda = calendarView()->dayItems()->list();
    agenda->setFocus(Qt::TabFocusReason);
    QTest::keyClick(agenda, Qt::Key_Return);
    settle();
    ASSERT_NE(screen->masterDetail()->detail(), nullptr) << "the event opens in the pane";
    MonthView* month = calendarView()->monthView();
    auto* scroll = calendarView()->findChild<QScrollArea*>(QStringLiteral("calendar.monthAgendaScroll"));
    ASSERT_NE(scroll, nullptr);
    const QRect grid(month->mapTo(scroll->viewport(), QPoint(0, 0)), month->size());
    // QRect::right() is the last pixel inside, that is left + width - 1, so the limit is the
    // viewport's width less one.
    EXPECT_LE(grid.right(), scroll->viewport()->width() - 1) << "the last column is cut";
    const QRect pane(screen->masterDetail()->detail()->mapTo(screen, QPoint(0, 0)),
                     screen->masterDetail()->detail()->size());
    // Both positions are mapped to the page, so they can be compared. The grid's last pixel must
    // lie to the left of the pane's first.
    EXPECT_LT(month->mapTo(screen, QPoint(month->width() - 1, 0)).x(), pane.left());
    // Every day's cell holds its disc whole.
    EXPECT_GE(month->width() / 7.0, month->circleDiameter());
}

// Starts on the Outcomes page, which selects q1 by itself, and then goes to the calendar while
// that page stays alive. Both use the same selectedActionProvider, so each step checks that the
// hidden page does not write its item back.
TEST_F(CalendarScreenTest, TheOutcomesPageBehindTheCalendarLeavesItsPaneAlone) {
    const Json quote = {
        {"type", "action"}, {"id", "q1"},        {"title", "Send the quote"},           {"category", "Work"},
        {"status", "open"}, {"call_sid", "CA1"}, {"created_at", "2026-01-15T10:00:00Z"}};
    service.on("GET", "/api/v1/me/actions", ScriptedResponse::json(200, {{"items", Json::array({quote})}}));
    service.on("GET", "/api/v1/me/actions/categorized",
               ScriptedResponse::json(200, {{"items", Json::array({quote})}, {"has_more", false}}));
    service.on("GET", "/api/v1/me/categories", ScriptedResponse::json(200, Json::array({"Work"})));
    registerActivityScreens();
    registerActionsScreens();
    registerCalendarScreen();
    installWindowMetrics(&window);
    window.resize(1280, 800);
    view->setGeometry(window.rect());
    QPointer<ActivityScreen> activity =
        new ActivityScreen(ActivityDestinationInputs{1, std::nullopt, std::nullopt});
    activity->setParent(&window);
    activity->setGeometry(window.rect());
    activity->show();
    activity->ensureBuilt();
    // Returns an empty text for no selection, so one comparison covers both "nothing" and a
    // particular item.
    auto selectedId = [&] {
        const std::optional<ActionResponse> s = container->read(selectedActionProvider);
        return s ? s->id : QString();
    };
    // The rest of the test depends on this: without q1 selected first, an empty calendar pane
    // would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return selectedId() == QStringLiteral("q1"); }));

    activity->setActivityInputs(ActivityDestinationInputs{2, std::nullopt, std::nullopt});
    settle();
    // The page is found in the activity here, not made by open(), so the wait for the month is
    // repeated. Setting the member lets the fixture's helpers work on it.
    screen = qobject_cast<CalendarScreen*>(activity->page(2));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        const CalendarState& s = notifier()->state();
        return s.currentMonthData() && !s.currentMonthData()->isLoading;
    }));
    settle();
    EXPECT_EQ(selectedId(), QString());
    EXPECT_EQ(screen->masterDetail()->detail(), nullptr);
    // The views have the whole width, with no empty pane beside them.
    EXPECT_EQ(screen->masterDetail()->form(), MasterDetailLayout::Form::masterAlone);
    EXPECT_EQ(calendarView()->width(), screen->masterDetail()->width());
    // A reload of the lists (as after a save in the pane) brings nothing back.
    auto feed = actionsFeedProvider.notifier(*container);
    // Refreshes the feed that both pages share, the moment at which the hidden page could select
    // its first item again.
    testing::run(feed->refresh());
    settle();
    EXPECT_EQ(selectedId(), QString());
    EXPECT_EQ(screen->masterDetail()->detail(), nullptr);

    // An item the user opens there closes for good.
    CalendarAgendaList* agenda = calendarView()->dayItems()->list();
    agenda->setFocus(Qt::TabFocusReason);
    agenda->setFocusedHit(2);
    QTest::keyClick(agenda, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return selectedId() == QStringLiteral("a1"); }));
    ASSERT_NE(screen->masterDetail()->detail(), nullptr);
    EXPECT_EQ(screen->masterDetail()->form(), MasterDetailLayout::Form::sideBySide);
    EXPECT_LT(calendarView()->width(), screen->masterDetail()->width());
    auto* close = qobject_cast<QAbstractButton*>(screen->masterDetail()->closeButton());
    ASSERT_NE(close, nullptr);
    close->click();
    settle();
    // The same refresh after the user's own close, to show that neither a1 nor q1 returns.
    testing::run(feed->refresh());
    settle();
    EXPECT_EQ(selectedId(), QString());
    EXPECT_EQ(screen->masterDetail()->detail(), nullptr);
    EXPECT_EQ(calendarView()->width(), screen->masterDetail()->width());

    activity->setActivityInputs(ActivityDestinationInputs{1, std::nullopt, std::nullopt});
    EXPECT_TRUE(waitUntil([&] { return selectedId() == QStringLiteral("q1"); }));
    // The page belongs to the activity, which deletes it on the next line; the member is dropped
    // so that TearDown has nothing left to delete.
    screen = nullptr;
    delete activity;
}

// Some texts exist under two keys that must read alike. Each pair is compared in five languages,
// so a translation changed under one key alone fails here, and the locale in the message tells
// which catalogue to mend.
TEST(CalendarTextsTest, TwinsCarryTheirSourcesInEveryLanguage) {
    const std::vector<AppLocalizations> catalogues = {AppLocalizationsEn(), AppLocalizationsDe(),
                                                      AppLocalizationsAr(), AppLocalizationsZh(),
                                                      AppLocalizationsJa()};
    for (const AppLocalizations& t : catalogues) {
        EXPECT_EQ(t.calendarGoToToday(), t.dashboardDayItemsPanelToday()) << t.localeName().toStdString();
        // Filled with the same A and B, the texts must agree in separators and in the order of the
        // two parts, not just in their words.
        EXPECT_EQ(t.calendarTimelineBlockLabel(QStringLiteral("A"), QStringLiteral("B")),
                  t.selectNumberLocation(QStringLiteral("A"), QStringLiteral("B")))
            << t.localeName().toStdString();
    }
}

} // namespace
} // namespace velquin
