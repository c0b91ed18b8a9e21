/*
 * Drives the alert service with mpv's null audio output and, where a session bus exists, a test
 * notification server. The fixture clears the process-wide state around each of its tests and
 * points the service at a short generated tone and its own notification handler. Tests either run
 * a coroutine to its end or detach it, then wait for effects that arrive later through the event
 * loop. The ringing flag and the player's real state are checked separately, because they differ
 * after a failed load.
 */
#include "core/calling/incoming_call_alert_service.h"

#include "core/calling/alert_player.h"
#include "core/calling/dismissed_rings.h"
#include "core/desktop/desktop_notifications.h"
#include "core/desktop/notification_server_test_support.h"
#include "core/logging/dev_log.h"
#include "core/utils/task_scope.h"
#include "tools/testing/test_support.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace velquin {
namespace {

using velquin::testing::run;
using velquin::testing::TestNotificationServer;
using velquin::testing::waitUntil;

// A mono 16-bit tone as a WAV file.
void writeTone(const QString& path, double seconds) {
    const int rate = 16000;
    // 0.6 s gives 9600 frames, which is 19200 bytes of samples at two bytes each.
    const int frames = int(seconds * rate);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    // QDataStream writes big-endian by default, while WAV fields are little-endian.
    out.setByteOrder(QDataStream::LittleEndian);
    // Raw bytes, because operator<< for a C string would add a length and a terminator.
    const auto tag = [&](const char* t) { out.writeRawData(t, 4); };
    tag("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header make 36, so the 0.6 s tone gives 19236.
    out << quint32(36 + frames * 2);
    tag("WAVE");
    tag("fmt ");
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2)
        << quint16(16);
    tag("data");
    out << quint32(frames * 2);
    for (int i = 0; i < frames; ++i) {
        // At 440 Hz a 0.6 s tone holds 264 whole periods, so its end meets its start when it
        // loops.
        out << qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
    }
}

class IncomingCallAlertServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        shortTone = dir.filePath(QStringLiteral("short.wav"));
        writeTone(shortTone, 0.6);
        // The writer captures this fixture, so TearDown must remove it before the fixture goes.
        setLocalDevLogWriter([this](const LocalLogEntry& e) { logLines << e.line; });
        // Comes before configure(), since a player left from an earlier test would keep its old
        // audio output.
        IncomingCallAlertService::resetForTests();
        DismissedRings::clearForTests();
        configure(shortTone);
    }
    void TearDown() override {
        IncomingCallAlertService::resetForTests();
        // Drops the pointer to this fixture's handler, which is destroyed after TearDown while the
        // service's options live on.
        IncomingCallAlertService::configure({});
        DismissedRings::clearForTests();
        setLocalDevLogWriter({});
        server.reset();
    }
    void configure(const QString& ringtone) {
        // Called again within a test, this changes the tone for the next ring even though the
        // player is reused.
        IncomingCallAlertService::configure({.audioOutput = QStringLiteral("null"),
                                             .ringtone = ringtone,
                                             .chime = QStringLiteral(":/assets/audio/chime.wav"),
                                             .notifications = &handler});
    }
    // The notification server; false (and the test skipped) without a session bus.
    bool startServer() {
        if (!QDBusConnection::sessionBus().isConnected()) {
            return false;
        }
        server = std::make_unique<TestNotificationServer>(QStringLiteral("velquin-test-alerts"));
        // Starts hidden, so that a click which brings the window forward can be seen.
        window.hide();
        handler.setWindow([this] { return &window; });
        return server->start();
    }
    bool logged(const QString& text) const {
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const QString& l) { return l.contains(text); });
    }
    static AlertPlayer* ringtone() { return IncomingCallAlertService::ringtonePlayer(); }
    // Asks the player, not the service's flag. There is no player before the first ring, hence the
    // null check.
    static bool ringing() { return ringtone() && ringtone()->isPlaying(); }

    QTemporaryDir dir;
    QString shortTone;
    QStringList logLines;
    std::unique_ptr<TestNotificationServer> server;
    QWidget window;
    std::vector<QString> locations;
    // Declared before handler, which is given its address and is destroyed first.
    FreedesktopNotifications backend;
    FCMNotificationHandler handler{&backend, [this](const QString& l) { locations.push_back(l); }, {}};
    int answered = 0;
    int declined = 0;
    NotificationClickReader reader{[this] { ++answered; }, [this] { ++declined; }, [] { return true; }, {}};
};

