/*
 * Checks how layouts choose their form and size: window size classes, the fold split and the
 * widgets built on it, the master and detail panes, and the frames that pad, centre or scroll
 * content. The FrameTest cases put real widgets under one themed window, publish media data or
 * scopes where a case needs them, then set geometry and read back positions. Layout work can be
 * queued, so cases run the event loop, or call measureNow() or relayout() directly, before
 * checking results that depend on it.
 */
#include "core/adaptive/fold_layouts.h"
#include "core/adaptive/master_detail_layout.h"
#include "core/adaptive/media_data.h"
#include "core/adaptive/window_size_class.h"
#include "core/theme/app_theme.h"
#include "core/widgets/root_frame.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace velquin;

namespace {

// Each limit is tried just below it and exactly on it, so 599.9 is compact and 600 medium. NaN and
// 0 must both give compact.
TEST(WindowSizeClassTest, BoundariesBelongToTheUpperClass) {
    const std::pair<double, WindowSizeClass> rows[] = {
        {599.9, WindowSizeClass::compact},        {600, WindowSizeClass::medium},
        {839.9, WindowSizeClass::medium},         {840, WindowSizeClass::expanded},
        {1099.9, WindowSizeClass::expanded},      {1100, WindowSizeClass::wide},
        {std::nan(""), WindowSizeClass::compact}, {0, WindowSizeClass::compact},
    };
    for (const auto& [width, expected] : rows) {
        EXPECT_EQ(windowSizeClassForWidth(width), expected) << width;
    }
}

// The leaf sits in a 300-pixel parent inside a 1200-pixel window and must still read wide. Of the
// three resizes, 1150 stays wide and is silent, 900 gives expanded and 500 gives compact, so the
// callback runs twice.
TEST(WindowSizeClassTest, ReadsTheWindowNotTheParentAndNotifiesOnChange) {
    QWidget window;
    window.resize(1200, 800);
    installWindowMetrics(&window);
    auto* narrowParent = new QWidget(&window);
    narrowParent->resize(300, 300);
    auto* leaf = new QWidget(narrowParent);
    window.show();
    EXPECT_EQ(windowSizeClassOf(leaf), WindowSizeClass::wide);
    EXPECT_TRUE(isWideOrLarger(leaf));
    std::vector<WindowSizeClass> seen;
    dependOnWindowSizeClass(leaf, [&](WindowSizeClass c) { seen.push_back(c); });
    window.resize(1150, 800); // same class: no call
    window.resize(900, 800);
    window.resize(500, 800);
    EXPECT_EQ(seen, (std::vector<WindowSizeClass>{WindowSizeClass::expanded, WindowSizeClass::compact}));
    EXPECT_TRUE(isCompact(leaf));
}

TEST(FoldSplitTest, ComputesPagesOnBothSidesOfTheFold) {
    // A fold at 400.5 in an 801-wide component at the window's left edge.
    auto split = computeFoldSplit(400.5, 0, 801, 0, 0, 801);
    // The half pixel on each side of 400.5 is the line: 400 remain to its left and 801 - 401 = 400
    // to its right, with nothing left over at the outer edges.
    ASSERT_TRUE(split);
    EXPECT_EQ(*split, (FoldSplitLengths{0, 400, 0}));
    // 200 from the left edge: a page would be narrower than 240.
    EXPECT_FALSE(computeFoldSplit(200, 0, 801, 0, 0, 801));
    // An unbounded width has no right edge to measure a page against, so there is no split.
    EXPECT_FALSE(computeFoldSplit(400, 0, 801, 0, 0, INFINITY));
    // Off-centre fold: equal pages of the smaller room.
    auto off = computeFoldSplit(500.5, 0, 1000, 0, 0, 1000);
    // Left of the line there are 500, right of it 1000 - 501 = 499. Both pages take 499, and the
    // spare pixel becomes the lead.
    ASSERT_TRUE(off);
    EXPECT_EQ(*off, (FoldSplitLengths{500 - 499, 499, 0}));
}

// Gives each case a fresh 1200 by 800 window with theme, metrics and default texts. Widgets made
// with the window as parent are deleted with it.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1200, 800);
        AppTheme::apply(&window, AppTheme::lightTheme());
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
    }
    QWidget window;
};

