/*
 * Drives VoIPService through whole calls against a scripted HTTP service, a fake media engine and
 * a clock the tests move by hand. A test acts as the user through voip, as the service through
 * callbacks and the scripted answers, and as the network through the fake peer. It then reads the
 * results from the engine's state, the recorded requests and the counters that the hooks fill.
 * Many tests run a table of rows on one engine, so a row has to leave the engine idle before the
 * next begins.
 */
#include "core/calling/voip_service.h"

#include "core/api/api_client_endpoint_test_support.h"
#include "core/calling/caller_id_prefs.h"
#include "core/calling/fake_media_engine_test_support.h"
#include "core/calling/webrtc_call_service.h"
#include "core/logging/dev_log.h"
#include "core/router/app_router.h"
#include "core/services/device_id_manager.h"
#include "core/services/method_channel.h"

#include <iostream>
#include <map>

namespace velquin {
namespace {

using namespace endpoint_testing;
using velquin::testing::FakeMediaEngine;
using velquin::testing::waitUntil;

// Serves both as the path for creating a call and as the prefix of the per-call paths, such as the
// one ending in "/call-1/hangup".
const std::string kCalls = "/api/v1/me/webrtc/calls";

// The service's answer to a created call. SetUp also reuses it for the stored offers, changing
// just sdp_type.
Json callAnswer(const std::string& callId) {
    return Json{{"call_id", callId},
                {"reservation_id", "r1"},
                {"reserved_credits", 10},
                {"max_duration_seconds", 600},
                {"deadline", "2026-01-15T13:00:00Z"},
                {"sdp", "v=0\r\nremote\r\n"},
                {"sdp_type", "answer"}};
}

// The status is fixed at "verified", so the eligible flag alone decides whether a number may be
// used as a caller id.
Json verifiedNumber(const std::string& number, bool eligible) {
    return Json{{"number", number},
                {"label", "Office"},
                {"outbound_status", "verified"},
                {"prepaid_caller_eligible", eligible}};
}

// Keeps what the engine asked of the alerts instead of ringing, so a test can tell a full alert
// (shown) from the quieter chime of a second call (chimes).
struct RecordingAlerts final : IncomingCallAlerts {
    void show(const QString& callId, const QString& title, const QString& body, const QString&,
              const QString&) override {
        // Call id, title and body are joined into one string, such as "in-1|Incoming call|From
        // Ann", so one comparison checks all three. The last two arguments are not recorded.
        shown.push_back(callId + QLatin1Char('|') + title + QLatin1Char('|') + body);
    }
    void dismiss(const QString& callId) override { dismissed.push_back(callId); }
    void playSecondaryChime() override { ++chimes; }
    bool isDismissedRing(const QString& callId) const override { return dismissedRings.contains(callId); }
    QStringList shown, dismissed, dismissedRings;
    int chimes = 0;
};

// Wires a real VoIPService and a real WebRTCCallService to the fakes. SetUp scripts the answers a
// plain call needs, and tests replace single answers to bring about a failure or a delay. The
// hooks write into the fixture's own fields, which add up over a test; a test with several rows
// therefore clears the ones it checks at the start of a row.
class VoIPCallFlowTest : public EndpointTest {
protected:
    void SetUp() override {
        EndpointTest::SetUp();
        // Time stands still unless a test advances it, so ring time-outs and tone gaps can be
        // checked to the millisecond.
        clock.setAutoAdvance(false);
        service.on("PUT", "/api/v1/me/device", ScriptedResponse::json(200, Json::object()));
        service.on("GET", "/api/v1/me/webrtc/ice-servers",
                   ScriptedResponse::json(200, {{"ice_servers", Json::array()}}));
        service.on("POST", kCalls, ScriptedResponse::json(200, callAnswer("call-1")));
        // Scripts a stored offer for the two incoming calls the tests answer, accept or promote.
        // Any further id that needs its stored offer must be added here, or it gets the empty
        // object of the unmatched answer.
        for (const char* id : {"in-1", "in-B"}) {
            Json stored = callAnswer(id);
            stored["sdp_type"] = "offer";
            service.on("GET", kCalls + "/" + id + "/offer", ScriptedResponse::json(200, stored));
        }
        // Requests without a script of their own, such as hangup, answer and dtmf, succeed with an
        // empty object.
        service.onUnmatched(
            [](const fake::RecordedRequest&) { return ScriptedResponse::json(200, Json::object()); });
        // The same number as the eligible one in the numbers field, so a phone call finds a usable
        // caller id without further set-up.
        prefs->setValue(caller_id_keys::preferredCallerId, QStringLiteral("+15550100999"));
        // The application's handlers the media call takes over while it runs.
        const auto ignore = [](const Json&) {};
        callbacks.onServerIceCandidate = ignore;
        callbacks.onCallRinging = ignore;
        callbacks.onCallConnected = ignore;
        callbacks.onCallEnded = ignore;
        media = std::make_unique<WebRTCCallService>(
            WebRTCCallService::Dependencies{.http = &api().httpClient(),
                                            .callbacks = &callbacks,
                                            .budgetEvents = &budgetEvents,
                                            .engine = engine,
                                            .breadcrumbs = CallBreadcrumbs(QString())});
        // The service gets a plain pointer to media, so media has to outlive it; TearDown releases
        // the two in that order.
        voip = std::make_shared<VoIPService>(VoIPService::Dependencies{
            .api = container->read(apiClientProvider),
            .media = media.get(),
            .preferences = prefs,
            .deviceIds = std::make_shared<DeviceIdManager>(secure),
        });
        voip->setCallFlowHooks(hooks());
        // Adds an entry for each notification, also when the status is the same as before. The
        // size of the list therefore shows whether anything was announced at all.
        voip->addListener([this](const VoIPState& s) { statuses.push_back(s.status); });
        // The lines are printed when a test fails, and some tests also count them to see steps
        // that leave no other trace.
        setLocalDevLogWriter([this](const LocalLogEntry& entry) { logLines << entry.line; });
    }
    void TearDown() override {
        // The writer is set globally and captures this fixture, so it is taken away before the
        // fixture's members go.
        setLocalDevLogWriter({});
        if (HasFailure()) {
            for (const QString& line : logLines) {
                std::cerr << line.toStdString() << '\n';
            }
        }
        // The service is disposed and released before the media call it points to.
        voip->dispose();
        voip.reset();
        media.reset();
        // The condition is never true, so this simply waits out the 50 ms. The same form is used
        // below wherever a test gives pending work some real time while the fake clock stands
        // still.
        waitUntil([] { return false; }, 50); // aborted requests end
        EndpointTest::TearDown();
    }

