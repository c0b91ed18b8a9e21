/*
 * Loads the device list and removes devices, publishing each step through setState. Failures do
 * not escape: load puts them in the state, remove in its result. A successful removal runs load
 * itself.
 */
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
    // Keeps the notifier alive across the wait, even if its owner lets go.
    auto self = shared_from_this();
    DeviceManagementState next = state();
    // A reload with a list present is not flagged as loading, so the list stays on show.
    next.loading = !next.devices.has_value();
    next.error = nullptr;
    setState(next);
    try {
        auto listing = api_->listDevices(tasks().token());
        const Json body = co_await std::move(listing);
        DeviceList read = readDeviceList(body);
        setState(withDeviceList(state(), std::move(read)));
    } catch (...) {
        devError(QStringLiteral("Failed to load devices"), kTag, LogError::of(std::current_exception()));
        setState(withLoadFailure(state(), std::current_exception()));
    }
}

// The id is taken by value because it is still needed after the waits.
QCoro::Task<DeviceRemovalResult> DevicesNotifier::remove(QString deviceId) {
    auto self = shared_from_this();
    DeviceRemovalResult result;
    if (deviceId.isEmpty() || state().removingId) {
        co_return result;
    }
    setState(withRemoving(state(), deviceId));
    try {
        auto removal = api_->removeDevice(deviceId, tasks().token());
        co_await std::move(removal);
        result.ok = true;
    } catch (...) {
        devError(QStringLiteral("Failed to remove device"), kTag, LogError::of(std::current_exception()));
        result.error = std::current_exception();
    }
    // Reloading before the mark is cleared keeps the row shown as removing until the new list is
    // in. A failed reload leaves ok true.
    if (result.ok && mounted()) {
        auto reloading = load();
        co_await std::move(reloading);
    }
    if (mounted() && state().removingId == deviceId) {
        setState(withRemoving(state(), std::nullopt));
    }
    co_return result;
}

} // namespace velquin
