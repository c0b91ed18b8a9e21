/*
 * Drives the paginated list and scroll views with scripted page states and checks what they ask
 * for, show and keep in place. A test pushes a page through ScriptedOwner or straight into an
 * adapter, lets the event loop settle, then reads request counters, the scroll bar and the laid
 * out rows. The request callback feeds a loading state straight back, so a request stays open
 * until the test delivers or fails it. Reversed and top-down lists share parameterized suites, in
 * which the flag decides which edge and which scroll direction count.
 */
#include "core/widgets/paginated_list_view.h"

#include "core/widgets/lazy_row_heights.h"
#include "core/widgets/lists_test_support.h"
#include "core/widgets/paged_list_delegate.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/rich_row_delegate.h"
#include "tools/testing/accessible_tree.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QStyledItemDelegate>

#include <algorithm>
#include <set>
#include <stdexcept>

using namespace velquin;
using namespace velquin::lists_testing;
using velquin::testing::AccessibleNode;
using velquin::testing::focusedAccessibleNode;

namespace {

// The id doubles as the shown text, so a test can recognise a row by its display string alone.
struct Row {
    QString id;
    bool operator==(const Row&) const = default;
};

// The page state's owner as screens keep it: it flags its load before the
// request goes out, and the test delivers pages when it likes.
struct ScriptedOwner {
    PagedListState<Row> state;
    PagedListAdapter<Row>* model = nullptr;
    int asks = 0;
    int retries = 0;

    // The callbacks capture this, so the object must stay at one address while the model can call
    // them; the fixture holds it through a unique_ptr. The model belongs to the given parent, not
    // to this struct.
    explicit ScriptedOwner(QObject* parent) {
        PagedListAdapter<Row>::Presenter p;
        p.id = [](const Row& r) { return r.id; };
        p.text = [](const Row& r) { return ListRowText{r.id, QStringLiteral("subtitle"), {}}; };
        model = new PagedListAdapter<Row>(std::move(p), parent);
        // The loading flag reaches the model before the callback returns. A second scroll in the
        // same test step therefore already meets a list that is loading, with no event loop turn
        // in between.
        model->setLoadMore([this] {
            ++asks;
            state.isLoading = true;
            model->setState(state);
        });
        model->setRetry([this] { ++retries; });
    }
    // Ends a load with the given number of new rows and clears an earlier error. Zero rows is a
    // valid page: the load ends and the list keeps its length, which is what the tests of repeated
    // requests need.
    void deliver(int rows, bool hasMore) {
        // Read once before the loop, because the list grows inside it. With 5 rows present the new
        // ones are row 5, row 6, row 7; reading the size on each turn would give 5, 7, 9.
        const int from = static_cast<int>(state.items.size());
        for (int i = 0; i < rows; ++i)
            state.items.push_back({QStringLiteral("row %1").arg(from + i)});
        state.isLoading = false;
        state.hasMore = hasMore;
        state.error = nullptr;
        model->setState(state);
    }
    // Keeps the items and hasMore as they are. The same call is thus a failed first load on an
    // empty list and a failed next page on a filled one.
    void fail() {
        state.isLoading = false;
        state.error = std::make_exception_ptr(std::runtime_error("down"));
        model->setState(state);
    }
};

class PaginatedListViewTest : public ::testing::Test {
protected:
    // The window is not shown here, so a test can set the direction, builders or first page before
    // the first layout.
    void SetUp() override {
        view = new PaginatedListView(&shell.window);
        view->setGeometry(shell.window.rect());
        owner = std::make_unique<ScriptedOwner>(view);
        view->setModel(owner->model);
    }
    void showWindow() {
        shell.window.show();
        settle();
    }
    QScrollBar* bar() const { return view->listView()->verticalScrollBar(); }
    // Read from the layout, so it needs a shown list with rows. Row 0 of the view's model is an
    // item only top-down; in a reversed list with its footer, that place is the footer's.
    int rowHeight() const {
        return view->listView()->visualRect(view->listView()->model()->index(0, 0)).height();
    }