    // Builds the application's side of the engine from the fixture's fields. The lambdas capture
    // this and read the fields when they are called, so a test can change aiNumbers or numbers
    // between calls without installing the hooks again.
    CallFlowHooks hooks() {
        CallFlowHooks h;
        h.alerts = alerts;
        h.aiNumberType = [this](const QString& n) -> std::optional<QString> {
            auto it = aiNumbers.find(n);
            return it == aiNumbers.end() ? std::nullopt : std::optional(it->second);
        };
        h.lookupContact = [](const QString& n) {
            // One known contact, Ann. Other numbers come back with the number itself as the name
            // and no contact id, which is why a plain dialled number is shown as its own display
            // name.
            if (n == QLatin1String("+15550100777")) {
                return ContactLookupResult{QStringLiteral("Ann"), n, QStringLiteral("c-ann"), false};
            }
            return ContactLookupResult{n, n, std::nullopt, true};
        };
        h.registeredNumbers = [this]() -> QCoro::Task<RegisteredNumbersData> {
            if (!numbers) {
                throw std::runtime_error("numbers not loaded");
            }
            co_return RegisteredNumbersData::fromJson(Json{{"registered_numbers", *numbers}});
        };
        h.setRefusedCallerIdChoice = [this](std::optional<QString> v) { refusedChoices.push_back(v); };
        h.router = &router;
        h.approveRing = [this](IncomingRingTarget t) -> QCoro::Task<std::optional<IncomingRingTarget>> {
            co_return approveRings ? std::optional(t) : std::nullopt;
        };
        // Records the banner without drawing one; bannerDismissals counts the opposite request.
        h.showSecondaryBanner = [this](const QString& id) { banners.push_back(id); };
        h.dismissSecondaryBanner = [this](bool) -> QCoro::Task<void> {
            ++bannerDismissals;
            co_return;
        };
        h.startTrace = [this](const QString& op) {
            // Notes the operation name, so a test can check which kind of call was traced, or that
            // no trace was begun.
            traces << op;
            return LinkedTransaction{QStringLiteral("trace-1"), nullptr};
        };
        h.reportStartRefusal = [this](std::exception_ptr e) { reportedFailures.push_back(e); };
        h.reportAnswerFailure = [this](std::exception_ptr e) { answerFailures.push_back(e); };
        h.refreshAudioDevices = [this] { ++deviceRefreshes; };
        h.confirmRecordingStart = [this] { ++recordingConfirms; };
        h.startRecordingFallbackTimer = [this] { ++recordingFallbacks; };
        return h;
    }

    // The peer the engine made last. Starting another call can change which one this returns, so
    // it is read afresh for each use.
    std::shared_ptr<velquin::testing::FakePeer> peer() const { return engine->lastPeer(); }
    // A phone call connects on the service's word, an internal one from the peer connection.
    void connectPeer() {
        // The peer state comes first for both kinds of call. For a phone call it is not enough,
        // and the service's event for the current call id follows.
        peer()->emitState(PeerConnectionState::connected);
        if (media->currentCall() && media->currentCall()->isPSTNCall()) {
            callbacks.onCallConnected(Json{{"call_id", media->currentCall()->callId.toStdString()}});
        }
    }
    // Reads the first recorded creation request, not the latest. Tables clear the recorded
    // requests for each row so that this is the row's own call.
    Json postedCall() const { return service.requests("POST", kCalls).at(0).json(); }
    // Takes the part of the path after the calls path, for example "/in-1/answer".
    int posts(const std::string& path) const { return service.count("POST", kCalls + path); }

    // By default the offer has Ann's number and no caller name, so a name seen in an alert or in
    // the second call's record must come from the contact lookup.
    IncomingCallOffer offer(const QString& callId, const QString& number = QStringLiteral("+15550100777"),
                            const QString& name = QString()) {
        IncomingCallOffer o;
        o.callId = callId;
        o.callerNumber = number;
        o.callerName = name;
        // The SDP carries the call id, which keeps the offers of two calls distinct.
        o.sdp = QStringLiteral("v=0\r\noffer-") + callId + QStringLiteral("\r\n");
        o.ringTarget = IncomingRingTarget{QStringLiteral("u1"), QStringLiteral("d1"),
                                          QStringLiteral("call_incoming"), std::nullopt};
        return o;
    }
    // A server candidate event. Its call id decides whether the engine keeps it for the ringing or
    // the waiting call or ignores it.
    static Json ice(const std::string& callId, const std::string& line) {
        return Json{{"call_id", callId}, {"candidate", line}, {"sdp_mid", "0"}, {"sdp_mline_index", 0}};
    }
    void placeConnectedCall() {
        // The assistant is an internal call, so the peer's state alone connects it and no ringing
        // step is needed.
        run(voip->makeCall(QStringLiteral("ai")));
        connectPeer();
        // A failed ASSERT leaves only this helper. The calling test goes on, and its own checks
        // then fail as well.
        ASSERT_EQ(voip->state().status, VoIPCallStatus::connected);
    }

