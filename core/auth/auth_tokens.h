#pragma once

#include "core/providers/provider_container.h"
#include "core/storage/preferences.h"
#include "core/storage/secure_storage.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace velquin {

namespace auth_keys {
inline const QString token = QStringLiteral("auth_token");
inline const QString refreshToken = QStringLiteral("auth_refresh_token");
inline const QString userId = QStringLiteral("auth_user_id");
inline const QString secureStorageStale = QStringLiteral("auth_secure_storage_stale");
inline const QString scope = QStringLiteral("auth_scope");
inline const QString deviceLimit = QStringLiteral("auth_device_limit");
inline const QString tokenVersion = QStringLiteral("auth_token_version");
inline const QString email = QStringLiteral("auth_email");
inline const QString idToken = QStringLiteral("auth_id_token");
} // namespace auth_keys

// The one reader of the stored session. Secrets live in secure storage;
// while secure storage is marked stale they live only in this run's memory.
class AuthTokens {
public:
    AuthTokens(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<SecureStorage> secure);

    QCoro::Task<std::optional<QString>> getAccessToken();
    QCoro::Task<std::optional<QString>> getRefreshToken();
    QCoro::Task<std::optional<QString>> getUserId();
    std::optional<QString> getScope() const;
    qint64 getTokenVersion() const;
    std::optional<QString> getEmail() const;

    void holdRunCopy(QString accessToken, QString refreshToken);
    void forgetRunCopy();

    PreferencesStore& preferences() { return *preferences_; }
    SecureStorage& secure() { return *secure_; }

private:
    QCoro::Task<std::optional<QString>> sensitiveRead(QString key);

    std::shared_ptr<PreferencesStore> preferences_;
    std::shared_ptr<SecureStorage> secure_;
    std::optional<QString> runAccessToken_;
    std::optional<QString> runRefreshToken_;
};

extern const Provider<std::shared_ptr<AuthTokens>> authTokensProvider;

} // namespace velquin
