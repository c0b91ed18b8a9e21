/*
 * Checks the root's event callbacks in three steps: the guards and the job record as plain
 * functions, the callbacks called directly with JSON, and the whole way from a server-sent event
 * over D-Bus to a desktop notification and back. The fixtures build on each other: the base one
 * stores a session, creates the container and installs the callbacks, the calling one installs
 * them again around an engine of its own, and two more add a notification server on the session
 * bus. Tests script the service's routes before the code that asks for them runs, then feed an
 * event and read the providers' state. Asynchronous results are polled for, while an expected
 * absence is checked after the event loop has had some time.
 */
#include "main/root_event_callbacks.h"

#include "core/api/api_client.h"
#include "core/auth/auth_service.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/calling/calling_providers.h"
#include "core/calling/dismissed_rings.h"
#include "core/calling/fake_media_engine_test_support.h"
#include "core/calling/incoming_call_alert_service.h"
#include "core/calling/webrtc_call_service.h"
#include "core/desktop/desktop_notifications.h"
#include "core/desktop/notification_server_test_support.h"
#include "core/logging/dev_log.h"
#include "core/navigation/shell_state.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/device_id_manager.h"
#include "core/services/sse_service.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/actions_search_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/shared/shared_providers.h"
#include "features/calendar/calendar_state.h"
#include "features/conversations/conversation_detail_state.h"
#include "features/phone/in_velquin_state.h"
#include "features/phone/messages_state.h"
#include "features/phone/recents_state.h"
#include "main/contacts_server_sync.h"
#include "main/desktop_integration_real.h"
#include "tools/testing/paged_fixtures.h"
#include "tools/testing/service_test.h"
#include "tools/testing/string_sharing.h"
#include "tools/testing/test_support.h"

#include <QDBusConnection>
#include <QWidget>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using Phase = DeviceCallState::Phase;

// Another device answering or declining must only end this device's call
// while it rings or connects, and only when the event is about that call.
TEST(RemoteAnswerGuardTest, OnlyThisDevicesRingingOrConnectingCallIsReset) {
    struct Row {
        const char* name;
        Phase phase;
        const char* eventCall;
        const char* eventBridge;
        bool resets;
    };
    // The local call is "call-1" on bridge "br-1" in each row, so a row varies the phase and the
    // event's ids alone. One matching id is enough: "connecting, same call" resets although its
    // bridge "br-9" differs, and "same bridge" resets with an empty call id. The connected rows
    // show that a match does not help once the call is up.
    const Row rows[] = {
        {"ringing, same call", Phase::ringing, "call-1", "", true},
        {"ringing, same bridge", Phase::ringing, "", "br-1", true},
        {"connecting, same call", Phase::connecting, "call-1", "br-9", true},
        {"ringing, another call", Phase::ringing, "call-2", "br-2", false},
        {"connected, same call", Phase::connected, "call-1", "br-1", false},
        {"connected, another call", Phase::connected, "call-2", "br-2", false},
        {"idle", Phase::idle, "call-1", "br-1", false},
        {"event without ids", Phase::ringing, "", "", false},
    };
    for (const Row& row : rows) {
        // The idle row gets the same ids as the others. Its event therefore matches by call and by
        // bridge, and the phase is the one thing left that can refuse the reset.
        const DeviceCallState local{row.phase, QStringLiteral("call-1"), QStringLiteral("br-1")};
        EXPECT_EQ(remoteAnswerResetsCall(local, QString::fromLatin1(row.eventCall),
                                         QString::fromLatin1(row.eventBridge)),
                  row.resets)
            << row.name;
    }
    // A call without a bridge id never matches an event's empty bridge.
    EXPECT_FALSE(remoteAnswerResetsCall({Phase::ringing, QStringLiteral("call-1"), QString()},
                                        QStringLiteral("x"), QString()));
}

