/*
 * Builds the skeletons and checks them by counting or measuring the pieces in their widget trees.
 * The counts need no visible window, but the width test has to show its widget first, because the
 * bars get their sizes only from a layout pass.
 */
#include "features/inbound_agents/receptionist_skeletons.h"

#include "core/widgets/painted_switch.h"
#include "core/widgets/shimmer.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(ReceptionistSkeletonsTest, RowsFollowTheirSpec) {
    ReceptionistRowsSkeleton one(ReceptionistRowsSkeletonSpec{.rowCount = 4, .lineCount = 1});
    // A title line and one line under it per row.
    EXPECT_EQ(one.findChildren<PlaceholderLine*>().size(), 8);
    ReceptionistRowsSkeleton two(ReceptionistRowsSkeletonSpec{
        .rowCount = 5, .leading = ReceptionistRowLeading::glyph, .dividerIndent = 60, .lineCount = 2});
    // Five rows with one title and two lines each give 5 * 3 = 15 bars.
    EXPECT_EQ(two.findChildren<PlaceholderLine*>().size(), 15);
    EXPECT_EQ(two.findChildren<SkeletonCircle*>().size(), 5);
    // The list's own form reserves a switch at the end of each row.
    ReceptionistRowsSkeleton list(4);
    EXPECT_EQ(list.findChildren<PaintedSwitch*>().size(), 4);
}

// Per row: the title line 0.55 of the width, then the lines under it 0.85
// each, the last 0.35.
TEST(ReceptionistSkeletonsTest, LineWidthsUnderTheTitle) {
    const struct {
        int lines;
        std::vector<qreal> fractions;
    } cases[] = {{1, {0.55, 0.35}}, {2, {0.55, 0.85, 0.35}}, {3, {0.55, 0.85, 0.85, 0.35}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        ReceptionistRowsSkeleton skeleton(ReceptionistRowsSkeletonSpec{.rowCount = 2, .lineCount = c.lines});
        // Sizing, showing and processing events makes the layouts run. Until then the line widths
        // do not reflect the 600 pixel window.
        skeleton.resize(600, 800);
        skeleton.show();
        QApplication::processEvents();
        const QList<PlaceholderLine*> lines = skeleton.findChildren<PlaceholderLine*>();
        ASSERT_EQ(lines.size(), qsizetype(2 * c.fractions.size()));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const PlaceholderLine* line = lines[i];
            // Also protects the division below from a zero width.
            ASSERT_GT(line->width(), 0);
            const qreal shown = qreal(line->barRect().width()) / line->width();
            // The bars come back row by row, so the remainder finds the place within a row. With
            // two lines under the title, index 4 gives 4 % 3 = 1, the first line of the second
            // row, at 0.85. The tolerance absorbs rounding to whole pixels.
            EXPECT_NEAR(shown, c.fractions[size_t(i) % c.fractions.size()], 0.01) << "line " << i;
        }
    }
}

TEST(ReceptionistSkeletonsTest, EditorOutlinesThePreviewButtonOnlyWhenAsked) {
    auto* notice = new QLabel(QStringLiteral("notice"));
    ReceptionistEditorSkeleton withPreview({notice}, QStringLiteral("Start test call"),
                                           QStringLiteral("Checking"));
    ASSERT_NE(withPreview.previewButton(), nullptr);
    // The accessor returns a QWidget, and the cast holds because the constructor stores a
    // QPushButton there.
    EXPECT_EQ(static_cast<QPushButton*>(withPreview.previewButton())->text(), "Start test call");
    // The notice stays outside the shimmer, read as it is.
    EXPECT_EQ(notice->parentWidget(), &withPreview);
    EXPECT_EQ(withPreview.shimmer()->accessibleName(), "Checking");
    ReceptionistEditorSkeleton without({}, std::nullopt, QStringLiteral("Checking"));
    EXPECT_EQ(without.previewButton(), nullptr);
}

TEST(ReceptionistSkeletonsTest, ExpansionCardsAreTwoUnderTheirHeader) {
    auto* header = new QLabel(QStringLiteral("Tools"));
    ReceptionistExpansionCardsSkeleton cards(header);
    EXPECT_EQ(cards.findChildren<SkeletonContainer*>().size(), 2);
    // The direct parent is compared, so a header moved into the shimmer or a card would fail here.
    EXPECT_EQ(header->parentWidget(), &cards);
}

} // namespace
} // namespace velquin
