/*
 * Drives SSEService against a fake HTTP service and a hand-moved clock, and checks its requests,
 * state, log lines and dispatched events. A test scripts the answer for the stream path first,
 * then connects, waits in real time for socket traffic, and fires reconnect, health and watchdog
 * timers by advancing the clock. The captured log shows which reconnect delay was chosen; the
 * recorded requests show which token and resume id went out. A reconnect takes whatever answer is
 * scripted at that moment, so a new answer has to be in place before the clock moves.
 */
#include "core/services/sse_service.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/logging/dev_log.h"
#include "core/logging/telemetry_auth.h"
#include "core/providers/app_providers.h"
#include "core/services/device_id_manager.h"
#include "core/storage/preferences.h"
#include "core/utils/clock.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <map>

namespace velquin {
namespace {

using fake::FakeService;
using fake::ScriptedResponse;
using velquin::testing::waitUntil;

const std::string kStream = "/api/v1/me/events/stream";

// gtest builds a new fixture for each test, so the log, the refresh counter and the service start
// fresh. Session presence and the log writer outlive a fixture, which is why they are set and
// reset by hand.
class SSEServiceTest : public velquin::testing::ServiceTest {
protected:
    std::shared_ptr<SSEService> sse;
    // Grows through the whole test and is never cleared. A line that can occur twice has to be
    // counted, because a plain search would already find the first one.
    std::vector<LocalLogEntry> logs;
    int refreshes = 0;

    void SetUp() override {
        TelemetryAuthBoundary::clear();
        SessionPresence::instance().resetForTests();
        // The writer captures the fixture, so TearDown has to replace it before the fixture goes
        // away. Entries of other loggers are left out, which lets a test assert that the log is
        // empty.
        setLocalDevLogWriter([this](const LocalLogEntry& e) {
            if (e.loggerName == QLatin1String("SSE")) {
                logs.push_back(e);
            }
        });
        createContainer();
        storeSession();
        // Stored before the service exists, so that the device_id it sends can be compared with a
        // known value.
        secure->values.insert(DeviceIdManager::storageKey, QStringLiteral("dev-1"));
        sse = std::make_shared<SSEService>(*container, container->read(notificationDeliveryProvider));
    }
    // The stream is closed and the service object dropped before held answers are released, so a
    // late answer finds no client to act on it.
    void TearDown() override {
        sse->disconnect();
        sse.reset();
        service.releaseStalled();
        setLocalDevLogWriter({});
        SessionPresence::instance().resetForTests();
    }

    // Gives false when the state does not come in time, so callers wrap it in ASSERT_TRUE.
    bool waitState(SSEConnectionState state) {
        return waitUntil([&] { return sse->state() == state; });
    }
    // Passes with n requests or more. A test that means exactly n also compares requests().
    bool waitRequests(int n) {
        return waitUntil([&] { return service.count("GET", kStream) >= n; });
    }
    int requests() const { return service.count("GET", kStream); }
    // Counts from zero: request(0) is the first connect and request(1) the first reconnect.
    fake::RecordedRequest request(int i) const { return service.requests("GET", kStream).at(i); }

