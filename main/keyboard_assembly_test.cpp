// Where the keyboard is in the program as it is assembled, reached by the
// controls a user presses: a sheet opened by a press starts on its first
// field and gives the keyboard back to its opener; a destination opened from
// the rail takes the keyboard into its page, where F5 reads it again; a
// notice that rises while a page loads takes no keyboard, and Escape leaves
// the page. With the title bar in its slot as the program's entry puts it:
// a page opened from a row takes the keyboard and gives it back to the row,
// and a page reached by a link takes it and leaves by Escape, also from the
// title bar.
#include "core/i18n/locale_provider.h"
#include "core/navigation/adaptive_scaffold.h"
#include "core/navigation/desktop_title_bar_binding.h"
#include "core/router/router_view.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/chrome/actions_fab.h"
#include "core/widgets/chrome/desktop_title_bar.h"
#include "core/widgets/chrome/navigation_rail.h"
#include "core/widgets/chrome/quick_actions_route.h"
#include "core/widgets/kit_test_support.h"
#include "core/widgets/painted_switch.h"
#include "features/build/build_screen.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/dashboard/action_item_detail_sheet.h"
#include "features/profile/edit_profile_sheet.h"
#include "main/app_root.h"
#include "main/screen_check_test_support.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/test_support.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

class KeyboardAssemblyTest : public testing::SampleAccountAssemblyTest {
protected:
    QWidget* page() const {
        RouterView* view = root->routerView();
        return view ? view->currentPage() : nullptr;
    }
    // The title bar in its slot, as the program's entry adds it.
    DesktopTitleBar* addTitleBar() {
        auto* slot = new QVBoxLayout(root->titleBarSlot());
        slot->setContentsMargins(0, 0, 0, 0);
        DesktopTitleBar* bar = createDesktopTitleBar(*container, router, root->routerView());
        slot->addWidget(bar);
        settle();
        return bar;
    }
    bool keyboardInPage() const {
        QWidget* f = QApplication::focusWidget();
        return f && page() && page()->isAncestorOf(f);
    }
    // The keyboard on the page's control of that name.
    bool keyboardInPageOn(const QString& name) const {
        QWidget* f = QApplication::focusWidget();
        return f && f->objectName() == name && keyboardInPage();
    }
    RailEntry* railEntry(const char* id) const {
        auto* rail = root->findChild<GlassNavigationRail*>();
        return rail ? rail->entry(QString::fromLatin1(id)) : nullptr;
    }
    // Enter on the page's row of that name, once the page has settled (it
    // rebuilds as its reads come in: the row as it stands then).
    void pressRow(const QString& name) {
        QPointer<AppListTile> row;
        const auto findRow = [&] {
            row = page() ? page()->findChild<AppListTile*>(name) : nullptr;
            return row && row->isVisible() && row->isEnabled();
        };
        ASSERT_TRUE(waitUntil(findRow, 20000));
        waitUntil([] { return false; }, 500);
        ASSERT_TRUE(waitUntil(findRow));
        row->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row, Qt::Key_Return);
    }
    size_t reads() const {
        size_t n = 0;
        for (const fake::RecordedRequest& r : service.requests())
            n += r.method == "GET";
        return n;
    }
};

TEST_F(KeyboardAssemblyTest, ASheetOpenedByAPressStartsOnItsFirstFieldAndGivesTheKeyboardBack) {
    RailEntry* you = railEntry("nav.you");
    ASSERT_NE(you, nullptr);
    QTest::mouseClick(you, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/profile"); }, 20000));
    waitUntil([] { return false; }, 300);
    RailEntry* edit = railEntry("rail.editProfile");
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    EditProfileSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shown<EditProfileSheet>()) != nullptr; }));
    auto* name = sheet->findChild<AppTextField*>(QStringLiteral("profile.edit.name"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == name->lineEdit(); }))
        << kit_testing::focusedControlName();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<EditProfileSheet>() == nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == edit; }))
        << kit_testing::focusedControlName();
}

// Pressed by the pointer or the keyboard, the rail's Activity opens its
// page with the keyboard in it; F5 reads it again, also once the user
// went back to the rail.
TEST_F(KeyboardAssemblyTest, ARailDestinationTakesTheKeyboardAndF5ReadsItAgain) {
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "by the keyboard" : "by the pointer");
        router.go(QStringLiteral("/build"));
        ASSERT_TRUE(waitUntil([&] { return scaffold()->displayedIndex() == 0; }));
        RailEntry* activity = railEntry("nav.activity");
        ASSERT_NE(activity, nullptr);
        if (byKey) {
            activity->setFocus(Qt::TabFocusReason);
            QTest::keyClick(activity, Qt::Key_Return);
        } else {
            QTest::mouseClick(activity, Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return scaffold()->displayedIndex() == 1; }, 20000))
            << router.currentLocation().toStdString();
        QWidget* dashboard = scaffold()->destination(scaffold()->displayedIndex());
        ASSERT_NE(dashboard, nullptr);
        ASSERT_TRUE(waitUntil([&] {
            return QApplication::focusWidget() && dashboard->isAncestorOf(QApplication::focusWidget());
        })) << kit_testing::focusedControlName();
        waitUntil([] { return false; }, 300);

        for (const bool fromRail : {false, true}) {
            SCOPED_TRACE(fromRail ? "F5 on the rail" : "F5 in the page");
            if (fromRail)
                activity->setFocus(Qt::TabFocusReason);
            const size_t before = reads();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
            EXPECT_TRUE(waitUntil([&] { return reads() > before; }, 2000))
                << kit_testing::focusedControlName();
            waitUntil([] { return false; }, 300);
        }
    }
}

