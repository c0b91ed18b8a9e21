#pragma once

// What the host hands the module: the main window, the native services in
// their registration order, the channel "velquin/recorder_access", the
// window's event hook, the links of later starts, font changes and the
// keychain session opened at the start.

#include "main/app_entry.h"

#include <QByteArrayList>
#include <QString>

#include <string>
#include <vector>

namespace velquin::host {

class HostWindow;
class KeychainSession;
class RecorderAccessChannel;

class HostServices {
public:
    HostServices(HostWindow& window, RecorderAccessChannel& recorderAccess,
                 KeychainSession* keychain = nullptr);
    HostServices(const HostServices&) = delete;
    HostServices& operator=(const HostServices&) = delete;

    // Stays valid for the life of this object.
    const VelquinHostServices* services() const { return &services_; }

    // A link from a later start: handed to the module's handler, or kept
    // until the module sets one.
    void deliverLink(const QString& link);

private:
    static QWidget* windowThunk(void* context);
    static void invokeRecorderAccess(void* context, const QString* method, const QVariant* arguments,
                                     VelquinChannelReplyFn reply, void* replyContext);
    static void setWindowEventHook(void* context, VelquinWindowEventHookFn hook, void* moduleContext);
    static void setLinkHandler(void* context, VelquinLinkHandlerFn handler, void* moduleContext);
    static void setFontsChangedHandler(void* context, VelquinFontsChangedFn handler, void* moduleContext);
    static void whenKeychainSessionSettled(void* context, VelquinKeychainSessionFn settled,
                                           void* moduleContext);

    HostWindow& window_;
    RecorderAccessChannel& recorderAccess_;
    KeychainSession* keychain_;
    std::vector<std::string> pluginNames_;
    std::vector<VelquinHostPlugin> plugins_;
    std::vector<VelquinHostChannel> channels_;
    VelquinHostServices services_{};

    VelquinLinkHandlerFn linkHandler_ = nullptr;
    void* linkContext_ = nullptr;
    QByteArrayList queuedLinks_;
};

} // namespace velquin::host
