/*
 * Hands out one device id from three sources in order: the cached value, secure storage, and a
 * newly made UUID. The first call that finds no settled id runs settle() while later ones queue as
 * coroutine handles and then read the shared cache. Each id that settle() newly reads or makes
 * goes to SSEAuthBridge before it is returned. A fallback id made after a storage failure is
 * cached too, but stays open to replacement.
 */
#include "core/services/device_id_manager.h"

#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"
#include "core/services/sse_auth_bridge.h"

#include <QUuid>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("DeviceIdManager");

QString newDeviceId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Logs name the id only by its first characters.
QVariant prefixOf(const QString& id) {
    return id.left(8);
}

} // namespace

DeviceIdManager::DeviceIdManager(std::shared_ptr<SecureStorage> secure) : secure_(std::move(secure)) {}

DeviceIdManager::~DeviceIdManager() {
    *alive_ = false;
}

QCoro::Task<QString> DeviceIdManager::getOrCreateDeviceId() {
    // A fallback id does not end the search here: while fallback_ is set, the next call goes to
    // storage again, so a stored or newly written id can replace it.
    if (cached_ && !cached_->isEmpty() && !fallback_) {
        co_return QString(*cached_); // a copy: the cache must keep its value
    }
    if (settling_) {
        // A call already reads or creates the id: take its result.
        struct Wait {
            DeviceIdManager* self;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> h) { self->waiters_.push_back(h); }
            void await_resume() const noexcept {}
        };
        co_await Wait{this};
        co_return cached_.value_or(QString());
    }
    settling_ = true;
    std::weak_ptr<bool> alive = alive_;
    const QString id = co_await settle();
    if (alive.expired() || !*alive.lock()) {
        co_return id;
    }
    // Cleared before the waiters run: h.resume() executes a waiter at once, and if its caller asks
    // again it must not queue behind a settling that is over.
    settling_ = false;
    // The loop walks a local list, because a resumed caller may cause new entries in waiters_
    // during it.
    auto waiters = std::move(waiters_);
    waiters_.clear();
    for (auto h : waiters) {
        h.resume();
    }
    co_return id;
}

QCoro::Task<QString> DeviceIdManager::settle() {
    std::shared_ptr<SecureStorage> secure = secure_;
    std::exception_ptr failure;
    QString id;
    try {
        const auto stored = co_await secure->read(storageKey);
        if (stored && !stored->isEmpty()) {
            id = *stored;
            devLog(QStringLiteral("Retrieved existing device ID"), kTag,
                   {.payload = {{"prefix", prefixOf(id)}}});
        } else {
            // Windows has no platform-stable id to derive from.
            const QString fresh = newDeviceId();
            // Awaited before id is set, so an id whose write throws is never cached as a stored
            // one.
            co_await secure->write(storageKey, fresh);
            id = fresh;
            devLog(QStringLiteral("Generated new device ID"), kTag,
                   {.payload = {{"prefix", prefixOf(id)}, {"derivedFromAndroidId", false}}});
        }
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the exception is carried out and handled
        // below.
        failure = std::current_exception();
    }
    if (!failure) {
        cached_ = id;
        fallback_ = false;
        co_await SSEAuthBridge::setDeviceId(id);
        co_return id;
    }
    devError(QStringLiteral("Error accessing storage"), kTag, LogError::of(failure));
    // A repeated failure keeps the earlier id, so the run does not change ids with each failed
    // call.
    if (cached_ && !cached_->isEmpty()) {
        co_return QString(*cached_); // a copy: the cache must keep its value
    }
    id = newDeviceId();
    cached_ = id;
    fallback_ = true;
    devWarn(QStringLiteral("Using non-persistent fallback device ID; storage unavailable"), kTag,
            LogError::of(failure), {{"prefix", prefixOf(id)}});
    co_await SSEAuthBridge::setDeviceId(id);
    co_return id;
}

const Provider<std::shared_ptr<DeviceIdManager>>
    deviceIdManagerProvider(QStringLiteral("deviceIdManagerProvider"), [](Ref& ref) {
        return std::make_shared<DeviceIdManager>(ref.watch(secureStorageProvider));
    });

} // namespace velquin
