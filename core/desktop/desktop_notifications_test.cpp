/*
 * Drives the notification handler from end to end against a fake notification server on a real
 * session bus. Each test posts notifications through the handler or a backend, has the server
 * report clicks, and checks what reached the fixture's counters, its location list and the
 * captured log. Clicks arrive asynchronously, so the tests wait for a visible effect before they
 * compare. Where nothing should happen, a later click that does have an effect marks the point at
 * which the earlier ones have been handled.
 */
#include "core/desktop/desktop_notifications.h"

#include "core/desktop/notification_server_test_support.h"
#include "core/logging/dev_log.h"
#include "tools/testing/test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>
#include <QWidget>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::run;
using velquin::testing::TestNotificationServer;
using velquin::testing::waitUntil;

// The handler is built with an empty window callback, and SetUp supplies the real one. Member
// order matters: the handler is declared after the backend, window and location list it uses, so
// it is destroyed before them.
class DesktopNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a bus the test is skipped, not failed. SetUp ends here in that case, so server
        // stays null and no log writer is installed.
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
        }
        server = std::make_unique<TestNotificationServer>(QStringLiteral("velquin-test-notifications"));
        ASSERT_TRUE(server->start());
        // The writer captures this fixture, so it must not outlive it; TearDown removes it.
        setLocalDevLogWriter([this](const LocalLogEntry& e) { logLines.push_back(e.line); });
        window.hide();
        handler.setWindow([this] { return &window; });
    }
    // Also runs after a skipped SetUp or a test that has already reset the server, and resetting a
    // null unique_ptr does nothing.
    void TearDown() override {
        setLocalDevLogWriter({});
        server.reset();
    }
    // Matches a substring of any captured line, so the expected texts need not include the tag or
    // the payload that the log line carries.
    bool logged(const QString& text) const {
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const QString& l) { return l.contains(text); });
    }

    std::unique_ptr<TestNotificationServer> server;
    std::vector<QString> logLines;
    QWidget window;
    std::vector<QString> locations;
    FreedesktopNotifications backend;
    FCMNotificationHandler handler{&backend, [this](const QString& l) { locations.push_back(l); }, {}};
    int answered = 0;
    int hungUp = 0;
    // The default reader counts answers and hang-ups, reports no active call and has no callback
    // for opening the purchase over a call.
    NotificationClickReader reader{[this] { ++answered; }, [this] { ++hungUp; }, [] { return false; }, {}};
};

TEST_F(DesktopNotificationsTest, ClickOnTheBodyFollowsThePayloadAndRaisesTheWindow) {
    run(handler.initialize(reader));
    ASSERT_TRUE(handler.initialized());
    const std::optional<quint32> id =
        run(handler.show({QStringLiteral("New voicemail"), QStringLiteral("From Ada"),
                          QStringLiteral("voicemail-c1"), QStringLiteral("/conversation/c1")}));
    ASSERT_TRUE(id);
    // The server keeps what it received under the id it handed out, so these checks see the values
    // as they crossed the bus, including those the backend added.
    const auto& got = server->shown.at(*id);
    EXPECT_EQ(got.appName, QStringLiteral("Velquin"));
    EXPECT_EQ(got.summary, QStringLiteral("New voicemail"));
    EXPECT_EQ(got.body, QStringLiteral("From Ada"));
    // Actions travel as pairs of id and label. "default" is the click on the body itself, and its
    // label is empty.
    EXPECT_EQ(got.actions, (QStringList{QStringLiteral("default"), QString()}));
    EXPECT_EQ(got.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("velquin"));
    EXPECT_EQ(got.hints.value(QStringLiteral("urgency")).toInt(), 1);

    // The window was hidden in SetUp, so its being visible afterwards can only come from this
    // click.
    server->invoke(*id, QStringLiteral("default"));
    ASSERT_TRUE(waitUntil([&] { return !locations.empty(); }));
    EXPECT_EQ(locations, (std::vector<QString>{QStringLiteral("/conversation/c1")}));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(logged(QStringLiteral("Navigating via route path")));
}

