/*
 * Checks cards by painting them in a test window and comparing single pixels with theme colours,
 * next to direct checks of geometry, focus policy and accessibility roles. Each test builds its
 * own KitWindow, parents the cards to it and shows it before taking pictures. The sample points
 * depend on the card's outline, radius and indent, so a change to those defaults moves them.
 * Colours are compared with a small tolerance instead of exactly.
 */
#include "core/widgets/app_card.h"

#include "core/widgets/app_list_tile.h"
#include "core/widgets/kit_test_support.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {
// The rows have no parent yet; AppCard::group puts them into its stack, which then owns them.
QList<QWidget*> plainRows(int n) {
    QList<QWidget*> rows;
    for (int i = 0; i < n; ++i) {
        AppListTileParams p;
        p.title = QStringLiteral("Row %1").arg(i);
        rows.append(new AppListTile(p));
    }
    return rows;
}
} // namespace

TEST(AppCardTest, GroupPutsADividerBeforeEveryRowButTheFirst) {
    struct Case {
        int rows;
        int indent;
        Qt::LayoutDirection direction;
    };
    // One row is the edge case with no divider at all, and the last case puts the indent on the
    // right.
    const Case cases[] = {{1, 16, Qt::LeftToRight},
                          {2, 60, Qt::LeftToRight},
                          {3, 16, Qt::LeftToRight},
                          {3, 72, Qt::RightToLeft}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, indent " << c.indent);
        KitWindow kit(Brightness::light, c.direction);
        AppCard* card = AppCard::group(plainRows(c.rows), c.indent, &kit.window);
        // The card is in no layout here, so the test gives it its size by hand.
        card->setGeometry(0, 0, 300, card->sizeHint().height());
        kit.show();
        const QList<AppCardDivider*> dividers = card->findChildren<AppCardDivider*>();
        ASSERT_EQ(dividers.size(), c.rows - 1);
        const QImage image = kit.shot(card);
        for (AppCardDivider* d : dividers) {
            EXPECT_EQ(d->indent(), c.indent);
            EXPECT_EQ(d->height(), 1);
            const QPoint at = d->mapTo(card, QPoint(0, 0));
            const bool rtl = c.direction == Qt::RightToLeft;
            // Drawn from the indent on, measured from the start edge.
            const int inside = rtl ? d->width() - c.indent - 2 : c.indent + 2;
            // Both probes lie 2 pixels off the line's start. The 1-pixel outline on each side
            // leaves a divider 298 wide, so right to left with an indent of 72 the line ends
            // before x 226, and the probes fall at 224 on the line and 228 beside it.
            const int before = rtl ? d->width() - c.indent + 2 : c.indent - 2;
            // The expected colour is the border laid over the card's fill, as it appears in the
            // picture.
            const QColor line = over(kit.colors().border, kit.colors().surface);
            EXPECT_LE(colorDistance(image.pixelColor(at.x() + inside, at.y()), line), 4);
            EXPECT_LE(colorDistance(image.pixelColor(at.x() + before, at.y()), kit.colors().surface), 4);
        }
    }
}

