/*
 * Drives the search, the title bar and the quick actions as a user would, with real clicks and
 * keys. ChromeRouteTest puts a title bar above a RouterView in one window, all bound to the shared
 * router, and its tests go to a route, act on the widgets and read the outcome from the router's
 * location and stack. Choosing a row resumes a coroutine, so those outcomes are waited for rather
 * than read at once. QuickActionTest needs no window and records the order of its hooks in a log.
 */
#include "core/navigation/destination_search.h"

#include "core/auth/session_presence.h"
#include "core/navigation/desktop_title_bar_binding.h"
#include "core/navigation/quick_action.h"
#include "core/navigation/shell_state.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/router_view.h"
#include "core/storage/preferences.h"
#include "core/widgets/chrome/desktop_title_bar.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_test_support.h"
#include "tools/testing/screen_rules.h"
#include "tools/testing/test_support.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::run;
using velquin::testing::waitUntil;

// A routed window at desktop size: the title bar above the router's view.
class ChromeRouteTest : public ::testing::Test {
protected:
    // The router, the gate and the session presence are shared by the whole process, so each test
    // first clears what an earlier one left there.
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
    }
    // The view goes first, so it does not react to the router being reset. Deleting it also takes
    // it out of the window, which will not delete it again.
    void TearDown() override {
        delete view;
        router.resetForTests();
    }
    // Opens the search on behalf of the page now shown and gives null if the modal on top is not a
    // search page. The events are processed so that the page is laid out and focused before a test
    // uses it.
    DestinationSearchPage* openSearch() {
        auto* context = view->currentPage();
        openDestinationSearch(context, router);
        QApplication::processEvents();
        return dynamic_cast<DestinationSearchPage*>(view->currentModal());
    }
    AppRouter& router = AppRouter::instance();
    // Declared before the window, so it is destroyed after it: the title bar in the window watches
    // this container and reads it on a click. The in-memory store keeps the sidebar flag out of
    // real preferences.
    ProviderContainer container{{preferencesProvider.overrideWithValue(
        std::shared_ptr<PreferencesStore>(std::make_shared<InMemoryPreferences>()))}};
    kit_testing::KitWindow w{Brightness::light, Qt::LeftToRight, 1280};
    RouterView* view = nullptr;
    DesktopTitleBar* bar = nullptr;
};

// The Build page's search field takes typed keys as a text field does: the
// first key opens the search with it, the next ones follow, and leaving the
// search gives the keyboard back to the field.
TEST_F(ChromeRouteTest, TypingOnTheSearchFieldOpensTheSearchWithTheText) {
    router.go(QStringLiteral("/settings"));
    QApplication::processEvents();
    auto* search = new AppDestinationSearch(router, view->currentPage());
    search->setGeometry(0, 0, 600, 56);
    search->show();
    // QApplication::focusWidget answers for the active window only, and this test relies on it for
    // the focus checks.
    QApplication::setActiveWindow(&w.window);
    QApplication::processEvents();
    search->field()->setFocus(Qt::TabFocusReason);
    // The only key sent to the field itself; the later ones go to whatever has the focus, which
    // shows that the page took the keyboard over.
    QTest::keyClick(search->field(), Qt::Key_P);
    QApplication::processEvents();
    auto* page = dynamic_cast<DestinationSearchPage*>(view->currentModal());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), page->queryField());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("lan"));
    EXPECT_EQ(page->queryField()->text(), QStringLiteral("plan"));
    EXPECT_EQ(page->shown().size(), 1u);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(view->currentModal(), nullptr);
    // The field was the modal's opener, so closing brings the focus back to it.
    EXPECT_EQ(QApplication::focusWidget(), search->field());
}

TEST_F(ChromeRouteTest, TheSearchPageListsMatchesAndGoesToTheChoice) {
    router.go(QStringLiteral("/build"));
    QApplication::processEvents();
    DestinationSearchPage* page = openSearch();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->shown().size(), 39u);
    EXPECT_FALSE(page->clearButton()->isVisible()) << "no clear button without a query";
    QTest::keyClicks(page->queryField(), QStringLiteral("plan"));
    ASSERT_EQ(page->shown().size(), 1u);
    EXPECT_TRUE(page->clearButton()->isVisible());
    QWidget* row = page->rowFor(QStringLiteral("/profile?tab=1"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QLatin1String("/profile?tab=1"); }));
    // Pushing would have left /build below and given a stack of 2.
    EXPECT_EQ(router.stack().size(), 1u) << "a destination's tab replaces the location";
    EXPECT_EQ(view->currentModal(), nullptr);
}

