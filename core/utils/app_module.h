#pragma once

// Parts of the app built as modules of their own and loaded on first use, so
// that a start that needs none of them never maps them or their libraries.
// A module has one entry, an extern "C" function that returns its table of
// functions; every table starts with its version as an int.

#include <QString>

namespace velquin {

// A module: its title names its log lines ("Media" logs "Media module
// loaded" under the tag "MediaModule").
struct AppModule {
    QString title;
    QString fileName;
    const char* entrySymbol;
    int version;
};

struct AppModuleLoad {
    const void* table = nullptr; // null when no candidate served
    QString file;                // the file that served, or why none did
};

// Looks for the module's file next to the app library, then in the installed
// library folder, then wherever the system looks (or only at `fileOverride`
// when it is set), and returns the table of the first that loads, has the
// entry and hands out the version. Logs the file that served, or why none
// did. A loaded module is never unloaded: what it makes lives as long as the
// process.
AppModuleLoad loadAppModule(const AppModule& module, const QString& fileOverride = {});

} // namespace velquin
