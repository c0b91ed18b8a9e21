/*
 * Routes a named method call to the handler registered for its channel in a process-wide table. A
 * MethodChannel holds only its name and looks the handler up on each call, so handlers may come
 * and go after the channel is built.
 */
#include "core/services/method_channel.h"

namespace velquin {

MissingPluginException::MissingPluginException(const QString& channel_, const QString& method_)
    : std::runtime_error(
          ("No implementation found for method " + method_ + " on channel " + channel_).toStdString()),
      channel(channel_), method(method_) {}

// The base class is initialized first, so its text is built before code_ and message_ are moved
// from.
PlatformException::PlatformException(QString code_, QString message_, QVariant details_)
    : std::runtime_error(("PlatformException(" + code_ + ", " + message_ + ")").toStdString()),
      code(std::move(code_)), message(std::move(message_)), details(std::move(details_)) {}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const {
    // A copy held for the whole call: replacing or removing the registration during the await does
    // not destroy the running callable.
    const MethodHandler handler = ChannelRegistry::instance().handler(name_);
    if (!handler) {
        throw MissingPluginException(name_, method);
    }
    co_return co_await handler(std::move(method), std::move(arguments));
}

ChannelRegistry& ChannelRegistry::instance() {
    static ChannelRegistry registry;
    return registry;
}

void ChannelRegistry::setHandler(const QString& channel, MethodHandler handler) {
    if (handler) {
        handlers_.insert(channel, std::move(handler));
    } else {
        handlers_.remove(channel);
    }
}

bool ChannelRegistry::hasHandler(const QString& channel) const {
    return handlers_.contains(channel);
}

MethodHandler ChannelRegistry::handler(const QString& channel) const {
    // An unknown channel yields an empty function, which invokeMethod tests for.
    return handlers_.value(channel);
}

} // namespace velquin