TEST_F(ChromeRouteTest, OtherScreensArePushedAndLeavingWithoutAChoiceChangesNothing) {
    router.go(QStringLiteral("/build"));
    QApplication::processEvents();
    DestinationSearchPage* page = openSearch();
    // The blanks are trimmed both for matching and in the message, which quotes just zzz.
    QTest::keyClicks(page->queryField(), QStringLiteral("  zzz "));
    EXPECT_TRUE(page->shown().empty());
    EXPECT_TRUE(page->noResults()->isVisible());
    EXPECT_EQ(page->noResults()->text(), QStringLiteral("No screens match \u201Czzz\u201D"));
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    EXPECT_EQ(page->shown().size(), 39u);
    QTest::keyClicks(page->queryField(), QStringLiteral("devices"));
    QTest::mouseClick(page->rowFor(QStringLiteral("/settings/devices")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings/devices"); }));
    EXPECT_EQ(router.stack().size(), 2u) << "pushed: Back returns to Build";

    // A go replaces the whole stack, so the pushed devices screen does not carry over into this
    // part.
    router.go(QStringLiteral("/build"));
    QApplication::processEvents();
    page = openSearch();
    ASSERT_NE(page, nullptr);
    // The title bar's Back closes the search page like any top page.
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->currentModal() == nullptr; }));
    QApplication::processEvents();
    // Back ended with the modal: the page below was not popped and no parent was opened.
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/build"));
}

TEST_F(ChromeRouteTest, TheKeyboardWalksTheResultsOpensOneAndEscapeLeaves) {
    router.go(QStringLiteral("/build"));
    QApplication::processEvents();
    DestinationSearchPage* page = openSearch();
    ASSERT_NE(page, nullptr);
    // Asks the window rather than the application, so the check holds even when the window is not
    // the active one.
    const auto focused = [&](QWidget* widget) { return w.window.focusWidget() == widget; };
    ASSERT_TRUE(waitUntil([&] { return focused(page->queryField()); })) << "the query takes focus";
    QTest::keyClicks(page->queryField(), QStringLiteral("security"));
    ASSERT_EQ(page->shown().size(), 1u);
    // The query is position 0, so the step to -1 is clamped back to it.
    QTest::keyClick(page->queryField(), Qt::Key_Up);
    EXPECT_TRUE(focused(page->queryField())) << "Up stops at the query";
    page->queryField()->clear();
    QTest::keyClicks(page->queryField(), QStringLiteral("ai"));
    ASSERT_GE(page->shown().size(), 2u);
    QApplication::processEvents(); // the new rows are shown on the next turn
    QTest::keyClick(page->queryField(), Qt::Key_Down);
    // Looked up after the last change of the query, because each change replaces the rows and
    // would leave these pointers stale.
    QWidget* first = page->rowFor(page->shown()[0].path);
    QWidget* second = page->rowFor(page->shown()[1].path);
    EXPECT_TRUE(focused(first));
    QTest::keyClick(first, Qt::Key_Down);
    EXPECT_TRUE(focused(second));
    QTest::keyClick(second, Qt::Key_Up);
    QTest::keyClick(first, Qt::Key_Up);
    EXPECT_TRUE(focused(page->queryField()));
    QTest::keyClick(page->queryField(), Qt::Key_Down);
    // Copied before Return, since the choice closes the page that owns the list.
    const QString path = page->shown()[0].path;
    QTest::keyClick(first, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == path; })) << path.toStdString();

    router.go(QStringLiteral("/build"));
    QApplication::processEvents();
    page = openSearch();
    ASSERT_NE(page, nullptr);
    // Escape gives no path, so the location must still be /build.
    QTest::keyClick(page->queryField(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return view->currentModal() == nullptr; }));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/build"));
}

// At 1920 the query stands in its box above the results' column, and a
// search opened again starts empty with the keyboard in its own field.
TEST_F(ChromeRouteTest, TheQueryStandsInItsBoxWithItsResultsAndStartsEmptyEachTime) {
    w.window.resize(1920, 1080);
    router.go(QStringLiteral("/build"));
    QApplication::processEvents();
    DestinationSearchPage* page = openSearch();
    ASSERT_NE(page, nullptr);
    QApplication::processEvents();
    QWidget* first = page->rowFor(page->shown()[0].path);
    ASSERT_NE(first, nullptr);
    const QRect results(first->mapTo(&w.window, QPoint(0, 0)), first->size());
    const QRect query(page->queryField()->mapTo(&w.window, QPoint(0, 0)), page->queryField()->size());
    // The bar also holds the Back button to the left of the field, which moves the field's centre
    // off that of the rows; 60 pixels allow for that.
    EXPECT_LE(std::abs(query.center().x() - results.center().x()), 60) << "the field stands over its results";
    EXPECT_GE(query.left(), results.left() - 60);
    // The box is painted around the text: its fill before the text, its
    // outline at its edge, against the page.
    const QImage shot = w.window.grab().toImage();
    const QColor page_ = AppColors::of(page).background;
    // Six pixels in from the left edge and at mid-height lies within the capsule but before the
    // inset text, so the sample is plain fill.
    const QColor fill = shot.pixelColor(query.left() + 6, query.center().y());
    EXPECT_LE(kit_testing::colorDistance(fill, AppColors::of(page).surfaceSunken), 12) << "inside its box";
    EXPECT_GT(kit_testing::colorDistance(fill, page_), 0);

    // Left in the query on purpose: if the old text came back, the check below would read
    // "Privaconsent".
    QTest::keyClicks(page->queryField(), QStringLiteral("Priva"));
    QTest::keyClick(page->queryField(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return view->currentModal() == nullptr; }));
    page = openSearch();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return w.window.focusWidget() == page->queryField(); }));
    QTest::keyClicks(w.window.focusWidget(), QStringLiteral("consent"));
    EXPECT_EQ(page->queryField()->text(), QStringLiteral("consent")) << "a new search starts empty";
}

