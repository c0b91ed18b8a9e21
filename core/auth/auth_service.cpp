#include "core/auth/auth_service.h"

#include "core/api/client_version.h"
#include "core/apm/apm_service.h"
#include "core/apm/remote_log_service.h"
#include "core/auth/session_navigation.h"
#include "core/auth/session_presence.h"
#include "core/auth/sign_out_cleanup.h"
#include "core/auth/user_scoped_providers.h"
#include "core/config/env.h"
#include "core/logging/dev_log.h"
#include "core/logging/telemetry_auth.h"
#include "core/providers/app_providers.h"
#include "core/services/device_id_manager.h"
#include "core/services/sse_auth_bridge.h"
#include "core/services/sse_service.h"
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

// True while the service and its container both exist; every step that
// resumes after a wait asks it before reading the container.
class ServiceGuard {
public:
    ServiceGuard(AuthService* service, std::weak_ptr<bool> containerLife)
        : service_(service), containerLife_(std::move(containerLife)) {}
    explicit operator bool() const { return service_ && !containerLife_.expired(); }
    AuthService* operator->() const { return service_.data(); }

private:
    QPointer<AuthService> service_;
    std::weak_ptr<bool> containerLife_;
};

} // namespace

AuthService::AuthService(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container),
      containerLife_(container.elementFor(authServiceProvider).lifeToken()),
      http_(new http::HttpClient(QUrl(container.read(apiUrlSettingProvider)), this)) {
    http_->setDefaultTimeouts(http::kServiceRequestTimeoutMs, http::kServiceRequestTimeoutMs);
    http_->refuseOtherOriginAnswers();
    http_->addInterceptor(std::make_shared<ClientVersionInterceptor>());
    // The event stream as this system has it; tests and start-up may replace these.
    hooks_.resetEventStreamSession = [this]() {
        if (container_.exists(sseServiceProvider)) {
            container_.read(sseServiceProvider)->resetSession();
        }
    };
    hooks_.bridgeSetAuthToken = [](QString token) { return SSEAuthBridge::setAuthToken(std::move(token)); };
    hooks_.bridgeSetRefreshToken = [](QString token) {
        return SSEAuthBridge::setRefreshToken(std::move(token));
    };
    hooks_.bridgeClearAuthToken = []() { return SSEAuthBridge::clearAuthToken(); };
}

AuthService::~AuthService() {
    // Callers still waiting for a refresh get nothing.
    if (flight_) {
        auto flight = flight_;
        flight_.reset();
        finishFlight(flight, std::nullopt);
    }
}

AuthTokens& AuthService::tokens() {
    return *container_.read(authTokensProvider);
}

PreferencesStore& AuthService::preferences() {
    return *container_.read(preferencesProvider);
}

QCoro::Task<QString> AuthService::deviceId() {
    auto manager = container_.read(deviceIdManagerProvider);
    co_return co_await manager->getOrCreateDeviceId();
}

QCoro::Task<http::Response> AuthService::send(http::Request request, std::optional<QString> email) {
    try {
        co_return co_await http_->fetch(std::move(request));
    } catch (const http::HttpFailure& failure) {
        std::rethrow_exception(handleHttpFailure(failure, std::move(email)));
    }
}

QCoro::Task<http::Request> AuthService::authed(QString method, QString path, std::optional<Json> body) {
    http::Request request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.body = std::move(body);
    request.headers = co_await authHeaders();
    co_return request;
}

QCoro::Task<http::Headers> AuthService::authHeaders() {
    const auto token = co_await tokens().getAccessToken();
    if (!token) {
        throw AuthException(QStringLiteral("invalid_token"), QStringLiteral("invalid_token"));
    }
    http::Headers headers;
    headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    co_return headers;
}

