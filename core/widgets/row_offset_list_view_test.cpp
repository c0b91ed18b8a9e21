/*
 * Checks RowOffsetListView against QListView by showing one model in both, side by side, and
 * comparing row rectangles, hit tests, scroll bars and pixels after scrolling, row changes, keys
 * and clicks. A row change reaches both views through the model's signals; settle() then runs the
 * events and makes the plain view lay out whole, and expectAlike() compares the two, so they are
 * called in that order. The delegate turns a row's data into height and colour and counts how
 * often a height is asked for. The last test drives RowOffsets alone against a vector of heights.
 */
#include "core/widgets/row_offset_list_view.h"

#include "core/widgets/row_offsets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>

#include <gtest/gtest.h>

#include <numeric>
#include <random>

using namespace velquin;

namespace {

constexpr int kHeightRole = Qt::UserRole + 1;
constexpr int kShadeRole = Qt::UserRole + 2;

// Rows as tall as their data says, painted in a colour of their own and of their state.
class HeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Heights asked for so far; mutable because sizeHint() is const. A test that counts has to
    // zero it after its setup has settled.
    mutable int asked = 0;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        ++asked;
        return {10, index.data(kHeightRole).toInt()};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QStyle::State s = option.state;
        // Red names the row, green the selection, and blue sums separate bits for focus, pointer
        // and enabled, so each mix of states gives its own colour: an enabled row with focus but
        // no pointer has blue 128 + 32 = 160. A wrong state therefore shows up as a wrong pixel.
        p->fillRect(option.rect,
                    QColor(index.data(kShadeRole).toInt(), s.testFlag(QStyle::State_Selected) ? 255 : 0,
                           (s.testFlag(QStyle::State_HasFocus) ? 128 : 0) +
                               (s.testFlag(QStyle::State_MouseOver) ? 64 : 0) +
                               (s.testFlag(QStyle::State_Enabled) ? 32 : 0)));
        // The line marks the row's top edge, so a row painted one pixel off differs even where its
        // fill would not.
        p->setPen(Qt::white);
        p->drawLine(option.rect.topLeft(), option.rect.topRight());
    }
};

// The item is handed over raw, and the model it is inserted into takes ownership. The shade steps
// by 53, which shares no factor with 256, so 256 rows made in succession all differ: 53, 106, 159,
// 212, then 265 % 256 = 9. The counter runs on from test to test, which does no harm since both
// views read the same model.
QList<QStandardItem*> rowOf(int height, bool enabled = true) {
    static int made = 0;
    auto* item = new QStandardItem;
    item->setData(height, kHeightRole);
    item->setData((++made * 53) % 256, kShadeRole);
    item->setEnabled(enabled);
    return {item};
}

// Scans from the top, left to right, and returns an empty string for equal images, so that a
// failed comparison with "" prints the place and both colours. The size check comes first because
// the loops use a's bounds to read b.
std::string firstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return "the sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("at %1,%2: %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 0, 16)
                    .arg(b.pixel(x, y), 0, 16)
                    .toStdString();
    return "";
}

// See-through on purpose: alpha 90 of 255 lets the rows below show, so both stale rows under it
// and its own colour dragged along by moved pixels would be seen.
struct Cover : QWidget {
    using QWidget::QWidget;
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(20, 90, 200, 90)); }
};

// One model shown by a QListView and by a kept view side by side, alike in
// every setting the screens give their lists.
struct Pair : ::testing::Test {
    // Declared before the host so that it is destroyed after it: the host's layout makes both
    // views its children, and they go while their model still exists.
    QStandardItemModel model;
    QWidget host;
    QListView* plain = nullptr;
    RowOffsetListView* kept = nullptr;
    HeightDelegate* plainDelegate = nullptr;
    HeightDelegate* keptDelegate = nullptr;