    // media keeps pointers to callbacks and budgetEvents. Both are declared before it, so they are
    // destroyed after it.
    SSECallbacks callbacks;
    JsonBroadcast budgetEvents;
    // Shared with the media call, so a test can reach the peers it makes and script how they end.
    std::shared_ptr<FakeMediaEngine> engine = std::make_shared<FakeMediaEngine>();
    std::unique_ptr<WebRTCCallService> media;
    std::shared_ptr<VoIPService> voip;
    std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
    AppRouter router;
    std::map<QString, QString> aiNumbers;
    // The "registered_numbers" of the numbers answer.
    std::optional<Json> numbers = Json::array({verifiedNumber("+15550100999", true)});
    // One entry for each time the hook is called. An empty entry means that the choice was set to
    // none, which is different from no entry at all.
    std::vector<std::optional<QString>> refusedChoices;
    bool approveRings = true;
    QStringList banners, traces, logLines;
    int bannerDismissals = 0, recordingConfirms = 0, recordingFallbacks = 0;
    std::vector<VoIPCallStatus> statuses;
    std::vector<std::exception_ptr> reportedFailures;
    std::vector<std::exception_ptr> answerFailures;
    int deviceRefreshes = 0;
};

using S = VoIPCallStatus;

// Follows three calls from placing to ending and checks the engine's state after each step. Only
// the dialled number "+15550100123" goes out as a phone call; the assistant and the recorder are
// internal, which shows in the trace name, the speaker and the automatic recording. All rows run
// on one engine and end their call, by a hang-up or from the far end.
TEST_F(VoIPCallFlowTest, OutboundCallsFollowTheMediaCall) {
    enum class Step { ringing, connected, farEnd, hangup };
    struct Row {
        const char* name;
        const char* destination;
        std::map<QString, QString> aiNumbers;
        std::vector<std::pair<Step, S>> steps;
        const char* mediaDestination;
        const char* displayName;
        const char* trace;
        bool speakerOn;
        bool autoRecording;
        int recordingConfirms;
        int recordingFallbacks;
    } rows[] = {
        {"a number rings, connects and is hung up",
         "+15550100123",
         {},
         {{Step::ringing, S::ringing}, {Step::connected, S::connected}, {Step::hangup, S::disconnected}},
         "+15550100123",
         "+15550100123",
         "call:pstn",
         false,
         false,
         0,
         0},
        {"the assistant connects and the far end ends it",
         "ai",
         {},
         {{Step::connected, S::connected}, {Step::farEnd, S::disconnected}},
         "ai",
         "AI assistant",
         "call:internal",
         true,
         true,
         1,
         0},
        {"a number the AI numbers mark as the recorder",
         "+15550100500",
         {{QStringLiteral("+15550100500"), QStringLiteral("recording")}},
         {{Step::connected, S::connected}, {Step::hangup, S::disconnected}},
         "recording",
         "Meeting recorder",
         "call:internal",
         true,
         true,
         1,
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        service.clearRequests();
        traces.clear();
        // The hooks only count upwards, so each row starts its counts at zero.
        recordingConfirms = recordingFallbacks = 0;
        // The hook reads this map when the number is dialled. In the third row it turns
        // +15550100500 into the destination "recording".
        aiNumbers = row.aiNumbers;
        run(voip->makeCall(QString::fromUtf8(row.destination)));
        // Placing returns while the call is still being connected; it does not wait for the far
        // end.
        EXPECT_EQ(voip->state().status, S::connecting);
        EXPECT_EQ(voip->state().activeCallId, QStringLiteral("call-1"));
        EXPECT_EQ(voip->state().callDisplayName, QString::fromUtf8(row.displayName));
        EXPECT_EQ(voip->state().isSpeakerOn, row.speakerOn);
        EXPECT_EQ(voip->state().isAutoRecording, row.autoRecording);
        EXPECT_EQ(postedCall()["destination"], row.mediaDestination);
        EXPECT_EQ(traces, QStringList{QString::fromUtf8(row.trace)});
        EXPECT_TRUE(voip->callRouteActive());
        for (const auto& [step, expected] : row.steps) {
            switch (step) {
            case Step::ringing:
                // Goes through the shared callbacks, whose handlers the media call has replaced
                // for as long as it runs.
                callbacks.onCallRinging(Json{{"call_id", "call-1"}});
                break;
            case Step::connected:
                connectPeer();
                break;
            case Step::farEnd:
                // The end event names the call in "call_session_id", where the ringing and
                // connected events use "call_id".
                callbacks.onCallEnded(Json{{"call_session_id", "call-1"}});
                break;
            case Step::hangup:
                run(voip->hangup());
                break;
            }
            EXPECT_EQ(voip->state().status, expected);
        }
        // The internal rows record automatically and confirm the start once on connecting. The
        // fallback timer is not started in any row.
        EXPECT_EQ(recordingConfirms, row.recordingConfirms);
        EXPECT_EQ(recordingFallbacks, row.recordingFallbacks);
        EXPECT_FALSE(voip->callRouteActive()) << "/call unmarked by the reset";
        EXPECT_FALSE(media->currentCall());
        EXPECT_FALSE(voip->state().activeCallId);
        EXPECT_EQ(voip->state().currentCallerId, QStringLiteral("+15550100999")) << "kept by the reset";
    }
}

// Places the same phone call with three combinations of registered and saved numbers. The second
// and third rows have the same blocked number in the list and differ in what is saved. With a
// saved number there is a candidate to refuse, so it is named; with nothing saved the pick is
// empty and no number is named. Both stop before a request is sent.
TEST_F(VoIPCallFlowTest, PhoneCallsTakeTheCallerIdOrStopWithTheNoCallerIdError) {
    struct Row {
        const char* name;
        std::optional<Json> numbers;
        const char* saved;
        std::optional<QString> sentCallerId;
        std::optional<QString> refused;
    } rows[] = {
        {"the saved eligible number", Json::array({verifiedNumber("+15550100999", true)}), "+15550100999",
         QStringLiteral("+15550100999"), std::nullopt},
        {"the saved number is blocked", Json::array({verifiedNumber("+15550100999", false)}), "+15550100999",
         std::nullopt, QStringLiteral("+15550100999")},
        {"no eligible number and nothing saved", Json::array({verifiedNumber("+15550100999", false)}), "",
         std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        service.clearRequests();
        refusedChoices.clear();
        traces.clear();
        numbers = row.numbers;
        prefs->setValue(caller_id_keys::preferredCallerId, QString::fromUtf8(row.saved));
        run(voip->makeCall(QStringLiteral("+15550100123")));
        if (row.sentCallerId) {
            EXPECT_EQ(postedCall()["caller_id"], row.sentCallerId->toStdString());
            // Ends the placed call so that the next row starts idle. The checks below are for the
            // rows that were stopped.
            run(voip->hangup());
            continue;
        }
        EXPECT_EQ(service.count("POST", kCalls), 0);
        EXPECT_TRUE(voip->state().showNoCallerIdError);
        EXPECT_EQ(voip->state().status, S::disconnected);
        // The hook is called once even when no number was refused, as in the third row, where the
        // entry is empty.
        ASSERT_EQ(refusedChoices.size(), 1u);
        EXPECT_EQ(refusedChoices[0], row.refused);
        EXPECT_FALSE(voip->callRouteActive()) << "never pushed";
        EXPECT_TRUE(traces.isEmpty()) << "no span opened";
        // Clearing the error also clears the refused choice, which adds an empty entry at the back
        // of the list.
        voip->clearNoCallerIdError();
        EXPECT_FALSE(voip->state().showNoCallerIdError);
        EXPECT_EQ(refusedChoices.back(), std::nullopt);
    }
}

TEST_F(VoIPCallFlowTest, ASecondPlacementWhileTheFirstIsUnderWayIsRefused) {
    // The first placement waits in its registration.
    service.on("PUT", "/api/v1/me/device",
               ScriptedResponse{.status = 200, .body = Json::object().dump(), .stall = true});
    // Set by the detached coroutine when its makeCall has returned, so the test can wait for the
    // end of the first placement.
    bool firstDone = false;
    // The coroutine takes pointers as parameters and captures nothing. The lambda object is gone
    // at the end of this statement, and captures would go with it, while parameters are kept in
    // the coroutine's own frame.
    detach([](VoIPService* v, bool* done) -> QCoro::Task<void> {
        co_await v->makeCall(QStringLiteral("+15550100123"));
        *done = true;
    }(voip.get(), &firstDone));
    // Waits until the registration has reached the service. Before that the second call might not
    // meet a placement that is under way.
    ASSERT_TRUE(waitUntil([&] { return service.count("PUT", "/api/v1/me/device") == 1; }, 5000));
    EXPECT_TRUE(voip->isPlacingCall());

    // This returns while the first placement is still held up, and it neither waits for it nor
    // replaces its number.
    run(voip->makeCall(QStringLiteral("+15550100777")));
    EXPECT_EQ(voip->state().callRemoteNumber, QStringLiteral("+15550100123"))
        << "the first call's number stays";

    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return firstDone; }, 5000));
    // One creation request in all, and it is the first call's: the refused placement was dropped,
    // not queued.
    ASSERT_EQ(service.count("POST", kCalls), 1);
    EXPECT_EQ(postedCall()["destination"], "+15550100123");
    EXPECT_FALSE(voip->isPlacingCall());
    // Once the first is placed, the usual guard answers.
    run(voip->makeCall(QStringLiteral("+15550100777")));
    // The first call is now active, and it blocks another one just as the pending placement did.
    EXPECT_EQ(service.count("POST", kCalls), 1);
}

// A start that fails, at the device's registration or at the call's
// creation, returns to idle, reaches the refusal reporter, and reaches the
// caller when it asked; the next call, once the service answers, is placed.
struct FailedStartCase {
    // Also becomes the test's name, where googletest accepts only letters, digits and underscores.
    const char* name;
    std::string method;
    std::string path;
    int status;
};

// Joins the call fixture with a parameter, so each failing request gets a fresh engine and a test
// of its own.
class VoIPFailedStartTest : public VoIPCallFlowTest, public ::testing::WithParamInterface<FailedStartCase> {};

TEST_P(VoIPFailedStartTest, ReturnsToIdleAndSurfacesOnlyWhenAsked) {
    const FailedStartCase& row = GetParam();
    // Replaces the good answer that SetUp scripted for this request; the rest of the start still
    // works.
    service.on(row.method, row.path, ScriptedResponse::json(row.status, Json{{"error", "boom"}}));
    // Reads the HTTP status out of a stored exception. Anything that is not an HTTP failure gives
    // 0, which matches no row's status.
    const auto statusOf = [](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const http::HttpFailure& f) {
            return f.statusCode();
        } catch (...) {
            return 0;
        }
    };

