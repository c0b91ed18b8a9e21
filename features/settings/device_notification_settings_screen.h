#pragma once

#include "core/utils/json.h"
#include "core/widgets/screen_base.h"

#include <QSet>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <vector>

namespace velquin {

class AppListTile;
class AppLocalizations;
class SettingsPage;

// The active devices of a "/me/devices" answer: this device first, then
// by "last_login" as text, newest first; one without it comes last.
std::vector<Json> activeDevicesInOrder(const Json& answer);
QString devicePlatformLabel(const QString& platform, const AppLocalizations& t);
QString deviceRowTitle(const Json& device, const AppLocalizations& t);
QString deviceRowSubtitle(const Json& device, const AppLocalizations& t);

// "/settings/device-notifications": mutes or unmutes notifications on each
// signed-in device of the account.
class DeviceNotificationSettingsScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit DeviceNotificationSettingsScreen(QWidget* parent = nullptr);

    QList<AppListTile*> rows() const;
    bool loading() const { return loading_; }
    // Refused while a mute request runs, so no reload replaces the list it
    // writes back into.
    QCoro::Task<void> loadDevices();
    void setNotificationsEnabled(const QString& deviceId, bool enabled);

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    QWidget* listBody();
    void refresh();

    SettingsPage* page_ = nullptr;
    std::optional<std::vector<Json>> devices_;
    std::exception_ptr error_;
    bool loading_ = false;
    QSet<QString> pending_;
};

} // namespace velquin