// Both ids held here are compared with the ended one, so a pending call is hung up although
// another is active. The guard answers yes or no and does not tell which of the two matched.
TEST(CallEndedGuardTest, HangsUpOnlyTheCallItNames) {
    struct Row {
        const char* name;
        const char* ended;
        std::optional<QString> active;
        std::optional<QString> pending;
        bool hangsUp;
    };
    // An unset optional stands for "no such call". The "no id" row ends the empty string against
    // the active "a", and the last row ends "a" with nothing held; both must come out false, so an
    // event without a usable id leaves the calls as they are.
    const Row rows[] = {
        {"the active call", "a", QStringLiteral("a"), std::nullopt, true},
        {"the pending call", "p", QStringLiteral("a"), QStringLiteral("p"), true},
        {"another call", "z", QStringLiteral("a"), QStringLiteral("p"), false},
        {"no id", "", QStringLiteral("a"), std::nullopt, false},
        {"no call here", "a", std::nullopt, std::nullopt, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(callEndedHangsUp(QString::fromLatin1(row.ended), row.active, row.pending), row.hangsUp)
            << row.name;
    }
}

TEST(JobStatusRecordTest, SnakeCaseFirstThenUpperCamelCase) {
    // The time is handed in rather than read from a clock, which keeps the record a function of
    // its two arguments. The event below carries no creation time, yet the record gets a non-empty
    // "created_at".
    const QDateTime now(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
    // The two spellings are mixed on purpose. "status" and "Status" are both there and the snake
    // case one wins, giving "running"; "Objective" and "TargetPhone" have no snake case twin here,
    // so the upper camel case value is taken. The objective ends up as the record's title.
    const Json record = jobStatusRecord({{"job_id", "j1"},
                                         {"Objective", "Call the shop"},
                                         {"status", "running"},
                                         {"Status", "ignored"},
                                         {"TargetPhone", "+15550100"}},
                                        now);
    EXPECT_EQ(record.value("type", ""), "job");
    EXPECT_EQ(record.value("id", ""), "j1");
    EXPECT_EQ(record.value("title", ""), "Call the shop");
    EXPECT_EQ(record.value("status", ""), "running");
    // The fallback "x" tells an empty field from an absent one: value() would return "x" if the
    // key were not there, so "" proves that the record carries the key with an empty string.
    // "actor" below is the opposite case, a key that is left out altogether.
    EXPECT_EQ(record.value("category", "x"), "");
    EXPECT_EQ(record.value("call_sid", "x"), "");
    EXPECT_EQ(record.value("target_phone", ""), "+15550100");
    EXPECT_FALSE(record.contains("actor"));
    EXPECT_FALSE(record.value("created_at", "").empty());
    EXPECT_EQ(jobStatusRecord(Json::object(), now).value("id", "x"), "");
}

// The id the callbacks compare events with: rows naming "dev-1" are about this device, rows naming
// "dev-2" about another. A plain function has no captures, so the coroutine depends on no object
// that could go away before it ends.
QCoro::Task<QString> thisDevice() {
    co_return QStringLiteral("dev-1");
}

class RootEventCallbacksTest : public testing::ServiceTest {
protected:
    QStringList went;
    // The order matters. The tokens and the user id are stored first, so that whatever the
    // container builds finds a signed-in user; the container comes next, with the fake media
    // engine in place of the real one; the callbacks go in last because they need the container's
    // stream service. The context keeps a plain pointer to the container, which the fixture owns,
    // so the callbacks must not be used after it is gone.
    void SetUp() override {
        secure->values.insert(auth_keys::token, QStringLiteral("tok"));
        secure->values.insert(auth_keys::refreshToken, QStringLiteral("ref"));
        prefs->setValue(auth_keys::userId, QStringLiteral("user-1"));
        createContainer({mediaEngineProvider.overrideWithValue(engine)});
        RootEventContext context;
        context.container = container.get();
        context.deviceId = &thisDevice;
        context.go = [this](const QString& location) { went << location; };
        installRootEventCallbacks(*container->read(sseServiceProvider), context);
    }
    // Looks the service up on each call instead of keeping a reference from SetUp. A test or a
    // derived fixture that installs callbacks a second time therefore drives the new ones through
    // the same helper.
    SSECallbacks& callbacks() { return container->read(sseServiceProvider)->callbacks(); }
    // Initialised with the fixture object itself, so it already exists when SetUp passes it to the
    // container as the override.
    std::shared_ptr<MediaEngine> engine = std::make_shared<testing::FakeMediaEngine>();
};

// Records which call ids were shown and dismissed, and makes no sound. It reports no ring as
// dismissed earlier, so a test can offer the same id again and this double gives no reason to
// refuse it.
struct CountingAlerts final : IncomingCallAlerts {
    void show(const QString& callId, const QString&, const QString&, const QString&,
              const QString&) override {
        shown << callId;
    }
    void dismiss(const QString& callId) override { dismissed << callId; }
    void playSecondaryChime() override {}
    bool isDismissedRing(const QString&) const override { return false; }
    QStringList shown, dismissed;
};

// The calling engine's rows, on the engine built over a fake media engine.
class RootCallRowsTest : public RootEventCallbacksTest {
protected:
    // The base set-up runs first because the engine is assembled from the container's services.
    // The callbacks it installed are then replaced by ones whose context returns this fixture's
    // engine, so the events act on the engine the test reads. "go" stays unset in this context,
    // which is why rows that navigate are tested on the base fixture.
    void SetUp() override {
        RootEventCallbacksTest::SetUp();
        media = container->read(webrtcCallServiceProvider);
        voip = std::make_shared<VoIPService>(
            VoIPService::Dependencies{.api = container->read(apiClientProvider),
                                      .media = media.get(),
                                      .preferences = prefs,
                                      .deviceIds = container->read(deviceIdManagerProvider)});
        // Starts from the application's own hooks and changes two of them, so the rest of the call
        // flow is wired as in the program. Without a router no call opens a screen, and the alerts
        // come from a virtual function so that a derived fixture can choose others.
        CallFlowHooks hooks = applicationCallFlowHooks(*container);
        hooks.router = nullptr;
        hooks.alerts = engineAlerts();
        voip->setCallFlowHooks(std::move(hooks));
        RootEventContext context;
        context.container = container.get();
        context.deviceId = &thisDevice;
        context.voip = [this] { return voip; };
        installRootEventCallbacks(*container->read(sseServiceProvider), context);
    }
    // Disposes of the engine while the container and the media service it was built on still
    // exist. It needs an engine: a fixture whose SetUp can stop early has to check for one before
    // calling this.
    void TearDown() override { voip->dispose(); }

    // Sends the smallest offer that rings, with a call id, an SDP and a caller. The bridge key is
    // left out when no bridge is given, so the event then has no bridge at all rather than an
    // empty one.
    void offer(const char* callId, const char* bridge = "") {
        Json data{{"call_id", callId}, {"sdp", "v=0\r\n"}, {"caller_number", "+15550100123"}};
        if (*bridge) {
            data["bridge_id"] = bridge;
        }
        callbacks().onIncomingOffer(data);
    }
    // The condition never holds, so waitUntil runs to its limit while queued work gets its turn.
    // This suits rows where nothing should change and there is thus no condition to wait for.
    void settle() {
        testing::waitUntil([] { return false; }, 30);
    }
    virtual std::shared_ptr<IncomingCallAlerts> engineAlerts() { return alerts; }

    // The engine is given a plain pointer to the media service, so this member shares its
    // ownership. Being declared before the engine, it is also destroyed after it.
    std::shared_ptr<WebRTCCallService> media;
    std::shared_ptr<VoIPService> voip;
    std::shared_ptr<CountingAlerts> alerts = std::make_shared<CountingAlerts>();
};

TEST_F(RootCallRowsTest, AnotherDevicesAnswerEndsOnlyTheRingItNames) {
    struct Row {
        const char* name;
        const char* event;
        Json data;
        bool keepsRinging;
    } rows[] = {
        {"answered by this device: the echo is ignored", "call_answered",
         Json{{"call_id", "in-1"}, {"answered_device_id", "dev-1"}}, true},
        {"another call answered elsewhere", "call_answered",
         Json{{"call_id", "in-9"}, {"bridge_id", "br-9"}, {"answered_device_id", "dev-2"}}, true},
        {"another call declined elsewhere", "call_declined",
         Json{{"call_id", "in-9"}, {"declined_device_id", "dev-2"}}, true},
        {"this ring answered elsewhere", "call_answered",
         Json{{"call_id", "in-1"}, {"answered_device_id", "dev-2"}}, false},
        {"this ring declined elsewhere", "call_declined",
         Json{{"call_id", "in-1"}, {"declined_device_id", "dev-2"}}, false},
    };
    // Each pass is a full ring of its own: the call is offered, the event is sent and the engine
    // is reset. The assertion before the event matters, since a row that expects the ring to end
    // would prove nothing if it had never started.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        offer("in-1");
        ASSERT_EQ(voip->state().status, VoIPCallStatus::ringing);
        // Dismissals from the offer or from an earlier row are dropped here, so that what is
        // recorded afterwards was caused by this row's event.
        alerts->dismissed.clear();
        if (QLatin1String(row.event) == QLatin1String("call_answered")) {
            callbacks().onCallAnswered(row.data);
        } else {
            callbacks().onCallDeclined(row.data);
        }
        settle();
        // One flag covers both expectations. Either the ring stays and no alert is dismissed, or
        // the ring ends and its alert goes with it; a ringtone left running after the call was
        // taken elsewhere fails the second check.
        EXPECT_EQ(voip->state().status == VoIPCallStatus::ringing, row.keepsRinging);
        EXPECT_EQ(alerts->dismissed.isEmpty(), row.keepsRinging) << "the ringtone stops only with the ring";
        // Returns the engine to its idle state whatever the row did. Without it the next offer
        // would meet a call that still rings in the rows that keep it, and would be held as a
        // second call instead of ringing.
        voip->resetCallState();
    }
}

// The desktop's notification server of the test, with the process's alerts
// and notification handler on it, as the assembled program has them.
class NotificationServerFixture {
protected:
    // Returns false when there is no session bus or the server cannot start, and the fixtures then
    // skip their tests instead of failing them. Both checks come before the process-wide alert
    // state is touched.
    bool startServer(const QString& name) {
        if (!QDBusConnection::sessionBus().isConnected()) {
            return false;
        }
        server = std::make_unique<testing::TestNotificationServer>(name);
        if (!server->start()) {
            return false;
        }
        window.hide();
        handler.setWindow([this] { return &window; });
        // The alert service and the dismissed rings are shared by the whole process, so they are
        // cleared before this fixture configures its own. The answer and the decline test both
        // ring "in-1", and an id remembered from one must not affect the other.
        IncomingCallAlertService::resetForTests();
        DismissedRings::clearForTests();
        IncomingCallAlertService::configure(
            {.audioOutput = QStringLiteral("null"), .notifications = &handler});
        return true;
    }
    // The alert service was configured with a pointer to this fixture's handler. Configuring it
    // with empty settings replaces that pointer before the handler is destroyed, since the service
    // outlives the test. It also runs after a SetUp that was skipped, when some of this was never
    // set.
    void stopServer() {
        IncomingCallAlertService::resetForTests();
        DismissedRings::clearForTests();
        IncomingCallAlertService::configure({});
        server.reset();
    }
    // Returns the notification's id with what the server received, as a copy that later changes on
    // the server do not alter, or nullopt when none came in time. It takes the first entry, so it
    // fits tests that raise a single notification.
    std::optional<std::pair<uint, testing::TestNotificationServer::Received>> waitShown() {
        // Shown on the server, and its id back with the program: a click
        // comes after both, as a user's does.
        if (!testing::waitUntil(
                [&] { return server && !server->shown.empty() && backend.openCount() > 0; })) {
            return std::nullopt;
        }
        return *server->shown.begin();
    }

    std::unique_ptr<testing::TestNotificationServer> server;
    QWidget window;
    QStringList opened;
    FreedesktopNotifications backend;
    // Declared last because it is built from the members above: it points at the backend and its
    // callback writes to the list of opened routes. Members are destroyed in reverse order, so the
    // handler goes before what it uses.
    FCMNotificationHandler handler{&backend, [this](const QString& l) { opened << l; }, {}};
};

class RootCallNotificationTest : public RootCallRowsTest, public NotificationServerFixture {
protected:
    // The server and the alert service come first, since the engine's alerts go to them. The
    // routes are scripted next, before the base set-up creates anything that could ask for them.
    // The handler is initialised last; it gets a function that returns the engine rather than the
    // engine itself. A skip leaves this function at once, so no engine exists then.
    void SetUp() override {
        if (!startServer(QStringLiteral("velquin-test-call-notifications"))) {
            GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
        }
        service.on("GET", "/api/v1/me/webrtc/ice-servers",
                   fake::ScriptedResponse::json(200, {{"ice_servers", Json::array()}}));
        // The stored offer the engine reads its budget from before it answers.
        service.on("GET", "/api/v1/me/webrtc/calls/in-1/offer",
                   fake::ScriptedResponse::json(200, {{"call_id", "in-1"},
                                                      {"sdp", "v=0\r\n"},
                                                      {"sdp_type", "offer"},
                                                      {"reservation_id", "r1"},
                                                      {"reserved_credits", 10},
                                                      {"max_duration_seconds", 600},
                                                      {"deadline", "2026-01-15T13:00:00Z"}}));
        // Gives every request that no route matches an empty object with status 200, so calls made
        // along the way, which these tests do not look at, do not fail the call flow.
        service.onUnmatched(
            [](const fake::RecordedRequest&) { return fake::ScriptedResponse::json(200, Json::object()); });
        RootCallRowsTest::SetUp();
        testing::run(handler.initialize(notificationCallControls([this] { return voip; })));
    }
    // GoogleTest runs TearDown after a skipped SetUp too, and the engine is then null, hence the
    // check. The engine is disposed of first, while the alert service it may still use for its
    // ring is configured.
    void TearDown() override {
        if (voip) {
            RootCallRowsTest::TearDown();
        }
        stopServer();
    }
    // Replaces the recording double by the alerts that go through the process's alert service and
    // so reach the test server. The base calls this from SetUp, when the object is fully built, so
    // this override is the one that runs.
    std::shared_ptr<IncomingCallAlerts> engineAlerts() override {
        return std::make_shared<SystemIncomingCallAlerts>();
    }
    // Counts the answers the service received for "in-1". The tests use it to tell a call that was
    // really answered from one whose state merely changed here.
    int answers() { return service.count("POST", "/api/v1/me/webrtc/calls/in-1/answer"); }
};

TEST_F(RootCallNotificationTest, AnswerOnTheCallNotificationAnswersTheRingingCall) {
    offer("in-1");
    const auto shown = waitShown();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->second.actions.contains(QStringLiteral("accept_call")));
    EXPECT_EQ(voip->state().status, VoIPCallStatus::ringing);

    // Plays the user's click: the server reports the action key for this notification id over
    // D-Bus, and the handler turns it into a call to the engine. The key has to be the one the
    // notification offered, which is checked above.
    server->invoke(shown->first, QStringLiteral("accept_call"));
    ASSERT_TRUE(testing::waitUntil([&] { return answers() == 1; })) << "the engine sent its answer";
    // Answered: it connects once its media does.
    ASSERT_TRUE(testing::waitUntil([&] { return voip->state().status == VoIPCallStatus::connecting; }));
    EXPECT_TRUE(opened.isEmpty()) << "a call button does not navigate";
}

