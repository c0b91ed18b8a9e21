// Where the keyboard goes in a routed window with its title bar above the
// pages, as the program assembles them: into the page on every kind of
// navigation, back to the control a page or a surface was left from, and
// Escape leaving a page wherever the keyboard is.
#include "core/auth/session_presence.h"
#include "core/navigation/desktop_title_bar_binding.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/route_table.h"
#include "core/router/router_view.h"
#include "core/storage/preferences.h"
#include "core/widgets/chrome/desktop_title_bar.h"
#include "core/widgets/kit_test_support.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

// A page of named buttons in a scroll area, as a settings list is.
QWidget* rowsPage(int rows) {
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    for (int i = 0; i < rows; ++i) {
        auto* row = new QPushButton(QStringLiteral("Row %1").arg(i));
        row->setObjectName(QStringLiteral("row.%1").arg(i));
        row->setMinimumHeight(120);
        column->addWidget(row);
    }
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    return page;
}

class WindowKeyboardTest : public ::testing::TestWithParam<Brightness> {
protected:
    void SetUp() override {
        router.resetForTests();
        PostAuthGate::instance().clear();
        SessionPresence::instance().resetForTests();
        auto* column = new QVBoxLayout(&w.window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        view = new RouterView(router);
        bar = createDesktopTitleBar(container, router, view);
        column->addWidget(bar);
        column->addWidget(view, 1);
        w.window.resize(1280, 800);
        w.show();
        QApplication::setActiveWindow(&w.window);
    }
    void TearDown() override {
        for (const char* p : {"/settings", "/settings/security"})
            bindRouteBuilder(QString::fromLatin1(p), {});
        delete view;
        router.resetForTests();
    }
    // A control added to the current page, shown.
    QPushButton* addButton(const QString& name) {
        QWidget* page = view->currentPage();
        auto* b = new QPushButton(name, page);
        b->setObjectName(name);
        b->move(40, 40 + 50 * page->findChildren<QPushButton*>().size());
        b->show();
        return b;
    }
    bool focusInPage() const {
        QWidget* f = QApplication::focusWidget();
        QWidget* page = view->currentPage();
        return f && page && page->isAncestorOf(f);
    }
    void settle() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    AppRouter& router = AppRouter::instance();
    ProviderContainer container{{preferencesProvider.overrideWithValue(
        std::shared_ptr<PreferencesStore>(std::make_shared<InMemoryPreferences>()))}};
    kit_testing::KitWindow w{GetParam(), Qt::LeftToRight, 1280};
    RouterView* view = nullptr;
    DesktopTitleBar* bar = nullptr;
};

// A page still reading when it comes up shows no control yet; the keyboard
// is neither left on the title bar nor on the page below, and the page's
// first control takes it when it comes: after a push from the page below,
// after a go from the title bar (a link, a notification, the go-to search),
// and after a go from a page.
TEST_P(WindowKeyboardTest, APageReachedAnyWayTakesTheKeyboardWhenItsFirstControlComes) {
    struct Case {
        const char* name;
        bool fromTitleBar;
        bool push;
    } cases[] = {{"push from a row", false, true},
                 {"go from the title bar", true, false},
                 {"go from a row", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        router.go(QStringLiteral("/settings"));
        settle();
        QPushButton* row = addButton(QStringLiteral("row.devices"));
        settle();
        if (c.fromTitleBar)
            bar->sidebarButton()->setFocus(Qt::TabFocusReason);
        else
            row->setFocus(Qt::TabFocusReason);
        if (c.push)
            router.push(QStringLiteral("/settings/devices"));
        else
            router.go(QStringLiteral("/settings/devices"));
        settle();
        EXPECT_FALSE(bar->isAncestorOf(QApplication::focusWidget())) << kit_testing::focusedControlName();
        QPushButton* first = addButton(QStringLiteral("devices.first"));
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == first; }, 2000))
            << kit_testing::focusedControlName();
    }
}

