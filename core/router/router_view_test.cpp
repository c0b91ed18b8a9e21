#include "core/adaptive/media_data.h"
#include "core/auth/session_presence.h"
#include "core/router/post_auth_gate.h"
#include "core/router/router_view.h"
#include "core/theme/app_theme.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace velquin;

namespace {

class RouterViewTest : public ::testing::TestWithParam<Brightness> {
protected:
    void SetUp() override {
        router.resetForTests();
        PostAuthGate::instance().clear();
        SessionPresence::instance().resetForTests();
        window.resize(1200, 800);
        AppTheme::apply(&window, AppTheme::forBrightness(GetParam()));
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        view = new RouterView(router, &window);
        view->setGeometry(window.rect());
        window.show();
    }
    void TearDown() override { router.resetForTests(); }
    void reduceMotion(bool on) {
        MediaData m = MediaData::of(&window);
        m.disableAnimations = on;
        MediaScope::publish(&window, m);
    }
    QColor pixel(QPoint at) {
        QApplication::processEvents();
        return window.grab().toImage().pixelColor(at);
    }
    const AppColors& colors() const { return *AppTheme::forBrightness(GetParam()).colors; }
    AppRouter& router = AppRouter::instance();
    QWidget window;
    RouterView* view = nullptr;
};

TEST_P(RouterViewTest, PagesFollowTheStackOverTheBackground) {
    reduceMotion(true);
    router.go(QStringLiteral("/settings"));
    QWidget* settings = view->currentPage();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(pixel({600, 400}).rgba(), colors().background.rgba());
    router.push(QStringLiteral("/settings/security"));
    QWidget* security = view->currentPage();
    EXPECT_NE(security, settings);
    EXPECT_FALSE(settings->isVisible());
    EXPECT_EQ(view->lastTransitionMs(), 0);
    router.pop();
    EXPECT_EQ(view->currentPage(), settings);
    EXPECT_TRUE(settings->isVisible());

    // The call page leaves the page below visible.
    router.push(QStringLiteral("/call"));
    EXPECT_TRUE(settings->isVisible());
    EXPECT_TRUE(view->currentPage()->testAttribute(Qt::WA_TransparentForMouseEvents));

    router.go(QStringLiteral("/nowhere"));
    EXPECT_EQ(view->currentPage()->objectName(), QStringLiteral("router.error"));
}

TEST_P(RouterViewTest, TransitionsTakeTheMotionTokens) {
    reduceMotion(false);
    router.go(QStringLiteral("/settings"));
    EXPECT_EQ(view->lastTransitionMs(), 300);
    router.go(QStringLiteral("/login"));
    EXPECT_EQ(view->lastTransitionMs(), 220);
    EXPECT_NE(dynamic_cast<AuthShell*>(view->currentPage()), nullptr);
    router.go(QStringLiteral("/build"));
    EXPECT_EQ(view->lastTransitionMs(), 0);
    reduceMotion(true);
    router.go(QStringLiteral("/signup"));
    EXPECT_EQ(view->lastTransitionMs(), 0);
}

TEST_P(RouterViewTest, TheSignInShellShowsItsHeroOnlyWhenExpanded) {
    reduceMotion(true);
    AuthShell::setHeroBuilder([] { return new QLabel(QStringLiteral("hero")); });
    router.go(QStringLiteral("/login"));
    auto* shell = dynamic_cast<AuthShell*>(view->currentPage());
    ASSERT_NE(shell, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(shell->showsHero());
    EXPECT_EQ(shell->screen()->width(), 1199 - 1199 * 5 / 9);
    window.resize(800, 800);
    view->setGeometry(window.rect());
    QApplication::processEvents();
    EXPECT_FALSE(shell->showsHero());
    EXPECT_EQ(shell->screen()->width(), 800);
    AuthShell::setHeroBuilder(nullptr);
}

TEST_P(RouterViewTest, TheScaffoldPersistsAcrossDestinations) {
    reduceMotion(true);
    router.go(QStringLiteral("/build"));
    QWidget* scaffold = view->currentPage();
    router.go(QStringLiteral("/phone?tab=1"));
    EXPECT_EQ(view->currentPage(), scaffold);
    router.push(QStringLiteral("/settings"));
    EXPECT_NE(view->currentPage(), scaffold);
    router.pop();
    EXPECT_EQ(view->currentPage(), scaffold);
}

TEST_P(RouterViewTest, ModalsSitAboveRoutesWithABarrier) {
    reduceMotion(true);
    router.go(QStringLiteral("/settings"));
    std::optional<std::optional<QVariant>> result;
    auto* content = new QLabel(QStringLiteral("x"));
    content->setMinimumSize(200, 100);
    auto open = [&](QWidget* c, bool dismissible) -> QCoro::Task<void> {
        result = co_await view->showModal(c, RouterView::ModalKind::dialog, dismissible);
    };
    auto first = open(content, true);
    QColor expected = colors().background;
    const QColor scrim = colors().scrim;
    const double a = scrim.alphaF();
    const auto blend = [a](int over, int under) { return over * a + under * (1 - a); };
    const QColor seen = pixel({10, 10});
    EXPECT_NEAR(seen.red(), blend(scrim.red(), expected.red()), 2);
    EXPECT_NEAR(seen.green(), blend(scrim.green(), expected.green()), 2);
    EXPECT_EQ(view->currentModal(), content);
    view->closeModal(true);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value_or(QVariant()).toBool(), true);

    result.reset();
    auto second = open(new QLabel(QStringLiteral("y")), true);
    QWidget* barrier = view->childAt(5, 5);
    ASSERT_NE(barrier, nullptr);
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    EXPECT_EQ(view->currentModal(), nullptr);

    // A modal still open when the view goes completes with none.
    result.reset();
    auto third = open(new QLabel(QStringLiteral("z")), false);
    delete view;
    view = nullptr;
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, RouterViewTest,
                         ::testing::Values(Brightness::light, Brightness::dark));

} // namespace
