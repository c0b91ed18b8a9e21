// The top-up detour of the call layer: the call view steps aside without
// being torn down, the return-to-call bar floats at its place with the call's
// time, clicks beside it reach the page, and a press or the call's end brings
// the call view back.
#include "features/billing/call_layer.h"
#include "features/billing/return_to_call_bar.h"

#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// The clock and its override are declared before the window, so they are destroyed after it and
// the widgets in the window never outlive the manual clock.
class CallDetourTest : public ::testing::Test {
protected:
    void SetUp() override {
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        window.resize(1280, 800);
        // The factory also stores each view it makes in the fixture, so a test can check that the
        // layer kept that very widget.
        layer = new CallOverlay([this] { return view = new QWidget; }, &window);
        layer->setArea(window.rect());
        layer->onReturnToCall = [this] { ++returns; };
        layer->onCallEnded = [this] { ++ends; };
        window.show();
    }
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    QWidget window;
    CallOverlay* layer = nullptr;
    QPointer<QWidget> view;
    int returns = 0;
    int ends = 0;
};

TEST_F(CallDetourTest, TheBarStandsInForTheHiddenCallView) {
    layer->setTopUp(true);
    EXPECT_FALSE(layer->isVisible()) << "without a call the flag shows nothing";
    EXPECT_EQ(layer->returnBar(), nullptr);

    layer->setCallActive(true);
    QPointer<QWidget> callView = view;
    ASSERT_TRUE(callView);
    ASSERT_NE(layer->returnBar(), nullptr);
    EXPECT_TRUE(callView->isHidden()) << "the call view is kept but not painted";
    EXPECT_EQ(layer->callView(), callView.data());
    const QRect bar = layer->returnBar()->geometry();
    EXPECT_EQ(bar.width(), ReturnToCallBar::kMaxWidth);
    // Half of the width left over on each side means the bar is centred while the window is wider
    // than its maximum.
    EXPECT_EQ(bar.left(), (1280 - ReturnToCallBar::kMaxWidth) / 2);
    EXPECT_EQ(bar.top(), 12);
    EXPECT_GE(bar.height(), ReturnToCallBar::kMinHeight);
    EXPECT_TRUE(layer->mask().contains(bar.center()));
    EXPECT_FALSE(layer->mask().contains(QPoint(20, 400))) << "clicks beside the bar reach the page";

    layer->setTopInset(42);
    // The top inset adds to the fixed margin: 42 + 12 = 54.
    EXPECT_EQ(layer->returnBar()->geometry().top(), 54);
    window.resize(390, 800);
    layer->setArea(window.rect());
    // In a narrow window the bar gives up its maximum width and keeps 16 on each side: 390 - 2 *
    // 16 = 358.
    EXPECT_EQ(layer->returnBar()->geometry(), QRect(16, 54, 358, layer->returnBar()->height()));

    QTest::mouseClick(layer->returnBar(), Qt::LeftButton);
    EXPECT_EQ(returns, 1);
    layer->setTopUp(false);
    EXPECT_EQ(layer->returnBar(), nullptr);
    EXPECT_FALSE(callView->isHidden());
    EXPECT_EQ(layer->callView(), callView.data()) << "the same call view comes back";
    EXPECT_TRUE(layer->mask().isEmpty());
}

TEST_F(CallDetourTest, TheCallsEndClearsTheFlagAfterTheNextFrame) {
    layer->setCallActive(true);
    layer->setTopUp(true);
    layer->setCallActive(false);
    EXPECT_EQ(layer->returnBar(), nullptr);
    // The end is reported from the event loop and not inside setCallActive(), so the count moves
    // only after processEvents().
    EXPECT_EQ(ends, 0);
    QApplication::processEvents();
    EXPECT_EQ(ends, 1);
    // A call that starts again before the frame keeps its flag.
    layer->setCallActive(true);
    layer->setCallActive(false);
    layer->setCallActive(true);
    QApplication::processEvents();
    // The count stays at 1 because the call was active again by the time the queued report ran.
    EXPECT_EQ(ends, 1);
}

TEST_F(CallDetourTest, TheClockRunsOnlyWithAStartTime) {
    ReturnToCallBar bar(&window);
    EXPECT_FALSE(bar.isTicking());
    EXPECT_TRUE(bar.elapsedText().isEmpty());
    const QDateTime now = clock.now();
    struct Case {
        qint64 startedSecondsAgo;
        QString shown;
    };
    // 65 * 60 is 3900 seconds, shown with hours as 1:05:00. The -30 case puts the start in the
    // future, where the bar ticks but shows no time.
    for (const Case& c : {Case{9, "0:09"}, Case{65 * 60, "1:05:00"}, Case{-30, ""}}) {
        bar.setStartTime(now.addSecs(-c.startedSecondsAgo));
        EXPECT_TRUE(bar.isTicking());
        EXPECT_EQ(bar.elapsedText(), c.shown) << c.startedSecondsAgo;
    }
    bar.setStartTime(now.addSecs(-9));
    // The start lies 9 seconds back, so advancing by 1000 ms must give 0:10 through the bar's own
    // timer, without another setStartTime().
    clock.advance(1000);
    EXPECT_EQ(bar.elapsedText(), QStringLiteral("0:10"));
    EXPECT_TRUE(bar.accessibleName().endsWith(QStringLiteral("0:10"))) << bar.accessibleName().toStdString();
    bar.setStartTime(std::nullopt);
    EXPECT_FALSE(bar.isTicking());
    // Clearing the start time must also remove the timer from the clock, not just blank the text.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

} // namespace
} // namespace velquin
