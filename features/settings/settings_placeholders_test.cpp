/*
 * Checks the placeholders against what they stand in for: line counts, bar edges, heights and
 * hidden rooms are compared with real labels and buttons, with fixed numbers or with the pixels of
 * a rendered shot. The tests put their widgets into a KitWindow of a chosen brightness, direction
 * or width and change the text scale or the animation setting through changeMedia(). Widgets are
 * given a size by hand or by showing the window before their bars are read, since bars() depends
 * on the current width.
 */
#include "features/settings/settings_placeholders.h"

#include "core/widgets/elided_label.h"
#include "core/widgets/kit_test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <functional>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

const AppTextTheme& type() {
    return AppTheme::lightTheme().text;
}

// The leftmost and rightmost columns holding ink (a pixel away from the
// background) in each band of the image; {-1, -1} for a band without ink.
std::vector<std::pair<int, int>> inkPerBand(const QImage& image, int bandHeight, const QColor& ground) {
    // bandHeight must be above 0, or the loop never ends. Only whole bands are read: an image 65
    // high with bands of 20 gives three, and the last 5 rows are left out.
    std::vector<std::pair<int, int>> bands;
    for (int top = 0; top + bandHeight <= image.height(); top += bandHeight) {
        std::pair<int, int> ink{-1, -1};
        for (int y = top; y < top + bandHeight; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (colorDistance(image.pixelColor(x, y), ground) > 60) {
                    // While first is still -1, the first inked column sets both ends. Ink at 7 and
                    // then at 12 gives {7, 12}.
                    ink.first = ink.first < 0 ? x : std::min(ink.first, x);
                    ink.second = std::max(ink.second, x);
                }
            }
        }
        bands.push_back(ink);
    }
    return bands;
}

int runningAnimations(QWidget* root) {
    int running = 0;
    // The search covers all descendants of root, so an animation owned by a nested widget counts,
    // while one without a parent in this tree does not.
    for (auto* a : root->findChildren<QVariantAnimation*>()) {
        running += a->state() == QAbstractAnimation::Running ? 1 : 0;
    }
    return running;
}

// Depth first, each node before its children. The node passed in must not be null; a child index
// without an interface is skipped.
void collectNodes(QAccessibleInterface* node, QList<QAccessibleInterface*>& into) {
    into << node;
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface* child = node->child(i)) {
            collectNodes(child, into);
        }
    }
}

