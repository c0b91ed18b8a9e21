#include "core/services/device_id_manager.h"

#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"

#include <QUuid>

namespace velquin {

DeviceIdManager::DeviceIdManager(std::shared_ptr<SecureStorage> secure) : secure_(std::move(secure)) {}

QCoro::Task<QString> DeviceIdManager::getOrCreateDeviceId() {
    if (cached_) {
        co_return *cached_;
    }
    if (creating_) {
        struct Wait {
            DeviceIdManager* self;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> h) { self->waiters_.push_back(h); }
            void await_resume() const noexcept {}
        };
        co_await Wait{this};
        co_return cached_.value_or(QString());
    }
    creating_ = true;
    const QString id = co_await create();
    cached_ = id;
    creating_ = false;
    auto waiters = std::move(waiters_);
    waiters_.clear();
    for (auto h : waiters) {
        h.resume();
    }
    co_return id;
}

QCoro::Task<QString> DeviceIdManager::create() {
    try {
        const auto stored = co_await secure_->read(storageKey);
        if (stored && !stored->isEmpty()) {
            co_return *stored;
        }
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        co_await secure_->write(storageKey, id);
        co_return id;
    } catch (const SecureStorageError& e) {
        devWarn(QStringLiteral("Device id storage unavailable; using a run-only id"), QStringLiteral("DeviceId"),
                LogError::of(e));
    }
    co_return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

const Provider<std::shared_ptr<DeviceIdManager>> deviceIdManagerProvider(
    QStringLiteral("deviceIdManagerProvider"),
    [](Ref& ref) { return std::make_shared<DeviceIdManager>(ref.watch(secureStorageProvider)); });

} // namespace velquin