// With no fold the 2:3 flexes share 1001 - 1 = 1000 pixels: 400 for the start, the line at 400,
// then 600 from 401.
TEST_F(FrameTest, FoldLayoutsTakeThePlainFormWithoutDisplayFeatures) {
    auto* start = new QWidget;
    auto* end = new QWidget;
    auto* split = new FoldSplit(start, end, 2, 3, &window);
    split->setGeometry(0, 0, 1001, 400);
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(split->currentSplit());
    EXPECT_EQ(start->width(), 400);
    EXPECT_EQ(split->hairline()->geometry(), QRect(400, 0, 1, 400));
    EXPECT_EQ(end->geometry(), QRect(401, 0, 600, 400));

    auto* child = new QLabel;
    auto* pages = new FoldPages(child, new QWidget, new QWidget, &window);
    pages->setGeometry(0, 0, 800, 400);
    auto* startPage = new QLabel;
    auto* onlyStart = new FoldStartPage(startPage, &window);
    onlyStart->setGeometry(0, 0, 800, 400);
    pages->show();
    onlyStart->show();
    QApplication::processEvents();
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->geometry(), QRect(0, 0, 800, 400));
    EXPECT_EQ(startPage->geometry(), QRect(0, 0, 800, 400));
}

TEST_F(FrameTest, FoldFormSettlesAfterOneMeasurement) {
    MediaData m = MediaData::of(&window);
    // One pixel wide and 800 tall, so it counts as vertical, with its centre at 400.5. In the
    // 801-pixel split that leaves 400 on either side.
    m.displayFeatures = {
        {QRectF(400, 0, 1, 800), DisplayFeature::Type::hinge, DisplayFeature::State::postureFlat}};
    MediaScope::publish(&window, m);
    auto* start = new QWidget;
    auto* end = new QWidget;
    auto* split = new FoldSplit(start, end, 1, 1, &window);
    split->setGeometry(0, 0, 801, 400);
    window.show();
    split->measureNow();
    ASSERT_TRUE(split->currentSplit());
    EXPECT_EQ(split->currentSplit()->page, 400);
    EXPECT_EQ(start->geometry(), QRect(0, 0, 400, 400));
    EXPECT_EQ(end->geometry(), QRect(401, 0, 400, 400));
    const int before = split->relayoutCount();
    // The first measurement stored the left edge. This one finds the same edge, so it asks for no
    // layout and the count stays.
    split->measureNow(); // unmoved: no rebuild
    EXPECT_EQ(split->relayoutCount(), before);
}

TEST_F(FrameTest, MasterDetailPlaceholderSpeaksTheLanguageOfItsScope) {
    // Built before it is placed, as pages build their layouts.
    auto* layout = new MasterDetailLayout(new QLineEdit, {});
    // The layout has no parent yet, so it can't have found this scope when it was built; it must
    // pick up German once it is placed under the window.
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{QStringLiteral("de")}));
    layout->setParent(&window);
    layout->setGeometry(0, 0, 700, 600);
    window.show();
    QApplication::processEvents();
    auto* label = qobject_cast<QLabel*>(layout->defaultPlaceholder());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Wählen Sie einen Eintrag aus, um Details zu sehen"));

    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{QStringLiteral("ar")}));
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers before it returns, so the text can be read at once and the event may live
    // on the stack.
    QApplication::sendEvent(label, &change);
    EXPECT_EQ(label->text(), QStringLiteral("اختر عنصرًا لعرض التفاصيل"));
}

