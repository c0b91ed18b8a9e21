/*
 * Checks which buttons an empty state builds for different mixes of labels and handlers, and where
 * they land in a narrow row under both text directions. Each pass builds its own window and
 * widget, so nothing carries over between cases. The accessors are the evidence: a null pointer
 * means the part was not built.
 */
#include "core/widgets/empty_state.h"

#include "core/widgets/elided_label.h"
#include "core/widgets/kit_test_support.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

TEST(EmptyStateTest, ActionsShowOnlyWhenComplete) {
    struct Case {
        const char* name;
        bool primaryLabel;
        bool primaryHandler;
        bool secondaryLabel;
        bool secondaryHandler;
        bool primary;
        bool secondary;
    };
    // Each row gives four inputs, then the two buttons expected from them. The third pairs a
    // primary label lacking its handler with a complete secondary action, which shows that one
    // incomplete action does not hold back the other.
    const Case cases[] = {
        {"no actions", false, false, false, false, false, false},
        {"label without handler", true, false, false, false, false, false},
        {"label without handler, complete secondary", true, false, true, true, false, true},
        {"both", true, true, true, true, true, true},
        {"handler without label", false, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitWindow kit;
        int pressed = 0;
        EmptyStateParams p;
        p.title = QStringLiteral("No calls yet");
        p.message = QStringLiteral("Calls you make and take show here.");
        if (c.primaryLabel) {
            p.actionLabel = QStringLiteral("Make a call");
        }
        if (c.primaryHandler) {
            p.onAction = [&pressed] { ++pressed; };
        }
        if (c.secondaryLabel) {
            p.secondaryLabel = QStringLiteral("Learn more");
        }
        if (c.secondaryHandler) {
            p.onSecondary = [] {};
        }
        auto* empty = new EmptyState(p, &kit.window);
        kit.show();
        EXPECT_EQ(empty->primaryButton() != nullptr, c.primary);
        EXPECT_EQ(empty->secondaryButton() != nullptr, c.secondary);
        EXPECT_EQ(empty->actionRow() != nullptr, c.primary || c.secondary) << "no gap of 16 without actions";
        EXPECT_EQ(accessibleOf(empty->titleLabel())->role(), QAccessible::Heading);
        if (c.primary) {
            // A count of exactly 1 shows the handler is connected once. The secondary button is
            // then read without a null check, which holds because the one row with a primary
            // button also has a secondary; a row with a primary alone would break it.
            QTest::mouseClick(empty->primaryButton(), Qt::LeftButton);
            EXPECT_EQ(pressed, 1);
            EXPECT_EQ(empty->secondaryButton()->property("variant").toString(), QStringLiteral("text"));
        }
    }
}

TEST(EmptyStateTest, ButtonsWrapInANarrowWindowAndMirror) {
    for (const Qt::LayoutDirection d : {Qt::LeftToRight, Qt::RightToLeft}) {
        KitWindow kit(Brightness::light, d);
        EmptyStateParams p;
        p.title = QStringLiteral("Nothing here");
        p.actionLabel = QStringLiteral("Create your first receptionist");
        p.onAction = [] {};
        p.outlinedAction = true;
        p.secondaryLabel = QStringLiteral("Browse the templates");
        p.onSecondary = [] {};
        auto* empty = new EmptyState(p, &kit.window);
        const int width = 300;
        // Asking the widget for its height at this width counts the wrapped second row of buttons.
        empty->setGeometry(0, 0, width, empty->heightForWidth(width));
        kit.show();
        EXPECT_EQ(empty->primaryButton()->property("variant").toString(), QStringLiteral("outlined"));
        const QRect first = empty->primaryButton()->geometry();
        const QRect second = empty->secondaryButton()->geometry();
        // bottom() is the last pixel row inside the button: one 40 high at top 0 has bottom 39, so
        // after a gap of 8 the next starts at 48, past the 47 asked for here.
        EXPECT_GE(second.top(), first.bottom() + 8) << "the secondary action wraps below";
        if (d == Qt::LeftToRight) {
            EXPECT_EQ(first.left(), 0);
        } else {
            // Positions are relative to the action row, and right() is left plus width minus one,
            // so a button flush with the right edge ends here.
            EXPECT_EQ(first.right(), empty->actionRow()->width() - 1);
        }
    }
}