    bool logged(const QString& line) const {
        // Compares the whole line, and a match from any earlier moment of the test counts.
        return std::any_of(logs.begin(), logs.end(), [&](const LocalLogEntry& e) { return e.line == line; });
    }
    bool waitLogged(const QString& line) {
        return waitUntil([&] { return logged(line); });
    }
    // The service's log so far, for a failure's message.
    std::string logText() const {
        QStringList lines;
        for (const LocalLogEntry& e : logs) {
            lines << e.line;
        }
        return lines.join(QStringLiteral(" | ")).toStdString();
    }
    // Has to equal the service's log line to the letter: backoffLine(4, 3) is "SSE scheduling
    // reconnect in 4s (attempt 3)".
    static QString backoffLine(int seconds, int attempt) {
        return QStringLiteral("SSE scheduling reconnect in %1s (attempt %2)").arg(seconds).arg(attempt);
    }
    // Lets real-time socket traffic settle when the point is that nothing happens.
    static void settle(int realMs = 150) {
        // Measures real time, as the test clock stands still here. Events are processed meanwhile,
        // so an unwanted request or event gets its chance to show before the caller checks for it.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < realMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    // The service ends the stream: the reconnect a second later asks to resume after id.
    void expectTheReconnectResumesAfter(fake::EventStream& stream, const std::string& id) {
        // Needs a test with one request so far and no earlier "1s (attempt 1)" line. With such a
        // line the wait would pass at once and the clock could move before the reconnect is
        // scheduled. A failed ASSERT in here leaves only this helper, not the calling test.
        stream.close();
        ASSERT_TRUE(waitLogged(backoffLine(1, 1)));
        clock.advance(1000);
        ASSERT_TRUE(waitState(SSEConnectionState::connected));
        EXPECT_EQ(request(1).queryValue("last_event_id"), id);
        // Gives wrongly repeated events time to arrive before the caller counts its jobs.
        settle();
    }
    void refreshAnswers(bool value, std::function<void()> effect = {}) {
        // The effect runs before the answer is returned, so a token it stores is already there
        // when the service goes on. The body has no co_await, so it runs to its end without
        // suspending. Calling the helper again replaces the callback but keeps the count in
        // refreshes.
        sse->callbacks().onAuthRefresh = [this, value, effect]() -> QCoro::Task<bool> {
            ++refreshes;
            if (effect) {
                effect();
            }
            co_return value;
        };
    }
};

TEST_F(SSEServiceTest, OpensThePlainStreamRequestAndDispatchesItsEvents) {
    auto stream = service.onEventStream(kStream);
    std::vector<Json> jobs;
    sse->callbacks().onJobStatus = [&](const Json& p) { jobs.push_back(p); };
    sse->connect();
    ASSERT_TRUE(waitState(SSEConnectionState::connected));
    // The stream is tied to the user of the session stored in SetUp.
    EXPECT_EQ(sse->streamOwner(), QStringLiteral("u1"));
    const auto sent = request(0);
    EXPECT_EQ(sent.queryValue("device_id"), "dev-1");
    EXPECT_EQ(sent.queryValue("context"), "app");
    EXPECT_EQ(sent.queryValue("checks_banners"), "1");
    // Nothing has been received yet, so the parameter must be absent, not present and empty.
    EXPECT_FALSE(sent.queryValue("last_event_id").has_value());
    EXPECT_EQ(sent.header("authorization"), "Bearer tok-1");
    EXPECT_EQ(sent.header("accept"), "text/event-stream");
    EXPECT_EQ(sent.header("cache-control"), "no-cache");
    EXPECT_FALSE(sent.header("x-client-platform").has_value()) << "not the API client";
    EXPECT_TRUE(logged(QStringLiteral("SSE connected successfully")));

    // One event cut at awkward places: between the CR and LF of a line end, inside the JSON, and
    // between the two bytes C3 A9 of one character. A parser that treated each read as complete
    // would see an extra blank line or two broken characters.
    stream->send("event: job_status\r");
    stream->send("\nid: 5\ndata: {\"data\":{\"job\":");
    stream->send("\"j\xC3");
    stream->send("\xA9\"}}\n\n");
    ASSERT_TRUE(waitUntil([&] { return jobs.size() == 1; }));
    // The callback gets the inner "data" object, not the whole payload around it.
    EXPECT_EQ(jobs[0], (Json{{"job", "j\xC3\xA9"}}));
    EXPECT_EQ(sse->lastEventId(), QStringLiteral("5"));

    // A second connect on a live stream only logs; the request count stays at one.
    sse->connect();
    EXPECT_TRUE(logged(QStringLiteral("SSE already connected or connecting")));
    EXPECT_EQ(requests(), 1);

    // Lost between its id and its end: event 6 was never delivered.
    stream->send("event: job_status\nid: 6\ndata: {\"data\":{}}\n");
    // Event 6 has its id and data but lacks the blank line that completes an event. Taking over
    // its id here would make the reconnect skip an event that no callback ever saw, so the resume
    // id has to stay at 5.
    stream->close();
    ASSERT_TRUE(waitState(SSEConnectionState::reconnecting));
    EXPECT_TRUE(logged(QStringLiteral("SSE stream ended")));
    EXPECT_TRUE(logged(backoffLine(1, 1)));
    clock.advance(1000);
    ASSERT_TRUE(waitState(SSEConnectionState::connected));
    EXPECT_EQ(request(1).queryValue("last_event_id"), "5")
        << "the reconnect resumes after the last completed event";
    EXPECT_EQ(jobs.size(), 1u);
}

// requests() counts exact matches of the stream path, so a doubled slash left in the joined
// address would show as a missing request.
TEST_F(SSEServiceTest, TheStreamAddressIsJoinedLikeEveryRequest) {
    auto stream = service.onEventStream(kStream);
    for (const char* ending : {"/", "//"}) {
        sse->disconnect();
        // The address is a provider override, so each ending needs a container and a service of
        // its own. The fixture's service stays disconnected and adds nothing to the count.
        ProviderContainer slashed{{apiUrlSettingProvider.overrideWithValue(
                                       QString::fromStdString(service.apiBase()) + QLatin1String(ending)),
                                   preferencesProvider.overrideWithValue(prefs),
                                   secureStorageProvider.overrideWithValue(secure)}};
        auto other = std::make_shared<SSEService>(slashed, slashed.read(notificationDeliveryProvider));
        // The count runs on over both endings, so each pass compares with its own start.
        const int before = requests();
        other->connect();
        EXPECT_TRUE(waitUntil([&] { return requests() == before + 1; })) << ending;
        EXPECT_TRUE(waitUntil([&] { return other->state() == SSEConnectionState::connected; })) << ending;
        other->disconnect();
    }
}

TEST_F(SSEServiceTest, FailuresBackOffUpToThirtySecondsAndASuccessResetsTheDelay) {
    service.on("GET", kStream, ScriptedResponse::json(500, {{"error", "down"}}));
    sse->connect();
    int attempt = 0;
    // The delay doubles from 1 s: 1, 2, 4, 8, 16, and then 30 where doubling would give 32. The
    // second 30 shows that the cap holds.
    for (int seconds : {1, 2, 4, 8, 16, 30, 30}) {
        ++attempt;
        ASSERT_TRUE(waitLogged(backoffLine(seconds, attempt))) << seconds << "s, attempt " << attempt;
        EXPECT_EQ(sse->state(), SSEConnectionState::reconnecting);
        // The seventh timer is left pending, so the working stream can be scripted before it
        // fires.
        if (attempt < 7) {
            clock.advance(qint64(seconds) * 1000);
        }
    }
    const auto failure = std::find_if(
        logs.begin(), logs.end(), [](const LocalLogEntry& e) { return e.line == "SSE connection error"; });
    ASSERT_NE(failure, logs.end());
    ASSERT_TRUE(failure->error.has_value());
    // The HTTP status is part of the error text, so a refused stream can be told from a broken
    // connection in the log.
    EXPECT_EQ(failure->error->text, "SSE connection failed: 500");

    auto stream = service.onEventStream(kStream);
    clock.advance(30000);
    ASSERT_TRUE(waitState(SSEConnectionState::connected));
    EXPECT_EQ(sse->reconnectAttempts(), 0);
    stream->close();
    // Attempt 1 was already logged at the start of the loop, so only a second copy of the line
    // proves that the delay was reset.
    EXPECT_TRUE(waitUntil([&] {
        return std::count_if(logs.begin(), logs.end(),
                             [](const LocalLogEntry& e) { return e.line == backoffLine(1, 1); }) == 2;
    })) << "a failure after a success waits 1 s again";
}

// Comments and frames without data prove that the connection is open, not that events flow, so
// they must not hold off the 60 s limit.
TEST_F(SSEServiceTest, WatchdogRestartsAStreamThatSendsOnlyComments) {
    auto stream = service.onEventStream(kStream);
    sse->connect();
    ASSERT_TRUE(waitState(SSEConnectionState::connected));
    for (int tick = 1; tick <= 3; ++tick) {
        const std::string id = "c" + std::to_string(tick);
        // The frame carries an id but no data: nothing is dispatched, yet the last id moves.
        // Waiting for that id makes sure the bytes were read before the clock advances.
        stream->send(": keep-alive\nid: " + id + "\n\n");
        ASSERT_TRUE(waitUntil([&] { return sse->lastEventId() == QString::fromStdString(id); }));
        clock.advance(15000);
        EXPECT_EQ(sse->state(), SSEConnectionState::connected) << "after " << tick * 15 << " s";
    }
    // Three steps of 15 s made 45 s without a restart; this one reaches the limit of 60 s.
    clock.advance(15000);
    EXPECT_EQ(sse->state(), SSEConnectionState::reconnecting);
    EXPECT_TRUE(logged(QStringLiteral("SSE watchdog: stale stream (no events for 60s), forcing reconnect")));
    EXPECT_TRUE(logged(backoffLine(1, 1)));
    clock.advance(1000);
    ASSERT_TRUE(waitState(SSEConnectionState::connected));

    // A dispatched event is a sign of life.
    clock.advance(40000);
    // This frame has data, so it is dispatched and restarts the count. At the last check 60 s have
    // passed since the reconnect but only 20 s since this event.
    stream->send("event: heartbeat\nid: h1\ndata: {}\n\n");
    ASSERT_TRUE(waitUntil([&] { return sse->lastEventId() == QStringLiteral("h1"); }));
    clock.advance(20000);
    EXPECT_EQ(sse->state(), SSEConnectionState::connected);
}

// Without a usable token a quick retry would be refused again, so the service goes to disconnected
// with no backoff, and the periodic health tick is what brings it back.
TEST_F(SSEServiceTest, UnauthorizedWithAFailedRefreshWaitsForTheHealthTick) {
    service.onEventStream(kStream, 401);
    refreshAnswers(false);
    sse->connect();
    ASSERT_TRUE(waitUntil([&] { return refreshes == 1; }));
    ASSERT_TRUE(waitState(SSEConnectionState::disconnected));
    settle();
    EXPECT_EQ(requests(), 1);
    EXPECT_FALSE(logged(backoffLine(1, 1)));

    // The new token is only put into storage and nobody calls the service. The next connect has to
    // read the token again to send it.
    secure->values.insert(auth_keys::token, QStringLiteral("tok-2"));
    auto stream = service.onEventStream(kStream);
    // The health ticker keeps running after a refused stream, with a period of 30 s, whereas an
    // explicit disconnect stops it.
    clock.advance(30000);
    EXPECT_TRUE(logged(
        QStringLiteral("SSE health ticker: state=SSEConnectionState.disconnected, attempting connect")));
    ASSERT_TRUE(waitState(SSEConnectionState::connected));
    EXPECT_EQ(request(1).header("authorization"), "Bearer tok-2");
}

TEST_F(SSEServiceTest, UnauthorizedWithANewTokenReconnectsAtOnce) {
    service.onEventStream(kStream, 401);
    // Both the new token and the working stream must be in place before the refresh answers true,
    // because the reconnect follows straight away.
    refreshAnswers(true, [this]() {
        secure->values.insert(auth_keys::token, QStringLiteral("tok-2"));
        service.onEventStream(kStream);
    });
    sse->connect();
    // The clock is not moved in this test, so the second request cannot have come from a timer.
    ASSERT_TRUE(waitState(SSEConnectionState::connected));
    EXPECT_EQ(requests(), 2);
    EXPECT_EQ(request(1).header("authorization"), "Bearer tok-2");
    EXPECT_FALSE(logged(backoffLine(1, 1)));
}

TEST_F(SSEServiceTest, ARefreshThatKeepsTheRefusedTokenFallsBackToTheBackoff) {
    // The refresh answers from its cache: true, but the stored token is the refused one.
    service.onEventStream(kStream, 401);
    refreshAnswers(true);
    // Request 1 is refused, the refresh says true, and request 2 goes out at once with the same
    // token. It is refused too, the refresh runs a second time, and as the token is unchanged the
    // service now waits 1 s. Trusting the bare true would loop without any delay.
    sse->connect();
    ASSERT_TRUE(waitLogged(backoffLine(1, 1)));
    settle();
    EXPECT_EQ(requests(), 2) << "one immediate reconnect for the token, then no loop";
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(sse->state(), SSEConnectionState::reconnecting);

    clock.advance(1000);
    ASSERT_TRUE(waitLogged(backoffLine(2, 2)));
    // The unchanged token has used up its immediate reconnect, so this timer brought one request
    // and not two.
    EXPECT_EQ(requests(), 3);

    // A token that the refresh really replaced earns its own immediate reconnect.
    refreshAnswers(true, [this]() { secure->values.insert(auth_keys::token, QStringLiteral("tok-2")); });
    // Request 4 still goes out with tok-1. Its refusal triggers the refresh that stores tok-2, and
    // request 5 follows at once. That is refused as well, now with a token already tried, so the
    // backoff goes on at 4 s, attempt 3, and does not start over.
    clock.advance(2000);
    ASSERT_TRUE(waitLogged(backoffLine(4, 3)));
    settle();
    const auto sent = service.requests("GET", kStream);
    // An ASSERT, because the lines below index entries 3 and 4.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[3].header("authorization"), "Bearer tok-1");
    EXPECT_EQ(sent[4].header("authorization"), "Bearer tok-2");
}

TEST_F(SSEServiceTest, DisconnectWhileConnectingIgnoresTheLateResponse) {
    // The request is recorded but its answer is held until releaseStalled(), which keeps the
    // service in the connecting state.
    ScriptedResponse stalled = ScriptedResponse::json(500, Json::object());
    stalled.stall = true;
    service.on("GET", kStream, stalled);
    sse->connect();
    ASSERT_TRUE(waitRequests(1));
    EXPECT_EQ(sse->state(), SSEConnectionState::connecting);
    sse->disconnect();
    EXPECT_EQ(sse->state(), SSEConnectionState::disconnected);
    // The late 500 must not count as a failure: it would schedule a reconnect that the caller has
    // just called off.
    service.releaseStalled();
    settle();
    // Far enough to pass the 10 s limit for an answer, the 30 s health tick and the longest
    // backoff.
    clock.advance(120000);
    settle();
    EXPECT_EQ(sse->state(), SSEConnectionState::disconnected);
    EXPECT_EQ(requests(), 1) << "no timer restarts a disconnected stream";
    // Zero means that the health ticker is stopped too, not only the reconnect timer.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(SSEServiceTest, NoResponseHeadWithinTenSecondsIsAFailure) {
    ScriptedResponse stalled = ScriptedResponse::json(200, Json::object());
    stalled.stall = true;
    service.on("GET", kStream, stalled);
    sse->connect();
    ASSERT_TRUE(waitRequests(1));
    // One millisecond short of the limit, so the next step pins it to exactly 10000 ms. The state
    // is read without waiting because the timeout acts within advance().
    clock.advance(9999);
    EXPECT_EQ(sse->state(), SSEConnectionState::connecting);
    clock.advance(1);
    EXPECT_EQ(sse->state(), SSEConnectionState::reconnecting);
    EXPECT_TRUE(logged(QStringLiteral("SSE connection error")));
    EXPECT_TRUE(logged(backoffLine(1, 1)));
}

// Builds a complete event, closing blank line included. Both arguments go in as raw bytes without
// escaping, which lets a test place broken UTF-8 inside the JSON string.
std::string jobFrame(const std::string& id, const std::string& job) {
    return "event: job_status\nid: " + id + "\ndata: {\"data\":{\"job\":\"" + job + "\"}}\n\n";
}

TEST_F(SSEServiceTest, AnEventWithBadBytesCostsACharacterOrItselfNeverTheStream) {
    auto stream = service.onEventStream(kStream);
    // The service resumes after the id it is given, so a stream that broke
    // on event 2 would get event 2 again, and again.
    std::vector<std::pair<std::string, std::string>> kept = {
        {"1", jobFrame("1", "a")},
        {"2", jobFrame("2", "b\xFF")},
        {"3", "event: job_status\nid: 3\ndata: {\"data\":\xC0{\"job\":\"c\"}}\n\n"},
        {"4", jobFrame("4", "d\xE2\x82")},
        {"5", jobFrame("5", "e")},
    };
    // Kept events are served when a client connects, so the test does not send these five itself.
    stream->keep(kept);
    std::vector<Json> jobs;
    sse->callbacks().onJobStatus = [&](const Json& p) { jobs.push_back(p); };
    sse->connect();
    // Reaching id 5 shows that the broken events were passed over on the same stream. Their ids
    // count as seen, or a reconnect would fetch them again.
    ASSERT_TRUE(waitUntil([&] { return sse->lastEventId() == QStringLiteral("5"); }));
    // In event 2 the lone FF becomes one U+FFFD, and in event 4 the cut-off sequence E2 82 becomes
    // one as well. Both sit inside a JSON string, so the events still parse. In event 3 the bad
    // byte stands between JSON tokens, where a replacement character is a syntax error.
    const std::vector<Json> expected = {
        {{"job", "a"}}, {{"job", "b\xEF\xBF\xBD"}}, {{"job", "d\xEF\xBF\xBD"}}, {{"job", "e"}}};
    EXPECT_EQ(jobs, expected) << "U+FFFD in place of a bad sequence; the unreadable event 3 dropped";
    EXPECT_TRUE(logged(QStringLiteral("Failed to parse SSE event data")));
    EXPECT_FALSE(logged(QStringLiteral("SSE error")));

    // Later events arrive once, and a quiet healthy stream is not reopened.
    for (const auto& [id, job] : {std::pair{"6", "f"}, std::pair{"7", "g"}}) {
        // Added to the kept list before it is sent, so the later reconnect after id 7 finds its
        // place in the list.
        kept.emplace_back(id, jobFrame(id, job));
        stream->keep(kept);
        stream->send(kept.back().second);
        ASSERT_TRUE(waitUntil([&] { return sse->lastEventId() == QString::fromLatin1(id); }));
        // Two passes add up to 80 s, beyond the 60 s of the watchdog, but no gap between events is
        // longer than 40 s.
        clock.advance(40000);
    }
    // The jobs are a, b, d, e, f and g.
    EXPECT_EQ(jobs.size(), 6u);
    EXPECT_EQ(stream->connections(), 1);

    // After the service ends the stream, the next one resumes after event 7.
    expectTheReconnectResumesAfter(*stream, "7");
    EXPECT_EQ(jobs.size(), 6u) << "nothing delivered twice";
    EXPECT_EQ(stream->connections(), 2);
}

TEST_F(SSEServiceTest, AnOversizedEventCostsItselfNeverTheStream) {
    auto stream = service.onEventStream(kStream);
    // The service resumes after the id it is given: a client that failed on
    // event 2 would ask after event 1 again and again, and never get further.
    const std::string mib(1024 * 1024, 'x');
    // Event 2 breaks the size limit with one line of a little over 9 MiB.
    std::string longLine = "event: job_status\nid: 2\ndata: {\"data\":{\"job\":\"";
    for (int i = 0; i < 9; ++i) {
        longLine += mib;
    }
    longLine += "\"}}\n\n";
    // Event 3 has two data lines of about 5 MiB each, both shorter than the line of event 2. It is
    // only caught if the size is summed over the whole event and not checked line by line.
    std::string twoLines = "event: job_status\nid: 3\ndata: {\"data\":{\"job\":\"";
    for (int i = 0; i < 5; ++i) {
        twoLines += mib;
    }
    twoLines += "\ndata: ";
    for (int i = 0; i < 5; ++i) {
        twoLines += mib;
    }
    twoLines += "\"}}\n\n";
    std::vector<std::pair<std::string, std::string>> kept = {
        {"1", jobFrame("1", "a")},
        {"2", longLine},
        {"3", twoLines},
        // An oversized comment costs nothing.
        {"4", ": " + std::string(9 * mib.size(), 'c') + "\n" + jobFrame("4", "d")},
    };
    stream->keep(kept);
    std::vector<Json> jobs;
    sse->callbacks().onJobStatus = [&](const Json& p) { jobs.push_back(p); };
    sse->connect();
    // About 28 MiB pass through the socket, hence the longer wait of 20 s.
    ASSERT_TRUE(waitUntil([&] { return sse->lastEventId() == QStringLiteral("4"); }, 20000)) << logText();
    EXPECT_EQ(jobs, (std::vector<Json>{{{"job", "a"}}, {{"job", "d"}}}));
    const auto drops = std::count_if(logs.begin(), logs.end(), [](const LocalLogEntry& e) {
        return e.line.startsWith(QStringLiteral("SSE event too large, dropped"));
    });
    // One drop each for events 2 and 3. A third would mean that the 9 MiB comment was counted
    // against event 4.
    EXPECT_EQ(drops, 2) << logText();
    EXPECT_FALSE(logged(QStringLiteral("SSE error")));
    EXPECT_EQ(stream->connections(), 1);

    kept.emplace_back("5", jobFrame("5", "e"));
    stream->keep(kept);
    stream->send(kept.back().second);
    ASSERT_TRUE(waitUntil([&] { return sse->lastEventId() == QStringLiteral("5"); }));
    expectTheReconnectResumesAfter(*stream, "5");
    EXPECT_EQ(jobs.size(), 3u) << "nothing lost, nothing twice";
}

// A server of the test's own that resumes after the "last_event_id" it is
// asked with and breaks its connections with a reset: Qt reports a reset as
// an error every time, where a closed chunked answer now and then reads as a
// clean end.
class ResettingStreamServer : public QObject {
public:
    ResettingStreamServer() {
        // No port is given, so the system picks a free one and apiBase() reads it back.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the loop takes them all.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequest(socket); });
            }
        });
    }
    QString apiBase() const { return QStringLiteral("http://127.0.0.1:%1/api/v1").arg(server_.serverPort()); }
    // The order of the calls is the order of delivery, and resuming depends on it.
    void keep(const QString& id, const QByteArray& frame) { kept_.emplace_back(id, frame); }
    // Reaches only the streams open now. The frame is not kept, so a later connection does not get
    // it again.
    void send(const QByteArray& frame) {
        for (QTcpSocket* socket : open_) {
            socket->write(chunk(frame));
        }
    }
    void reset() {
        // The list is emptied before any socket is closed, so it never holds a dead one and send()
        // writes only to streams opened after the reset.
        for (QTcpSocket* socket : std::exchange(open_, {})) {
            // abort() discards what Qt has not written yet, so the buffer is handed to the system
            // first.
            socket->flush();
            // Linger switched on with a time of zero makes the close send a reset instead of the
            // normal end of a connection.
            const linger now{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            socket->abort();
            socket->deleteLater();
        }
    }
    // The "last_event_id" of each request, empty without one.
    const std::vector<QString>& resumedAfter() const { return resumedAfter_; }

private:
    // HTTP chunked coding: the size in hex, a line end, the bytes, a line end. 26 bytes start with
    // "1a". An empty frame would encode as the closing chunk and end the answer.
    static QByteArray chunk(const QByteArray& bytes) {
        return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
    }
    void onRequest(QTcpSocket* socket) {
        // A request head may arrive in several reads, so it is gathered per socket until its blank
        // line is there.
        QByteArray& head = heads_[socket];
        head += socket->readAll();
        // Being in open_ also marks a socket as answered; further bytes from it must not trigger a
        // second response.
        if (!head.contains("\r\n\r\n") || std::find(open_.begin(), open_.end(), socket) != open_.end()) {
            return;
        }
        // The target is the second word of the request line, as in "GET /path?query HTTP/1.1".
        const QUrl target(QString::fromLatin1(head.split(' ').value(1)));
        const QString after = QUrlQuery(target).queryItemValue(QStringLiteral("last_event_id"));
        resumedAfter_.push_back(after);
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n");
        auto from = std::find_if(kept_.begin(), kept_.end(), [&](const auto& e) { return e.first == after; });
        // An unknown or missing id starts from the first kept event, a known one from the event
        // after it. With only event 1 kept, a request after "1" gets the response head and then
        // silence.
        from = from == kept_.end() ? kept_.begin() : from + 1;
        for (auto it = from; it != kept_.end(); ++it) {
            socket->write(chunk(it->second));
        }
        open_.push_back(socket);
    }

    QTcpServer server_;
    std::vector<std::pair<QString, QByteArray>> kept_;
    // The sockets are children of server_, so these pointers own nothing.
    std::vector<QTcpSocket*> open_;
    std::map<QTcpSocket*, QByteArray> heads_;
    std::vector<QString> resumedAfter_;
};

// Every reconnect here is accepted with a 200 but brings no new event. Were that enough to reset
// the delay, a stream that always breaks at the same place would be retried each second for ever.
TEST_F(SSEServiceTest, AStreamThatBreaksAgainAtTheSameEventKeepsBackingOff) {
    ResettingStreamServer server;
    ProviderContainer own{{apiUrlSettingProvider.overrideWithValue(server.apiBase()),
                           preferencesProvider.overrideWithValue(prefs),
                           secureStorageProvider.overrideWithValue(secure)}};
    auto stream = std::make_shared<SSEService>(own, own.read(notificationDeliveryProvider));
    server.keep(QStringLiteral("1"), QByteArray::fromStdString(jobFrame("1", "a")));
    stream->connect();
    // The first break must come after event 1 is taken in, or the reconnects would not resume
    // after it.
    ASSERT_TRUE(waitUntil([&] { return stream->lastEventId() == QStringLiteral("1"); })) << logText();
    int attempt = 0;
    for (int seconds : {1, 2, 4, 8}) {
        ++attempt;
        server.reset();
        ASSERT_TRUE(waitLogged(backoffLine(seconds, attempt))) << seconds << " s; " << logText();
        EXPECT_TRUE(logged(QStringLiteral("SSE error"))) << logText();
        // The next pass resets the connection that this step opens, so the loop waits for it to be
        // connected first.
        clock.advance(qint64(seconds) * 1000);
        ASSERT_TRUE(waitUntil([&] { return stream->state() == SSEConnectionState::connected; }));
        EXPECT_EQ(server.resumedAfter().back(), QStringLiteral("1"));
    }

    // An event past the break: the stream works again and the next break waits 1 s.
    server.send(QByteArray::fromStdString(jobFrame("2", "b")));
    ASSERT_TRUE(waitUntil([&] { return stream->lastEventId() == QStringLiteral("2"); }));
    EXPECT_EQ(stream->reconnectAttempts(), 0);
    server.reset();
    // The loop logged this line once in its first pass; the second copy shows that event 2 brought
    // the delay back to 1 s.
    EXPECT_TRUE(waitUntil([&] {
        return std::count_if(logs.begin(), logs.end(),
                             [](const LocalLogEntry& e) { return e.line == backoffLine(1, 1); }) == 2;
    }));
    // TearDown only disconnects the fixture's service, so this one is closed here while its server
    // still exists.
    stream->disconnect();
}

TEST_F(SSEServiceTest, ResetSessionForgetsTheLastEventIdButDisconnectKeepsIt) {
    auto stream = service.onEventStream(kStream);
    sse->connect();
    ASSERT_TRUE(waitState(SSEConnectionState::connected));
    // A space and a plus sign both have to be escaped in the query: an unescaped plus can be read
    // back as a space, and the service would look for the wrong id.
    stream->send("id: e 9+\n\n");
    ASSERT_TRUE(waitUntil([&] { return sse->lastEventId() == QStringLiteral("e 9+"); }));

    sse->disconnect();
    EXPECT_EQ(sse->lastEventId(), QStringLiteral("e 9+"));
    sse->connect();
    ASSERT_TRUE(waitState(SSEConnectionState::connected));
    EXPECT_EQ(request(1).queryValue("last_event_id"), "e 9+");

    // Ends the stream as disconnect() does and also drops the resume id, so the next session does
    // not continue from the position of the previous one.
    sse->resetSession();
    EXPECT_EQ(sse->state(), SSEConnectionState::disconnected);
    EXPECT_FALSE(sse->lastEventId().has_value());
    sse->connect();
    ASSERT_TRUE(waitState(SSEConnectionState::connected));
    EXPECT_FALSE(request(2).queryValue("last_event_id").has_value());
}

TEST_F(SSEServiceTest, SignedOutOrWithoutATokenNothingIsOpened) {
    service.onEventStream(kStream);
    // Without a session, connect() returns before it logs or starts a timer, so not even the
    // health ticker runs.
    SessionPresence::instance().set(false);
    sse->connect();
    settle(50);
    EXPECT_EQ(sse->state(), SSEConnectionState::disconnected);
    EXPECT_TRUE(logs.empty()) << "not even a log line";
    EXPECT_EQ(clock.pendingTimers(), 0);

    // With a session but no token the request is skipped, but the health ticker does run and can
    // try again once a token is stored.
    SessionPresence::instance().set(true);
    secure->values.remove(auth_keys::token);
    sse->connect();
    ASSERT_TRUE(waitState(SSEConnectionState::disconnected));
    settle(50);
    EXPECT_EQ(requests(), 0);
    secure->values.insert(auth_keys::token, QStringLiteral("tok-1"));
    clock.advance(30000);
    ASSERT_TRUE(waitState(SSEConnectionState::connected)) << "the health tick retries";
}

} // namespace
} // namespace velquin