    // Declared first and so destroyed last: the scripted owner goes before the window that holds
    // the view and, through it, the model.
    ThemedWindow shell{Brightness::light, QSize(390, 700)};
    PaginatedListView* view = nullptr;
    std::unique_ptr<ScriptedOwner> owner;
};

// Five-row pages are too short on purpose, so that one delivery after another has to trigger the
// next request without any scrolling.
TEST_F(PaginatedListViewTest, AShortFirstPageAsksAgainAfterEachPageUntilTheViewportIsFilled) {
    owner->deliver(5, true);
    showWindow();
    EXPECT_EQ(owner->asks, 1) << "five rows fill a third of the screen";
    // Each page that still leaves the end within reach asks for one more.
    int expected = 1;
    bool filled = false;
    // The bound of ten pages makes a view that never reports itself filled fail the test instead
    // of looping on. The first page came before the window was shown, so loop index 0 is page 2.
    for (int page = 0; page < 10 && !filled; ++page) {
        owner->deliver(5, true);
        settle();
        // The same 200 pixel threshold decides here whether a request is due. The page that brings
        // the remaining distance to 200 or more must not raise the count.
        filled = view->remainingDistance() >= PaginatedListView::kNearEndDistance;
        if (!filled)
            ++expected;
        EXPECT_EQ(owner->asks, expected) << "after page " << page + 2;
    }
    EXPECT_TRUE(filled);
    // One request came from the first page, so a second proves that the loop saw at least one page
    // that was still too short.
    EXPECT_GE(owner->asks, 2);
    owner->deliver(5, true);
    settle();
    EXPECT_EQ(owner->asks, expected) << "a filled viewport asks only on scrolling";
}

// Separates the two triggers: the fill check after a layout remembers the length it asked for,
// while a scroll by the user may ask again for that same length.
TEST_F(PaginatedListViewTest, APageThatBroughtNothingIsNotAskedForAgainButScrollingStillAsks) {
    owner->deliver(30, true);
    showWindow();
    EXPECT_EQ(owner->asks, 0);
    bar()->setValue(bar()->maximum() - 150);
    EXPECT_EQ(owner->asks, 1) << "within 200 of the end";
    // The load ends with the list still at 30 rows and more promised, the one state in which a
    // careless fill check would ask forever.
    owner->deliver(0, true);
    settle();
    EXPECT_EQ(owner->asks, 1) << "the fill check never repeats a request for the same length";
    bar()->setValue(bar()->value() + 10);
    EXPECT_EQ(owner->asks, 2) << "scrolling near the end asks again";
    // The request just before set isLoading and nothing has been delivered since, so this scroll
    // finds a load in progress.
    bar()->setValue(bar()->value() + 10);
    EXPECT_EQ(owner->asks, 2) << "not while the owner loads";
    owner->deliver(0, false);
    settle();
    bar()->setValue(bar()->maximum());
    EXPECT_EQ(owner->asks, 2) << "nothing more to ask for";
    // The footer keeps its place, empty, so the rows do not jump.
    const QAbstractItemModel* m = view->listView()->model();
    EXPECT_EQ(m->index(m->rowCount() - 1, 0).data(PagedListModel::RowKindRole).toInt(),
              static_cast<int>(PagedListModel::RowKind::footer));
    EXPECT_FALSE(m->index(m->rowCount() - 1, 0).data(PagedListModel::BusyRole).toBool());
}

// Brackets the near-end distance: 400 and 250 pixels from the end lie outside it, 199 lies just
// inside. The counts are read right after setValue, so the request has to come from the scroll
// itself.
TEST_F(PaginatedListViewTest, FarFromTheEndScrollingAsksNothing) {
    owner->deliver(60, true);
    showWindow();
    bar()->setValue(bar()->maximum() - 400);
    bar()->setValue(bar()->maximum() - 250);
    EXPECT_EQ(owner->asks, 0);
    bar()->setValue(bar()->maximum() - 199);
    EXPECT_EQ(owner->asks, 1);
}

TEST_F(PaginatedListViewTest, AReversedListStartsAtTheBottomAndItsEndIsTheTop) {
    view->setReverse(true);
    owner->deliver(40, true);
    showWindow();
    EXPECT_EQ(owner->asks, 0);
    EXPECT_EQ(bar()->value(), bar()->maximum()) << "a thread opens at its newest row";
    // This is the model the list view shows, not the owner's: when reversed its last row is item 0
    // and its row 0 is the footer.
    const QAbstractItemModel* m = view->listView()->model();
    EXPECT_EQ(m->index(m->rowCount() - 1, 0).data().toString(), QStringLiteral("row 0"))
        << "item 0 at the bottom";
    EXPECT_EQ(m->index(0, 0).data(PagedListModel::RowKindRole).toInt(),
              static_cast<int>(PagedListModel::RowKind::footer))
        << "the spinner row above the oldest row";

    // Reading somewhere in the middle, older rows arrive above.
    bar()->setValue(bar()->maximum() / 2);
    // The distance to the bottom is what must survive, not the scroll value. If the maximum were
    // 1000 with the value at 500, and new rows added 1200 above, the value would have to become
    // 1700 to leave 500 below.
    const int fromBottom = bar()->maximum() - bar()->value();
    const QModelIndex reading = view->listView()->indexAt(QPoint(10, 300));
    // The text is kept rather than the index, since a plain QModelIndex must not be relied on
    // after the model changes.
    const QString readingId = reading.data().toString();
    owner->deliver(20, true);
    settle();
    EXPECT_EQ(bar()->maximum() - bar()->value(), fromBottom);
    EXPECT_EQ(view->listView()->indexAt(QPoint(10, 300)).data().toString(), readingId)
        << "the row under the reader stays put";

    // In a reversed list the scroll value itself is the distance to the end, and 150 is under the
    // 200 limit.
    bar()->setValue(150);
    EXPECT_EQ(owner->asks, 1) << "near the visual top";
}

// The cases form one sequence on one owner, so each starts from the state the previous one left;
// reordering them changes the counts checked at the end.
TEST_F(PaginatedListViewTest, EmptyListsShowTheOwnersViews) {
    int built = 0;
    view->setLoadingBuilder([&](QWidget* parent) {
        ++built;
        return new QLabel(QStringLiteral("loading"), parent);
    });
    view->setErrorBuilder(
        [](QWidget* parent, std::exception_ptr) { return new QLabel(QStringLiteral("error"), parent); });
    view->setEmptyBuilder([](QWidget* parent) { return new QLabel(QStringLiteral("empty"), parent); });
    int refreshes = 0;
    view->setOnRefresh([&]() -> QCoro::Task<void> {
        ++refreshes;
        co_return;
    });
    showWindow();

    struct Case {
        const char* name;
        std::function<void()> make;
        QString shown; // empty: the rows
    };
    // The fourth case delivers an empty page with more to come. The fill check asks, the owner
    // flags its load, and the loading view returns. That gives the single request and, with the
    // first case, the second build of the loading label.
    const Case cases[] = {
        {"first page loading",
         [&] {
             owner->state.isLoading = true;
             owner->model->setState(owner->state);
         },
         QStringLiteral("loading")},
        {"first load failed", [&] { owner->fail(); }, QStringLiteral("error")},
        {"empty and complete", [&] { owner->deliver(0, false); }, QStringLiteral("empty")},
        // Nothing yet but more to come: the fill check asks, and the owner loads.
        {"empty, more to come", [&] { owner->deliver(0, true); }, QStringLiteral("loading")},
        {"rows", [&] { owner->deliver(3, false); }, QString()},
    };
    for (const Case& c : cases) {
        c.make();
        settle();
        // With rows on show the placeholder is null, the cast passes null through, and the text
        // compares as an empty string, which is how a case says that the rows are expected.
        auto* label = qobject_cast<QLabel*>(view->placeholder());
        EXPECT_EQ(label ? label->text() : QString(), c.shown) << c.name;
        EXPECT_EQ(view->listView()->isVisible(), c.shown.isEmpty()) << c.name;
        // The std::string is needed for comparing characters; two const char pointers would
        // compare addresses.
        if (std::string(c.name) == "first load failed") {
            view->refresh();
            settle();
            EXPECT_EQ(refreshes, 1) << "the error view can still be refreshed";
        }
    }
    EXPECT_EQ(built, 2) << "a placeholder is built once per loading state, not per change";
    EXPECT_EQ(owner->asks, 1);
}

// A view that hands its focus to the list (recents, messages) does not hold
// the Tab key while the list is hidden behind its empty or failed face.
TEST_F(PaginatedListViewTest, TabPassesTheHiddenListOfAViewThatHandsItTheFocus) {
    view->setEmptyBuilder([](QWidget* parent) { return new QLabel(QStringLiteral("empty"), parent); });
    // Tab order follows the order of creation, so the button, the widget that passes on its focus
    // and the last button stand in that sequence. Creating them in another order would test
    // another path.
    auto* first = new QPushButton(QStringLiteral("first"), &shell.window);
    // Hides the fixture's member of the same name, which is why the page below is delivered
    // through this->owner.
    auto* owner = new QWidget(&shell.window);
    owner->setFocusProxy(view->listView());
    auto* last = new QPushButton(QStringLiteral("last"), &shell.window);
    showWindow();
    shell.window.activateWindow();
    // Key events move the focus as expected only in an active window, so the test stops here if
    // activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell.window));
    // The empty list comes first: rows stay in the state once delivered, so the reverse order
    // could not get back to an empty list. No more pages are promised, which keeps the fill check
    // from turning the empty face into a loading one.
    for (bool rows : {false, true}) {
        this->owner->deliver(rows ? 3 : 0, false);
        settle();
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), rows ? static_cast<QWidget*>(view->listView()) : last)
            << (rows ? "rows" : "empty");
    }
}