// One layout is taken through its forms: side by side at 700, taking turns at 620, side by side
// again at 800, then the master alone when the window itself is medium.
TEST_F(FrameTest, MasterDetailChoosesItsFormFromTheAvailableWidth) {
    auto* master = new QLineEdit;
    int firstItemCalls = 0;
    auto* layout =
        new MasterDetailLayout(master, {.onSideBySideWithoutDetail = [&] { ++firstItemCalls; }}, &window);
    layout->setGeometry(0, 0, 700, 600);
    window.show();
    QApplication::processEvents();
    ASSERT_EQ(layout->form(), MasterDetailLayout::Form::sideBySide);
    EXPECT_EQ(master->width(), 280); // two fifths of 699, rounded
    ASSERT_NE(layout->defaultPlaceholder(), nullptr);
    EXPECT_EQ(static_cast<QLabel*>(layout->defaultPlaceholder())->text(),
              QStringLiteral("Select an item to view details"));
    // The layout is side by side with no detail, so the callback is due; it must run once, not on
    // each layout pass.
    EXPECT_EQ(firstItemCalls, 1);
    EXPECT_FALSE(MasterDetailLayout::panesTakeTurns(master));

    auto* detail = new QLineEdit;
    layout->setDetail(detail);
    master->setText(QStringLiteral("typed"));
    detail->setText(QStringLiteral("draft"));
    // Only the layout's own width changes; the window is still 1200 wide. With a detail set, its
    // pane is the one shown and the master is hidden.
    layout->setGeometry(0, 0, 620, 600); // 900-wide window, 620-wide area: take turns
    QApplication::processEvents();
    EXPECT_EQ(layout->form(), MasterDetailLayout::Form::takingTurns);
    EXPECT_TRUE(MasterDetailLayout::panesTakeTurns(detail));
    EXPECT_FALSE(master->isVisible());
    EXPECT_TRUE(detail->isVisible());
    layout->setGeometry(0, 0, 800, 600);
    QApplication::processEvents();
    EXPECT_EQ(layout->form(), MasterDetailLayout::Form::sideBySide);
    // The typed texts survive both changes of form, so the panes must be kept and not made anew.
    EXPECT_EQ(master->text(), QStringLiteral("typed"));
    EXPECT_EQ(detail->text(), QStringLiteral("draft"));

    // The layout keeps its 800 pixels, so it is the window's class that decides here, and the
    // master shows even though a detail is set.
    window.resize(700, 800); // medium: the master alone
    QApplication::processEvents();
    EXPECT_EQ(layout->form(), MasterDetailLayout::Form::masterAlone);
    EXPECT_TRUE(master->isVisible());
}

TEST_F(FrameTest, MasterDetailCloseButtonCallsBack) {
    int closed = 0;
    auto* layout = new MasterDetailLayout(new QWidget, {.onCloseDetail = [&] { ++closed; }}, &window);
    layout->setGeometry(0, 0, 1000, 600);
    layout->setDetail(new QWidget);
    window.show();
    QApplication::processEvents();
    ASSERT_NE(layout->closeButton(), nullptr);
    EXPECT_TRUE(layout->closeButton()->isVisible());
    static_cast<QToolButton*>(layout->closeButton())->click();
    EXPECT_EQ(closed, 1);
}