    void SetUp() override {
        std::mt19937 random(7);
        for (int r = 0; r < 120; ++r) {
            // Drawn for row 40 too, though unused there, so the later rows keep their heights from
            // the seeded sequence. Heights run from 12 to 91, and rows 4, 13, 22 and so on are
            // disabled, row 40 among them as 40 % 9 is 4.
            const int h = 12 + static_cast<int>(random() % 80);
            // Section rows the keys pass over, and one row with no room.
            model.appendRow(rowOf(r == 40 ? 0 : h, r % 9 != 4));
        }
        plain = new QListView;
        kept = new RowOffsetListView;
        kept->setKeepsRowOffsets(true);
        plainDelegate = new HeightDelegate(plain);
        keptDelegate = new HeightDelegate(kept);
        const auto dress = [this](QListView* view, HeightDelegate* delegate) {
            view->setFrameShape(QFrame::NoFrame);
            view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setMouseTracking(true);
            view->setItemDelegate(delegate);
            view->setModel(&model);
        };
        dress(plain, plainDelegate);
        dress(kept, keptDelegate);
        auto* layout = new QHBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(plain);
        layout->addWidget(kept);
        host.resize(640, 400);
        host.show();
        // The screen grabs in expectAlike() need a window that is really shown; a failure here
        // keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // The same current row in both, so the keyboard's focus sets none.
        plain->setCurrentIndex(model.index(2, 0));
        kept->setCurrentIndex(model.index(2, 0));
        settle();
    }

    // Only the plain view is told to lay out again. The kept view gets no such help, so what is
    // compared afterwards is the places it worked out from the model's signals. The second round
    // of events delivers the repaints the layout asked for.
    void settle() {
        QApplication::processEvents();
        plain->doItemsLayout();
        QApplication::processEvents();
    }

    // Over each view, as a screen lays a header's wash and a floating
    // button over its list: a band across the top and a box in a corner,
    // both see-through.
    void cover() {
        for (QListView* view : {static_cast<QListView*>(plain), static_cast<QListView*>(kept)}) {
            // The covers are children of the host, not of the view, so they are placed in host
            // coordinates. Made after the views, they stack above them, and they do not follow a
            // later resize.
            const QPoint at = view->viewport()->mapTo(&host, QPoint(0, 0));
            const int w = view->viewport()->width();
            const int h = view->viewport()->height();
            for (const QRect& r :
                 {QRect(at.x(), at.y(), w, 26), QRect(at.x() + w - 50, at.y() + h - 60, 40, 36)}) {
                auto* c = new Cover(&host);
                c->setGeometry(r);
                c->show();
            }
        }
        QApplication::processEvents();
    }

    void scrollBoth(int value) {
        plain->verticalScrollBar()->setValue(value);
        kept->verticalScrollBar()->setValue(value);
        QApplication::processEvents();
    }

    // Focus and pointer can be on one view at a time, so each view is given both in turn, at the
    // same spot, before it is grabbed. The point (40, 170) lies below the 26-line band and left of
    // the corner box. Grabbing the viewport leaves the covers out, as they are not its children.
    QImage painted(QListView* view) {
        view->setFocus();
        QTest::mouseMove(view->viewport(), QPoint(40, 170));
        QApplication::processEvents();
        return view->viewport()->grab().toImage();
    }

