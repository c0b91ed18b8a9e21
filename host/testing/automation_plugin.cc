// Drives the real program in its process tests: a Qt generic plugin that the
// test loads into the program through QT_QPA_GENERIC_PLUGINS, so the program
// itself carries no automation. It listens on the local socket named by
// VELQUIN_AUTOMATION_SOCKET and answers one JSON object per line:
//   {"cmd":"widget","name":N}            what the widget of that object name shows
//   {"cmd":"type","name":N,"text":T}     keys typed into it
//   {"cmd":"key","name":N,"key":"Return"|"Tab"|"Escape"}
//   {"cmd":"click","name":N}             a left click in its middle
//   {"cmd":"focus"}                      the object name and class of the focused widget
//   {"cmd":"close"}                      the main window's close button
//   {"cmd":"grab","path":P}              the main window as a PNG
// Widgets are found by object name among the visible ones first.
#include <QAbstractButton>
#include <QApplication>
#include <QGenericPlugin>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

QWidget* widgetNamed(const QString& name) {
    QWidget* hidden = nullptr;
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() == name) {
            if (w->isVisible()) {
                return w;
            }
            hidden = hidden ? hidden : w;
        }
    }
    return hidden;
}

QWidget* mainWindow() {
    QWidget* shell = widgetNamed(QStringLiteral("app.shell"));
    return shell ? shell->window() : nullptr;
}

QString shownText(QWidget* w) {
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        return edit->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        return button->text();
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        return label->text();
    }
    return QString();
}

Qt::Key keyNamed(const QString& name) {
    if (name == QLatin1String("Tab")) {
        return Qt::Key_Tab;
    }
    if (name == QLatin1String("Escape")) {
        return Qt::Key_Escape;
    }
    return Qt::Key_Return;
}

QJsonObject answer(const QJsonObject& request) {
    const QString cmd = request.value(QStringLiteral("cmd")).toString();
    const QString name = request.value(QStringLiteral("name")).toString();
    QJsonObject out{{QStringLiteral("ok"), true}};
    if (cmd == QLatin1String("focus")) {
        QWidget* focus = QApplication::focusWidget();
        out[QStringLiteral("name")] = focus ? focus->objectName() : QString();
        out[QStringLiteral("class")] =
            focus ? QString::fromLatin1(focus->metaObject()->className()) : QString();
        return out;
    }
    if (cmd == QLatin1String("close")) {
        QWidget* window = mainWindow();
        if (!window) {
            return {{QStringLiteral("ok"), false}};
        }
        // After this answer went out: the close may end the process.
        QPointer<QWidget> guard(window);
        QTimer::singleShot(0, window, [guard] {
            if (guard) {
                guard->close();
            }
        });
        return out;
    }
    if (cmd == QLatin1String("grab")) {
        QWidget* window = mainWindow();
        out[QStringLiteral("ok")] =
            window && window->grab().save(request.value(QStringLiteral("path")).toString(), "PNG");
        return out;
    }
    QWidget* w = widgetNamed(name);
    out[QStringLiteral("exists")] = w != nullptr;
    if (!w) {
        out[QStringLiteral("ok")] = cmd == QLatin1String("widget");
        return out;
    }
    if (cmd == QLatin1String("widget")) {
        out[QStringLiteral("visible")] = w->isVisible();
        out[QStringLiteral("enabled")] = w->isEnabled();
        out[QStringLiteral("text")] = shownText(w);
        out[QStringLiteral("accessibleName")] = w->accessibleName();
        return out;
    }
    if (!w->isVisible() || !w->isEnabled()) {
        return {{QStringLiteral("ok"), false}, {QStringLiteral("exists"), true}};
    }
    if (cmd == QLatin1String("type")) {
        w->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(w, request.value(QStringLiteral("text")).toString());
    } else if (cmd == QLatin1String("key")) {
        QTest::keyClick(w, keyNamed(request.value(QStringLiteral("key")).toString()));
    } else if (cmd == QLatin1String("click")) {
        QTest::mouseClick(w, Qt::LeftButton);
    } else {
        out[QStringLiteral("ok")] = false;
    }
    return out;
}

class Driver : public QObject {
public:
    explicit Driver(const QString& socketName) {
        QLocalServer::removeServer(socketName);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        server_.listen(socketName);
        connect(&server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* client = server_.nextPendingConnection()) {
                connect(client, &QLocalSocket::readyRead, client, [client] {
                    while (client->canReadLine()) {
                        const QJsonObject request = QJsonDocument::fromJson(client->readLine()).object();
                        client->write(QJsonDocument(answer(request)).toJson(QJsonDocument::Compact) + '\n');
                        client->flush();
                    }
                });
                connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }

private:
    QLocalServer server_;
};

} // namespace

class VelquinAutomationPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "automation_plugin.json")
public:
    QObject* create(const QString& key, const QString&) override {
        const QString socket = qEnvironmentVariable("VELQUIN_AUTOMATION_SOCKET");
        if (key.compare(QLatin1String("velquinautomation"), Qt::CaseInsensitive) != 0 || socket.isEmpty()) {
            return nullptr;
        }
        return new Driver(socket);
    }
};

#include "automation_plugin.moc"
