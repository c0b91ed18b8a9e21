/*
 * Drives a WebRTCCallService through whole calls against a scripted HTTP service and a fake media
 * engine. A test scripts the reply to the create request, starts or answers a call, feeds events
 * in through the callback slots, the budget broadcast or the fake peer, and checks requests,
 * states, breadcrumbs and log lines. The service takes over callback slots during a call, so the
 * fixture fills them beforehand and records what still reaches the application. Tests that need a
 * moment inside set-up stall the create reply, wait for the POST, act, and then release it.
 */
#include "core/calling/webrtc_call_service.h"

#include "core/api/api_client_endpoint_test_support.h"
#include "core/calling/fake_media_engine_test_support.h"
#include "core/logging/dev_log.h"
#include "tools/testing/json_member.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using namespace endpoint_testing;
using velquin::testing::FakeMediaEngine;
using velquin::testing::FakePeer;
using velquin::testing::waitUntil;

const std::string kCalls = "/api/v1/me/webrtc/calls";

// The clock at the start of every test: 2026-01-15 12:00 UTC.
std::string isoAfter(qint64 seconds) {
    // Counts from that fixed start, not from the clock's present reading, so a deadline shrinks
    // once a test advances the clock. For example, 300 gives 2026-01-15T12:05:00Z.
    return QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC)
        .addSecs(seconds)
        .toString(Qt::ISODate)
        .toStdString();
}

// Serves both as the budget part of an HTTP reply and, once a test adds "budget_event_type", as a
// budget event, so both carry the same fields.
Json budgetOf(const std::string& callId, qint64 maxSeconds, qint64 deadlineInSeconds) {
    return Json{{"call_id", callId},
                {"reservation_id", "r1"},
                {"reserved_credits", 10},
                {"max_duration_seconds", maxSeconds},
                {"deadline", isoAfter(deadlineInSeconds)}};
}

// With the defaults the 600 s maximum comes before the 900 s deadline, so a test that cares which
// limit wins passes its own figures.
Json callAnswer(const std::string& callId, qint64 maxSeconds = 600, qint64 deadlineInSeconds = 900) {
    Json answer = budgetOf(callId, maxSeconds, deadlineInSeconds);
    answer["sdp"] = "v=0\r\nremote\r\n";
    answer["sdp_type"] = "answer";
    return answer;
}

// Owns all that the service points to. The service gets raw pointers to callbacks and
// budgetEvents, so it must be gone before either of them.
class WebRTCCallServiceTest : public EndpointTest {
protected:
    void SetUp() override {
        EndpointTest::SetUp();
        // Timers move only when a test advances the clock.
        clock.setAutoAdvance(false);
        // An empty server list makes the service use its own fallback entry, which the outbound
        // test checks.
        service.on("GET", "/api/v1/me/webrtc/ice-servers",
                   ScriptedResponse::json(200, {{"ice_servers", Json::array()}}));
        // Hang-up, candidate and DTMF posts get an empty 200 from here, so tests script a reply
        // only where its content matters.
        service.onUnmatched(
            [](const fake::RecordedRequest&) { return ScriptedResponse::json(200, Json::object()); });
        // These stand for the application's handlers and must be in place before a call starts,
        // because the service passes on events that are not its own and puts the handlers back
        // afterwards. onCallConnected stays unset, so that giving back an empty slot is covered
        // too.
        callbacks.onServerIceCandidate = [this](const Json& e) { appIce.push_back(e); };
        callbacks.onCallEnded = [this](const Json& e) { appEnded.push_back(e); };
        callbacks.onCallRinging = [this](const Json& e) { appRinging.push_back(e); };
        media = std::make_unique<WebRTCCallService>(WebRTCCallService::Dependencies{
            .http = &api().httpClient(),
            .callbacks = &callbacks,
            .budgetEvents = &budgetEvents,
            .engine = engine,
            .breadcrumbs = CallBreadcrumbs(crumbsDir.filePath("crumbs.log")),
        });
        media->stateStream().listen([this](const WebRTCCallStateEvent& e) { states.push_back(e.state); });
        setLocalDevLogWriter([this](const LocalLogEntry& entry) { logLines << entry.line; });
    }
    void TearDown() override {
        // The writer captures this fixture, so it is removed before the fixture goes away.
        setLocalDevLogWriter({});
        // Destroyed here and not with the members, because its listener writes to states, which is
        // declared after media and would be destroyed before it.
        media.reset();
        waitUntil([] { return false; }, 50); // aborted requests end

        EndpointTest::TearDown();
    }