// Calls under their day's heading: Tab into the list lands on a call, the
// arrows and Home/End move between calls, and a heading is never a stop.
class PaginatedListHeadingsTest : public ::testing::TestWithParam<bool> {};

// Runs once with the item view's own layout and once with row offsets kept by the list; the
// keyboard has to behave alike in both.
TEST_P(PaginatedListHeadingsTest, TheKeysStopOnRowsNeverOnTheirHeadings) {
    ThemedWindow shell{Brightness::light, QSize(390, 700)};
    // Created before the list so that one Tab from it leads into the list.
    auto* before = new QPushButton(QStringLiteral("before"), &shell.window);
    auto* view = new PaginatedListView(&shell.window);
    view->setGeometry(0, 60, 390, 600);
    PagedListAdapter<Row>::Presenter p;
    p.id = [](const Row& r) { return r.id; };
    p.text = [](const Row& r) { return ListRowText{r.id, {}, {}}; };
    // The first letter of the id picks the day, so the list reads Today, a1, a2, Yesterday, b1.
    // The second heading stands between two rows and the first above the topmost, the two places
    // where a key could stop on one.
    p.section = [](const Row& r) {
        return r.id.startsWith(u'a') ? QStringLiteral("Today") : QStringLiteral("Yesterday");
    };
    auto* model = new PagedListAdapter<Row>(std::move(p), view);
    view->setModel(model);
    view->setKeepsRowOffsets(GetParam());
    PagedListState<Row> state;
    state.items = {{QStringLiteral("a1")}, {QStringLiteral("a2")}, {QStringLiteral("b1")}};
    model->setState(state);
    shell.window.show();
    shell.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell.window));
    settle();
    QListView* list = view->listView();
    // What a reader hears as the keyboard moves.
    const auto heard = [&] {
        // The prefix makes a stop on a heading show up in the failure text, and keeps a heading
        // from matching a row of the same name.
        const AccessibleNode node = focusedAccessibleNode();
        return node.role == QAccessible::Heading ? QStringLiteral("heading ") + node.name : node.name;
    };
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(heard(), QStringLiteral("a1"));
    // Each step starts where the last one ended. Down from a2 has to skip the Yesterday heading to
    // b1, and a further Down stays there; Up from a1 must stay too, although a heading stands
    // above it.
    const std::pair<Qt::Key, const char*> steps[] = {
        {Qt::Key_Down, "a2"}, {Qt::Key_Down, "b1"}, {Qt::Key_Down, "b1"}, {Qt::Key_Up, "a2"},
        {Qt::Key_Home, "a1"}, {Qt::Key_Up, "a1"},   {Qt::Key_End, "b1"},  {Qt::Key_PageUp, "a1"},
    };
    for (const auto& [key, expected] : steps) {
        QTest::keyClick(list, key);
        EXPECT_EQ(heard(), QString::fromLatin1(expected)) << QKeySequence(key).toString().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, PaginatedListHeadingsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "keptOffsets" : "itemView"; });

