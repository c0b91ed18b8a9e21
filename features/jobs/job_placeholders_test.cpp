// The loading stand-ins keep exactly the space of what they stand for.
#include "features/jobs/job_placeholders.h"

#include "core/widgets/elided_label.h"
#include "core/widgets/lists_test_support.h"

#include <QAccessible>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

using lists_testing::settle;

// Widgets and expected values read the same style, so the tests hold for whatever line height the
// theme has.
const AppTextStyle& bodyStyle() {
    return AppTheme::lightTheme().text.bodyMedium;
}

TEST(JobsPlaceholdersTest, ASkeletonLineIsOneTextLineWithItsBarAtTheStartEdge) {
    // The right-to-left row moves a half-width bar from x 0 to 100 in a 200 px line, and a factor
    // of 3.0 must give the same bar as 1.0.
    struct Case {
        Qt::LayoutDirection direction;
        qreal factor;
        int x;
        int width;
    } cases[] = {
        {Qt::LeftToRight, 0.5, 0, 100},
        {Qt::RightToLeft, 0.5, 100, 100},
        {Qt::LeftToRight, 1.0, 0, 200},
        {Qt::LeftToRight, 3.0, 0, 200}, // clamped to the width
    };
    for (const Case& c : cases) {
        lists_testing::ThemedWindow w;
        auto* line = new JobsSkeletonLine(bodyStyle(), c.factor, &w.window);
        line->setLayoutDirection(c.direction);
        // The line is placed by hand at the height it asks for, so the widths and offsets in the
        // table follow from 200 alone.
        line->setGeometry(0, 0, 200, line->sizeHint().height());
        w.window.show();
        settle();
        EXPECT_EQ(line->sizeHint().height(), int(std::ceil(bodyStyle().lineHeight())));
        const QRect bar = line->barGeometry();
        EXPECT_EQ(bar.x(), c.x) << c.direction << " " << c.factor;
        EXPECT_EQ(bar.width(), c.width) << c.factor;
        EXPECT_EQ(bar.height(), int(std::round(bodyStyle().lineHeight() * 0.7)));
        EXPECT_EQ(bar.center().y(), line->rect().center().y());
    }
}

// The slot takes its child's size, shows nothing of it and lets no press,
// focus or assistive technology reach it.
TEST(JobsPlaceholdersTest, AReservedSlotKeepsTheSpaceButHidesTheChild) {
    // Two equal buttons share one column, one bare and one in a slot, so the bare one gives the
    // size the other must have.
    lists_testing::ThemedWindow w;
    auto* column = new QVBoxLayout(&w.window);
    auto* shownButton = new QPushButton(QStringLiteral("Estimate"));
    auto* reservedButton = new QPushButton(QStringLiteral("Estimate"));
    column->addWidget(shownButton);
    auto* slot = new JobsReservedSlot(reservedButton);
    column->addWidget(slot);
    column->addStretch();
    QSignalSpy pressed(reservedButton, &QPushButton::clicked);
    w.window.show();
    settle();
    EXPECT_EQ(slot->size(), shownButton->size());
    EXPECT_EQ(reservedButton->size(), shownButton->size());
    // The click lands at the slot's centre, right over the reserved button, and must not reach it.
    QTest::mouseClick(slot, Qt::LeftButton, {}, slot->rect().center());
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(reservedButton->focusPolicy(), Qt::NoFocus);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(slot);
    // An assertion rather than an expectation, because the node is dereferenced next.
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->childCount(), 0);
    // Nothing of the button is painted: the slot looks like the bare window.
    const QImage image = slot->grab().toImage();
    // The slot has no margins, so this corner already lies over the button. Every third pixel each
    // way is compared with it, and the first difference ends the test.
    const QRgb ground = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            ASSERT_EQ(image.pixel(x, y), ground) << x << "," << y;
}

// A long pending text reserves its wrapped height; the bar covers it 3 px in.
TEST(JobsPlaceholdersTest, APendingTextReservesTheWrappedTextAndCoversIt) {
    const QString text = QStringLiteral("Estimated cost for every recipient of this call task, with the "
                                        "minutes each call may take and the numbers it reaches");
    // At 240 px the text has to wrap, which is what makes the reserved height worth checking.
    lists_testing::ThemedWindow w(Brightness::light, QSize(240, 400));
    auto* column = new QVBoxLayout(&w.window);
    column->setContentsMargins(0, 0, 0, 0);
    // A plain label with the same text, style and line setting serves as the reference for the
    // pending text.
    auto* label = new ElidedLabel(text, bodyStyle(), &AppColors::textPrimary);
    label->setMaxLines(0);
    auto* pending = new JobsPendingText(text, bodyStyle());
    column->addWidget(label);
    column->addWidget(pending);
    column->addStretch();
    w.window.show();
    settle();
    // Makes sure the text really runs past two lines; with a single line the equal heights below
    // would say nothing about wrapping.
    EXPECT_GT(label->height(), 2 * bodyStyle().lineHeight());
    EXPECT_EQ(pending->height(), label->height());
    // The bar sits inside the shimmer, so its position is mapped to the pending text before it is
    // compared.
    EXPECT_EQ(pending->bar()->mapTo(pending, QPoint(0, 0)).y(), 3);
    // The 3 px inset counts at the top and at the bottom: a text 60 high gets a bar of 54.
    EXPECT_EQ(pending->bar()->height(), pending->height() - 6);
    EXPECT_EQ(pending->bar()->width(), pending->width());
}

} // namespace
} // namespace velquin::jobs