TEST_F(RootCallNotificationTest, DeclineOnTheCallNotificationEndsTheRing) {
    offer("in-1");
    const auto shown = waitShown();
    ASSERT_TRUE(shown);
    server->invoke(shown->first, QStringLiteral("reject_call"));
    ASSERT_TRUE(testing::waitUntil([&] { return voip->state().status == VoIPCallStatus::disconnected; }));
    // Read after the ring has ended, so the decline has already had its effect. A zero here shows
    // that the call was not answered on the way to being disconnected.
    EXPECT_EQ(answers(), 0);
    EXPECT_TRUE(opened.isEmpty());
}

// From the stand-in's event stream to the desktop's notification server and
// back: the event rises as a notification, and its click opens its route.
class RootStreamNotificationTest : public RootEventCallbacksTest, public NotificationServerFixture {
protected:
    // The session presence is one object for the whole process and is reset before the container
    // is built. The user id is put into the secure store as well, beside the preferences the base
    // fills, and the device id is stored up front so that it is known. The handler is initialised
    // without call controls because no call rings in these tests.
    void SetUp() override {
        if (!startServer(QStringLiteral("velquin-test-stream-notifications"))) {
            GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
        }
        SessionPresence::instance().resetForTests();
        RootEventCallbacksTest::SetUp();
        secure->values.insert(auth_keys::userId, QStringLiteral("user-1"));
        secure->values.insert(DeviceIdManager::storageKey, QStringLiteral("dev-1"));
        testing::run(handler.initialize(std::nullopt));
    }
    // The stream is closed first, so no further event arrives, and answers still held back are
    // released before the server and the process-wide state go. After a skipped SetUp there is no
    // container, hence the check.
    void TearDown() override {
        if (container) {
            container->read(sseServiceProvider)->disconnect();
        }
        service.releaseStalled();
        stopServer();
        SessionPresence::instance().resetForTests();
    }
};