    // Scripts the create reply anew on each call, so a test can start a second call under another
    // id. The destination is a phone number, which matters for how the connected state is reached.
    QString startOk(const std::string& callId = "call-1") {
        service.on("POST", kCalls, ScriptedResponse::json(200, callAnswer(callId)));
        return run(media->startCall("+15550100", QStringLiteral("+15550199"), std::nullopt, std::nullopt));
    }

    // Keeps the order of arrival and repeated paths, so comparing the whole list also proves that
    // nothing else was sent.
    std::vector<std::string> sentPaths(const std::string& method = "POST") const {
        std::vector<std::string> paths;
        for (const auto& r : service.requests()) {
            if (r.method == method) {
                paths.push_back(r.path);
            }
        }
        return paths;
    }

    // Gives the messages without the first space-separated field of each line, so "T hangup
    // complete" becomes "hangup complete". A file that cannot be opened, as when nothing was
    // written, gives an empty list.
    QStringList crumbs() const {
        QFile f(crumbsDir.filePath("crumbs.log"));
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList messages;
        for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
            messages << line.section(' ', 1);
        }
        return messages;
    }

    QTemporaryDir crumbsDir;
    SSECallbacks callbacks;
    JsonBroadcast budgetEvents;
    // Shared with the service, so a test can reach the peers and streams that the service creates
    // through it.
    std::shared_ptr<FakeMediaEngine> engine = std::make_shared<FakeMediaEngine>();
    std::unique_ptr<WebRTCCallService> media;
    std::vector<WebRTCCallState> states;
    std::vector<Json> appIce, appEnded, appRinging;
    QStringList logLines;
};

TEST_F(WebRTCCallServiceTest, OutboundSetUpSignalsAndHoldsCandidatesUntilTheCallIdIsKnown) {
    // The answer is held so that candidates arrive while the call id is unknown.
    service.on("POST", kCalls,
               ScriptedResponse{.status = 200, .body = callAnswer("call-1").dump(), .stall = true});
    // Stays empty until startCall has returned, so it doubles as the sign that set-up is over.
    std::optional<QString> result;
    // The coroutine gets its pointers as parameters, not captures: parameters are copied into its
    // frame, while the lambda object is gone at the end of this statement, long before the
    // coroutine resumes.
    detach([](WebRTCCallService* m, std::optional<QString>* out) -> QCoro::Task<void> {
        const QString destination = QStringLiteral("+15550100");
        auto task = m->startCall(destination, QStringLiteral("+15550199"), std::nullopt, std::nullopt);
        *out = co_await task;
    }(media.get(), &result));
    // Once the POST has arrived, the peer exists and the service is waiting for an answer that
    // will carry the call id. The candidates below fall into that gap.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kCalls) == 1; }));
    auto peer = engine->lastPeer();
    ASSERT_TRUE(peer);
    peer->emitCandidate("candidate:1 1 udp 1 192.0.2.1 5000 typ host", 0);
    // Neither event can be matched yet, since the service does not know its own id. Both are held
    // and sorted once the answer names call-1.
    callbacks.onServerIceCandidate(
        Json{{"call_id", "call-1"}, {"candidate", "c-early"}, {"sdp_mline_index", 0}});
    callbacks.onServerIceCandidate(Json{{"call_id", "call-other"}, {"candidate", "c-other"}});
    EXPECT_TRUE(sentPaths().size() == 1) << "no local candidate is sent before the call id is known";
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));

    EXPECT_EQ(*result, QStringLiteral("call-1"));
    EXPECT_EQ(states.front(), WebRTCCallState::connecting);
    // The fallback STUN entry stands in for an empty list.
    ASSERT_EQ(peer->configuration.iceServers.size(), 1u);
    EXPECT_TRUE(peer->configuration.iceServers[0].urls[0].startsWith("stun:"));
    const auto create = service.requests("POST", kCalls).at(0);
    EXPECT_EQ(create.json()["destination"], "+15550100");
    EXPECT_EQ(create.json()["caller_id"], "+15550199");
    EXPECT_EQ(create.json()["sdp_type"], "offer");
    EXPECT_TRUE(create.header("idempotency-key").has_value());
    EXPECT_EQ(peer->remote->sdp, QStringLiteral("v=0\r\nremote\r\n"));
    // The early server candidate of this call is added; the other call's goes to the app.
    ASSERT_EQ(peer->added.size(), 1u);
    EXPECT_EQ(peer->added[0].candidate, QStringLiteral("c-early"));
    ASSERT_EQ(appIce.size(), 1u);
    EXPECT_EQ(appIce[0]["candidate"], "c-other");
    // Waited for, because the held local candidate may go out after startCall has already
    // returned.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kCalls + "/call-1/ice") == 1; }));
    EXPECT_EQ(service.requests("POST", kCalls + "/call-1/ice")[0].json()["sdp_mline_index"], 0);

    // A phone call's peer connection reaching connected does not publish connected.
    peer->emitState(PeerConnectionState::connected);
    EXPECT_NE(states.back(), WebRTCCallState::connected);
    // For a phone call, the server's event is what publishes connected.
    callbacks.onCallConnected(Json{{"call_id", "call-1"}});
    EXPECT_EQ(states.back(), WebRTCCallState::connected);
}

