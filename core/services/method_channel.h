#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>

namespace velquin {

// Raised when nobody serves a channel or a method of it. Callers of channels
// that the host does not implement on this platform catch it and go on.
class MissingPluginException : public std::runtime_error {
public:
    MissingPluginException(const QString& channel, const QString& method);
    QString channel;
    QString method;
};

// Raised by a handler that serves the method but fails it.
class PlatformException : public std::runtime_error {
public:
    PlatformException(QString code, QString message = QString(), QVariant details = QVariant());
    QString code;
    QString message;
    QVariant details;
};

// One named method channel between the application module and the host:
// a method name and arguments to an awaited result.
class MethodChannel {
public:
    explicit MethodChannel(QString name) : name_(std::move(name)) {}

    const QString& name() const { return name_; }
    // Throws MissingPluginException when no handler is registered, or
    // when the handler does not serve the method.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = QVariant()) const;

private:
    QString name_;
};

// The handler of one channel: gets the method and arguments; throws
// MissingPluginException for methods it does not implement.
using MethodHandler = std::function<QCoro::Task<QVariant>(QString method, QVariant arguments)>;

// Where the host registers the channels it serves. One per process.
class ChannelRegistry {
public:
    static ChannelRegistry& instance();

    void setHandler(const QString& channel, MethodHandler handler); // an empty handler removes it
    bool hasHandler(const QString& channel) const;
    MethodHandler handler(const QString& channel) const;

private:
    QHash<QString, MethodHandler> handlers_;
};

} // namespace velquin
