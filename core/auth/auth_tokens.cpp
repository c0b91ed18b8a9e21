#include "core/auth/auth_tokens.h"

#include "core/providers/app_providers.h"

namespace velquin {

AuthTokens::AuthTokens(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<SecureStorage> secure)
    : preferences_(std::move(preferences)), secure_(std::move(secure)) {}

QCoro::Task<std::optional<QString>> AuthTokens::getAccessToken() {
    return sensitiveRead(auth_keys::token);
}
QCoro::Task<std::optional<QString>> AuthTokens::getRefreshToken() {
    return sensitiveRead(auth_keys::refreshToken);
}
QCoro::Task<std::optional<QString>> AuthTokens::getUserId() {
    return sensitiveRead(auth_keys::userId);
}

std::optional<QString> AuthTokens::getScope() const {
    return preferences_->getString(auth_keys::scope);
}

qint64 AuthTokens::getTokenVersion() const {
    return preferences_->getInt(auth_keys::tokenVersion).value_or(0);
}

std::optional<QString> AuthTokens::getEmail() const {
    return preferences_->getString(auth_keys::email);
}

void AuthTokens::holdRunCopy(QString accessToken, QString refreshToken) {
    runAccessToken_ = std::move(accessToken);
    runRefreshToken_ = std::move(refreshToken);
}

void AuthTokens::forgetRunCopy() {
    runAccessToken_.reset();
    runRefreshToken_.reset();
}

QCoro::Task<std::optional<QString>> AuthTokens::sensitiveRead(QString key) {
    if (preferences_->getBool(auth_keys::secureStorageStale).value_or(false)) {
        // What secure storage holds may belong to an earlier session.
        // Copies: GCC 12 moves from a member named in co_return.
        if (key == auth_keys::token && runAccessToken_) {
            co_return std::optional<QString>(runAccessToken_);
        }
        if (key == auth_keys::refreshToken && runRefreshToken_) {
            co_return std::optional<QString>(runRefreshToken_);
        }
        co_return preferences_->getString(key);
    }
    std::optional<QString> secureValue;
    try {
        secureValue = co_await secure_->read(key);
    } catch (const SecureStorageError&) {
        secureValue.reset();
    }
    if (secureValue && !secureValue->isEmpty()) {
        co_return secureValue;
    }
    const std::optional<QString> legacy = preferences_->getString(key);
    if (legacy && !legacy->isEmpty()) {
        // Move a value an earlier installation left in preferences into secure storage.
        bool moved = false;
        try {
            co_await secure_->write(key, *legacy);
            moved = true;
        } catch (const SecureStorageError&) {
        }
        if (moved && key != auth_keys::userId) {
            preferences_->remove(key);
        }
        co_return legacy;
    }
    co_return legacy;
}

const Provider<std::shared_ptr<AuthTokens>>
    authTokensProvider(QStringLiteral("authTokensProvider"), [](Ref& ref) {
        return std::make_shared<AuthTokens>(ref.watch(preferencesProvider), ref.watch(secureStorageProvider));
    });

} // namespace velquin