    // Without surfaceStartupErrors the failure goes to the reporter hook and makeCall returns
    // normally.
    EXPECT_NO_THROW(run(voip->makeCall(QStringLiteral("ai"))));
    EXPECT_EQ(voip->state().status, S::disconnected);
    // The media call's own end report resets the engine, which unmarks "/call".
    EXPECT_FALSE(voip->callRouteActive());
    EXPECT_FALSE(voip->state().activeCallId);
    ASSERT_EQ(reportedFailures.size(), 1u) << "the refusal reporter hears of it";
    EXPECT_EQ(statusOf(reportedFailures[0]), row.status);

    // Kept as a pointer rather than checked with EXPECT_THROW, because the status inside is
    // compared as well.
    std::exception_ptr surfaced;
    try {
        run(voip->makeCall(QStringLiteral("ai"), {.surfaceStartupErrors = true}));
    } catch (...) {
        surfaced = std::current_exception();
    }
    ASSERT_TRUE(surfaced) << "the caller hears of it";
    EXPECT_EQ(statusOf(surfaced), row.status) << "the service's own answer, for the sentence";
    EXPECT_FALSE(voip->callRouteActive());
    EXPECT_EQ(voip->state().status, S::disconnected);
    EXPECT_FALSE(voip->isPlacingCall()) << "a failed placement does not block the next one";

    // Restores the answer for the one path that was failing. The registration needs just an empty
    // object, while the creation must carry a call id and an SDP again.
    service.on(row.method, row.path,
               row.path == "/api/v1/me/device" ? ScriptedResponse::json(200, Json::object())
                                               : ScriptedResponse::json(200, callAnswer("call-1")));
    run(voip->makeCall(QStringLiteral("ai"), {.surfaceStartupErrors = true}));
    EXPECT_EQ(voip->state().activeCallId, QStringLiteral("call-1"));
    EXPECT_EQ(voip->state().status, S::connecting);
}

// Covers both places where a start can be refused: the registration, before a call exists, and the
// creation itself, with a server error and with a not-found answer.
INSTANTIATE_TEST_SUITE_P(
    Starts, VoIPFailedStartTest,
    ::testing::Values(FailedStartCase{"RegistrationRefused", "PUT", "/api/v1/me/device", 503},
                      FailedStartCase{"CallCreationFails", "POST", "/api/v1/me/webrtc/calls", 500},
                      FailedStartCase{"CallCreationNotFound", "POST", "/api/v1/me/webrtc/calls", 404}),
    [](const auto& info) { return std::string(info.param.name); });