// A notice that rises while the page reads, and the page's controls that
// the answer replaces: the keyboard stays in the page, and Escape leaves it.
TEST_F(KeyboardAssemblyTest, ANoticeRisingWhileThePageLoadsTakesNoKeyboard) {
    router.go(QStringLiteral("/dashboard"));
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/dashboard"); }, 20000))
        << router.currentLocation().toStdString();
    waitUntil([] { return false; }, 300);
    account->control().hold("GET", "/*");
    router.push(QStringLiteral("/conversation/conv-ai"));
    ASSERT_TRUE(waitUntil([&] {
        return router.currentPath() == QStringLiteral("/conversation/conv-ai") && page() &&
               page()->isVisible();
    }));
    ASSERT_TRUE(account->control().waitForHeld("GET", "/*", 1));
    settle();
    AppNotificationOverlay::show(page(), QStringLiteral("Notice"));
    settle();
    account->control().release("GET", "/*");
    waitUntil([] { return false; }, 500);
    settle();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "the keyboard is somewhere";
    EXPECT_TRUE(page()->isAncestorOf(focused)) << kit_testing::focusedControlName();
    EXPECT_NE(focused->objectName(), QStringLiteral("appNotificationClose"));

    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/dashboard"); }))
        << router.currentLocation().toStdString();
}

// A settings row pressed by the keyboard opens its page with the keyboard in
// it, not on the title bar; Escape comes back with the keyboard on that row,
// and the next Tab goes on to the row after it.
TEST_F(KeyboardAssemblyTest, ASettingsRowGivesItsPageTheKeyboardAndGetsItBack) {
    DesktopTitleBar* bar = addTitleBar();
    router.go(QStringLiteral("/settings"));
    ASSERT_NO_FATAL_FAILURE(pressRow(QStringLiteral("settings.language")));
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings/language"); }));
    EXPECT_TRUE(waitUntil([&] { return keyboardInPage(); }, 5000)) << kit_testing::focusedControlName();
    EXPECT_FALSE(bar->isAncestorOf(QApplication::focusWidget())) << kit_testing::focusedControlName();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings"); }));
    // The same row, or the one of the same name where the page rebuilt it.
    EXPECT_TRUE(waitUntil([&] { return keyboardInPageOn(QStringLiteral("settings.language")); }, 5000))
        << kit_testing::focusedControlName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget()->objectName(), QStringLiteral("settings.language"));
    EXPECT_TRUE(keyboardInPage()) << kit_testing::focusedControlName();
}

// A page a link opens (a start link, a notification) while the keyboard is
// on the title bar takes the keyboard once it has read; Escape leaves it for
// the page the title bar's back leads to, from the page and from the bar.
TEST_F(KeyboardAssemblyTest, APageReachedByALinkTakesTheKeyboardAndEscapeLeavesIt) {
    DesktopTitleBar* bar = addTitleBar();
    for (const bool fromBar : {false, true}) {
        SCOPED_TRACE(fromBar ? "Escape on the title bar" : "Escape in the page");
        bar->sidebarButton()->setFocus(Qt::TabFocusReason);
        router.go(QStringLiteral("/settings/devices"));
        ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings/devices"); }));
        EXPECT_TRUE(waitUntil([&] { return keyboardInPage(); }, 20000)) << kit_testing::focusedControlName();
        if (fromBar)
            bar->backButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(
            waitUntil([&] { return router.currentPath() == QStringLiteral("/settings/security"); }, 5000))
            << router.currentLocation().toStdString();
    }
}

