/*
 * Drives the engine through an API client against a scripted service and a manual clock. A test
 * puts the call state in place, scripts the answer to a request, runs the coroutine and then
 * checks the state, the requests that arrived and the log lines. Timers fire when the test
 * advances the clock, and the service's events are played by calling the engine's handlers
 * directly. Starts that are held back or have to wait for a retry run in the engine's task scope,
 * so that the test can go on meanwhile.
 */
#include "core/calling/call_recording.h"

#include "core/api/api_client_endpoint_test_support.h"
#include "core/calling/fake_media_engine_test_support.h"
#include "core/calling/voip_service.h"
#include "core/calling/webrtc_call_service.h"
#include "core/logging/dev_log.h"
#include "core/services/device_id_manager.h"
#include "core/utils/task_scope.h"

namespace velquin {
namespace {

using namespace endpoint_testing;
using velquin::testing::waitUntil;

const std::string kRecord = "/api/v1/call/record";
const std::string kPause = "/api/v1/call/record-pause";
const std::string kStop = "/api/v1/call/record-stop";

ScriptedResponse status(const char* text) {
    return ScriptedResponse::json(200, Json{{"status", text}});
}

// The engine with its state in the test's hands: the call flows that set
// status and the automatic flag are not what these tests are about.
class RecordingEngine : public VoIPService {
public:
    using VoIPService::VoIPService;
    void put(const VoIPStateChanges& changes) { setState(state().copyWith(changes)); }
};

class CallRecordingTest : public EndpointTest {
protected:
    void SetUp() override {
        EndpointTest::SetUp();
        // The tests check the moment just before a timeout and the timeout itself, so time may
        // move only when they advance it.
        clock.setAutoAdvance(false);
        // Built before the engine, which gets a plain pointer to it; TearDown releases the two in
        // the opposite order.
        media = std::make_unique<WebRTCCallService>(
            WebRTCCallService::Dependencies{.http = &api().httpClient(),
                                            .callbacks = &callbacks,
                                            .engine = engine,
                                            .breadcrumbs = CallBreadcrumbs(QString())});
        voip = std::make_shared<RecordingEngine>(VoIPService::Dependencies{
            .api = container->read(apiClientProvider),
            .media = media.get(),
            .preferences = prefs,
            .deviceIds = std::make_shared<DeviceIdManager>(secure),
        });
        // The writer refers to this fixture, so TearDown has to remove it before the fixture goes.
        setLocalDevLogWriter([this](const LocalLogEntry& e) { logLines << e.line; });
    }
    void TearDown() override {
        setLocalDevLogWriter({});
        voip->dispose();
        voip.reset();
        media.reset();
        // The predicate never holds, so this is a plain wait of 50 ms that gives work still ending
        // some time before the base class tears down.
        waitUntil([] { return false; }, 50);
        EndpointTest::TearDown();
    }

    // A connected call "CA1" whose recording is manual or automatic.
    void connectedCall(bool automatic, const char* destination = "+15550100") {
        // Both ids are set to the same call: requests use currentCallId_, while events are matched
        // against that and activeCallId.
        voip->setCurrentCall(QStringLiteral("CA1"), QString::fromUtf8(destination));
        voip->put({.status = VoIPCallStatus::connected,
                   .activeCallId = QStringLiteral("CA1"),
                   .isAutoRecording = automatic});
    }
    // A running recording confirmed now.
    void recordingConfirmed(bool automatic) {
        connectedCall(automatic);
        service.on("POST", kRecord, status("recording_started"));
        // A failed ASSERT leaves just this helper, not the calling test, which would go on without
        // a recording.
        ASSERT_TRUE(run(voip->startRecording()));
        ASSERT_TRUE(voip->state().isRecording);
    }
    qint64 recordedSeconds() const { return voip->state().recordingStartTime->secsTo(clock.now()); }
    bool logged(const QString& text) const {
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const QString& l) { return l.contains(text); });
    }

    SSECallbacks callbacks;
    std::shared_ptr<velquin::testing::FakeMediaEngine> engine =
        std::make_shared<velquin::testing::FakeMediaEngine>();
    std::unique_ptr<WebRTCCallService> media;
    std::shared_ptr<RecordingEngine> voip;
    QStringList logLines;
};

