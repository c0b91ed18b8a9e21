/*
 * Drives the header, its menu and the back button inside a test window, then reads back sizes,
 * colours, focus and accessibility state. Cases that differ only in values are tables, run in a
 * loop with a trace naming the failing row. The default back handler and the popup blending
 * override are shared by the whole process, so the tests that set them reset them at their end. A
 * closed menu is deleted only by the event loop, so the checks for its end wait instead of looking
 * once.
 */
#include "core/widgets/app_page_header.h"

#include "core/widgets/elided_label.h"
#include "core/widgets/kit_test_support.h"
#include "core/widgets/popup_translucency.h"
#include "core/widgets/root_frame.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {
// Sets the real window size and the published media size together, so that code reading either one
// finds the same width.
void resizeWindow(KitWindow& kit, int width) {
    kit.window.resize(width, 600);
    kit.changeMedia([width](MediaData& m) { m.size = QSizeF(width, 600); });
}
} // namespace

TEST(AppPageHeaderTest, LeadingShowsByWindowClassAndFlags) {
    struct Case {
        const char* name;
        int width;
        bool showBack;
        bool localBack;
        bool customLeading;
        bool shown;
        int inset;
    };
    // The inset is 56 + 16 = 72 where the leading slot shows and 16 where it does not. The fourth
    // row sets localBack as well, to show that a false showBack still wins.
    const Case cases[] = {
        {"compact shows its own back", 390, true, false, false, true, 72},
        {"medium defers to the title bar", 700, true, false, false, false, 16},
        {"medium with a local back", 700, true, true, false, true, 72},
        {"no back at any size", 390, false, true, true, false, 16},
        {"custom leading in compact", 390, true, false, true, true, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitWindow kit(Brightness::light, Qt::LeftToRight, c.width);
        resizeWindow(kit, c.width);
        AppPageHeaderParams p;
        p.titleText = QStringLiteral("Integrations");
        p.showBack = c.showBack;
        p.localBack = c.localBack;
        if (c.customLeading) {
            // The header takes ownership by reparenting the label, so the test does not delete it.
            p.leading = new QLabel(QStringLiteral("x"));
        }
        auto* header = new AppPageHeader(p, &kit.window);
        // Nothing lays the header out in this window, so the test gives it its size.
        header->setGeometry(0, 0, c.width, header->sizeHint().height());
        kit.show();
        EXPECT_EQ(header->isLeadingShown(), c.shown);
        EXPECT_EQ(AppPageHeader::metadataStartInset(header, c.showBack, c.localBack), c.inset);
        // The same in all rows: there is no bottom part, and hiding the leading slot must not
        // change the toolbar's height.
        EXPECT_EQ(header->height(), 56);
    }
}

// The same header crosses the class border both ways, so its answers can change only through the
// dependency it registered itself. No events are processed in between: the change has to arrive
// during the resize.
TEST(AppPageHeaderTest, FollowsTheWindowClassWithoutBeingRebuilt) {
    KitWindow kit;
    resizeWindow(kit, 390);
    auto* header = new AppPageHeader({.titleText = QStringLiteral("Voicemail")}, &kit.window);
    kit.show();
    EXPECT_TRUE(header->isLeadingShown());
    resizeWindow(kit, 900);
    EXPECT_FALSE(header->isLeadingShown());
    resizeWindow(kit, 390);
    EXPECT_TRUE(header->isLeadingShown());
}

TEST(AppPageHeaderTest, EndItemsAndPreferredHeight) {
    struct Case {
        const char* name;
        int actions;
        int overflow;
        qreal endClearance;
        int bottomHeight;
        int items;
        int height;
    };
    // Items add up as actions, plus one for the overflow button, plus one for the status band: 2 +
    // 1 + 0 = 3 in the second row. The last height is 56 + 48 = 104.
    const Case cases[] = {
        {"nothing at the end", 0, 0, 0, 0, 0, 56},
        {"actions and overflow", 2, 1, 0, 0, 3, 56},
        {"status band clearance", 0, 0, 90, 0, 1, 56},
        {"a 48-high bottom", 1, 0, 0, 48, 1, 104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitWindow kit;
        // Published before the header exists, so the header has to pick the value up by itself
        // when it is shown.
        StatusBandScope::publish(&kit.window, StatusBand{0, c.endClearance});
        AppPageHeaderParams p;
        p.titleText = QStringLiteral("Calendar");
        for (int i = 0; i < c.actions; ++i) {
            p.actions.append(new QLabel(QStringLiteral("A")));
        }
        for (int i = 0; i < c.overflow; ++i) {
            p.overflowActions.append({QStringLiteral("Share"), u'\xF3F2', [] {}, false});
        }
        if (c.bottomHeight) {
            // The bottom widget has no layout and so no size hint; its height comes from the fixed
            // limits alone.
            p.bottom = new QWidget;
            p.bottom->setFixedHeight(c.bottomHeight);
        }
        auto* header = new AppPageHeader(p, &kit.window);
        kit.show();
        EXPECT_EQ(header->endItemCount(), c.items);
        EXPECT_EQ(header->preferredHeight(), c.height);
        EXPECT_EQ(header->overflowButton() != nullptr, c.overflow > 0);
    }
}

TEST(AppPageHeaderTest, OverflowMenuEntriesColoursAndChoices) {
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        KitWindow kit(b);
        int shared = 0;
        AppPageHeaderParams p;
        p.titleText = QStringLiteral("Job");
        // One entry of each kind: a usable one, one without a handler and a destructive one. The
        // indexes 0, 1 and 2 below follow this order.
        p.overflowActions = {
            {QStringLiteral("Share"), u'\xF3F2', [&shared] { ++shared; }, false},
            {QStringLiteral("Archive"), u'\xF3F2', {}, false},
            {QStringLiteral("Delete"), u'\xF3F2', [] {}, true},
        };
        auto* header = new AppPageHeader(p, &kit.window);
        header->setGeometry(0, 0, 390, 56);
        kit.show();
        EXPECT_EQ(header->overflowButton()->toolTip(), QStringLiteral("More"));
        QTest::mouseClick(header->overflowButton(), Qt::LeftButton);
        QWidget* menu = header->overflowMenu();
        ASSERT_NE(menu, nullptr);
        // Entries are direct children of the menu, while their glyphs and labels sit one level
        // deeper, so this search returns the entries alone, in menu order.
        const QList<InteractiveSurface*> entries =
            menu->findChildren<InteractiveSurface*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(entries.size(), 3);
        for (InteractiveSurface* entry : entries) {
            EXPECT_EQ(entry->height(), 48);
            EXPECT_EQ(accessibleOf(entry)->role(), QAccessible::MenuItem);
        }
        const auto labelOf = [](InteractiveSurface* entry) { return entry->findChild<ElidedLabel*>(); };
        EXPECT_EQ(labelOf(entries[0])->currentColor(), kit.colors().textPrimary);
        EXPECT_EQ(labelOf(entries[2])->currentColor(), kit.colors().errorForeground);
        EXPECT_EQ(labelOf(entries[1])->currentColor(), kit.colors().textDisabled);

        // The entry without a handler shows but cannot be chosen.
        QTest::mouseClick(entries[1], Qt::LeftButton);
        EXPECT_TRUE(accessibleOf(entries[1])->state().disabled);
        // Choosing an entry closes the menu, so a menu still there shows that the click on the
        // disabled entry chose nothing.
        ASSERT_NE(header->overflowMenu(), nullptr);
        QTest::mouseClick(entries[0], Qt::LeftButton);
        // The handler has run by the time the click returns, and only once.
        EXPECT_EQ(shared, 1);
        QApplication::processEvents();
        // The pointer empties when the menu is deleted, which takes a turn of the event loop after
        // close().
        EXPECT_TRUE(QTest::qWaitFor([header] { return header->overflowMenu() == nullptr; }, 1000));
    }
}

// Opened by Enter, the menu shows at once which entry has the keyboard.
TEST(AppPageHeaderTest, AMenuOpenedByEnterShowsItsCurrentEntry) {
    KitWindow kit(Brightness::light);
    AppPageHeaderParams p;
    p.titleText = QStringLiteral("Job");
    p.overflowActions = {{QStringLiteral("Share"), u'\xF3F2', [] {}, false},
                         {QStringLiteral("Delete"), u'\xF3F2', [] {}, true}};
    auto* header = new AppPageHeader(p, &kit.window);
    header->setGeometry(0, 0, 390, 56);
    kit.show();
    // A widget gets the keyboard focus only in the active window, so the focus checks below need
    // this.
    QApplication::setActiveWindow(&kit.window);
    header->overflowButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(header->overflowButton(), Qt::Key_Return);
    QWidget* menu = header->overflowMenu();
    ASSERT_NE(menu, nullptr);
    const QList<InteractiveSurface*> entries =
        menu->findChildren<InteractiveSurface*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(entries.size(), 2);
    // Opening the menu moves the focus off the button to the first usable entry, with no arrow key
    // pressed.
    EXPECT_TRUE(entries[0]->hasFocus());
    EXPECT_TRUE(entries[0]->isFocusVisible()) << "before the first Down";
    // Closes the popup, so that it does not stay open over the next test.
    QTest::keyClick(entries[0], Qt::Key_Escape);
}

// New entries keep the same "More" (and the keyboard on it); it comes with
// the first entry and goes with the last, at the toolbar's end.
TEST(AppPageHeaderTest, NewMenuEntriesKeepTheSameMoreButton) {
    KitWindow kit(Brightness::light);
    AppPageHeaderParams p;
    p.titleText = QStringLiteral("Job");
    // The header gets a copy of the parameters, but the pointer in it is the same, so p.actions[0]
    // still names the label the header shows.
    p.actions = {new QLabel(QStringLiteral("A"))};
    auto* header = new AppPageHeader(p, &kit.window);
    header->setGeometry(0, 0, 390, 56);
    kit.show();
    QApplication::setActiveWindow(&kit.window);
    EXPECT_EQ(header->overflowButton(), nullptr);

    header->setOverflowActions({{QStringLiteral("Share"), u'\xF3F2', [] {}, false}});
    // A guarded pointer, so the test can tell later whether this very button was kept or deleted.
    const QPointer<QWidget> more = header->overflowButton();
    ASSERT_FALSE(more.isNull());
    EXPECT_EQ(more->toolTip(), QStringLiteral("More"));
    // One action and one overflow button; the number of menu entries does not matter.
    EXPECT_EQ(header->endItemCount(), 2);
    // The new button gets its place when the layout runs, so its geometry means nothing before
    // this.
    QApplication::processEvents();
    EXPECT_GT(more->geometry().left(), p.actions[0]->geometry().right()) << "after the actions";

    more->setFocus(Qt::TabFocusReason);
    header->setOverflowActions({{QStringLiteral("Pause"), u'\xF3F2', [] {}, false},
                                {QStringLiteral("Delete"), u'\xF3F2', [] {}, true}});
    EXPECT_EQ(header->overflowButton(), more.data());
    EXPECT_TRUE(more->hasFocus());
    QTest::keyClick(more, Qt::Key_Return);
    QWidget* menu = header->overflowMenu();
    ASSERT_NE(menu, nullptr);
    // The accessible names, read in child order, show that the menu was built from the second list
    // and no longer holds "Share".
    QStringList shown;
    for (auto* entry : menu->findChildren<InteractiveSurface*>(QString(), Qt::FindDirectChildrenOnly))
        shown << entry->accessibleName();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Pause"), QStringLiteral("Delete")}));

    // Called with the menu still open, so this covers both the closing of the menu and the removal
    // of the button.
    header->setOverflowActions({});
    // The button is deleted inside the call, so no waiting is needed here, unlike for the menu
    // below.
    EXPECT_TRUE(more.isNull());
    EXPECT_EQ(header->overflowButton(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([header] { return header->overflowMenu() == nullptr; }, 1000));
    // Only the action label is left to count.
    EXPECT_EQ(header->endItemCount(), 1);
}

// The page goes out of view (another pushed over it) with its menu open:
// the menu closes with it, so no entry acts on a page no longer shown.
TEST(AppPageHeaderTest, TheMenuClosesWhenItsPageIsHidden) {
    KitWindow kit(Brightness::light);
    // The header sits in a page of its own, so the page can be hidden while the window stays. The
    // header then gets its Hide event as a child of the page.
    auto* page = new QWidget(&kit.window);
    page->setGeometry(0, 0, 390, 300);
    AppPageHeaderParams p;
    p.titleText = QStringLiteral("Integrations");
    int chosen = 0;
    p.overflowActions = {{QStringLiteral("Add MCP server"), u'\xF3F2', [&chosen] { ++chosen; }, false}};
    auto* header = new AppPageHeader(p, page);
    header->setGeometry(0, 0, 390, 56);
    kit.show();
    QApplication::setActiveWindow(&kit.window);
    QWidget* more = header->overflowButton();
    ASSERT_NE(more, nullptr);
    more->setFocus(Qt::TabFocusReason);
    QTest::keyClick(more, Qt::Key_Return);
    // Guarded, because the menu may be deleted during the wait below. Closed and already deleted
    // both count as gone.
    const QPointer<QWidget> menu = header->overflowMenu();
    ASSERT_FALSE(menu.isNull());
    ASSERT_TRUE(menu->isVisible());

    page->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull() || !menu->isVisible(); }, 1000));
    // Closing because of the hidden page must not run any entry's action.
    EXPECT_EQ(chosen, 0);
    page->show();
    QApplication::processEvents();
    EXPECT_TRUE(menu.isNull() || !menu->isVisible()) << "it does not come back by itself";
}