TEST_F(RootStreamNotificationTest, ATextMessageOnTheStreamRisesAndItsClickOpensTheConversation) {
    // The texts come from this answer and not from the event: the event below holds just an id and
    // a direction. The answer has to be scripted first because the callback asks as soon as the
    // event arrives.
    service.on(
        "GET", "/api/v1/me/notification-delivery",
        fake::ScriptedResponse::json(
            200, {{"allowed", true},
                  {"sms_preview", {{"sender_phone", "+1 555 010 0199"}, {"body", "Table for 2 at 7"}}}}));
    auto stream = service.onEventStream("/api/v1/me/events/stream");
    container->read(sseServiceProvider)->connect();
    // An event sent before the client is connected would have no receiver, so the test waits for
    // the connection first.
    ASSERT_TRUE(stream->waitForConnections(1));
    // One frame of the event stream: a line with the event's name, a line with its JSON and an
    // empty line that ends it. The fields sit inside a "data" object within that JSON.
    stream->send(
        "event: sms_received\ndata: {\"data\":{\"message_id\":\"m-1\",\"direction\":\"inbound\"}}\n\n");

    const auto shown = waitShown();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->second.summary, QStringLiteral("New message"));
    EXPECT_EQ(shown->second.body, QStringLiteral("From +1 555 010 0199\nTable for 2 at 7"));
    // Exactly one question per event. Its kind is the event's name, the message id comes from the
    // event's fields and the user id from the stored session.
    const auto asked = service.requests("GET", "/api/v1/me/notification-delivery");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].queryValue("kind"), std::optional<std::string>("sms_received"));
    EXPECT_EQ(asked[0].queryValue("message_id"), std::optional<std::string>("m-1"));
    EXPECT_EQ(asked[0].queryValue("user_id"), std::optional<std::string>("user-1"));

    // "default" is the action key that the desktop notification specification uses for a click on
    // the notification itself, as opposed to one of its buttons.
    server->invoke(shown->first, QStringLiteral("default"));
    ASSERT_TRUE(testing::waitUntil([&] { return !opened.isEmpty(); }));
    // The number is percent-encoded into the route: "+" becomes %2B and a space %20, so "+1 555
    // 010 0199" turns into "%2B1%20555%20010%200199". Left as they are, these characters could be
    // read differently when the route is parsed.
    EXPECT_EQ(opened, QStringList{QStringLiteral("/sms/%2B1%20555%20010%200199")});
}

TEST_F(RootStreamNotificationTest, AnEventTheServiceRefusesShowsNothing) {
    service.on("GET", "/api/v1/me/notification-delivery",
               fake::ScriptedResponse::json(200, {{"allowed", false}}));
    auto stream = service.onEventStream("/api/v1/me/events/stream");
    container->read(sseServiceProvider)->connect();
    ASSERT_TRUE(stream->waitForConnections(1));
    stream->send("event: voicemail_received\ndata: {\"data\":{\"conversation_id\":\"c-1\"}}\n\n");
    // First waits until the service has been asked, then lets more time pass. Checking right after
    // the question would succeed even if a notification were still on its way to the server.
    ASSERT_TRUE(
        testing::waitUntil([&] { return service.count("GET", "/api/v1/me/notification-delivery") == 1; }));
    testing::waitUntil([] { return false; }, 100);
    EXPECT_TRUE(server->shown.empty());
}

TEST_F(RootCallRowsTest, CallEndedEndsOnlyTheCallItNames) {
    offer("in-1");
    offer("in-2", "br-2"); // the line is busy: it waits as the second call
    ASSERT_TRUE(voip->state().secondaryIncoming);

    // Ends the waiting call while another rings, so the callback has to pick the right one of two.
    // The three events after it name an unrelated call, no call at all, and the ringing call under
    // the key "call_session_id", which is accepted as well as "call_id".
    callbacks().onCallEnded({{"call_id", "in-2"}});
    settle();
    EXPECT_FALSE(voip->state().secondaryIncoming) << "the second call's banner goes";
    EXPECT_EQ(voip->state().status, VoIPCallStatus::ringing) << "the ringing call stays";

    callbacks().onCallEnded({{"call_id", "in-7"}});
    callbacks().onCallEnded(Json::object());
    settle();
    EXPECT_EQ(voip->state().status, VoIPCallStatus::ringing) << "another call's end, or none named";

    callbacks().onCallEnded({{"call_session_id", "in-1"}});
    ASSERT_TRUE(testing::waitUntil([&] { return voip->state().status == VoIPCallStatus::disconnected; }));
}

TEST_F(RootCallRowsTest, TextRowsReachTheConversationsAndTheOpenThread) {
    service.on("GET", "/api/v1/me/sms",
               fake::ScriptedResponse::json(200, {{"conversations", Json::array()}}));
    service.on("GET", "/api/v1/me/sms/+15550100123",
               fake::ScriptedResponse::json(200, {{"messages", Json::array()}, {"next_cursor", nullptr}}));
    std::shared_ptr<MessagesNotifier> messages = messagesProvider.notifier(*container);
    // The list the notifier loads at its start lands before the rows.
    ASSERT_TRUE(testing::waitUntil([&] { return !messages->state().isLoading; }));
    // Opens the thread with the first number. The rows that follow are an inbound text from that
    // number, an outbound one to another number and one without numbers, so they show which rows
    // touch the list and which also touch the open thread.
    testing::run(messages->selectConversation(QStringLiteral("+15550100123")));
    callbacks().onSmsMessage(
        {{"from", "+15550100123"}, {"to", "+15550100999"}, {"text", "Hi"}, {"message_id", "m1"}});
    // For an outbound text the other party is in "to": the conversation is filed under
    // "+15550100777" and not under the sender "+15550100999". It arrived last and therefore heads
    // the list, with "Hi" second. The row without numbers adds no conversation, which leaves two.
    callbacks().onSmsMessage({{"from", "+15550100999"},
                              {"to", "+15550100777"},
                              {"text", "Sent elsewhere"},
                              {"direction", "outbound"}});
    callbacks().onSmsMessage({{"text", "nobody"}});
    ASSERT_EQ(messages->state().conversations.size(), 2u);
    EXPECT_EQ(messages->state().conversations[0].phone, QStringLiteral("+15550100777"));
    EXPECT_EQ(messages->state().conversations[1].lastMessage, QStringLiteral("Hi"));
    ASSERT_EQ(messages->state().messages.size(), 1u) << "only the open thread takes a message";
    EXPECT_EQ(messages->state().messages[0].status, QStringLiteral("received"));
}