TEST_F(CallRecordingTest, PendingToggleBlocksTapsForFiveSeconds) {
    connectedCall(false);
    service.on("POST", kRecord, status("pending"));
    // The toggle becomes a start, and the answer "pending" keeps the flag and sets the confirm
    // timer. The rest of the test works from that state.
    run(voip->toggleRecording());
    ASSERT_EQ(service.count("POST", kRecord), 1);
    EXPECT_EQ(service.requests("POST", kRecord).at(0).json(), (Json{{"callSid", "CA1"}}));
    EXPECT_TRUE(voip->state().isRecordingTogglePending);

    run(voip->toggleRecording());
    EXPECT_EQ(service.count("POST", kRecord), 1) << "a tap while pending sends nothing";
    EXPECT_TRUE(logged(QStringLiteral("toggleRecording BLOCKED")));

    // One millisecond short of the limit, then the last one, to pin the exact moment of release.
    clock.advance(VoIPService::recordingConfirmTimeoutMs - 1);
    EXPECT_TRUE(voip->state().isRecordingTogglePending);
    clock.advance(1);
    EXPECT_FALSE(voip->state().isRecordingTogglePending);
    EXPECT_FALSE(voip->state().isRecording) << "a time-out changes nothing but the flag";
    EXPECT_TRUE(logged(QStringLiteral("Recording toggle timed out")));

    run(voip->toggleRecording());
    EXPECT_EQ(service.count("POST", kRecord), 2) << "after the time-out a tap works again";
}

TEST_F(CallRecordingTest, StartConfirmedByTheEventWithinFiveSecondsStartsTheClockThen) {
    connectedCall(false);
    service.on("POST", kRecord, status("pending"));
    EXPECT_TRUE(run(voip->startRecording()));
    clock.advance(3000);
    // Matches neither currentCallId_ nor activeCallId, so it must also leave the confirm timer and
    // the pending flag alone.
    voip->onRecordingStarted(QStringLiteral("other-call"));
    EXPECT_FALSE(voip->state().isRecording) << "another call's event is ignored";
    voip->onRecordingStarted(QStringLiteral("CA1"));
    EXPECT_TRUE(voip->state().isRecording);
    EXPECT_FALSE(voip->state().isRecordingTogglePending);
    EXPECT_EQ(voip->state().recordingStartTime, clock.now()) << "the timer starts at zero";
    clock.advance(VoIPService::recordingConfirmTimeoutMs);
    EXPECT_FALSE(logged(QStringLiteral("Recording toggle timed out"))) << "the confirm timer was cancelled";

    // A manual recording: the toggle stops it.
    service.on("POST", kStop, status("recording_stopped"));
    run(voip->toggleRecording());
    EXPECT_EQ(service.count("POST", kStop), 1);
    EXPECT_FALSE(voip->state().isRecording);
}

TEST_F(CallRecordingTest, AnswersDecideTheStart) {
    const struct {
        const char* name;
        ScriptedResponse answer;
        bool accepted;
        bool recording;
        bool pending;
        // The code expected from lastRecordingStartFailure(). "funds_reserved" is reported by its
        // reason; "insufficient_credits" comes without one and is reported by its code. A 500 and
        // an unknown status give none.
        std::optional<QString> failure;
    } rows[] = {
        {"confirmed in the answer", status("recording_started"), true, true, false, {}},
        {"resumed", status("recording_resumed"), true, true, false, {}},
        {"already recording", status("recording"), true, true, false, {}},
        {"pending waits", status("pending"), true, false, true, {}},
        {"ok waits", status("ok"), true, false, true, {}},
        {"anything else refuses", status("nope"), false, false, false, {}},
        {"credits held",
         ScriptedResponse::json(402, {{"code", "funds_reserved"}, {"reason", "credits_held"}}), false, false,
         false, QStringLiteral("credits_held")},
        {"insufficient credits", ScriptedResponse::json(402, {{"code", "insufficient_credits"}}), false,
         false, false, QStringLiteral("insufficient_credits")},
        {"server error", ScriptedResponse::json(500, Json::object()), false, false, false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        voip->resetRecordingState();
        // resetRecordingState() leaves this flag as it is. After the rows that end pending, the
        // next start would be skipped without this line.
        voip->put({.isRecordingTogglePending = false});
        connectedCall(false);
        service.on("POST", kRecord, row.answer);
        EXPECT_EQ(run(voip->startRecording()), row.accepted);
        EXPECT_EQ(voip->state().isRecording, row.recording);
        EXPECT_EQ(voip->state().isRecordingTogglePending, row.pending);
        EXPECT_EQ(voip->lastRecordingStartFailure(), row.failure);
    }
}

TEST_F(CallRecordingTest, StartWithoutACallOrWhilePendingSendsNothing) {
    EXPECT_FALSE(run(voip->startRecording()));
    EXPECT_TRUE(logged(QStringLiteral("startRecording SKIPPED — no currentCallId")));
    connectedCall(false);
    // The call is there now, so the pending flag alone stops the second start.
    voip->put({.isRecordingTogglePending = true});
    EXPECT_FALSE(run(voip->startRecording()));
    EXPECT_EQ(service.count("POST", kRecord), 0);
}

TEST_F(CallRecordingTest, LateAnswerOfAnEndedCallIsDropped) {
    connectedCall(false);
    ScriptedResponse held = status("recording_started");
    // Holds the answer back until releaseStalled(), so the call can end while the request is out.
    held.stall = true;
    service.on("POST", kRecord, held);
    std::optional<bool> accepted;
    // run() would wait for a result that cannot come before the answer is released, so the start
    // runs in the engine's task scope.
    voip->tasks().start([&](TaskScope::Guard) -> QCoro::Task<void> {
        auto task = voip->startRecording();
        accepted = co_await task;
    });
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kRecord) == 1; }));
    voip->resetRecordingState(); // the call ended meanwhile
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return accepted.has_value(); }));
    // The answer says "recording_started", yet the emptied call id no longer equals the one of the
    // request, so startRecording() gives false and leaves the state alone.
    EXPECT_FALSE(*accepted);
    EXPECT_FALSE(voip->state().isRecording) << "the answer came for a call that is over";
}