TEST(PlaceholderBarTest, BarsAreThreeQuartersOfTheFontSizeAtTheTextScale) {
    struct Case {
        const char* name;
        qreal fontSize; // 0: the style names none
        qreal textScale;
        qreal bar;
    };
    // A bar is 0.75 of the font size times the scale: 20 * 0.75 * 1.5 = 22.5. A size of 0 falls
    // back to 14, which gives 10.5 at scale 1 and 21 at scale 2.
    const Case cases[] = {
        {"body at 1", 14, 1, 10.5}, {"body at 2", 14, 2, 21},        {"no size at 1", 0, 1, 10.5},
        {"no size at 2", 0, 2, 21}, {"title at 1.5", 20, 1.5, 22.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(placeholderBarHeight(c.fontSize, c.textScale), c.bar);

        KitWindow kit;
        kit.changeMedia([&](MediaData& m) { m.textScale = c.textScale; });
        AppTextStyle style = type().bodyMedium;
        style.size = c.fontSize;
        auto* line = new PlaceholderLine(style, 0.5, &kit.window);
        // The height is asked for after the scale was changed, so the line has the room that the
        // scale under test needs.
        line->setGeometry(0, 0, 300, line->sizeHint().height());
        EXPECT_NEAR(line->barRect().height(), c.bar, 0.5);
        EXPECT_EQ(line->barRect().width(), 150);
        EXPECT_GE(line->height(), line->barRect().height()) << "the line holds one text line of the style";

        auto* paragraph = new PlaceholderParagraph(QStringLiteral("Quiet hours"), style, &kit.window);
        paragraph->resize(300, paragraph->heightForWidth(300));
        // Stops the case before front() is called on an empty list.
        ASSERT_EQ(paragraph->bars().size(), 1u);
        EXPECT_DOUBLE_EQ(paragraph->bars().front().height(), c.bar);
    }
}

// A paragraph's bars stand where the real text's lines are drawn: as many,
// as long, at the start side of the reading direction, and the paragraph is
// exactly as high as the text.
class PlaceholderParagraphTest : public ::testing::TestWithParam<Qt::LayoutDirection> {};

TEST_P(PlaceholderParagraphTest, OneBarPerLineOfTheRealTextInBothDirections) {
    const Qt::LayoutDirection direction = GetParam();
    KitWindow kit(Brightness::dark, direction, 400);
    const QString text = QStringLiteral("During quiet hours, incoming calls go to voicemail and "
                                        "notifications are silenced.");
    const AppTextStyle& style = type().bodyMedium;
    const int lineHeight = textLineHeight(style, 1);

    auto* real = new ElidedLabel(text, style, &AppColors::textPrimary, &kit.window);
    // With 0 the label has no line limit, so its height follows the wrapping and can be searched
    // for three lines below.
    real->setMaxLines(0);
    // The widest width at which the real text takes three lines, whatever the font.
    int width = 380;
    // Narrows in steps of 2 until the label first needs three lines or more. The assert below
    // catches a jump from two lines to four, and a search that ended at the floor of 60.
    while (width > 60 && real->heightForWidth(width) < 3 * lineHeight) {
        width -= 2;
    }
    const int realHeight = real->heightForWidth(width);
    ASSERT_EQ(realHeight, 3 * lineHeight);
    real->setGeometry(10, 10, width, realHeight);
    auto* paragraph = new PlaceholderParagraph(text, style, &kit.window);
    paragraph->setGeometry(10, 200, width, paragraph->heightForWidth(width));
    kit.show();
    EXPECT_EQ(paragraph->heightForWidth(width), realHeight);

    const std::vector<QRectF> bars = paragraph->bars();
    ASSERT_EQ(bars.size(), 3u);
    const QColor ground = kit.window.palette().color(QPalette::Window);
    // Bands of one line height match the text lines only because the label is exactly three lines
    // high, as asserted above.
    const auto ink = inkPerBand(kit.shot(real), lineHeight, ground);
    ASSERT_EQ(ink.size(), 3u);
    for (size_t i = 0; i < bars.size(); ++i) {
        SCOPED_TRACE(i);
        // A band without ink holds -1, which would still lie within the tolerance of 3 around a
        // bar that starts at 0.
        ASSERT_GE(ink[i].first, 0);
        // Glyphs sit a pixel or two inside their advance.
        EXPECT_NEAR(bars[i].left(), ink[i].first, 3);
        // second is the index of the last inked column, so the ink's right edge lies one further.
        EXPECT_NEAR(bars[i].right(), ink[i].second + 1, 3);
        // The middle of line i: with a line height of 20 these are 10, 30 and 50. Dividing by 2.0
        // keeps the half of an odd line height.
        EXPECT_NEAR(bars[i].center().y(), i * lineHeight + lineHeight / 2.0, 1);
    }
    EXPECT_LT(bars[2].width(), bars[0].width()) << "the last line is the short one";
    if (direction == Qt::RightToLeft) {
        EXPECT_NEAR(bars[0].right(), width, 1) << "bars start at the right edge";
        EXPECT_NEAR(bars[2].right(), width, 1);
    } else {
        EXPECT_DOUBLE_EQ(bars[2].left(), 0);
    }

    // The bars are drawn where they are said to be.
    const QImage drawn = kit.shot(paragraph);
    // The last bar is probed because it is the short one and leaves free room beside it. Its
    // middle must differ from the ground by more than 10, and a point 4 pixels past its inner end
    // by no more than 6.
    const QPointF mid = bars[2].center();
    EXPECT_GT(colorDistance(drawn.pixelColor(mid.toPoint()), ground), 10);
    const int past = direction == Qt::RightToLeft ? static_cast<int>(bars[2].left()) - 4
                                                  : static_cast<int>(bars[2].right()) + 4;
    EXPECT_LE(colorDistance(drawn.pixelColor(past, static_cast<int>(mid.y())), ground), 6);
}

INSTANTIATE_TEST_SUITE_P(Directions, PlaceholderParagraphTest,
                         ::testing::Values(Qt::LeftToRight, Qt::RightToLeft), [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names.
                             return info.param == Qt::RightToLeft ? "rightToLeft" : "leftToRight";
                         });

TEST(PlaceholderParagraphScaleTest, FollowsTheTextScale) {
    KitWindow kit(Brightness::light, Qt::LeftToRight, 400);
    auto* paragraph = new PlaceholderParagraph(QStringLiteral("Open at login"), std::nullopt, &kit.window);
    // The same paragraph is asked for the same width before and after the change, so a cached
    // height that ignored the scale would be caught.
    const int atOne = paragraph->heightForWidth(300);
    EXPECT_EQ(atOne, textLineHeight(type().bodyMedium, 1)) << "no style: the theme's default text";
    kit.changeMedia([](MediaData& m) { m.textScale = 2; });
    EXPECT_EQ(paragraph->heightForWidth(300), textLineHeight(type().bodyMedium, 2));
    paragraph->resize(300, paragraph->heightForWidth(300));
    // 14 * 0.75 * 2 = 21, from the size of the default style.
    EXPECT_DOUBLE_EQ(paragraph->bars().front().height(), 21);
}

TEST(PlaceholderGroupTest, ADividerBetweenEachTwoRowsAndNoneAtTheEnds) {
    // One row has no gap, two have one and four have three, so a divider at either end would show
    // as a count too high.
    for (const int rows : {1, 2, 4}) {
        KitWindow kit;
        QList<QWidget*> children;
        for (int i = 0; i < rows; ++i) {
            children << new TextRowPlaceholder(QStringLiteral("Row"));
        }
        auto* group = new PlaceholderGroup(children, 16, &kit.window);
        EXPECT_EQ(group->dividerCount(), rows - 1) << rows << " rows";
    }
}

// The hidden control lends its exact room; a bar covers it only when asked.
TEST(PlaceholderSlotTest, KeepsTheControlsRoomWithOrWithoutABar) {
    for (const bool bar : {true, false}) {
        SCOPED_TRACE(bar);
        KitWindow kit(Brightness::dark);
        auto* column = new QVBoxLayout(&kit.window);
        // The same button is built twice: one stands visibly as the reference, the other is handed
        // to the slot. Left alignment keeps the column from stretching them to its full width,
        // which would make their widths equal in any case.
        auto* real = new QPushButton(QStringLiteral("Change password"));
        auto* slot = new PlaceholderSlot(new QPushButton(QStringLiteral("Change password")), 12, bar);
        column->addWidget(real, 0, Qt::AlignLeft);
        column->addWidget(slot, 0, Qt::AlignLeft);
        column->addStretch();
        kit.show();
        EXPECT_EQ(slot->size(), real->size());
        const QImage image = kit.shot(slot);
        const QColor ground = kit.window.palette().color(QPalette::Window);
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        if (bar) {
            // The fill is translucent but the shot holds the blended result, so the expected
            // colour is onAccent at 18 % laid over the window colour.
            QColor fill = kit.colors().onAccent;
            fill.setAlphaF(0.18f);
            EXPECT_LE(colorDistance(centre, over(fill, ground)), 6);
        } else {
            EXPECT_LE(colorDistance(centre, ground), 2) << "blank room";
        }
        // isHidden() reports the control's own hidden state and would stay false if merely a
        // parent were hidden.
        EXPECT_TRUE(slot->control()->isHidden());
    }
}

// Nothing in a placeholder takes a tap, the focus or an announcement: Tab
// passes from the control before it to the one after it, a click on a slot
// reaches no hidden button, and the accessibility tree ends at one empty,
// busy container.
TEST(SettingsPlaceholderTest, NothingInsideIsReachedByTabPointerOrAssistiveTechnology) {
    KitWindow kit(Brightness::light, Qt::LeftToRight, 600);
    auto* column = new QVBoxLayout(&kit.window);
    auto* before = new QPushButton(QStringLiteral("Before"));
    column->addWidget(before);

    int hiddenClicks = 0;
    // The button is kept in a variable so that its clicks can be counted and its object looked for
    // in the accessibility tree later.
    auto* hiddenButton = new QPushButton(QStringLiteral("Change password"));
    QObject::connect(hiddenButton, &QPushButton::clicked, [&] { ++hiddenClicks; });
    auto* content = new QWidget;
    auto* inside = new QVBoxLayout(content);
    inside->addWidget(new PlaceholderSectionHeader);
    inside->addWidget(new PlaceholderGroup(
        {new TextRowPlaceholder(QStringLiteral("Quiet hours"), QStringLiteral("Calls go to voicemail"),
                                new PlaceholderSwitchSlot),
         new TextRowPlaceholder(QStringLiteral("Open at login"))},
        16));
    inside->addWidget(new PlaceholderParagraph(QStringLiteral("Call summaries use your language.")));
    auto* slot = new PlaceholderSlot(hiddenButton, 12, true);
    inside->addWidget(slot);
    inside->addWidget(new PlaceholderSlot(new QLineEdit(QStringLiteral("ada@example.com")), 12, true));
    inside->addWidget(new PlaceholderLine(type().bodyMedium, 0.5));
    auto* placeholder = new SettingsPlaceholder(content);
    column->addWidget(placeholder);
    auto* after = new QPushButton(QStringLiteral("After"));
    column->addWidget(after);
    // A window the platform shows, so it can hold the keyboard focus.
    kit.window.setAttribute(Qt::WA_DontShowOnScreen, false);
    kit.show();
    kit.window.activateWindow();
    // Focus moves only in an active window, so the Tab check would mean nothing without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&kit.window));

    before->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), before);
    // A single Tab has to pass the hidden switch, button and line edit, each a control that can
    // normally take the focus.
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);

    // The click lands in the middle of the room that the hidden button lends to the slot.
    QTest::mouseClick(slot, Qt::LeftButton, {}, slot->rect().center());
    EXPECT_EQ(hiddenClicks, 0);

    QAccessibleInterface* node = accessibleOf(placeholder);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->childCount(), 0);
    EXPECT_TRUE(node->state().busy);
    EXPECT_TRUE(node->text(QAccessible::Name).isEmpty());
    QList<QAccessibleInterface*> all;
    // The walk starts at the window rather than at the placeholder, so a hidden control exposed
    // under some other parent is found as well.
    collectNodes(accessibleOf(&kit.window), all);
    for (QAccessibleInterface* n : all) {
        EXPECT_NE(n->object(), hiddenButton);
        // A node whose object is no widget casts to null, for which isAncestorOf() returns false.
        EXPECT_FALSE(content->isAncestorOf(qobject_cast<QWidget*>(n->object())))
            << "reached " << n->object()->metaObject()->className();
    }
    // Proves that the walk got as far as the visible controls; had it visited next to nothing, the
    // loop above would pass without checking much.
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](auto* n) { return n->object() == after; }));

    // Outside any placeholder, a slot still hides what it holds.
    auto* alone = new PlaceholderSlot(new QPushButton(QStringLiteral("Retry")), 12, false, &kit.window);
    EXPECT_EQ(accessibleOf(alone)->childCount(), 0);
}