// The engine ends the call while it is set up, and no step of the set-up
// raises: the peer's transport closes inside a negotiation step that still
// succeeds, or the service ends the call before the placement is done. The
// start fails all the same, nothing of the call is left, and the next call
// starts and connects.
TEST_F(VoIPCallFlowTest, ACallTheEngineEndsDuringItsStartFailsTheStart) {
    // The two sources of an early end. In the peer rows the fake engine changes the peer's state
    // inside the named step; in the other the service's end event arrives while the audio route is
    // being chosen.
    enum class End { peer, serviceDuringAudioRoute };
    struct Row {
        const char* name;
        // Whether a hang-up is due depends on how far the start got. The offer is made before the
        // creation request, so in the first row there is no call to hang up. The answer is applied
        // after it, so call-1 exists and is hung up once. In the last row the service has ended
        // call-1 itself.
        End end;
        const char* step;
        PeerConnectionState state;
        // The call the service created is hung up there; none is created once
        // the peer ended before the request.
        bool hangupPosted;
    } rows[] = {
        {"the peer closes while the offer is made", End::peer, "offer", PeerConnectionState::closed, false},
        {"the peer fails as the answer is applied", End::peer, "remote", PeerConnectionState::failed, true},
        {"the transport drops as the answer is applied", End::peer, "remote",
         PeerConnectionState::disconnected, true},
        {"the service ends the call while its audio route is chosen", End::serviceDuringAudioRoute, "",
         PeerConnectionState::connected, false},
    };
    const QString audioRoute = QStringLiteral("velquin/audio_route");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        service.clearRequests();
        if (row.end == End::peer) {
            // Applies to the peers the engine makes until it is reset below.
            engine->peersEndDuring = std::pair(std::string(row.step), row.state);
        } else {
            // Stands in for the platform's audio route channel. The end event is sent from inside
            // the request, so the call ends while makeCall is still waiting for the reply; other
            // methods just get an empty value.
            ChannelRegistry::instance().setHandler(
                audioRoute, [this](QString method, QVariant) -> QCoro::Task<QVariant> {
                    if (method == QLatin1String("selectPreferredAudioRouteForCallType")) {
                        callbacks.onCallEnded(Json{{"call_session_id", "call-1"}});
                    }
                    co_return QVariant();
                });
        }
        std::exception_ptr surfaced;
        try {
            run(voip->makeCall(QStringLiteral("ai"), {.surfaceStartupErrors = true}));
        } catch (...) {
            surfaced = std::current_exception();
        }
        // Both triggers are removed before the next call. Left in place, they would end that one
        // during its start too.
        ChannelRegistry::instance().setHandler(audioRoute, {});
        engine->peersEndDuring.reset();
        EXPECT_TRUE(surfaced) << "the caller hears that the call did not start";
        // The failure can reach the caller before the peer is fully released, so the release is
        // waited for and not checked at once.
        ASSERT_TRUE(waitUntil([&] { return peer()->disposed && !media->isStartingCall(); }))
            << "the peer is released";
        EXPECT_EQ(voip->state().status, S::disconnected);
        EXPECT_FALSE(voip->state().activeCallId);
        EXPECT_FALSE(voip->callRouteActive());
        EXPECT_FALSE(voip->isPlacingCall());
        EXPECT_FALSE(media->currentCall());
        EXPECT_TRUE(waitUntil([&] { return posts("/call-1/hangup") == (row.hangupPosted ? 1 : 0); }));

        // The same engine must be able to start again: a leftover peer, call id or placing flag
        // would show here.
        run(voip->makeCall(QStringLiteral("ai"), {.surfaceStartupErrors = true}));
        EXPECT_EQ(voip->state().status, S::connecting);
        EXPECT_EQ(voip->state().activeCallId, QStringLiteral("call-1"));
        connectPeer();
        EXPECT_EQ(voip->state().status, S::connected) << "the next call connects";
        run(voip->hangup());
        // Stops the whole test if the engine is not idle, since later rows would then fail for the
        // wrong reason.
        ASSERT_EQ(voip->state().status, S::disconnected);
    }
}

// The user hangs up while the call is set up: the call ends, and its start
// is not reported as one that failed.
TEST_F(VoIPCallFlowTest, AHangUpDuringTheStartIsNotAFailedStart) {
    // The request arrives at the service but its answer is held back, so the engine does not know
    // the call's id when the user hangs up.
    service.on("POST", kCalls,
               ScriptedResponse{.status = 200, .body = callAnswer("call-1").dump(), .stall = true});
    std::exception_ptr surfaced;
    bool done = false;
    // As in the test of a second placement, the state is passed as parameters because the lambda
    // is gone before the coroutine ends.
    detach([](VoIPService* v, std::exception_ptr* f, bool* d) -> QCoro::Task<void> {
        try {
            co_await v->makeCall(QStringLiteral("ai"), {.surfaceStartupErrors = true});
        } catch (...) {
            *f = std::current_exception();
        }
        *d = true;
    }(voip.get(), &surfaced, &done));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kCalls) == 1; }, 5000));
    // Completes while the creation is still unanswered. The placement itself ends only after the
    // answer is released.
    run(voip->hangup());
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
    EXPECT_FALSE(surfaced) << "nothing to say: the user ended it";
    EXPECT_EQ(voip->state().status, S::disconnected);
    EXPECT_FALSE(voip->callRouteActive());
    EXPECT_FALSE(voip->isPlacingCall());
    // The late answer names call-1, a call the service has created and nobody wants, so it still
    // has to be hung up, and just once.
    EXPECT_TRUE(waitUntil([&] { return posts("/call-1/hangup") == 1; }));
}

