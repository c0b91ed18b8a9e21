/*
 * Builds a live AppRoot over in-memory preferences and checks what its window shows as theme,
 * language and size change. The fixture clears shared state, tests create the root and change a
 * provider, the desktop appearance or the window size, and settle() lets the event loop deliver
 * the results before they are read. Router, session presence and desktop appearance are
 * process-wide, so they are reset on both sides of each fixture test. The brightness rule and the
 * start link parser are plain functions, checked from tables without a window.
 */
#include "main/app_root.h"

#include "tools/testing/test_support.h"

#include "core/adaptive/media_data.h"
#include "core/adaptive/window_size_class.h"
#include "core/auth/session_presence.h"
#include "core/i18n/locale_provider.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/router_view.h"
#include "core/theme/platform_settings.h"
#include "core/widgets/root_frame.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

using namespace velquin;

namespace {

class AppRootTest : public ::testing::Test {
protected:
    // The container comes last and swaps the stored preferences for prefs, so a test can read back
    // what a notifier saved without touching the user's settings.
    void SetUp() override {
        qunsetenv("SCREENSHOT_LOCALE");
        setStartArgumentsForTests(QStringList{});
        setDevicePreferredLocalesSource([] { return std::vector<AppLocale>{AppLocale{}}; });
        router.resetForTests();
        PostAuthGate::instance().clear();
        SessionPresence::instance().resetForTests();
        PlatformSettings::instance().setAppearance(PlatformAppearance{});
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{preferencesProvider.overrideWithValue(prefs)});
    }
    // The root must go before the container, which it holds by reference and watches; the
    // container is only destroyed with the fixture's members, after this method. Deleting a null
    // root is harmless when a test never built one.
    void TearDown() override {
        delete root;
        router.resetForTests();
        SessionPresence::instance().resetForTests();
        PlatformSettings::instance().setAppearance(PlatformAppearance{});
        setStartArgumentsForTests(std::nullopt);
        setDevicePreferredLocalesSource(nullptr);
        setDefaultFormattingLocaleTag(QString());
        // AppRoot sets the direction on the application as well as on itself, so it would outlive
        // the root and mirror later tests.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    // The root has no parent here, so it is its own top-level window, and its size arrives only
    // after the constructor has opened the first route.
    void build(QSize size = {1280, 720}) {
        root = new AppRoot(*container, router);
        root->resize(size);
        root->show();
        settle();
    }
    // Several passes let events posted while handling others be delivered too. This does not wait
    // for time to pass, so timed work such as the theme fade needs waitUntil.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
        }
    }
    // The image is returned for pixel checks in every case; a file is written only when
    // VELQUIN_SCREENSHOT_DIR is set.
    QImage shot(const QString& name) {
        settle();
        const QImage image = root->grab().toImage();
        const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
        }
        return image;
    }
    void setMode(ThemeMode mode) { themeModeProvider.notifier(*container)->setThemeMode(mode); }

    AppRouter& router = AppRouter::instance();
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::unique_ptr<ProviderContainer> container;
    // Deleted by hand in TearDown. When it is also a child of shell, deleting it first takes it
    // out of its parent, so shell does not delete it again.
    AppRoot* root = nullptr;
    std::unique_ptr<QWidget> shell;
};

TEST_F(AppRootTest, StartsAtTheSplashInTheRouterViewOverThePageBackground) {
    build();
    EXPECT_EQ(router.currentPath(), QStringLiteral("/splash"));
    ASSERT_NE(root->routerView(), nullptr);
    QWidget* page = root->routerView()->currentPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->window(), root);
    const QImage light = shot(QStringLiteral("root-splash-light"));
    // This point is the middle of the 1280 by 720 root, where the splash must leave the page
    // background uncovered.
    EXPECT_EQ(light.pixel(640, 360), AppColors::light().background.rgb());
    // The frame publishes no status band on the desktop.
    EXPECT_EQ(StatusBand::endClearanceOf(page), 0);
}