std::exception_ptr AuthService::handleHttpFailure(const http::HttpFailure& failure,
                                                  std::optional<QString> email) {
    const Json* body = failure.jsonObjectBody();
    if (!body) {
        devLog(QStringLiteral("Auth error (non-structured)"), kTag,
               {.error = LogError{failureKindName(failure.kind()), QString()}});
        return std::make_exception_ptr(
            AuthException(QStringLiteral("auth_request_failed"), QStringLiteral("auth_request_failed")));
    }
    try {
        const QString code = wire::optTextAt(*body, "code").value_or(QStringLiteral("auth_request_failed"));
        if (code == QLatin1String("recent_auth_required") && failure.statusCode() == 403) {
            requestRecentAuthentication();
        }
        if (code == QLatin1String("mfa_required")) {
            return std::make_exception_ptr(MFARequiredException(MFARequiredResponse::fromJson(*body)));
        }
        if (code == QLatin1String("account_locked")) {
            return std::make_exception_ptr(AccountLockedException(
                wire::optIntegerAt(*body, "retry_after").value_or(60),
                wire::optTextAt(*body, "error").value_or(QStringLiteral("account_locked"))));
        }
        if (code == QLatin1String("device_challenge_required")) {
            auto challenge = DeviceChallengeResponse::fromJson(*body);
            devLog(QStringLiteral("Device challenge required"), kTag,
                   {.payload = {{"email_hint", challenge.emailHint}}});
            return std::make_exception_ptr(DeviceChallengeException(std::move(challenge), std::move(email)));
        }
        const QString message = wire::optTextAt(*body, "error").value_or(code);
        devLog(QStringLiteral("Auth error"), kTag, {.payload = {{"error", message}, {"code", code}}});
        return std::make_exception_ptr(AuthException(message, code));
    } catch (const JsonTypeError&) {
        return std::current_exception();
    }
}

QCoro::Task<std::optional<AuthTokenResponse>> AuthService::refreshSession() {
    const qint64 now = Clock::instance().elapsedMs();
    if (flight_ && now - flight_->startMs >= refreshTimeoutMs) {
        // A stalled call must not hold every later 401 recovery.
        abandonStalledFlight(flight_);
    }
    if (flight_) {
        devLog(QStringLiteral("Refresh already in progress, awaiting in-flight result"), kTag);
        std::shared_ptr<RefreshFlight> flight = flight_;
        struct Wait {
            RefreshFlight* flight;
            bool await_ready() const noexcept { return flight->finished; }
            void await_suspend(std::coroutine_handle<> h) { flight->waiters.push_back(h); }
            void await_resume() const noexcept {}
        };
        co_await Wait{flight.get()};
        // A copy: every waiter reads the same result.
        co_return std::optional<AuthTokenResponse>(flight->result);
    }
    if (teardownsRunning_ > 0) {
        devLog(QStringLiteral("Refresh skipped: the session is being cleared"), kTag);
        co_return std::nullopt;
    }
    if (lastRefreshStartMs_ && lastRefreshAnswer_ && now - *lastRefreshStartMs_ < refreshCooldownMs) {
        devLog(QStringLiteral("Refresh on cooldown, returning cached tokens"), kTag,
               {.payload = {{"age_ms", now - *lastRefreshStartMs_}, {"cooldown_ms", refreshCooldownMs}}});
        co_return std::optional<AuthTokenResponse>(lastRefreshAnswer_);
    }
    lastRefreshStartMs_ = now;
    auto flight = std::make_shared<RefreshFlight>();
    flight->cancel = CancelToken::create();
    flight->startMs = now;
    flight_ = flight;
    // The bound runs from the start, so even a lone caller is never held by a stalled call.
    {
        QPointer<AuthService> self(this);
        std::weak_ptr<RefreshFlight> weak = flight;
        flight->timer = Clock::instance().schedule(refreshTimeoutMs, [self, weak]() {
            auto f = weak.lock();
            if (self && f && !f->finished) {
                f->timer = 0;
                self->abandonStalledFlight(f);
            }
        });
    }
    ServiceGuard guard(this, containerLife_);
    std::optional<AuthTokenResponse> result;
    try {
        result = co_await doRefreshSession(flight->cancel);
    } catch (const std::exception& e) {
        devLog(QStringLiteral("Refresh threw unexpectedly"), kTag, {.error = LogError::of(e)});
        result.reset();
    }
    if (!guard || flight->finished) {
        // Abandoned as stalled (or the service is gone): a newer flight owns the state.
        co_return std::nullopt;
    }
    if (result) {
        lastRefreshAnswer_ = result;
    } else {
        lastRefreshStartMs_.reset();
    }
    finishFlight(flight, result);
    co_return result;
}