// Two calls ask for the same hand-off. The first is hung up while connecting and opens nothing;
// the second connects first, and its end opens the result once. The log line is what the test can
// see of it.
TEST_F(VoIPCallFlowTest, TheHandOffOpensOnlyAfterACallThatConnected) {
    run(voip->makeCall(QStringLiteral("ai"), {.postCallHandoff = FirstResultHandoff::aiAssistant}));
    run(voip->hangup());
    EXPECT_TRUE(logLines.filter(QStringLiteral("Opened first result in Activity")).isEmpty());

    run(voip->makeCall(QStringLiteral("ai"), {.postCallHandoff = FirstResultHandoff::aiAssistant}));
    connectPeer();
    run(voip->hangup());
    EXPECT_EQ(logLines.filter(QStringLiteral("Opened first result in Activity")).size(), 1);
    // A second reset finds the engine idle and changes nothing.
    const auto idleResets =
        logLines.filter(QStringLiteral("resetCallState called but already disconnected")).size();
    // Counted before the reset. An equal size afterwards means that the listeners were not called,
    // not merely that the status stayed the same.
    const auto changes = statuses.size();
    voip->resetCallState();
    EXPECT_EQ(logLines.filter(QStringLiteral("resetCallState called but already disconnected")).size(),
              idleResets + 1);
    EXPECT_EQ(statuses.size(), changes);
}

// Checks how an extension is split into steps, with no call involved. In "1;2,3;4" the first ";"
// ends the list and the rest, "2,3;4", is kept as it stands, later pauses and waits included. In
// "a+1 x#" the letters, the plus sign and the space are skipped, which leaves the tones "1" and
// "#".
TEST_F(VoIPCallFlowTest, ExtensionGrammar) {
    using K = DtmfStep::Kind;
    const DtmfStep pause{K::pause, {}, std::nullopt};
    const auto tone = [](char c) { return DtmfStep{K::tone, QLatin1Char(c), std::nullopt}; };
    struct Row {
        const char* extension;
        std::vector<DtmfStep> steps;
    } rows[] = {
        {",,123", {pause, pause, tone('1'), tone('2'), tone('3')}},
        {"12;", {tone('1'), tone('2'), DtmfStep{K::wait, {}, std::nullopt}}},
        {"1;2,3;4", {tone('1'), DtmfStep{K::wait, {}, QStringLiteral("2,3;4")}}},
        {";*#", {DtmfStep{K::wait, {}, QStringLiteral("*#")}}},
        {"a+1 x#", {tone('1'), tone('#')}},
        {"", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.extension);
        EXPECT_EQ(dtmfExtensionSteps(QString::fromUtf8(row.extension)), row.steps);
    }
}

// Plays ",,12;3" against the fake clock, stopping 1 ms before a tone is due and then stepping onto
// it. Both sides are needed: the first shows that the tone is not early, the second that it is not
// late. The wait at ";" then holds the last digit until the user confirms.
TEST_F(VoIPCallFlowTest, ADialledExtensionPlaysAfterConnectingWithItsPausesGapsAndWaits) {
    run(voip->makeCall(QStringLiteral("+15550100123,,12;3")));
    EXPECT_EQ(postedCall()["destination"], "+15550100123") << "dialled without the extension";
    // The extension starts at the first comma, and it is kept whole until the call connects.
    EXPECT_EQ(voip->state().pendingDtmfExtension, QStringLiteral(",,12;3"));
    connectPeer();
    const std::string dtmf = "/call-1/dtmf";
    // A tone counts once its answer is back: the 200 ms gap starts then.
    const auto tonesDone = [&](int n) {
        // Counts over the whole test, so the argument is the running total of tones and not the
        // number since the last check.
        return waitUntil([&] { return logLines.filter(QStringLiteral("DTMF sent")).size() == n; }, 3000);
    };
    // One millisecond short of the first tone, which is due at 500 + 2000 + 2000 = 4500 ms after
    // connecting.
    clock.advance(4499);
    EXPECT_EQ(posts(dtmf), 0);
    clock.advance(1); // 500 ms + two pauses of 2 s
    ASSERT_TRUE(tonesDone(1));
    clock.advance(199);
    // Gives a tone that was sent too early the real time to reach the service, so that the count
    // below would show it.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(posts(dtmf), 1);
    clock.advance(1);
    ASSERT_TRUE(tonesDone(2));
    // The gap also follows the last tone before a wait, so the wait begins 200 ms after the second
    // tone's answer.
    clock.advance(200);
    ASSERT_TRUE(waitUntil([&] { return voip->state().isWaitingForDtmfConfirmation; }, 3000));
    // Just the part after ";" is left, and that is what a confirmation will play.
    EXPECT_EQ(voip->state().pendingDtmfExtension, QStringLiteral("3"));
    const auto sent = service.requests("POST", kCalls + dtmf);
    EXPECT_EQ(sent[0].json()["digits"], "1");
    EXPECT_EQ(sent[1].json()["digits"], "2");

    // The third tone needs no advance of the clock: playing goes on at once, without the 500 ms
    // that follow connecting.
    voip->confirmDtmfWait();
    ASSERT_TRUE(tonesDone(3));
    // The pending extension is cleared after the gap of the last tone, not together with the tone.
    clock.advance(200);
    ASSERT_TRUE(waitUntil([&] { return !voip->state().pendingDtmfExtension; }, 3000));
    EXPECT_FALSE(voip->state().isWaitingForDtmfConfirmation);
    run(voip->hangup());
}

