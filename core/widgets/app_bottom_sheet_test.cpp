/*
 * Opens sheets in a test window and checks their form, size, place, colours and results. openSheet
 * waits for the modal in a coroutine and writes its outcome to a shared holder with two levels of
 * optional: the outer one is empty while the sheet is open, the inner one is empty when it closed
 * without a value. Cases therefore check the holder first and its content after. Where text really
 * starts is read from the pixels of a grabbed image, not from the widgets' boxes. The suite is
 * instantiated for the light and the dark theme.
 */
#include "core/widgets/app_bottom_sheet.h"

#include "core/utils/clock.h"
#include "core/widgets/modal_test_fixture.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace velquin {
namespace {

using AppBottomSheetTest = testing::ModalFixture;

// The result lives as long as the sheet: a case may end with it open.
QCoro::Task<void> openSheet(QWidget* context, QWidget* child, AppBottomSheetOptions options,
                            std::shared_ptr<std::optional<std::optional<QVariant>>> out) {
    *out = co_await showAppBottomSheet(context, child, std::move(options));
}

// Has no parent: the sheet it is handed to takes it over.
QWidget* tallContent(int height) {
    auto* content = new QLabel(QStringLiteral("content"));
    content->setFixedHeight(height);
    return content;
}

TEST_P(AppBottomSheetTest, TheFormFollowsTheWindowAtOpeningAndKeepsIt) {
    // 599 and 600 stand on the two sides of the compact boundary.
    const std::pair<int, const char*> cases[] = {
        {390, "appBottomSheet"}, {599, "appBottomSheet"}, {600, "appDialogSheet"}, {1200, "appDialogSheet"}};
    for (const auto& [width, form] : cases) {
        resizeWindow(width, 800);
        auto resultHolder = std::make_shared<std::optional<std::optional<QVariant>>>();
        auto& result = *resultHolder;
        auto task = openSheet(page(), tallContent(100), {.title = QStringLiteral("Pick")}, resultHolder);
        // The modal is there without turning the event loop: the coroutine runs up to its first
        // wait inside openSheet.
        ASSERT_NE(view->currentModal(), nullptr);
        EXPECT_EQ(view->currentModal()->objectName(), QString::fromLatin1(form)) << width;
        // Resized across the boundary, it keeps its form.
        resizeWindow(width < 600 ? 1000 : 400, 800);
        EXPECT_EQ(view->currentModal()->objectName(), QString::fromLatin1(form)) << width;
        clickBarrier();
        // The barrier ends the wait, so the outer optional is filled, but no value was given, so
        // the inner one is empty.
        ASSERT_TRUE(result);
        EXPECT_FALSE(*result);
    }
}

TEST_P(AppBottomSheetTest, TheTitleRowShowsWhatEachFormAllows) {
    struct Case {
        bool compact;
        bool title;
        bool trailing;
        bool closeButton;
        bool expectRow, expectClose, expectTrailing;
    };
    // closeButton is on in the sheet rows as well, where it has no effect: that form builds no
    // such button.
    const Case cases[] = {
        {true, true, false, true, true, false, false},  // sheet: the title alone
        {false, true, false, true, true, true, false},  // dialog: title and close
        {true, false, true, true, false, false, false}, // trailing without title: neither form
        {false, false, true, true, false, false, false},
        {false, true, true, true, true, false, true},     // trailing replaces the close button
        {false, false, false, true, true, true, false},   // close alone
        {false, false, false, false, false, false, false} // no row at all
    };
    for (const Case& c : cases) {
        resizeWindow(c.compact ? 390 : 1200, 800);
        auto* trailing = c.trailing ? new QLabel(QStringLiteral("T")) : nullptr;
        if (trailing) {
            trailing->setObjectName(QStringLiteral("trailing"));
        }
        AppBottomSheetOptions options;
        if (c.title) {
            options.title = QStringLiteral("Title");
        }
        options.trailing = trailing;
        options.showDefaultCloseButton = c.closeButton;
        auto resultHolder = std::make_shared<std::optional<std::optional<QVariant>>>();
        auto& result = *resultHolder;
        auto task = openSheet(page(), tallContent(80), options, resultHolder);
        QApplication::processEvents();
        // A widget that was never put into the modal isn't found by name and counts as not shown,
        // the same as a hidden one.
        const auto visible = [&](const char* name) {
            QWidget* w = inModal(name);
            return w && w->isVisible();
        };
        // c refers into the array, so the difference of the addresses is the row's index; a copy
        // of the case would break that.
        const int row = &c - cases;
        EXPECT_EQ(visible("appSheetTitleRow"), c.expectRow) << row;
        EXPECT_EQ(visible("appSheetClose"), c.expectClose) << row;
        EXPECT_EQ(visible("trailing"), c.expectTrailing) << row;
        // Closes by the button where one is expected, which also proves that it works; each row
        // then starts without an open modal.
        if (c.expectClose) {
            inModal<QToolButton>("appSheetClose")->click();
            ASSERT_TRUE(result) << row;
        } else {
            clickBarrier();
        }
        EXPECT_EQ(view->currentModal(), nullptr) << row;
    }
}

TEST_P(AppBottomSheetTest, HeightIsLimitedAndTallContentScrollsUnderAFixedHeader) {
    for (const int width : {390, 1200}) {
        resizeWindow(width, 1000);
        auto resultHolder = std::make_shared<std::optional<std::optional<QVariant>>>();
        auto task = openSheet(page(), tallContent(2000),
                              {.title = QStringLiteral("Long"), .maxHeightFactor = 0.42}, resultHolder);
        QApplication::processEvents();
        QWidget* modal = view->currentModal();
        EXPECT_EQ(modal->height(), 420) << width;
        if (width < 600) {
            // QRect::bottom is the last row inside, so 999 is the edge of a window 1000 high.
            EXPECT_EQ(modal->geometry().bottom(), 999);
            EXPECT_EQ(modal->width(), width);
        }
        auto* scroll = modal->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        QWidget* header = inModal("appSheetTitleRow");
        const int headerY = header->y();
        // Content 2000 high in a viewport of less than 420 leaves more than 1580 to scroll, and
        // the title row, outside the scroll area, must not move with it.
        scroll->verticalScrollBar()->setValue(500);
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 1000);
        EXPECT_EQ(header->y(), headerY);
        view->closeModal();
    }
    // The limit leaves room for the keyboard and the top padding.
    EXPECT_EQ(AppBottomSheet::maxHeightFor(1000, 0.42, 0, 0), 420);
    // The share would be 700, but 1000 - 400 - 24 leaves 576. In the next line the room is 300 -
    // 400 - 24, below 0, and is held at 0.
    EXPECT_EQ(AppBottomSheet::maxHeightFor(1000, 0.7, 400, 24), 576);
    EXPECT_EQ(AppBottomSheet::maxHeightFor(300, 0.7, 400, 24), 0);
}