TEST_F(PaginatedListViewTest, AFailedNextPageShowsRetryAtTheEndAndAsksNothingUntilRetry) {
    // The owner has no retry of its own: Retry asks for the failed page again.
    owner->model->setRetry({});
    owner->deliver(30, true);
    showWindow();
    bar()->setValue(bar()->maximum());
    ASSERT_EQ(owner->asks, 1);
    // Thirty rows are already loaded, so the failure belongs to the next page and shows as a row
    // at the end while the items stay.
    owner->fail();
    settle();
    QAbstractItemModel* rows = view->listView()->model();
    const QModelIndex last = rows->index(rows->rowCount() - 1, 0);
    ASSERT_EQ(last.data(PagedListModel::RowKindRole).toInt(),
              static_cast<int>(PagedListModel::RowKind::error))
        << "the failure stands where the user is";
    EXPECT_EQ(rows->index(0, 0).data(PagedListModel::RowKindRole).toInt(),
              static_cast<int>(PagedListModel::RowKind::item));
    EXPECT_TRUE(view->listView()->viewport()->rect().intersects(view->listView()->visualRect(last)))
        << "and is on screen";
    // Scrolling near the end and the fill check stay quiet.
    bar()->setValue(bar()->maximum() - 10);
    // The remaining distance is 0 here, well within reach of the end, so only the pending error
    // can hold the request back.
    bar()->setValue(bar()->maximum());
    settle();
    EXPECT_EQ(owner->asks, 1);
    // Retry asks once.
    QStyleOptionViewItem option;
    // initFrom sets the option's rectangle to the whole viewport, so the row's own rectangle has
    // to be put in afterwards for the retry area to be found in that row.
    option.initFrom(view->listView()->viewport());
    option.rect = view->listView()->visualRect(last);
    // The cast holds because this fixture leaves the view's default delegate in place; a test that
    // sets another delegate cannot use it.
    const QRect retry =
        static_cast<PagedListDelegate*>(view->listView()->itemDelegate())->retryRect(option, last);
    QTest::mouseClick(view->listView()->viewport(), Qt::LeftButton, {}, retry.center());
    EXPECT_EQ(owner->asks, 2);
    // A delivered page clears the error, and with it the model stops waiting for a retry.
    owner->deliver(10, true);
    settle();
    EXPECT_FALSE(owner->model->waitsForRetry());
}