// As the program builds it: the root is made inside the shown window and
// joins its layout, and the splash's first decision may navigate before that
// layout has run.
TEST_F(AppRootTest, MadeInsideItsWindowTheRootBuildsItsScreensForTheWindowsSize) {
    struct Case {
        QSize window;
        WindowSizeClass sizeClass;
        bool loginFades;
    };
    for (const Case& c : {Case{{1280, 720}, WindowSizeClass::wide, true},
                          Case{{500, 720}, WindowSizeClass::compact, false}}) {
        SCOPED_TRACE(c.window.width());
        // The root goes to "/" only when the router's stack is empty; without this reset the
        // second case would open on the "/login" left by the first.
        router.resetForTests();
        // The old root has to go before shell is replaced, since the old shell would delete its
        // child and leave this pointer dangling. Clearing the member first keeps TearDown from
        // deleting it twice if an assertion ends the test early.
        delete std::exchange(root, nullptr);
        shell = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(shell.get());
        layout->setContentsMargins(0, 0, 0, 0);
        shell->resize(c.window);
        shell->show();
        settle();

        root = new AppRoot(*container, router, nullptr, shell.get());
        layout->addWidget(root);
        // No settle() runs between making the root and these checks: size and size class must
        // already be right from the parent's size taken in the constructor.
        RouterView* view = root->routerView();
        EXPECT_EQ(MediaData::of(view).size, QSizeF(c.window));
        EXPECT_EQ(windowSizeClassOf(view), c.sizeClass);
        // The window opens on the splash: there is nothing to change from.
        ASSERT_NE(view->currentPage(), nullptr);
        EXPECT_EQ(view->lastTransitionMs(), 0);
        EXPECT_EQ(view->pageFade(), nullptr);

        // A wide window fades the login in; a compact one slides it.
        router.go(QStringLiteral("/login"));
        ASSERT_NE(view->currentPage(), nullptr);
        EXPECT_EQ(view->lastTransitionMs(), 220);
        EXPECT_EQ(view->pageFade() != nullptr, c.loginFades);
        settle();
    }
}

TEST_F(AppRootTest, TheThemeFollowsTheModeAndInSystemModeTheDesktop) {
    build();
    EXPECT_EQ(root->brightness(), Brightness::light);
    QWidget* page = root->routerView()->currentPage();
    setMode(ThemeMode::dark);
    settle();
    EXPECT_EQ(root->brightness(), Brightness::dark);
    // The old colours fade out over the new ones, taking no input.
    ASSERT_NE(root->themeFade(), nullptr);
    EXPECT_TRUE(root->themeFade()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(root->themeFade()->geometry(), root->rect());
    // themeFade() is a guarded pointer, so it turns null once the overlay deletes itself after its
    // 200 ms animation; 2000 ms is just the upper limit.
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return root->themeFade() == nullptr; }, 2000));
    // Addresses are compared, so the page must resolve to the dark set itself, not merely to equal
    // colours. The pixel check below also needs the fade gone, as the old picture would tint the
    // grab.
    EXPECT_EQ(&AppColors::of(page), &AppColors::dark());
    EXPECT_EQ(page->palette().color(QPalette::Window), AppColors::dark().background);
    EXPECT_EQ(QApplication::palette().color(QPalette::ToolTipBase), AppColors::dark().surfaceRaised);
    EXPECT_EQ(shot(QStringLiteral("root-splash-dark")).pixel(640, 360), AppColors::dark().background.rgb());
    // The page is the same widget: a theme change rebuilds nothing.
    EXPECT_EQ(root->routerView()->currentPage(), page);

    // The desktop appearance is still the default one from SetUp, so system mode gives light until
    // the dark appearance is set below.
    setMode(ThemeMode::system);
    settle();
    EXPECT_EQ(root->brightness(), Brightness::light);
    PlatformAppearance dark;
    dark.dark = true;
    PlatformSettings::instance().setAppearance(dark);
    settle();
    EXPECT_EQ(root->brightness(), Brightness::dark);
    setMode(ThemeMode::light); // an explicit mode beats the desktop
    settle();
    EXPECT_EQ(root->brightness(), Brightness::light);
    EXPECT_EQ(prefs->getString(ThemeModeNotifier::kKey), QStringLiteral("light"));
}

TEST(AppRootBrightness, ModeAndDesktopTable) {
    // The explicit modes are paired with the opposite desktop preference, so a result taken from
    // the desktop would fail.
    const std::tuple<ThemeMode, bool, Brightness> rows[] = {
        {ThemeMode::system, false, Brightness::light},
        {ThemeMode::system, true, Brightness::dark},
        {ThemeMode::light, true, Brightness::light},
        {ThemeMode::dark, false, Brightness::dark},
    };
    for (const auto& [mode, desktopDark, expected] : rows) {
        EXPECT_EQ(AppRoot::brightnessFor(mode, desktopDark), expected);
    }
}

TEST_F(AppRootTest, TheLocalisationScopeAndReadingDirectionFollowTheLocaleState) {
    build();
    QWidget* page = root->routerView()->currentPage();
    EXPECT_EQ(AppLocalizations::of(page).localeName(), QStringLiteral("en"));
    int languageChanges = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* c) : n(c) {}
        // Returning false lets the page still receive the event it is being counted for.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::LanguageChange) {
                ++*n;
            }
            return false;
        }
    } counter(&languageChanges);
    page->installEventFilter(&counter);

    container->read(localeNotifierProvider)->setUserLocale(AppLocale{QStringLiteral("ar"), {}, {}});
    settle();
    EXPECT_EQ(AppLocalizations::of(page).localeName(), QStringLiteral("ar"));
    EXPECT_EQ(page->layoutDirection(), Qt::RightToLeft);
    // A lower bound, because a widget may be told more than once about one change.
    EXPECT_GE(languageChanges, 1);
    shot(QStringLiteral("root-splash-rtl"));

    // Going on to German also proves that the right-to-left direction is taken back.
    container->read(localeNotifierProvider)->setUserLocale(AppLocale{QStringLiteral("de"), {}, {}});
    settle();
    EXPECT_EQ(AppLocalizations::of(page).localeName(), QStringLiteral("de"));
    EXPECT_EQ(page->layoutDirection(), Qt::LeftToRight);
}

