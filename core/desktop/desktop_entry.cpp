/*
 * Builds and stores the small text files by which a Linux desktop finds programs and default
 * handlers. setDefaultMimeHandler reads the current list, lets withDefaultMimeHandler edit it
 * purely in memory, and hands the result to writeDesktopFile, which skips unchanged contents and
 * otherwise replaces the file in one step.
 */
#include "core/desktop/desktop_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace velquin {

std::optional<QString> desktopExecProgram(const QString& programPath) {
    if (programPath.isEmpty()) {
        return std::nullopt;
    }
    // Escaping happens in two layers, and their order matters. For a path holding one backslash
    // the loop produces two, and the replacement after it doubles them to four; a quote becomes a
    // backslash and a quote, then two backslashes and a quote.
    QString quoted;
    for (const QChar c : programPath) {
        // A line feed in the path would end the Exec line and turn the rest into a key of its own.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return std::nullopt;
        }
        // Inside double quotes a backslash must precede ", `, $ and \.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        // A literal percent sign is written twice (field codes).
        if (c == QLatin1Char('%')) {
            quoted += QLatin1Char('%');
        }
        quoted += c;
    }
    // The value is a desktop-entry string, whose own escape doubles backslashes.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString runningProgramPath() {
    return QCoreApplication::applicationFilePath();
}

bool writeDesktopFile(const QString& path, const QString& contents) {
    const QByteArray bytes = contents.toUtf8();
    // Every start registers again; a file that already says this is left
    // alone rather than synced to disk anew.
    if (QFile current(path);
        current.open(QIODevice::ReadOnly) && current.size() == bytes.size() && current.readAll() == bytes) {
        return true;
    }
    // QSaveFile does not create folders. mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The result needs no check here: after a failed write, commit returns false and the old file
    // stays in place.
    file.write(bytes);
    return file.commit();
}

QString withDefaultMimeHandler(const QString& document, const QString& mimeType,
                               const QString& desktopFileName) {
    const QString section = QStringLiteral("[Default Applications]");
    const QString entry = mimeType + QLatin1Char('=') + desktopFileName + QLatin1Char(';');
    QStringList lines = document.split(QLatin1Char('\n'));
    // Splitting text that ends in a line feed leaves an empty last element. Kept, it would add a
    // blank line on every pass, since the join below appends a line feed again. An empty document
    // ends up with no lines at all.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    qsizetype sectionAt = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == section) {
            sectionAt = i;
            break;
        }
    }
    if (sectionAt < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) {
            lines << QString();
        }
        lines << section << entry;
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    qsizetype end = sectionAt + 1;
    // Leaves end one past the section: at the next header, or at the end of the list.
    while (end < lines.size() && !lines[end].trimmed().startsWith(QLatin1Char('['))) {
        ++end;
    }
    // Removes every line for this type, duplicates included. Going backwards keeps the indexes
    // still to be visited valid, and end shrinks with each removal.
    for (qsizetype i = end - 1; i > sectionAt; --i) {
        const QString key = lines[i].section(QLatin1Char('='), 0, 0).trimmed();
        if (key == mimeType) {
            lines.removeAt(i);
            --end;
        }
    }
    // After the section's last entry, before any blank lines that close it.
    qsizetype at = end;
    // With a header, one entry, a blank line and another header, end is 3 and at becomes 2. The
    // lower bound keeps the new entry below its own header.
    while (at > sectionAt + 1 && lines[at - 1].trimmed().isEmpty()) {
        --at;
    }
    lines.insert(at, entry);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool setDefaultMimeHandler(const QString& mimeAppsPath, const QString& mimeType,
                           const QString& desktopFileName) {
    QString document;
    QFile existing(mimeAppsPath);
    if (existing.exists()) {
        // An existing list that cannot be read is a failure; going on with an empty document would
        // replace the user's other defaults.
        if (!existing.open(QIODevice::ReadOnly)) {
            return false;
        }
        document = QString::fromUtf8(existing.readAll());
    }
    return writeDesktopFile(mimeAppsPath, withDefaultMimeHandler(document, mimeType, desktopFileName));
}

} // namespace velquin