// One sweep for every bar below, stopped under reduced motion; bars outside
// any placeholder are drawn still.
TEST(SettingsPlaceholderTest, AllBarsShareOneSweepThatReducedMotionStops) {
    KitWindow kit(Brightness::light, Qt::LeftToRight, 600);
    auto* content = new QWidget;
    auto* inside = new QVBoxLayout(content);
    QList<QWidget*> rows;
    // Each row brings a title and a subtitle, so at least 24 bars and the helper text below have
    // to share the one animation counted later.
    for (int i = 0; i < 12; ++i) {
        rows << new TextRowPlaceholder(QStringLiteral("Row %1").arg(i), QStringLiteral("Subtitle"),
                                       new PlaceholderSwitchSlot);
    }
    inside->addWidget(new PlaceholderGroup(rows, 16));
    auto* paragraph = new PlaceholderParagraph(QStringLiteral("Helper text"));
    inside->addWidget(paragraph);
    auto* placeholder = new SettingsPlaceholder(content, &kit.window);
    // Shares the window with the placeholder but is not inside it, so scopeOf() must find nothing
    // for it.
    auto* outside = new PlaceholderParagraph(QStringLiteral("Elsewhere"), std::nullopt, &kit.window);
    placeholder->resize(600, placeholder->sizeHint().height());
    kit.show();

    EXPECT_EQ(runningAnimations(&kit.window), 1);
    EXPECT_EQ(ShimmerLoading::scopeOf(paragraph), placeholder);
    EXPECT_EQ(ShimmerLoading::scopeOf(outside), nullptr);

    // The paragraph stays where it is in the widget tree. Only the media setting changes, and
    // scopeOf() has to stop reporting the placeholder because of it.
    kit.changeMedia([](MediaData& m) { m.disableAnimations = true; });
    EXPECT_EQ(runningAnimations(&kit.window), 0);
    EXPECT_EQ(ShimmerLoading::scopeOf(paragraph), nullptr) << "drawn still";
}

} // namespace