// Settings come back to by Escape after a row's page, a link to another
// settings page and Security: the keyboard on Security's row, the page the
// user came back from, not on the row of the earlier visit.
TEST_F(KeyboardAssemblyTest, EscapeBackToSettingsComesToTheRowOfThePageLeft) {
    addTitleBar();
    router.go(QStringLiteral("/settings"));
    ASSERT_NO_FATAL_FAILURE(pressRow(QStringLiteral("settings.language")));
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings/language"); }));
    ASSERT_TRUE(waitUntil([&] { return keyboardInPage(); }, 5000)) << kit_testing::focusedControlName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return keyboardInPageOn(QStringLiteral("settings.language")); }, 5000))
        << kit_testing::focusedControlName();
    router.go(QStringLiteral("/settings/devices"));
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings/devices"); }));
    ASSERT_TRUE(waitUntil([&] { return keyboardInPage(); }, 20000)) << kit_testing::focusedControlName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings/security"); }, 5000))
        << router.currentLocation().toStdString();
    ASSERT_TRUE(waitUntil([&] { return keyboardInPage(); }, 20000)) << kit_testing::focusedControlName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings"); }, 5000))
        << router.currentLocation().toStdString();
    EXPECT_TRUE(waitUntil([&] { return keyboardInPageOn(QStringLiteral("settings.security")); }, 5000))
        << kit_testing::focusedControlName();
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(keyboardInPageOn(QStringLiteral("settings.security"))) << kit_testing::focusedControlName();
}

// The quick action's entries pressed by the pointer: the sheet each opens
// gives the keyboard back, on Escape, to the button the menu came from,
// never to the title bar.
TEST_F(KeyboardAssemblyTest, ASheetAQuickActionEntryOpensGivesTheKeyboardToTheButton) {
    DesktopTitleBar* bar = addTitleBar();
    router.go(QStringLiteral("/actions"));
    const auto fab = [&]() -> ActionsFab* { return qobject_cast<ActionsFab*>(scaffold()->fab()); };
    ASSERT_TRUE(waitUntil([&] { return fab() && fab()->isVisible(); }, 20000));
    waitUntil([] { return false; }, 300);
    for (const char* label : {"New action item", "New event"}) {
        SCOPED_TRACE(label);
        fab()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(fab(), Qt::Key_Return);
        QWidget* entry = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget* w : root->findChildren<QWidget*>(QStringLiteral("quickAction"))) {
                if (w->isVisible() && w->accessibleName() == QString::fromLatin1(label))
                    entry = w;
            }
            return entry != nullptr;
        }));
        waitUntil([] { return false; }, 400);
        QTest::mouseClick(entry, Qt::LeftButton);
        QPointer<QWidget> editor;
        ASSERT_TRUE(waitUntil([&] {
            QWidget* shown = modal();
            editor = shown && (shown->findChild<ActionItemDetailSheetContent*>() ||
                               shown->findChild<CalendarEventDetailSheetContent*>())
                         ? shown
                         : nullptr;
            return editor != nullptr;
        })) << kit_testing::focusedControlName();
        waitUntil([] { return false; }, 300);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !editor || !editor->isVisible(); }));
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == fab(); }, 3000))
            << kit_testing::focusedControlName();
        EXPECT_FALSE(bar->isAncestorOf(QApplication::focusWidget())) << kit_testing::focusedControlName();
    }
}

// The quick-actions menu opened by Enter moves its current entry by the
// arrows, as a menu of menu items does for a screen reader's user.
TEST_F(KeyboardAssemblyTest, TheQuickActionsMenuMovesItsCurrentEntryByTheArrows) {
    router.go(QStringLiteral("/actions"));
    const auto fab = [&]() -> ActionsFab* { return qobject_cast<ActionsFab*>(scaffold()->fab()); };
    ASSERT_TRUE(waitUntil([&] { return fab() && fab()->isVisible(); }, 20000));
    waitUntil([] { return false; }, 300);
    fab()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(fab(), Qt::Key_Return);
    QList<QWidget*> entries;
    ASSERT_TRUE(waitUntil([&] {
        entries.clear();
        for (QWidget* w : root->findChildren<QWidget*>(QStringLiteral("quickAction"))) {
            if (w->isVisible() && w->isEnabled())
                entries.push_back(w);
        }
        return entries.size() >= 3 && entries.contains(QApplication::focusWidget());
    })) << kit_testing::focusedControlName();
    std::sort(entries.begin(), entries.end(), [](QWidget* a, QWidget* b) {
        return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
    });
    ASSERT_EQ(QApplication::focusWidget(), entries.front()) << kit_testing::focusedControlName();
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
        return entries.indexOf(QApplication::focusWidget());
    };
    EXPECT_EQ(press(Qt::Key_Down), 1);
    EXPECT_EQ(press(Qt::Key_Down), 2);
    EXPECT_EQ(press(Qt::Key_Up), 1);
    EXPECT_EQ(press(Qt::Key_End), entries.size() - 1);
    EXPECT_EQ(press(Qt::Key_Down), 0) << "Down from the last entry wraps to the first";
    EXPECT_EQ(press(Qt::Key_Up), entries.size() - 1) << "Up from the first wraps to the last";
    EXPECT_EQ(press(Qt::Key_Home), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == fab(); }, 3000))
        << kit_testing::focusedControlName();
}