// Where no compositor blends transparent pixels, the menu's rounded corners
// are cut by its window's mask and every pixel it shows is its own, none of
// them the black of a transparent pixel shown as it is; with a compositor
// it is translucent and unmasked.
TEST(AppPageHeaderTest, TheOverflowMenuShowsNoBlackCornersWithoutACompositor) {
    for (const bool blends : {false, true}) {
        SCOPED_TRACE(blends ? "composited" : "no compositor");
        // Has to come before the click: the menu asks for this once, when it is built, and keeps
        // the answer.
        overrideTranslucentPopupsBlend(blends);
        KitWindow kit(Brightness::light);
        AppPageHeaderParams p;
        p.titleText = QStringLiteral("Job");
        p.overflowActions = {{QStringLiteral("Share"), u'\xF3F2', [] {}, false}};
        auto* header = new AppPageHeader(p, &kit.window);
        header->setGeometry(0, 0, 390, 56);
        kit.show();
        QTest::mouseClick(header->overflowButton(), Qt::LeftButton);
        QWidget* menu = header->overflowMenu();
        ASSERT_NE(menu, nullptr);
        QApplication::processEvents();
        EXPECT_EQ(menu->testAttribute(Qt::WA_TranslucentBackground), blends);
        // In Qt an empty mask means that the window is not cut at all, so the whole rectangle
        // counts as shown.
        const QRegion shown = menu->mask().isEmpty() ? QRegion(menu->rect()) : menu->mask();
        if (blends) {
            EXPECT_TRUE(menu->mask().isEmpty());
        } else {
            EXPECT_FALSE(shown.contains(QPoint(0, 0))) << "the corner is cut";
            EXPECT_TRUE(shown.contains(menu->rect().center()));
            // What an X server without a compositor shows: the pixels, alpha dropped.
            const QImage screen = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // The grabbed image is in device pixels and the mask in logical ones: at a ratio of 2,
            // point (3, 4) is read at (6, 8).
            const qreal ratio = screen.devicePixelRatio();
            int black = 0;
            // The rectangles of a region do not overlap, so each shown point is looked at once.
            for (const QRect& r : shown) {
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    for (int x = r.left(); x <= r.right(); ++x) {
                        if (screen.pixel(QPoint(qFloor(x * ratio), qFloor(y * ratio))) == qRgb(0, 0, 0))
                            ++black;
                    }
                }
            }
            EXPECT_EQ(black, 0);
        }
        // Ends this round's popup before the next round sets the other answer.
        menu->close();
        QApplication::processEvents();
    }
    // Clears the override, so that later tests get the system's own answer again.
    overrideTranslucentPopupsBlend(std::nullopt);
}

