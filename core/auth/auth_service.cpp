#include "core/auth/auth_service.h"

#include "core/api/client_version.h"
#include "core/auth/session_presence.h"
#include "core/config/env.h"
#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/services/device_id_manager.h"
#include "core/utils/clock.h"

namespace velquin {

namespace {

const QString kTag = QStringLiteral("AuthService");

// Sets the client-version header on every request; nothing else.
class ClientVersionInterceptor final : public http::Interceptor {
public:
    QCoro::Task<http::RequestStep> onRequest(http::Request request, http::HttpClient&) override {
        ClientVersion::attach(request);
        co_return http::RequestStep::next(std::move(request));
    }
};

} // namespace

AuthService::AuthService(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container), http_(new http::HttpClient(QUrl(container.read(apiUrlSettingProvider)), this)) {
    http_->addInterceptor(std::make_shared<ClientVersionInterceptor>());
}

AuthService::~AuthService() {
    // Callers still waiting for a refresh get nothing.
    auto waiters = std::move(refreshWaiters_);
    refreshWaiters_.clear();
    for (auto h : waiters) {
        h.resume();
    }
}

AuthTokens& AuthService::tokens() { return *container_.read(authTokensProvider); }

QCoro::Task<http::Headers> AuthService::authHeaders() {
    const auto token = co_await tokens().getAccessToken();
    if (!token) {
        throw AuthException(QStringLiteral("invalid_token"), QStringLiteral("invalid_token"));
    }
    http::Headers headers;
    headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    co_return headers;
}

std::exception_ptr AuthService::handleHttpFailure(const http::HttpFailure& failure, std::optional<QString> email) {
    const Json* body = failure.jsonObjectBody();
    if (!body) {
        devLog(QStringLiteral("Auth error (non-structured)"), kTag,
               {.error = LogError{failureKindName(failure.kind()), QString()}});
        return std::make_exception_ptr(
            AuthException(QStringLiteral("auth_request_failed"), QStringLiteral("auth_request_failed")));
    }
    try {
        const QString code = json_read::optString(*body, "code").value_or(QStringLiteral("auth_request_failed"));
        if (code == QLatin1String("recent_auth_required") && failure.statusCode() == 403) {
            requestRecentAuthentication();
        }
        if (code == QLatin1String("mfa_required")) {
            return std::make_exception_ptr(MFARequiredException(MFARequiredResponse::fromJson(*body)));
        }
        if (code == QLatin1String("account_locked")) {
            return std::make_exception_ptr(
                AccountLockedException(json_read::optInt(*body, "retry_after").value_or(60),
                                       json_read::optString(*body, "error").value_or(QStringLiteral("account_locked"))));
        }
        if (code == QLatin1String("device_challenge_required")) {
            auto challenge = DeviceChallengeResponse::fromJson(*body);
            devLog(QStringLiteral("Device challenge required"), kTag, {.payload = {{"email_hint", challenge.emailHint}}});
            return std::make_exception_ptr(DeviceChallengeException(std::move(challenge), std::move(email)));
        }
        const QString message = json_read::optString(*body, "error").value_or(code);
        devLog(QStringLiteral("Auth error"), kTag, {.payload = {{"error", message}, {"code", code}}});
        return std::make_exception_ptr(AuthException(message, code));
    } catch (const JsonTypeError&) {
        return std::current_exception();
    }
}

QCoro::Task<std::optional<AuthTokenResponse>> AuthService::refreshSession() {
    if (refreshInFlight_) {
        devLog(QStringLiteral("Refresh already in progress, awaiting in-flight result"), kTag);
        struct Wait {
            AuthService* self;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> h) { self->refreshWaiters_.push_back(h); }
            void await_resume() const noexcept {}
        };
        QPointer<AuthService> guard(this);
        co_await Wait{this};
        if (!guard) {
            co_return std::nullopt;
        }
        co_return inFlightResult_;
    }
    const qint64 now = Clock::instance().elapsedMs();
    if (lastRefreshStartMs_ && lastRefreshAnswer_ && now - *lastRefreshStartMs_ < refreshCooldownMs) {
        devLog(QStringLiteral("Refresh on cooldown, returning cached tokens"), kTag,
               {.payload = {{"age_ms", now - *lastRefreshStartMs_}, {"cooldown_ms", refreshCooldownMs}}});
        co_return lastRefreshAnswer_;
    }
    lastRefreshStartMs_ = now;
    refreshInFlight_ = true;
    QPointer<AuthService> guard(this);
    std::optional<AuthTokenResponse> result;
    try {
        result = co_await doRefreshSession();
    } catch (const std::exception& e) {
        devLog(QStringLiteral("Refresh threw unexpectedly"), kTag, {.error = LogError::of(e)});
        result.reset();
    }
    if (!guard) {
        co_return result;
    }
    if (result) {
        lastRefreshAnswer_ = result;
    } else {
        lastRefreshStartMs_.reset();
    }
    inFlightResult_ = result;
    refreshInFlight_ = false;
    auto waiters = std::move(refreshWaiters_);
    refreshWaiters_.clear();
    for (auto h : waiters) {
        h.resume();
    }
    co_return result;
}