TEST_F(FrameTest, StatusBandAndContentFrames) {
    window.show();
    auto* inner = new QWidget;
    auto* below = new BelowStatusBand(inner);
    auto* outer = new QWidget(&window);
    StatusBandScope::publish(outer, StatusBand{30, 184});
    below->setParent(outer);
    ASSERT_TRUE(StatusBand::maybeOf(inner));
    EXPECT_EQ(StatusBand::maybeOf(inner)->topClearance, 30);
    // BelowStatusBand keeps the top clearance of 30 for its child but takes the end clearance
    // away, while outer still reads 184.
    EXPECT_EQ(StatusBand::endClearanceOf(inner), 0);
    EXPECT_EQ(StatusBand::endClearanceOf(outer), 184);

    auto* child = new QWidget;
    child->setMinimumHeight(50);
    auto* constrained = new ConstrainedContent(child, 600, false, &window);
    constrained->show();
    constrained->setGeometry(0, 0, 1000, 400);
    // The 400 pixels beyond the limit of 600 are halved, so the child starts at 200. At 500 the
    // limit is not reached and the child takes the full width.
    EXPECT_EQ(child->geometry().left(), 200);
    EXPECT_EQ(child->width(), 600);
    EXPECT_EQ(child->geometry().top(), 0);
    constrained->setGeometry(0, 0, 500, 400);
    EXPECT_EQ(child->width(), 500);
    auto* filler = new QWidget;
    auto* filled = new ConstrainedContent(filler, 440, true, &window);
    filled->show();
    filled->setGeometry(0, 0, 1000, 400);
    EXPECT_EQ(filler->height(), 400);

    auto* content = new QWidget;
    content->setFixedHeight(600);
    auto* scroll = new ScrollableCenter(content, &window);
    scroll->show();
    scroll->setGeometry(0, 0, 300, 400);
    window.show();
    QApplication::processEvents();
    // The 400-pixel height less 24 at the top and 24 at the bottom. Content of 600 exceeds it, so
    // there must be a range to scroll.
    EXPECT_EQ(scroll->centringMinimumHeight(), 352);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

TEST_F(FrameTest, KeyboardCoversKeepsTheChildHeightAndOldPadding) {
    qreal physical = 0;
    // Set on the class, not on one widget, and the lambda refers to a local variable, so it must
    // be replaced before this test returns. The checks here are EXPECT; an ASSERT that fails
    // returns at once and would skip that last step.
    KeyboardCovers::setBottomInsetSource([&] { return physical; });
    MediaData m = MediaData::of(&window);
    m.padding.setBottom(34);
    MediaScope::publish(&window, m);
    auto* child = new QWidget;
    auto* covers = new KeyboardCovers(child, &window);
    covers->setGeometry(0, 0, 400, 500);
    // This pass runs while the padding is still 34, so that there is an earlier value to keep.
    covers->relayout();
    EXPECT_EQ(child->height(), 500);
    m.padding.setBottom(0);
    MediaScope::publish(&window, m);
    physical = 300; // physical pixels of an on-screen keyboard
    covers->relayout();
    // The child gets the covered height as extra, in logical pixels: at a ratio of 2, 300 physical
    // pixels add 150 and the height is 650.
    EXPECT_EQ(child->height(), 500 + static_cast<int>(300 / covers->devicePixelRatioF()));
    EXPECT_EQ(MediaData::of(child).padding.bottom(), 34);
    KeyboardCovers::setBottomInsetSource([] { return 0.0; });
}

// Layout requests travel one level per turn of the event loop.
void settle() {
    // Eight turns bound how far a change can travel; a deeper chain of nested layouts needs more.
    for (int i = 0; i < 8; ++i)
        QApplication::processEvents();
}

// A word-wrapped paragraph: its height at a width grows with its text.
QLabel* paragraph(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

QString words(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("word");
    return out.join(QLatin1Char(' '));
}

TEST_F(FrameTest, ContentFramesGrowWithTheirContent) {
    // A page column: a header, constrained content, and the rest.
    auto* page = new QWidget(&window);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel* text = paragraph(words(5));
    auto* constrained = new ConstrainedContent(text, 600, false);
    column->addWidget(constrained);
    // The rest of the page takes the spare height; the content keeps its own.
    auto* rest = new QWidget;
    rest->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(rest);
    page->setGeometry(0, 0, 1000, 800);
    window.show();
    settle();
    const int before = constrained->height();
    EXPECT_EQ(text->width(), 600);
    EXPECT_EQ(text->x(), 200);
    // Asked for 1000, the frame must answer with the text's height at 600, the width it will
    // really give it.
    EXPECT_EQ(constrained->heightForWidth(1000), text->heightForWidth(600));

    text->setText(words(400)); // many lines at 600
    settle();
    EXPECT_GT(constrained->height(), before * 4);
    EXPECT_EQ(text->height(), text->heightForWidth(600));
    EXPECT_EQ(constrained->height(), text->height());

    // The scroll range follows content that grows after it was shown.
    auto* body = new QWidget;
    body->setMinimumHeight(100);
    auto* scroll = new ScrollableCenter(body, &window);
    scroll->setGeometry(0, 0, 300, 400);
    scroll->show();
    settle();
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    // 24 of padding plus half of the spare 252 puts the body at 150.
    EXPECT_EQ(body->y(), 24 + (352 - 100) / 2) << "centred while it fits";
    body->setMinimumHeight(600);
    settle();
    EXPECT_EQ(body->y(), 24) << "from the top once taller";
    EXPECT_EQ(body->height(), 600);
    // 600 of content plus 24 above and below is 648; the range is the part of it that the viewport
    // can't show.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 600 + 48 - scroll->viewport()->height());

    // The same with a growing paragraph inside constrained content, as screens use it.
    QLabel* long_ = paragraph(words(5));
    auto* centred = new ScrollableCenter(new ConstrainedContent(long_, 440), &window);
    centred->setGeometry(0, 0, 500, 300);
    centred->show();
    settle();
    EXPECT_EQ(centred->verticalScrollBar()->maximum(), 0);
    long_->setText(words(600));
    settle();
    EXPECT_GT(centred->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(long_->height(), long_->heightForWidth(long_->width()));
}

TEST_F(FrameTest, MasterDetailAndTheSplitGrowWithTheirPanes) {
    auto* page = new QWidget(&window);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    QLabel* list = paragraph(words(3));
    auto* layout = new MasterDetailLayout(list, {});
    column->addWidget(layout);
    // The stretch takes the spare height, so the layout is only as tall as its panes ask and its
    // growth can be seen.
    column->addStretch(1);
    page->setGeometry(0, 0, 1000, 700);
    window.show();
    settle();
    ASSERT_EQ(layout->form(), MasterDetailLayout::Form::sideBySide);
    QLabel* detail = paragraph(words(3));
    layout->setDetail(detail);
    settle();
    const int before = layout->height();
    detail->setText(words(500)); // a long detail at three fifths of the width
    settle();
    EXPECT_GT(layout->height(), before);
    EXPECT_GE(detail->height(), detail->heightForWidth(detail->width()));
    EXPECT_GE(layout->heightForWidth(1000), detail->heightForWidth(detail->width()));

    // The split alone: a page that needs more room raises the split's minimum.
    auto* start = new QWidget;
    auto* end = new QWidget;
    auto* split = new FoldSplit(start, end, 1, 1);
    auto* holder = new QWidget(&window);
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    holderColumn->addWidget(split);
    holderColumn->addStretch(1);
    holder->setGeometry(0, 0, 801, 600);
    holder->show();
    start->setMinimumHeight(50);
    settle();
    EXPECT_EQ(split->height(), 50);
    end->setMinimumHeight(220);
    settle();
    EXPECT_EQ(split->height(), 220);
    // Both panes get the full height of the split, so start grows with end.
    EXPECT_EQ(start->height(), 220);
    EXPECT_EQ(split->minimumSizeHint().height(), 220);
}

TEST_F(FrameTest, TheMiddleFoldSplitsTheWindowInTwoPages) {
    const DisplayFeature fold = middleFold(QSizeF(1001, 800));
    EXPECT_EQ(fold.type, DisplayFeature::Type::fold);
    EXPECT_EQ(fold.state, DisplayFeature::State::postureFlat);
    EXPECT_EQ(fold.bounds, QRectF(500.5, 0, 0, 800));
    MediaData m = MediaData::of(&window);
    m.size = QSizeF(1001, 800);
    m.displayFeatures = {fold};
    MediaScope::publish(&window, m);
    auto* start = new QWidget;
    auto* end = new QWidget;
    auto* split = new FoldSplit(start, end, 2, 3, &window);
    split->setGeometry(0, 0, 1001, 400);
    window.show();
    split->measureNow();
    ASSERT_EQ(verticalFoldOf(split), 500.5);
    ASSERT_TRUE(split->currentSplit());
    EXPECT_EQ(split->currentSplit()->page, 500);
    // Flexes of 2:3 would give 400 and 600 in the plain form; the fold gives 500 to each.
    EXPECT_EQ(start->width(), end->width()) << "equal pages, whatever the flexes";
}

} // namespace