// A sheet whose opener went while it was up (the row of a deleted event)
// gives the keyboard to the shown destination's first control, not to the
// rail before it, so the next Enter does not leave the page.
TEST_F(KeyboardAssemblyTest, ASheetWhoseOpenerWentGivesTheKeyboardToTheDestination) {
    router.go(QStringLiteral("/actions"));
    ASSERT_TRUE(waitUntil([&] { return scaffold()->displayedIndex() == 1; }, 20000));
    QWidget* screen = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        screen = scaffold()->destination(1);
        return screen && screen->isVisible();
    }));
    waitUntil([] { return false; }, 300);
    auto* opener = new QPushButton(QStringLiteral("Event"), screen);
    opener->setObjectName(QStringLiteral("test.eventRow"));
    opener->show();
    opener->setFocus(Qt::TabFocusReason);
    auto* content = new QWidget;
    auto* del = new QPushButton(QStringLiteral("Delete event"), content);
    content->resize(300, 100);
    std::optional<std::optional<QVariant>> result;
    [](RouterView* v, QWidget* c, std::optional<std::optional<QVariant>>* out) -> QCoro::Task<void> {
        *out = co_await v->showModal(c, RouterView::ModalKind::sheet, true);
    }(root->routerView(), content, &result);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == del; }))
        << kit_testing::focusedControlName();
    delete opener; // the list dropped the deleted event's row
    root->routerView()->closeModalOf(del, true);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(waitUntil(
        [&] {
            QWidget* f = QApplication::focusWidget();
            return f && screen->isAncestorOf(f);
        },
        3000))
        << kit_testing::focusedControlName();
    EXPECT_FALSE(scaffold()->rail()->isAncestorOf(QApplication::focusWidget()))
        << kit_testing::focusedControlName();
}

// On the Activity page, whose detail pane shows an item's editor (a form
// that hands its focus to its title field), Tab goes round the whole window:
// the rail, the views, the list, the pane and the title bar, never round the
// pane and the title bar alone.
TEST_F(KeyboardAssemblyTest, TabGoesRoundTheWholeWindowWhileThePaneShowsAnEditor) {
    DesktopTitleBar* bar = addTitleBar();
    RailEntry* activity = railEntry("nav.activity");
    ASSERT_NE(activity, nullptr);
    activity->setFocus(Qt::TabFocusReason);
    QTest::keyClick(activity, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return scaffold()->displayedIndex() == 1; }, 20000));
    ASSERT_TRUE(waitUntil([&] {
        return root->findChild<ActionItemDetailSheetContent*>() &&
               root->findChild<ActionItemDetailSheetContent*>()->isVisible();
    })) << "the pane shows an item";
    waitUntil([] { return false; }, 500);
    std::string trail;
    bool rail = false, title = false, list = false, pane = false;
    for (int i = 0; i < 80 && !(rail && title && list && pane); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        trail += kit_testing::focusedControlName() + " | ";
        rail = rail || (f && scaffold()->rail()->isAncestorOf(f));
        title = title || (f && bar->isAncestorOf(f));
        list = list || qobject_cast<QAbstractItemView*>(f);
        pane = pane || (f && f->objectName() == QStringLiteral("actionItem.category"));
    }
    EXPECT_TRUE(rail && title && list && pane) << trail;
}

// The refresh key pressed while the keyboard is on the title bar reads the
// page again, whichever way the page takes the key: a settings page's
// shortcut, a screen's own shortcut, a destination's key press.
TEST_F(KeyboardAssemblyTest, TheRefreshKeyOnTheTitleBarReadsThePageAgain) {
    DesktopTitleBar* bar = addTitleBar();
    for (const char* location : {"/settings/security/activity", "/settings/devices", "/dashboard", "/jobs"}) {
        SCOPED_TRACE(location);
        router.go(QString::fromLatin1(location));
        ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QString::fromLatin1(location); }));
        // Read in full before the key (the activity page has no control to take the keyboard).
        waitUntil([] { return false; }, 1500);
        for (QWidget* on :
             {static_cast<QWidget*>(bar->backButton()), static_cast<QWidget*>(bar->sidebarButton())}) {
            if (!on->isVisible())
                continue;
            SCOPED_TRACE(on->objectName().toStdString());
            on->setFocus(Qt::TabFocusReason);
            const size_t before = reads();
            QTest::keyClick(on, Qt::Key_F5);
            EXPECT_TRUE(waitUntil([&] { return reads() > before; }, 2000))
                << kit_testing::focusedControlName();
            EXPECT_EQ(QApplication::focusWidget(), on) << "the keyboard stays where it was";
            waitUntil([] { return false; }, 300);
        }
    }
}