// The query's ring, as the Tab key brings the keyboard to it, stands out on
// all four sides of its box, as every control's ring does.
TEST_F(ChromeRouteTest, TheQueryShowsTheKitsRingOnEverySide) {
    // Covers a window not much wider than the content limit of 752 and one far wider, where the
    // column stands centred with space around it.
    for (const int width : {1024, 1920}) {
        SCOPED_TRACE(width);
        w.window.resize(width, 800);
        router.go(QStringLiteral("/build"));
        QApplication::processEvents();
        DestinationSearchPage* page = openSearch();
        ASSERT_NE(page, nullptr);
        // The box paints its ring on hasFocus, which is false in an inactive window.
        QApplication::setActiveWindow(&w.window);
        const testing::KeyboardRing ring = testing::keyboardRing(&w.window, page->queryField());
        EXPECT_TRUE(ring.held);
        // Each side is judged by itself, so a ring cut off at one edge fails even if the other
        // three are clear.
        for (const double side : ring.ring.sides)
            EXPECT_GE(side, testing::kMinRingContrast) << ring.sides();
        QTest::keyClick(page->queryField(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return view->currentModal() == nullptr; }));
    }
}

TEST_F(ChromeRouteTest, BackPopsElseGoesToTheFixedParent) {
    router.go(QStringLiteral("/settings"));
    // Makes a stack of two, so the first Back has a page to pop and the second has none and takes
    // the fixed parent.
    router.push(QStringLiteral("/settings/security"));
    QApplication::processEvents();
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    EXPECT_EQ(router.currentPath(), QStringLiteral("/settings"));
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    EXPECT_EQ(router.currentPath(), QStringLiteral("/profile")) << "nothing to pop on /settings";
}

TEST_F(ChromeRouteTest, TheTitleBarStaysUsableAboveAModalBarrier) {
    router.go(QStringLiteral("/settings"));
    QApplication::processEvents();
    auto* dialog = new QWidget;
    dialog->resize(200, 100);
    // Shown inside the view, while the bar is the view's sibling in the window, so the modal's
    // barrier does not cover it.
    view->showModal(dialog, ModalKind::dialog, false);
    QApplication::processEvents();
    ASSERT_EQ(view->currentModal(), dialog);
    const bool collapsedBefore = container.read(sidebarStateProvider).isCollapsed;
    QTest::mouseClick(bar->sidebarButton(), Qt::LeftButton);
    // Compared with the value read before the click, so the test does not depend on how the
    // sidebar starts.
    EXPECT_NE(container.read(sidebarStateProvider).isCollapsed, collapsedBefore);
    // The name tells what the next click does: a sidebar that was collapsed is now open, so the
    // button offers to collapse it.
    EXPECT_EQ(bar->sidebarButton()->accessibleName(),
              collapsedBefore ? QStringLiteral("Collapse sidebar") : QStringLiteral("Expand sidebar"));
}

TEST(QuickActionTest, RecorderOrACallToTheAiAfterTheMicrophoneCheck) {
    std::vector<QString> log;
    auto context = std::make_unique<QWidget>();
    QuickActionHooks hooks;
    hooks.startMeetingRecorder = [&](QWidget*) -> QCoro::Task<void> {
        log.push_back(QStringLiteral("recorder"));
        co_return;
    };
    hooks.microphoneCheck = [&](QWidget*) -> QCoro::Task<bool> {
        log.push_back(QStringLiteral("check"));
        // Destroys the widget that the action was started on while the action waits, so it has to
        // notice this after the check and stop.
        context.reset(); // the screen closes during the check
        co_return true;
    };
    hooks.callInternalAi = [&]() -> QCoro::Task<void> {
        log.push_back(QStringLiteral("call"));
        co_return;
    };
    setQuickActionHooks(hooks);
    run(startStandaloneQuickAction(context.get(), true));
    // The recorder runs without the microphone check, or the log would hold "check" as well.
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("recorder")});
    run(startStandaloneQuickAction(context.get(), false));
    EXPECT_EQ(log.back(), QStringLiteral("check")) << "a closed screen places no call";

    auto open = std::make_unique<QWidget>();
    // Without a check installed the call goes straight ahead, so this hook is optional, unlike the
    // call itself below.
    hooks.microphoneCheck = {};
    setQuickActionHooks(hooks);
    run(startStandaloneQuickAction(open.get(), false));
    EXPECT_EQ(log.back(), QStringLiteral("call"));

    // Also takes away the hooks that refer to this test's log and context, which end with the
    // test.
    setQuickActionHooks({});
    EXPECT_THROW(run(startStandaloneQuickAction(open.get(), false)), std::runtime_error)
        << "an action nobody installed fails instead of seeming done";
}

} // namespace
} // namespace velquin
