#pragma once

#include "features/settings/devices_state.h"
#include "features/settings/settings_page.h"

#include <memory>

namespace velquin {

class DeviceListTile;

// "/settings/devices": the devices signed in to the account, how many of
// the allowed ones are in use, and signing another one out.
class DevicesScreen : public NotifierPage<DevicesNotifier> {
    Q_OBJECT
public:
    explicit DevicesScreen(QWidget* parent = nullptr);

    QList<DeviceListTile*> tiles() const;
    // Completes once the answer has been applied (pull to refresh, retry).
    QCoro::Task<void> loadDevices();

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render() override;
    void reload();
    void removeDevice(const QString& deviceId);
};

} // namespace velquin
