/*
 * Holds the state behind the device screen and the calls that change it. Small functions each take
 * a state and return the changed copy; the notifier's load() and remove() publish those copies
 * through setState(), which is how listeners hear of them. load() reads the list or records its
 * failure. remove() deletes a device, asks whether this one now fits, and either refreshes the
 * session or calls load() again. Both can be suspended while other work changes the state, so they
 * read state() afresh after waiting.
 */
#include "features/devices/device_management_state.h"

#include "core/api/api_client.h"
#include "core/auth/auth_service.h"
#include "core/logging/dev_log.h"
#include "core/utils/format_exception.h"

namespace velquin {

namespace {
const QString kTag = QStringLiteral("DeviceManagement");
}

// An empty "devices" list is a valid answer and leads to the empty view, while a missing one
// throws. load() parses inside its try block, so that exception becomes the error state.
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

// removingId is left alone, so the reload inside remove() keeps the spinner on its row if the
// device is still listed.
DeviceManagementState withDeviceList(DeviceManagementState state, DeviceList read) {
    state.error = nullptr;
    state.devices = std::move(read.devices);
    state.deviceLimit = read.deviceLimit;
    state.activeCount = read.activeCount;
    state.loading = false;
    return state;
}

// Only the loading flag and the error change; the limit and count stay with the list they were
// read with.
DeviceManagementState withLoadFailure(DeviceManagementState state, std::exception_ptr error) {
    state.loading = false;
    state.error = std::move(error);
    return state;
}

DeviceManagementState withRemoving(DeviceManagementState state, std::optional<QString> deviceId) {
    state.removingId = std::move(deviceId);
    return state;
}

DeviceManagementNotifier::DeviceManagementNotifier(std::shared_ptr<ApiClient> api,
                                                   std::shared_ptr<AuthService> auth)
    : StateNotifier(DeviceManagementState{}), api_(std::move(api)), auth_(std::move(auth)) {}

QCoro::Task<void> DeviceManagementNotifier::load() {
    auto self = shared_from_this(); // alive until the last step
    // Starts from a copy of the current state, so the devices already read stay visible during the
    // reload while an old error disappears.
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
        // Built on the present state rather than on next, because removingId may have changed
        // while the request was running.
        setState(withDeviceList(state(), std::move(read)));
    } catch (...) {
        // Logged before the mounted check, so a failure is recorded even when there is no longer a
        // state to update.
        devError(QStringLiteral("Failed to load devices"), kTag, LogError::of(std::current_exception()));
        if (!mounted()) {
            co_return;
        }
        setState(withLoadFailure(state(), std::current_exception()));
    }
}

QCoro::Task<DeviceRemoval> DeviceManagementNotifier::remove(QString deviceId) {
    auto self = shared_from_this();
    DeviceRemoval result;
    // Only another active device may go: never this one, never one already signed out.
    const auto& listed = state().devices;
    // Settled before the first setState(), because listed refers into the state which that call
    // replaces.
    const bool removable = listed && std::any_of(listed->begin(), listed->end(), [&](const DeviceInfo& d) {
                               return d.deviceId == deviceId && d.isRemovable();
                           });
    // The result still has its initial outcome, refused. An entry without "device_id" is read with
    // an empty id, so even an active one is turned away here before any request.
    if (!removable || deviceId.isEmpty()) {
        co_return result;
    }
    setState(withRemoving(state(), deviceId));
    try {
        auto removal = api_->removeDevice(deviceId, tasks().token());
        co_await std::move(removal);
        auto checking = api_->checkDeviceSpace(tasks().token());
        const Json space = co_await std::move(checking);
        bool restored = false;
        // A missing "has_space" counts as no space, which leads to the reload below.
        if (mounted() && wire::booleanAt(space, "has_space").value_or(false)) {
            auto refreshing = auth_->refreshSession();
            std::optional<AuthTokenResponse> tokens = co_await std::move(refreshing);
            // A refresh alone is not enough: with no tokens, or tokens of another scope, restored
            // stays false and the device is reported as removed but not as full access.
            if (tokens && tokens->scope == QLatin1String("full")) {
                result.outcome = DeviceRemoval::Outcome::fullAccess;
                result.tokens = std::move(tokens);
                restored = true;
            }
        }
        if (!restored && mounted()) {
            // load() catches its own errors, so a failed reload shows up in the state's error
            // while the outcome here is still removed.
            auto reloading = load();
            co_await std::move(reloading);
            result.outcome = DeviceRemoval::Outcome::removed;
        }
    } catch (...) {
        devError(QStringLiteral("Failed to remove device"), kTag, LogError::of(std::current_exception()));
        result.outcome = DeviceRemoval::Outcome::failed;
        result.error = std::current_exception();
    }
    // Clears only its own mark. If a removal of B began while A's was running, removingId is B
    // when A ends, and B's row keeps its spinner.
    if (mounted() && state().removingId == deviceId) {
        setState(withRemoving(state(), std::nullopt));
    }
    co_return result;
}

} // namespace velquin
