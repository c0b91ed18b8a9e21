/*
 * Checks the blocked-number list through what it presents: its size, the texts and flags of its
 * model, and the pixels it paints. One test puts an empty list into a layout, the other fills two
 * rows and then empties the same list again, so both ways to an empty list must end at size zero.
 */
#include "features/phone/blocked_caller_id_list.h"

#include <QAccessible>
#include <QImage>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Only number and label vary between rows; each is verified yet not eligible for prepaid calls.
ProfileRegisteredNumber blocked(const char* number, const char* label) {
    ProfileRegisteredNumber n;
    n.number = QString::fromUtf8(number);
    n.label = QString::fromUtf8(label);
    n.outboundStatus = QStringLiteral("verified");
    n.prepaidCallerEligible = false;
    return n;
}

TEST(BlockedCallerIdListTest, EmptyTakesNoSpace) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* list = new BlockedCallerIdList({}, &host);
    layout->addWidget(list);
    // The host offers 300 of height, so a list that stretched would fail the height check below.
    host.resize(390, 300);
    host.show();
    EXPECT_EQ(list->sizeHint(), QSize(0, 0));
    EXPECT_EQ(list->height(), 0);
}

TEST(BlockedCallerIdListTest, RowsShowLabelNumberAndReasonAndAreNotChoices) {
    BlockedCallerIdList list({blocked("+15550100123", "Office"), blocked("+15550100124", "")});
    // No layout holds this list, so the test gives it the height it asks for.
    list.resize(390, list.sizeHint().height());
    auto* model = list.blockedModel();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0).data().toString(), QStringLiteral("Office"));
    EXPECT_EQ(model->index(1).data().toString(), QStringLiteral("Number")) << "the default label";
    EXPECT_EQ(model->index(0).data(BlockedCallerIdModel::ReasonRole).toString(),
              QString::fromUtf8("Can\u2019t be used as caller ID until it\u2019s set up for paid calls."));
    EXPECT_FALSE(model->index(0).data(BlockedCallerIdModel::NumberRole).toString().isEmpty());
    EXPECT_EQ(model->flags(model->index(0)), Qt::NoItemFlags) << "not tappable, read as disabled";
    EXPECT_GE(list.sizeHint().height(), 2 * 56);

    // The three lines are drawn: the row is not blank.
    list.show();
    QImage image(list.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    list.viewport()->render(&image);
    bool inked = false;
    // Only the upper half is scanned, which is the first of the two rows.
    for (int y = 0; y < image.height() / 2 && !inked; ++y) {
        for (int x = 0; x < image.width() && !inked; ++x) {
            inked = qAlpha(image.pixel(x, y)) > 0;
        }
    }
    EXPECT_TRUE(inked);

    list.setNumbers({});
    EXPECT_EQ(list.sizeHint(), QSize(0, 0));
}

} // namespace
} // namespace velquin