TEST_F(WebRTCCallServiceTest, HandlersMatchTheirCallAndAreGivenBackAfterTheCall) {
    startOk();
    auto peer = engine->lastPeer();
    callbacks.onCallRinging(Json{{"call_id", "call-1"}});
    EXPECT_EQ(states.back(), WebRTCCallState::ringing);
    EXPECT_TRUE(appRinging.empty());

    // Events of other calls, and an end that names the call only by "call_id",
    // reach the handlers that were in force before.
    struct Row {
        const char* name;
        // A pointer to the slot, not a copy of its handler, so each row calls whatever the service
        // has in force at that moment.
        SSECallbacks::PayloadSlot SSECallbacks::*slot;
        Json event;
        std::vector<Json>* app;
    } rows[] = {
        {"second call's candidate", &SSECallbacks::onServerIceCandidate,
         Json{{"call_id", "call-2"}, {"candidate", "x"}}, &appIce},
        {"another call's end", &SSECallbacks::onCallEnded, Json{{"call_session_id", "call-2"}}, &appEnded},
        {"end by call_id only", &SSECallbacks::onCallEnded, Json{{"call_id", "call-1"}}, &appEnded},
        {"another call ringing", &SSECallbacks::onCallRinging, Json{{"call_id", "call-2"}}, &appRinging},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The count must rise by exactly one, which catches both a swallowed event and one
        // delivered twice.
        const size_t before = row.app->size();
        (callbacks.*row.slot)(row.event);
        ASSERT_EQ(row.app->size(), before + 1);
        EXPECT_EQ(row.app->back(), row.event);
    }
    // The row with "call_id" only named this very call, yet it must not end it: an end event is
    // matched by "call_session_id".
    EXPECT_TRUE(media->currentCall());
    EXPECT_TRUE(peer->added.empty());

    // The disconnected state is published before this call returns, while closing the peer goes on
    // afterwards, hence the wait below.
    callbacks.onCallEnded(Json{{"call_session_id", "call-1"}});
    EXPECT_EQ(states.back(), WebRTCCallState::disconnected);
    ASSERT_TRUE(waitUntil([&] { return !media->currentCall() && peer->disposed; }));
    // Given back: the application's handlers see the next call's events again.
    const size_t iceBefore = appIce.size();
    callbacks.onServerIceCandidate(Json{{"call_id", "call-9"}});
    callbacks.onCallEnded(Json{{"call_session_id", "call-9"}});
    EXPECT_EQ(appIce.size(), iceBefore + 1);
    EXPECT_EQ(appEnded.back()["call_session_id"], "call-9");
    EXPECT_FALSE(callbacks.onCallConnected) << "nothing was in force for call_connected";
}