namespace {

// A row is as tall as its texts wrapped at the width the row leaves them,
// also inside a group of rows.
TEST(TextRowPlaceholderTest, GrowsWithItsWrappedSubtitle) {
    KitWindow kit(Brightness::light, Qt::LeftToRight, 390);
    const QString subtitle = QStringLiteral("During quiet hours, incoming calls go to voicemail and "
                                            "notifications are silenced.");
    // Kept in a variable so that its paragraphs can be searched on their own; the group holds
    // another row with a title of its own.
    auto* row = new TextRowPlaceholder(QStringLiteral("Quiet hours"), subtitle, new PlaceholderSwitchSlot);
    auto* column = new QVBoxLayout(&kit.window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        new PlaceholderGroup({new TextRowPlaceholder(QStringLiteral("Allow notifications")), row}, 16));
    column->addStretch();
    kit.show();
    // The row creates its title before its subtitle, both as direct children, so index 0 is the
    // title and index 1 the subtitle.
    const auto texts = row->findChildren<PlaceholderParagraph*>();
    ASSERT_EQ(texts.size(), 2);
    PlaceholderParagraph* under = texts[1];
    // With a single line the height checks below would pass without testing any wrapping.
    ASSERT_GT(under->bars().size(), 1u) << "the subtitle wraps at this width";
    EXPECT_EQ(under->height(), under->heightForWidth(under->width())) << "no wrapped line is cut off";
    // The sum is the row's margins, both texts and the gap between them. A title of 20 and a
    // subtitle of two lines of 16 need 12 + 20 + 2 + 32 + 12 = 78, well over the row's minimum of
    // 56.
    EXPECT_GE(row->height(), 12 + texts[0]->height() + 2 + under->height() + 12);
}

} // namespace
