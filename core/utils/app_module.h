#pragma once

// Parts of the app built as modules of their own and loaded on first use, so
// that a start that needs none of them never maps them or their libraries.
// A module has one entry, an extern "C" function that returns its table of
// functions; every table starts with its version as an int.

#include <QString>

namespace velquin {

struct AppModuleLoad {
    const void* table = nullptr; // null when no candidate served
    QString file;                // the file that served, or why none did
};

// Looks for `fileName` next to the app library, then in the installed
// library folder, then wherever the system looks (or only at `fileOverride`
// when it is set), and returns the table of the first that loads, has
// `entrySymbol` and hands out `version`. A loaded module is never unloaded:
// what it makes lives as long as the process.
AppModuleLoad loadAppModule(const QString& fileName, const char* entrySymbol, int version,
                            const QString& fileOverride = {});

} // namespace velquin
