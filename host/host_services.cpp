/*
 * Fills a C-style table of function pointers and arrays through which the module reaches the host.
 * The constructor collects the plug-ins and channels, then points the table at them. Each static
 * function gets this object back as its context and forwards to the window, the recorder channel
 * or the keychain session. Links are the one thing stored here: they queue up until the module
 * sets a handler.
 */
#include "host/host_services.h"

#include "host/host_window.h"
#include "host/keychain_session.h"
#include "host/native_plugins.h"
#include "host/recorder_access_channel.h"

namespace velquin::host {

HostServices::HostServices(HostWindow& window, RecorderAccessChannel& recorderAccess,
                           KeychainSession* keychain)
    : window_(window), recorderAccess_(recorderAccess), keychain_(keychain) {
    registerNativePlugins([this](const NativePlugin& plugin, PluginSource source) {
        pluginNames_.emplace_back(plugin.name);
        plugins_.push_back(
            {nullptr, static_cast<int>(source == PluginSource::Host     ? VELQUIN_PLUGIN_HOST
                                       : source == PluginSource::Module ? VELQUIN_PLUGIN_MODULE
                                                                        : VELQUIN_PLUGIN_ABSENT)});
    });
    // Names are linked only once all are stored: a growing vector moves its strings, and a short
    // string's characters move with it, which would leave earlier pointers dangling.
    for (std::size_t i = 0; i < plugins_.size(); ++i) {
        plugins_[i].name = pluginNames_[i].c_str();
    }
    // The host's own channel comes right after the plug-ins.
    channels_.push_back({kRecorderAccessChannel, &HostServices::invokeRecorderAccess});

    // The table points into this object and its vectors, so neither plugins_ nor channels_ may
    // grow after this.
    services_.version = VELQUIN_HOST_SERVICES_VERSION;
    services_.context = this;
    services_.window = &HostServices::windowThunk;
    services_.channelCount = static_cast<int>(channels_.size());
    services_.channels = channels_.data();
    services_.pluginCount = static_cast<int>(plugins_.size());
    services_.plugins = plugins_.data();
    services_.setWindowEventHook = &HostServices::setWindowEventHook;
    services_.setLinkHandler = &HostServices::setLinkHandler;
    services_.setFontsChangedHandler = &HostServices::setFontsChangedHandler;
    // Null when there is no keychain session or it is not opening, so the module must test the
    // entry before calling it. The function behind it relies on this and uses keychain_ unchecked.
    services_.whenKeychainSessionSettled =
        keychain_ && keychain_->opening() ? &HostServices::whenKeychainSessionSettled : nullptr;
}

void HostServices::deliverLink(const QString& link) {
    // The handler gets a pointer into this local array, so it must copy the text if it needs it
    // after returning.
    const QByteArray utf8 = link.toUtf8();
    if (linkHandler_) {
        linkHandler_(linkContext_, utf8.constData());
    } else {
        queuedLinks_.append(utf8);
    }
}

QWidget* HostServices::windowThunk(void* context) {
    return &static_cast<HostServices*>(context)->window_;
}

void HostServices::invokeRecorderAccess(void* context, const QString* method, const QVariant* arguments,
                                        VelquinChannelReplyFn reply, void* replyContext) {
    auto* self = static_cast<HostServices*>(context);
    // Missing method or arguments become empty values. The reply's value is passed by address and
    // lives only during the reply call; a status other than Success is reported as not
    // implemented.
    self->recorderAccess_.call(method ? *method : QString(), arguments ? *arguments : QVariant(),
                               [reply, replyContext](RecorderAccessChannel::Status status, QVariant value) {
                                   reply(replyContext,
                                         status == RecorderAccessChannel::Status::Success
                                             ? VELQUIN_CHANNEL_SUCCESS
                                             : VELQUIN_CHANNEL_NOT_IMPLEMENTED,
                                         &value);
                               });
}

void HostServices::setWindowEventHook(void* context, VelquinWindowEventHookFn hook, void* moduleContext) {
    auto* self = static_cast<HostServices*>(context);
    if (!hook) {
        self->window_.setEventHook({});
        return;
    }
    HostWindow* window = &self->window_;
    // A non-zero result from the module's hook becomes true, which tells the window that the event
    // is claimed.
    self->window_.setEventHook(
        [hook, moduleContext, window](QEvent* event) { return hook(moduleContext, window, event) != 0; });
}

void HostServices::setLinkHandler(void* context, VelquinLinkHandlerFn handler, void* moduleContext) {
    auto* self = static_cast<HostServices*>(context);
    self->linkHandler_ = handler;
    self->linkContext_ = moduleContext;
    // Clearing the handler makes later links queue again until another one is set.
    if (!handler) {
        return;
    }
    // The queue is emptied before the handler runs, so a call back into this object cannot change
    // the list being walked. Two links queued earlier arrive in their original order.
    const QByteArrayList queued = std::exchange(self->queuedLinks_, {});
    for (const QByteArray& link : queued) {
        handler(moduleContext, link.constData());
    }
}

void HostServices::setFontsChangedHandler(void* context, VelquinFontsChangedFn handler, void* moduleContext) {
    auto* self = static_cast<HostServices*>(context);
    // A null handler clears the window's callback, so font changes no longer reach the module.
    if (!handler) {
        self->window_.setFontsChangedHandler({});
        return;
    }
    self->window_.setFontsChangedHandler([handler, moduleContext] { handler(moduleContext); });
}

void HostServices::whenKeychainSessionSettled(void* context, VelquinKeychainSessionFn settled,
                                              void* moduleContext) {
    auto* self = static_cast<HostServices*>(context);
    if (!settled) {
        return;
    }
    self->keychain_->whenSettled([settled, moduleContext] { settled(moduleContext); });
}

} // namespace velquin::host