// New rows show, and their sizes travel up the layouts, over a few turns.
void settle() {
    // One turn isn't enough: a request handled in one turn can post the next to the level above.
    // The fixed number keeps the wait finite.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

// Content that starts small and gains rows once loaded, as a list of
// fetched items does.
struct GrowingContent {
    // column is built from widget, so widget must stay declared first. Nothing here deletes them:
    // once the sheet is open, they belong to it.
    QWidget* widget = new QWidget;
    QVBoxLayout* column = new QVBoxLayout(widget);
    GrowingContent() {
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        addRow(40);
    }
    void addRow(int height) {
        // A row added while the content is on screen appears only on a later turn, so heights are
        // read after settle().
        auto* row = new QLabel(QStringLiteral("row"), widget);
        row->setFixedHeight(height);
        column->addWidget(row);
    }
};

TEST_P(AppBottomSheetTest, BothFormsFollowContentThatGrowsAfterOpeningUpToTheirMaximum) {
    for (const int width : {390, 1200}) {
        resizeWindow(width, 800);
        GrowingContent content;
        auto resultHolder = std::make_shared<std::optional<std::optional<QVariant>>>();
        auto task = openSheet(page(), content.widget, {.title = QStringLiteral("Found")}, resultHolder);
        QApplication::processEvents();
        QWidget* modal = view->currentModal();
        // Taken with the first row in place, so that only the growth is compared: 4 rows of 56
        // must add 224, whatever the title row and the margins take.
        const int before = modal->height();
        for (int i = 0; i < 4; ++i) {
            content.addRow(56);
        }
        settle();
        EXPECT_EQ(modal->height(), before + 4 * 56) << width;
        if (width < 600) {
            EXPECT_EQ(modal->geometry().bottom(), 799) << "the grown sheet still stands on the bottom edge";
        } else {
            EXPECT_EQ(modal->geometry().center().y(), view->rect().center().y())
                << "the grown card stays centred";
        }
        // Growth stops at the maximum; the rest scrolls.
        for (int i = 0; i < 20; ++i) {
            // 20 more rows add 1120, more than the window's 800, so the limit is reached in either
            // form.
            content.addRow(56);
        }
        settle();
        EXPECT_EQ(modal->height(), static_cast<int>(800 * ModalTokens::kSheetMaxHeightFactor)) << width;
        EXPECT_GT(modal->findChild<QScrollArea*>()->verticalScrollBar()->maximum(), 0) << width;
        view->closeModal();
    }
}

TEST_P(AppBottomSheetTest, DraggingDownFarEnoughDismissesTheSheet) {
    ManualClock clock; // no time passes between moves: only the distance counts
    ScopedClockOverride useClock(clock);
    resizeWindow(390, 800);
    // One distance below the share of the height that dismisses, one above it.
    const std::pair<int, bool> drags[] = {{40, false}, {200, true}};
    for (const auto& [distance, dismissed] : drags) {
        auto resultHolder = std::make_shared<std::optional<std::optional<QVariant>>>();
        auto& result = *resultHolder;
        auto task = openSheet(page(), tallContent(400), {}, resultHolder);
        QApplication::processEvents();
        QWidget* sheet = view->currentModal();
        const QRect rest = sheet->geometry();
        const QPoint handle(sheet->width() / 2, 10);
        QTest::mousePress(sheet, Qt::LeftButton, {}, handle);
        // Built by hand as a move with the left button held. The sheet reads only the global
        // position, which is worked out while it is still at rest.
        QMouseEvent move(QEvent::MouseMove, QPointF(handle + QPoint(0, distance)),
                         sheet->mapToGlobal(QPointF(handle + QPoint(0, distance))), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(sheet, &move);
        EXPECT_EQ(sheet->y(), rest.y() + distance);
        // The release goes by the offset and speed kept from the move, so its own position doesn't
        // matter.
        QTest::mouseRelease(sheet, Qt::LeftButton, {}, handle + QPoint(0, distance));
        EXPECT_EQ(result.has_value(), dismissed) << distance;
        if (!dismissed) {
            EXPECT_EQ(sheet->geometry(), rest);
            // The content closes it with a value.
            closeAppModal(sheet->findChild<QLabel*>(), QStringLiteral("picked"));
            ASSERT_TRUE(result);
            // result points at the inner optional; value_or turns a missing value into a failed
            // comparison instead of an exception.
            EXPECT_EQ(result->value_or(QVariant()).toString(), QStringLiteral("picked"));
        } else {
            EXPECT_FALSE(*result);
        }
    }
}

TEST_P(AppBottomSheetTest, TheSheetDrawsOnTheRaisedSurfaceAndGoesWithItsPage) {
    resizeWindow(390, 800);
    auto resultHolder = std::make_shared<std::optional<std::optional<QVariant>>>();
    auto& result = *resultHolder;
    auto task = openSheet(page(), tallContent(200), {.title = QStringLiteral("Sheet")}, resultHolder);
    QWidget* sheet = view->currentModal();
    const QImage image = grab();
    // 4 pixels in from the left and the bottom: clear of the 1 pixel outline, and still on the
    // surface because the lower corners aren't rounded.
    const QPoint inside = sheet->geometry().topLeft() + QPoint(4, sheet->height() - 4);
    EXPECT_EQ(image.pixelColor(inside).rgb(), colors().surfaceRaised.rgb());
    const QPoint handle = sheet->geometry().topLeft() + QPoint(sheet->width() / 2, 10);
    EXPECT_TRUE(testing::near(image.pixelColor(handle).rgb(),
                              testing::over(colors().borderStrong, colors().surfaceRaised)))
        << std::hex << image.pixelColor(handle).rgb();
    // Leaving the page ends the sheet as a dismissal does: finished, without a value.
    router.go(QStringLiteral("/settings/security"));
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    EXPECT_EQ(view->currentModal(), nullptr);
}

// The first column from the start edge whose pixels differ from the sheet's
// surface, in the rows of the widget's rectangle (in window coordinates).
int firstInkColumn(const QImage& image, QRect area, const QColor& surface) {
    // Goes column by column, so the first hit is the leftmost. Pixels within 60 grey levels of the
    // surface, such as faint edges of letters, don't count; an area without ink gives -1.
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (std::abs(qGray(image.pixel(x, y)) - qGray(surface.rgb())) > 60) {
                return x;
            }
        }
    }
    return -1;
}