// Takes an incoming call through being answered, failing to connect and ringing out. Each step
// names the status expected after it, and the totals of a row are checked at its end. The ring
// time is kIncomingRingTimeoutMs, 90000 ms, and it counts from the latest offer for the call.
TEST_F(VoIPCallFlowTest, IncomingCalls) {
    enum class Step { offer, repeatOffer, answer, media, connectionFails, wait89s, wait1s, farEnd };
    struct Row {
        const char* name;
        std::vector<std::pair<Step, S>> steps;
        // A repeated offer for the same call alerts again, so that row expects two.
        int alertsShown;
        int answers;
        // Has a default because just one row, the answered call that never connects, expects a
        // report.
        int answerFailures = 0;
    } rows[] = {
        {"answered, then ended by the far end",
         {{Step::offer, S::ringing},
          {Step::answer, S::connecting},
          {Step::media, S::connected},
          {Step::farEnd, S::disconnected}},
         1,
         1},
        {"answered, but its connection is never made",
         {{Step::offer, S::ringing}, {Step::answer, S::connecting}, {Step::connectionFails, S::disconnected}},
         1,
         1,
         1},
        {"not answered within 90 s",
         {{Step::offer, S::ringing}, {Step::wait89s, S::ringing}, {Step::wait1s, S::disconnected}},
         1,
         0},
        {"a repeated offer restarts the ring time",
         {{Step::offer, S::ringing},
          {Step::wait89s, S::ringing},
          {Step::repeatOffer, S::ringing},
          {Step::wait1s, S::ringing},
          {Step::wait89s, S::disconnected}},
         2,
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        service.clearRequests();
        alerts->shown.clear();
        alerts->dismissed.clear();
        answerFailures.clear();
        deviceRefreshes = 0;
        std::optional<QDateTime> connectedAt;
        for (const auto& [step, expected] : row.steps) {
            switch (step) {
            case Step::offer:
            case Step::repeatOffer:
                // Both steps send an offer with the same call id; the second is a repeat only
                // because in-1 is already ringing.
                voip->handleIncomingWebRTCOffer(offer(QStringLiteral("in-1")));
                break;
            case Step::answer:
                run(voip->answerCall());
                // Puts 250 ms between the answer and the connection. A call clock started at the
                // answer would then differ from connectedAt and fail the check below.
                clock.advance(250);
                break;
            case Step::media:
                // Read just before connecting. The clock stands still meanwhile, so the start time
                // must be equal to it and not merely close.
                connectedAt = Clock::instance().now();
                connectPeer();
                EXPECT_EQ(deviceRefreshes, 1) << "the connected call lists its devices";
                break;
            case Step::connectionFails:
                peer()->emitState(PeerConnectionState::failed);
                break;
            case Step::wait89s:
                // Advances 89999 ms, one short of the ring time, and the next step adds the last
                // one. In the row with the repeated offer, 90000 ms after the first offer the call
                // still rings, and it ends 90000 ms after the second.
                clock.advance(89999);
                break;
            case Step::wait1s:
                clock.advance(1);
                break;
            case Step::farEnd:
                callbacks.onCallEnded(Json{{"call_session_id", "in-1"}});
                break;
            }
            waitUntil([] { return false; }, 20);
            EXPECT_EQ(voip->state().status, expected);
            // The clock runs from the connection, not from the answer.
            EXPECT_EQ(voip->state().callStartTime, expected == S::connected ? connectedAt : std::nullopt);
        }
        EXPECT_EQ(alerts->shown.size(), row.alertsShown);
        ASSERT_EQ(int(answerFailures.size()), row.answerFailures) << "the user hears why nothing came of it";
        for (const auto& failure : answerFailures) {
            // The type is checked because it tells a connection that failed from an HTTP failure
            // of the answer request.
            EXPECT_THROW(std::rethrow_exception(failure), CallConnectionFailed);
        }
        if (!alerts->shown.isEmpty()) {
            // The offer has no name, so "Ann" comes from the contact lookup by number.
            EXPECT_EQ(alerts->shown[0], QStringLiteral("in-1|Incoming call|From Ann"));
        }
        EXPECT_FALSE(alerts->dismissed.isEmpty()) << "the ring stops";
        EXPECT_EQ(posts("/in-1/answer"), row.answers);
        EXPECT_FALSE(voip->pendingCallId());
        EXPECT_FALSE(media->currentCall());
    }
}

// Candidates can arrive before there is a peer to take them. They are held for the ringing call,
// handed over in order when it is answered, and passed straight on after that.
TEST_F(VoIPCallFlowTest, CandidatesBeforeTheAnswerAreAppliedAfterItInArrivalOrder) {
    voip->handleIncomingWebRTCOffer(offer(QStringLiteral("in-1")));
    voip->handleServerICECandidate(ice("in-1", "candidate:a"));
    voip->handleServerICECandidate(ice("other", "candidate:x"));
    voip->handleServerICECandidate(ice("in-1", "candidate:b"));
    EXPECT_EQ(voip->bufferedServerIce().size(), 2u) << "another call's candidate is ignored";
    run(voip->answerCall());
    ASSERT_TRUE(peer());
    // Exactly the two held candidates, so the one for the other call did not slip in with them.
    ASSERT_EQ(peer()->added.size(), 2u);
    EXPECT_EQ(peer()->added[0].candidate, QStringLiteral("candidate:a"));
    EXPECT_EQ(peer()->added[1].candidate, QStringLiteral("candidate:b"));
    EXPECT_TRUE(voip->bufferedServerIce().empty());
    voip->handleServerICECandidate(ice("in-1", "candidate:c"));
    EXPECT_EQ(peer()->added.size(), 3u) << "straight to the peer once it exists";
    // Two answers at once answer once.
    run(voip->answerCall());
    EXPECT_EQ(posts("/in-1/answer"), 1);
    run(voip->hangup());
}

// Brings in a second call while one is connected, and checks what becomes of each. The waiting
// call makes a chime and a banner, not a ring. It rings in full only if the active call ends while
// it waits and has not been silenced. A row's steps run in order, and the fields after them
// describe the state that is left.
TEST_F(VoIPCallFlowTest, SecondIncomingCall) {
    enum class Step { offerB, offerC, quiet, decline, accept, endActive };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        // After the steps:
        std::optional<QString> secondary;
        // Compared only when a second call is still waiting at the end of the row.
        bool quieted;
        S status;
        std::optional<QString> activeCallId;
        // The exact list in order of arrival, so a hang-up too many fails the row as well. In the
        // accepted and silenced rows nothing is sent for in-B.
        std::vector<std::string> hangupPosts;
        int chimes;
    } rows[] = {
        {"a second offer waits with a chime and a banner",
         {Step::offerB},
         QStringLiteral("in-B"),
         false,
         S::connected,
         QStringLiteral("call-1"),
         {},
         1},
        {"a third offer is declined at once",
         {Step::offerB, Step::offerC},
         QStringLiteral("in-B"),
         false,
         S::connected,
         QStringLiteral("call-1"),
         {"/in-C/hangup"},
         1},
        {"silencing twice changes the record once",
         {Step::offerB, Step::quiet, Step::quiet},
         QStringLiteral("in-B"),
         true,
         S::connected,
         QStringLiteral("call-1"),
         {},
         1},
        {"declined",
         {Step::offerB, Step::decline},
         std::nullopt,
         false,
         S::connected,
         QStringLiteral("call-1"),
         {"/in-B/hangup"},
         1},
        {"accepted by ending the active call",
         {Step::offerB, Step::accept},
         std::nullopt,
         false,
         S::connecting,
         QStringLiteral("in-B"),
         {"/call-1/hangup"},
         1},
        {"promoted when the active call ends",
         {Step::offerB, Step::endActive},
         std::nullopt,
         false,
         S::ringing,
         QStringLiteral("in-B"),
         {"/call-1/hangup"},
         1},
        {"a silenced second call is dropped when the active call ends",
         {Step::offerB, Step::quiet, Step::endActive},
         std::nullopt,
         false,
         S::disconnected,
         std::nullopt,
         {"/call-1/hangup"},
         1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        placeConnectedCall();
        // Leaves out the requests of the first call's start, so the hang-ups found below come from
        // the row's steps.
        service.clearRequests();
        alerts->chimes = 0;
        alerts->shown.clear();
        banners.clear();
        int recordChanges = 0;
        int quietChanges = 0;
        int quiets = 0;
        // Counts notifications through a reference to a local of this row, so the listener is
        // removed again before the row ends.
        const quint64 listener = voip->addListener([&](const VoIPState&) { ++recordChanges; });
        for (const Step step : row.steps) {
            switch (step) {
            case Step::offerB: {
                voip->handleIncomingWebRTCOffer(
                    offer(QStringLiteral("in-B"), QStringLiteral("+15550100777")));
                // Arrives while the call is only waiting. It is kept with that call, and the
                // promoted row checks that it was carried over.
                voip->handleServerICECandidate(ice("in-B", "candidate:b1"));
                EXPECT_EQ(banners, QStringList{QStringLiteral("in-B")});
                EXPECT_TRUE(alerts->shown.isEmpty()) << "no ringtone for a second call";
                EXPECT_EQ(voip->state().secondaryIncoming->displayName, QStringLiteral("Ann"));
                break;
            }
            case Step::offerC:
                voip->handleIncomingWebRTCOffer(offer(QStringLiteral("in-C")));
                break;
            case Step::quiet: {
                // The difference around each call is added up. The second silencing must add
                // nothing, so two of them give a total of 1.
                const int before = recordChanges;
                voip->quietSecondaryCall();
                quietChanges += recordChanges - before;
                ++quiets;
                break;
            }
            case Step::decline:
                run(voip->declineSecondaryCall());
                break;
            case Step::accept:
                run(voip->acceptSecondaryByEndingActive());
                break;
            case Step::endActive:
                run(voip->hangup());
                break;
            }
        }
        // Promotion and the hang-up requests may finish after the step has returned, so they get
        // some real time before the checks.
        waitUntil([] { return false; }, 50);
        voip->removeListener(listener);
        if (quiets > 0) {
            EXPECT_EQ(quietChanges, 1) << "silencing changes the record once";
        }
        const auto& record = voip->state().secondaryIncoming;
        EXPECT_EQ(record ? std::optional(record->callId) : std::nullopt, row.secondary);
        if (record) {
            EXPECT_EQ(record->isQuieted, row.quieted);
        }
        EXPECT_EQ(voip->state().status, row.status);
        EXPECT_EQ(voip->state().activeCallId, row.activeCallId);
        std::vector<std::string> hangups;
        for (const auto& r : service.requests()) {
            if (r.method == "POST" && r.path.ends_with("/hangup")) {
                // Cuts off the common path, so that the request to hang up in-B is listed as
                // "/in-B/hangup".
                hangups.push_back(r.path.substr(kCalls.size()));
            }
        }
        EXPECT_EQ(hangups, row.hangupPosts);
        EXPECT_EQ(alerts->chimes, row.chimes);
        if (row.status == S::ringing) {
            EXPECT_EQ(alerts->shown.size(), 1) << "a promoted call rings with the full alert";
            EXPECT_EQ(voip->bufferedServerIce().size(), 1u) << "its candidates carried over";
            // The full ring time from the promotion. The clock has not moved since then, so the
            // time-out fires at exactly 90000 ms.
            clock.advance(90000);
            waitUntil([] { return false; }, 20);
            EXPECT_EQ(voip->state().status, S::disconnected) << "and its own ring time-out";
        }
        if (row.activeCallId == QStringLiteral("in-B") && row.status == S::connected) {
            ASSERT_TRUE(peer());
            ASSERT_EQ(peer()->added.size(), 1u) << "the waiting call's candidate reached its peer";
            EXPECT_EQ(peer()->added[0].candidate, QStringLiteral("candidate:b1"));
        }
        // Must come before the hang-up. In the rows where in-B still waits, ending the active call
        // first would promote it and leave it ringing for the next row.
        voip->dismissSecondaryIfMatches(QStringLiteral("in-B"), std::nullopt);
        run(voip->hangup());
        ASSERT_EQ(voip->state().status, S::disconnected);
        ASSERT_FALSE(voip->state().secondaryIncoming);
    }
}

// A waiting call can be taken away by an event that names its call id or its bridge id. One match
// is enough, as the call with no id but the right bridge shows, and a pair in which neither
// matches leaves it waiting.
TEST_F(VoIPCallFlowTest, EventsDismissTheSecondCallByIdOrBridge) {
    placeConnectedCall();
    IncomingCallOffer b = offer(QStringLiteral("in-B"));
    b.bridgeId = QStringLiteral("br-B");
    voip->handleIncomingWebRTCOffer(b);
    voip->dismissSecondaryIfMatches(QStringLiteral("other"), QStringLiteral("br-other"));
    EXPECT_TRUE(voip->state().secondaryIncoming);
    voip->dismissSecondaryIfMatches(std::nullopt, QStringLiteral("br-B"));
    EXPECT_FALSE(voip->state().secondaryIncoming);
    // Counted since the start of the test, so it also shows that the event with the wrong ids did
    // not touch the banner.
    EXPECT_EQ(bannerDismissals, 1);
    EXPECT_EQ(voip->state().status, S::connected) << "the active call is left alone";
    EXPECT_EQ(posts("/in-B/hangup"), 0) << "nothing sent for a call another device handled";
    run(voip->hangup());
}

} // namespace
} // namespace velquin
