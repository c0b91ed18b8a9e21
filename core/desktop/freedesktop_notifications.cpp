/*
 * Shows notifications over D-Bus and routes the service's signals back to the click handler.
 * show() asks bodyMarkup() how to write the body, sends Notify and files the returned id in
 * shown_; the signal slots look ids up there, and an entry stays until NotificationClosed arrives.
 * The calls are coroutines, so this object can be destroyed while one waits: after a wait, members
 * are touched only once the alive pointer has been checked. A call that ends before its id is
 * known is kept in endedCalls_, which ties closeCall() to show().
 */
#include "core/desktop/freedesktop_notifications.h"

#include "core/logging/dev_log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

#include <qcoro/qcorosignal.h>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Notifications");

QDBusMessage methodCall(const char* method) {
    return QDBusMessage::createMethodCall(
        QLatin1String(FreedesktopNotifications::kService), QLatin1String(FreedesktopNotifications::kPath),
        QLatin1String(FreedesktopNotifications::kInterface), QLatin1String(method));
}

// Waits for a pending call without blocking the event loop.
QCoro::Task<QDBusMessage> awaitReply(QDBusConnection bus, QDBusMessage message) {
    // The bus and message are taken by value so that they live in the coroutine while it waits.
    // After 10'000 ms without an answer, Qt delivers an error reply, so the wait ends either way.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 10'000));
    if (!watcher->isFinished()) {
        co_await qCoro(watcher, &QDBusPendingCallWatcher::finished);
    }
    QDBusMessage reply = watcher->reply();
    // Deleted later and not at once, because the coroutine may have been resumed from inside the
    // watcher's own finished signal.
    watcher->deleteLater();
    co_return reply;
}

