#pragma once

#include "features/devices/device_management_state.h"

#include <memory>

namespace velquin {

class ApiClient;

struct DeviceRemovalResult {
    bool ok = false;
    std::exception_ptr error;
};

// The signed-in devices of "/settings/devices": the list with its counts,
// and signing another device out. A failed reload keeps the list.
class DevicesNotifier : public StateNotifier<DeviceManagementState> {
public:
    explicit DevicesNotifier(std::shared_ptr<ApiClient> api);

    QCoro::Task<void> load();
    // Removes, then reloads the list before it answers.
    QCoro::Task<DeviceRemovalResult> remove(QString deviceId);

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace velquin