// Follows an ordinary hang-up to its end: one notice to the server, media released, and a
// breadcrumb trail that opens and closes with the hang-up.
TEST_F(WebRTCCallServiceTest, HangUpSendsOneNoticeAndWritesBreadcrumbs) {
    startOk();
    auto peer = engine->lastPeer();
    auto track = engine->streams.back()->track();
    run(media->hangup());
    run(media->hangup()); // no call: nothing more
    EXPECT_EQ(service.count("POST", kCalls + "/call-1/hangup"), 1);
    EXPECT_TRUE(peer->closed && peer->disposed && track->stopped);
    EXPECT_EQ(states.back(), WebRTCCallState::disconnected);
    // The budget can still be read after its call has ended, and then carries the reason it
    // stopped.
    EXPECT_EQ(media->currentBudget()->stopReason, QStringLiteral("connection_closed"));
    const QStringList lines = crumbs();
    ASSERT_FALSE(lines.isEmpty());
    // As the first line in the file belongs to the hang-up, this also shows that setting up the
    // call left no breadcrumb.
    EXPECT_EQ(lines.front(), QStringLiteral("hangup start callId=call-1 useNative=false"));
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "cleanup start hasCall=true hasStream=true hasPeerConnection=true nativeLoopback=false")));
    EXPECT_EQ(lines.back(), QStringLiteral("hangup complete"));
    // The file is the user's own and only appended to.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(crumbsDir.filePath("crumbs.log")).constData(), &st), 0);
    // The mask keeps the group and other permission bits. Mode 0600 gives 0, while 0644 would give
    // 044 and fail.
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(WebRTCCallServiceTest, BreadcrumbsNeverFollowALink) {
    QFile target(crumbsDir.filePath("target"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    const QString link = crumbsDir.filePath("link.log");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(target.fileName()).constData(), QFile::encodeName(link).constData()), 0);
    // Writing through a symbolic link must leave its target untouched, so the target's size stays
    // 0. No exception may escape either, as it would fail the test.
    CallBreadcrumbs(link).write(QStringLiteral("x"));
    EXPECT_EQ(QFileInfo(target.fileName()).size(), 0);
    EXPECT_TRUE(CallBreadcrumbs::defaultPath().endsWith("/velquin_webrtc_breadcrumbs.log"));
    // The user's own data folder, never the shared temporary one.
    EXPECT_EQ(QFileInfo(CallBreadcrumbs::defaultPath()).absolutePath(),
              QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    EXPECT_NE(QFileInfo(CallBreadcrumbs::defaultPath()).absolutePath(), QDir::tempPath());
}

TEST_F(WebRTCCallServiceTest, HangUpDuringSetUpEndsItAndNotifiesOnceTheIdIsKnown) {
    service.on("POST", kCalls,
               ScriptedResponse{.status = 200, .body = callAnswer("call-1").dump(), .stall = true});
    // Carries the exception out of the detached coroutine, so that the test body can check its
    // type and text.
    std::exception_ptr failure;
    bool done = false;
    detach([](WebRTCCallService* m, std::exception_ptr* f, bool* d) -> QCoro::Task<void> {
        try {
            auto task = m->startCall(QStringLiteral("ai"), std::nullopt, std::nullopt, std::nullopt);
            co_await task;
        } catch (...) {
            *f = std::current_exception();
        }
        *d = true;
    }(media.get(), &failure, &done));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kCalls) == 1; }));
    // Returns while the create reply is still held, so hanging up does not wait for set-up. The
    // server can be told only later, when the released reply brings the id.
    run(media->hangup());
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(failure);
    // Only CallStateError is caught. An exception of another type leaves the test body and fails
    // the test.
    try {
        std::rethrow_exception(failure);
    } catch (const CallStateError& e) {
        EXPECT_STREQ(e.what(), "Call ended before setup completed");
    }
    // The server has created the call although the client gave up on it, so it still needs a
    // hang-up notice or the call would stay open there.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kCalls + "/call-1/hangup") == 1; }));
    EXPECT_FALSE(media->isStartingCall());
    EXPECT_FALSE(media->currentCall());
}

TEST_F(WebRTCCallServiceTest, SecondSetUpIsRefusedWithoutAnyRequest) {
    startOk();
    // Forgets the first call's requests, so that the empty list below proves both refusals came
    // before any traffic, including the fetch of ICE servers.
    service.clearRequests();
    EXPECT_THROW(run(media->startCall("ai", std::nullopt, std::nullopt, std::nullopt)), CallStateError);
    EXPECT_THROW(run(media->answerIncomingCall("call-2", Json::array(), "v=0")), CallStateError);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(media->currentCall()->callId, QStringLiteral("call-1"));
}

// Call ids become part of request paths, so a bad one must be refused before a path is built:
// "../me" would otherwise lead out of the calls path. The id is checked both when the server
// supplies it and when an incoming call brings it.
TEST_F(WebRTCCallServiceTest, BadCallIdsSendNothing) {
    const std::string tooLong(257, 'a');
    for (const std::string& bad :
         {std::string("../me"), std::string("a b"), std::string("x/y"), tooLong, std::string("")}) {
        SCOPED_TRACE(bad);
        service.clearRequests();
        service.on("POST", kCalls, ScriptedResponse::json(200, callAnswer(bad)));
        EXPECT_ANY_THROW(run(media->startCall("ai", std::nullopt, std::nullopt, std::nullopt)));
        // The create request has to go out, since only its reply brings the bad id. Nothing may
        // follow it, not even a hang-up notice, because that would need the id in its path.
        EXPECT_EQ(sentPaths(), std::vector<std::string>{kCalls}) << "no hang-up, candidate or other request";

        service.clearRequests();
        // Here the id is known from the start, so not a single request is allowed. Each refusal
        // must also leave the service idle, or the next round's startCall would be refused before
        // sending its POST.
        EXPECT_ANY_THROW(run(media->answerIncomingCall(QString::fromStdString(bad), Json::array(), "v=0")));
        EXPECT_TRUE(service.requests().empty());
    }
    EXPECT_TRUE(isValidCallId(QStringLiteral("CA_1.2:3-x")));
}