// The body markup subset reads "&" and "<" as markup: a sender's text must stay text.
QString escapedMarkup(const QString& text) {
    QString out;
    out.reserve(text.size());
    // One pass over the source, so an ampersand that was just added is not escaped again: "a<b&c"
    // becomes "a&lt;b&amp;c".
    for (const QChar c : text) {
        if (c == QLatin1Char('&')) {
            out += QLatin1String("&amp;");
        } else if (c == QLatin1Char('<')) {
            out += QLatin1String("&lt;");
        } else if (c == QLatin1Char('>')) {
            out += QLatin1String("&gt;");
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

bool FreedesktopNotifications::initialize(ClickHandler handler) {
    // Replaced before any check, so the new handler is in place even when the call then returns
    // false.
    handler_ = std::move(handler);
    if (subscribed_) {
        return true;
    }
    if (!bus_.isConnected()) {
        return false;
    }
    const QString service = QLatin1String(kService);
    const QString path = QLatin1String(kPath);
    const QString iface = QLatin1String(kInterface);
    // The slot is found by its text signature at run time, so the types written here must match
    // the slot's declaration. A mismatch compiles and only makes connect() return false.
    const bool actions = bus_.connect(service, path, iface, QStringLiteral("ActionInvoked"), this,
                                      SLOT(onActionInvoked(uint, QString)));
    const bool closed = bus_.connect(service, path, iface, QStringLiteral("NotificationClosed"), this,
                                     SLOT(onNotificationClosed(uint, uint)));
    subscribed_ = actions && closed;
    return subscribed_;
}

QCoro::Task<bool> FreedesktopNotifications::bodyMarkup() {
    if (bodyMarkup_) {
        co_return *bodyMarkup_;
    }
    QPointer<FreedesktopNotifications> alive(this);
    const QDBusConnection bus = bus_;
    const QDBusMessage reply = co_await awaitReply(bus, methodCall("GetCapabilities"));
    // A server that does not answer is taken to read markup: escaped text then
    // shows at worst an entity, never a link.
    const bool markup = reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
                        reply.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
    // Only a real reply is remembered. After an error or a timeout the next call asks again, so a
    // service that starts late is still recognised.
    if (alive && reply.type() == QDBusMessage::ReplyMessage) {
        bodyMarkup_ = markup;
    }
    co_return markup;
}

QCoro::Task<std::optional<quint32>> FreedesktopNotifications::show(LocalNotification n) {
    QPointer<FreedesktopNotifications> alive(this);
    const bool markup = co_await bodyMarkup();
    if (!alive) {
        co_return std::nullopt;
    }
    if (markup) {
        // Escaped only for a service that reads markup; any other would show the entities as they
        // are.
        n.body = escapedMarkup(n.body);
    }
    // A flat list of key and label in turn. With one button ("a", "A") it reads default, empty, a,
    // A, so each key must be followed by its label.
    QStringList actions{QStringLiteral("default"), QString()};
    for (const auto& [id, label] : n.buttons) {
        actions << id << label;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("velquin"));
    const bool call = !n.callId.isEmpty();
    // Urgency is a D-Bus byte, hence the uchar: 2 is critical, 1 is normal.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(call ? 2 : 1));
    QDBusMessage message = methodCall("Notify");
    // Notify takes its arguments by position and type, hence the explicit casts. The 0 after the
    // name means a new notification that replaces none. The last value is the timeout: 0 never
    // expires, for a call, and -1 leaves it to the service.
    message << QStringLiteral("Velquin") << quint32(0) << QStringLiteral("velquin") << n.title << n.body
            << actions << hints << qint32(call ? 0 : -1);
    const QDBusConnection bus = bus_;
    const QDBusMessage reply = co_await awaitReply(bus, message);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
        devWarn(QStringLiteral("Desktop notification refused"), kTag, std::nullopt,
                {{QStringLiteral("error"), reply.errorName()}});
        co_return std::nullopt;
    }
    const quint32 id = reply.arguments().first().toUInt();
    if (!alive) {
        co_return id;
    }
    // closeCall() ran while Notify was under way. Removing the entry uses it up, and the
    // notification is closed without being filed, so a click on it finds nothing.
    if (call && endedCalls_.removeAll(n.callId) > 0) {
        close(id);
        co_return id;
    }
    shown_.insert(id, Shown{n.payload, n.callId});
    co_return id;
}

void FreedesktopNotifications::close(quint32 id) {
    // Sent without waiting for a reply. The entry in shown_ is left alone and goes when the
    // service reports the closing.
    QDBusMessage message = methodCall("CloseNotification");
    message << id;
    bus_.asyncCall(message);
}

void FreedesktopNotifications::closeCall(const QString& callId) {
    // Ordinary notifications are filed with an empty call id, so without this check an empty
    // argument would close all of them.
    if (callId.isEmpty()) {
        return;
    }
    bool found = false;
    // Goes on after a match, since one call may have several notifications. close() does not
    // change shown_, so the iterator stays valid.
    for (auto it = shown_.begin(); it != shown_.end(); ++it) {
        if (it->callId == callId) {
            close(it.key());
            found = true;
        }
    }
    if (!found && !endedCalls_.contains(callId)) {
        // Its Notify may still be on its way; close it when the id comes back.
        endedCalls_ << callId;
        // A call that never had a notification is remembered too, so the list is capped: the 17th
        // entry pushes out the oldest.
        while (endedCalls_.size() > 16) {
            endedCalls_.removeFirst();
        }
    }
}

QCoro::Task<bool> FreedesktopNotifications::serverAvailable() {
    if (!bus_.isConnected()) {
        co_return false;
    }
    const QDBusConnection bus = bus_;
    const QDBusMessage question = methodCall("GetServerInformation");
    const QDBusMessage reply = co_await awaitReply(bus, question);
    // Any proper reply counts, whatever it says; an error or a timeout means no service.
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString& actionKey) {
    const auto it = shown_.constFind(id);
    if (it == shown_.constEnd()) {
        return; // another program's notification, or one already closed
    }
    // A click on the body arrives as "default" and is passed on as an empty action id. The payload
    // is copied here, before the handler can cause changes to shown_.
    const NotificationResponse response{id, actionKey == QLatin1String("default") ? QString() : actionKey,
                                        it->payload};
    if (handler_) {
        // Called through a copy, because the handler may call initialize() and replace handler_
        // while it is still running.
        const ClickHandler handler = handler_;
        handler(response);
    }
}

void FreedesktopNotifications::onNotificationClosed(uint id, uint) {
    shown_.remove(id);
}

} // namespace velquin