QCoro::Task<std::optional<AuthTokenResponse>> AuthService::doRefreshSession() {
    const auto userId = co_await tokens().getUserId();
    const auto refreshToken = co_await tokens().getRefreshToken();
    if (!userId || userId->isEmpty() || !refreshToken || refreshToken->isEmpty()) {
        devLog(QStringLiteral("Cannot refresh session: missing refresh_token or user_id"), kTag);
        co_return std::nullopt;
    }
    devLog(QStringLiteral("Refreshing session"), kTag, {.payload = {{"userId", *userId}}});
    const QString deviceId = co_await container_.read(deviceIdManagerProvider)->getOrCreateDeviceId();

    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = QStringLiteral("/auth/refresh");
    request.body = Json{{"refresh_token", refreshToken->toStdString()},
                        {"user_id", userId->toStdString()},
                        {"device_id", deviceId.toStdString()},
                        {"platform", "windows"}};
    std::optional<http::Response> response;
    try {
        response = co_await http_->fetch(request);
    } catch (const http::HttpFailure& failure) {
        const int status = failure.statusCode();
        if (status == 401 || status == 403) {
            devLog(QStringLiteral("Refresh rejected by server — forcing logout"), kTag,
                   {.payload = {{"status", status}}});
            forceLogout(QStringLiteral("refresh_rejected_%1").arg(status));
            co_return std::nullopt;
        }
        devLog(QStringLiteral("Failed to refresh session (transient)"), kTag,
               {.payload = {{"status", status}}, .error = LogError{failureKindName(failure.kind()), QString()}});
        co_return std::nullopt;
    }
    try {
        AuthTokenResponse tokens = AuthTokenResponse::fromJson(response->body);
        co_await persistTokens(tokens);
        devLog(QStringLiteral("Session refreshed successfully"), kTag);
        co_return tokens;
    } catch (const std::exception& e) {
        devLog(QStringLiteral("Failed to refresh session (unexpected)"), kTag, {.error = LogError::of(e)});
    }
    co_return std::nullopt;
}

QCoro::Task<void> AuthService::handleUnauthorized() {
    if (handlingUnauthorized_) {
        co_return;
    }
    handlingUnauthorized_ = true;
    devLog(QStringLiteral("Unauthorized request observed; keeping local session. Waiting for server-driven "
                          "revocation (token_revoked SSE event) before clearing tokens."),
           kTag);
    handlingUnauthorized_ = false;
}

QCoro::Task<void> AuthService::forceLogout(QString reason) {
    devLog(QStringLiteral("Force logout"), kTag, {.payload = {{"reason", reason}}});
    QPointer<AuthService> guard(this);
    co_await clearLocalSession();
    if (!guard) {
        co_return;
    }
    static const QStringList signedOutRoutes = {
        QStringLiteral("/login"),           QStringLiteral("/signup"), QStringLiteral("/verify"),
        QStringLiteral("/device-challenge"), QStringLiteral("/splash"), QStringLiteral("/forgot-password"),
        QStringLiteral("/reset-password"),  QStringLiteral("/account-deletion")};
    const QString pattern = AppRouter::instance().currentRoutePattern();
    for (const QString& prefix : signedOutRoutes) {
        if (pattern.startsWith(prefix)) {
            co_return;
        }
    }
    AppRouter::instance().go(QStringLiteral("/login"));
}

QCoro::Task<void> AuthService::clearLocalSession() {
    SessionPresence::instance().set(false);
    PostAuthGate::instance().clear();
    AuthTokens& t = tokens();
    PreferencesStore& prefs = t.preferences();
    prefs.remove(auth_keys::userId);
    QPointer<AuthService> guard(this);
    const bool cleared = co_await clearSecureAuthFields();
    if (!guard) {
        co_return;
    }
    if (cleared) {
        prefs.remove(auth_keys::secureStorageStale);
    } else {
        prefs.setValue(auth_keys::secureStorageStale, true);
    }
    t.forgetRunCopy();
    for (const QString& key : {auth_keys::token, auth_keys::refreshToken, auth_keys::idToken, auth_keys::email,
                               auth_keys::scope, auth_keys::deviceLimit, auth_keys::tokenVersion}) {
        prefs.remove(key);
    }
    lastRefreshStartMs_.reset();
    lastRefreshAnswer_.reset();
    devLog(QStringLiteral("Cleared stored auth tokens"), kTag);
}

QCoro::Task<void> AuthService::logout() {
    devLog(QStringLiteral("logout request"), kTag);
    QPointer<AuthService> guard(this);
    try {
        http::Request request;
        request.method = QStringLiteral("POST");
        request.path = QStringLiteral("/auth/logout");
        request.headers = co_await authHeaders();
        const auto refreshToken = co_await tokens().getRefreshToken();
        request.body = refreshToken && !refreshToken->isEmpty()
                           ? Json{{"refresh_token", refreshToken->toStdString()}}
                           : Json::object();
        co_await http_->fetch(request);
        devLog(QStringLiteral("logout success"), kTag);
    } catch (const AuthException& e) {
        if (e.code != QLatin1String("invalid_token")) {
            throw;
        }
        devLog(QStringLiteral("logout without a usable token, clearing local session"), kTag);
    } catch (const http::HttpFailure& failure) {
        devLog(QStringLiteral("logout error (clearing session anyway)"), kTag,
               {.error = LogError{failureKindName(failure.kind()), QString()}});
    }
    if (guard) {
        co_await clearLocalSession();
    }
}