TEST_F(WebRTCCallServiceTest, AnswerDrainsLocalCandidatesAndMasksTheIcePassword) {
    // This reply has no budget fields, which is why no budget is in force later. Its SDP also
    // differs from the one passed in below, so the check on the remote description shows that the
    // passed one is used.
    service.on("GET", kCalls + "/in-1/offer",
               ScriptedResponse::json(200, Json{{"call_id", "in-1"}, {"sdp_type", "offer"}, {"sdp", "v=0"}}));
    bool answered = false;
    detach([](WebRTCCallService* m, bool* a) -> QCoro::Task<void> {
        Json servers = Json::array({Json{{"urls", "stun:192.0.2.9:3478"}}});
        auto task = m->answerIncomingCall(QStringLiteral("in-1"), servers, QStringLiteral("v=0\r\noffer"));
        co_await task;
        *a = true;
    }(media.get(), &answered));
    ASSERT_TRUE(waitUntil([&] { return engine->lastPeer() != nullptr; }));
    // Emitted as soon as the peer exists, while answering is still under way. It must be kept and
    // posted to the call's ice path, not lost.
    engine->lastPeer()->emitCandidate("candidate:early", 0);
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    auto peer = engine->lastPeer();
    // The servers handed in with the call are used, and "urls" given as a single string becomes a
    // list of one.
    EXPECT_EQ(peer->configuration.iceServers.at(0).urls, QStringList{"stun:192.0.2.9:3478"});
    EXPECT_EQ(peer->remote->sdp, QStringLiteral("v=0\r\noffer"));
    const auto answer = service.requests("POST", kCalls + "/in-1/answer").at(0).json();
    EXPECT_EQ(jsonMember(answer, "sdp_type"), "answer");
    // The server must get the real password for the connection to work. Only the log line has it
    // replaced by ***.
    EXPECT_NE(jsonMember(answer, "sdp").get<std::string>().find("a=ice-pwd:secretpwd"), std::string::npos);
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kCalls + "/in-1/ice") == 1; }));
    EXPECT_FALSE(logLines.join('\n').contains("secretpwd"));
    EXPECT_TRUE(logLines.join('\n').contains("a=ice-pwd:***"));
    EXPECT_FALSE(media->currentBudget()) << "an offer without a budget runs without one";
    // Candidates buffered before the answer are applied now.
    media->addServerICECandidate(Json{{"call_id", "in-1"}, {"candidate", "c1"}, {"sdp_mid", "0"}});
    ASSERT_EQ(peer->added.size(), 1u);
    EXPECT_EQ(peer->added[0].sdpMid, QStringLiteral("0"));
}

TEST_F(WebRTCCallServiceTest, HungCloseIsKeptForRetryAndBlocksTheNextCall) {
    startOk();
    auto peer = engine->lastPeer();
    // Makes the peer's close wait until this completion is finished, like a media stack that does
    // not respond.
    peer->closeHang = std::make_shared<Completion>();
    bool hungUp = false;
    detach([](WebRTCCallService* m, bool* h) -> QCoro::Task<void> {
        auto task = m->hangup();
        co_await task;
        *h = true;
    }(media.get(), &hungUp));
    ASSERT_TRUE(waitUntil([&] { return peer->closeCalls == 1; }));
    EXPECT_FALSE(hungUp);
    // Pins the time limit of a close step to exactly 3000 ms: at 2999 the hang-up still waits, and
    // one more millisecond lets it go on.
    clock.advance(2999);
    EXPECT_FALSE(hungUp);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return hungUp; }));
    EXPECT_TRUE(logLines.join('\n').contains("WebRTC close peer unconfirmed: timed out"));
    EXPECT_TRUE(peer->disposed) << "the steps after a hung one still run";
    // The unconfirmed close stays on record. While it does, startCall throws, so a new call cannot
    // begin beside a connection that may still be open.
    EXPECT_EQ(media->pendingCleanupSteps(), 1);
    EXPECT_EQ(service.count("POST", kCalls + "/call-1/hangup"), 1);
    EXPECT_THROW(run(media->startCall("ai", std::nullopt, std::nullopt, std::nullopt)), CallStateError);

    // A hang-up without a call retries the close; once it succeeds calls may start again.
    peer->closeHang->finish();
    peer->closeHang.reset();
    run(media->hangup());
    EXPECT_EQ(peer->closeCalls, 2);
    EXPECT_EQ(media->pendingCleanupSteps(), 0);
    EXPECT_EQ(startOk("call-2"), QStringLiteral("call-2"));
}

