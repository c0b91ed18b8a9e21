/*
 * Registers the program with the user's desktop in two ways: as handler for a link scheme and as
 * an autostart entry. Both paths quote the program with desktopExecProgram, fill in a fixed
 * template and store it through writeDesktopFile. No state is kept in memory, so the files
 * themselves are the record. The coroutines wrap synchronous functions and contain no suspension
 * point.
 */
#include "core/desktop/desktop_integration.h"

#include "core/config/env.h"
#include "core/desktop/desktop_entry.h"
#include "core/logging/dev_log.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("DesktopIntegration");

// Accepts 1 to 32 characters, starting with a lower-case letter. The scheme becomes part of a
// MimeType value and of a key in mimeapps.list, where a space, ";", "=" or line break would change
// the meaning. \z refuses a trailing line feed, which $ would let through.
bool validScheme(const QString& scheme) {
    static const QRegularExpression pattern(QStringLiteral("\\A[a-z][a-z0-9+.-]{0,31}\\z"));
    return pattern.match(scheme).hasMatch();
}

// A display name as one desktop-entry string (no line breaks, escaped backslashes).
QString entryString(QString value) {
    // Backslashes go first; done later, this would double the ones that the next three
    // replacements add.
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    value.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    value.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return value;
}

QString configHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

} // namespace

QString DesktopDeepLinkService::desktopFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + QLatin1Char('/') +
           QLatin1String(kDesktopFileName);
}

bool DesktopDeepLinkService::registerDesktopDeepLinkScheme(const QString& displayName, const QString& scheme,
                                                           const QString& programIn) {
    const QString program = programIn.isEmpty() ? runningProgramPath() : programIn;
    const std::optional<QString> exec = desktopExecProgram(program);
    // Both checks come before the first write, so a refused call leaves the files untouched.
    if (!exec || !validScheme(scheme)) {
        return false;
    }
    const QString mime = QStringLiteral("x-scheme-handler/") + scheme;
    // The three values go in with a single arg call, so a "%2" inside a display name is not taken
    // for a placeholder. "%u" has no digit and stays as it is; it is the field code for the link
    // and must stand outside the quoted program.
    const QString contents = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=%1\n"
                                            "Exec=%2 %u\n"
                                            "Icon=velquin\n"
                                            "Terminal=false\n"
                                            "NoDisplay=true\n"
                                            "MimeType=%3;\n")
                                 .arg(entryString(displayName), *exec, mime);
    // The entry is written before the default that refers to it by file name. If the second step
    // fails, the entry remains and the result is false.
    if (!writeDesktopFile(desktopFilePath(), contents)) {
        return false;
    }
    return setDefaultMimeHandler(configHome() + QStringLiteral("/mimeapps.list"), mime,
                                 QLatin1String(kDesktopFileName));
}

QCoro::Task<void> DesktopDeepLinkService::registerScheme() {
    if (!registerDesktopDeepLinkScheme(QStringLiteral("Velquin"), Env::deepLinkScheme())) {
        devWarn(QStringLiteral("Deep-link scheme registration failed"), kTag);
    }
    co_return;
}

QString LaunchAtLoginService::autostartFilePath() {
    return configHome() + QStringLiteral("/autostart/Velquin.desktop");
}

bool LaunchAtLoginService::enableFor(const QString& program) {
    const std::optional<QString> exec = desktopExecProgram(program);
    if (!exec) {
        return false;
    }
    // Unlike the link entry, Exec has no field code, as a start at login carries no link.
    const QString contents = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Velquin\n"
                                            "Exec=%1\n"
                                            "Icon=velquin\n"
                                            "Terminal=false\n"
                                            "X-GNOME-Autostart-enabled=true\n")
                                 .arg(*exec);
    return writeDesktopFile(autostartFilePath(), contents);
}

bool LaunchAtLoginService::disableNow() {
    QFile file(autostartFilePath());
    // An entry that is already gone counts as success; false means that something is there and
    // could not be removed.
    return !file.exists() || file.remove();
}

bool LaunchAtLoginService::isEnabled() {
    // Presence alone decides; the contents and the program named in them are not read.
    return QFile::exists(autostartFilePath());
}

QCoro::Task<bool> LaunchAtLoginService::enable() {
    co_return enableFor(runningProgramPath());
}

QCoro::Task<bool> LaunchAtLoginService::disable() {
    co_return disableNow();
}

} // namespace velquin