// A sheet opened from an entry of the page header's More menu gives the
// keyboard back to More, which opened the menu, when it closes by Escape and
// by its own cancel: the entry itself went with the menu.
TEST_F(KeyboardAssemblyTest, ASheetOpenedFromTheMoreMenuGivesTheKeyboardToMore) {
    DesktopTitleBar* bar = addTitleBar();
    router.go(QStringLiteral("/settings/integrations"));
    QPointer<QWidget> more;
    ASSERT_TRUE(waitUntil(
        [&] {
            more = page() ? page()->findChild<QWidget*>(QStringLiteral("header.more")) : nullptr;
            return more && more->isVisible();
        },
        20000));
    waitUntil([] { return false; }, 800);
    for (const bool byCancel : {false, true}) {
        SCOPED_TRACE(byCancel ? "closed by its cancel" : "closed by Escape");
        more->setFocus(Qt::TabFocusReason);
        QTest::keyClick(more, Qt::Key_Return);
        QWidget* menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (menu = QApplication::activePopupWidget()) != nullptr; }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QPointer<QWidget> sheet;
        ASSERT_TRUE(waitUntil([&] { return (sheet = modal()) != nullptr; }))
            << kit_testing::focusedControlName();
        // The offscreen platform gives no window back once a menu closed; a desktop does.
        root->activateWindow();
        QApplication::setActiveWindow(root);
        ASSERT_TRUE(waitUntil([&] { return sheet->isAncestorOf(QApplication::focusWidget()); }))
            << kit_testing::focusedControlName();
        waitUntil([] { return false; }, 300);
        if (byCancel) {
            QPushButton* cancel = nullptr;
            for (QPushButton* b : sheet->findChildren<QPushButton*>()) {
                if (b->isVisible() && b->text() == QStringLiteral("Cancel"))
                    cancel = b;
            }
            ASSERT_NE(cancel, nullptr);
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == more; }, 3000))
            << kit_testing::focusedControlName();
        EXPECT_FALSE(bar->isAncestorOf(QApplication::focusWidget())) << kit_testing::focusedControlName();
    }
}

// Settings rows pressed by Enter and by the pointer: the page each opens
// takes the keyboard into itself, not the title bar, also when its read
// fails; Escape comes back to the row, with the settings page where it was
// scrolled to.
TEST_F(KeyboardAssemblyTest, SettingsRowsOpenTheirPagesWithTheKeyboardAndComeBackToTheRow) {
    DesktopTitleBar* bar = addTitleBar();
    const struct {
        const char* row;
        const char* path;
        bool readFails;
    } cases[] = {
        {"settings.dataExport", "/legal/data-export", false},
        {"settings.dataExport", "/legal/data-export", true},
        {"settings-assistant-tools", "/settings/assistant-tools", false},
    };
    for (const auto& c : cases) {
        for (const bool byKey : {true, false}) {
            SCOPED_TRACE(std::string(c.path) + (c.readFails ? ", its read failing" : "") +
                         (byKey ? ", by Enter" : ", by the pointer"));
            router.go(QStringLiteral("/settings"));
            QPointer<QWidget> row;
            // The row's tile (a settings entry may wrap its tile in a block of its own).
            const auto findRow = [&] {
                row = page() ? page()->findChild<QWidget*>(QLatin1String(c.row)) : nullptr;
                if (row && !qobject_cast<AppListTile*>(row))
                    row = row->findChild<AppListTile*>();
                return row && row->isVisible() && row->isEnabled();
            };
            ASSERT_TRUE(waitUntil(findRow, 20000));
            waitUntil([] { return false; }, 500);
            ASSERT_TRUE(waitUntil(findRow));
            auto* scroll = row->parentWidget();
            while (scroll && !qobject_cast<QScrollArea*>(scroll))
                scroll = scroll->parentWidget();
            ASSERT_NE(scroll, nullptr);
            QScrollBar* rows = static_cast<QScrollArea*>(scroll)->verticalScrollBar();
            static_cast<QScrollArea*>(scroll)->ensureWidgetVisible(row);
            settle();
            const int scrolled = rows->value();
            if (c.readFails)
                account->control().fail("GET", "/*");
            const QString rowName = row->objectName();
            row->setFocus(Qt::TabFocusReason);
            if (byKey)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else
                QTest::mouseClick(row, Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String(c.path); }))
                << router.currentLocation().toStdString();
            EXPECT_TRUE(waitUntil([&] { return keyboardInPage(); }, 5000))
                << kit_testing::focusedControlName();
            waitUntil([] { return false; }, 300);
            EXPECT_FALSE(bar->isAncestorOf(QApplication::focusWidget())) << kit_testing::focusedControlName();
            account->control().clear();

            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings"); }));
            EXPECT_TRUE(waitUntil(
                [&] {
                    QWidget* f = QApplication::focusWidget();
                    return f && f->objectName() == rowName && keyboardInPage();
                },
                5000))
                << kit_testing::focusedControlName();
            settle();
            QScrollArea* now = nullptr;
            for (QWidget* w = QApplication::focusWidget(); w && !now; w = w->parentWidget())
                now = qobject_cast<QScrollArea*>(w);
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(now->verticalScrollBar()->value(), scrolled)
                << "the settings page scrolled on the way back";
        }
    }
}