// Escape leaves every page with a back target, where the title bar's back
// leads, wherever the keyboard is: in the page, on the title bar, nowhere.
// A destination has none, and a shown modal takes Escape for itself.
TEST_P(WindowKeyboardTest, EscapeLeavesAPageWhereverTheKeyboardIs) {
    enum class At { page, titleBar, nowhere };
    struct Case {
        const char* name;
        bool push;
        At at;
        const char* expected;
    } cases[] = {
        {"pushed, in the page", true, At::page, "/settings"},
        {"pushed, on the title bar", true, At::titleBar, "/settings"},
        {"pushed, nowhere", true, At::nowhere, "/settings"},
        {"gone to, in the page", false, At::page, "/settings/security"},
        {"gone to, on the title bar", false, At::titleBar, "/settings/security"},
        {"gone to, nowhere", false, At::nowhere, "/settings/security"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        router.go(QStringLiteral("/settings"));
        settle();
        if (c.push)
            router.push(QStringLiteral("/settings/devices"));
        else
            router.go(QStringLiteral("/settings/devices"));
        settle();
        QPushButton* inPage = addButton(QStringLiteral("devices.first"));
        settle();
        switch (c.at) {
        case At::page:
            inPage->setFocus(Qt::TabFocusReason);
            break;
        case At::titleBar:
            bar->backButton()->setFocus(Qt::TabFocusReason);
            break;
        case At::nowhere:
            if (QWidget* f = QApplication::focusWidget())
                f->clearFocus();
            break;
        }
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &w.window;
        QTest::keyClick(target, Qt::Key_Escape);
        settle();
        EXPECT_EQ(router.currentLocation(), QString::fromLatin1(c.expected));
    }

    // A destination stays, and so does the page under a shown modal.
    router.go(QStringLiteral("/build"));
    settle();
    bar->backButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar->backButton(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/build"));

    router.go(QStringLiteral("/settings/devices"));
    settle();
    auto* content = new QWidget;
    auto* field = new QLineEdit(content);
    field->setObjectName(QStringLiteral("dialog.field"));
    content->resize(300, 100);
    std::optional<std::optional<QVariant>> result;
    [](RouterView* v, QWidget* c, std::optional<std::optional<QVariant>>* out) -> QCoro::Task<void> {
        *out = co_await v->showModal(c, RouterView::ModalKind::dialog, true);
    }(view, content, &result);
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(result.has_value());
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/settings/devices"));
}

// Back from a page opened from a row of a long list: the keyboard is on
// that row again and the list has not moved, so the next Tab goes on from
// there. The same for a page reached by a go, whose list is built anew.
TEST_P(WindowKeyboardTest, ComingBackPutsTheKeyboardOnTheRowThatOpenedThePage) {
    bindRouteBuilder(QStringLiteral("/settings"), [](const RouteState&) { return rowsPage(12); });
    bindRouteBuilder(QStringLiteral("/settings/security"), [](const RouteState&) { return rowsPage(12); });
    for (const bool byGo : {false, true}) {
        SCOPED_TRACE(byGo ? "reached by a go" : "pushed");
        const QString list = byGo ? QStringLiteral("/settings/security") : QStringLiteral("/settings");
        router.go(list);
        settle();
        auto* row = view->currentPage()->findChild<QPushButton*>(QStringLiteral("row.7"));
        ASSERT_NE(row, nullptr);
        row->setFocus(Qt::TabFocusReason);
        auto* scroll = view->currentPage()->findChild<QScrollArea*>();
        scroll->ensureWidgetVisible(row);
        settle();
        const int scrolled = scroll->verticalScrollBar()->value();
        ASSERT_GT(scrolled, 0);

        if (byGo)
            router.go(QStringLiteral("/settings/devices"));
        else
            router.push(QStringLiteral("/settings/devices"));
        settle();
        addButton(QStringLiteral("devices.first"));
        settle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        ASSERT_EQ(router.currentLocation(), list);
        QWidget* back = view->currentPage()->findChild<QPushButton*>(QStringLiteral("row.7"));
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == back; }, 2000))
            << kit_testing::focusedControlName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("row.8"))
            << kit_testing::focusedControlName();
        if (!byGo) {
            EXPECT_GE(view->currentPage()->findChild<QScrollArea*>()->verticalScrollBar()->value(), scrolled)
                << "the list stays where the user left it";
        }
    }
}

