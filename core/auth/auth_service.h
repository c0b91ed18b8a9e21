#pragma once

#include "core/api/http_client.h"
#include "core/auth/auth_exceptions.h"
#include "core/auth/auth_tokens.h"
#include "core/models/auth_token_response.h"
#include "core/providers/provider_container.h"

#include <QObject>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace velquin {

enum class LoginReason { recentAuthentication };

// The authentication service: its own HTTP client for "/auth/" calls, the
// stored session, the single-flight refresh and the end of a session.
class AuthService : public QObject {
    Q_OBJECT
public:
    explicit AuthService(ProviderContainer& container, QObject* parent = nullptr);
    ~AuthService() override;

    http::HttpClient& httpClient() { return *http_; }

    // One refresh at a time; for 30 s after a successful one its answer is
    // given again without a call. Never throws.
    QCoro::Task<std::optional<AuthTokenResponse>> refreshSession();
    QCoro::Task<void> handleUnauthorized();
    QCoro::Task<void> forceLogout(QString reason);
    QCoro::Task<void> clearLocalSession();
    QCoro::Task<void> logout();
    void requestRecentAuthentication();

    QCoro::Task<QVariantMap> getDeletionStatus();

    // Stores a new session (every sign-in and refresh goes through here).
    QCoro::Task<void> persistTokens(AuthTokenResponse tokens, std::optional<QString> email = std::nullopt);
    QCoro::Task<bool> persistSecureAuthFields(AuthTokenResponse tokens);
    QCoro::Task<bool> clearSecureAuthFields(bool logFailures = true);

    // {"Authorization": "Bearer <token>"}; AuthException "invalid_token" when none is stored.
    QCoro::Task<http::Headers> authHeaders();

    // The exception an HTTP failure of an authentication call turns into.
    std::exception_ptr handleHttpFailure(const http::HttpFailure& failure,
                                         std::optional<QString> email = std::nullopt);

    static constexpr qint64 refreshCooldownMs = 30000;

private:
    QCoro::Task<std::optional<AuthTokenResponse>> doRefreshSession();
    AuthTokens& tokens();

    ProviderContainer& container_;
    http::HttpClient* http_;
    bool refreshInFlight_ = false;
    std::vector<std::coroutine_handle<>> refreshWaiters_;
    std::optional<AuthTokenResponse> inFlightResult_;
    std::optional<qint64> lastRefreshStartMs_;
    std::optional<AuthTokenResponse> lastRefreshAnswer_;
    bool handlingUnauthorized_ = false;
};

extern const Provider<std::shared_ptr<AuthService>> authServiceProvider;

} // namespace velquin
