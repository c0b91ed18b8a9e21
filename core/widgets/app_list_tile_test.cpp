/*
 * Pins down how AppListTile behaves, through its accessors, its accessibility node, grabbed images
 * and simulated mouse and keyboard input. Each test builds a KitWindow, fills an
 * AppListTileParams, creates the tile inside that window (or parentless, to be placed by a layout)
 * and shows the window before it clicks, measures or grabs. Handlers in the params count or record
 * their calls in locals, so a test can compare what the row shows with what it reports to its
 * owner. Most tests loop over cases, directions or themes with a fresh window each time, and
 * SCOPED_TRACE names the failing one.
 */
#include "core/widgets/app_list_tile.h"

#include "core/widgets/app_card.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/kit_test_support.h"
#include "core/widgets/painted_switch.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;
using Trailing = AppListTile::Trailing;

// Each case drops the winner of the case before it, so the expected part moves down one step at a
// time: custom, toggle, external, chevron, none. A new trailing part needs its own field here and
// a place in that order.
TEST(AppListTileTest, OneTrailingPartWinsInOrder) {
    struct Case {
        const char* name;
        bool custom;
        bool toggle;
        bool external;
        bool chevron;
        Trailing expected;
    };
    const Case cases[] = {
        {"all set", true, true, true, true, Trailing::custom},
        {"switch over marks", false, true, true, true, Trailing::toggle},
        {"external over chevron", false, false, true, true, Trailing::external},
        {"chevron", false, false, false, true, Trailing::chevron},
        {"nothing", false, false, false, false, Trailing::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitWindow kit;
        AppListTileParams p;
        p.title = QStringLiteral("Notifications");
        QPointer<QWidget> custom = c.custom ? new QLabel(QStringLiteral("3")) : nullptr;
        p.trailing = custom;
        if (c.toggle) {
            p.switchValue = true;
            p.onSwitchChanged = [](bool) {};
        }
        p.opensExternally = c.external;
        p.showChevron = c.chevron;
        auto* tile = new AppListTile(p, &kit.window);
        kit.show();
        EXPECT_EQ(tile->trailing(), c.expected);
        // In the first case switchValue is set too, but the custom part wins, so the row must not
        // build a switch at all: toggle() has to be null there, not merely hidden.
        EXPECT_EQ(tile->toggle() != nullptr, c.expected == Trailing::toggle);
        if (custom) {
            // Ownership is checked as direct parentage: wrapping the custom part in a container
            // inside the row would fail here.
            EXPECT_EQ(custom->parentWidget(), tile);
        }
    }
}

TEST(AppListTileTest, TapsSwitchesAndAccessibilityFollowTheRowsRules) {
    struct Case {
        const char* name;
        bool enabled;
        bool withTap;
        std::optional<bool> switchValue;
        bool withSwitchHandler;
        bool selected;
        bool external;
        // Expectations after one click on the title.
        int taps;
        // The values handed to onSwitchChanged, in order. A switch that starts at true and is
        // flipped once gives {false}; an empty list means the click reported nothing.
        QList<bool> switchCalls;
        // In these cases a switch value gives CheckBox even when onTap is set. Without one, a tap
        // handler gives Button, selected alone gives ListItem, and a row with none of these is a
        // Grouping.
        QAccessible::Role role;
        // True when the node has no accessible children and speaks the whole row itself. Of these
        // cases only the plain text row leaves its children exposed.
        bool oneNode;
        bool reportsDisabled;
    };
    // The click lands on the title, so it is the row that decides. With onTap set it counts a tap
    // and leaves the switch alone; without onTap it flips the switch, and true becomes {false}. A
    // disabled row does neither, although both handlers are present.
    const Case cases[] = {
        {"tappable row",
         true,
         true,
         std::nullopt,
         false,
         false,
         false,
         1,
         {},
         QAccessible::Button,
         true,
         false},
        {"switch row toggled by a tap",
         true,
         false,
         true,
         true,
         false,
         false,
         0,
         {false},
         QAccessible::CheckBox,
         true,
         false},
        {"tap wins over the switch",
         true,
         true,
         false,
         true,
         false,
         false,
         1,
         {},
         QAccessible::CheckBox,
         true,
         false},
        {"disabled row is inert",
         false,
         true,
         true,
         true,
         false,
         false,
         0,
         {},
         QAccessible::CheckBox,
         true,
         true},
        {"title only is plain text",
         true,
         false,
         std::nullopt,
         false,
         false,
         false,
         0,
         {},
         QAccessible::Grouping,
         false,
         false},
        {"selected row reads as one node",
         true,
         false,
         std::nullopt,
         false,
         true,
         false,
         0,
         {},
         QAccessible::ListItem,
         true,
         false},
        {"external row hints",
         true,
         true,
         std::nullopt,
         false,
         false,
         true,
         1,
         {},
         QAccessible::Button,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitWindow kit;
        int taps = 0;
        QList<bool> switchCalls;
        AppListTileParams p;
        p.title = QStringLiteral("Call recording");
        p.subtitle = QStringLiteral("Inbound calls");
        p.enabled = c.enabled;
        p.selected = c.selected;
        p.opensExternally = c.external;
        p.switchValue = c.switchValue;
        if (c.withTap) {
            p.onTap = [&taps] { ++taps; };
        }
        if (c.withSwitchHandler) {
            p.onSwitchChanged = [&switchCalls](bool v) { switchCalls.append(v); };
        }
        auto* tile = new AppListTile(p, &kit.window);
        // No layout manages the tile here, so the test gives it a width and its own preferred
        // height; the click below needs a title with real geometry.
        tile->setGeometry(0, 0, 390, tile->sizeHint().height());
        kit.show();
        EXPECT_GE(tile->height(), 56);

        QAccessibleInterface* node = accessibleOf(tile);
        EXPECT_EQ(node->role(), c.role);
        EXPECT_EQ(node->childCount() == 0, c.oneNode);
        EXPECT_EQ(node->state().disabled, c.reportsDisabled);
        EXPECT_EQ(node->state().selected, c.selected);
        if (c.switchValue) {
            EXPECT_TRUE(node->state().checkable);
            EXPECT_EQ(node->state().checked, *c.switchValue) << "reads the switch value before the tap";
        }
        // The description carries just the external hint, so each row that stays inside the app
        // must report an empty one.
        EXPECT_EQ(node->text(QAccessible::Description),
                  c.external ? QStringLiteral("Opens outside the app") : QString());
        if (c.oneNode) {
            EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Call recording\nInbound calls"));
        }

        // The press is sent to the title label, not to the tile, so the label must let it through
        // to the row for the counts below to hold.
        QTest::mouseClick(tile->titleLabel(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(taps, c.taps);
        EXPECT_EQ(switchCalls, c.switchCalls);
        if (!c.switchCalls.isEmpty()) {
            // The handler in this test only records the value and never calls setSwitchValue, so
            // the switch must have moved by itself. The node fetched before the click must report
            // the new value too, not one stored when it was fetched.
            EXPECT_EQ(tile->toggle()->isChecked(), c.switchCalls.last());
            EXPECT_EQ(node->state().checked, c.switchCalls.last());
        }
        if (!c.enabled) {
            EXPECT_EQ(tile->titleLabel()->currentColor(), kit.colors().textDisabled);
            EXPECT_EQ(tile->subtitleLabel()->currentColor(), kit.colors().textDisabled);
            // Relies on the disabled case having a switch value: toggle() is null for a row
            // without a switch, so a disabled case without one would need this click guarded.
            QTest::mouseClick(tile->toggle(), Qt::LeftButton);
            EXPECT_TRUE(switchCalls.isEmpty()) << "the switch of a disabled row does not react";
        }
        // Focus follows from whether a click does anything. "tap wins over the switch" has one
        // tap, so the row can take focus; the selected row has neither taps nor switch calls, so
        // its policy must be NoFocus.
        const bool reacts = c.taps > 0 || !c.switchCalls.isEmpty();
        EXPECT_EQ(tile->focusPolicy() != Qt::NoFocus, reacts);
    }
}

// A reader hears a subtitle that only repeats the title once ("Activity"
// is its own place in the go-to search); another subtitle follows the title.
TEST(AppListTileTest, ASubtitleRepeatingTheTitleIsHeardOnce) {
    const struct {
        const char* title;
        const char* subtitle;
        const char* name;
    } rows[] = {
        {"Activity", "Activity", "Activity"},
        {"\u0627\u0644\u0646\u0634\u0627\u0637", "\u0627\u0644\u0646\u0634\u0627\u0637",
         "\u0627\u0644\u0646\u0634\u0627\u0637"},
        {"Outcomes", "Activity", "Outcomes\nActivity"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        KitWindow kit;
        AppListTileParams p;
        // The second row holds non-Latin letters in a narrow literal, several bytes to a letter,
        // so it must be read as UTF-8; fromLatin1 would turn each byte into a character of its
        // own.
        p.title = QString::fromUtf8(row.title);
        p.subtitle = QString::fromUtf8(row.subtitle);
        // With a tap handler the row is a single accessible node, as the case table above expects,
        // so its name holds title and subtitle together. Without one the texts would be read from
        // separate children.
        p.onTap = [] {};
        auto* tile = new AppListTile(p, &kit.window);
        tile->setGeometry(0, 0, 390, tile->sizeHint().height());
        kit.show();
        EXPECT_EQ(accessibleOf(tile)->text(QAccessible::Name), QString::fromUtf8(row.name));
        EXPECT_EQ(tile->subtitleLabel()->text(), QString::fromUtf8(row.subtitle)) << "still painted";
    }
}

TEST(AppListTileTest, SwitchClickedDirectlyReportsOnce) {
    KitWindow kit;
    QList<bool> calls;
    AppListTileParams p;
    p.title = QStringLiteral("Wi-Fi calling");
    p.switchValue = false;
    p.onSwitchChanged = [&calls](bool v) { calls.append(v); };
    auto* tile = new AppListTile(p, &kit.window);
    tile->setGeometry(0, 0, 390, 64);
    kit.show();
    QTest::mouseClick(tile->toggle(), Qt::LeftButton);
    // Exactly one entry: if the click on the switch also reached the row, which flips on a tap
    // when it has no onTap, the list would be {true, false}.
    EXPECT_EQ(calls, QList<bool>{true});
    // The owner confirms the value: nothing more is reported.
    tile->setSwitchValue(true);
    EXPECT_EQ(calls, QList<bool>{true});
}

TEST(AppListTileTest, SubtitleOrPendingLineAndLongTitlesInEitherDirection) {
    struct Case {
        const char* name;
        std::optional<QString> subtitle;
        std::optional<QString> pending;
        Qt::LayoutDirection direction;
        bool pendingShown;
    };
    const QString longTitle =
        QStringLiteral("A very long row title that cannot possibly fit in a compact window");
    // A subtitle of QString() is present but empty, which differs from std::nullopt. The last case
    // covers that together with an empty title, while the first and third leave the subtitle out
    // so that the pending text takes its line.
    const Case cases[] = {
        {"pending while no subtitle", std::nullopt, QStringLiteral("Loading"), Qt::LeftToRight, true},
        {"subtitle wins", QStringLiteral("Ready"), QStringLiteral("Loading"), Qt::LeftToRight, false},
        {"right to left", std::nullopt, QStringLiteral("تحميل"), Qt::RightToLeft, true},
        {"empty texts", QString(), std::nullopt, Qt::RightToLeft, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitWindow kit(Brightness::light, c.direction);
        AppListTileParams p;
        // The case name doubles as a switch here: renaming "empty texts" would give that case the
        // long title and change what it tests.
        p.title = QString::fromLatin1(c.name) == QLatin1String("empty texts") ? QString() : longTitle;
        p.subtitle = c.subtitle;
        p.pendingSubtitle = c.pending;
        p.icon = u'\xF3F2';
        p.showChevron = true;
        auto* tile = new AppListTile(p, &kit.window);
        tile->setGeometry(0, 0, 390, tile->sizeHint().height());
        kit.show();
        (void)kit.shot(tile);
        EXPECT_EQ(tile->pendingLine() != nullptr, c.pendingShown);
        if (c.pendingShown) {
            EXPECT_GE(tile->pendingLine()->width(), 64);
        }
        // The long title has one line by default and shares 390 pixels with the icon and the
        // chevron, so it must be cut. An empty title has nothing to cut and must not count as
        // elided.
        EXPECT_EQ(tile->titleLabel()->isElided(), !p.title.isEmpty());
    }
}

TEST(AppListTileTest, SelectedRowPaintsTintSoftInBothThemes) {
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(b == Brightness::dark ? "dark" : "light");
        KitWindow kit(b);
        AppListTileParams p;
        p.title = QStringLiteral("English");
        p.selected = true;
        auto* tile = new AppListTile(p, &kit.window);
        tile->setGeometry(0, 0, 390, 56);
        kit.show();
        const QImage image = kit.shot(tile);
        const QColor expected = over(kit.colors().tintSoft, kit.colors().background);
        // The pixel lies in the padding, clear of any text: with 16 at the side the content ends
        // at x 374, and with 12 at the top it starts at y 12, so (380, 4) shows only the fill. The
        // small tolerance allows for rounding in the blend.
        EXPECT_LE(colorDistance(image.pixelColor(380, 4), expected), 6);
    }
}

TEST(AppListTileTest, GrowsWithTheTextScaleWithoutBeingRebuilt) {
    KitWindow kit;
    AppListTileParams p;
    p.title = QStringLiteral("Language");
    p.subtitle = QStringLiteral("English");
    auto* tile = new AppListTile(p, &kit.window);
    kit.show();
    ElidedLabel* title = tile->titleLabel();
    const int before = tile->sizeHint().height();
    kit.changeMedia([](MediaData& m) { m.textScale = 2.0; });
    // The same label must still be there after the scale change: the row restyles its parts in
    // place, so pointers to them stay valid. The height hint below must nevertheless follow the
    // larger text.
    EXPECT_EQ(tile->titleLabel(), title);
    EXPECT_GT(tile->sizeHint().height(), before + 20);
}

// A row's switch set from state (the owner's value, the row's own tap, a
// click on the switch) paints its thumb at the side of its value, both ways,
// in both directions.
TEST(AppListTileTest, TheSwitchThumbIsPaintedAtTheSideOfItsValue) {
    for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const bool start : {false, true}) {
            SCOPED_TRACE(testing::Message() << (dir == Qt::RightToLeft ? "rtl " : "ltr ") << start);
            KitWindow kit(Brightness::light, dir);
            auto* column = new QVBoxLayout(&kit.window);
            AppListTileParams p;
            p.title = QStringLiteral("Create action item");
            p.switchValue = start;
            p.onSwitchChanged = [](bool) {};
            auto* tile = new AppListTile(p);
            column->addWidget(tile);
            column->addStretch();
            kit.show();
            // Each check below grabs the switch right after a change. With animations on, the grab
            // could catch the thumb still on its way.
            kit.changeMedia([](MediaData& m) { m.disableAnimations = true; });
            const auto paintedAtEnd = [&] {
                const bool right = switchKnobPaintedRight(kit.shot(tile->toggle()));
                // Turns the painted side into a value: "on" is the right side in a left-to-right
                // window and the left side in a right-to-left one. For example, a thumb painted
                // left in a right-to-left window gives true.
                return dir == Qt::RightToLeft ? !right : right;
            };
            EXPECT_EQ(paintedAtEnd(), start) << "as built";
            tile->setSwitchValue(!start);
            EXPECT_EQ(paintedAtEnd(), !start) << "set by its owner";
            tile->setSwitchValue(start);
            EXPECT_EQ(paintedAtEnd(), start) << "and back";
            // This row has no onTap, so a click on its title flips the switch. The next click goes
            // to the switch itself and must bring it back to start.
            QTest::mouseClick(tile, Qt::LeftButton, {}, tile->titleLabel()->geometry().center());
            EXPECT_EQ(paintedAtEnd(), !start) << "flipped by a tap on the row";
            QTest::mouseClick(tile->toggle(), Qt::LeftButton, {}, tile->toggle()->rect().center());
            EXPECT_EQ(paintedAtEnd(), start) << "flipped by a click on the switch itself";
        }
    }
}

// Rows built as a list screen builds them: parentless, grouped in a card,
// then placed; the keyboard walks them from a field above.
TEST(AppListTileTest, ASwitchIsItsOwnTabStopSpaceFlipsItAndEnterOpensTheRow) {
    KitWindow kit;
    auto* column = new QVBoxLayout(&kit.window);
    auto* search = new QLineEdit;
    column->addWidget(search);
    int opened = 0;
    QList<bool> flips;
    QList<bool> plainFlips;
    AppListTileParams agent;
    agent.title = QStringLiteral("Front desk");
    agent.subtitle = QStringLiteral("Answers +1 555 0100");
    agent.switchValue = true;
    agent.onSwitchChanged = [&flips](bool on) { flips.append(on); };
    agent.onTap = [&opened] { ++opened; };
    auto* withTap = new AppListTile(agent);
    // Set after the tile was built, so the switch name checked further down,
    // "row.frontDesk.switch", has to follow a later rename of the row.
    withTap->setObjectName(QStringLiteral("row.frontDesk"));
    AppListTileParams plain;
    plain.title = QStringLiteral("Call recording");
    plain.switchValue = false;
    plain.onSwitchChanged = [&plainFlips](bool on) { plainFlips.append(on); };
    auto* flipOnly = new AppListTile(plain);
    // A copy of agent keeps its onTap, subtitle and switch value. Once the switch handler is
    // cleared, the row still opens, but its switch can no longer be operated.
    AppListTileParams off = agent;
    off.title = QStringLiteral("No number yet");
    off.onSwitchChanged = nullptr; // shown, not operable
    auto* inert = new AppListTile(off);
    column->addWidget(AppCard::group({withTap, flipOnly, inert}, DesignTokens::kSpace16));
    column->addStretch();
    kit.show();
    // QApplication::focusWidget() is null while no window of the application is active, and each
    // key press below is sent to that widget.
    QApplication::setActiveWindow(&kit.window);
    search->setFocus();

    const auto press = [](int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); };
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), withTap) << "the row first";
    press(Qt::Key_Tab);
    // Stops the test on failure, since the keys that follow go to whatever holds the focus and
    // would otherwise exercise the wrong widget.
    ASSERT_EQ(QApplication::focusWidget(), withTap->toggle()) << "then its switch";
    EXPECT_EQ(withTap->toggle()->objectName(), QStringLiteral("row.frontDesk.switch"));
    EXPECT_EQ(withTap->toggle()->accessibleName(), QStringLiteral("Front desk"));

    press(Qt::Key_Space);
    EXPECT_EQ(flips, QList<bool>{false}) << "Space flips the switch";
    EXPECT_FALSE(withTap->toggle()->isChecked());
    EXPECT_EQ(opened, 0);
    press(Qt::Key_Return);
    EXPECT_EQ(opened, 1) << "Enter on the switch opens the row";
    EXPECT_EQ(flips, QList<bool>{false});
    // Return and the keypad's Enter are separate key codes in Qt, so each is pressed once, taking
    // opened from 1 to 2.
    press(Qt::Key_Enter);
    EXPECT_EQ(opened, 2);

    // The switch painted its ring: the keyboard shows where it is.
    const QImage focused = kit.shot(withTap->toggle());
    withTap->setFocus(Qt::MouseFocusReason);
    EXPECT_NE(kit.shot(withTap->toggle()), focused);
    // Puts the focus back on the switch after the comparison, so that the next Tab leaves from
    // there and not from the row.
    withTap->toggle()->setFocus(Qt::TabFocusReason);

    press(Qt::Key_Tab);
    // The case table above wants a focus policy other than NoFocus for a row that only flips, yet
    // Tab must not stop at both the row and its switch.
    EXPECT_EQ(QApplication::focusWidget(), flipOnly->toggle())
        << "a flip-only row is met once, at its switch";
    press(Qt::Key_Space);
    press(Qt::Key_Return);
    // The switch starts at false, so Space reports true and Return then reports false. With no
    // onTap, Return has no row to open and flips instead.
    EXPECT_EQ(plainFlips, (QList<bool>{true, false})) << "both keys flip a row that opens nothing";

    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), inert) << "a switch that cannot be operated is no stop";
    press(Qt::Key_Tab);
    // The walk wraps round to the field it began at, which also shows that the inert row's switch
    // was passed over.
    EXPECT_EQ(QApplication::focusWidget(), search);
}