TEST_F(RootCallRowsTest, OfferRingingIceAndPreferredNumberRows) {
    callbacks().onIncomingOffer({{"call_id", "in-1"}}); // no SDP: ignored
    EXPECT_EQ(voip->state().status, VoIPCallStatus::disconnected);
    offer("in-1");
    EXPECT_EQ(alerts->shown, QStringList{QStringLiteral("in-1")});
    // The call still rings, so the candidate is kept in the engine's buffer. The count of one
    // shows that it was neither dropped nor stored twice.
    callbacks().onServerIceCandidate({{"call_id", "in-1"}, {"candidate", "candidate:1"}});
    EXPECT_EQ(voip->bufferedServerIce().size(), 1u);
    voip->resetCallState();

    // The first value is no phone number and the second is one. The caller id is expected to
    // settle on "+15550100444", and it is polled for because the change need not be complete when
    // the callback returns.
    callbacks().onPreferredNumberChanged({{"phone_number", "gencred-1"}});
    callbacks().onPreferredNumberChanged({{"phone_number", "+15550100444"}});
    ASSERT_TRUE(testing::waitUntil(
        [&] { return voip->state().currentCallerId == std::optional(QStringLiteral("+15550100444")); }));
    callbacks().onTranscriptChunk({{"call_id", "zz"}, {"conversation_id", "conv-1"}, {"text", "x"}});
    EXPECT_FALSE(voip->state().activeConversationId) << "not the active call";
}

TEST_F(RootCallRowsTest, RecordingRowsReachTheEngineForItsCall) {
    // Gives the engine a current call directly, without an offer. The rows then need just an id to
    // match: "call-9" is ignored and "call-1" switches the recording state on and off. The start
    // and stop events name the call in "rtc_call_id", the unavailable event in "call_id".
    voip->setCurrentCall(QStringLiteral("call-1"), QStringLiteral("+15550100123"));
    callbacks().onRecordingStarted({{"rtc_call_id", "call-9"}});
    EXPECT_FALSE(voip->state().isRecording) << "another call's recording";
    callbacks().onRecordingStarted({{"rtc_call_id", "call-1"}});
    EXPECT_TRUE(voip->state().isRecording);
    callbacks().onRecordingStopped({{"rtc_call_id", "call-1"}});
    EXPECT_FALSE(voip->state().isRecording);
    callbacks().onRecordingUnavailable({{"call_id", "call-1"}, {"reason", "consent_missing"}});
    EXPECT_TRUE(voip->isRecordingUnavailable(QStringLiteral("call-1")));
}

TEST_F(RootEventCallbacksTest, OnlyThisDevicesRemovalEndsTheSession) {
    // The callback has to await this device's id before it can compare, so its effect may come
    // after it returns. Events are processed before the negative check, and the positive case
    // below is polled for.
    callbacks().onDeviceRemoved({{"device_id", "dev-2"}});
    QCoreApplication::processEvents();
    EXPECT_TRUE(went.isEmpty());
    EXPECT_TRUE(secure->values.contains(auth_keys::token));
    callbacks().onDeviceRemoved({{"device_id", "dev-1"}});
    ASSERT_TRUE(testing::waitUntil([&] { return !went.isEmpty(); }));
    EXPECT_EQ(went, QStringList{QStringLiteral("/login")});
    EXPECT_FALSE(secure->values.contains(auth_keys::token)) << "the local session is gone";
}

// This installation's id as the device-id store hands it out: heap text that
// telemetry shares. Events naming another device give back every reference
// to it that they took.
TEST_F(RootEventCallbacksTest, EventsForAnotherDeviceLeaveThisDevicesIdWhole) {
    // fromLatin1 allocates its text on the heap with a reference count, whereas a QStringLiteral
    // is static data without one. The test depends on that count, so a literal would not do here.
    const QString stored = QString::fromLatin1("dev-1");
    RootEventContext context;
    context.container = container.get();
    context.deviceId = [stored]() -> QCoro::Task<QString> { co_return QString(stored); };
    context.go = [this](const QString& location) { went << location; };
    installRootEventCallbacks(*container->read(sseServiceProvider), context);
    // Taken after the installation, because the callbacks keep copies of the context and with it
    // of the captured text. Counting earlier would make those lasting copies look like a change.
    const int sharers = testing::sharersOf(stored);
    ASSERT_GT(sharers, 1) << "counted text, held here and by the callbacks";
    callbacks().onDeviceRemoved({{"device_id", "dev-2"}});
    callbacks().onTokenRevoked({{"device_id", "dev-2"}, {"reason", "revoked_by_admin"}});
    QCoreApplication::processEvents();
    EXPECT_TRUE(went.isEmpty());
    EXPECT_TRUE(secure->values.contains(auth_keys::token));
    // Both events had to compare their "dev-2" with this id and have finished by now. An equal
    // count means that the copies handed out for the comparisons are gone again and that none was
    // released twice.
    EXPECT_EQ(testing::sharersOf(stored), sharers);
}

TEST_F(RootEventCallbacksTest, AContactEventAheadOfTheCacheRefreshesIt) {
    service.on("GET", "/api/v1/me/contacts",
               fake::ScriptedResponse::json(200, {{"contacts", Json::array()}, {"version", 9}}));
    auto cache = contactsCacheProvider.notifier(*container);
    // Version 0 is not ahead of a cache that has synced nothing, so no request goes out. The next
    // event sends 9.0, a floating-point number, which still counts as version 9 and leads to one
    // fetch.
    callbacks().onContactChanged({{"version", 0}});
    QCoreApplication::processEvents();
    EXPECT_EQ(service.count("GET", "/api/v1/me/contacts"), 0) << "not ahead: nothing";
    callbacks().onContactChanged({{"version", 9.0}});
    ASSERT_TRUE(testing::waitUntil([&] { return cache->state().contactsVersion == 9; }));
    EXPECT_EQ(service.count("GET", "/api/v1/me/contacts"), 1);
}