TEST_F(CallRecordingTest, AutomaticRecordingPausesAndResumesKeepingTheRecordedTime) {
    recordingConfirmed(true);
    clock.advance(10000);
    service.on("POST", kPause, status("paused"));
    run(voip->toggleRecording());
    EXPECT_TRUE(voip->state().isPaused);
    EXPECT_EQ(service.count("POST", kStop), 0) << "an automatic recording pauses, never stops";

    // These 30 s must not count. The event comes at second 40 after the first start, so the new
    // start time is 40 - 10 = second 30.
    clock.advance(30000);
    // "pending" leaves the recording paused, so it is the event and not the answer that resumes
    // the clock.
    service.on("POST", kRecord, status("pending"));
    run(voip->toggleRecording());
    EXPECT_TRUE(logged(QStringLiteral("Resuming recording (accumulated: 10s)")));
    voip->onRecordingStarted(QStringLiteral("CA1"));
    EXPECT_FALSE(voip->state().isPaused);
    EXPECT_EQ(recordedSeconds(), 10) << "the clock continues from where it paused";
    clock.advance(5000);
    EXPECT_EQ(recordedSeconds(), 15);
}

TEST_F(CallRecordingTest, StopEventPausesAnAutomaticRecordingAndStopsAManualOne) {
    recordingConfirmed(true);
    clock.advance(4000);
    voip->onRecordingStopped(QStringLiteral("CA1"));
    EXPECT_TRUE(voip->state().isRecording);
    EXPECT_TRUE(voip->state().isPaused);
    EXPECT_TRUE(logged(QStringLiteral("Recording pause confirmed via SSE")));

    voip->resetRecordingState();
    // With isAutoRecording false the same event ends the recording instead of pausing it. The
    // reset before it clears the pause left by the first half.
    recordingConfirmed(false);
    voip->onRecordingStopped(QStringLiteral("CA1"));
    EXPECT_FALSE(voip->state().isRecording);
    EXPECT_FALSE(voip->state().isPaused);
}

TEST_F(CallRecordingTest, FailedStopShowsTheRecordingStopped) {
    recordingConfirmed(false);
    // The service confirms nothing here; the engine still ends the recording on its side and frees
    // the toggle.
    service.on("POST", kStop, ScriptedResponse::json(500, Json::object()));
    run(voip->stopRecording());
    EXPECT_FALSE(voip->state().isRecording);
    EXPECT_FALSE(voip->state().isRecordingTogglePending);
    EXPECT_TRUE(logged(QStringLiteral("Error stopping recording: ")));
}

