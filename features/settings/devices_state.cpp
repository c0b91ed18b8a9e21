#include "features/settings/devices_state.h"

#include "core/api/api_client.h"
#include "core/logging/dev_log.h"

namespace velquin {

namespace {
const QString kTag = QStringLiteral("DevicesScreen");
}

DevicesNotifier::DevicesNotifier(std::shared_ptr<ApiClient> api)
    : StateNotifier(DeviceManagementState{}), api_(std::move(api)) {}

QCoro::Task<void> DevicesNotifier::load() {
    auto self = shared_from_this();
    DeviceManagementState next = state();
    next.loading = !next.devices.has_value();
    next.error = nullptr;
    setState(next);
    try {
        auto listing = api_->listDevices(tasks().token());
        const Json body = co_await std::move(listing);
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
        next = state();
        next.loading = false;
        next.error = std::current_exception();
        setState(next);
    }
}

QCoro::Task<DeviceRemovalResult> DevicesNotifier::remove(QString deviceId) {
    auto self = shared_from_this();
    DeviceRemovalResult result;
    if (deviceId.isEmpty() || state().removingId) {
        co_return result;
    }
    DeviceManagementState marking = state();
    marking.removingId = deviceId;
    setState(marking);
    try {
        auto removal = api_->removeDevice(deviceId, tasks().token());
        co_await std::move(removal);
        result.ok = true;
    } catch (...) {
        devError(QStringLiteral("Failed to remove device"), kTag, LogError::of(std::current_exception()));
        result.error = std::current_exception();
    }
    if (result.ok && mounted()) {
        auto reloading = load();
        co_await std::move(reloading);
    }
    if (mounted() && state().removingId == deviceId) {
        DeviceManagementState cleared = state();
        cleared.removingId.reset();
        setState(cleared);
    }
    co_return result;
}

} // namespace velquin