// The list is empty and has no error view, so the model's error row is row 0. The owner's retry
// callback is still set here, so the click counts in retries and not as another page request.
TEST_F(PaginatedListViewTest, WithoutAnErrorBuilderTheErrorRowRetries) {
    owner->fail();
    showWindow();
    QListView* list = view->listView();
    const QModelIndex error = list->model()->index(0, 0);
    ASSERT_EQ(error.data(PagedListModel::RowKindRole).toInt(),
              static_cast<int>(PagedListModel::RowKind::error));
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualRect(error);
    const QRect retry = static_cast<PagedListDelegate*>(list->itemDelegate())->retryRect(option, error);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, retry.center());
    EXPECT_EQ(owner->retries, 1);
}

TEST_F(PaginatedListViewTest, PullingPastTheTopRefreshes) {
    int refreshes = 0;
    view->setOnRefresh([&]() -> QCoro::Task<void> {
        ++refreshes;
        co_return;
    });
    owner->deliver(30, false);
    showWindow();
    // Sends one wheel event to the viewport. Angles are in eighths of a degree, so 120 is one
    // usual notch of 15 degrees, and a positive angle scrolls towards the top.
    auto turn = [&](int angle) {
        QWheelEvent wheel(QPointF(100, 100), view->listView()->viewport()->mapToGlobal(QPointF(100, 100)), {},
                          QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->listView()->viewport(), &wheel);
    };
    bar()->setValue(300);
    turn(120);
    EXPECT_EQ(refreshes, 0) << "a wheel turn inside the list only scrolls";
    // Only turns made at the top count as a pull. One notch from here is too short to refresh and
    // the second one completes it.
    bar()->setValue(0);
    turn(120);
    EXPECT_EQ(refreshes, 0) << "a short pull springs back";
    turn(120);
    settle();
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(view->isRefreshing()) << "the spinner stops when the refresh ends";
}

TEST_F(PaginatedListViewTest, LiveControlsOnlyForTheRowsOnScreen) {
    int made = 0;
    view->setRowControls([&](const QModelIndex& index, QWidget* parent) {
        ++made;
        auto* button = new QPushButton(index.data().toString(), parent);
        button->setObjectName(index.data().toString());
        return button;
    });
    owner->deliver(2000, false);
    showWindow();
    // The division drops a fraction, and rows may be cut at both edges, hence the 2. Rows of 60 in
    // a height of 700 would give 11 + 2 = 13. It needs the finished layout, because rowHeight
    // reads from it.
    const int onScreen = view->height() / rowHeight() + 2;
    EXPECT_GT(view->liveRowControls(), 0);
    EXPECT_LE(view->liveRowControls(), onScreen);
    // Going back to 0 at the end checks that rows whose controls were dropped get new ones when
    // they return.
    for (int value : {bar()->maximum() / 2, bar()->maximum(), 0}) {
        bar()->setValue(value);
        settle();
        EXPECT_LE(view->liveRowControls(), onScreen);
        const QModelIndex top = view->listView()->indexAt(QPoint(1, 1));
        EXPECT_NE(view->listView()->indexWidget(top), nullptr) << "the row at the top has its control";
        // Counts the buttons that really exist under the viewport, so one that the view forgot but
        // did not delete is noticed as well.
        EXPECT_LE(static_cast<int>(view->listView()->viewport()->findChildren<QPushButton*>().size()),
                  onScreen + 1)
            << "controls of rows gone from the screen are dropped";
    }
    EXPECT_LT(made, 200) << "never a widget per row";
}

