// Sign-in, sign-up, verification and external-identity flows of AuthService.
#include "core/auth/auth_service.h"

#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"

namespace velquin {

namespace {

const QString kTag = QStringLiteral("AuthService");

namespace pending_keys {
const QString email = QStringLiteral("pending_verify_email");
const QString type = QStringLiteral("pending_verify_type");
const QString userId = QStringLiteral("pending_verify_user_id");
const QString challengeToken = QStringLiteral("pending_verify_challenge_token");
} // namespace pending_keys

http::Request post(const QString& path, Json body) {
    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = path;
    request.body = std::move(body);
    return request;
}

} // namespace

QCoro::Task<AuthTokenResponse> AuthService::signIn(QString email, QString password) {
    devLog(QStringLiteral("signIn request"), kTag, {.payload = {{"email", email}}});
    QPointer<AuthService> guard(this);
    const QString device = co_await deviceId();
    Json body{{"email", sstr(email)},
              {"password", sstr(password)},
              {"device_id", sstr(device)},
              {"platform", "windows"}};
    const http::Response response = co_await send(post(QStringLiteral("/auth/signin"), body), email);
    const AuthTokenResponse tokensIn = co_await persistAnswer(guard, response, email);
    devLog(QStringLiteral("signIn success"), kTag, {.payload = {{"userId", tokensIn.userId}}});
    co_return tokensIn;
}

QCoro::Task<void> AuthService::signUp(QString email, QString password, QString name, QString country) {
    devLog(QStringLiteral("signUp request"), kTag, {.payload = {{"email", email}}});
    Json body{{"email", sstr(email)},
              {"password", sstr(password)},
              {"name", sstr(name)},
              {"country", sstr(country)},
              {"store_platform", "windows"}};
    co_await send(post(QStringLiteral("/auth/signup"), body));
    devLog(QStringLiteral("signUp success — verification code sent"), kTag);
}

QCoro::Task<AuthTokenResponse> AuthService::verifyEmail(QString email, QString code) {
    devLog(QStringLiteral("verifyEmail request"), kTag, {.payload = {{"email", email}}});
    QPointer<AuthService> guard(this);
    const QString device = co_await deviceId();
    Json body{
        {"email", sstr(email)}, {"code", sstr(code)}, {"device_id", sstr(device)}, {"platform", "windows"}};
    const http::Response response = co_await send(post(QStringLiteral("/auth/verify-email"), body));
    const AuthTokenResponse tokensIn = co_await persistAnswer(guard, response, email);
    devLog(QStringLiteral("verifyEmail success"), kTag, {.payload = {{"userId", tokensIn.userId}}});
    co_return tokensIn;
}

QCoro::Task<void> AuthService::resendVerification(QString email) {
    devLog(QStringLiteral("resendVerification request"), kTag, {.payload = {{"email", email}}});
    Json body{{"email", sstr(email)}};
    co_await send(post(QStringLiteral("/auth/resend-verification"), body));
    devLog(QStringLiteral("resendVerification success"), kTag);
}

QCoro::Task<void> AuthService::forgotPassword(QString email) {
    devLog(QStringLiteral("forgotPassword request"), kTag, {.payload = {{"email", email}}});
    Json body{{"email", sstr(email)}};
    co_await send(post(QStringLiteral("/auth/forgot-password"), body));
    devLog(QStringLiteral("forgotPassword success"), kTag);
}

QCoro::Task<void> AuthService::resetPassword(QString email, QString code, QString newPassword) {
    devLog(QStringLiteral("resetPassword request"), kTag, {.payload = {{"email", email}}});
    Json body{{"email", sstr(email)}, {"code", sstr(code)}, {"new_password", sstr(newPassword)}};
    co_await send(post(QStringLiteral("/auth/reset-password"), body));
    devLog(QStringLiteral("resetPassword success"), kTag);
}

QCoro::Task<AuthTokenResponse> AuthService::verifyDeviceChallenge(QString email, QString code, QString userId,
                                                                  QString challengeToken) {
    devLog(QStringLiteral("verifyDeviceChallenge request"), kTag, {.payload = {{"email", email}}});
    QPointer<AuthService> guard(this);
    const QString device = co_await deviceId();
    Json body{{"email", sstr(email)},
              {"code", sstr(code)},
              {"user_id", sstr(userId)},
              {"device_id", sstr(device)},
              {"challenge_token", sstr(challengeToken)},
              {"platform", "windows"}};
    const http::Response response =
        co_await send(post(QStringLiteral("/auth/verify-device-challenge"), body));
    const AuthTokenResponse tokensIn = co_await persistAnswer(guard, response, email);
    devLog(QStringLiteral("verifyDeviceChallenge success"), kTag, {.payload = {{"scope", tokensIn.scope}}});
    co_return tokensIn;
}

QCoro::Task<QString> AuthService::resendDeviceChallenge(QString email, QString userId,
                                                        QString challengeToken) {
    devLog(QStringLiteral("resendDeviceChallenge request"), kTag, {.payload = {{"email", email}}});
    Json body{{"email", sstr(email)}, {"user_id", sstr(userId)}, {"challenge_token", sstr(challengeToken)}};
    const http::Response response =
        co_await send(post(QStringLiteral("/auth/resend-device-challenge"), body));
    devLog(QStringLiteral("resendDeviceChallenge success"), kTag);
    if (response.body.is_object()) {
        auto it = response.body.find("challenge_token");
        if (it != response.body.end() && it->is_string()) {
            co_return qstr(it->get<std::string>());
        }
    }
    co_return challengeToken;
}

QCoro::Task<AuthTokenResponse> AuthService::oauthSignIn(QString provider, QString country,
                                                        std::optional<QString> idToken,
                                                        OAuthSignInOptions options) {
    const bool hasIdToken = idToken && !idToken->isEmpty();
    const bool hasAccessToken = options.accessToken && !options.accessToken->isEmpty();
    devLog(QStringLiteral("oauthSignIn request"), kTag,
           {.payload = {
                {"provider", provider}, {"hasIdToken", hasIdToken}, {"hasAccessToken", hasAccessToken}}});
    QPointer<AuthService> guard(this);
    const QString device = co_await deviceId();
    // nlohmann::json sorts object keys; ordered_json keeps the documented order on the wire.
    nlohmann::ordered_json ordered;
    ordered["provider"] = sstr(provider);
    if (options.nonce) {
        ordered["nonce"] = sstr(*options.nonce);
    }
    if (hasIdToken) {
        ordered["id_token"] = sstr(*idToken);
    }
    if (hasAccessToken) {
        ordered["access_token"] = sstr(*options.accessToken);
    }
    if (options.name) {
        ordered["name"] = sstr(*options.name);
    }
    ordered["country"] = sstr(country);
    ordered["store_platform"] = "windows";
    ordered["device_id"] = sstr(device);
    ordered["platform"] = "windows";

    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = QStringLiteral("/auth/oauth");
    request.rawBody = QByteArray::fromStdString(ordered.dump());
    request.rawContentType = QStringLiteral("application/json");
    std::optional<http::Response> response;
    try {
        response = co_await http_->fetch(request);
    } catch (const http::HttpFailure& failure) {
        const Json* body = failure.jsonObjectBody();
        if (failure.statusCode() == 409 && body) {
            auto text = [body](const char* key) -> QString {
                auto it = body->find(key);
                return it != body->end() && it->is_string() ? qstr(it->get<std::string>()) : QString();
            };
            if (text("code") == QLatin1String("oauth_link_required") && !text("email").isEmpty() &&
                !text("link_token").isEmpty() && !text("user_id").isEmpty()) {
                throw OAuthLinkRequest(provider, text("email"), text("user_id"), text("link_token"));
            }
        }
        std::rethrow_exception(handleHttpFailure(failure));
    }
    const AuthTokenResponse tokensIn = co_await persistAnswer(guard, *response);
    devLog(QStringLiteral("oauthSignIn success"), kTag, {.payload = {{"userId", tokensIn.userId}}});
    co_return tokensIn;
}

QCoro::Task<void> AuthService::completeOAuthLink(QString linkToken) {
    Json body{{"link_token", sstr(linkToken)}};
    http::Request request = co_await authed(QStringLiteral("POST"), QStringLiteral("/auth/oauth/link"), body);
    co_await send(std::move(request));
}

void AuthService::savePendingVerification(const QString& email) {
    PreferencesStore& prefs = preferences();
    prefs.setValue(pending_keys::email, email);
    prefs.setValue(pending_keys::type, QStringLiteral("email"));
}

void AuthService::savePendingDeviceChallenge(const QString& email, const QString& userId,
                                             const QString& challengeToken) {
    PreferencesStore& prefs = preferences();
    prefs.setValue(pending_keys::email, email);
    prefs.setValue(pending_keys::type, QStringLiteral("device_challenge"));
    prefs.setValue(pending_keys::userId, userId);
    prefs.setValue(pending_keys::challengeToken, challengeToken);
}

void AuthService::clearPendingVerification() {
    PreferencesStore& prefs = preferences();
    for (const QString& key :
         {pending_keys::email, pending_keys::type, pending_keys::userId, pending_keys::challengeToken}) {
        prefs.remove(key);
    }
}

std::optional<PendingVerification> AuthService::pendingVerification() const {
    PreferencesStore& prefs = *container_.read(preferencesProvider);
    const auto type = prefs.getString(pending_keys::type);
    const auto email = prefs.getString(pending_keys::email);
    if (!type || !email) {
        return std::nullopt;
    }
    return PendingVerification{*email, *type, prefs.getString(pending_keys::userId).value_or(QString()),
                               prefs.getString(pending_keys::challengeToken).value_or(QString())};
}

} // namespace velquin
