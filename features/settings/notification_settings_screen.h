#pragma once

#include "core/models/basic_profile.h"
#include "core/providers/provider_container.h"
#include "core/widgets/screen_base.h"

#include <QHash>
#include <QTime>

namespace velquin {

class AppListTile;
class SettingsPage;

// A stored quiet-hours time ("22:00"). Empty or without ":" gives 22:00;
// an hour or minute that does not read as one in range gives 22 or 0.
QTime parseQuietHoursTime(const QString& stored);
// The form the account stores: "HH:MM" on the 24-hour clock.
QString storedQuietHoursTime(QTime time);

// "/settings/notifications": the account's notification switches and quiet
// hours. A flipped switch shows its new value, disabled, until the re-read
// profile confirms it or the service refuses it.
class NotificationSettingsScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit NotificationSettingsScreen(QWidget* parent = nullptr);

    AppListTile* row(const QString& key) const;
    bool pending(const QString& key) const { return pending_.contains(key); }
    // Flips the setting as its switch does: value is the stored key's value.
    void updateSetting(const QString& key, bool value);
    void updateQuietHoursTime(const QString& key, QTime initial);

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    QWidget* sections(const BasicProfile& profile);
    bool value(const QString& key, bool stored) const;

    SettingsPage* page_ = nullptr;
    AsyncValue<BasicProfile> profile_;
    QHash<QString, bool> pending_;
};

} // namespace velquin