TEST_F(RootEventCallbacksTest, AContactSyncStopsWhenItsUserSignsOut) {
    const Json contactA{{"contact_id", "c-a"},
                        {"display_name", "Ann of user one"},
                        {"phone_numbers", Json::array({{{"number", "+1 555 010 0001"}}})}};
    // Serves two kinds of request. A query with limit 1 gets no contacts, just the version. Other
    // queries are pages: one without a cursor is the first and points on to "p2", and one with a
    // cursor is the last, its next cursor being empty.
    service.onHandler("GET", "/api/v1/me/contacts", [contactA](const fake::RecordedRequest& r) {
        if (r.queryValue("limit") == std::optional<std::string>("1")) {
            return fake::ScriptedResponse::json(200, {{"contacts", Json::array()}, {"version", 3}});
        }
        const bool first = !r.queryValue("cursor");
        fake::ScriptedResponse page = fake::ScriptedResponse::json(
            200, {{"contacts", Json::array({contactA})}, {"next_cursor", first ? "p2" : ""}, {"version", 3}});
        page.stall = first; // the first page arrives once the user signed out
        return page;
    });
    (void)testing::run(contactsCacheProvider.notifier(*container)->cacheLoaded());
    bool done = false;
    auto sync = [&]() -> QCoro::Task<void> {
        co_await syncContactsWithServer(container.get());
        done = true;
    };
    // The task is not awaited: a QCoro coroutine starts at once and goes on after its task object
    // is dropped. Its captures live in the "sync" closure, so the closure has to last until the
    // coroutine ends, which the wait for "done" further down ensures.
    sync();
    // The two requests are the one with limit 1, answered at once, and the first page, which is
    // held back. The sync is now suspended in the middle of its work, and that is the moment the
    // sign-out has to hit.
    ASSERT_TRUE(testing::waitUntil([&] { return service.count("GET", "/api/v1/me/contacts") == 2; }));

    // The first user's providers are dropped and the second user's id is stored while the page is
    // still on hold. The cache is looked up again afterwards, as the notifier from before the
    // reset belongs to the first user. Releasing the page after this makes it land in the second
    // user's session.
    AuthService::resetUserScopedProviders(*container);
    prefs->setValue(auth_keys::userId, QStringLiteral("user-2"));
    secure->values.insert(auth_keys::userId, QStringLiteral("user-2"));
    auto cacheB = contactsCacheProvider.notifier(*container);
    (void)testing::run(cacheB->cacheLoaded());
    service.releaseStalled();
    ASSERT_TRUE(testing::waitUntil([&] { return done; }));
    EXPECT_EQ(service.count("GET", "/api/v1/me/contacts"), 2) << "no page fetched after the sign-out";
    // The lookup uses the number without spaces, while the page has it as "+1 555 010 0001". No
    // contact id means that the first user's contact did not enter the second user's cache.
    EXPECT_EQ(cacheB->lookupByPhone(QStringLiteral("+15550100001")).contactId, std::nullopt);
    EXPECT_FALSE(prefs->contains(ContactsCacheService::versionKey)) << "nothing of user one's sync stored";
    EXPECT_FALSE(prefs->contains(ContactsCacheService::serverCacheKey));
}

// A page with records that cannot be read keeps the readable ones: the
// others are logged and never reach the stored book.
TEST_F(RootEventCallbacksTest, UnreadableContactRecordsAreSkippedAndLogged) {
    QStringList skipped;
    // The writer captures a local list by reference, so it has to be taken out again before this
    // test ends; that happens right after the sync.
    setLocalDevLogWriter([&](const LocalLogEntry& e) {
        if (e.line.contains(QLatin1String("unreadable contact record")))
            skipped << e.line;
    });
    // Six records, of which the first alone can be read. The other five fail in different ways,
    // from an empty object to a bare string, and each must cost no more than itself: one contact
    // is kept and five lines are logged.
    const Json records = Json::array({
        {{"contact_id", "c-a"},
         {"display_name", "Ann"},
         {"phone_numbers", Json::array({{{"number", "+1 555 010 0001"}}})}},
        Json::object(),                                      // no id, no name
        {{"display_name", "Nobody"}},                        // no id
        {{"contact_id", "c-b"}, {"display_name", 7}},        // a name of the wrong type
        {{"contact_id", "c-c"}, {"phone_numbers", "+1555"}}, // numbers not a list
        "c-d",                                               // not a record
    });
    service.on("GET", "/api/v1/me/contacts",
               fake::ScriptedResponse::json(200, {{"contacts", records}, {"version", 4}}));
    auto cache = contactsCacheProvider.notifier(*container);
    (void)testing::run(cache->cacheLoaded());
    (void)testing::run(syncContactsWithServer(container.get()));
    setLocalDevLogWriter({});

    ASSERT_EQ(cache->state().serverContacts.size(), 1);
    EXPECT_EQ(cache->state().serverContacts.front()->id, QStringLiteral("c-a"));
    const Json stored =
        Json::parse(prefs->getString(ContactsCacheService::serverCacheKey).value_or("").toStdString());
    ASSERT_TRUE(stored.is_array());
    ASSERT_EQ(stored.size(), 1u);
    // The stored record has its id under "id", while the service sent it as "contact_id". The book
    // is thus saved in the cache's own form and not as a copy of the page.
    EXPECT_EQ(stored[0].value("id", ""), "c-a");
    EXPECT_EQ(skipped.size(), 5) << skipped.join(u'\n').toStdString();
}

TEST_F(RootEventCallbacksTest, TranscriptJobStatusAndSubscriptionRows) {
    // A turn order of 2.7 is cut to 2, not rounded to 3. A number with a fraction is thus
    // accepted, and the chunk is kept as a final one.
    callbacks().onTranscriptChunk({{"call_id", "c1"},
                                   {"text", "hello"},
                                   {"is_final", true},
                                   {"turn_order", 2.7},
                                   {"speaker", "agent"}});
    const auto transcripts = container->read(liveTranscriptProvider);
    ASSERT_TRUE(transcripts.contains(QStringLiteral("c1")));
    ASSERT_EQ(transcripts.value(QStringLiteral("c1")).finals.size(), 1);
    EXPECT_EQ(transcripts.value(QStringLiteral("c1")).finals.front().turnOrder, 2);
    // The end of the call drops its live transcript, and it does so though no call with this id
    // was ever offered to an engine here.
    callbacks().onCallEnded({{"call_session_id", "c1"}});
    EXPECT_FALSE(container->read(liveTranscriptProvider).contains(QStringLiteral("c1")));

    callbacks().onJobStatus({{"JobId", "job-7"}, {"status", "done"}});
    EXPECT_EQ(container->read(jobStatusChangedIdProvider), std::optional<QString>(QStringLiteral("job-7")));
    // An event without an id stores an empty string and not an unset value. Listeners therefore
    // still see a change, and a reader has to tell "a job without an id" from "no job yet".
    callbacks().onJobStatus(Json::object());
    EXPECT_EQ(container->read(jobStatusChangedIdProvider), std::optional<QString>(QString()));

    // The plan and catalogue values are dropped, so they reload on the next read.
    service.on("GET", "/api/v1/me/subscriptions", fake::ScriptedResponse::json(200, {{"plan", "free"}}));
    (void)testing::run(subscriptionsProvider.future(*container));
    // The generation is noted after the first load and compared after the second. Together with
    // the request count of two, it shows that the event made the provider load anew instead of
    // handing out its kept value.
    const quint64 before = container->element(subscriptionsProvider).generation();
    callbacks().onSubscriptionUpdated(Json::object());
    (void)testing::run(subscriptionsProvider.future(*container));
    EXPECT_GT(container->element(subscriptionsProvider).generation(), before);
    EXPECT_EQ(service.count("GET", "/api/v1/me/subscriptions"), 2);
}