// Content as the screens write it (a column without margins of its own,
// built before it has a parent): it stands under the title's start in both
// forms, and at the same inset from the end; content of rows that reach
// the edges says so and keeps the full width.
TEST_P(AppBottomSheetTest, TheContentStandsUnderTheTitlesStartUnlessItReachesTheEdges) {
    for (const int width : {390, 1200}) {
        for (const bool edgeToEdge : {false, true}) {
            SCOPED_TRACE(std::to_string(width) + (edgeToEdge ? " edge to edge" : " inset"));
            resizeWindow(width, 800);
            auto* content = new QWidget;
            auto* column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            auto* line = new QLabel(QStringLiteral("Never expire"));
            line->setObjectName(QStringLiteral("line"));
            column->addWidget(line);
            auto resultHolder = std::make_shared<std::optional<std::optional<QVariant>>>();
            auto& result = *resultHolder;
            auto task =
                openSheet(page(), content, {.title = QStringLiteral("Add credits"), .edgeToEdge = edgeToEdge},
                          resultHolder);
            QWidget* sheet = view->currentModal();
            ASSERT_NE(sheet, nullptr);
            const QImage image = grab();
            const auto inWindow = [&](QWidget* w) {
                return QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
            };
            const QRect sheetRect = inWindow(sheet);
            auto* title = inModal<QWidget>("appSheetTitle");
            ASSERT_NE(title, nullptr);
            if (edgeToEdge) {
                // Here the boxes are compared, not the ink: the line must fill the sheet from edge
                // to edge.
                EXPECT_EQ(inWindow(line).left(), sheetRect.left());
                EXPECT_EQ(inWindow(line).right(), sheetRect.right());
            } else {
                const int titleInk = firstInkColumn(image, inWindow(title), colors().surfaceRaised);
                const int lineInk = firstInkColumn(image, inWindow(line), colors().surfaceRaised);
                ASSERT_GT(titleInk, 0);
                // The two texts begin with different letters, whose ink may start at slightly
                // different offsets in their boxes, hence the 2 pixels. The line's box itself is
                // checked exactly below.
                EXPECT_LE(std::abs(lineInk - titleInk), 2) << "the text starts under the title's";
                EXPECT_EQ(inWindow(line).left() - sheetRect.left(), ModalTokens::kContentInset);
                EXPECT_EQ(sheetRect.right() - inWindow(line).right(), ModalTokens::kContentInset);
            }
            clickBarrier();
            ASSERT_TRUE(result);
        }
    }
}

