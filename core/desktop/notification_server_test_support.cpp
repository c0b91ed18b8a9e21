/*
 * Answers desktop notification calls over D-Bus so that a test can see what a client sent. A call
 * arrives at an exported slot, which records it or replies from a member, and signals leave
 * through emitSignal as messages on the same connection.
 */
#include "core/desktop/notification_server_test_support.h"

#include <QDBusMessage>

namespace velquin::testing {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

// bus_ reads connectionName_, not the moved-from parameter, so connectionName_ must stay declared
// before bus_ in the class.
TestNotificationServer::TestNotificationServer(QString connectionName)
    : connectionName_(std::move(connectionName)),
      bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)) {}

TestNotificationServer::~TestNotificationServer() {
    bus_.unregisterService(kService);
    bus_.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool TestNotificationServer::start() {
    // The object goes up before the name is claimed, so a client that sees the name can already
    // reach the slots.
    return bus_.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
           bus_.registerService(kService);
}

void TestNotificationServer::emitSignal(const char* name, const QVariantList& args) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, QLatin1String(name));
    signal.setArguments(args);
    bus_.send(signal);
}

void TestNotificationServer::invoke(uint id, const QString& action) {
    emitSignal("ActionInvoked", {QVariant::fromValue(id), action});
}

uint TestNotificationServer::Notify(const QString& appName, uint, const QString&, const QString& summary,
                                    const QString& body, const QStringList& actions, const QVariantMap& hints,
                                    int timeout) {
    const uint id = next_++;
    shown[id] = Received{appName, summary, body, actions, hints, timeout};
    return id;
}

void TestNotificationServer::CloseNotification(uint id) {
    closed.push_back(id);
    // Both values are uint so that the signal carries D-Bus type u; a plain int would go out as i.
    emitSignal("NotificationClosed", {QVariant::fromValue(id), QVariant::fromValue(3u)});
}

QStringList TestNotificationServer::GetCapabilities() {
    return capabilities;
}

QString TestNotificationServer::GetServerInformation(QString& vendor, QString& version, QString& spec) {
    vendor = QStringLiteral("test");
    version = QStringLiteral("1");
    spec = QStringLiteral("1.2");
    return QStringLiteral("velquin-test-server");
}

} // namespace velquin::testing
