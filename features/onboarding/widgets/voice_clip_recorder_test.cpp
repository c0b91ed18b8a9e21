// The onboarding recorder on the manual clock: the elapsed time moves once a
// second while recording and stops with it, the limit ends the clip with one
// notice, and the page hears of every start, stop and save.
#include "features/onboarding/widgets/voice_clip_recorder.h"

#include "core/adaptive/media_data.h"
#include "core/media/voice_recorder.h"
#include "core/storage/record_storage_test_support.h"
#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "core/widgets/elided_label.h"
#include "features/settings/voice_clip_session.h"
#include "features/settings/voice_clip_test_support.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/test_support.h"
#include "tools/testing/themed_window.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using testing::waitUntil;

class VoiceClipRecorderTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the window, and the recorder it owns, goes while
    // the manual clock and its override still stand.
    testing::ScopedAppDataHome home;
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    QWidget window;
    std::vector<std::pair<bool, bool>> states;
    // Not owned here: adding it to the layout makes it a child of the window, which deletes it.
    VoiceClipRecorder* recorder = nullptr;
    QStringList saved;
    bool allowed = true;

    void SetUp() override {
        setVoiceRecorderFactory([] { return std::make_unique<testing::ClipFileRecorder>(); });
        window.resize(390, 400);
        // Theme, metrics and texts go on the window before it is shown, because the recorder
        // builds its content from the window's catalogue only once it is shown.
        AppTheme::apply(&window, AppTheme::lightTheme());
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        VoiceClipRecorderParams params;
        params.fileName = QStringLiteral("sample.wav");
        params.logTag = QStringLiteral("Test");
        params.capturedText = QStringLiteral("captured");
        params.saveLabel = QStringLiteral("save");
        params.limitNotice = QStringLiteral("limit reached");
        params.startFailure = QStringLiteral("no start");
        // Finishes without waiting for anything, so the number of paths in saved equals the number
        // of saves the page was asked for.
        params.save = [this](QString path) -> QCoro::Task<void> {
            saved << path;
            co_return;
        };
        // Reads the flag when called, so a test can change the page's answer between two presses.
        params.beforeRecord = [this]() -> QCoro::Task<bool> { co_return allowed; };
        // Keeps each report in order as (recording, saving), so that a test can compare the whole
        // sequence and not only the last state.
        params.onState = [this](bool recording, bool saving) { states.emplace_back(recording, saving); };
        recorder = new VoiceClipRecorder(std::move(params));
        (new QVBoxLayout(&window))->addWidget(recorder);
        window.show();
    }
    // The factory is set outside the fixture, so it is cleared here to keep one test's recorder
    // out of the next.
    void TearDown() override { setVoiceRecorderFactory({}); }

    // Finds the timer by object name and skips hidden ones. An empty string means that no timer is
    // on view, which the limit test relies on to see the review take over.
    QString timerText() const {
        // New rows are shown from the event loop.
        QCoreApplication::processEvents();
        for (auto* label : recorder->findChildren<ElidedLabel*>(QStringLiteral("voiceClip.timer"))) {
            if (label->isVisibleTo(recorder)) {
                return label->text();
            }
        }
        return {};
    }
};

TEST_F(VoiceClipRecorderTest, TheElapsedTimeTicksOnceASecondUntilTheLimitStopsTheClip) {
    EXPECT_EQ(timerText(), QStringLiteral("Up to 15 seconds"));
    recorder->pressRecord();
    // A press starts a coroutine that first asks beforeRecord, so recording is awaited and not
    // expected straight after the call.
    ASSERT_TRUE(waitUntil([&] { return recorder->session()->recording(); }));
    EXPECT_EQ(timerText(), QStringLiteral("0:00 of 0:15"));
    clock.advance(999);
    EXPECT_EQ(timerText(), QStringLiteral("0:00 of 0:15")) << "no tick before the second is full";
    clock.advance(1);
    EXPECT_EQ(timerText(), QStringLiteral("0:01 of 0:15"));
    clock.advance(1000);
    EXPECT_EQ(timerText(), QStringLiteral("0:02 of 0:15"));
    // One jump over twelve seconds: 2 s were shown, so 14 s must follow, one second short of the
    // limit.
    clock.advance(12000);
    EXPECT_EQ(timerText(), QStringLiteral("0:14 of 0:15"));

    // The steps add up to 999 + 1 + 1000 + 12000 + 1000 = 15000 ms, exactly the limit.
    clock.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return recorder->session()->clip().has_value(); }));
    EXPECT_FALSE(recorder->session()->recording());
    EXPECT_TRUE(
        waitUntil([] { return testing::shownNoticeMessages().contains(QStringLiteral("limit reached")); }));
    EXPECT_EQ(testing::shownNoticeMessages().count(QStringLiteral("limit reached")), 1);
    EXPECT_EQ(timerText(), QString()) << "the review replaces the timer";
}