// Answering fails at microphone capture, after the offer has supplied a budget but before there is
// a stream or peer. Cleanup must cope with the missing parts and still do the rest.
TEST_F(WebRTCCallServiceTest, CleanupWithoutPeerStopsTheBudgetAndPublishesSilence) {
    std::vector<AudioLevels> levels;
    media->audioLevelsStream().listen([&](const AudioLevels& l) { levels.push_back(l); });
    engine->failCapture = true;
    service.on("GET", kCalls + "/in-1/offer", ScriptedResponse::json(200, [] {
                   Json offer = budgetOf("in-1", 60, 300);
                   offer["sdp_type"] = "offer";
                   return offer;
               }()));
    EXPECT_THROW(run(media->answerIncomingCall("in-1", Json::array(), "v=0")), std::runtime_error);
    EXPECT_EQ(media->currentBudget()->stopReason, QStringLiteral("connection_closed"));
    ASSERT_FALSE(levels.empty());
    // Default levels come last, so a level meter does not freeze on an old value.
    EXPECT_EQ(levels.back(), AudioLevels{});
    EXPECT_TRUE(crumbs().contains(QStringLiteral(
        "cleanup start hasCall=false hasStream=false hasPeerConnection=false nativeLoopback=false")));
    EXPECT_EQ(crumbs().back(), QStringLiteral("cleanup complete"));
    EXPECT_EQ(states.back(), WebRTCCallState::disconnected);
    // The server is told even though no call was ever recorded locally, since the incoming id is
    // known from the arguments.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kCalls + "/in-1/hangup") == 1; }));
}

TEST_F(WebRTCCallServiceTest, StateListenerFiltersBySetUpGeneration) {
    startOk();
    // Uses up one set-up first, so the next call has a different generation and an old peer is
    // there to send a late state.
    run(media->hangup());
    // A listener subscribed before the call keeps only that set-up's states,
    // including a connected published before startCall returns.
    quint64 generation = 0;
    std::vector<WebRTCCallState> mine;
    media->stateStream().listen([&](const WebRTCCallStateEvent& e) {
        if (generation && e.generation == generation) {
            mine.push_back(e.state);
        }
    });
    service.on("POST", kCalls, ScriptedResponse::json(200, callAnswer("call-2")));
    // The last argument hands over the generation before the first state is published. Otherwise
    // the listener would still hold 0 and miss connecting.
    run(media->startCall("ai", std::nullopt, std::nullopt, std::nullopt, [&](quint64 g) { generation = g; }));
    // An "ai" call has its peer's connected state published directly, unlike a phone call, which
    // waits for the server's event.
    engine->lastPeer()->emitState(PeerConnectionState::connected);
    engine->peers.front()->emitState(PeerConnectionState::failed); // the old call's peer: ignored
    EXPECT_EQ(mine, (std::vector<WebRTCCallState>{WebRTCCallState::connecting, WebRTCCallState::connected}));
}

TEST_F(WebRTCCallServiceTest, MuteDtmfAndOutputDevice) {
    run(media->sendDTMF("1"));
    EXPECT_TRUE(service.requests().empty()) << "no call, no digits";
    // With no call in progress the choice is remembered and applied to the next call's peer.
    // During a call it reaches the current peer at once.
    media->setOutputDevice(QStringLiteral("sink-2"));
    startOk();
    auto peer = engine->lastPeer();
    EXPECT_EQ(peer->outputDevice, QStringLiteral("sink-2"));
    media->setOutputDevice(QStringLiteral("sink-3"));
    EXPECT_EQ(peer->outputDevice, QStringLiteral("sink-3"));
    // Muting disables the track and unmuting enables it again, so the same capture stays in use
    // and no device is reopened.
    media->setMicrophoneMuted(true);
    EXPECT_FALSE(engine->streams.back()->track()->enabled());
    media->setMicrophoneMuted(false);
    EXPECT_TRUE(engine->streams.back()->track()->enabled());
    run(media->sendDTMF("12#"));
    EXPECT_EQ(service.requests("POST", kCalls + "/call-1/dtmf").at(0).json(), (Json{{"digits", "12#"}}));
}

