/*
 * Checks the chip and the status badge on two levels. The colour tests call the static colorsFor
 * functions with the light and the dark roles and need no widget. The other tests put a widget in
 * a KitWindow, show it, and only then read geometry, accessibility data or pixels, or send it
 * mouse events. Callbacks count into local variables, so each count shows how often the widget
 * reported a tap or a removal. Widgets get the kit's window as parent, directly or through a
 * layout, and go with it at the end of the scope.
 */
#include "core/widgets/app_chip.h"

#include "core/widgets/app_card.h"
#include "core/widgets/kit_test_support.h"

#include <QHash>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {
// c is a copy, so the role or accent passed in keeps its own alpha.
QColor alpha(QColor c, qreal a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
}
// Alpha has its own tolerance of 2 steps in 255, whatever colorDistance makes of it. A fill at
// 0.14 (about 36) therefore cannot pass for an outline at 0.45 (about 115).
bool near(const QColor& a, const QColor& b) {
    return colorDistance(a, b) <= 3 && std::abs(a.alpha() - b.alpha()) <= 2;
}
} // namespace

// Runs one table against both themes. The table is built inside the theme loop because the
// expected colours are that theme's roles.
TEST(AppChipTest, ColoursByStateAndAccent) {
    const QColor deepBlue(0x1E, 0x3A, 0x8A);
    const QColor paleYellow(0xFD, 0xE6, 0x8A);
    for (const AppColors* r : {&AppColors::light(), &AppColors::dark()}) {
        struct Case {
            const char* name;
            bool selected;
            std::optional<QColor> accent;
            CapsuleColors expected;
        };
        // A selected capsule is solid, with fill and outline alike; an unselected one with an
        // accent uses the same accent at 0.14 and 0.45. The dot stays a default colour in these
        // rows and is not compared below.
        const Case cases[] = {
            {"selected, no colour", true, std::nullopt, {r->tint, r->tint, r->onTint, {}}},
            {"selected, dark colour", true, deepBlue, {deepBlue, deepBlue, r->onSolid, {}}},
            {"selected, light colour", true, paleYellow, {paleYellow, paleYellow, r->textPrimary, {}}},
            {"not selected, no colour",
             false,
             std::nullopt,
             {r->surfaceSunken, r->border, r->textSecondary, {}}},
            {"not selected, dark colour",
             false,
             deepBlue,
             {alpha(deepBlue, 0.14), alpha(deepBlue, 0.45), r->foregroundFor(deepBlue), {}}},
            {"not selected, success",
             false,
             r->success,
             {alpha(r->success, 0.14), alpha(r->success, 0.45), r->successForeground, {}}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const CapsuleColors got = AppChip::colorsFor(*r, c.selected, c.accent);
            EXPECT_TRUE(near(got.fill, c.expected.fill)) << got.fill.name(QColor::HexArgb).toStdString();
            EXPECT_TRUE(near(got.outline, c.expected.outline));
            // The foreground must match exactly, as it is a role used whole; fill and outline may
            // have been rounded when their alpha was set.
            EXPECT_EQ(got.foreground, c.expected.foreground);
        }
    }
    EXPECT_EQ(AppColors::light().onSolid, QColor(Qt::white));
    // These two results explain why the selected rows differ: the dark accent takes onSolid as its
    // foreground, the light one textPrimary.
    EXPECT_TRUE(isDarkColor(deepBlue));
    EXPECT_FALSE(isDarkColor(paleYellow));
}

// Tap and remove are independent: each row sets or leaves out either callback, and the role,
// height and remove button must follow from that alone.
TEST(AppChipTest, TapRemoveAndAccessibility) {
    struct Case {
        const char* name;
        bool withTap;
        bool withRemove;
        std::optional<QString> semanticLabel;
        bool selected;
        QAccessible::Role role;
        bool readsSelected;
        int minHeight;
        QString removeTip;
    };
    // A static chip that is selected must not report the selected state, hence a readsSelected
    // apart from selected. A minHeight of 0 demands nothing, while either callback alone is enough
    // to require 48.
    const Case cases[] = {
        {"tappable and selected", true, false, std::nullopt, true, QAccessible::Button, true, 48, {}},
        {"static and selected", false, false, std::nullopt, true, QAccessible::StaticText, false, 0, {}},
        {"removable only", false, true, std::nullopt, false, QAccessible::StaticText, false, 48,
         QStringLiteral("Remove Plumbing")},
        {"removable with a semantic label", true, true, QStringLiteral("Tag plumbing"), false,
         QAccessible::Button, false, 48, QStringLiteral("Remove Tag plumbing")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitWindow kit;
        int taps = 0;
        int removes = 0;
        AppChipParams p;
        p.label = QStringLiteral("Plumbing");
        p.selected = c.selected;
        p.semanticLabel = c.semanticLabel;
        // An unset onTap is what makes the chip static, so the parameter is left empty here and
        // not given a function that does nothing.
        if (c.withTap) {
            p.onTap = [&taps] { ++taps; };
        }
        if (c.withRemove) {
            p.onRemove = [&removes] { ++removes; };
        }
        auto* chip = new AppChip(p, &kit.window);
        kit.show();
        EXPECT_GE(chip->height(), c.minHeight);
        QAccessibleInterface* node = accessibleOf(chip->capsule());
        EXPECT_EQ(node->role(), c.role);
        EXPECT_EQ(node->state().selected, c.readsSelected);
        EXPECT_EQ(node->text(QAccessible::Name), c.semanticLabel.value_or(p.label));
        // Clicks 8 pixels from the left edge, well away from the remove button at the end, so that
        // a tap and a removal are not confused.
        QTest::mouseClick(chip->capsule(), Qt::LeftButton, {}, QPoint(8, chip->capsule()->height() / 2));
        EXPECT_EQ(taps, c.withTap ? 1 : 0);
        // An assertion and not an expectation: the block below dereferences the button, and a null
        // one must end the test first.
        ASSERT_EQ(chip->removeButton() != nullptr, c.withRemove);
        if (c.withRemove) {
            EXPECT_EQ(chip->removeButton()->toolTip(), c.removeTip);
            EXPECT_EQ(accessibleOf(chip->removeButton())->text(QAccessible::Name), c.removeTip);
            EXPECT_GE(chip->removeButton()->width(), 32);
            QTest::mouseClick(chip->removeButton(), Qt::LeftButton);
            EXPECT_EQ(removes, 1);
        }
    }
}

// The 48-high touch area around a tappable capsule reacts as the capsule
// does; a press dragged off the chip taps nothing.
TEST(AppChipTest, TheTouchAreaAroundTheCapsuleTapsTheChip) {
    // The events go to the chip itself and not to its capsule, so a tap is counted only if the
    // chip passes them on.
    KitWindow kit;
    int taps = 0;
    AppChipParams p;
    p.label = QStringLiteral("Completed");
    p.onTap = [&taps] { ++taps; };
    auto* chip = new AppChip(p, &kit.window);
    kit.show();
    const QRect capsule = chip->capsule()->geometry();
    // Without a strip above the capsule, the presses at y = 1 would not lie in the surrounding
    // touch area and the rows would prove nothing.
    ASSERT_GT(capsule.top(), 0) << "the capsule is shorter than its touch area";
    struct Case {
        const char* name;
        QPoint press;
        QPoint release;
        int taps;
    };
    const Case cases[] = {
        {"above the capsule", QPoint(capsule.center().x(), 1), QPoint(capsule.center().x(), 1), 1},
        {"below the capsule", QPoint(capsule.left() + 4, chip->height() - 2),
         QPoint(capsule.left() + 4, chip->height() - 2), 1},
        {"in the middle", chip->rect().center(), chip->rect().center(), 1},
        {"dragged off the chip", QPoint(capsule.center().x(), 1), QPoint(capsule.center().x(), -30), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One chip serves all the rows, so the count starts again for each. A press left over from
        // one row would show up in the next.
        taps = 0;
        QTest::mousePress(chip, Qt::LeftButton, {}, c.press);
        if (c.release != c.press) {
            // A move has no button of its own, so the held left button appears only in the set of
            // pressed buttons. Local and global positions come from the same point and agree.
            QMouseEvent move(QEvent::MouseMove, QPointF(c.release), chip->mapToGlobal(QPointF(c.release)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(chip, &move);
        }
        QTest::mouseRelease(chip, Qt::LeftButton, {}, c.release);
        EXPECT_EQ(taps, c.taps);
    }
}

TEST(AppChipTest, TheRemoveButtonMayChangeTheChipItStandsIn) {
    // The owner answers a remove by changing the chip at once, which
    // replaces the remove button whose press is still being handled.
    KitWindow kit;
    // chip is declared before the callback, which captures it by reference. It is null until the
    // construction below and is read only once the button is clicked.
    int removes = 0;
    AppChip* chip = nullptr;
    AppChipParams p;
    p.label = QStringLiteral("Plumbing");
    p.onRemove = [&] {
        ++removes;
        // next has no onRemove, so the chip must end up without a remove button.
        AppChipParams next;
        next.label = QStringLiteral("Removed");
        chip->setParams(next);
    };
    chip = new AppChip(p, &kit.window);
    kit.show();
    QTest::mouseClick(chip->removeButton(), Qt::LeftButton);
    EXPECT_EQ(removes, 1);
    // Already null here, before the deferred deletions run below: the chip may not go on offering
    // a button it has replaced.
    EXPECT_EQ(chip->removeButton(), nullptr);
    EXPECT_EQ(chip->params().label, QStringLiteral("Removed"));
    // Carries out deletions queued with deleteLater while the window still exists, so that trouble
    // in them shows up in this test.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Covers both themes in both layout directions, since the colour depends on the one and the
// button's side on the other.
TEST(AppChipTest, CapsulePaintsItsFillAndMirrorsItsPadding) {
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        for (const Qt::LayoutDirection d : {Qt::LeftToRight, Qt::RightToLeft}) {
            KitWindow kit(b, d);
            AppChipParams p;
            p.label = QStringLiteral("Today");
            p.selected = true;
            p.onRemove = [] {};
            auto* chip = new AppChip(p, &kit.window);
            kit.show();
            InteractiveSurface* capsule = chip->capsule();
            const QImage image = kit.shot(capsule);
            // Three pixels down is past the 1-pixel outline and close enough to the top to meet
            // the fill and not the label. With no accent set, the fill is the tint.
            EXPECT_LE(colorDistance(image.pixelColor(capsule->width() / 2, 3), kit.colors().tint), 6);
            // The remove button sits at the end edge, 2 from it.
            const QRect remove = chip->removeButton()->geometry();
            // QRect::right() is the last pixel inside, hence the extra 1. In a capsule 100 wide, a
            // button covering 66 to 97 leaves 100 - 97 - 1 = 2.
            if (d == Qt::LeftToRight) {
                EXPECT_EQ(capsule->width() - remove.right() - 1, 2);
            } else {
                EXPECT_EQ(remove.left(), 2);
            }
        }
    }
}

TEST(AppStatusBadgeTest, NeutralIgnoresTheColour) {
    for (const AppColors* r : {&AppColors::light(), &AppColors::dark()}) {
        // Passes the error colour on purpose: none of it may appear in the four neutral colours,
        // which are compared exactly.
        const CapsuleColors neutral = AppStatusBadge::colorsFor(*r, r->error, true);
        EXPECT_EQ(neutral, (CapsuleColors{r->surfaceSunken, r->border, r->textSecondary, r->textTertiary}));
        const CapsuleColors status = AppStatusBadge::colorsFor(*r, r->warning, false);
        EXPECT_TRUE(near(status.fill, alpha(r->warning, 0.14)));
        // The badge's outline is 0.40 of its colour where the chip's is 0.45, so the two colour
        // functions are not interchangeable.
        EXPECT_TRUE(near(status.outline, alpha(r->warning, 0.40)));
        EXPECT_EQ(status.foreground, r->warningForeground);
        // The dot takes the status colour at full strength, while the words take the matching
        // foreground role.
        EXPECT_EQ(status.dot, r->warning);
    }
}

TEST(AppStatusBadgeTest, DrawsItsDotAndReadsItsLabel) {
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        KitWindow kit(b);
        auto* badge = new AppStatusBadge(
            {QStringLiteral("Live"), [](const AppColors& c) { return c.success; }}, &kit.window);
        kit.show();
        EXPECT_EQ(accessibleOf(badge)->text(QAccessible::Name), QStringLiteral("Live"));
        EXPECT_EQ(accessibleOf(badge)->role(), QAccessible::StaticText);
        const QImage image = kit.shot(badge);
        // The dot's centre: 8 in, 3 across.
        EXPECT_LE(colorDistance(image.pixelColor(11, badge->height() / 2), kit.colors().success), 8);
    }
}

namespace {
// The strongest contrast of a pixel in box against the box's commonest colour.
double strongestContrast(const QImage& image, const QRect& box) {
    // Counts the pixels by colour. Alpha is forced to ff in each key, so equal colours that differ
    // only in alpha count as one.
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    // No key can be 0 because of the forced alpha, so its count is 0 and the first colour visited
    // replaces it.
    QRgb ground = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(ground))
            ground = it.key();
    // Starts at 1, the contrast of a colour with itself. The maximum is taken because smoothed
    // letter edges blend ink and ground, and only the core of a stroke shows the full ink.
    double strongest = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        strongest = std::max(strongest, contrastRatio(QColor::fromRgb(it.key()), QColor::fromRgb(ground)));
    return strongest;
}
} // namespace

// The badge as the screens build it: parentless, then placed on the page or
// on a card. Its words read at 4.5:1 on what is painted under them (its own
// fill over the ground), in every tone and both themes, in a grab and on
// the screen.
TEST(AppStatusBadgeTest, ItsWordsReadOnWhatItIsPaintedOver) {
    // The neutral tone leaves its colour function empty, which is allowed because a neutral badge
    // ignores it.
    const struct {
        const char* name;
        ThemedColor color;
        bool neutral;
    } tones[] = {
        {"tint", [](const AppColors& c) { return c.tint; }, false},
        {"success", [](const AppColors& c) { return c.success; }, false},
        {"warning", [](const AppColors& c) { return c.warning; }, false},
        {"error", [](const AppColors& c) { return c.error; }, false},
        {"neutral", {}, true},
    };
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        for (const bool onCard : {false, true}) {
            for (const auto& tone : tones) {
                const std::string where = std::string(b == Brightness::light ? "light " : "dark ") +
                                          (onCard ? "card " : "page ") + tone.name;
                KitWindow kit(b);
                auto* badge = new AppStatusBadge(
                    {.label = QStringLiteral("Scheduled"), .color = tone.color, .neutral = tone.neutral});
                auto* column = new QVBoxLayout(&kit.window);
                if (onCard) {
                    column->addWidget(new AppCard(badge));
                } else {
                    // The alignment keeps the badge at its own size; without it the column would
                    // stretch it across the window.
                    column->addWidget(badge, 0, Qt::AlignLeading);
                }
                column->addStretch(1);
                // Shown for real: the window's own pixels are read too.
                kit.window.setAttribute(Qt::WA_DontShowOnScreen, false);
                kit.show();
                // The screen is read below, so the window must really have been exposed before its
                // pixels mean anything.
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&kit.window));
                QApplication::processEvents();
                // grabWindow takes window coordinates, and on a card the badge is not a direct
                // child of the window, so its origin is mapped.
                const QPoint at = badge->mapTo(&kit.window, QPoint(0, 0));
                const QImage shown =
                    kit.window.screen()
                        ->grabWindow(kit.window.winId(), at.x(), at.y(), badge->width(), badge->height())
                        .toImage();
                const QImage grabbed = kit.shot(badge);
                // The label's box: past the 6-pixel dot and its gap, short of the end padding.
                const int start = DesignTokens::kSpace8 + 6 + DesignTokens::kSpace6;
                // The dot must stay out of the box, or its colour could supply the contrast the
                // words lack. Leaving 2 rows off at the top and bottom does the same for the
                // outline.
                const QRect text(start, 2, badge->width() - start - DesignTokens::kSpace8,
                                 badge->height() - 4);
                EXPECT_GE(strongestContrast(grabbed, text), 4.5) << where << " (grab)";
                EXPECT_GE(strongestContrast(shown, text), 4.5) << where << " (screen)";
            }
        }
    }
}