TEST_F(DesktopNotificationsTest, CallButtonsAnswerOrHangUpAndTheNotificationClosesWhenTheCallEnds) {
    run(handler.initialize(reader));
    const auto id =
        run(handler.showCall(QStringLiteral("call-1"), QStringLiteral("Incoming call"), QStringLiteral("Ada"),
                             QStringLiteral("Accept"), QStringLiteral("Decline"), QStringLiteral("/phone")));
    ASSERT_TRUE(id);
    const auto& got = server->shown.at(*id);
    EXPECT_EQ(got.actions, (QStringList{QStringLiteral("default"), QString(), QStringLiteral("accept_call"),
                                        QStringLiteral("Accept"), QStringLiteral("reject_call"),
                                        QStringLiteral("Decline")}));
    // In the notification standard urgency 2 is critical and timeout 0 means that it does not
    // expire, so a ringing call stays on screen until it is closed. An ordinary message above has
    // urgency 1.
    EXPECT_EQ(got.hints.value(QStringLiteral("urgency")).toInt(), 2);
    EXPECT_EQ(got.timeout, 0);

    // Each button is awaited before the next one is pressed, so a swapped callback would show up
    // as a wait that never succeeds.
    server->invoke(*id, QStringLiteral("accept_call"));
    ASSERT_TRUE(waitUntil([&] { return answered == 1; }));
    server->invoke(*id, QStringLiteral("reject_call"));
    ASSERT_TRUE(waitUntil([&] { return hungUp == 1; }));
    // The payload "/phone" is a valid target, yet the call buttons must return before any
    // navigation.
    EXPECT_TRUE(locations.empty());

    handler.closeCall(QStringLiteral("call-1"));
    // openCount falls to 0 once the backend has dropped the notification. The server must then
    // have been asked to close exactly this one id, once.
    ASSERT_TRUE(waitUntil([&] { return backend.openCount() == 0; }));
    EXPECT_EQ(server->closed, (std::vector<uint>{*id}));
}

// Three clicks that must do nothing are followed by one that navigates. Had any of the first three
// navigated, its location would stand before "/actions" in the list and the comparison would fail.
TEST_F(DesktopNotificationsTest, RefusedClicksNeitherNavigateNorAct) {
    run(handler.initialize(reader));
    const auto risky = run(handler.show(
        {QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("x"), QStringLiteral("/login")}));
    const auto plain = run(handler.show(
        {QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("x"), QStringLiteral("/actions")}));
    ASSERT_TRUE(risky && plain);
    server->invoke(*risky, QStringLiteral("default"));
    server->invoke(*plain, QStringLiteral("snooze"));  // an action we never offered
    server->invoke(4242, QStringLiteral("default"));   // another program's notification
    server->invoke(*plain, QStringLiteral("default")); // the marker that the others were handled
    ASSERT_TRUE(waitUntil([&] { return !locations.empty(); }));
    EXPECT_EQ(locations, (std::vector<QString>{QStringLiteral("/actions")}));
    EXPECT_EQ(answered + hungUp, 0);
    EXPECT_TRUE(logged(QStringLiteral("Notification route path refused")));
    EXPECT_TRUE(logged(QStringLiteral("Unknown notification action")));
}

// With no reader, accept_call has nothing to call and must not crash or navigate. The body click
// that follows shows that the handler still works, and that a payload need not be a path: "job:j1"
// becomes "/job/j1".
TEST_F(DesktopNotificationsTest, ClicksWithoutAReaderStillNavigate) {
    run(handler.initialize(std::nullopt));
    const auto id = run(handler.showCall(QStringLiteral("c"), QStringLiteral("t"), QStringLiteral("b"),
                                         QStringLiteral("A"), QStringLiteral("R"), QStringLiteral("job:j1")));
    ASSERT_TRUE(id);
    server->invoke(*id, QStringLiteral("accept_call"));
    server->invoke(*id, QStringLiteral("default"));
    ASSERT_TRUE(waitUntil([&] { return !locations.empty(); }));
    EXPECT_EQ(locations, (std::vector<QString>{QStringLiteral("/job/j1")}));
    EXPECT_EQ(answered, 0);
}

