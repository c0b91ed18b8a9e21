#pragma once

// Parts of the app built as modules of their own and loaded on first use, so
// that a start that needs none of them never maps them or their libraries.
// A module has one entry, an extern "C" function that returns its table of
// functions; every table starts with its version as an int.

#include <QString>

#include <mutex>

namespace velquin {

// A module: its title names its log lines ("Media" logs "Media module
// loaded" under the tag "MediaModule").
struct AppModule {
    QString title;
    QString fileName;
    const char* entrySymbol;
    int version;
};

// One module's place in the process: its table once loaded, and the file a
// test loads in place of the search. Usable from any thread.
class AppModuleSlot {
public:
    explicit AppModuleSlot(AppModule module);

    // The module's table, loaded on the first call: the first file that
    // loads, has the entry and hands out the version, looked for next to the
    // app library, then in the installed library folder, then wherever the
    // system looks (or only the test's file). Logs the file that served, or
    // why none did; then the answer is null, with why in `why`, and the next
    // call tries again. A loaded module is never unloaded: what it makes
    // lives as long as the process.
    const void* table(QString& why);
    bool isLoaded() const;
    // Tests: the file to load in place of the search (empty restores the
    // search). A loaded module stays mapped; the next use looks it up again.
    void setFileForTesting(const QString& file);

private:
    const AppModule module_;
    mutable std::mutex mutex_;
    const void* table_ = nullptr;
    QString fileOverride_;
};

} // namespace velquin