void AuthService::requestRecentAuthentication() {
    const QString path = AppRouter::instance().currentPath();
    if (path == QLatin1String("/login") || path == QLatin1String("/mfa-verify") ||
        path == QLatin1String("/device-challenge")) {
        return;
    }
    AppRouter::instance().go(QStringLiteral("/login"), QVariant::fromValue(static_cast<int>(LoginReason::recentAuthentication)));
}

QCoro::Task<QVariantMap> AuthService::getDeletionStatus() {
    devLog(QStringLiteral("getDeletionStatus request"), kTag);
    http::Request request;
    request.path = QStringLiteral("/auth/account/deletion-status");
    request.headers = co_await authHeaders();
    try {
        const http::Response response = co_await http_->fetch(request);
        if (!response.body.is_object()) {
            throw JsonTypeError("deletion status is not a JSON object");
        }
        QVariantMap out;
        for (auto it = response.body.begin(); it != response.body.end(); ++it) {
            if (it->is_string()) {
                out.insert(QString::fromStdString(it.key()), QString::fromStdString(it->get<std::string>()));
            } else if (it->is_boolean()) {
                out.insert(QString::fromStdString(it.key()), it->get<bool>());
            }
        }
        devLog(QStringLiteral("getDeletionStatus success"), kTag);
        co_return out;
    } catch (const http::HttpFailure& failure) {
        std::rethrow_exception(handleHttpFailure(failure));
    }
}

QCoro::Task<bool> AuthService::persistSecureAuthFields(AuthTokenResponse tokensIn) {
    SecureStorage& secure = tokens().secure();
    try {
        co_await secure.write(auth_keys::token, tokensIn.accessToken);
        co_await secure.write(auth_keys::refreshToken, tokensIn.refreshToken);
        co_await secure.write(auth_keys::userId, tokensIn.userId);
        co_return true;
    } catch (const SecureStorageError& e) {
        devError(QStringLiteral("Failed to persist auth credentials in secure storage"), kTag, LogError::of(e));
    }
    co_await clearSecureAuthFields(false);
    co_return false;
}

QCoro::Task<bool> AuthService::clearSecureAuthFields(bool logFailures) {
    SecureStorage& secure = tokens().secure();
    bool ok = true;
    std::optional<LogError> error;
    for (const QString& key : {auth_keys::token, auth_keys::refreshToken, auth_keys::userId}) {
        try {
            co_await secure.remove(key);
        } catch (const SecureStorageError& e) {
            ok = false;
            error = LogError::of(e);
        }
    }
    if (!ok && logFailures) {
        devError(QStringLiteral("Failed to clear auth credentials from secure storage"), kTag, error);
    }
    co_return ok;
}

QCoro::Task<void> AuthService::persistTokens(AuthTokenResponse tokensIn, std::optional<QString> email) {
    SessionPresence::instance().set(true);
    AuthTokens& t = tokens();
    PreferencesStore& prefs = t.preferences();
    QPointer<AuthService> guard(this);
    const bool secured = co_await persistSecureAuthFields(tokensIn);
    if (!guard) {
        co_return;
    }
    if (secured) {
        prefs.remove(auth_keys::secureStorageStale);
        prefs.remove(auth_keys::token);
        prefs.remove(auth_keys::refreshToken);
        t.forgetRunCopy();
    } else {
        prefs.setValue(auth_keys::secureStorageStale, true);
        t.holdRunCopy(tokensIn.accessToken, tokensIn.refreshToken);
    }
    prefs.setValue(auth_keys::userId, tokensIn.userId);
    prefs.setValue(auth_keys::scope, tokensIn.scope);
    prefs.setValue(auth_keys::deviceLimit, tokensIn.deviceLimit);
    prefs.setValue(auth_keys::tokenVersion, tokensIn.tokenVersion);
    if (email) {
        prefs.setValue(auth_keys::email, *email);
    }
    devLog(QStringLiteral("Persisted auth tokens"), kTag,
           {.payload = {{"hasAccessToken", true},
                        {"hasRefreshToken", true},
                        {"cookieAuth", false},
                        {"userId", tokensIn.userId},
                        {"scope", tokensIn.scope},
                        {"deviceLimit", tokensIn.deviceLimit},
                        {"syncToNative", true},
                        {"secureAuthStorage", true}}});
}

const Provider<std::shared_ptr<AuthService>> authServiceProvider(
    QStringLiteral("authServiceProvider"), [](Ref& ref) { return std::make_shared<AuthService>(ref.container()); });

} // namespace velquin