TEST_F(VoiceClipRecorderTest, AStoppedClipStopsTheTickAndTheLimit) {
    recorder->pressRecord();
    ASSERT_TRUE(waitUntil([&] { return recorder->session()->recording(); }));
    clock.advance(3000);
    recorder->pressRecord();
    ASSERT_TRUE(waitUntil([&] { return recorder->session()->clip().has_value(); }));
    // Three seconds had passed at the stop, so a limit left running would fire 12 s later.
    // Advancing by the whole limit goes past that point.
    clock.advance(VoiceClipSession::kLimitMs);
    EXPECT_FALSE(testing::shownNoticeMessages().contains(QStringLiteral("limit reached")))
        << "the limit notice shows only while recording";

    // Recording again starts the count from zero.
    recorder->rerecord();
    // Going back with rerecord does not record by itself; this press starts the new capture.
    recorder->pressRecord();
    ASSERT_TRUE(waitUntil([&] { return recorder->session()->recording(); }));
    EXPECT_EQ(timerText(), QStringLiteral("0:00 of 0:15"));
    clock.advance(1000);
    EXPECT_EQ(timerText(), QStringLiteral("0:01 of 0:15"));
}

// A muted input, stopped by the user or by the limit: one notice that no
// sound came, no clip to review or save, and the record button back.
TEST_F(VoiceClipRecorderTest, ARecordingWithoutSoundOffersNothingToSave) {
    testing::ClipFileRecorder* input = nullptr;
    // The widget was built in SetUp under the other factory. This one still takes effect because
    // the input is made later, at the start of a recording, and the null check below proves that
    // it was used.
    setVoiceRecorderFactory([&input] {
        auto made = std::make_unique<testing::ClipFileRecorder>();
        made->silent = true;
        // The raw pointer is taken before the return gives ownership away.
        input = made.get();
        return made;
    });
    const QString noSound = QStringLiteral("No sound was recorded. Check your microphone and record again.");
    // Both endings run on the same widget, so the second round also shows that a soundless try
    // leaves it able to record again.
    for (const bool atLimit : {false, true}) {
        SCOPED_TRACE(atLimit ? "at the limit" : "stopped");
        recorder->pressRecord();
        ASSERT_TRUE(waitUntil([&] { return recorder->session()->recording(); }));
        ASSERT_NE(input, nullptr);
        if (atLimit) {
            clock.advance(VoiceClipSession::kLimitMs);
        } else {
            clock.advance(2000);
            recorder->pressRecord();
        }
        ASSERT_TRUE(waitUntil([&] { return !recorder->session()->recording(); }));
        EXPECT_TRUE(waitUntil([&] { return testing::shownNoticeMessages().contains(noSound); }));
        // Holds in the round that reaches the limit too: the notice about missing sound takes the
        // place of the limit notice.
        EXPECT_FALSE(testing::shownNoticeMessages().contains(QStringLiteral("limit reached")));
        EXPECT_FALSE(recorder->session()->clip().has_value());
        EXPECT_EQ(timerText(), QStringLiteral("Up to 15 seconds")) << "the capture view, ready again";
        recorder->saveClip();
        QCoreApplication::processEvents();
        EXPECT_TRUE(saved.isEmpty()) << "nothing reaches the page's save";
        // The notice leaves before the next try.
        clock.advance(10000);
        // A notice left over from the first round would satisfy the second round's check before
        // its own notice came.
        ASSERT_TRUE(waitUntil([&] { return !testing::shownNoticeMessages().contains(noSound); }));
    }
}

TEST_F(VoiceClipRecorderTest, ThePageHearsOfStartStopAndBothEndsOfASave) {
    allowed = false;
    recorder->pressRecord();
    QCoreApplication::processEvents();
    EXPECT_FALSE(recorder->session()->recording()) << "the page's check said no";
    // A refused press is not reported at all, not even as (false, false), so the sequence below
    // starts with the real start.
    EXPECT_TRUE(states.empty());

    allowed = true;
    recorder->pressRecord();
    ASSERT_TRUE(waitUntil([&] { return recorder->session()->recording(); }));
    recorder->pressRecord();
    ASSERT_TRUE(waitUntil([&] { return recorder->session()->clip().has_value(); }));
    recorder->saveClip();
    // The path is noted inside the save, before the recorder drops its saving flag, so both
    // conditions are needed to know that the last report is in.
    ASSERT_TRUE(waitUntil([&] { return saved.size() == 1 && !recorder->saving(); }));
    // In order: recording starts, recording stops, the save begins, the save ends. A repeated
    // report would fail the comparison as surely as a lost one.
    EXPECT_EQ(states, (std::vector<std::pair<bool, bool>>{
                          {true, false}, {false, false}, {false, true}, {false, false}}));
    EXPECT_EQ(saved.front(), *recorder->session()->clip());
}

} // namespace
} // namespace velquin