// A surface opened by an entry of a menu that closed first (a quick
// action's entry opening its sheet) goes back, on every way it closes, to
// the control the menu came from, never to the title bar.
TEST_P(WindowKeyboardTest, ASurfaceOpenedFromAClosedSurfaceGivesTheKeyboardToItsOpener) {
    router.go(QStringLiteral("/settings"));
    settle();
    QPushButton* fab = addButton(QStringLiteral("fab"));
    settle();
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "by Escape" : "by its done");
        fab->setFocus(Qt::TabFocusReason);
        auto* menu = new QWidget;
        auto* entry = new QPushButton(QStringLiteral("New event"), menu);
        menu->resize(200, 60);
        std::optional<std::optional<QVariant>> menuResult;
        [](RouterView* v, QWidget* c, std::optional<std::optional<QVariant>>* out) -> QCoro::Task<void> {
            *out = co_await v->showModal(c, RouterView::ModalKind::sheet, true);
        }(view, menu, &menuResult);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), entry);
        // Pressed by the pointer: the menu closes with the entry's choice,
        // and the chosen sheet opens after it.
        QObject::connect(entry, &QPushButton::clicked, entry, [&] { view->closeModalOf(entry, 0); });
        QTest::mouseClick(entry, Qt::LeftButton);
        settle();
        ASSERT_TRUE(menuResult.has_value());
        auto* sheet = new QWidget;
        auto* field = new QLineEdit(sheet);
        sheet->resize(300, 100);
        std::optional<std::optional<QVariant>> sheetResult;
        [](RouterView* v, QWidget* c, std::optional<std::optional<QVariant>>* out) -> QCoro::Task<void> {
            *out = co_await v->showModal(c, RouterView::ModalKind::sheet, true);
        }(view, sheet, &sheetResult);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), field);
        if (escape)
            QTest::keyClick(field, Qt::Key_Escape);
        else
            view->closeModalOf(field, QStringLiteral("saved"));
        settle();
        ASSERT_TRUE(sheetResult.has_value());
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == fab; }, 2000))
            << kit_testing::focusedControlName();
    }
}

// A control disabled while its request is under way keeps its place: the
// keyboard is on no control meanwhile (Enter presses nothing), and on the
// control again once the failed request enables it. The same when the page
// rebuilds for the request (a busy button in place of the control, then
// the control again), whether its widgets go at once or later.
TEST_P(WindowKeyboardTest, AFailedRequestLeavesTheKeyboardWhereItWas) {
    enum class Busy { disabled, rebuiltAtOnce, rebuiltLater };
    for (const Busy busy : {Busy::disabled, Busy::rebuiltAtOnce, Busy::rebuiltLater}) {
        SCOPED_TRACE(static_cast<int>(busy));
        router.go(QStringLiteral("/settings/billing"));
        settle();
        QPushButton* other = addButton(QStringLiteral("billing.other"));
        QPushButton* cancel = addButton(QStringLiteral("billing.cancelChange"));
        settle();
        cancel->setFocus(Qt::TabFocusReason);
        int pressed = 0;
        QObject::connect(other, &QPushButton::clicked, other, [&] { ++pressed; });
        const auto rebuild = [&](bool enabled) {
            QPoint at = cancel->pos();
            if (busy == Busy::rebuiltAtOnce) {
                delete cancel;
            } else {
                cancel->hide();
                cancel->deleteLater();
            }
            cancel = addButton(QStringLiteral("billing.cancelChange"));
            cancel->move(at);
            cancel->setEnabled(enabled);
        };
        if (busy == Busy::disabled)
            cancel->setEnabled(false);
        else
            rebuild(false);
        settle();
        EXPECT_FALSE(bar->isAncestorOf(QApplication::focusWidget())) << kit_testing::focusedControlName();
        EXPECT_NE(QApplication::focusWidget(), other) << kit_testing::focusedControlName();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w.window,
                        Qt::Key_Return);
        // The request failed.
        if (busy == Busy::disabled)
            cancel->setEnabled(true);
        else
            rebuild(true);
        settle();
        EXPECT_EQ(QApplication::focusWidget(), cancel) << kit_testing::focusedControlName();
        EXPECT_EQ(pressed, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, WindowKeyboardTest,
                         ::testing::Values(Brightness::light, Brightness::dark));

} // namespace
} // namespace velquin