// PaginatedScrollView: the same rules over the owner's own content.
// Rows whose real height is known only once measured: 30 to 98 px by the
// row's number, estimated at 50 before.
class LazyDelegate : public QStyledItemDelegate, public LazyRowHeights {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kEstimate = 50;
    // Reads 17 out of "row 17" and gives -1 for rows without that prefix, such as the footer,
    // which then keep the base class's size and are never measured.
    static int numberOf(const QModelIndex& index) {
        const QString text = index.data().toString();
        return text.startsWith(QStringLiteral("row ")) ? text.mid(4).toInt() : -1;
    }
    // Rows 0 to 4 are 30, 47, 64, 81 and 98 high, then the pattern repeats, so row 7 is 64 again.
    // None equals the estimate of 50, so each measurement really moves the rows after it.
    static int exactHeight(int number) { return 30 + (number % 5) * 17; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int n = numberOf(index);
        if (n < 0)
            return QStyledItemDelegate::sizeHint(option, index);
        // The estimate is given only while the view does the measuring and has not reached this
        // row; otherwise the exact height holds from the start.
        return {100, !measuredByView() || measured.contains(n) ? exactHeight(n) : kEstimate};
    }
    // Returns true only on the first call for a row, the one that changes its height; repeated
    // calls and unnumbered rows return false.
    bool measureRow(const QModelIndex& index) const override {
        const int n = numberOf(index);
        if (n < 0 || measured.contains(n))
            return false;
        measured.insert(n);
        return true;
    }
    // Mutable because measureRow is const yet has to record its result. The tests also read it to
    // see how far measuring went.
    mutable std::set<int> measured;
};

class LazyRowHeightsTest : public PaginatedListViewTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        PaginatedListViewTest::SetUp();
        // setItemDelegate takes no ownership, so the view as parent is what frees the delegate.
        delegate = new LazyDelegate(view);
        view->listView()->setItemDelegate(delegate);
        view->setReverse(GetParam());
        view->setLazyRowHeights(delegate);
    }
    QListView* list() const { return view->listView(); }
    // Every row that shows is laid out at its real height.
    void expectShownRowsExact(const char* where) {
        // Rows without a number are skipped, and the minimum count keeps an empty or nearly empty
        // viewport from passing for lack of anything to compare.
        int shown = 0;
        for (const QModelIndex& at : shownRowsEndToEnd(list(), where)) {
            const int n = LazyDelegate::numberOf(at);
            if (n >= 0) {
                EXPECT_EQ(list()->visualRect(at).height(), LazyDelegate::exactHeight(n))
                    << where << ": row " << n;
                ++shown;
            }
        }
        EXPECT_GT(shown, 5) << where;
    }
    LazyDelegate* delegate = nullptr;
};

TEST_P(LazyRowHeightsTest, OnlyRowsNearTheViewportAreMeasuredAndThoseShownAreExact) {
    owner->deliver(10000, false);
    showWindow();
    // Row 0 is measured in both directions since both open at it: at the top of a list, at the
    // bottom of a thread. Row 9999 is at the far end either way.
    EXPECT_LT(delegate->measured.size(), 200u) << "a few screens, not the whole list";
    if (GetParam()) {
        EXPECT_EQ(bar()->value(), bar()->maximum()) << "a thread opens at its newest row";
        EXPECT_TRUE(delegate->measured.contains(0));
        EXPECT_FALSE(delegate->measured.contains(9999));
    } else {
        EXPECT_TRUE(delegate->measured.contains(0));
        EXPECT_FALSE(delegate->measured.contains(9999));
    }
    expectShownRowsExact("opened");

    // Scrolling screen by screen, what shows is measured before it shows.
    for (int step = 0; step < 40; ++step) {
        // No settle follows, so measuring has to happen within the scroll; were it put off to the
        // event loop, the check below would still see estimated heights.
        bar()->setValue(bar()->value() + (GetParam() ? -250 : 250));
        expectShownRowsExact("scrolled");
    }
    // A jump far away (the scroll bar dragged) measures there.
    bar()->setValue(bar()->maximum() / 2);
    settle();
    expectShownRowsExact("jumped");
    EXPECT_LT(delegate->measured.size(), 2000u);
}

