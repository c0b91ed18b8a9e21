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

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::FakeService;
using fake::ScriptedResponse;
using velquin::testing::waitUntil;

const std::string kStream = "/api/v1/me/events/stream";

class SSEServiceTest : public velquin::testing::ServiceTest {
protected:
    std::shared_ptr<SSEService> sse;
    std::vector<LocalLogEntry> logs;
    int refreshes = 0;

    void SetUp() override {
        TelemetryAuthBoundary::clear();
        SessionPresence::instance().resetForTests();
        setLocalDevLogWriter([this](const LocalLogEntry& e) {
            if (e.loggerName == QLatin1String("SSE")) {
                logs.push_back(e);
            }
        });
        createContainer();
        storeSession();
        secure->values.insert(DeviceIdManager::storageKey, QStringLiteral("dev-1"));
        sse = std::make_shared<SSEService>(*container, container->read(notificationDeliveryProvider));
    }
    void TearDown() override {
        sse->disconnect();
        sse.reset();
        service.releaseStalled();
        setLocalDevLogWriter({});
        SessionPresence::instance().resetForTests();
    }

    bool waitState(SSEConnectionState state) {
        return waitUntil([&] { return sse->state() == state; });
    }
    bool waitRequests(int n) {
        return waitUntil([&] { return service.count("GET", kStream) >= n; });
    }
    int requests() const { return service.count("GET", kStream); }
    fake::RecordedRequest request(int i) const { return service.requests("GET", kStream).at(i); }

