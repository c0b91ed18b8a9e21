/*
 * Serves the host's channels to the module: attach() registers one handler per channel, and a call
 * to it runs as a coroutine that invokes the host and waits for replyToPending to bring the
 * answer. The services are kept by pointer, not copied, so the host must keep them alive until the
 * next attach().
 */
#include "main/host_bridge.h"

#include "core/services/method_channel.h"

#include <QObject>
#include <QVariant>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace velquin {

namespace {

// One pending host answer; the host may answer before the call returns.
class PendingHostReply : public QObject {
    Q_OBJECT
public:
    bool answered = false;
    int status = VELQUIN_CHANNEL_ERROR;
    QVariant value;

    void answer(int status_, const QVariant* value_) {
        answered = true;
        status = status_;
        value = value_ ? *value_ : QVariant();
        emit done();
    }

signals:
    void done();
};

// Takes over the holder allocated for this call and frees it on return, so the host must reply
// exactly once. The holder also keeps the reply object alive while done() is being emitted.
void replyToPending(void* replyContext, int status, const QVariant* value) {
    std::unique_ptr<std::shared_ptr<PendingHostReply>> holder(
        static_cast<std::shared_ptr<PendingHostReply>*>(replyContext));
    (*holder)->answer(status, value);
}

MethodHandler hostChannelHandler(const VelquinHostChannel channel, void* hostContext) {
    return [channel, hostContext](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
        auto pending = std::make_shared<PendingHostReply>();
        // Copied before the wait, as the captures live in the handler's closure and not in the
        // coroutine.
        const QString name = QString::fromUtf8(channel.name);
        channel.invoke(hostContext, &method, &arguments, &replyToPending,
                       new std::shared_ptr<PendingHostReply>(pending));
        // A reply given inside invoke has already emitted done(); waiting for it now would never
        // end.
        if (!pending->answered) {
            co_await qCoro(pending.get(), &PendingHostReply::done);
        }
        if (pending->status == VELQUIN_CHANNEL_NOT_IMPLEMENTED) {
            throw MissingPluginException(name, method);
        }
        if (pending->status != VELQUIN_CHANNEL_SUCCESS) {
            throw PlatformException(QStringLiteral("error"), pending->value.toString());
        }
        co_return pending->value;
    };
}

} // namespace

HostBridge& HostBridge::instance() {
    static HostBridge bridge;
    return bridge;
}

void HostBridge::attach(const VelquinHostServices* services) {
    // The old handlers go first; one left behind would still call the former host's context.
    for (const QString& name : std::as_const(channels_)) {
        ChannelRegistry::instance().setHandler(name, {});
    }
    channels_.clear();
    services_ = services;
    if (!services_) {
        return;
    }
    for (int i = 0; i < services_->channelCount; ++i) {
        const VelquinHostChannel& channel = services_->channels[i];
        const QString name = QString::fromUtf8(channel.name);
        ChannelRegistry::instance().setHandler(name, hostChannelHandler(channel, services_->context));
        channels_.append(name);
    }
}

VelquinPluginSource HostBridge::pluginSource(const QString& name) const {
    if (services_) {
        for (int i = 0; i < services_->pluginCount; ++i) {
            if (name == QString::fromUtf8(services_->plugins[i].name)) {
                return static_cast<VelquinPluginSource>(services_->plugins[i].source);
            }
        }
    }
    return VELQUIN_PLUGIN_ABSENT;
}

} // namespace velquin

#include "host_bridge.moc"
