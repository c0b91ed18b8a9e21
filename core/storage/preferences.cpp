#include "core/storage/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace velquin {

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

} // namespace

bool SettingsPreferences::moveEarlierFile() {
    const QString target =
        nativeSettingsFile(QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication));
    // The name Qt gives an unset organisation; the application kept its own.
    const QString earlier =
        nativeSettingsFile(QStringLiteral("Unknown Organization"), QCoreApplication::applicationName());
    if (target == earlier || QFileInfo::exists(target) || !QFileInfo::exists(earlier)) {
        return false;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    return QFile::rename(earlier, target);
}

SettingsPreferences::SettingsPreferences() {
    static const bool moved = moveEarlierFile();
    (void)moved;
    settings_ =
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                    QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication));
}

SettingsPreferences::SettingsPreferences(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

SettingsPreferences::~SettingsPreferences() = default;

QVariant SettingsPreferences::value(const QString& key) const {
    return settings_->value(key);
}

bool SettingsPreferences::contains(const QString& key) const {
    return settings_->contains(key);
}

void SettingsPreferences::setValue(const QString& key, const QVariant& value) {
    settings_->setValue(key, value);
}

void SettingsPreferences::remove(const QString& key) {
    settings_->remove(key);
}

} // namespace velquin
