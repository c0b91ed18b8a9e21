/*
 * Exercises ScreenBase through a subclass that counts its hook calls and notes the colours and
 * locale each hook can reach. The fixture prepares a window with a theme, metrics and a German
 * catalogue, and the tests put screens into it or show one alone. Providers are read from the
 * fixture's own container, which a screen has to be given before it builds. The later tests delete
 * a screen while a provider can still change or a coroutine is still waiting, and check that
 * nothing reaches it.
 */
#include "core/widgets/screen_base.h"

#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace velquin;

namespace {

const StateProvider<int> unreadProvider(QStringLiteral("unread"), [](Ref&) { return 3; });

// A screen that records what it saw when each hook ran.
class RecordingScreen : public ScreenBase {
public:
    using ScreenBase::ScreenBase;
    int builds = 0;
    int retranslations = 0;
    int rethemes = 0;
    // Kept as addresses, so a test can tell which palette object was reached by comparing with
    // &AppColors::dark() or &AppColors::light().
    const AppColors* colorsAtBuild = nullptr;
    QString localeAtBuild;
    QString localeNow;
    const AppColors* colorsNow = nullptr;
    std::vector<int> unread;
    QLabel* label = nullptr;

protected:
    void build() override {
        ++builds;
        colorsAtBuild = &colors();
        localeAtBuild = l10n().localeName();
        label = new QLabel(this);
        // The callback captures this and writes to label, so label has to exist first: watch calls
        // it with the current value before returning.
        watch(unreadProvider, [this](int n) {
            unread.push_back(n);
            label->setNum(n);
        });
    }
    void retranslate() override {
        ++retranslations;
        localeNow = l10n().localeName();
    }
    void retheme() override {
        ++rethemes;
        colorsNow = &colors();
    }
};

class ScreenBaseTest : public ::testing::Test {
protected:
    // Theme, metrics and catalogue go on the window before a screen joins it, because build()
    // reads colors() and l10n() at once.
    void SetUp() override {
        window.resize(800, 600);
        AppTheme::apply(&window, AppTheme::darkTheme());
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{QStringLiteral("de")}));
    }
    // Declared before window and so destroyed after it: screens still parented to the window drop
    // their subscriptions while the container exists.
    ProviderContainer container;
    QWidget window;
};

TEST_F(ScreenBaseTest, BuildsOnceItsParentBringsTheThemeAndCatalogue) {
    auto* screen = new RecordingScreen;
    // Set before the parent, since setParent runs build() and watch picks its container at that
    // moment.
    screen->setContainer(&container);
    EXPECT_EQ(screen->builds, 0) << "a builder hands the screen over unparented";
    screen->setParent(&window);
    EXPECT_EQ(screen->builds, 1);
    EXPECT_EQ(screen->colorsAtBuild, &AppColors::dark());
    EXPECT_EQ(screen->localeAtBuild, QStringLiteral("de"));
    // A second parent in the same window must not build again, nor must the show that follows.
    auto* other = new QWidget(&window);
    screen->setParent(other);
    window.show();
    EXPECT_EQ(screen->builds, 1);

    // Shown on its own, a screen builds before it first paints.
    RecordingScreen alone;
    alone.setContainer(&container);
    alone.show();
    EXPECT_EQ(alone.builds, 1);
}

TEST_F(ScreenBaseTest, ThemeAndLocaleChangesReachTheHooks) {
    auto* screen = new RecordingScreen;
    screen->setContainer(&container);
    screen->setParent(&window);
    window.show();
    EXPECT_EQ(screen->rethemes, 0) << "taking the parent's palette is not a theme change";
    AppTheme::apply(&window, AppTheme::lightTheme());
    EXPECT_EQ(screen->rethemes, 1) << "once, though palette and style both change";
    EXPECT_EQ(screen->colorsNow, &AppColors::light());

    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{QStringLiteral("fr")}));
    EXPECT_EQ(screen->retranslations, 1);
    EXPECT_EQ(screen->localeNow, QStringLiteral("fr"));
    // The same catalogue again changes nothing.
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{QStringLiteral("fr")}));
    EXPECT_EQ(screen->retranslations, 1);
}

TEST_F(ScreenBaseTest, WatchRendersNowAndOnEveryChangeWhileTheScreenLives) {
    auto* screen = new RecordingScreen(&window);
    screen->setContainer(&container);
    // Called by hand: while the base constructor runs, a virtual call cannot reach
    // RecordingScreen::build(), and the container is not set until the line above.
    screen->ensureBuilt();
    EXPECT_EQ(screen->unread, (std::vector<int>{3}));
    unreadProvider.set(container, 4);
    EXPECT_EQ(screen->unread, (std::vector<int>{3, 4}));
    EXPECT_EQ(screen->label->text(), QStringLiteral("4"));
    delete screen;
    unreadProvider.set(container, 5); // nobody left to call: no use after free
}

TEST_F(ScreenBaseTest, CoroutinesStopWhenTheScreenGoes) {
    auto* screen = new RecordingScreen(&window);
    screen->setContainer(&container);
    bool touchedScreen = false;
    bool sawCancel = false;
    screen->ensureBuilt();
    // As a screen's load would be: the guard checked after the wait.
    QPointer<RecordingScreen> self = screen;
    screen->tasks().start([self, &touchedScreen, &sawCancel](TaskScope::Guard guard) -> QCoro::Task<void> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        // Tested before self is used. After the delete the coroutine records the token's state and
        // returns without reaching the label.
        if (!guard || !self) {
            sawCancel = guard.token()->isCancelled();
            co_return;
        }
        touchedScreen = true;
        self->label->setText(QStringLiteral("late"));
    });
    EXPECT_EQ(screen->tasks().running(), 1);
    // Taken while the screen exists, because tasks() goes with it.
    const CancelTokenPtr token = screen->tasks().token();
    delete screen;
    EXPECT_TRUE(token->isCancelled());
    // Runs the event loop well past the 5 ms sleep, so the coroutine resumes while the two flags
    // it holds by reference are still in scope.
    QTest::qWait(30);
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(touchedScreen);
}

} // namespace