TEST_F(RootEventCallbacksTest, ConversationRowsReachTheConversationsDetail) {
    service.on("GET", "/api/v1/me/conversations/cv1/live-transcript",
               fake::ScriptedResponse::json(200, {{"active", false}}));
    // The update arrives before the detail's notifier is asked for below, and the conversation is
    // there all the same. The route above reports no active live transcript, so the one chunk
    // counted later comes from the event.
    callbacks().onConversationUpdated(
        {{"ConversationId", "cv1"}, {"Title", "Call"}, {"TranscriptSummary", "Conversation in progress..."}});
    auto detail = conversationDetailProvider(QStringLiteral("cv1")).notifier(*container);
    ASSERT_TRUE(detail->state().conversation);
    EXPECT_EQ(detail->state().conversation->at("Title"), "Call");
    callbacks().onTranscriptChunk({{"call_id", "call-1"},
                                   {"conversation_id", "cv1"},
                                   {"seq", 1},
                                   {"text", "hello"},
                                   {"is_final", true},
                                   {"turn_order", 0}});
    ASSERT_EQ(detail->state().liveChunks.size(), 1u);
    EXPECT_EQ(detail->state().liveChunks.at(0).text, QStringLiteral("hello"));
    // A second update changes the title but must not clear the live chunks, which arrive as
    // separate events and would otherwise be lost in the middle of a call.
    callbacks().onConversationUpdated({{"ConversationId", "cv1"}, {"Title", "Renamed"}});
    EXPECT_EQ(detail->state().conversation->at("Title"), "Renamed");
    EXPECT_EQ(detail->state().liveChunks.size(), 1u);
}

TEST_F(RootEventCallbacksTest, CallRowsReachTheRecentsAndTheCallsAddAiNotifier) {
    service.on("GET", "/api/v1/me/call-history",
               fake::ScriptedResponse::json(200, {{"items", Json::array()}}));
    auto recents = recentsProvider.notifier(*container);
    // The empty history has to land before the event, because a load that finished later could put
    // its empty list in place of the row just added.
    ASSERT_TRUE(testing::waitUntil([&] { return recents->state().hasLoadedOnce; }));
    callbacks().onCallEnded(
        {{"call_session_id", "s-9"}, {"to_phone", "+15550100"}, {"direction", "outbound"}});
    ASSERT_FALSE(recents->state().items.empty());
    EXPECT_EQ(recents->state().items.front().callSessionId, QStringLiteral("s-9"));

    // Reads the provider anew for each check, since a value read once would not follow the events.
    // The provider is keyed by the call id, so this is the state of "c-1" alone.
    const auto ai = [&] { return container->read(inVelquinProvider(QStringLiteral("c-1"))); };
    callbacks().onCallPhaseChanged({{"call_id", "c-1"}, {"phase", "owner"}});
    EXPECT_TRUE(ai().phaseKnown);
    EXPECT_EQ(ai().phase, QStringLiteral("owner"));
    // Without its required fields an event is ignored.
    callbacks().onCallPhaseChanged({{"call_id", "c-1"}});
    callbacks().onCallPhaseChanged({{"phase", "ai"}});
    EXPECT_EQ(ai().phase, QStringLiteral("owner"));
    callbacks().onAIAddedToCall({{"call_id", "c-1"}, {"ai_call_id", "ai-7"}});
    EXPECT_EQ(ai().aiCallId, QStringLiteral("ai-7"));
    callbacks().onAIDroppedFromCall({{"call_id", "c-1"}});
    EXPECT_FALSE(ai().connecting);
}

