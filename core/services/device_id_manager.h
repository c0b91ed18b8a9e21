#pragma once

#include "core/providers/provider_container.h"
#include "core/storage/secure_storage.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

// The per-install device id, kept in secure storage; a run-only id when
// secure storage fails. Overlapping calls share one settling of the id, so
// two first calls never create two ids.
class DeviceIdManager {
public:
    explicit DeviceIdManager(std::shared_ptr<SecureStorage> secure);
    ~DeviceIdManager();
    DeviceIdManager(const DeviceIdManager&) = delete;
    DeviceIdManager& operator=(const DeviceIdManager&) = delete;

    // Never fails: every storage problem ends in a usable id.
    QCoro::Task<QString> getOrCreateDeviceId();
    std::optional<QString> cachedDeviceId() const { return cached_; }
    // True while the cached id lives only for this run.
    bool usingFallback() const { return fallback_; }

    static inline const QString storageKey = QStringLiteral("velquin_device_id");

private:
    QCoro::Task<QString> settle();

    std::shared_ptr<SecureStorage> secure_;
    std::optional<QString> cached_;
    bool fallback_ = false;
    bool settling_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const Provider<std::shared_ptr<DeviceIdManager>> deviceIdManagerProvider;

} // namespace velquin