    // Where every row is, what is under each point, the scroll range and the painted pixels.
    void expectAlike(const char* when) {
        // Names the step in failure messages. An ASSERT below leaves only this function, so the
        // calling loop goes on to its next step.
        SCOPED_TRACE(when);
        ASSERT_EQ(plain->size(), kept->size());
        EXPECT_EQ(kept->verticalScrollBar()->maximum(), plain->verticalScrollBar()->maximum());
        EXPECT_EQ(kept->verticalScrollBar()->value(), plain->verticalScrollBar()->value());
        EXPECT_EQ(kept->verticalScrollBar()->pageStep(), plain->verticalScrollBar()->pageStep());
        EXPECT_EQ(kept->verticalScrollBar()->singleStep(), plain->verticalScrollBar()->singleStep());
        for (int r = 0; r < model.rowCount(); ++r)
            ASSERT_EQ(kept->visualRect(model.index(r, 0)), plain->visualRect(model.index(r, 0)))
                << "row " << r;
        // Starts above the viewport and ends below it, and the last x is one past the right edge,
        // so misses are compared as well as hits. With a step of 3, a row 10 high and wholly in
        // view is probed at least three times.
        for (int y = -3; y < plain->viewport()->height() + 3; y += 3) {
            for (const int x : {0, 5, plain->viewport()->width() - 1, plain->viewport()->width()})
                ASSERT_EQ(kept->indexAt(QPoint(x, y)), plain->indexAt(QPoint(x, y))) << x << "," << y;
        }
        // What the window shows of the rows is what painting them afresh gives:
        // rows moved on the screen instead of painted again moved right.
        for (QListView* view : {static_cast<QListView*>(plain), static_cast<QListView*>(kept)}) {
            // Each view is compared with its own fresh paint, not with the other view, because
            // focus and hover may still be on just one of them. This has to come before painted(),
            // whose focus and pointer changes can repaint rows and so hide pixels that were moved
            // wrongly.
            const QRect at(view->viewport()->mapTo(&host, QPoint(0, 0)), view->viewport()->size());
            const QImage shown =
                host.screen()->grabWindow(host.winId(), at.x(), at.y(), at.width(), at.height()).toImage();
            EXPECT_EQ(firstDifference(shown.convertToFormat(QImage::Format_RGB32),
                                      host.grab(at).toImage().convertToFormat(QImage::Format_RGB32)),
                      "")
                << (view == kept ? "kept" : "plain") << " on the screen";
        }
        // Each painted with the keyboard and the pointer on it, at the same place.
        const QImage a = painted(plain);
        const QImage b = painted(kept);
        EXPECT_EQ(firstDifference(a, b), "");
    }
};

TEST_F(Pair, RowsSitAndPaintAsTheItemViewPutsThem) {
    // From 0 to 1 and on to 137, part of the painted rows stays in the 400-line viewport and can
    // be moved; the jump from 137 to 2000 leaves nothing to reuse.
    for (const int value : {0, 1, 137, 2000, plain->verticalScrollBar()->maximum()}) {
        scrollBoth(value);
        expectAlike(("scrolled to " + std::to_string(value)).c_str());
    }
}

// Rows arriving, leaving and changing, each compared with QListView.
void changeRows(Pair& t) {
    QStandardItemModel& model = t.model;
    const auto scrollBoth = [&t](int value) { t.scrollBoth(value); };
    // Puts the view inside the list, so that rows change above, in and below it. Row 3, once made
    // 150 high, ends at 33 + 2 * 91 + 150 = 365 at the lowest, well above 900.
    scrollBoth(900);
    // The steps run in order, each on the model the one before left, so their row numbers depend
    // on that order: 120 rows grow to 124, shrink to 115, and end at 215.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"one row at the top", [&] { model.insertRow(0, rowOf(33)); }},
        {"rows in the middle",
         [&] {
             model.insertRow(60, rowOf(20));
             model.insertRow(61, rowOf(70, false));
         }},
        {"a row at the end", [&] { model.appendRow(rowOf(45)); }},
        {"a row above the view taller", [&] { model.item(3)->setData(150, kHeightRole); }},
        {"a row in view shorter", [&] { model.item(30)->setData(14, kHeightRole); }},
        {"a row taken from the top", [&] { model.removeRow(0); }},
        {"rows taken from the middle", [&] { model.removeRows(50, 7); }},
        {"the last row taken", [&] { model.removeRow(model.rowCount() - 1); }},
        {"at the top of the view, a row taken and two put in its place",
         [&] {
             // scrollBoth() runs the events, so the top rows are settled before they change. The
             // four changes after it run no events between them, and the view has to take them one
             // on another.
             scrollBoth(0);
             model.removeRow(0);
             model.insertRow(0, rowOf(41));
             model.insertRow(1, rowOf(100));
             model.item(2)->setData(60, kHeightRole);
         }},
        {"a row in view taken", [&] { model.removeRow(3); }},
        {"a run of rows in view changed at once",
         [&] {
             // Silences the signal each setData() would send, so the views hear of rows 4 to 8 in
             // one dataChanged without roles. Signals must be on again before the emit, or it
             // would be lost. The heights become 48 to 76.
             model.blockSignals(true);
             for (int r = 4; r <= 8; ++r) {
                 model.item(r)->setData(20 + 7 * r, kHeightRole);
                 model.item(r)->setData((r * 31) % 256, kShadeRole);
             }
             model.blockSignals(false);
             emit model.dataChanged(model.index(4, 0), model.index(8, 0));
         }},
        {"many rows at once",
         [&] {
             // Each row goes in at 10 and pushes the earlier ones down, a hundred separate
             // insertions with no events between.
             for (int i = 0; i < 100; ++i)
                 model.insertRow(10, rowOf(10 + i % 30));
         }},
    };
    for (const auto& [what, change] : changes) {
        change();
        t.settle();
        t.expectAlike(what);
    }
}

