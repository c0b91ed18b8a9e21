/*
 * Finds, checks and loads a module's shared library and keeps its function table for later calls.
 * `table()` takes the slot's own lock, then `loadAppModule` takes the process-wide one, shares the
 * app's symbols and tries the candidates in order until one hands out the expected version. The
 * symbols must be shared before a module loads, since it binds to them while loading.
 */
#include "core/utils/app_module.h"

#include "core/logging/dev_log.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace velquin {

namespace {

// The file this code was loaded from: the app library (or a program that
// holds the app's code itself).
QString ownFile() {
    Dl_info info{};
    // On failure the empty name leaves the search with the bare file name alone, and
    // `shareOwnSymbols` with nothing to do.
    if (dladdr(reinterpret_cast<void*>(&ownFile), &info) == 0 || !info.dli_fname) {
        return {};
    }
    return QString::fromLocal8Bit(info.dli_fname);
}

QStringList candidates(const QString& fileName, const QString& fileOverride) {
    if (!fileOverride.isEmpty()) {
        return {fileOverride};
    }
    QStringList files;
    const QString own = ownFile();
    if (!own.isEmpty()) {
        const QDir dir = QFileInfo(own).absoluteDir();
        // For code in /opt/app/bin and the name libx.so: /opt/app/bin/libx.so, then
        // /opt/app/lib/libx.so.
        files << dir.filePath(fileName)
              << QDir::cleanPath(dir.filePath(QStringLiteral("../lib/") + fileName));
    }
    files << fileName;
    return files;
}

// A module leaves the app's symbols for the dynamic linker to find. The host
// loads the app library locally, so it is made global first; holding a
// program's own code, the program's symbols already are.
void shareOwnSymbols() {
    const QByteArray own = ownFile().toLocal8Bit();
    if (!own.isEmpty()) {
        // RTLD_NOLOAD maps nothing new; it finds the copy already loaded, and RTLD_GLOBAL widens
        // the scope of that copy's symbols.
        dlopen(own.constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
    }
}

// Serialises loading across slots and guards `loadedLibraries`. It is held while a module's entry
// runs, so an entry must not load another module through a slot.
std::mutex& loadMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::unique_ptr<QLibrary>>& loadedLibraries() {
    static std::vector<std::unique_ptr<QLibrary>> libraries;
    return libraries;
}

struct AppModuleLoad {
    const void* table = nullptr; // null when no candidate served
    QString file;                // the file that served, or why none did
};

AppModuleLoad loadAppModule(const AppModule& module, const QString& fileOverride) {
    using Entry = const void* (*)();
    const QString tag = module.title + QStringLiteral("Module");
    const std::lock_guard lock(loadMutex());
    shareOwnSymbols();
    QStringList errors;
    for (const QString& file : candidates(module.fileName, fileOverride)) {
        if (file.contains(QLatin1Char('/')) && !QFileInfo::exists(file)) {
            continue;
        }
        auto library = std::make_unique<QLibrary>(file);
        // A symbol the module lacks then fails the load here, not a later call.
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library->load()) {
            errors << library->errorString();
            continue;
        }
        const auto entry = reinterpret_cast<Entry>(library->resolve(module.entrySymbol));
        const void* table = entry ? entry() : nullptr;
        // 0 stands for no table, so a module's version must not be 0.
        const int served = table ? *static_cast<const int*>(table) : 0;
        if (served == module.version) {
            loadedLibraries().push_back(std::move(library));
            devLog(module.title + QStringLiteral(" module loaded"), tag,
                   {.payload = {{QStringLiteral("file"), file}}});
            return {table, file};
        }
        // Built before the unload, while the library still holds the error of the failed lookup.
        errors << (entry ? QStringLiteral("%1: version %2").arg(file).arg(served) : library->errorString());
        library->unload();
    }
    const QString why = errors.isEmpty() ? QStringLiteral("no %1 found").arg(module.fileName)
                                         : errors.join(QStringLiteral("; "));
    devError(module.title + QStringLiteral(" module unavailable"), tag,
             LogError{tag + QStringLiteral("Unavailable"), why});
    return {nullptr, why};
}

} // namespace

AppModuleSlot::AppModuleSlot(AppModule module) : module_(std::move(module)) {}

// The lock is held for the whole load, so threads that race for the first call wait and share one
// table. `why` is written only on failure.
const void* AppModuleSlot::table(QString& why) {
    const std::lock_guard lock(mutex_);
    if (!table_) {
        const AppModuleLoad load = loadAppModule(module_, fileOverride_);
        table_ = load.table;
        if (!table_) {
            why = load.file;
        }
    }
    return table_;
}

bool AppModuleSlot::isLoaded() const {
    const std::lock_guard lock(mutex_);
    return table_ != nullptr;
}

void AppModuleSlot::setFileForTesting(const QString& file) {
    const std::lock_guard lock(mutex_);
    fileOverride_ = file;
    table_ = nullptr;
}

} // namespace velquin