TEST_F(WebRTCCallServiceTest, InputSwapBeforeACallOnlyRecordsTheWish) {
    // No capture starts here. The wish takes effect when the next call opens its microphone.
    run(media->swapInputDevice(QStringLiteral("mic-2"), false, false));
    EXPECT_EQ(media->preferredInputDeviceId(), QStringLiteral("mic-2"));
    startOk();
    EXPECT_EQ(engine->selectedInput, QStringLiteral("mic-2"));
    // A swap during a muted call keeps the new track silent.
    run(media->swapInputDevice(QStringLiteral("mic-3"), false, true));
    auto peer = engine->lastPeer();
    // The existing peer gets the new track, so the call goes on over the same connection. The old
    // stream is disposed, and the call must point to the new one, or later muting would act on a
    // dead track.
    EXPECT_EQ(peer->senderTrack, engine->streams.back()->track());
    EXPECT_FALSE(engine->streams.back()->track()->enabled());
    EXPECT_TRUE(engine->streams.front()->disposed);
    EXPECT_EQ(media->currentCall()->stream, engine->streams.back());
}

// The cut-off of a live budget: install time plus the smaller of the deadline's
// remaining time and the maximum duration, also after an event changes either.
TEST_F(WebRTCCallServiceTest, BudgetCutoffArithmetic) {
    struct Row {
        const char* name;
        qint64 maxSeconds;
        qint64 deadlineSeconds;
        std::optional<std::pair<qint64, qint64>> event; // new max, new deadline
        qint64 expectedCutoffSeconds;
    } rows[] = {
        {"maximum first", 60, 300, std::nullopt, 60},
        {"deadline first", 600, 300, std::nullopt, 300},
        {"deadline 20 s earlier moves a deadline cut-off", 600, 300, std::pair<qint64, qint64>{600, 280},
         280},
        {"deadline 20 s earlier leaves a maximum cut-off", 60, 300, std::pair<qint64, qint64>{60, 280}, 60},
        {"lower maximum", 60, 300, std::pair<qint64, qint64>{30, 300}, 30},
        {"deadline below the maximum", 60, 300, std::pair<qint64, qint64>{60, 45}, 45},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh id for each row keeps a budget event from matching an earlier call.
        const std::string id = "b-" + std::to_string(++n);
        service.on("POST", kCalls,
                   ScriptedResponse::json(200, callAnswer(id, row.maxSeconds, row.deadlineSeconds)));
        run(media->startCall("ai", std::nullopt, std::nullopt, std::nullopt));
        // The clock stands still during the whole test, so this equals the moment the budget was
        // installed, and deadlines counted from the test's start are still that many seconds away
        // in every row.
        const qint64 installed = clock.elapsedMs();
        if (row.event) {
            Json event = budgetOf(id, row.event->first, row.event->second);
            event["budget_event_type"] = "budget_warning";
            budgetEvents.add(event);
        }
        // An event replaces both limits and the smaller one is taken again. In the last row the
        // maximum of 60 s first wins over 300 s, then the deadline drops to 45 s, so the cut-off
        // is 45000 ms after installation.
        EXPECT_EQ(*media->budgetCutoffAt() - installed, row.expectedCutoffSeconds * 1000);
        // Ends the call, since the next row's startCall would be refused while one is active.
        run(media->hangup());
    }
}

TEST_F(WebRTCCallServiceTest, BudgetExpiryEndsTheCallAndNotifiesOnceAfterCleanup) {
    service.on("POST", kCalls, ScriptedResponse::json(200, callAnswer("call-1", 60, 300)));
    run(media->startCall("ai", std::nullopt, std::nullopt, std::nullopt));
    auto peer = engine->lastPeer();
    // The maximum of 60 s comes before the 300 s deadline, so the call must live through 59999 ms
    // and end at 60000.
    clock.advance(59999);
    EXPECT_TRUE(media->currentCall());
    clock.advance(1);
    EXPECT_EQ(states.back(), WebRTCCallState::disconnected);
    EXPECT_EQ(media->currentBudget()->stopReason, QStringLiteral("budget_expired"));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kCalls + "/call-1/hangup") == 1; }));
    EXPECT_TRUE(peer->closed);
    // The condition is never true, so this simply lets time pass in which a second notice would
    // show up.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(service.count("POST", kCalls + "/call-1/hangup"), 1);
}