TEST_F(Pair, RowsThatArriveLeaveOrChangeLandWhereAWholeLayoutPutsThem) {
    changeRows(*this);
}

TEST_F(Pair, UnderWidgetsLaidOverTheViewWhatIsShownIsAFreshPaint) {
    cover();
    // Mixes short moves both ways, 137 to 140 and 2000 to 1990, where most painted lines can be
    // moved beneath the covers, with 1990 to 2400, which at 410 is just more than the viewport's
    // 400 lines.
    for (const int value : {0, 1, 137, 140, 2000, 1990, 2400}) {
        scrollBoth(value);
        expectAlike(("scrolled to " + std::to_string(value)).c_str());
    }
    changeRows(*this);
    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Up, Qt::Key_PageUp}) {
        for (QListView* view : {static_cast<QListView*>(plain), static_cast<QListView*>(kept)})
            QTest::keyClick(view, key);
        settle();
        expectAlike("after a key");
    }
}

TEST_F(Pair, KeysMoveTheCurrentRowAndScrollAsInTheItemView) {
    const std::vector<Qt::Key> keys = {Qt::Key_Down,   Qt::Key_Up,  Qt::Key_PageDown,
                                       Qt::Key_PageUp, Qt::Key_End, Qt::Key_Home};
    plain->setFocus();
    // Both ends of the list, and the rows beside and on two disabled ones, 4 and 40, the second of
    // which has no height either.
    for (const int start : {0, 3, 4, 39, 40, 41, 60, 119}) {
        for (const Qt::Key key : keys) {
            // Brings both views to the same place before each key, whatever the last one did. Row
            // 41 gives 1230; row 119 would give 3570 and is held to 2000.
            scrollBoth(start * 30 > 2000 ? 2000 : start * 30);
            plain->setCurrentIndex(model.index(start, 0));
            kept->setCurrentIndex(model.index(start, 0));
            QApplication::processEvents();
            QTest::keyClick(plain, key);
            QTest::keyClick(kept, key);
            QApplication::processEvents();
            ASSERT_EQ(kept->currentIndex().row(), plain->currentIndex().row())
                << "from row " << start << " with key " << key;
            ASSERT_EQ(kept->verticalScrollBar()->value(), plain->verticalScrollBar()->value())
                << "from row " << start << " with key " << key;
        }
    }
}

