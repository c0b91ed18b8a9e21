/*
 * Checks the tab strip in a test window: when it switches between sharing and scrolling, whether
 * labels fit at a large text scale, and what a tap and a new selection change. Each test gives the
 * strip a width of 390, shows the window and reads the result from the widgets, the accessibility
 * tree or a rendered image.
 */
#include "core/widgets/capsule_tabs.h"

#include "core/widgets/elided_label.h"
#include "core/widgets/kit_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {
QList<AppCapsuleTab> cadence() {
    return {{QStringLiteral("Monthly"), QStringLiteral("billing.cadence.monthly")},
            {QStringLiteral("Yearly"), QStringLiteral("billing.cadence.yearly")}};
}
} // namespace

TEST(AppCapsuleTabsTest, ScrollsOnlyPastTheTextScaleThreshold) {
    struct Case {
        qreal scale;
        bool scrolls;
    };
    // 1.28 and 1.29 sit on either side of the switch at 18 / 14, about 1.286.
    for (const Case& c : {Case{1.0, false}, Case{1.28, false}, Case{1.29, true}, Case{2.0, true}}) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(AppCapsuleTabs::scrollsAt(c.scale), c.scrolls);
    }

    KitWindow kit;
    auto* tabs = new AppCapsuleTabs(
        cadence(), 0, [](int) {}, {}, &kit.window);
    tabs->setGeometry(0, 0, 390, tabs->sizeHint().height());
    kit.show();
    // Kept to compare after the switch: relayout() must move the existing tabs, not create others,
    // or pointers obtained from tab() would go stale.
    InteractiveSurface* first = tabs->tab(0);
    EXPECT_FALSE(tabs->isScrolling());
    EXPECT_EQ(tabs->tab(0)->width(), tabs->tab(1)->width()) << "the tabs share the width";
    kit.changeMedia([](MediaData& m) { m.textScale = 1.29; });
    EXPECT_TRUE(tabs->isScrolling());
    EXPECT_EQ(tabs->tab(0), first) << "the same tabs, laid out anew";
    EXPECT_GE(tabs->tab(0)->minimumWidth(), 104);
    kit.changeMedia([](MediaData& m) { m.textScale = 1.0; });
    EXPECT_FALSE(tabs->isScrolling());
}

TEST(AppCapsuleTabsTest, ScrollingTabsKeepTheirLabelsWholeAtALargeTextScale) {
    KitWindow kit;
    auto* tabs = new AppCapsuleTabs(
        cadence(), 0, [](int) {}, {}, &kit.window);
    tabs->setGeometry(0, 0, 390, tabs->sizeHint().height());
    kit.show();
    kit.changeMedia([](MediaData& m) { m.textScale = 2.0; });
    // The first round delivers the layout requests raised by the new scale, so sizeHint() below is
    // current; the second lets the layouts settle in the new height before the labels are
    // measured.
    QApplication::processEvents();
    tabs->setGeometry(0, 0, 390, tabs->sizeHint().height());
    QApplication::processEvents();
    ASSERT_TRUE(tabs->isScrolling());
    for (auto* label : tabs->findChildren<ElidedLabel*>()) {
        EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
    }
}

TEST(AppCapsuleTabsTest, EachTabIsOneButtonWithItsIdentifierAndSelection) {
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        KitWindow kit(b);
        // Without animations the fill reaches its end state inside setSelectedIndex(), so the
        // image below needs no wait.
        kit.changeMedia([](MediaData& m) { m.disableAnimations = true; });
        QList<int> chosen;
        auto* tabs = new AppCapsuleTabs(
            cadence(), 0, [&chosen](int i) { chosen.append(i); }, {}, &kit.window);
        tabs->setGeometry(0, 0, 390, tabs->sizeHint().height());
        kit.show();
        InteractiveSurface* yearly =
            kit.window.findChild<InteractiveSurface*>(QStringLiteral("billing.cadence.yearly"));
        ASSERT_EQ(yearly, tabs->tab(1));
        EXPECT_GE(yearly->height(), 48);
        QAccessibleInterface* node = accessibleOf(yearly);
        EXPECT_EQ(node->role(), QAccessible::Button);
        EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Yearly"));
        // The label inside the tab is not a node of its own; assistive technology meets a single
        // button.
        EXPECT_EQ(node->childCount(), 0);
        EXPECT_FALSE(node->state().selected);
        QTest::mouseClick(yearly, Qt::LeftButton);
        EXPECT_EQ(chosen, QList<int>{1});
        EXPECT_EQ(tabs->selectedIndex(), 0) << "the owner keeps the selection";
        tabs->setSelectedIndex(1);
        EXPECT_TRUE(node->state().selected);
        EXPECT_FALSE(accessibleOf(tabs->tab(0))->state().selected);

        // The selected capsule is filled at once under reduced motion.
        const QImage image = kit.shot(yearly);
        const QColor under = kit.colors().surface;
        // Sampled at mid-width near the top edge, where the fill shows without label text. The
        // fill may be translucent, so it is compared as laid over the surface, with a small
        // tolerance.
        const QColor got = image.pixelColor(yearly->width() / 2, 4);
        EXPECT_LE(colorDistance(got, over(kit.colors().selectedFill, under)), 6)
            << got.name().toStdString() << " in " << yearly->width() << "x" << yearly->height();
    }
}