TEST_P(LazyRowHeightsTest, AMeasurementLeavesTheRowTheUserReadsWhereItWas) {
    owner->deliver(10000, false);
    showWindow();
    const int h = list()->viewport()->height();
    bar()->setValue(bar()->maximum() / 3);
    settle();
    // A scroll into rows laid out by their estimates brings a row to the
    // reader's edge (the bottom of a thread, the top of a list); measuring
    // the rows around it leaves that row where the scroll put it.
    const int by = GetParam() ? -12 * h : 12 * h;
    // The reader's edge is the last pixel line of the viewport in a thread and the first in a
    // list.
    const int edgeY = GetParam() ? h - 1 : 0;
    // Looks up a row 12 screens outside the viewport, the one that a scroll by the same amount
    // brings to the edge.
    const QModelIndex coming = list()->indexAt(QPoint(1, edgeY + by));
    ASSERT_TRUE(coming.isValid());
    const int number = LazyDelegate::numberOf(coming);
    ASSERT_FALSE(delegate->measured.contains(number)) << "not measured before it came near";
    // Shifted by the scroll to come, this is where the row would stand if nothing were measured.
    // With a viewport of 700, a top at 8390 becomes 8390 - 8400 = -10.
    const QRect estimated = list()->visualRect(coming).translated(0, -by);
    const size_t measuredBefore = delegate->measured.size();
    bar()->setValue(bar()->value() + by);
    EXPECT_GT(delegate->measured.size(), measuredBefore) << "the scroll measured new rows";
    const QModelIndex shown = list()->indexAt(QPoint(1, edgeY));
    EXPECT_EQ(LazyDelegate::numberOf(shown), number);
    const QRect now = list()->visualRect(shown);
    // The height may change from estimate to exact, so only the edge the reader holds on to can be
    // compared: the bottom in a thread, the top in a list.
    if (GetParam())
        EXPECT_EQ(now.bottom(), estimated.bottom());
    else
        EXPECT_EQ(now.top(), estimated.top());
    expectShownRowsExact("measured");
}

TEST_P(LazyRowHeightsTest, NewRowsAndANewWidthAreMeasuredWhereTheyShow) {
    owner->deliver(3000, true);
    showWindow();
    // Older rows arrive at the end (the top of a thread) unmeasured.
    owner->deliver(3000, false);
    settle();
    expectShownRowsExact("after a page");
    EXPECT_FALSE(delegate->measured.contains(5999));
    // A narrower window lays the rows out again and measures what shows.
    delegate->measured.clear();
    shell.window.resize(shell.window.width() - 60, shell.window.height());
    view->setGeometry(shell.window.rect());
    settle();
    expectShownRowsExact("narrower");
}

INSTANTIATE_TEST_SUITE_P(Lists, LazyRowHeightsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Reversed" : "TopDown"; });

// Rich rows whose subtitle, when there is one, makes them taller.
struct Note {
    QString id;
    QString subtitle;
    bool operator==(const Note&) const = default;
};

// What the viewport painted since the last clear.
class PaintSpy : public QObject {
public:
    explicit PaintSpy(QWidget* target) { target->installEventFilter(this); }
    // Adds up the regions of all paint events until a test resets them, and returns false so that
    // the viewport still paints.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    // True only if the whole rectangle was painted; a partly repainted row fails.
    bool covers(const QRect& r) const { return painted.intersected(r) == QRegion(r); }
    QRegion painted;
};

class ChangedRowsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        view = new PaginatedListView(&shell.window);
        view->setGeometry(shell.window.rect());
        PagedListAdapter<Note>::Presenter p;
        p.id = [](const Note& n) { return n.id; };
        p.rich = [](const Note& n) {
            RichRow row;
            row.id = n.id;
            row.title = n.id;
            row.subtitle = n.subtitle;
            return row;
        };
        model = new PagedListAdapter<Note>(std::move(p), view);
        RichRowDelegate::attach(view->listView());
        view->setReverse(GetParam());
        view->setModel(model);
        // All notes start without a subtitle, at the lower height, so a test can make a single row
        // taller.
        for (int i = 0; i < 300; ++i)
            state.items.push_back({QStringLiteral("note %1").arg(i), {}});
        model->setState(state);
        shell.window.show();
        settle();
        // Starting in the middle leaves rows above and below the viewport, so a height change has
        // neighbours to move on both sides.
        bar()->setValue(bar()->maximum() / 2);
        settle();
    }
    QListView* list() const { return view->listView(); }
    QScrollBar* bar() const { return list()->verticalScrollBar(); }
    // The shown rows by id and place, each checked to end where the next begins.
    std::vector<std::pair<QString, QRect>> shown(const char* where) const {
        std::vector<std::pair<QString, QRect>> out;
        for (const QModelIndex& at : shownRowsEndToEnd(list(), where))
            out.emplace_back(at.data(PagedListModel::StableIdRole).toString(), list()->visualRect(at));
        return out;
    }
    // Searches by stable id because the shown model may run in reverse, so a position in the state
    // does not give its row. An unknown id yields a null rectangle.
    QRect rectOf(const QString& id) const {
        const QAbstractItemModel* m = list()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->index(r, 0).data(PagedListModel::StableIdRole).toString() == id)
                return list()->visualRect(m->index(r, 0));
        }
        return {};
    }

    ThemedWindow shell{Brightness::light, QSize(390, 700)};
    PaginatedListView* view = nullptr;
    PagedListAdapter<Note>* model = nullptr;
    PagedListState<Note> state;
};