// A row hidden at the end (a folded part, as "More settings" has) leaves no
// line across the card's rounded bottom; one hidden between two shown rows
// leaves one line between them; shown again, its line is back.
TEST(AppCardTest, ADividerStandsOnlyBetweenTwoShownRows) {
    KitWindow kit(Brightness::light);
    const QList<QWidget*> rows = plainRows(3);
    AppCard* card = AppCard::group(rows, 16, &kit.window);
    kit.show();
    const QColor line = over(kit.colors().border, kit.colors().surface);
    // Sets the geometry anew on each call, because hiding or showing a row changes the height the
    // card asks for.
    const auto linesPainted = [&] {
        card->setGeometry(0, 0, 300, card->sizeHint().height());
        const QImage image = kit.shot(card);
        // Across the card's middle column, below the top edge and above the bottom one.
        int lines = 0;
        bool inLine = false;
        // Starting at 2 and stopping 2 short keeps the card's own top and bottom outline out of
        // the count.
        for (int y = 2; y < image.height() - 2; ++y) {
            const bool here = colorDistance(image.pixelColor(150, y), line) <= 4;
            // Counts where a run of line colour begins, so a line more than one pixel thick still
            // counts once.
            lines += here && !inLine;
            inLine = here;
        }
        return lines;
    };
    // Looks at widget positions instead of pixels, and so also finds a divider that would sit
    // against the bottom outline, where the pixel scan does not look.
    const auto dividerBelowLastShownRow = [&] {
        int lastBottom = 0;
        for (QWidget* row : rows)
            if (!row->isHidden())
                lastBottom = std::max(lastBottom, row->mapTo(card, QPoint(0, row->height())).y());
        for (AppCardDivider* d : card->findChildren<AppCardDivider*>())
            if (d->isVisibleTo(card) && d->mapTo(card, QPoint(0, 0)).y() >= lastBottom)
                return true;
        return false;
    };
    ASSERT_EQ(linesPainted(), 2);
    rows[2]->hide();
    EXPECT_EQ(linesPainted(), 1);
    EXPECT_FALSE(dividerBelowLastShownRow());
    rows[1]->hide();
    EXPECT_EQ(linesPainted(), 0);
    EXPECT_FALSE(dividerBelowLastShownRow());
    // Rows 0 and 2 are now shown with row 1 hidden: the divider above row 2 appears, the one above
    // row 1 stays hidden.
    rows[2]->show();
    EXPECT_EQ(linesPainted(), 1) << "between the first and the last";
    rows[1]->show();
    EXPECT_EQ(linesPainted(), 2);
}

TEST(AppCardTest, PaintsSurfaceAndOutlineInBothThemesAndFollowsHighContrast) {
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(b == Brightness::dark ? "dark" : "light");
        KitWindow kit(b);
        auto* card = new AppCard(new QWidget, {}, &kit.window);
        card->setGeometry(10, 10, 200, 100);
        kit.show();
        const AppColors& c = kit.colors();
        QImage image = kit.shot(card);
        // Positions are in the card's own coordinates: the middle for the fill, x 0 at half height
        // for the left outline, clear of the rounded corners.
        EXPECT_LE(colorDistance(image.pixelColor(100, 50), c.surface), 4);
        EXPECT_LE(colorDistance(image.pixelColor(0, 50), over(c.border, c.surface)), 6);
        // Outside the rounded corner the page shows through.
        EXPECT_LE(colorDistance(image.pixelColor(1, 1), c.background), 4);

        // The theme stays the same and the border role alone changes, so the picture has to be
        // taken again and compared with borderStrong.
        kit.changeMedia([](MediaData& m) { m.highContrast = true; });
        image = kit.shot(card);
        EXPECT_EQ(card->outlineColor(), c.borderStrong);
        EXPECT_LE(colorDistance(image.pixelColor(0, 50), over(c.borderStrong, c.surface)), 6);
    }
}

TEST(AppCardTest, TappableCardIsAButtonAndPlainCardIsNot) {
    KitWindow kit;
    int taps = 0;
    AppCardParams tappable;
    tappable.onTap = [&taps] { ++taps; };
    auto* card = new AppCard(new QLabel(QStringLiteral("Plan")), tappable, &kit.window);
    card->setGeometry(0, 0, 200, 80);
    auto* plain = new AppCard(new QLabel(QStringLiteral("Usage")), {}, &kit.window);
    plain->setGeometry(0, 100, 200, 80);
    AppCardParams fixed;
    fixed.width = 120;
    fixed.margin = QMargins(8, 8, 8, 8);
    // With no child, the width can come from the params alone.
    auto* narrow = new AppCard(nullptr, fixed, &kit.window);
    kit.show();
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(100, 40));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(accessibleOf(card)->role(), QAccessible::Button);
    // Guards the unmerged semantics: a button that swallowed its content would report no children.
    EXPECT_GT(accessibleOf(card)->childCount(), 0) << "the card's content stays readable";
    EXPECT_EQ(accessibleOf(plain)->role(), QAccessible::Grouping);
    EXPECT_EQ(plain->focusPolicy(), Qt::NoFocus);
    // The fixed width of 120 plus margins of 8 on the left and right.
    EXPECT_EQ(narrow->width(), 136);
}