TEST_F(IncomingCallAlertServiceTest, CallAlertRoundTripOverTheBus) {
    if (!startServer()) {
        GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
    }
    run(handler.initialize(reader));
    SystemIncomingCallAlerts alerts;
    alerts.show(QStringLiteral("call-1"), QStringLiteral("Ada Lovelace"), QStringLiteral("From Ada Lovelace"),
                QStringLiteral("Answer"), QStringLiteral("Decline"));
    // The same offer again before the event loop runs: the first call has already raised the
    // ringing flag, so this one returns early.
    alerts.show(QStringLiteral("call-1"), QStringLiteral("Ada Lovelace"), QStringLiteral("From Ada Lovelace"),
                QStringLiteral("Answer"), QStringLiteral("Decline"));
    ASSERT_TRUE(waitUntil([&] { return !server->shown.empty() && ringing(); }));
    // The condition is never met, so this waits the full 200 ms and gives a wrong second
    // notification time to arrive.
    waitUntil([] { return false; }, 200);
    ASSERT_EQ(server->shown.size(), 1u) << "a repeated offer adds no second notification";
    const auto [id, got] = *server->shown.begin();
    EXPECT_EQ(got.summary, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(got.body, QStringLiteral("From Ada Lovelace"));
    // The list alternates keys and labels; "default" is the click on the notification itself and
    // has an empty label.
    EXPECT_EQ(got.actions, (QStringList{"default", "", "accept_call", "Answer", "reject_call", "Decline"}));
    // Urgency 2 is the critical level of the desktop notification specification.
    EXPECT_EQ(got.hints.value(QStringLiteral("urgency")).toInt(), 2);
    EXPECT_TRUE(logged(QStringLiteral("Incoming call alert shown")));

    server->invoke(id, QStringLiteral("accept_call"));
    ASSERT_TRUE(waitUntil([&] { return answered == 1; }));
    EXPECT_EQ(declined, 0);

    EXPECT_FALSE(alerts.isDismissedRing(QStringLiteral("call-1")));
    alerts.dismiss(QStringLiteral("call-1"));
    // Waited for because dismiss() is detached and the player's state follows mpv, not the call.
    ASSERT_TRUE(waitUntil([&] { return !ringing(); }));
    EXPECT_FALSE(IncomingCallAlertService::ringtonePlaying());
    ASSERT_TRUE(waitUntil([&] { return !server->closed.empty(); }));
    EXPECT_EQ(server->closed, (std::vector<uint>{id})) << "the finished ring's buttons go with it";
    EXPECT_TRUE(alerts.isDismissedRing(QStringLiteral("call-1")));

    alerts.show(QStringLiteral("call-2"), QStringLiteral("Grace"), QStringLiteral("From Grace"),
                QStringLiteral("Answer"), QStringLiteral("Decline"));
    ASSERT_TRUE(waitUntil([&] { return server->shown.size() == 2 && ringing(); }))
        << "the next call shows and rings again";
    // The entries are ordered by id, so the last one is taken as the second call's.
    server->invoke(server->shown.rbegin()->first, QStringLiteral("reject_call"));
    ASSERT_TRUE(waitUntil([&] { return declined == 1; }));
}

// Covers both payload cases: with a path a click reports that location, without one it only shows
// the window.
TEST_F(IncomingCallAlertServiceTest, GenericNotificationOpensItsPathOnlyWhenItHasOne) {
    if (!startServer()) {
        GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
    }
    run(handler.initialize(reader));
    IncomingCallAlertService::showGenericNotification(
        QStringLiteral("New voicemail"), QStringLiteral("From Ada"), QStringLiteral("/conversation/c1"),
        QStringLiteral("vm"));
    ASSERT_TRUE(waitUntil([&] { return server->shown.size() == 1; }));
    const uint withPath = server->shown.begin()->first;
    EXPECT_EQ(server->shown.begin()->second.actions, (QStringList{"default", ""})) << "no call buttons";
    EXPECT_TRUE(logged(QStringLiteral("Generic notification shown")));
    EXPECT_FALSE(IncomingCallAlertService::ringtonePlaying());

    // The default empty path reaches the handler as an empty payload.
    IncomingCallAlertService::showGenericNotification(QStringLiteral("Reminder"), QStringLiteral("Soon"));
    ASSERT_TRUE(waitUntil([&] { return server->shown.size() == 2; }));
    const uint withoutPath = server->shown.rbegin()->first;

    // The client knows a notification once the answer to its Notify is back,
    // which can come after the server has it: click until the click counts.
    ASSERT_TRUE(waitUntil([&] {
        // The check stops the clicks once one has worked. Repeating them does no harm to the test,
        // since none of them may add a location.
        if (!window.isVisible())
            server->invoke(withoutPath, QStringLiteral("default"));
        return window.isVisible();
    }));
    EXPECT_TRUE(locations.empty()) << "without a path the click only brings the window forward";
    // Its Notify was answered before the other's.
    server->invoke(withPath, QStringLiteral("default"));
    ASSERT_TRUE(waitUntil([&] { return !locations.empty(); }));
    EXPECT_EQ(locations, (std::vector<QString>{QStringLiteral("/conversation/c1")}));
}

TEST_F(IncomingCallAlertServiceTest, RingtoneLoopsUntilStoppedAndRestartsFromTheStart) {
    run(IncomingCallAlertService::startRingtone());
    ASSERT_TRUE(waitUntil([] { return ringing(); }));
    // A 0.6 s tone: the position must wrap more than once (waited for
    // generously, since a loaded machine plays it late).
    int wraps = 0;
    // Each backward jump of the position counts as one pass of the loop, which shows looping
    // without relying on exact timing.
    double last = ringtone()->position();
    waitUntil(
        [&] {
            const double now = ringtone()->position();
            // From 0.55 to 0.02 is a wrap, as 0.07 is below 0.55; from 0.30 to 0.28 is not, as
            // 0.33 is above 0.30. The test for zero leaves out the -1 that means no position.
            if (now >= 0 && now + 0.05 < last) {
                ++wraps;
            }
            last = now;
            return wraps >= 2;
        },
        15000);
    EXPECT_GE(wraps, 2);
    EXPECT_TRUE(ringing()) << "still playing after several lengths of the tone";

    run(IncomingCallAlertService::stopRingtone());
    EXPECT_FALSE(IncomingCallAlertService::ringtonePlaying());
    ASSERT_TRUE(waitUntil([] { return !ringing(); }));
    AlertPlayer* player = ringtone();

    run(IncomingCallAlertService::startRingtone());
    ASSERT_TRUE(waitUntil([] { return ringing(); }));
    EXPECT_EQ(ringtone(), player) << "the player is kept between rings";
    // The bound is a third of the 0.6 s tone, which leaves room for the time between the start and
    // this reading.
    EXPECT_LT(ringtone()->position(), 0.2) << "a new ring starts from the start";
}

TEST_F(IncomingCallAlertServiceTest, StopWhileTheToneLoadsLeavesItSilent) {
    // Runs up to the wait for the load, so the player exists and the file has been requested. The
    // stop on the next line raises the counter before the event loop can deliver an answer.
    detach(IncomingCallAlertService::startRingtone());
    detach(IncomingCallAlertService::stopRingtone());
    // Silence has no event to wait for, so the test allows a fixed 500 ms in which a late load
    // could wrongly start to play.
    waitUntil([] { return false; }, 500);
    ASSERT_TRUE(ringtone());
    EXPECT_FALSE(ringtone()->isPlaying()) << "a load that ends after the stop plays nothing";
    EXPECT_FALSE(IncomingCallAlertService::ringtonePlaying());
}

TEST_F(IncomingCallAlertServiceTest, PackagedRingtonePlaysAndAFailedOneHoldsTheRingUntilStopped) {
    configure(QStringLiteral(":/assets/audio/ringtone.wav"));
    run(IncomingCallAlertService::startRingtone());
    EXPECT_TRUE(waitUntil([] { return ringing(); }))
        << "the packaged asset is read through the resource stream";
    run(IncomingCallAlertService::stopRingtone());

    // The player from the first ring is used again; only the path differs, and its load ends in an
    // error.
    configure(dir.filePath(QStringLiteral("missing.wav")));
    // No notification server is started here. show() does not wait for the notification, so the
    // ringtone's failure is reached either way.
    run(IncomingCallAlertService::show(QStringLiteral("call-1"), QStringLiteral("Ada"),
                                       QStringLiteral("From Ada"), QStringLiteral("Answer"),
                                       QStringLiteral("Decline")));
    EXPECT_TRUE(logged(QStringLiteral("Failed to play ringtone")));
    EXPECT_TRUE(IncomingCallAlertService::ringtonePlaying()) << "the ring lasts until its stop";
    EXPECT_FALSE(ringing());
    // The first show() logged its alert as shown although the tone failed, because startRingtone()
    // keeps the error to itself. That line must go before the next check for it.
    logLines.clear();
    // Returns at the ringing flag, which the failed load left raised.
    run(IncomingCallAlertService::show(QStringLiteral("call-2"), QStringLiteral("Grace"),
                                       QStringLiteral("From Grace"), QStringLiteral("Answer"),
                                       QStringLiteral("Decline")));
    EXPECT_FALSE(logged(QStringLiteral("Incoming call alert shown"))) << "no second alert meanwhile";
    // The stop inside dismiss() lowers the flag even though no sound was playing.
    run(IncomingCallAlertService::dismiss(QStringLiteral("call-1")));
    EXPECT_FALSE(IncomingCallAlertService::ringtonePlaying());
}

TEST_F(IncomingCallAlertServiceTest, ChimePlaysOnceBesideTheRingtone) {
    // Returns once the chime has been told to play, not when it has ended.
    run(IncomingCallAlertService::playSecondaryChime());
    AlertPlayer* chime = IncomingCallAlertService::chimePlayer();
    ASSERT_TRUE(chime);
    // The chime is shorter than a stall of a loaded machine, so its end is
    // what is watched, not the moment it plays.
    EXPECT_TRUE(waitUntil([&] { return chime->endedPlays() == 1; }, 15000)) << "a short sound, not a loop";
    EXPECT_FALSE(chime->isPlaying());
    // The chime has its own player and leaves the ringing flag alone, so it cannot block a later
    // call alert.
    EXPECT_FALSE(IncomingCallAlertService::ringtonePlaying());
    EXPECT_FALSE(logged(QStringLiteral("Failed to play secondary chime")));
}

TEST(DismissedRingsTest, OnlyDismissedRingIdsAreKept) {
    // This test has no fixture to clear the process-wide ids, so it does so itself before and
    // after.
    DismissedRings::clearForTests();
    EXPECT_FALSE(DismissedRings::contains(QStringLiteral("call-1")));
    // dismiss() passes its id on even when it is empty, so add() has to ignore such an id.
    DismissedRings::add(QString());
    EXPECT_FALSE(DismissedRings::contains(QString())) << "an empty id names no ring";
    DismissedRings::add(QStringLiteral("call-1"));
    EXPECT_TRUE(DismissedRings::contains(QStringLiteral("call-1")));
    EXPECT_FALSE(DismissedRings::contains(QStringLiteral("call-2")));
    EXPECT_FALSE(DismissedRings::contains(QStringLiteral("CALL-1"))) << "ids are compared exactly";
    DismissedRings::clearForTests();
}

} // namespace
} // namespace velquin