// A changed row is painted again, and wherever its height went the shown
// rows stand exactly where a layout of the whole list from scratch puts them.
TEST_P(ChangedRowsTest, AChangedRowRepaintsAndTheRowsStandWhereAFullLayoutPutsThem) {
    const QModelIndex middle = list()->indexAt(QPoint(1, list()->viewport()->height() / 2));
    ASSERT_TRUE(middle.isValid());
    const QString id = middle.data(PagedListModel::StableIdRole).toString();
    // The position in the owner's items stays valid for all cases, since they change only the
    // subtitle and never the order.
    const auto item =
        std::find_if(state.items.begin(), state.items.end(), [&](const Note& n) { return n.id == id; }) -
        state.items.begin();
    // Taken before the first change: each case compares with this one-line height, not with the
    // case before it.
    const int plain = rectOf(id).height();
    PaintSpy spy(list()->viewport());
    struct Case {
        const char* name;
        const char* subtitle;
        bool taller;
    };
    // The order matters: the row gains a line, keeps it with other words, then loses it. The
    // middle case proves that a change of text alone still repaints.
    for (const Case& c : {Case{"grows", "two lines now", true}, Case{"same height", "other words", true},
                          Case{"shrinks", "", false}}) {
        SCOPED_TRACE(c.name);
        spy.painted = QRegion();
        state.items[static_cast<size_t>(item)].subtitle = QString::fromLatin1(c.subtitle);
        model->setState(state);
        settle();
        const QRect changed = rectOf(id);
        EXPECT_EQ(changed.height() > plain, c.taller);
        // Only the part inside the viewport can be painted, so the row is clipped to it before the
        // comparison.
        EXPECT_TRUE(spy.covers(changed.intersected(list()->viewport()->rect())))
            << "the changed row is painted again";
        const auto after = shown("after the change");
        // Forces a layout of all rows. Ids and rectangles must match those recorded just before,
        // so an offset error left by the single-row update shows up as a difference.
        list()->doItemsLayout();
        EXPECT_EQ(shown("laid out from scratch"), after);
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, ChangedRowsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Reversed" : "TopDown"; });

TEST(PaginatedScrollViewTest, FillsThenAsksOnlyNearTheEnd) {
    ThemedWindow shell;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* scroll = new PaginatedScrollView(content, &shell.window);
    scroll->setGeometry(shell.window.rect());
    int asks = 0;
    int count = 0;
    // Each label gets a minimum of 100 pixels, so the row count fixes the least height of the
    // content: 2 rows make 200 and 22 make 2200 or more.
    auto addRows = [&](int n) {
        for (int i = 0; i < n; ++i)
            column->addWidget(new QLabel(QStringLiteral("row"), content));
        for (QLabel* l : content->findChildren<QLabel*>())
            l->setMinimumHeight(100);
        count += n;
    };
    // Reports the load from within the callback, with the count unchanged, just as the scripted
    // owner does for the list view.
    scroll->setOnLoadMore([&] {
        ++asks;
        scroll->setState(count, true, true);
    });
    addRows(2);
    scroll->setState(count, true, false);
    shell.window.show();
    settle();
    EXPECT_EQ(asks, 1) << "two rows do not fill 700";
    // Ends the load with the count still at 2, the length already asked for.
    scroll->setState(count, true, false);
    settle();
    EXPECT_EQ(asks, 1) << "nothing new: not again for the same length";
    addRows(20);
    scroll->setState(count, true, false);
    settle();
    EXPECT_EQ(asks, 1);
    QScrollBar* bar = scroll->scrollArea()->verticalScrollBar();
    // A distance of 100 is within the default 200, so the scroll asks at once, without a settle.
    bar->setValue(bar->maximum() - 100);
    EXPECT_EQ(asks, 2);
}

} // namespace
