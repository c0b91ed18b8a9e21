// Second factor, passkey and credential-change calls of AuthService.
#include "core/auth/auth_service.h"

#include "core/logging/dev_log.h"

namespace velquin {

namespace {

const QString kTag = QStringLiteral("AuthService");

QStringList backupCodes(const Json& body) {
    wire::requireObject(body, "backup codes answer");
    auto it = body.find("backup_codes");
    if (it == body.end() || !it->is_array()) {
        throw JsonTypeError("\"backup_codes\" is not a list");
    }
    QStringList codes;
    for (const Json& code : *it) {
        if (!code.is_string()) {
            throw JsonTypeError("a backup code is not a text");
        }
        codes.append(qstr(code.get<std::string>()));
    }
    return codes;
}

// The begin answer with the ceremony's session id from "x-webauthn-session".
Json withSessionId(const http::Response& response) {
    wire::requireObject(response.body, "passkey options");
    Json options = response.body;
    if (const auto session = response.headers.value(QStringLiteral("x-webauthn-session"))) {
        options["session_id"] = sstr(*session);
    }
    return options;
}

} // namespace

QCoro::Task<MFAStatusResponse> AuthService::mfaStatus() {
    auto request = co_await authed(QStringLiteral("GET"), QStringLiteral("/auth/mfa/status"));
    const auto response = co_await send(std::move(request));
    co_return MFAStatusResponse::fromJson(response.body);
}

QCoro::Task<MFASetupResponse> AuthService::mfaSetup() {
    auto request = co_await authed(QStringLiteral("POST"), QStringLiteral("/auth/mfa/totp/setup"));
    const auto response = co_await send(std::move(request));
    co_return MFASetupResponse::fromJson(response.body);
}

QCoro::Task<QStringList> AuthService::mfaVerifySetup(QString code) {
    Json body{{"totp_code", sstr(code)}};
    auto request =
        co_await authed(QStringLiteral("POST"), QStringLiteral("/auth/mfa/totp/verify-setup"), body);
    const auto response = co_await send(std::move(request));
    co_return backupCodes(response.body);
}

QCoro::Task<AuthTokenResponse> AuthService::mfaVerify(QString challengeToken, QString code) {
    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = QStringLiteral("/auth/mfa/verify");
    request.body = Json{{"challenge_token", sstr(challengeToken)}, {"totp_code", sstr(code)}};
    QPointer<AuthService> guard(this);
    const auto response = co_await send(std::move(request));
    const AuthTokenResponse tokensIn = co_await persistAnswer(guard, response);
    co_return tokensIn;
}

QCoro::Task<AuthTokenResponse> AuthService::mfaVerifyBackup(QString challengeToken, QString backupCode) {
    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = QStringLiteral("/auth/mfa/verify-backup");
    request.body = Json{{"challenge_token", sstr(challengeToken)}, {"backup_code", sstr(backupCode)}};
    QPointer<AuthService> guard(this);
    const auto response = co_await send(std::move(request));
    const AuthTokenResponse tokensIn = co_await persistAnswer(guard, response);
    co_return tokensIn;
}

QCoro::Task<void> AuthService::mfaDisable(MFAChangeProof proof) {
    auto request =
        co_await authed(QStringLiteral("DELETE"), QStringLiteral("/auth/mfa/totp"), proof.toJson());
    co_await send(std::move(request));
}

QCoro::Task<QStringList> AuthService::mfaRegenerateBackupCodes(MFAChangeProof proof) {
    auto request = co_await authed(QStringLiteral("POST"),
                                   QStringLiteral("/auth/mfa/backup-codes/regenerate"), proof.toJson());
    const auto response = co_await send(std::move(request));
    co_return backupCodes(response.body);
}

QCoro::Task<Json> AuthService::passkeyLoginBegin() {
    devLog(QStringLiteral("passkeyLoginBegin request"), kTag);
    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = QStringLiteral("/auth/passkey/login/begin");
    const auto response = co_await send(std::move(request));
    Json options = withSessionId(response);
    devLog(QStringLiteral("passkeyLoginBegin success"), kTag);
    co_return options;
}

QCoro::Task<AuthTokenResponse> AuthService::passkeyLoginFinish(Json assertion, QString sessionId) {
    devLog(QStringLiteral("passkeyLoginFinish request"), kTag);
    QPointer<AuthService> guard(this);
    const QString device = co_await deviceId();
    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = QStringLiteral("/auth/passkey/login/finish");
    request.body = std::move(assertion);
    request.headers.set(QStringLiteral("X-Webauthn-Session"), sessionId);
    request.headers.set(QStringLiteral("X-Device-Id"), device);
    request.headers.set(QStringLiteral("X-Client-Platform"), QStringLiteral("windows"));
    const auto response = co_await send(std::move(request));
    const AuthTokenResponse tokensIn = co_await persistAnswer(guard, response);
    devLog(QStringLiteral("passkeyLoginFinish success"), kTag);
    co_return tokensIn;
}

QCoro::Task<Json> AuthService::passkeyRegisterBegin() {
    devLog(QStringLiteral("passkeyRegisterBegin request"), kTag);
    auto request = co_await authed(QStringLiteral("POST"), QStringLiteral("/auth/passkey/register/begin"));
    const auto response = co_await send(std::move(request));
    Json options = withSessionId(response);
    devLog(QStringLiteral("passkeyRegisterBegin success"), kTag);
    co_return options;
}

QCoro::Task<void> AuthService::passkeyRegisterFinish(Json attestation, QString sessionId) {
    devLog(QStringLiteral("passkeyRegisterFinish request"), kTag);
    auto request = co_await authed(QStringLiteral("POST"), QStringLiteral("/auth/passkey/register/finish"),
                                   std::move(attestation));
    request.headers.set(QStringLiteral("X-Webauthn-Session"), sessionId);
    co_await send(std::move(request));
    devLog(QStringLiteral("passkeyRegisterFinish success"), kTag);
}

QCoro::Task<std::vector<PasskeyInfo>> AuthService::getPasskeys() {
    devLog(QStringLiteral("getPasskeys request"), kTag);
    auto request = co_await authed(QStringLiteral("GET"), QStringLiteral("/auth/passkeys"));
    const auto response = co_await send(std::move(request));
    wire::requireObject(response.body, "passkeys answer");
    auto it = response.body.find("passkeys");
    if (it == response.body.end() || !it->is_array()) {
        throw JsonTypeError("\"passkeys\" is not a list");
    }
    std::vector<PasskeyInfo> out;
    for (const Json& item : *it) {
        out.push_back(PasskeyInfo::fromJson(item));
    }
    co_return out;
}

QCoro::Task<void> AuthService::deletePasskey(QString credentialId) {
    devLog(QStringLiteral("deletePasskey request"), kTag, {.payload = {{"credentialId", credentialId}}});
    Json body{{"credential_id", sstr(credentialId)}};
    auto request = co_await authed(QStringLiteral("DELETE"), QStringLiteral("/auth/passkeys"), body);
    co_await send(std::move(request));
    devLog(QStringLiteral("deletePasskey success"), kTag);
}

QCoro::Task<void> AuthService::changePassword(QString currentPassword, QString newPassword) {
    devLog(QStringLiteral("changePassword request"), kTag);
    Json body{{"current_password", sstr(currentPassword)}, {"new_password", sstr(newPassword)}};
    auto request = co_await authed(QStringLiteral("POST"), QStringLiteral("/auth/change-password"), body);
    co_await send(std::move(request));
    devLog(QStringLiteral("changePassword success"), kTag);
}

QCoro::Task<void> AuthService::changeEmail(QString newEmail, QString password) {
    devLog(QStringLiteral("changeEmail request"), kTag);
    Json body{{"new_email", sstr(newEmail)}, {"password", sstr(password)}};
    auto request = co_await authed(QStringLiteral("POST"), QStringLiteral("/auth/change-email"), body);
    co_await send(std::move(request));
    devLog(QStringLiteral("changeEmail success"), kTag);
}

QCoro::Task<bool> AuthService::confirmEmailChange(QString code) {
    devLog(QStringLiteral("confirmEmailChange request"), kTag);
    Json body{{"code", sstr(code)}};
    auto request =
        co_await authed(QStringLiteral("POST"), QStringLiteral("/auth/confirm-email-change"), body);
    const auto response = co_await send(std::move(request));
    devLog(QStringLiteral("confirmEmailChange success"), kTag);
    if (response.body.is_object()) {
        auto it = response.body.find("reauthenticate");
        if (it != response.body.end() && it->is_boolean() && !it->get<bool>()) {
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<Json> AuthService::identityStatus() {
    auto request = co_await authed(QStringLiteral("GET"), QStringLiteral("/auth/identities"));
    const auto response = co_await send(std::move(request));
    wire::requireObject(response.body, "identities answer");
    co_return response.body;
}

QCoro::Task<bool> AuthService::emailChangeAvailable() {
    const Json status = co_await identityStatus();
    auto it = status.find("email_change_available");
    co_return it != status.end() && it->is_boolean() && it->get<bool>();
}

const FutureProvider<bool> emailChangeAvailableProvider(QStringLiteral("emailChangeAvailableProvider"),
                                                        [](Ref& ref) -> QCoro::Task<bool> {
                                                            auto auth = ref.watch(authServiceProvider);
                                                            co_return co_await auth->emailChangeAvailable();
                                                        });

} // namespace velquin
