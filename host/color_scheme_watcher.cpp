/*
 * Fetches the desktop's colour scheme over the session bus and emits it as colorSchemeRead.
 * start() subscribes to changes, then sends one asynchronous read. The read's answer and later
 * change signals both pass through schemeFromReply, so they are decoded alike. An unconnected bus
 * or a failed read emits an empty value.
 */
#include "host/color_scheme_watcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace velquin::host {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr int kReadTimeoutMs = 2000;

} // namespace

ColorSchemeWatcher::ColorSchemeWatcher(QObject* parent) : QObject(parent) {}

std::optional<std::uint32_t> ColorSchemeWatcher::schemeFromReply(const QVariant& value) {
    // Peels at most four wrappers. A variant in a variant in front of the number 1 takes two
    // passes, then the switch sees the bare number.
    QVariant inner = value;
    // Read() wraps the value in one more variant than ReadOne() does.
    for (int depth = 0; depth < 4 && inner.canConvert<QDBusVariant>() &&
                        inner.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth) {
        inner = inner.value<QDBusVariant>().variant();
    }
    switch (inner.metaType().id()) {
    case QMetaType::UInt:
        return inner.toUInt();
    case QMetaType::Int:
        // A negative number counts as no answer; cast to unsigned, -1 would turn into 4294967295.
        if (inner.toInt() >= 0) {
            return static_cast<std::uint32_t>(inner.toInt());
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

void ColorSchemeWatcher::start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        emit colorSchemeRead(std::nullopt);
        return;
    }
    // Subscribing before the read means a change that happens while the read is pending is still
    // reported.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kGroup << kKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kReadTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // The watcher is still emitting finished here, so its deletion has to wait for the event
        // loop.
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) {
            emit colorSchemeRead(std::nullopt);
            return;
        }
        emit colorSchemeRead(schemeFromReply(QVariant::fromValue(reply.value())));
    });
}

void ColorSchemeWatcher::onSettingChanged(const QString& group, const QString& key,
                                          const QDBusVariant& value) {
    // The signal carries changes of other settings too, so both group and key must match.
    if (group == kGroup && key == kKey) {
        emit colorSchemeRead(schemeFromReply(QVariant::fromValue(value)));
    }
}

} // namespace velquin::host
