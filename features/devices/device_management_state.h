#pragma once

#include "core/models/auth_token_response.h"
#include "core/providers/provider_container.h"
#include "features/devices/device_info.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

class ApiClient;
class AuthService;

struct DeviceManagementState {
    // None until the first successful load, then kept through later failures.
    std::optional<std::vector<DeviceInfo>> devices;
    std::exception_ptr error;
    qint64 deviceLimit = 1;
    qint64 activeCount = 0;
    bool loading = true;
    std::optional<QString> removingId;

    bool operator==(const DeviceManagementState&) const = default;
};

// The device list answer: its devices in order, the limit (1 when absent)
// and the count in use (0 when absent). FormatException when "devices" is
// not a list.
struct DeviceList {
    std::vector<DeviceInfo> devices;
    qint64 deviceLimit = 1;
    qint64 activeCount = 0;
};
DeviceList readDeviceList(const Json& body);

// After a load: the list read in (no error, not loading), or its failure
// with the list kept.
DeviceManagementState withDeviceList(DeviceManagementState state, DeviceList read);
DeviceManagementState withLoadFailure(DeviceManagementState state, std::exception_ptr error);
// The device being signed out, or none.
DeviceManagementState withRemoving(DeviceManagementState state, std::optional<QString> deviceId);

// How a removal ended, for the screen to tell the user.
struct DeviceRemoval {
    enum class Outcome {
        // The device was removed and the session is back at full scope.
        fullAccess,
        // The device was removed; this one does not fit yet (list reloaded).
        removed,
        failed,
        // Not a device that can be removed from here; nothing was sent.
        refused,
    };
    Outcome outcome = Outcome::refused;
    std::optional<AuthTokenResponse> tokens;
    std::exception_ptr error;
};

// The devices of a session limited to device management: loads the list,
// removes a device, then asks whether this one fits now and, when it does,
// refreshes the session.
class DeviceManagementNotifier : public StateNotifier<DeviceManagementState> {
public:
    DeviceManagementNotifier(std::shared_ptr<ApiClient> api, std::shared_ptr<AuthService> auth);

    QCoro::Task<void> load();
    QCoro::Task<DeviceRemoval> remove(QString deviceId);

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<AuthService> auth_;
};

} // namespace velquin
