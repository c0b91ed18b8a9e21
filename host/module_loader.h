#pragma once

// Finds and loads the application module: next to the program first, then
// in the installed library folder, then wherever the system looks for
// libraries.

#include "main/app_entry.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

namespace velquin::host {

QStringList moduleCandidates(const QString& programDir);

// The module's entry, or null with error set. library keeps the module loaded.
VelquinAppEntryFn loadAppModule(QLibrary& library, const QString& programDir, QString* error);

} // namespace velquin::host