// Rows of a group mix icons and small avatars: their titles start in one
// column and the avatar stands where the icons do, in either direction.
TEST(AppListTileTest, ASmallLeadingPartTakesTheIconsPlace) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        KitWindow kit(Brightness::light, direction);
        auto* column = new QVBoxLayout(&kit.window);
        AppListTileParams withIcon;
        withIcon.title = QStringLiteral("Category");
        withIcon.icon = u'\xF3F2';
        auto* iconRow = new AppListTile(withIcon);
        auto* avatar = new QWidget;
        avatar->setFixedSize(24, 24);
        AppListTileParams withAvatar;
        withAvatar.title = QStringLiteral("Contact");
        withAvatar.leading = avatar;
        auto* avatarRow = new AppListTile(withAvatar);
        column->addWidget(iconRow);
        column->addWidget(avatarRow);
        column->addStretch(1);
        kit.show();
        // The icon and the avatar sit in different rows, so their own geometries share no origin;
        // both are mapped to the window before they are compared.
        const auto inWindow = [&](const QWidget* w) {
            return QRect(w->mapTo(&kit.window, QPoint(0, 0)), w->size());
        };
        // This row has no trailing part, so the glyph found is the leading icon.
        const auto* icon = iconRow->findChild<KitGlyph*>();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(inWindow(avatarRow->titleLabel()).left(), inWindow(iconRow->titleLabel()).left());
        // QRect::center() works in whole pixels: a 24 wide avatar at x 16 covers 16 to 39 and
        // reports 27. Parts of odd and even width can therefore differ by one and still be centred
        // alike.
        EXPECT_NEAR(inWindow(avatar).center().x(), inWindow(icon).center().x(), 1);
    }
}
