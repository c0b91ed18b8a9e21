#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <map>
#include <vector>

namespace velquin::testing {

// A notification server of the test's own on the session bus, on a
// connection of its own, so that every call and signal crosses the bus. It
// answers Notify with ids of its own and confirms each close with the
// "NotificationClosed" signal, as a desktop's server does.
class TestNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Received {
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    // Opens the connection under connectionName; start() registers the service.
    explicit TestNotificationServer(QString connectionName);
    ~TestNotificationServer() override;
    bool start();
    // The user chose an action of a shown notification.
    void invoke(uint id, const QString& action);

    std::map<uint, Received> shown;
    std::vector<uint> closed;
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& spec);

private:
    void emitSignal(const char* name, const QVariantList& args);

    QString connectionName_;
    QDBusConnection bus_;
    uint next_ = 100;
};

} // namespace velquin::testing