// Only the credit purchase, and only during a call, opens over the call first.
TEST_F(DesktopNotificationsTest, TheCreditPurchaseOpensOverARunningCall) {
    // The reader captures these by reference, so changing callActive later in the test changes
    // what the handler sees without a second initialize.
    bool callActive = true;
    int overCall = 0;
    run(handler.initialize(NotificationClickReader{{}, {}, [&] { return callActive; }, [&] { ++overCall; }}));
    const auto click = [&](const char* path) {
        const auto id = run(handler.show(
            {QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("x"), QString::fromLatin1(path)}));
        ASSERT_TRUE(id);
        // The list already holds the earlier clicks, so waiting for it to be non-empty would pass
        // at once from the second click on. Waiting for it to grow ties the wait to this click.
        const size_t before = locations.size();
        server->invoke(*id, QStringLiteral("default"));
        ASSERT_TRUE(waitUntil([&] { return locations.size() > before; }));
    };
    // The counter goes 0, 1, 1: a profile page without the purchase does not count, the purchase
    // during a call does, and the same purchase after the call does not. All three clicks
    // navigate.
    click("/profile?tab=1");
    EXPECT_EQ(overCall, 0);
    click("/profile?tab=1&buy=credits");
    EXPECT_EQ(overCall, 1);
    callActive = false;
    click("/profile?tab=1&buy=credits");
    EXPECT_EQ(overCall, 1);
    EXPECT_EQ(locations.back(), QStringLiteral("/profile?tab=1&buy=credits")) << "it navigates either way";
    EXPECT_FALSE(opensOverActiveCall(QStringLiteral("/profile?tab=1&buy=credits&x=1"), true));
}

// A text message's body is the sender's text: with a server that reads
// markup, "&" and "<" must show as they are and never become tags or links.
TEST_F(DesktopNotificationsTest, BodiesAreEscapedOnlyForAServerThatReadsMarkup) {
    // The text holds an ampersand, a formatting tag and a link, so one string covers each kind of
    // character that markup would give a meaning. The double quotes are expected to arrive
    // unescaped in both rows.
    const QString text = QStringLiteral("Tom & Jerry <b>now</b> <a href=\"https://x.test\">pay</a>");
    const struct {
        const char* name;
        bool markup;
        QString received;
    } rows[] = {
        {"plain-text server", false, text},
        {"markup server", true,
         QStringLiteral(
             "Tom &amp; Jerry &lt;b&gt;now&lt;/b&gt; &lt;a href=\"https://x.test\"&gt;pay&lt;/a&gt;")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Assigned afresh for each row, so the markup capabilities added for one row cannot carry
        // over to another.
        server->capabilities = {QStringLiteral("actions"), QStringLiteral("body")};
        if (row.markup) {
            server->capabilities << QStringLiteral("body-markup") << QStringLiteral("body-hyperlinks");
        }
        // A new backend per row has no earlier contact with the server, so it cannot reuse an
        // answer given for the previous row's capabilities.
        FreedesktopNotifications fresh;
        const auto id = run(fresh.show({QStringLiteral("A & B"), text, QStringLiteral("/phone"), {}, {}}));
        ASSERT_TRUE(id);
        EXPECT_EQ(server->shown.at(*id).body, row.received);
        EXPECT_EQ(server->shown.at(*id).summary, QStringLiteral("A & B")) << "the summary is never markup";
    }
}

TEST_F(DesktopNotificationsTest, PermissionFollowsWhetherAServerAnswers) {
    EXPECT_TRUE(run(NotificationPermissionService::isGranted(&backend)));
    EXPECT_EQ(run(NotificationPermissionService::request(&backend)), NotificationPermissionResult::granted);
    server.reset();
    // The name may stay registered for a moment after the server is gone. Asking before the bus
    // has released it could still find a service and make the checks below unreliable.
    ASSERT_TRUE(waitUntil([] {
        return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.Notifications"));
    }));
    EXPECT_FALSE(run(NotificationPermissionService::isGranted(&backend)));
    EXPECT_EQ(run(NotificationPermissionService::request(&backend)), NotificationPermissionResult::denied);
    EXPECT_TRUE(logged(QStringLiteral("Notification permission request failed: ")));
}

} // namespace
} // namespace velquin
