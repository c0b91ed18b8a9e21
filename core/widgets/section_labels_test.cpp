/*
 * Builds the label widgets inside a KitWindow and checks what assistive technology reads from
 * them, together with their size, colours, clicks and wrapping. Widgets are created under
 * kit.window first, then the window is shown, and only then are they measured, queried or clicked.
 * Expected colours come from kit.colors(), so no colour values are written here.
 */
#include "core/widgets/section_labels.h"

#include "core/widgets/kit_glyph.h"
#include "core/widgets/kit_test_support.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

TEST(AccessibleActionTest, ReadsAsOneButtonEnabledExactlyWithATap) {
    struct Case {
        const char* name;
        bool withTap;
        std::optional<bool> expanded;
    };
    // The disabled state has to follow the tap alone, while expanded has three cases: unset means
    // not expandable, true and false mean expandable and open or closed.
    const Case cases[] = {{"with a tap", true, std::nullopt},
                          {"without a tap", false, std::nullopt},
                          {"expanded", true, true},
                          {"collapsed", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitWindow kit;
        int taps = 0;
        std::function<void()> tap;
        // Without a tap the std::function stays empty, which is how the action is told it has
        // nothing to run.
        if (c.withTap) {
            tap = [&taps] { ++taps; };
        }
        auto* inner = new QLabel(QStringLiteral("•"));
        auto* action =
            new AccessibleAction(QStringLiteral("Show details"), tap, inner, c.expanded, &kit.window);
        kit.show();
        EXPECT_GE(action->width(), 48);
        EXPECT_GE(action->height(), 48);
        QAccessibleInterface* node = accessibleOf(action);
        EXPECT_EQ(node->role(), QAccessible::Button);
        EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Show details"));
        EXPECT_EQ(node->childCount(), 0) << "the child's own accessibility is hidden";
        EXPECT_EQ(node->state().disabled, !c.withTap);
        EXPECT_EQ(node->state().expandable, c.expanded.has_value());
        if (c.expanded) {
            EXPECT_EQ(node->state().expanded, *c.expanded);
        }
        // The click goes to the inner label, not to the action, so a count of 1 shows that a press
        // on the child reaches the action.
        QTest::mouseClick(inner, Qt::LeftButton);
        EXPECT_EQ(taps, c.withTap ? 1 : 0);
    }
}

TEST(SectionLabelsTest, HeaderIsAHeadingAndFooterAndFeatureLinesWrap) {
    KitWindow kit;
    auto* header =
        new AppSectionHeader(QStringLiteral("Security"), new QLabel(QStringLiteral("Edit")), {}, &kit.window);
    auto* footer = new AppSectionFooter(
        QStringLiteral("Two-step sign-in keeps your account safe even when someone knows "
                       "your password."),
        {}, &kit.window);
    auto* feature = new FeatureListItem(
        u'\xF5E1', QStringLiteral("Unlimited call transcripts, searchable later"),
        [](const AppColors& c) { return c.success; }, &kit.window);
    kit.show();
    EXPECT_EQ(accessibleOf(header->titleLabel())->role(), QAccessible::Heading);
    EXPECT_EQ(accessibleOf(header->titleLabel())->text(QAccessible::Name), QStringLiteral("Security"));
    EXPECT_EQ(header->titleLabel()->currentColor(), kit.colors().textSecondary);
    EXPECT_EQ(footer->textLabel()->currentColor(), kit.colors().textSecondary);
    // Text kept on one line would give the same height at both widths and fail the strict
    // comparison.
    EXPECT_GT(footer->heightForWidth(120), footer->heightForWidth(2000)) << "the note wraps";
    EXPECT_GT(feature->heightForWidth(120), feature->heightForWidth(2000));
    EXPECT_EQ(feature->icon()->currentColor(), kit.colors().success);
}