// A page that makes its children again on the language change deletes
// widgets the announcement has still to reach.
TEST_F(AppRootTest, APageThatRebuildsOnTheLanguageChangeDoesNotBreakTheAnnouncement) {
    build();
    QWidget* page = root->routerView()->currentPage();
    struct Rebuilding : QWidget {
        QWidget* part = new QWidget(this);
        int changes = 0;
        using QWidget::QWidget;
        void changeEvent(QEvent* e) override {
            if (e->type() == QEvent::LanguageChange) {
                ++changes;
                delete part;
                part = new QWidget(this);
            }
            QWidget::changeEvent(e);
        }
    };
    auto* rebuilding = new Rebuilding(page);
    // This grandchild dies with part, so a single delete removes more than one widget below the
    // page.
    new QWidget(rebuilding->part);
    container->read(localeNotifierProvider)->setUserLocale(AppLocale{QStringLiteral("de"), {}, {}});
    settle();
    EXPECT_GE(rebuilding->changes, 1);
    // The new part was made during the announcement, so it is not in the list already taken; it
    // has to find its language through the root's scope.
    EXPECT_EQ(AppLocalizations::of(rebuilding->part).localeName(), QStringLiteral("de"));
}

TEST_F(AppRootTest, ACompactWindowStillShowsTheSplash) {
    build({480, 720});
    EXPECT_EQ(router.currentPath(), QStringLiteral("/splash"));
    QWidget* page = root->routerView()->currentPage();
    EXPECT_EQ(page->width(), 480);
    // The window metrics are the root's own.
    EXPECT_EQ(MediaData::of(page).size, QSizeF(480, 720));
    EXPECT_EQ(windowSizeClassOf(page), WindowSizeClass::compact);
    // The same page must report the new class after growing from 480 to 1280, without being built
    // again.
    root->resize(1280, 720);
    settle();
    EXPECT_EQ(windowSizeClassOf(page), WindowSizeClass::wide);
    shot(QStringLiteral("root-splash-compact"));
}

TEST_F(AppRootTest, TheCloseIsClaimedAndHandedOnOtherEventsAreNot) {
    build();
    int closes = 0;
    QCloseEvent close;
    EXPECT_TRUE(handleWindowEvent(&close, [&] { ++closes; }));
    EXPECT_EQ(closes, 1);
    // The resize event shares the counter with the close, so a count still at 1 shows that the
    // callback was not run for it.
    QEvent resize(QEvent::Resize);
    EXPECT_FALSE(handleWindowEvent(&resize, [&] { ++closes; }));
    EXPECT_EQ(closes, 1);
}

TEST_F(AppRootTest, TheTitleBarSlotIsFortyTwoPixelsAboveTheScreensOutsideCompactWindows) {
    build({1280, 720});
    QWidget* bar = root->titleBarSlot();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->height(), AppRoot::kTitleBarHeight);
    EXPECT_EQ(root->routerView()->mapTo(root, QPoint(0, 0)).y(), AppRoot::kTitleBarHeight);
    root->resize(480, 720);
    settle();
    EXPECT_FALSE(bar->isVisible());
    // A hidden slot takes no room in the layout, so the screens move up from 42 to 0.
    EXPECT_EQ(root->routerView()->mapTo(root, QPoint(0, 0)).y(), 0);
}

TEST(AppRootStartLink, TheFirstAbsoluteUrlArgumentIsTheLink) {
    // A link needs a letter first and at least two characters before the colon. "C:" is therefore
    // a path, and the https argument after it wins over the later velquin one; "-x:y" fails on its
    // hyphen and "plain" has no colon, which leaves an empty result.
    const std::pair<QStringList, const char*> rows[] = {
        {{QStringLiteral("--velquin-screenshot-locale=de"), QStringLiteral("velquin://app/job/1")},
         "velquin://app/job/1"},
        {{QStringLiteral("C:\\Users\\x"), QStringLiteral("https://app.velquin.com/job/2"),
          QStringLiteral("velquin://app/job/3")},
         "https://app.velquin.com/job/2"},
        {{QStringLiteral("-x:y"), QStringLiteral("plain")}, ""},
        {{}, ""},
    };
    for (const auto& [arguments, expected] : rows) {
        EXPECT_EQ(startLinkOf(arguments), QString::fromLatin1(expected)) << expected;
    }
}

} // namespace