// The decision: X11 blends only while a compositing manager runs; systems
// that composite every window always do.
TEST(AppPageHeaderTest, TranslucentPopupsBlendWhereTheSystemComposites) {
    struct Case {
        const char* platform;
        bool compositorRuns;
        bool blends;
    };
    // Only the "xcb" rows change with the flag. "vnc" stays false with a compositor running, and
    // "wayland" stays true without one.
    const Case cases[] = {
        {"xcb", false, false},     {"xcb", true, true},    {"wayland", false, true},
        {"windows", false, true},  {"cocoa", false, true}, {"offscreen", false, true},
        {"linuxfb", false, false}, {"vnc", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + (c.compositorRuns ? " with a compositor" : ""));
        // The answer depends on the two arguments given, so every platform can be checked on one
        // machine.
        EXPECT_EQ(platformBlendsTranslucentWindows(QString::fromLatin1(c.platform), c.compositorRuns),
                  c.blends);
    }
}

TEST(AppBackButtonTest, PressGoesBackThroughTheHandlerUnlessReplacedOrDisabled) {
    struct Seen {
        int calls = 0;
        std::optional<QString> fallback;
        QVariant result;
    };
    // Shared between the test and the installed handler, which is kept in a static and not in this
    // function's frame.
    auto seen = std::make_shared<Seen>();
    AppBackButton::setDefaultBackHandler(
        [seen](QWidget*, const std::optional<QString>& fallback, const QVariant& result) {
            ++seen->calls;
            seen->fallback = fallback;
            seen->result = result;
        });
    KitWindow kit;
    // The window must be compact: these buttons defer to the title bar by default and would do
    // nothing in a wider one.
    resizeWindow(kit, 390);
    int own = 0;
    auto* plain =
        new AppBackButton({.result = 7, .fallbackLocation = QStringLiteral("/profile?tab=1")}, &kit.window);
    auto* replaced = new AppBackButton({.onPressed = [&own] { ++own; }}, &kit.window);
    auto* disabled = new AppBackButton({.enabled = false}, &kit.window);
    kit.show();
    QTest::mouseClick(plain, Qt::LeftButton);
    QTest::mouseClick(replaced, Qt::LeftButton);
    QTest::mouseClick(disabled, Qt::LeftButton);
    // Of the three clicks only the plain button's reaches the shared handler: the replaced one ran
    // its own function, and the disabled one ran nothing.
    EXPECT_EQ(seen->calls, 1);
    EXPECT_EQ(seen->fallback, QStringLiteral("/profile?tab=1"));
    EXPECT_EQ(seen->result, QVariant(7));
    EXPECT_EQ(own, 1);
    EXPECT_EQ(plain->toolTip(), QStringLiteral("Back"));
    EXPECT_EQ(accessibleOf(plain)->text(QAccessible::Name), QStringLiteral("Back"));
    EXPECT_TRUE(accessibleOf(disabled)->state().disabled);
    EXPECT_EQ(plain->size(), QSize(48, 48));

    // In a medium window the title bar shows the back button.
    resizeWindow(kit, 700);
    EXPECT_TRUE(plain->isDeferred());
    EXPECT_EQ(plain->width(), 0);
    // The emptied button is clicked once more; the count stays at 1 because a deferred button
    // ignores the press.
    QTest::mouseClick(plain, Qt::LeftButton);
    EXPECT_EQ(seen->calls, 1);
    // Removes the handler, so that no later test calls into this one's counters.
    AppBackButton::setDefaultBackHandler({});
}
