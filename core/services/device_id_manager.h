#pragma once

#include "core/providers/provider_container.h"
#include "core/storage/secure_storage.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace velquin {

// The per-install device id, kept in secure storage; a run-only id when
// secure storage fails. Overlapping first calls share one creation.
class DeviceIdManager {
public:
    explicit DeviceIdManager(std::shared_ptr<SecureStorage> secure);

    QCoro::Task<QString> getOrCreateDeviceId();
    std::optional<QString> cachedDeviceId() const { return cached_; }

    static inline const QString storageKey = QStringLiteral("velquin_device_id");

private:
    QCoro::Task<QString> create();

    std::shared_ptr<SecureStorage> secure_;
    std::optional<QString> cached_;
    bool creating_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

extern const Provider<std::shared_ptr<DeviceIdManager>> deviceIdManagerProvider;

} // namespace velquin