void AuthService::finishFlight(std::shared_ptr<RefreshFlight> flight,
                               std::optional<AuthTokenResponse> result) {
    if (flight->finished) {
        return;
    }
    flight->finished = true;
    flight->result = std::move(result);
    if (flight->timer != 0) {
        Clock::instance().cancel(flight->timer);
        flight->timer = 0;
    }
    if (flight_ == flight) {
        flight_.reset();
    }
    auto waiters = std::move(flight->waiters);
    flight->waiters.clear();
    for (auto h : waiters) {
        h.resume();
    }
}

void AuthService::abandonStalledFlight(std::shared_ptr<RefreshFlight> flight) {
    devLog(QStringLiteral("Refresh timed out; abandoning it"), kTag,
           {.payload = {{"timeout_ms", refreshTimeoutMs}}, .level = LogLevel::warn});
    if (flight_ == flight) {
        lastRefreshStartMs_.reset();
    }
    flight->cancel->cancel(QStringLiteral("Refresh timed out"));
    finishFlight(flight, std::nullopt);
}

QCoro::Task<std::optional<AuthTokenResponse>>
AuthService::doRefreshSession(std::shared_ptr<CancelToken> cancel) {
    // A teardown while this runs wins: its answer is neither stored nor acted on.
    const quint64 generation = sessionGeneration_;
    ServiceGuard guard(this, containerLife_);
    const auto userId = co_await tokens().getUserId();
    if (!guard) {
        co_return std::nullopt;
    }
    const auto refreshToken = co_await tokens().getRefreshToken();
    if (!guard) {
        co_return std::nullopt;
    }
    if (!userId || userId->isEmpty() || !refreshToken || refreshToken->isEmpty()) {
        devLog(QStringLiteral("Cannot refresh session: missing refresh_token or user_id"), kTag);
        co_return std::nullopt;
    }
    devLog(QStringLiteral("Refreshing session"), kTag, {.payload = {{"userId", *userId}}});
    const QString device = co_await deviceId();
    if (!guard || cancel->isCancelled()) {
        co_return std::nullopt;
    }

    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = QStringLiteral("/auth/refresh");
    request.body = Json{{"refresh_token", refreshToken->toStdString()},
                        {"user_id", userId->toStdString()},
                        {"device_id", device.toStdString()},
                        {"platform", "windows"}};
    request.cancelToken = cancel;
    std::optional<http::Response> response;
    try {
        response = co_await http_->fetch(request);
    } catch (const http::HttpFailure& failure) {
        const int status = failure.statusCode();
        if (!guard) {
            co_return std::nullopt;
        }
        if ((status == 401 || status == 403) && generation == sessionGeneration_ && !cancel->isCancelled()) {
            devLog(QStringLiteral("Refresh rejected by server — forcing logout"), kTag,
                   {.payload = {{"status", status}}});
            forceLogout(QStringLiteral("refresh_rejected_%1").arg(status));
            co_return std::nullopt;
        }
        devLog(
            QStringLiteral("Failed to refresh session (transient)"), kTag,
            {.payload = {{"status", status}}, .error = LogError{failureKindName(failure.kind()), QString()}});
        co_return std::nullopt;
    }
    if (!guard) {
        co_return std::nullopt;
    }
    if (generation != sessionGeneration_ || cancel->isCancelled()) {
        devLog(QStringLiteral("Refresh answer dropped: the session ended meanwhile"), kTag);
        co_return std::nullopt;
    }
    try {
        AuthTokenResponse fresh = AuthTokenResponse::fromJson(response->body);
        const bool stored = co_await persistForGeneration(fresh, std::nullopt, generation, cancel);
        if (!stored) {
            devLog(QStringLiteral("Refresh answer dropped: the session ended meanwhile"), kTag);
            co_return std::nullopt;
        }
        devLog(QStringLiteral("Session refreshed successfully"), kTag);
        co_return fresh;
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
    ServiceGuard guard(this, containerLife_);
    co_await clearLocalSession();
    if (!guard) {
        co_return;
    }
    static const QStringList signedOutRoutes = {
        QStringLiteral("/login"),          QStringLiteral("/signup"),
        QStringLiteral("/verify"),         QStringLiteral("/device-challenge"),
        QStringLiteral("/splash"),         QStringLiteral("/forgot-password"),
        QStringLiteral("/reset-password"), QStringLiteral("/account-deletion")};
    const QString pattern = sessionNavigation().routePattern();
    for (const QString& prefix : signedOutRoutes) {
        if (pattern.startsWith(prefix)) {
            co_return;
        }
    }
    sessionNavigation().goTo(QStringLiteral("/login"));
}

QCoro::Task<void> AuthService::clearLocalSession() {
    ++sessionGeneration_;
    // While this runs the secure store may still hand out the ending session.
    struct TeardownMark {
        QPointer<AuthService> service;
        ~TeardownMark() {
            if (service) {
                --service->teardownsRunning_;
            }
        }
    };
    ++teardownsRunning_;
    const TeardownMark mark{this};
    // First, so no caller during the teardown gets the ended session's answer.
    lastRefreshStartMs_.reset();
    lastRefreshAnswer_.reset();
    TelemetryAuthBoundary::clear();
    SessionPresence::instance().set(false);
    if (hooks_.resetEventStreamSession) {
        hooks_.resetEventStreamSession();
    }
    sessionNavigation().clearGate();
    AuthTokens& t = tokens();
    auto prefs = container_.read(preferencesProvider);
    prefs->remove(auth_keys::userId);
    ServiceGuard guard(this, containerLife_);
    const bool cleared = co_await clearSecureAuthFields();
    if (!guard) {
        co_return;
    }
    if (cleared) {
        prefs->remove(auth_keys::secureStorageStale);
    } else {
        prefs->setValue(auth_keys::secureStorageStale, true);
    }
    t.forgetRunCopy();
    for (const QString& key :
         {auth_keys::token, auth_keys::refreshToken, auth_keys::idToken, auth_keys::email, auth_keys::scope,
          auth_keys::deviceLimit, auth_keys::tokenVersion}) {
        prefs->remove(key);
    }
    for (const SignOutCleanup& cleanup : signOutCleanups()) {
        QCoro::Task<void> cleared = cleanup(prefs);
        co_await std::move(cleared);
    }
    if (!guard) {
        co_return;
    }
    RemoteLogService::instance().clearUserContext();
    APMService::instance().clearUserContext();
    if (hooks_.bridgeClearAuthToken) {
        // Not awaited: the bridge forgets on its own time.
        [](std::function<QCoro::Task<bool>()> clear) -> QCoro::Task<void> {
            co_await clear();
        }(hooks_.bridgeClearAuthToken);
    }
    devLog(QStringLiteral("Cleared stored auth tokens"), kTag);
}

QCoro::Task<void> AuthService::logout() {
    devLog(QStringLiteral("logout request"), kTag);
    ServiceGuard guard(this, containerLife_);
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
    const QString path = sessionNavigation().path();
    if (path == QLatin1String("/login") || path == QLatin1String("/mfa-verify") ||
        path == QLatin1String("/device-challenge")) {
        return;
    }
    sessionNavigation().goTo(QStringLiteral("/login"),
                             QVariant::fromValue(static_cast<int>(LoginReason::recentAuthentication)));
}

QCoro::Task<bool> AuthService::persistSecureAuthFields(AuthTokenResponse tokensIn,
                                                       std::function<bool()> stop) {
    SecureStorage& secure = tokens().secure();
    try {
        const std::pair<QString, QString> fields[] = {{auth_keys::token, tokensIn.accessToken},
                                                      {auth_keys::refreshToken, tokensIn.refreshToken},
                                                      {auth_keys::userId, tokensIn.userId}};
        for (const auto& [key, value] : fields) {
            if (stop && stop()) {
                // Superseded: write nothing more; the caller decides what the rest means.
                co_return false;
            }
            co_await secure.write(key, value);
        }
        co_return true;
    } catch (const SecureStorageError& e) {
        devError(QStringLiteral("Failed to persist auth credentials in secure storage"), kTag,
                 LogError::of(e));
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
    const bool stored =
        co_await persistForGeneration(std::move(tokensIn), std::move(email), sessionGeneration_);
    if (!stored) {
        // A sign-out overtook the save: the new session is gone, so the sign-in did not happen.
        throw AuthException(QStringLiteral("The session ended before the sign-in was saved"),
                            QStringLiteral("auth_request_failed"));
    }
}

QCoro::Task<bool> AuthService::persistForGeneration(AuthTokenResponse tokensIn, std::optional<QString> email,
                                                    quint64 generation, std::shared_ptr<CancelToken> cancel) {
    ServiceGuard guard(this, containerLife_);
    const auto abandoned = [cancel]() { return cancel && cancel->isCancelled(); };
    const auto superseded = [guard, generation, abandoned]() {
        return !guard || generation != guard->sessionGeneration_ || abandoned();
    };
    if (superseded()) {
        co_return false;
    }
    TelemetryAuthBoundary::setAuthenticatedUser(tokensIn.userId);
    SessionPresence::instance().set(true);
    AuthTokens& t = tokens();
    auto prefs = container_.read(preferencesProvider);
    const bool secured = co_await persistSecureAuthFields(tokensIn, superseded);
    if (!guard) {
        co_return false;
    }
    if (generation != sessionGeneration_) {
        // Signed out while writing: what was just written may outlive the clear.
        co_await clearSecureAuthFields(false);
        co_return false;
    }
    if (abandoned()) {
        // An abandoned refresh stores nothing more; a newer one owns the session.
        co_return false;
    }
    if (secured) {
        prefs->remove(auth_keys::secureStorageStale);
        prefs->remove(auth_keys::token);
        prefs->remove(auth_keys::refreshToken);
        t.forgetRunCopy();
    } else {
        prefs->setValue(auth_keys::secureStorageStale, true);
        t.holdRunCopy(tokensIn.accessToken, tokensIn.refreshToken);
    }
    prefs->setValue(auth_keys::userId, tokensIn.userId);
    prefs->setValue(auth_keys::scope, tokensIn.scope);
    prefs->setValue(auth_keys::deviceLimit, tokensIn.deviceLimit);
    prefs->setValue(auth_keys::tokenVersion, tokensIn.tokenVersion);
    if (email) {
        prefs->setValue(auth_keys::email, *email);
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

    auto handOver = [](std::function<QCoro::Task<bool>(QString)> fn, QString value) -> QCoro::Task<bool> {
        if (!fn) {
            co_return true;
        }
        co_return co_await fn(std::move(value));
    };
    // Started together, awaited together.
    auto accessHandOver = handOver(hooks_.bridgeSetAuthToken, tokensIn.accessToken);
    auto refreshHandOver = handOver(hooks_.bridgeSetRefreshToken, tokensIn.refreshToken);
    auto userHandOver = handOver(hooks_.bridgeSetUserId, tokensIn.userId);
    const bool accessOk = co_await std::move(accessHandOver);
    const bool refreshOk = co_await std::move(refreshHandOver);
    const bool userOk = co_await std::move(userHandOver);
    if (!guard) {
        co_return false;
    }
    if (!accessOk || !refreshOk || !userOk) {
        devError(QStringLiteral("Native auth sync failed; clearing half-persisted session"), kTag);
        co_await clearLocalSession();
        throw AuthException(QStringLiteral("native_auth_sync_failed"),
                            QStringLiteral("native_auth_sync_failed"));
    }
    if (superseded()) {
        co_return false;
    }
    const std::optional<QString> telemetryEmail = email ? email : t.getEmail();
    RemoteLogService::instance().updateUserContext(tokensIn.userId);
    APMService::instance().setUserContext(tokensIn.userId, telemetryEmail.value_or(QString()));
    co_return true;
}

void AuthService::resetUserScopedProviders(ProviderContainer& container) {
    UserScopedProviders::resetAll(container);
}

QCoro::Task<AuthTokenResponse> AuthService::persistAnswer(QPointer<AuthService> service,
                                                          http::Response response,
                                                          std::optional<QString> email) {
    AuthTokenResponse tokensIn = AuthTokenResponse::fromJson(response.body);
    if (service) {
        co_await service->persistTokens(tokensIn, std::move(email));
    }
    co_return tokensIn;
}

const Provider<std::shared_ptr<AuthService>>
    authServiceProvider(QStringLiteral("authServiceProvider"),
                        [](Ref& ref) { return std::make_shared<AuthService>(ref.container()); });

} // namespace velquin