TEST_F(CallRecordingTest, FallbackShowsAnUnconfirmedAutomaticRecordingAfterSixSeconds) {
    connectedCall(true);
    voip->startRecordingFallbackTimer();
    clock.advance(VoIPService::recordingFallbackMs - 1);
    EXPECT_FALSE(voip->state().isRecording);
    clock.advance(1);
    EXPECT_TRUE(voip->state().isRecording);
    // The start is the moment the timer fired, so the wait before it is not counted as recorded.
    EXPECT_EQ(voip->state().recordingStartTime, clock.now());
    EXPECT_TRUE(voip->recordingStartedByFallback());

    // Takes back what the fallback showed: the recording flag and the start time go, and automatic
    // mode ends with them.
    voip->onRecordingUnavailable(Json{{"call_id", "CA1"}, {"reason", "opted_out"}, {"direction", "inbound"}});
    EXPECT_FALSE(voip->state().isRecording);
    EXPECT_FALSE(voip->state().recordingStartTime);
    EXPECT_FALSE(voip->state().isAutoRecording);
    const auto notice = container->read(recordingUnavailableProvider);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->reason, QStringLiteral("opted_out"));
    EXPECT_TRUE(voip->isRecordingUnavailable(QStringLiteral("CA1")));

    voip->resetRecordingState();
    EXPECT_FALSE(container->read(recordingUnavailableProvider)) << "the reset clears the notice";
}

