#pragma once

#include <QString>

#include <optional>

namespace velquin {

// The program as the first word of a desktop entry's Exec key: in double
// quotes with the characters that quoting does not cover escaped, then the
// escapes of a desktop-entry string value. None for a path that no Exec
// line can carry (a line break or another control character).
std::optional<QString> desktopExecProgram(const QString& programPath);

// The running program (the host executable).
QString runningProgramPath();

// Writes the whole file or nothing (atomic rename), and nothing when it holds
// these contents already; false on any failure.
bool writeDesktopFile(const QString& path, const QString& contents);

// mimeapps.list with the default handler of one MIME type set to a desktop
// entry, every other line kept. False on a write failure.
bool setDefaultMimeHandler(const QString& mimeAppsPath, const QString& mimeType,
                           const QString& desktopFileName);
// The same document in memory.
QString withDefaultMimeHandler(const QString& document, const QString& mimeType,
                               const QString& desktopFileName);

} // namespace velquin
