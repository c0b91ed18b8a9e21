#pragma once

// The one entry of the application module, resolved by the host at start.
// The host passes the UTF-8 arguments (program name removed) and its
// services, and gets the root view to show, or null when the module could
// not start. Host and module are built against the same Qt, so Qt types
// cross this boundary as pointers.

#include <QtCore/qglobal.h>

class QEvent;
class QString;
class QVariant;
class QWidget;

#if defined(VELQUIN_APP_LIBRARY)
#define VELQUIN_APP_EXPORT Q_DECL_EXPORT
#else
#define VELQUIN_APP_EXPORT Q_DECL_IMPORT
#endif

extern "C" {

enum VelquinChannelStatus {
    VELQUIN_CHANNEL_SUCCESS = 0,
    VELQUIN_CHANNEL_NOT_IMPLEMENTED = 1,
    VELQUIN_CHANNEL_ERROR = 2,
};

// Answers one channel call; value is the result on success (may be null).
using VelquinChannelReplyFn = void (*)(void* replyContext, int status, const QVariant* value);

// A channel the host serves. invoke answers exactly once through reply, on
// the UI thread, either before it returns or later.
struct VelquinHostChannel {
    const char* name; // UTF-8
    void (*invoke)(void* hostContext, const QString* method, const QVariant* arguments,
                   VelquinChannelReplyFn reply, void* replyContext);
};

enum VelquinPluginSource {
    VELQUIN_PLUGIN_HOST = 0,   // served by the host
    VELQUIN_PLUGIN_MODULE = 1, // served by the module's own layer
    VELQUIN_PLUGIN_ABSENT = 2, // not on this platform: calls fail as not implemented
};

struct VelquinHostPlugin {
    const char* name; // UTF-8
    int source;       // VelquinPluginSource
};

// Offered every event of the main window before the host handles it;
// nonzero claims it (a claimed close never reaches the default handling).
using VelquinWindowEventHookFn = int (*)(void* moduleContext, QWidget* window, QEvent* event);
// A link handed over by a later start of the program (UTF-8, may be empty).
using VelquinLinkHandlerFn = void (*)(void* moduleContext, const char* link);
// The system's fonts changed.
using VelquinFontsChangedFn = void (*)(void* moduleContext);
// The keychain's session that the host opens settled (open or failed).
using VelquinKeychainSessionFn = void (*)(void* moduleContext);

struct VelquinHostServices {
    int version; // of this structure
    void* context;
    // The main window, hidden until the root view has drawn its first frame.
    QWidget* (*window)(void* context);
    int channelCount;
    const VelquinHostChannel* channels;
    // Every native service in registration order.
    int pluginCount;
    const VelquinHostPlugin* plugins;
    // A null function removes the hook or handler.
    void (*setWindowEventHook)(void* context, VelquinWindowEventHookFn hook, void* moduleContext);
    // Links that arrived before a handler was set are delivered to it at once.
    void (*setLinkHandler)(void* context, VelquinLinkHandlerFn handler, void* moduleContext);
    void (*setFontsChangedHandler)(void* context, VelquinFontsChangedFn handler, void* moduleContext);
    // Since version 3; null where the host opens no keychain session. Calls
    // settled once, on the UI thread, when the session the host opened at its
    // start is open or could not be opened (before returning, when that is so
    // already).
    void (*whenKeychainSessionSettled)(void* context, VelquinKeychainSessionFn settled, void* moduleContext);
};

#define VELQUIN_HOST_SERVICES_VERSION 3

using VelquinAppEntryFn = QWidget* (*)(int argc, const char* const* argv, const VelquinHostServices* host);

VELQUIN_APP_EXPORT QWidget* velquinAppEntry(int argc, const char* const* argv,
                                            const VelquinHostServices* host);
}

#define VELQUIN_APP_ENTRY_SYMBOL "velquinAppEntry"