TEST_F(CallRecordingTest, FallbackStaysOffWhenTheRecordingIsKnownOrNotWanted) {
    const struct {
        const char* name;
        // Brings about one reason against the fallback while the other conditions hold, so each
        // row tests its own check.
        std::function<void()> arrange;
    } rows[] = {
        {"not automatic", [this] { connectedCall(false); }},
        {"not connected",
         [this] {
             connectedCall(true);
             voip->put({.status = VoIPCallStatus::ringing});
         }},
        {"refused for the call",
         [this] {
             connectedCall(true);
             voip->publishRecordingUnavailable(RecordingUnavailableNotice{"CA1", "opted_out", {}});
         }},
        {"confirmed meanwhile",
         [this] {
             connectedCall(true);
             voip->onRecordingStarted(QStringLiteral("CA1"));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        voip->resetRecordingState();
        voip->put({.isRecording = false});
        row.arrange();
        // Empty in the first three rows and set by the event in the last. Comparing with it shows
        // that the timer neither sets a start nor moves a known one.
        const auto before = voip->state().recordingStartTime;
        // Started after arrange, since onRecordingStarted() would cancel a timer that already runs
        // and the check inside the timer would go untested.
        voip->startRecordingFallbackTimer();
        clock.advance(VoIPService::recordingFallbackMs);
        EXPECT_FALSE(voip->recordingStartedByFallback());
        EXPECT_EQ(voip->state().recordingStartTime, before);
    }
}

TEST_F(CallRecordingTest, ResetCancelsBothTimers) {
    connectedCall(true);
    service.on("POST", kRecord, status("pending"));
    // Leaves the pending flag set, and the reset does not clear it, so a confirm timer that
    // survived the reset would log its time-out.
    run(voip->startRecording());
    voip->startRecordingFallbackTimer();
    voip->resetRecordingState();
    // The state is still connected and automatic with no start time, so a fallback left over from
    // CA1 would pass its checks and show a recording for CA2.
    voip->setCurrentCall(QStringLiteral("CA2"), QStringLiteral("+15550100"));
    clock.advance(VoIPService::recordingFallbackMs);
    EXPECT_FALSE(voip->state().isRecording) << "the fallback of the ended call never fires";
    EXPECT_FALSE(logged(QStringLiteral("Recording toggle timed out")));
}

TEST_F(CallRecordingTest, RefusalNoticesAreCheckedAndAnotherCallsRefusalStaysPublished) {
    // One broken rule per event: a missing field, an empty id, 514 characters where 513 are
    // allowed, a control character, and a direction that is not text.
    const Json bad[] = {
        Json{{"reason", "x"}},
        Json{{"call_id", "CA1"}},
        Json{{"call_id", ""}, {"reason", "x"}},
        Json{{"call_id", "CA1"}, {"reason", std::string(514, 'r')}},
        Json{{"call_id", "CA\x01"}, {"reason", "x"}},
        Json{{"call_id", "CA1"}, {"reason", "x"}, {"direction", 5}},
    };
    for (const auto& event : bad) {
        EXPECT_FALSE(recordingUnavailableNoticeFromEvent(event)) << event.dump();
    }
    EXPECT_TRUE(
        recordingUnavailableNoticeFromEvent(Json{{"call_id", "CA1"}, {"reason", std::string(513, 'r')}}));

    connectedCall(true);
    voip->onRecordingUnavailable(Json{{"call_id", "CA9"}, {"reason", "opted_out"}});
    EXPECT_TRUE(voip->state().isAutoRecording) << "another call's refusal leaves this call alone";
    EXPECT_EQ(container->read(recordingUnavailableProvider)->callId, QStringLiteral("CA9"));
}

TEST_F(CallRecordingTest, MeetingResumeRetriesWhileFundsSettleAndStopsWhenTheUserMovesOn) {
    const ScriptedResponse busy =
        ScriptedResponse::json(409, {{"code", "funds_reserved"}, {"reason", "busy"}});
    const auto pausedMeeting = [&] {
        voip->resetRecordingState();
        // The destination "recording" makes this a meeting for isMeetingRecorder(), and with
        // isPaused set startRecording() takes the path that retries. The reset has to come first
        // because it clears both.
        voip->setCurrentCall(QStringLiteral("CA1"), QStringLiteral("recording"));
        voip->put({.status = VoIPCallStatus::connected,
                   .activeCallId = QStringLiteral("CA1"),
                   .isRecording = true,
                   .isPaused = true,
                   .isAutoRecording = true,
                   .isAIOrRecordingCall = true,
                   .isRecordingTogglePending = false});
    };
    // The retry loop waits on the manual clock, so the test has to go on and advance it. result is
    // held by reference and has to outlive the task.
    const auto startInBackground = [&](std::optional<bool>& result) {
        voip->tasks().start([&](TaskScope::Guard) -> QCoro::Task<void> {
            auto task = voip->startRecording();
            result = co_await task;
        });
    };

    pausedMeeting();
    service.onSequence("POST", kRecord, {busy, busy, busy, status("ok")});
    std::optional<bool> resumed;
    // Marks the delays scheduled so far, so that the search below does not take an older entry for
    // the new wait.
    size_t seen = clock.scheduledDelays().size();
    startInBackground(resumed);
    for (const qint64 wait : {1000, 2000, 3000}) {
        // The wait has to be scheduled before the clock moves; time advanced earlier would not
        // count towards it.
        ASSERT_TRUE(waitUntil([&] {
            const auto& delays = clock.scheduledDelays();
            return std::find(delays.begin() + qsizetype(seen), delays.end(), wait) != delays.end();
        })) << "a wait of "
            << wait << " ms";
        const int sent = service.count("POST", kRecord);
        clock.advance(wait - 1);
        // Real time for a request sent too early to arrive and be counted.
        waitUntil([] { return false; }, 50);
        EXPECT_EQ(service.count("POST", kRecord), sent) << "no retry before " << wait << " ms";
        // Read before the last millisecond passes: that step sends the next request, whose answer
        // schedules the next wait. Read later, the mark could already lie behind that entry and
        // the search would miss it.
        seen = clock.scheduledDelays().size();
        clock.advance(1);
        ASSERT_TRUE(waitUntil([&] { return service.count("POST", kRecord) == sent + 1; }));
    }
    ASSERT_TRUE(waitUntil([&] { return resumed.has_value(); }));
    EXPECT_TRUE(*resumed);
    EXPECT_FALSE(voip->state().isPaused) << "\"ok\" for a paused meeting is the start event";
    EXPECT_EQ(service.count("POST", kRecord), 4);

    // The user's state changes during the wait: no further retry.
    service.clearRequests();
    pausedMeeting();
    service.onSequence("POST", kRecord, {busy, status("ok")});
    std::optional<bool> abandoned;
    startInBackground(abandoned);
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kRecord) == 1; }));
    // Lets the busy answer arrive, so that the loop is already waiting when isPaused changes.
    waitUntil([] { return false; }, 100);
    voip->put({.isPaused = false});
    // The loop looks at the state after its wait, so the clock has to pass the first second before
    // it sees the change and gives up.
    clock.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return abandoned.has_value(); }));
    EXPECT_FALSE(*abandoned);
    EXPECT_EQ(service.count("POST", kRecord), 1);

    // Another refusal is not retried.
    service.clearRequests();
    pausedMeeting();
    service.on("POST", kRecord,
               ScriptedResponse::json(409, {{"code", "funds_reserved"}, {"reason", "credits_held"}}));
    // "credits_held" is not busy, so the failure is rethrown without a wait, and run() can be used
    // although the clock stands still.
    EXPECT_FALSE(run(voip->startRecording()));
    EXPECT_EQ(service.count("POST", kRecord), 1);
    EXPECT_EQ(voip->lastRecordingStartFailure(), QStringLiteral("credits_held"));
}

} // namespace
} // namespace velquin
