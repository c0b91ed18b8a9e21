#pragma once

#include "core/widgets/screen_base.h"
#include "features/settings/devices_state.h"

#include <memory>

namespace velquin {

class DeviceListTile;
class SettingsPage;

// "/settings/devices": the devices signed in to the account, how many of
// the allowed ones are in use, and signing another one out.
class DevicesScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit DevicesScreen(QWidget* parent = nullptr);
    ~DevicesScreen() override;

    const DeviceManagementState& state() const;
    QWidget* body() const;
    QList<DeviceListTile*> tiles() const;
    // Completes once the answer has been applied (pull to refresh, retry).
    QCoro::Task<void> loadDevices();

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    void reload();
    void removeDevice(const QString& deviceId);

    std::shared_ptr<DevicesNotifier> notifier_;
    SettingsPage* page_ = nullptr;
};

} // namespace velquin