TEST_F(WebRTCCallServiceTest, BudgetEventsHeldDuringSetUpAndStopsWithoutNotice) {
    service.on("POST", kCalls,
               ScriptedResponse{.status = 200, .body = callAnswer("call-1", 600, 900).dump(), .stall = true});
    bool done = false;
    detach([](WebRTCCallService* m, bool* d) -> QCoro::Task<void> {
        auto task = m->startCall(QStringLiteral("ai"), std::nullopt, std::nullopt, std::nullopt);
        co_await task;
        *d = true;
    }(media.get(), &done));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kCalls) == 1; }));
    // Both warnings arrive before the call id is known. After the answer, which allows 600 s, only
    // the one for call-1 is applied and gives 120. Had the other been taken too, the maximum would
    // be 30.
    Json warning = budgetOf("call-1", 120, 900);
    warning["budget_event_type"] = "budget_warning";
    Json other = budgetOf("call-x", 30, 900);
    other["budget_event_type"] = "budget_warning";
    budgetEvents.add(warning);
    budgetEvents.add(other);
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(media->currentBudget()->maxDurationSeconds, 120);

    budgetEvents.add(Json{{"call_id", "call-1"},
                          {"stop_reason", "credits_exhausted"},
                          {"budget_event_type", "budget_stopped"}});
    EXPECT_EQ(states.back(), WebRTCCallState::disconnected);
    ASSERT_TRUE(waitUntil([&] { return !media->currentCall(); }));
    // The reason sent by the server survives cleanup and is not replaced by "connection_closed".
    EXPECT_EQ(media->currentBudget()->stopReason, QStringLiteral("credits_exhausted"));
    waitUntil([] { return false; }, 100);
    // The server stopped this call itself, so no hang-up notice goes back to it, unlike when the
    // client's own budget timer runs out.
    EXPECT_EQ(service.count("POST", kCalls + "/call-1/hangup"), 0);
}

} // namespace
} // namespace velquin

namespace velquin {
namespace {

// Starts an "inbound_agent_test" call, which needs both a signed-in user and an agent id. If
// either is missing, the call fails without any request.
TEST_F(WebRTCCallServiceTest, ReceptionistPreviewCallNeedsAUserAndAnAgent) {
    struct Row {
        const char* name;
        std::optional<QString> userId;
        std::optional<QString> agentId;
        bool sent;
    } rows[] = {
        {"no signed-in user", std::nullopt, QStringLiteral("ag_1"), false},
        {"no agent", QStringLiteral("u1"), std::nullopt, false},
        {"user and agent", QStringLiteral("u1"), QStringLiteral("ag_1"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The old service goes first, because the assignment below would build the new one while
        // the old still exists, and both would share the same callbacks and budget events.
        media.reset();
        const auto userId = row.userId;
        media = std::make_unique<WebRTCCallService>(WebRTCCallService::Dependencies{
            .http = &api().httpClient(),
            .callbacks = &callbacks,
            .budgetEvents = &budgetEvents,
            .engine = engine,
            .breadcrumbs = CallBreadcrumbs(crumbsDir.filePath("crumbs.log")),
            .signedInUserId = [userId]() -> QCoro::Task<std::optional<QString>> { co_return userId; },
        });
        states.clear();
        // Each service has its own state stream, so the fixture's subscription from SetUp does not
        // cover this one.
        media->stateStream().listen([this](const WebRTCCallStateEvent& e) { states.push_back(e.state); });
        service.clearRequests();
        service.on("POST", kCalls, ScriptedResponse::json(200, callAnswer("call-p")));
        if (!row.sent) {
            EXPECT_ANY_THROW(run(media->startCall("inbound_agent_test", QStringLiteral("+15550199"),
                                                  row.agentId, std::nullopt)));
            EXPECT_TRUE(service.requests().empty());
            // The refusal comes after connecting was published, so disconnected must follow, or
            // listeners would wait on a call that never starts.
            EXPECT_EQ(states, (std::vector<WebRTCCallState>{WebRTCCallState::connecting,
                                                            WebRTCCallState::disconnected}));
            continue;
        }
        run(media->startCall("inbound_agent_test", QStringLiteral("+15550199"), row.agentId, std::nullopt));
        const auto create = service.requests("POST", kCalls).at(0);
        EXPECT_EQ(create.json()["inbound_agent_id"], "ag_1");
        // The caller number passed in is left out of this kind of call, and the agent id is sent
        // instead.
        EXPECT_FALSE(create.json().contains("caller_id"));
        // A missing header counts as an empty string of size 0, so this fails cleanly and does not
        // read an absent value.
        EXPECT_EQ(create.header("idempotency-key").value_or("").size(), 36u);
        run(media->hangup());
    }
}

} // namespace
} // namespace velquin
