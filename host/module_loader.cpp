/*
 * Tries the candidates in order and stops at the first that loads and has the entry symbol.
 */
#include "host/module_loader.h"

#include <QDir>
#include <QFileInfo>

namespace velquin::host {

QStringList moduleCandidates(const QString& programDir) {
    const QDir dir(programDir);
    // For programDir /opt/velquin/bin the second candidate becomes /opt/velquin/lib/libapp.so.
    return {dir.filePath(QStringLiteral("libapp.so")),
            QDir::cleanPath(dir.filePath(QStringLiteral("../lib/libapp.so"))), QStringLiteral("app")};
}

VelquinAppEntryFn loadAppModule(QLibrary& library, const QString& programDir, QString* error) {
    QStringList errors;
    for (const QString& candidate : moduleCandidates(programDir)) {
        // The bare name "app" has no slash, so it skips the disk check and goes to the system's
        // library search. A missing path adds nothing to the error text.
        if (candidate.contains(QLatin1Char('/')) && !QFileInfo::exists(candidate)) {
            continue;
        }
        library.setFileName(candidate);
        if (!library.load()) {
            errors << library.errorString();
            continue;
        }
        if (auto entry = reinterpret_cast<VelquinAppEntryFn>(library.resolve(VELQUIN_APP_ENTRY_SYMBOL))) {
            return entry;
        }
        errors << library.errorString();
        library.unload();
    }
    if (error) {
        *error = errors.join(QStringLiteral("; "));
    }
    return nullptr;
}

} // namespace velquin::host
