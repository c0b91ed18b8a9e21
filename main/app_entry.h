#pragma once

// The one entry of the application module, resolved by the host at start.
// The host passes the UTF-8 arguments (program name removed) and gets the
// root view to show, or null when the module could not start.

#include <QtCore/qglobal.h>

class QWidget;

#if defined(VELQUIN_APP_LIBRARY)
#define VELQUIN_APP_EXPORT Q_DECL_EXPORT
#else
#define VELQUIN_APP_EXPORT Q_DECL_IMPORT
#endif

extern "C" {

struct VelquinHostServices {
    int version; // of this structure
};

using VelquinAppEntryFn = QWidget* (*)(int argc, const char* const* argv, const VelquinHostServices* host);

VELQUIN_APP_EXPORT QWidget* velquinAppEntry(int argc, const char* const* argv, const VelquinHostServices* host);
}

#define VELQUIN_APP_ENTRY_SYMBOL "velquinAppEntry"