// The outermost column of ink of the widget's rectangle (in window
// coordinates) on the given side: its left, or its right.
int outerInkColumn(const QImage& image, QRect area, const QColor& surface, bool fromRight) {
    for (int i = 0; i < area.width(); ++i) {
        // i counts inwards from the chosen side: for columns 100 to 149 read from the right, 149
        // comes first.
        const int x = fromRight ? area.right() - i : area.left() + i;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (std::abs(qGray(image.pixel(x, y)) - qGray(surface.rgb())) > 60) {
                return x;
            }
        }
    }
    return -1;
}

// The dialog's title row is built before the sheet is placed: in a
// right-to-left window too, the title's ink starts the title row's room from
// the sheet's start (its right), and the close keeps its own room from the
// end, as in a left-to-right one.
TEST_P(AppBottomSheetTest, TheDialogsTitleStandsAtItsStartAndTheCloseAtItsEndInEitherDirection) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const bool rtl = direction == Qt::RightToLeft;
        SCOPED_TRACE(rtl ? "rtl" : "ltr");
        // Set before opening, since the title row's margins are set as the dialog is built.
        window.setLayoutDirection(direction);
        resizeWindow(1200, 800);
        auto resultHolder = std::make_shared<std::optional<std::optional<QVariant>>>();
        auto& result = *resultHolder;
        auto task = openSheet(page(), tallContent(80), {.title = QStringLiteral("Filter")}, resultHolder);
        QWidget* sheet = view->currentModal();
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->objectName(), QStringLiteral("appDialogSheet"));
        const QImage image = grab();
        const auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
        const QRect box = inWindow(sheet);
        auto* title = inModal<QWidget>("appSheetTitle");
        auto* close = inModal<QWidget>("appSheetClose");
        ASSERT_NE(title, nullptr);
        ASSERT_NE(close, nullptr);
        const int ink = outerInkColumn(image, inWindow(title), colors().surfaceRaised, rtl);
        ASSERT_GE(ink, 0);
        // Distance of the ink from the start side. With a box from 300 to 899, ink at 324 read
        // left to right and at 875 right to left both give 24.
        const int fromStart = rtl ? box.right() - ink : ink - box.left();
        EXPECT_GE(fromStart, ModalTokens::kTitleRowStart);
        EXPECT_LE(fromStart, ModalTokens::kTitleRowStart + 4);
        const QRect closeBox = inWindow(close);
        // The end is the opposite side, so the sides swap here: left in right to left, right
        // otherwise.
        EXPECT_EQ(rtl ? closeBox.left() - box.left() : box.right() - closeBox.right(),
                  ModalTokens::kTitleRowEnd);
        clickBarrier();
        ASSERT_TRUE(result);
    }
    // The loop ends in right to left, so the window is set back.
    window.setLayoutDirection(Qt::LeftToRight);
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, AppBottomSheetTest,
                         ::testing::Values(Brightness::light, Brightness::dark));

} // namespace
} // namespace velquin
