/*
 * Reads and writes preferences through QSettings, moving large values out to files of their own. A
 * note under "own_files/" records that such a file exists and whether it held bytes or text;
 * value, contains, setValue and remove all rely on it. A key's value is meant to be in one place
 * at a time, and a value found in the settings wins over the file.
 */
#include "core/storage/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

namespace velquin {

// Other convertible types come back as text, so a stored 5 gives "5", but a boolean gives nothing.
std::optional<QString> PreferencesStore::getString(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid() || v.typeId() != QMetaType::QString) {
        return v.isValid() && v.canConvert<QString>() && v.typeId() != QMetaType::Bool
                   ? std::optional(v.toString())
                   : std::nullopt;
    }
    return v.toString();
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid()) {
        return std::nullopt;
    }
    if (v.typeId() == QMetaType::Bool) {
        return v.toBool();
    }
    // QSettings gives back text for values it wrote.
    const QString text = v.toString();
    if (text == QLatin1String("true")) {
        return true;
    }
    if (text == QLatin1String("false")) {
        return false;
    }
    return std::nullopt;
}

// Text is parsed too: "42" gives 42, while "abc" gives nothing rather than 0.
std::optional<qint64> PreferencesStore::getInt(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

namespace {

QString nativeSettingsFile(const QString& organization, const QString& application) {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, organization, application).fileName();
}

// Where the preferences note that a key's value is in its own file, and
// whether it was bytes or a text.
QString ownFileNote(const QString& key) {
    return QStringLiteral("own_files/") + key;
}
constexpr auto kOwnBytes = "bytes";
constexpr auto kOwnText = "text";

} // namespace

bool SettingsPreferences::moveEarlierFile() {
    const QString target =
        nativeSettingsFile(QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication));
    // The name Qt gives an unset organisation; the application kept its own.
    const QString earlier =
        nativeSettingsFile(QStringLiteral("Unknown Organization"), QCoreApplication::applicationName());
    // Moves only when the names differ, the target is absent and there is something to move.
    if (target == earlier || QFileInfo::exists(target) || !QFileInfo::exists(earlier)) {
        return false;
    }
    // A rename does not create missing folders.
    QDir().mkpath(QFileInfo(target).absolutePath());
    return QFile::rename(earlier, target);
}

SettingsPreferences::SettingsPreferences() {
    // The static runs the move once per process, and before the settings below are opened on the
    // target file.
    static const bool moved = moveEarlierFile();
    (void)moved;
    settings_ =
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                    QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication));
}

SettingsPreferences::SettingsPreferences(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

SettingsPreferences::~SettingsPreferences() = default;

// Hex keeps slashes and other special characters in a key out of the file name: for prefs.ini, the
// key "ab" maps to prefs.values/6162.
QString SettingsPreferences::ownFilePath(const QString& key) const {
    const QFileInfo file(settings_->fileName());
    return file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".values/") +
           QString::fromLatin1(key.toUtf8().toHex());
}

QVariant SettingsPreferences::value(const QString& key) const {
    if (QVariant held = settings_->value(key); held.isValid()) {
        return held;
    }
    const QString kind = settings_->value(ownFileNote(key)).toString();
    if (kind.isEmpty()) {
        return {};
    }
    QFile file(ownFilePath(key));
    // A noted file that cannot be opened reads as no value.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    return kind == QLatin1String(kOwnText) ? QVariant(QString::fromUtf8(bytes)) : QVariant(bytes);
}

bool SettingsPreferences::contains(const QString& key) const {
    return settings_->contains(key) || settings_->contains(ownFileNote(key));
}

void SettingsPreferences::setValue(const QString& key, const QVariant& value) {
    const bool text = value.typeId() == QMetaType::QString;
    // One UTF-16 unit takes at most three bytes in UTF-8, so a text under 21846 units cannot reach
    // 65536 bytes and skips the conversion. The exact size decides below.
    if (value.typeId() == QMetaType::QByteArray || (text && value.toString().size() * 3 >= kOwnFileBytes)) {
        const QByteArray bytes = text ? value.toString().toUtf8() : value.toByteArray();
        if (bytes.size() >= kOwnFileBytes) {
            const QString path = ownFilePath(key);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QSaveFile file(path);
            // QSaveFile replaces the old file only on commit, so a failed write leaves the earlier
            // contents whole.
            if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
                // An inline value left here would hide the file, since value looks in the settings
                // first. The note is written only after the commit, when the file is complete.
                settings_->remove(key);
                settings_->setValue(ownFileNote(key), QString::fromLatin1(text ? kOwnText : kOwnBytes));
                return;
            }
            // Kept in the preferences file when its own cannot be written.
        }
    }
    // Reached by small values and by large ones whose file could not be written; the file and note
    // of an earlier large value must not outlive it.
    if (settings_->contains(ownFileNote(key))) {
        settings_->remove(ownFileNote(key));
        QFile::remove(ownFilePath(key));
    }
    settings_->setValue(key, value);
}

void SettingsPreferences::remove(const QString& key) {
    settings_->remove(key);
    if (settings_->contains(ownFileNote(key))) {
        settings_->remove(ownFileNote(key));
        QFile::remove(ownFilePath(key));
    }
}

} // namespace velquin