TEST_F(Pair, ScrollingToARowLandsWhereTheItemViewLands) {
    for (const auto hint : {QAbstractItemView::EnsureVisible, QAbstractItemView::PositionAtTop,
                            QAbstractItemView::PositionAtBottom, QAbstractItemView::PositionAtCenter}) {
        for (const int row : {0, 20, 41, 80, 119}) {
            // Reset for each row and hint, since where EnsureVisible lands depends on where the
            // view stood before.
            scrollBoth(1000);
            plain->scrollTo(model.index(row, 0), hint);
            kept->scrollTo(model.index(row, 0), hint);
            ASSERT_EQ(kept->verticalScrollBar()->value(), plain->verticalScrollBar()->value())
                << "row " << row << " hint " << hint;
        }
    }
}

TEST_F(Pair, AClickAndAPointerOverARowMarkItAsInTheItemView) {
    scrollBoth(500);
    // The pointer then moves 40 lines below each click; for the last point that is 430, past the
    // 400-line viewport and over no row.
    for (const QPoint at : {QPoint(20, 10), QPoint(20, 150), QPoint(200, 390)}) {
        QTest::mouseClick(plain->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseClick(kept->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseMove(plain->viewport(), at + QPoint(0, 40));
        QTest::mouseMove(kept->viewport(), at + QPoint(0, 40));
        QApplication::processEvents();
        EXPECT_EQ(kept->currentIndex().row(), plain->currentIndex().row());
        // Each view has a selection model of its own, but the indexes belong to the one shared
        // model and so compare directly.
        EXPECT_EQ(kept->selectionModel()->selectedIndexes(), plain->selectionModel()->selectedIndexes());
        expectAlike("after a click");
    }
}

TEST_F(Pair, ARowArrivingInALongListIsTheOnlyOneMeasured) {
    for (int r = 0; r < 5000; ++r)
        model.appendRow(rowOf(20 + r % 7));
    settle();
    ASSERT_EQ(kept->verticalScrollBar()->maximum(), plain->verticalScrollBar()->maximum());
    // Zeroed once the 5,000 new rows are settled, so only the insertion and the height change
    // below are counted.
    keptDelegate->asked = 0;
    plainDelegate->asked = 0;
    model.insertRow(0, rowOf(44));
    model.item(2)->setData(25, kHeightRole);
    settle();
    // Two rows are new or changed, and the bound leaves room for a few repeated questions but not
    // for a count that grows with the list. The plain view asks for every row, as settle() makes
    // it lay out whole. The counts are read before expectAlike(), which may ask for heights
    // itself.
    EXPECT_LE(keptDelegate->asked, 4);
    EXPECT_GT(plainDelegate->asked, 5000);
    expectAlike("after a row arrived");
}

// Rows far below the viewport that change height while the range is held
// set the scroll range once, as the hold ends, to the range of the plain view.
TEST_F(Pair, RowsChangedWhileTheRangeIsHeldSetItOnceAtTheEnd) {
    int ranges = 0;
    QObject::connect(kept->verticalScrollBar(), &QScrollBar::rangeChanged, [&ranges] { ++ranges; });
    // Holds nest: with two on, the first release must leave the range alone and the second sets
    // it, once for all three rows, 3 * 17 = 51 lines taller.
    kept->holdScrollRange();
    kept->holdScrollRange();
    for (const int r : {90, 100, 110})
        model.item(r)->setData(model.item(r)->data(kHeightRole).toInt() + 17, kHeightRole);
    kept->releaseScrollRange();
    EXPECT_EQ(ranges, 0) << "a hold is still on";
    kept->releaseScrollRange();
    EXPECT_EQ(ranges, 1);
    settle();
    expectAlike("after the hold");
    // Unheld, each change sets it.
    for (const int r : {91, 101})
        model.item(r)->setData(model.item(r)->data(kHeightRole).toInt() + 5, kHeightRole);
    // One from the hold and one for each of the two changes. A scroll bar signals only a range
    // that differs, so every change here must alter a height, and the count also shows that
    // settling and comparing in between left the range as it was.
    EXPECT_EQ(ranges, 3);
    settle();
    expectAlike("unheld");
}

// The places against sums made afresh, through a long run of changes.
TEST(RowOffsetsTest, TopsAndRowsFollowEveryChange) {
    RowOffsets offsets;
    std::vector<int> plain;
    std::mt19937 random(11);
    // An empty list has no row to give, so the answer is -1; with rows present, a y outside them
    // gives the nearest end instead.
    EXPECT_EQ(offsets.rowAt(5), -1);
    EXPECT_EQ(offsets.total(), 0);
    for (int step = 0; step < 2000; ++step) {
        const int n = static_cast<int>(plain.size());
        const int kind = static_cast<int>(random() % 4);
        // Can equal n, which is a valid place to insert but not a row, hence the at < n tests on
        // the other branches; such a step changes nothing and is only checked again.
        const int at = n == 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(n + 1));
        if (kind <= 1 || n == 0) {
            std::vector<int> heights(1 + random() % 3);
            // At least one height in five is zero, so runs of rows that share one top come up
            // often.
            for (int& h : heights)
                h = static_cast<int>(random() % 5 == 0 ? 0 : random() % 60);
            offsets.insert(at, heights);
            plain.insert(plain.begin() + at, heights.begin(), heights.end());
        } else if (kind == 2 && at < n) {
            // The count may reach past the end, and only the rows that exist go: with 5 rows,
            // erasing 3 from row 4 leaves 4.
            const int count = 1 + static_cast<int>(random() % 3);
            offsets.erase(at, count);
            plain.erase(plain.begin() + at, plain.begin() + std::min(n, at + count));
        } else if (at < n) {
            const int h = static_cast<int>(random() % 60);
            offsets.setHeight(at, h);
            plain[static_cast<size_t>(at)] = h;
        }
        ASSERT_EQ(offsets.count(), static_cast<int>(plain.size()));
        if (plain.empty())
            continue;
        // A look near the change first (the bottom, a row found by y), then at the whole.
        ASSERT_EQ(offsets.total(), std::accumulate(plain.begin(), plain.end(), 0));
        // Ranges from -10 to total + 9, so both ends are overshot.
        const int y = static_cast<int>(random() % static_cast<unsigned>(offsets.total() + 20)) - 10;
        // The last row whose top is not below y. With heights 10, 0, 0, 5 the tops are 0, 10, 10,
        // 10, so y = 10 gives row 3, past the empty rows. A negative y leaves row 0.
        int expected = 0;
        for (int r = 0, t = 0; r < offsets.count(); t += plain[static_cast<size_t>(r)], ++r) {
            if (t <= y)
                expected = r;
        }
        ASSERT_EQ(offsets.rowAt(y), expected) << "y " << y;
        // After an erase at the end, or a step at n, the changed place may no longer be a row.
        const int probe = std::min(at, offsets.count() - 1);
        ASSERT_EQ(offsets.top(probe), std::accumulate(plain.begin(), plain.begin() + probe, 0));
        int top = 0;
        for (int r = 0; r < offsets.count(); ++r) {
            ASSERT_EQ(offsets.top(r), top);
            ASSERT_EQ(offsets.height(r), plain[static_cast<size_t>(r)]);
            // A row with no height holds no y, so it is skipped. For the others the row found must
            // hold the middle line, its top included and its bottom not.
            if (plain[static_cast<size_t>(r)] > 0) {
                const int mid = top + plain[static_cast<size_t>(r)] / 2;
                const int found = offsets.rowAt(mid);
                ASSERT_LE(offsets.top(found), mid);
                ASSERT_GT(offsets.top(found) + offsets.height(found), mid);
            }
            top += plain[static_cast<size_t>(r)];
        }
        ASSERT_EQ(offsets.total(), top);
        ASSERT_EQ(offsets.rowAt(-10), 0);
        ASSERT_EQ(offsets.rowAt(top + 10), offsets.count() - 1);
    }
}

} // namespace
