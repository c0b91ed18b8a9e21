#include "features/devices/device_management_state.h"

#include "core/api/api_client.h"
#include "core/auth/auth_service.h"
#include "core/logging/dev_log.h"
#include "core/utils/format_exception.h"

namespace velquin {

namespace {
const QString kTag = QStringLiteral("DeviceManagement");
}

DeviceList readDeviceList(const Json& body) {
    const Json* list = wire::find(body, "devices");
    if (!list || !list->is_array()) {
        throw FormatException(QStringLiteral("The device list has no \"devices\""));
    }
    DeviceList out;
    for (const Json& entry : *list) {
        out.devices.push_back(DeviceInfo::fromJson(entry));
    }
    out.deviceLimit = wire::integerAt(body, "device_limit", 0, wire::kMaxSafeInteger).value_or(1);
    out.activeCount = wire::integerAt(body, "active_count", 0, wire::kMaxSafeInteger).value_or(0);
    return out;
}

DeviceManagementNotifier::DeviceManagementNotifier(std::shared_ptr<ApiClient> api,
                                                   std::shared_ptr<AuthService> auth)
    : StateNotifier(DeviceManagementState{}), api_(std::move(api)), auth_(std::move(auth)) {}

QCoro::Task<void> DeviceManagementNotifier::load() {
    auto self = shared_from_this(); // alive until the last step
    DeviceManagementState next = state();
    next.loading = true;
    next.error = nullptr;
    setState(next);
    try {
        auto listing = api_->listDevices(tasks().token());
        const Json body = co_await std::move(listing);
        if (!mounted()) {
            co_return;
        }
        DeviceList read = readDeviceList(body);
        next = state();
        next.error = nullptr;
        next.devices = std::move(read.devices);
        next.deviceLimit = read.deviceLimit;
        next.activeCount = read.activeCount;
        next.loading = false;
        setState(next);
    } catch (...) {
        devError(QStringLiteral("Failed to load devices"), kTag, LogError::of(std::current_exception()));
        if (!mounted()) {
            co_return;
        }
        next = state();
        next.loading = false;
        next.error = std::current_exception();
        setState(next);
    }
}

QCoro::Task<DeviceRemoval> DeviceManagementNotifier::remove(QString deviceId) {
    auto self = shared_from_this();
    DeviceRemoval result;
    // Only another active device may go: never this one, never one already signed out.
    const auto& listed = state().devices;
    const bool removable = listed && std::any_of(listed->begin(), listed->end(), [&](const DeviceInfo& d) {
                               return d.deviceId == deviceId && d.isRemovable();
                           });
    if (!removable || deviceId.isEmpty()) {
        co_return result;
    }
    DeviceManagementState marking = state();
    marking.removingId = deviceId;
    setState(marking);
    try {
        auto removal = api_->removeDevice(deviceId, tasks().token());
        co_await std::move(removal);
        auto checking = api_->checkDeviceSpace(tasks().token());
        const Json space = co_await std::move(checking);
        bool restored = false;
        if (mounted() && wire::booleanAt(space, "has_space").value_or(false)) {
            auto refreshing = auth_->refreshSession();
            std::optional<AuthTokenResponse> tokens = co_await std::move(refreshing);
            if (tokens && tokens->scope == QLatin1String("full")) {
                result.outcome = DeviceRemoval::Outcome::fullAccess;
                result.tokens = std::move(tokens);
                restored = true;
            }
        }
        if (!restored && mounted()) {
            auto reloading = load();
            co_await std::move(reloading);
            result.outcome = DeviceRemoval::Outcome::removed;
        }
    } catch (...) {
        devError(QStringLiteral("Failed to remove device"), kTag, LogError::of(std::current_exception()));
        result.outcome = DeviceRemoval::Outcome::failed;
        result.error = std::current_exception();
    }
    if (mounted() && state().removingId == deviceId) {
        DeviceManagementState cleared = state();
        cleared.removingId.reset();
        setState(cleared);
    }
    co_return result;
}

} // namespace velquin
