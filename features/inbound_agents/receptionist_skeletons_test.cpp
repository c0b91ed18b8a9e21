#include "features/inbound_agents/receptionist_skeletons.h"

#include "core/widgets/painted_switch.h"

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
    EXPECT_EQ(two.findChildren<PlaceholderLine*>().size(), 15);
    EXPECT_EQ(two.findChildren<SkeletonCircle*>().size(), 5);
    // The list's own form reserves a switch at the end of each row.
    ReceptionistRowsSkeleton list(4);
    EXPECT_EQ(list.findChildren<PaintedSwitch*>().size(), 4);
}

TEST(ReceptionistSkeletonsTest, EditorOutlinesThePreviewButtonOnlyWhenAsked) {
    auto* notice = new QLabel(QStringLiteral("notice"));
    ReceptionistEditorSkeleton withPreview({notice}, QStringLiteral("Start test call"),
                                           QStringLiteral("Checking"));
    ASSERT_NE(withPreview.previewButton(), nullptr);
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
    EXPECT_EQ(header->parentWidget(), &cards);
}

} // namespace
} // namespace velquin
