/*
 * Runs passkey sign-in and registration as three awaited steps: a begin call to the backend, a
 * ceremony on the authenticator and a finish call. The session id is split off the begin answer,
 * kept away from the authenticator and handed to the finish call. A throw at one step leaves the
 * later steps unrun and reaches the caller. The providers at the end build the service and its
 * default authenticator.
 */
#include "core/auth/passkey_service.h"

#include "core/auth/keys_module.h"
#include "core/logging/dev_log.h"

#include <stdexcept>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("PasskeyService");

// Takes "session_id" out of the begin answer and returns the request options.
std::pair<QString, Json> splitBegin(Json begin, const char* missingMessage) {
    auto it = begin.find("session_id");
    if (it == begin.end() || !it->is_string()) {
        throw PlainException(QString::fromLatin1(missingMessage));
    }
    // Copied out before the erase, which destroys the string the iterator refers to.
    const QString sessionId = qstr(it->get<std::string>());
    begin.erase("session_id");
    auto publicKey = begin.find("publicKey");
    // The options may come nested or flat: {session_id, publicKey: {challenge}} and {session_id,
    // challenge} both give {challenge}. A publicKey that is not an object is left in place and the
    // whole remaining answer is returned.
    if (publicKey != begin.end() && publicKey->is_object()) {
        return {sessionId, *publicKey};
    }
    return {sessionId, begin};
}

} // namespace

PasskeyService::PasskeyService(std::shared_ptr<AuthService> auth,
                               std::shared_ptr<WebAuthnAuthenticator> authenticator)
    : auth_(std::move(auth)), authenticator_(std::move(authenticator)) {}

Json PasskeyService::patchAuthenticatorSelection(Json options) {
    auto it = options.find("authenticatorSelection");
    if (it == options.end() || !it->is_object()) {
        return options;
    }
    Json& selection = *it;
    if (!selection.contains("requireResidentKey")) {
        selection["requireResidentKey"] = false;
    }
    // Follows the userVerification text, so "required" gives "required"; when that key is absent
    // or not a string the result is "preferred".
    if (!selection.contains("residentKey")) {
        auto uv = selection.find("userVerification");
        selection["residentKey"] = uv != selection.end() && uv->is_string() ? *uv : Json("preferred");
    }
    return options;
}

QCoro::Task<AuthTokenResponse> PasskeyService::login() {
    devLog(QStringLiteral("Passkey login: starting"), kTag);
    Json begin = co_await auth_->passkeyLoginBegin();
    // Throws when the session id is missing, so the authenticator is not invoked for a login that
    // could not be finished.
    auto [sessionId, options] = splitBegin(std::move(begin), "Missing session ID from passkey login begin");
    devLog(QStringLiteral("Passkey login: invoking platform API"), kTag);
    WebAuthnAssertion assertion;
    try {
        assertion = co_await authenticator_->getAssertion(options);
    } catch (const std::exception& e) {
        devLog(QStringLiteral("Passkey login: platform error"), kTag,
               {.error = LogError::of(e), .level = LogLevel::error});
        // Rethrown as it is, so the caller can still tell the failure kinds apart; the finish call
        // is skipped.
        throw;
    }
    devLog(QStringLiteral("Passkey login: finishing with backend"), kTag);
    AuthTokenResponse tokens = co_await auth_->passkeyLoginFinish(assertionToJson(assertion), sessionId);
    devLog(QStringLiteral("Passkey login: complete"), kTag);
    co_return tokens;
}

QCoro::Task<void> PasskeyService::registerPasskey() {
    devLog(QStringLiteral("Passkey register: starting"), kTag);
    Json begin = co_await auth_->passkeyRegisterBegin();
    auto [sessionId, options] =
        splitBegin(std::move(begin), "Missing session ID from passkey register begin");
    // Done for registration only; login passes its options on as the backend sent them.
    options = patchAuthenticatorSelection(std::move(options));
    devLog(QStringLiteral("Passkey register: invoking platform API"), kTag);
    WebAuthnAttestation attestation;
    try {
        attestation = co_await authenticator_->makeCredential(options);
    } catch (const std::exception& e) {
        devLog(QStringLiteral("Passkey register: platform error"), kTag,
               {.error = LogError::of(e), .level = LogLevel::error});
        throw;
    }
    devLog(QStringLiteral("Passkey register: finishing with backend"), kTag);
    co_await auth_->passkeyRegisterFinish(attestationToJson(attestation), sessionId);
    devLog(QStringLiteral("Passkey register: complete"), kTag);
}

// Overriding this provider changes the authenticator that passkeyServiceProvider hands to the
// service, as the test fixture does.
const Provider<std::shared_ptr<WebAuthnAuthenticator>> webAuthnAuthenticatorProvider(
    QStringLiteral("webAuthnAuthenticatorProvider"),
    [](Ref&) -> std::shared_ptr<WebAuthnAuthenticator> { return makeModuleSecurityKeyAuthenticator(); });

const Provider<std::shared_ptr<PasskeyService>>
    passkeyServiceProvider(QStringLiteral("passkeyServiceProvider"), [](Ref& ref) {
        return std::make_shared<PasskeyService>(ref.watch(authServiceProvider),
                                                ref.read(webAuthnAuthenticatorProvider));
    });

} // namespace velquin