// The AI voice page reads the model catalogue afresh, and Settings, which
// shows the chosen voice, rebuilds its rows under it: Escape still comes
// back to the AI voice row, in both directions and at both sizes.
TEST_F(KeyboardAssemblyTest, EscapeFromAPageThatRebuiltSettingsUnderItComesBackToTheRow) {
    addTitleBar();
    const struct {
        const char* language;
        QSize size;
    } looks[] = {{"en", {1920, 1080}}, {"ar", {1024, 768}}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.language);
        container->read(localeNotifierProvider)
            ->setUserLocale(AppLocale{QString::fromLatin1(look.language), {}, {}});
        root->resize(look.size);
        router.go(QStringLiteral("/settings"));
        ASSERT_NO_FATAL_FAILURE(pressRow(QStringLiteral("settings.aiVoice")));
        ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings/ai-voice"); }))
            << router.currentLocation().toStdString();
        ASSERT_TRUE(waitUntil([&] { return keyboardInPage(); }, 5000)) << kit_testing::focusedControlName();
        // The catalogue read again, and Settings rebuilt below.
        waitUntil([] { return false; }, 800);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings"); }));
        EXPECT_TRUE(waitUntil([&] { return keyboardInPageOn(QStringLiteral("settings.aiVoice")); }, 5000))
            << kit_testing::focusedControlName();
        waitUntil([] { return false; }, 500);
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                  QStringLiteral("settings.aiVoice"))
            << "the keyboard stays on the row as the page settles: " << kit_testing::focusedControlName();
    }
}

// Turning the Google calendar import on saves it, with the switch disabled
// meanwhile, and opens the calendar choice; Escape comes back to the switch,
// not to the header.
TEST_F(KeyboardAssemblyTest, EscapeFromThePageASwitchOpenedComesBackToTheSwitch) {
    addTitleBar();
    router.go(QStringLiteral("/settings/integrations"));
    const QString name = QStringLiteral("integrations.switch.google.sync_google_calendar_to_velquin");
    QPointer<PaintedSwitch> toggle;
    const auto ready = [&] {
        auto* row = page() ? page()->findChild<AppListTile*>(name) : nullptr;
        toggle = row ? row->toggle() : nullptr;
        return toggle && toggle->isVisible() && toggle->isEnabled();
    };
    // Google's settings show under its header once opened.
    ASSERT_NO_FATAL_FAILURE(pressRow(QStringLiteral("integrations.header.google")));
    ASSERT_TRUE(waitUntil(ready, 5000));
    waitUntil([] { return false; }, 500);
    // The sample account imports already: off first, then on.
    for (int press = 0; press < 2 && router.currentPath() != QStringLiteral("/settings/calendars"); ++press) {
        ASSERT_TRUE(waitUntil(ready)) << press;
        toggle->setFocus(Qt::TabFocusReason);
        QTest::keyClick(toggle, Qt::Key_Space);
        waitUntil([&] { return router.currentPath() == QStringLiteral("/settings/calendars"); }, 3000);
        waitUntil([] { return false; }, 300);
    }
    ASSERT_EQ(router.currentPath(), QStringLiteral("/settings/calendars"));
    ASSERT_TRUE(waitUntil([&] { return keyboardInPage(); }, 5000)) << kit_testing::focusedControlName();
    waitUntil([] { return false; }, 500);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings/integrations"); }))
        << router.currentLocation().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            QWidget* f = QApplication::focusWidget();
            return f && f->objectName() == name + QStringLiteral(".switch") && keyboardInPage();
        },
        5000))
        << kit_testing::focusedControlName();
    waitUntil([] { return false; }, 500);
    EXPECT_TRUE(QApplication::focusWidget() &&
                QApplication::focusWidget()->objectName() == name + QStringLiteral(".switch"))
        << "the keyboard stays on the switch as the page settles: " << kit_testing::focusedControlName();
}

