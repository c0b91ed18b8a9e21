#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace velquin {

// The key-value preferences store. Reads see what this process holds.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    virtual QVariant value(const QString& key) const = 0;
    virtual bool contains(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;

    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
};

// Backed by QSettings in the per-user configuration folder.
// The user's preferences file, named for the product ("Velquin/Velquin"
// under the configuration folder) rather than for whatever organisation the
// process happens to carry. A large value (a stored contact book) lives in a
// file of its own in a folder beside it, read when asked for: QSettings
// keeps every value in memory for the process's life and writes the whole
// file again on any change.
class SettingsPreferences final : public PreferencesStore {
public:
    static constexpr const char* kOrganization = "Velquin";
    static constexpr const char* kApplication = "Velquin";

    // The first store of the process moves a file left under Qt's stand-in
    // organisation ("Unknown Organization") by earlier versions into place.
    SettingsPreferences();
    explicit SettingsPreferences(const QString& filePath);
    ~SettingsPreferences() override;

    QVariant value(const QString& key) const override;
    bool contains(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

    // That move: true when a file was moved. Never replaces an existing file.
    static bool moveEarlierFile();

    // Values from this many bytes on (UTF-8 for a text) get a file of their own.
    static constexpr qsizetype kOwnFileBytes = 64 * 1024;
    // The file that holds the value of key once it is that large.
    QString ownFilePath(const QString& key) const;

private:
    std::unique_ptr<QSettings> settings_;
};

class InMemoryPreferences final : public PreferencesStore {
public:
    QVariant value(const QString& key) const override { return values_.value(key); }
    bool contains(const QString& key) const override { return values_.contains(key); }
    void setValue(const QString& key, const QVariant& value) override { values_.insert(key, value); }
    void remove(const QString& key) override { values_.remove(key); }

private:
    QHash<QString, QVariant> values_;
};

} // namespace velquin