    bool logged(const QString& line) const {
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
    static QString backoffLine(int seconds, int attempt) {
        return QStringLiteral("SSE scheduling reconnect in %1s (attempt %2)").arg(seconds).arg(attempt);
    }
    // Lets real-time socket traffic settle when the point is that nothing happens.
    static void settle(int realMs = 150) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < realMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    void refreshAnswers(bool value, std::function<void()> effect = {}) {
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
    EXPECT_EQ(sse->streamOwner(), QStringLiteral("u1"));
    const auto sent = request(0);
    EXPECT_EQ(sent.queryValue("device_id"), "dev-1");
    EXPECT_EQ(sent.queryValue("context"), "app");
    EXPECT_EQ(sent.queryValue("checks_banners"), "1");
    EXPECT_FALSE(sent.queryValue("last_event_id").has_value());
    EXPECT_EQ(sent.header("authorization"), "Bearer tok-1");
    EXPECT_EQ(sent.header("accept"), "text/event-stream");
    EXPECT_EQ(sent.header("cache-control"), "no-cache");
    EXPECT_FALSE(sent.header("x-client-platform").has_value()) << "not the API client";
    EXPECT_TRUE(logged(QStringLiteral("SSE connected successfully")));

    stream->send("event: job_status\r");
    stream->send("\nid: 5\ndata: {\"data\":{\"job\":");
    stream->send("\"j\xC3");
    stream->send("\xA9\"}}\n\n");
    ASSERT_TRUE(waitUntil([&] { return jobs.size() == 1; }));
    EXPECT_EQ(jobs[0], (Json{{"job", "j\xC3\xA9"}}));
    EXPECT_EQ(sse->lastEventId(), QStringLiteral("5"));

    sse->connect();
    EXPECT_TRUE(logged(QStringLiteral("SSE already connected or connecting")));
    EXPECT_EQ(requests(), 1);

    // Lost between its id and its end: event 6 was never delivered.
    stream->send("event: job_status\nid: 6\ndata: {\"data\":{}}\n");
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

TEST_F(SSEServiceTest, TheStreamAddressIsJoinedLikeEveryRequest) {
    auto stream = service.onEventStream(kStream);
    for (const char* ending : {"/", "//"}) {
        sse->disconnect();
        ProviderContainer slashed{{apiUrlSettingProvider.overrideWithValue(
                                       QString::fromStdString(service.apiBase()) + QLatin1String(ending)),
                                   preferencesProvider.overrideWithValue(prefs),
                                   secureStorageProvider.overrideWithValue(secure)}};
        auto other = std::make_shared<SSEService>(slashed, slashed.read(notificationDeliveryProvider));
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
    for (int seconds : {1, 2, 4, 8, 16, 30, 30}) {
        ++attempt;
        ASSERT_TRUE(waitLogged(backoffLine(seconds, attempt))) << seconds << "s, attempt " << attempt;
        EXPECT_EQ(sse->state(), SSEConnectionState::reconnecting);
        if (attempt < 7) {
            clock.advance(qint64(seconds) * 1000);
        }
    }
    const auto failure = std::find_if(
        logs.begin(), logs.end(), [](const LocalLogEntry& e) { return e.line == "SSE connection error"; });
    ASSERT_NE(failure, logs.end());
    ASSERT_TRUE(failure->error.has_value());
    EXPECT_EQ(failure->error->text, "SSE connection failed: 500");

    auto stream = service.onEventStream(kStream);
    clock.advance(30000);
    ASSERT_TRUE(waitState(SSEConnectionState::connected));
    EXPECT_EQ(sse->reconnectAttempts(), 0);
    stream->close();
    EXPECT_TRUE(waitUntil([&] {
        return std::count_if(logs.begin(), logs.end(),
                             [](const LocalLogEntry& e) { return e.line == backoffLine(1, 1); }) == 2;
    })) << "a failure after a success waits 1 s again";
}

TEST_F(SSEServiceTest, WatchdogRestartsAStreamThatSendsOnlyComments) {
    auto stream = service.onEventStream(kStream);
    sse->connect();
    ASSERT_TRUE(waitState(SSEConnectionState::connected));
    for (int tick = 1; tick <= 3; ++tick) {
        const std::string id = "c" + std::to_string(tick);
        stream->send(": keep-alive\nid: " + id + "\n\n");
        ASSERT_TRUE(waitUntil([&] { return sse->lastEventId() == QString::fromStdString(id); }));
        clock.advance(15000);
        EXPECT_EQ(sse->state(), SSEConnectionState::connected) << "after " << tick * 15 << " s";
    }
    clock.advance(15000);
    EXPECT_EQ(sse->state(), SSEConnectionState::reconnecting);
    EXPECT_TRUE(logged(QStringLiteral("SSE watchdog: stale stream (no events for 60s), forcing reconnect")));
    EXPECT_TRUE(logged(backoffLine(1, 1)));
    clock.advance(1000);
    ASSERT_TRUE(waitState(SSEConnectionState::connected));

    // A dispatched event is a sign of life.
    clock.advance(40000);
    stream->send("event: heartbeat\nid: h1\ndata: {}\n\n");
    ASSERT_TRUE(waitUntil([&] { return sse->lastEventId() == QStringLiteral("h1"); }));
    clock.advance(20000);
    EXPECT_EQ(sse->state(), SSEConnectionState::connected);
}

TEST_F(SSEServiceTest, UnauthorizedWithAFailedRefreshWaitsForTheHealthTick) {
    service.onEventStream(kStream, 401);
    refreshAnswers(false);
    sse->connect();
    ASSERT_TRUE(waitUntil([&] { return refreshes == 1; }));
    ASSERT_TRUE(waitState(SSEConnectionState::disconnected));
    settle();
    EXPECT_EQ(requests(), 1);
    EXPECT_FALSE(logged(backoffLine(1, 1)));

    secure->values.insert(auth_keys::token, QStringLiteral("tok-2"));
    auto stream = service.onEventStream(kStream);
    clock.advance(30000);
    EXPECT_TRUE(logged(
        QStringLiteral("SSE health ticker: state=SSEConnectionState.disconnected, attempting connect")));
    ASSERT_TRUE(waitState(SSEConnectionState::connected));
    EXPECT_EQ(request(1).header("authorization"), "Bearer tok-2");
}

TEST_F(SSEServiceTest, UnauthorizedWithANewTokenReconnectsAtOnce) {
    service.onEventStream(kStream, 401);
    refreshAnswers(true, [this]() {
        secure->values.insert(auth_keys::token, QStringLiteral("tok-2"));
        service.onEventStream(kStream);
    });
    sse->connect();
    ASSERT_TRUE(waitState(SSEConnectionState::connected));
    EXPECT_EQ(requests(), 2);
    EXPECT_EQ(request(1).header("authorization"), "Bearer tok-2");
    EXPECT_FALSE(logged(backoffLine(1, 1)));
}

TEST_F(SSEServiceTest, ARefreshThatKeepsTheRefusedTokenFallsBackToTheBackoff) {
    // The refresh answers from its cache: true, but the stored token is the refused one.
    service.onEventStream(kStream, 401);
    refreshAnswers(true);
    sse->connect();
    ASSERT_TRUE(waitLogged(backoffLine(1, 1)));
    settle();
    EXPECT_EQ(requests(), 2) << "one immediate reconnect for the token, then no loop";
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(sse->state(), SSEConnectionState::reconnecting);

    clock.advance(1000);
    ASSERT_TRUE(waitLogged(backoffLine(2, 2)));
    EXPECT_EQ(requests(), 3);

    // A token that the refresh really replaced earns its own immediate reconnect.
    refreshAnswers(true, [this]() { secure->values.insert(auth_keys::token, QStringLiteral("tok-2")); });
    clock.advance(2000);
    ASSERT_TRUE(waitLogged(backoffLine(4, 3)));
    settle();
    const auto sent = service.requests("GET", kStream);
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[3].header("authorization"), "Bearer tok-1");
    EXPECT_EQ(sent[4].header("authorization"), "Bearer tok-2");
}

TEST_F(SSEServiceTest, DisconnectWhileConnectingIgnoresTheLateResponse) {
    ScriptedResponse stalled = ScriptedResponse::json(500, Json::object());
    stalled.stall = true;
    service.on("GET", kStream, stalled);
    sse->connect();
    ASSERT_TRUE(waitRequests(1));
    EXPECT_EQ(sse->state(), SSEConnectionState::connecting);
    sse->disconnect();
    EXPECT_EQ(sse->state(), SSEConnectionState::disconnected);
    service.releaseStalled();
    settle();
    clock.advance(120000);
    settle();
    EXPECT_EQ(sse->state(), SSEConnectionState::disconnected);
    EXPECT_EQ(requests(), 1) << "no timer restarts a disconnected stream";
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(SSEServiceTest, NoResponseHeadWithinTenSecondsIsAFailure) {
    ScriptedResponse stalled = ScriptedResponse::json(200, Json::object());
    stalled.stall = true;
    service.on("GET", kStream, stalled);
    sse->connect();
    ASSERT_TRUE(waitRequests(1));
    clock.advance(9999);
    EXPECT_EQ(sse->state(), SSEConnectionState::connecting);
    clock.advance(1);
    EXPECT_EQ(sse->state(), SSEConnectionState::reconnecting);
    EXPECT_TRUE(logged(QStringLiteral("SSE connection error")));
    EXPECT_TRUE(logged(backoffLine(1, 1)));
}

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
    stream->keep(kept);
    std::vector<Json> jobs;
    sse->callbacks().onJobStatus = [&](const Json& p) { jobs.push_back(p); };
    sse->connect();
    ASSERT_TRUE(waitUntil([&] { return sse->lastEventId() == QStringLiteral("5"); }));
    const std::vector<Json> expected = {
        {{"job", "a"}}, {{"job", "b\xEF\xBF\xBD"}}, {{"job", "d\xEF\xBF\xBD"}}, {{"job", "e"}}};
    EXPECT_EQ(jobs, expected) << "U+FFFD in place of a bad sequence; the unreadable event 3 dropped";
    EXPECT_TRUE(logged(QStringLiteral("Failed to parse SSE event data")));
    EXPECT_FALSE(logged(QStringLiteral("SSE error")));

    // Later events arrive once, and a quiet healthy stream is not reopened.
    for (const auto& [id, job] : {std::pair{"6", "f"}, std::pair{"7", "g"}}) {
        kept.emplace_back(id, jobFrame(id, job));
        stream->keep(kept);
        stream->send(kept.back().second);
        ASSERT_TRUE(waitUntil([&] { return sse->lastEventId() == QString::fromLatin1(id); }));
        clock.advance(40000);
    }
    EXPECT_EQ(jobs.size(), 6u);
    EXPECT_EQ(stream->connections(), 1);

    // After the service ends the stream, the next one resumes after event 7.
    stream->close();
    ASSERT_TRUE(waitLogged(backoffLine(1, 1)));
    clock.advance(1000);
    ASSERT_TRUE(waitState(SSEConnectionState::connected));
    EXPECT_EQ(request(1).queryValue("last_event_id"), "7");
    settle();
    EXPECT_EQ(jobs.size(), 6u) << "nothing delivered twice";
    EXPECT_EQ(stream->connections(), 2);
}

TEST_F(SSEServiceTest, AStreamThatBreaksAgainAtTheSameEventKeepsBackingOff) {
    auto stream = service.onEventStream(kStream);
    stream->keep({{"1", jobFrame("1", "a")}});
    sse->connect();
    ASSERT_TRUE(waitUntil([&] { return sse->lastEventId() == QStringLiteral("1"); }));
    // Broken by a line past the parser's limit: a cut connection would do as
    // well, but Qt reports a cut chunked answer as a clean end now and then
    // (when it sees the socket closed before the bytes), which is a stream
    // that ended, not one that broke.
    const auto breakStream = [&] { stream->send(std::string(SSELineSplitter::maxLineBytes + 1, 'x')); };
    int attempt = 0;
    for (int seconds : {1, 2, 4, 8}) {
        ++attempt;
        breakStream();
        ASSERT_TRUE(waitLogged(backoffLine(seconds, attempt))) << seconds << " s; " << logText();
        EXPECT_TRUE(logged(QStringLiteral("SSE error"))) << logText();
        clock.advance(qint64(seconds) * 1000);
        ASSERT_TRUE(waitState(SSEConnectionState::connected));
        EXPECT_EQ(service.requests("GET", kStream).back().queryValue("last_event_id"), "1");
    }

    // An event past the break: the stream works again and the next break waits 1 s.
    stream->send(jobFrame("2", "b"));
    ASSERT_TRUE(waitUntil([&] { return sse->lastEventId() == QStringLiteral("2"); }));
    EXPECT_EQ(sse->reconnectAttempts(), 0);
    breakStream();
    EXPECT_TRUE(waitUntil([&] {
        return std::count_if(logs.begin(), logs.end(),
                             [](const LocalLogEntry& e) { return e.line == backoffLine(1, 1); }) == 2;
    }));
}

TEST_F(SSEServiceTest, ResetSessionForgetsTheLastEventIdButDisconnectKeepsIt) {
    auto stream = service.onEventStream(kStream);
    sse->connect();
    ASSERT_TRUE(waitState(SSEConnectionState::connected));
    stream->send("id: e 9+\n\n");
    ASSERT_TRUE(waitUntil([&] { return sse->lastEventId() == QStringLiteral("e 9+"); }));

    sse->disconnect();
    EXPECT_EQ(sse->lastEventId(), QStringLiteral("e 9+"));
    sse->connect();
    ASSERT_TRUE(waitState(SSEConnectionState::connected));
    EXPECT_EQ(request(1).queryValue("last_event_id"), "e 9+");

    sse->resetSession();
    EXPECT_EQ(sse->state(), SSEConnectionState::disconnected);
    EXPECT_FALSE(sse->lastEventId().has_value());
    sse->connect();
    ASSERT_TRUE(waitState(SSEConnectionState::connected));
    EXPECT_FALSE(request(2).queryValue("last_event_id").has_value());
}

TEST_F(SSEServiceTest, SignedOutOrWithoutATokenNothingIsOpened) {
    service.onEventStream(kStream);
    SessionPresence::instance().set(false);
    sse->connect();
    settle(50);
    EXPECT_EQ(sse->state(), SSEConnectionState::disconnected);
    EXPECT_TRUE(logs.empty()) << "not even a log line";
    EXPECT_EQ(clock.pendingTimers(), 0);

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