// A call task opened from the tasks list, by Enter on its row and by a
// click: its page takes the keyboard, not the title bar.
TEST_F(KeyboardAssemblyTest, ACallTaskOpenedFromTheListTakesTheKeyboardIntoItsPage) {
    DesktopTitleBar* bar = addTitleBar();
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "by Enter" : "by a click");
        router.go(QStringLiteral("/jobs"));
        QListView* rows = nullptr;
        QModelIndex row;
        ASSERT_TRUE(waitUntil(
            [&] {
                rows = page() ? page()->findChild<QListView*>() : nullptr;
                if (!rows || !rows->isVisible() || !rows->model())
                    return false;
                for (int i = 0; i < rows->model()->rowCount(); ++i) {
                    const QModelIndex at = rows->model()->index(i, 0);
                    if (at.data(Qt::AccessibleTextRole)
                            .toString()
                            .contains(QStringLiteral("Book a follow-up")) ||
                        at.data(Qt::DisplayRole).toString().contains(QStringLiteral("Book a follow-up")))
                        row = at;
                }
                return row.isValid();
            },
            20000));
        waitUntil([] { return false; }, 300);
        bar->sidebarButton()->setFocus(Qt::TabFocusReason);
        if (byKey) {
            rows->setFocus(Qt::TabFocusReason);
            rows->setCurrentIndex(row);
            QTest::keyClick(rows, Qt::Key_Return);
        } else {
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(row).center());
        }
        ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/job/job-multi"); }))
            << router.currentLocation().toStdString();
        EXPECT_TRUE(waitUntil([&] { return keyboardInPage(); }, 5000)) << kit_testing::focusedControlName();
        waitUntil([] { return false; }, 300);
        EXPECT_FALSE(bar->isAncestorOf(QApplication::focusWidget())) << kit_testing::focusedControlName();
    }
}

// The receptionists list: Enter on a row opens its editor, and the first
// entry of More opens the recording opt-outs; each page takes the keyboard
// into itself, not the title bar.
TEST_F(KeyboardAssemblyTest, TheReceptionistsRowAndMoreMenuOpenTheirPagesWithTheKeyboard) {
    DesktopTitleBar* bar = addTitleBar();
    for (const bool fromMenu : {false, true}) {
        SCOPED_TRACE(fromMenu ? "Recording opt-outs from More" : "a receptionist's row by Enter");
        router.go(QStringLiteral("/inbound-agents"));
        QPointer<AppListTile> row;
        QPointer<QWidget> more;
        ASSERT_TRUE(waitUntil(
            [&] {
                row = nullptr;
                for (AppListTile* t : page() ? page()->findChildren<AppListTile*>() : QList<AppListTile*>()) {
                    if (!row && t->objectName().startsWith(QStringLiteral("inboundAgents.row.")) &&
                        t->isVisible())
                        row = t;
                }
                more = page() ? page()->findChild<QWidget*>(QStringLiteral("header.more")) : nullptr;
                return row && more && more->isVisible();
            },
            20000));
        waitUntil([] { return false; }, 500);
        const QString was = router.currentPath();
        if (fromMenu) {
            more->setFocus(Qt::TabFocusReason);
            QTest::keyClick(more, Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() != nullptr; }));
            // More's first entry has the keyboard: the opt-outs.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // The offscreen platform gives no window back once a menu closed; a desktop does.
            root->activateWindow();
            QApplication::setActiveWindow(root);
        } else {
            row->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        const QString expected = fromMenu ? QStringLiteral("/inbound-agents/recording-optouts")
                                          : QStringLiteral("/inbound-agents/:id");
        ASSERT_TRUE(waitUntil([&] {
            const QString path = router.currentPath();
            return path != was &&
                   (fromMenu ? path == expected : path.startsWith(QStringLiteral("/inbound-agents/")));
        })) << router.currentLocation().toStdString();
        EXPECT_TRUE(waitUntil([&] { return keyboardInPage(); }, 5000)) << kit_testing::focusedControlName();
        waitUntil([] { return false; }, 300);
        EXPECT_FALSE(bar->isAncestorOf(QApplication::focusWidget())) << kit_testing::focusedControlName();
    }
}

// A page reached by a link a second time shows its list from memory, then
// reads it again and builds its card anew: the keyboard stays on the list,
// not on the title bar the rebuild passed it to.
TEST_F(KeyboardAssemblyTest, APageReachedByALinkAgainKeepsTheKeyboardAsItReadsAnew) {
    addTitleBar();
    for (int visit = 1; visit <= 2; ++visit) {
        SCOPED_TRACE(visit == 1 ? "first visit" : "second visit");
        router.go(QStringLiteral("/build"));
        ASSERT_TRUE(waitUntil([&] { return scaffold() && scaffold()->isVisible(); }));
        endRequestsUnderWay();
        router.go(QStringLiteral("/settings/blocked-numbers"));
        ASSERT_TRUE(waitUntil([&] { return keyboardInPage(); }, 5000)) << kit_testing::focusedControlName();
        endRequestsUnderWay();
        waitUntil([] { return false; }, 300);
        EXPECT_TRUE(keyboardInPage()) << kit_testing::focusedControlName();
    }
}

} // namespace
} // namespace velquin