// The item rows reach both actions states as the service loaded them.
TEST_F(RootEventCallbacksTest, ItemRowsChangeBothActionsStates) {
    clock.setAutoAdvance(true, 5000);
    // Thirty items with ids counted from 1, so fixture[3] is "item-4". The paged routes give each
    // state its first 20, which leaves fixture[25], "item-26", known to neither and usable as an
    // unseen item further down.
    const Json fixture = testing::makeActionItems(30);
    service.onHandler("GET", "/api/v1/me/actions", testing::pagedFixture(fixture));
    service.onHandler("GET", "/api/v1/me/actions/categorized",
                      testing::pagedFixture(fixture, {.hasMoreFlag = true}));
    auto feed = actionsFeedProvider.notifier(*container);
    auto categorized = categorizedActionsProvider.notifier(*container);
    // Both first loads must be complete before rows are sent. A page arriving later would mix with
    // the changes and make the counts below unreliable.
    ASSERT_TRUE(testing::waitUntil([&] {
        return feed->state().loadedOnce && categorized->state().loadedOnce && !feed->state().isLoading;
    }));
    ASSERT_EQ(feed->state().items.size(), 20);
    ASSERT_EQ(categorized->state().allItems.size(), 20);
    // True when both states hold the id. Most additions below are checked this way, because a row
    // that reached one list and not the other would leave the two views in disagreement.
    auto both = [&](const char* id) {
        const QString key = QString::fromLatin1(id);
        return feed->state().items.contains(key) && categorized->state().allItems.contains(key);
    };

    // Copied from a fixture record so that all the fields needed to read it are there; the record
    // with nothing but an id, further down, is ignored. The new item goes to the front of the
    // feed, and its "call_sid" is published for the conversation it belongs to.
    Json created = fixture[0];
    created["id"] = "new-1";
    created["call_sid"] = "CA-new";
    callbacks().onActionCreated(created);
    EXPECT_TRUE(both("new-1"));
    EXPECT_EQ(feed->state().items.first().id, QStringLiteral("new-1"));
    EXPECT_EQ(container->read(conversationActionsChangedProvider),
              std::optional<QString>(QStringLiteral("CA-new")));

    Json updated = fixture[3];
    updated["title"] = "Changed";
    callbacks().onEventUpdated(updated);
    EXPECT_EQ(feed->state().items[feed->state().items.indexOf(QStringLiteral("item-4"))].title,
              QStringLiteral("Changed"));
    // An update of an item neither holds adds it.
    Json unseen = fixture[25];
    callbacks().onActionUpdated(unseen);
    EXPECT_TRUE(both("item-26"));
    // A record that does not read changes nothing.
    callbacks().onActionCreated({{"id", "broken"}});
    EXPECT_FALSE(feed->state().items.contains(QStringLiteral("broken")));

    callbacks().onActionDeleted(QStringLiteral("item-1"));
    callbacks().onEventsDeletedBatch({QStringLiteral("item-2"), QStringLiteral("item-3")});
    for (const char* gone : {"item-1", "item-2", "item-3"}) {
        EXPECT_FALSE(feed->state().items.contains(QString::fromLatin1(gone))) << gone;
        EXPECT_FALSE(categorized->state().allItems.contains(QString::fromLatin1(gone))) << gone;
    }

    // A sync updates what is held, adds the rest and skips what does not read.
    Json synced = fixture[4];
    synced["title"] = "Synced";
    Json fresh = fixture[0];
    fresh["id"] = "sync-new";
    // The second action has a number as its id and cannot be read. It is skipped without stopping
    // the sync: the change to "item-5" before it and the new event after it both arrive.
    callbacks().onItemsSync({{"actions", {synced, {{"id", 5}}}}, {"events", {fresh}}});
    EXPECT_EQ(
        categorized->state().allItems[categorized->state().allItems.indexOf(QStringLiteral("item-5"))].title,
        QStringLiteral("Synced"));
    EXPECT_TRUE(both("sync-new"));

    // A job's status change upserts it as a "job" item.
    callbacks().onJobStatus({{"job_id", "job-9"}, {"status", "in_progress"}});
    ASSERT_TRUE(both("job-9"));
    EXPECT_EQ(feed->state().items.first().type, QStringLiteral("job"));

    // A sync that counts items without listing them reloads both; an
    // active search runs again after every row.
    service.on("GET", "/api/v1/me/actions/search/unified",
               fake::ScriptedResponse::json(200, {{"items", Json::array()}}));
    auto search = actionsSearchProvider.notifier(*container);
    search->setFullTextQuery(QStringLiteral("item"));
    ASSERT_TRUE(testing::waitUntil([&] {
        return service.count("GET", "/api/v1/me/actions/search/unified") == 1 && !search->state().isLoading;
    }));
    // The counts so far are the baseline. Comparing with "greater than" shows that the sync caused
    // new requests, whatever number the earlier steps had already made.
    const int searches = service.count("GET", "/api/v1/me/actions/search/unified");
    const int feedLoads = service.count("GET", "/api/v1/me/actions");
    const int categorizedLoads = service.count("GET", "/api/v1/me/actions/categorized");
    // The list is empty while the count says 3, so there is nothing to patch in and the states
    // have to ask the service again. A count that agreed with the list would not show this path.
    callbacks().onItemsSync({{"actions", Json::array()}, {"action_count", 3}});
    ASSERT_TRUE(testing::waitUntil([&] {
        return service.count("GET", "/api/v1/me/actions") > feedLoads &&
               service.count("GET", "/api/v1/me/actions/categorized") > categorizedLoads &&
               service.count("GET", "/api/v1/me/actions/search/unified") > searches;
    }));
    // The reloads end before the test does: a request still in flight at the
    // end would be torn down with the client.
    ASSERT_TRUE(testing::waitUntil([&] {
        return !feed->state().isLoading && !categorized->state().isLoading && !search->state().isLoading;
    }));
}

} // namespace
} // namespace velquin

namespace velquin {
namespace {

// The calendar's share of the item rows: only cached months change, and a
// series change waits for its quiet reload.
TEST_F(RootEventCallbacksTest, ItemRowsPatchTheCalendarMonths) {
    clock.setAutoAdvance(true, 0);
    const qint64 jan20 = QDateTime(QDate(2026, 1, 20), QTime(9, 0), Qt::UTC).toSecsSinceEpoch();
    service.on(
        "GET", "/api/v1/me/events/search",
        fake::ScriptedResponse::json(
            200, {{"items", Json::array({{{"event_id", "e1"}, {"start_time", "2026-01-20T09:00:00Z"}},
                                         {{"event_id", "e2"}, {"start_time", "2026-01-21T09:00:00Z"}}})}}));
    service.on("GET", "/api/v1/me/actions/search",
               fake::ScriptedResponse::json(200, {{"items", Json::array()}}));
    service.on("GET", "/api/v1/me/actions", fake::ScriptedResponse::json(200, {{"items", Json::array()}}));
    service.on("GET", "/api/v1/me/actions/categorized",
               fake::ScriptedResponse::json(200, {{"items", Json::array()}}));
    auto calendar = calendarProvider.notifier(*container);
    // Loads the month, with "e1" on the 20th and "e2" on the 21st. This has to come first, since
    // the item rows change months that are already cached and idsOn reads from a cached month
    // without checking for one.
    testing::run(calendar->refresh());
    auto idsOn = [&](int day) {
        QStringList ids;
        for (const CalendarItem& item : calendar->state().monthDataFor(QDate(2026, 1, 1))->itemsForDay(day)) {
            ids << item.id;
        }
        return ids;
    };
    const Json base{
        {"type", "event"}, {"title", "T"}, {"category", "Work"}, {"created_at", "2026-01-02T03:04:05Z"}};
    Json created = base;
    created["id"] = "e3";
    // 3600 seconds after 09:00 is 10:00 on the same day, so "e3" is listed after "e1".
    created["event_time"] = jan20 + 3600;
    callbacks().onEventCreated(created);
    EXPECT_EQ(idsOn(20), QStringList({"e1", "e3"}));

    Json movedOut = base;
    movedOut["id"] = "e1";
    // One hundred days after January 20 is April 30, so "e1" leaves January within the same sync
    // that brings "e4" in. Day 20 keeps "e3" alone. One day, 86400 seconds, puts "e4" on the 21st
    // at 09:00, the same time as "e2", and it is listed after it.
    movedOut["event_time"] = jan20 + 86400LL * 100;
    Json synced = base;
    synced["id"] = "e4";
    synced["event_time"] = jan20 + 86400;
    callbacks().onItemsSync({{"actions", Json::array()}, {"events", {movedOut, synced}}});
    EXPECT_EQ(idsOn(20), QStringList({"e3"}));
    EXPECT_EQ(idsOn(21), QStringList({"e2", "e4"}));

    // Days are emptied through two different callbacks, a batch of event ids and a single action
    // id. The calendar reacts to both, although "e3" came in as an event and is removed by the
    // action row.
    callbacks().onEventsDeletedBatch({QStringLiteral("e2"), QStringLiteral("e4")});
    EXPECT_TRUE(idsOn(21).isEmpty());
    callbacks().onActionDeleted(QStringLiteral("e3"));
    EXPECT_TRUE(idsOn(20).isEmpty());
}

} // namespace
} // namespace velquin
