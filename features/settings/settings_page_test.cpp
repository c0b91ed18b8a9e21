// The settings page frame and the keyboard across rebuilds: a page that
// opens on its placeholder hands the keyboard to its first control once the
// content arrives; a rebuild keeps it on the control of the same name, else
// on the first control, and while every control is disabled on the page
// itself; the keyboard elsewhere is left there, and a page off screen never
// takes it; the scrolling frame is no Tab stop.
#include "features/settings/settings_page.h"

#include "core/widgets/kit_test_support.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

// A body of buttons named by the letters; a letter in capitals is disabled.
QWidget* bodyOf(const std::string& buttons) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    for (const char c : buttons) {
        auto* button = new QPushButton(QString(QLatin1Char(c)));
        button->setObjectName(QString(QLatin1Char(char(std::tolower(c)))));
        button->setEnabled(!std::isupper(c));
        column->addWidget(button);
    }
    return body;
}

QString focusedName(const SettingsPage* page) {
    QWidget* f = QApplication::focusWidget();
    if (!f) {
        return QStringLiteral("none");
    }
    return f == page ? QStringLiteral("page") : f->objectName();
}

TEST(SettingsPageKeyboardTest, ARebuildKeepsTheKeyboardInThePageAndNeverTakesItFromElsewhere) {
    struct Row {
        const char* name;
        const char* opening; // the body the page opens on
        const char* focus;   // the control given the keyboard then ("outside": not the page's)
        std::vector<std::pair<const char*, const char*>> rebuilds; // body, where the keyboard is after it
        bool hidden = false; // the page is off screen during the rebuilds
    };
    const Row rows[] = {
        {"opened on a placeholder", "", "outside", {{"ab", "a"}, {"ab", "a"}}},
        {"the same control again", "abc", "b", {{"abc", "b"}}},
        {"the control gone: the one now nearest to where it stood", "abc", "c", {{"ab", "b"}}},
        {"the control disabled, then back", "abc", "b", {{"ABC", "page"}, {"abc", "b"}}},
        {"the keyboard elsewhere", "abc", "outside", {{"ab", "outside"}}},
        {"off screen", "abc", "b", {{"abc", "none"}}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KitWindow kit(Brightness::light, Qt::LeftToRight, 600);
        kit.window.setAttribute(Qt::WA_DontShowOnScreen, false);
        auto* outside = new QPushButton(QStringLiteral("Outside"));
        outside->setObjectName(QStringLiteral("outside"));
        auto* page = new SettingsPage({.title = QStringLiteral("AI voice")});
        auto* layout = new QVBoxLayout(&kit.window);
        layout->addWidget(outside);
        layout->addWidget(page);
        page->setBody(bodyOf(row.opening));
        kit.show();
        kit.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&kit.window));
        kit.window.findChild<QWidget*>(QString::fromLatin1(row.focus))->setFocus();
        ASSERT_EQ(focusedName(page), QString::fromLatin1(row.focus));
        if (row.hidden) {
            // Covered by the page above; the keyboard still names its control.
            page->hide();
            page->body()->findChild<QWidget*>(QString::fromLatin1(row.focus))->setFocus();
        }
        for (const auto& [body, expected] : row.rebuilds) {
            page->setBody(bodyOf(body));
            EXPECT_EQ(focusedName(page), QString::fromLatin1(expected)) << body;
        }
        EXPECT_FALSE(page->scrollArea()->focusPolicy() & Qt::TabFocus) << "the frame is no Tab stop";
    }
}

// A body of rows, each its action and a menu button named as in every row.
QWidget* rowsWithMenus(int rows) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    for (int i = 0; i < rows; ++i) {
        auto* line = new QHBoxLayout;
        auto* action = new QPushButton(QStringLiteral("Reconnect %1").arg(i));
        action->setObjectName(QStringLiteral("reconnect-%1").arg(i));
        line->addWidget(action);
        auto* menu = new QPushButton(QStringLiteral("More"));
        menu->setObjectName(QStringLiteral("row.menu"));
        line->addWidget(menu);
        column->addLayout(line);
    }
    return body;
}

// Rows rebuilt under the keyboard (their list read again): it stays on the
// menu button of its own row, not the first row's of that name, and passes
// through no control outside the content meanwhile (the header's "More"
// would take it as a Tab when the old content hides).
TEST(SettingsPageKeyboardTest, ARebuildKeepsTheKeyboardOnItsOwnRowWithoutPassingTheHeader) {
    KitWindow kit(Brightness::light, Qt::LeftToRight, 600);
    kit.window.setAttribute(Qt::WA_DontShowOnScreen, false);
    auto* page = new SettingsPage(
        {.title = QStringLiteral("Integrations"),
         .overflowActions = {AppHeaderAction{.label = QStringLiteral("Add"), .onPressed = [] {}}}});
    auto* layout = new QVBoxLayout(&kit.window);
    layout->addWidget(page);
    page->setBody(rowsWithMenus(3));
    kit.show();
    kit.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&kit.window));
    const auto menuOfRow = [&](int row) {
        return page->body()->findChildren<QWidget*>(QStringLiteral("row.menu"))[row];
    };
    menuOfRow(1)->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), menuOfRow(1));

    QStringList outsideTook;
    const auto watch = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
        if (now && now != page && !(page->body() && page->body()->isAncestorOf(now)))
            outsideTook << now->objectName();
    });
    page->setBody(rowsWithMenus(3));
    QObject::disconnect(watch);
    EXPECT_EQ(QApplication::focusWidget(), menuOfRow(1));
    EXPECT_TRUE(outsideTook.isEmpty()) << outsideTook.join(QLatin1Char(',')).toStdString();
}

// A page rebuilt away while its header's menu is open: the menu closes as
// the page's children go, which moves the focus; the page, half gone by
// then, no longer reads where the focus went.
TEST(SettingsPageKeyboardTest, APageDeletedWithItsMenuOpenGoesQuietly) {
    KitWindow kit(Brightness::light, Qt::LeftToRight, 600);
    kit.window.setAttribute(Qt::WA_DontShowOnScreen, false);
    auto* page = new SettingsPage(
        {.title = QStringLiteral("Developer"),
         .overflowActions = {AppHeaderAction{.label = QStringLiteral("Refresh"), .onPressed = [] {}}}});
    auto* layout = new QVBoxLayout(&kit.window);
    layout->addWidget(page);
    page->setBody(bodyOf("ab"));
    kit.show();
    kit.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&kit.window));
    page->body()->findChild<QWidget*>(QStringLiteral("a"))->setFocus();
    page->header()->openOverflowMenu();
    QPointer<QWidget> menu = page->header()->overflowMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    ASSERT_TRUE(QApplication::focusWidget() && menu->isAncestorOf(QApplication::focusWidget()))
        << "the menu has the keyboard";
    delete page;
    EXPECT_EQ(menu, nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

} // namespace