namespace velquin {
// A workflow row opens its page in the same destination: the keyboard goes
// to the page's first control, Tab stays in the page before the title bar,
// and Escape comes back to the row it was opened from.
TEST_F(KeyboardAssemblyTest, AWorkflowRowOpensItsPageWithTheKeyboardAndEscapeComesBackToTheRow) {
    addTitleBar();
    router.go(QStringLiteral("/build"));
    ASSERT_NO_FATAL_FAILURE(pressRow(QStringLiteral("build.workflow.ai_assistant")));
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/build/ai_assistant"); }));
    const auto onAControl = [&] {
        QWidget* f = QApplication::focusWidget();
        return keyboardInPage() && f != page() && !qobject_cast<BuildScreen*>(f) &&
               (f->focusPolicy() & Qt::TabFocus);
    };
    // Past the time a rebuild waits for a control of the row's name.
    waitUntil([] { return false; }, 2500);
    EXPECT_TRUE(waitUntil(onAControl, 5000)) << kit_testing::focusedControlName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(onAControl()) << kit_testing::focusedControlName();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/build"); }))
        << router.currentLocation().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            QWidget* f = QApplication::focusWidget();
            return f && f->objectName() == QStringLiteral("build.workflow.ai_assistant");
        },
        5000))
        << kit_testing::focusedControlName();
}

namespace {

// The sample account dated around the program's clock, as the screen check
// plays it: today's events are in the calendar's day list.
class CalendarPaneKeyboardTest : public testing::DatedSampleAccountAssemblyTest {
protected:
    void SetUp() override {
        DatedSampleAccountAssemblyTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(mountDated({1280, 800}));
    }
    // Clicks the painted entry the accessibility tree names so.
    bool clickEntry(const QString& text) {
        RouterView* view = root->routerView();
        QWidget* at = view ? view->currentPage() : nullptr;
        for (QWidget* w : at ? at->findChildren<QWidget*>() : QList<QWidget*>()) {
            QAccessibleInterface* iface = w->isVisible() ? QAccessible::queryAccessibleInterface(w) : nullptr;
            if (!iface || iface->childCount() == 0 || iface->child(0)->object())
                continue;
            for (int i = 0; i < iface->childCount(); ++i) {
                QAccessibleInterface* entry = iface->child(i);
                if (!entry || entry->object() || !entry->text(QAccessible::Name).contains(text))
                    continue;
                QTest::mouseClick(w, Qt::LeftButton, {}, w->mapFromGlobal(entry->rect().center()));
                return true;
            }
        }
        return false;
    }
    // The calendar, with the day's event of that title chosen by a click and
    // shown in the pane's editor.
    void openInPane(const QString& title, QPointer<CalendarEventDetailSheetContent>& editor) {
        router.go(QStringLiteral("/calendar"));
        ASSERT_TRUE(waitUntil([&] { return clickEntry(title); }, 20000));
        ASSERT_TRUE(waitUntil([&] {
            editor = root->findChild<CalendarEventDetailSheetContent*>();
            return editor && editor->isVisible() && editor->isEmbedded();
        }));
        endRequestsUnderWay();
    }
};

// An event chosen in the calendar's day list opens in the pane beside it and
// leaves the keyboard on the list, so the next keys still browse the day.
TEST_F(CalendarPaneKeyboardTest, AnEventOpenedInThePaneLeavesTheKeyboardOnTheList) {
    QPointer<CalendarEventDetailSheetContent> editor;
    ASSERT_NO_FATAL_FAILURE(openInPane(QStringLiteral("Supplier call"), editor));
    waitUntil([] { return false; }, 300);
    QWidget* focused = QApplication::focusWidget();
    EXPECT_FALSE(focused && editor->isAncestorOf(focused)) << focused->objectName().toStdString();
    EXPECT_TRUE(focused && focused->inherits("velquin::CalendarAgendaList"))
        << (focused ? focused->metaObject()->className() : "nowhere");
}

// An event opened in the calendar's pane: Tab reads the whole editor, rows
// built after the floating button included, before it reaches the button.
TEST_F(CalendarPaneKeyboardTest, TheFloatingButtonComesAfterThePanesEditor) {
    QPointer<CalendarEventDetailSheetContent> editor;
    ASSERT_NO_FATAL_FAILURE(openInPane(QStringLiteral("Supplier call"), editor));
    waitUntil([] { return false; }, 500);
    auto* fab = root->findChild<ActionsFab*>();
    ASSERT_NE(fab, nullptr);
    // From the button on: the next stop is outside the editor, and the
    // editor's controls all come round before the button again.
    fab->setFocus(Qt::TabFocusReason);
    QTest::keyClick(fab, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    EXPECT_FALSE(next && editor->isAncestorOf(next)) << next->accessibleName().toStdString();
    QWidget* before = nullptr;
    for (int i = 0; i < 120 && QApplication::focusWidget() != fab; ++i) {
        before = QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), fab);
    EXPECT_TRUE(before && editor->isAncestorOf(before))
        << (before ? before->accessibleName().toStdString() : "");
}

} // namespace
} // namespace velquin
