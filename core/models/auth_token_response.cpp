/*
 * Reads three JSON answers into plain value structs. Each reader checks that it has an object,
 * fills a local struct field by field and returns it by value, so a throw midway leaves the caller
 * with nothing. Defaults given here repeat those in the struct declarations and must change
 * together with them.
 */
#include "core/models/auth_token_response.h"

namespace velquin {

AuthTokenResponse AuthTokenResponse::fromJson(const Json& json) {
    wire::requireObject(json, "token answer");
    AuthTokenResponse r;
    r.accessToken = wire::optTextAt(json, "access_token").value_or(QString());
    r.refreshToken = wire::optTextAt(json, "refresh_token").value_or(QString());
    r.userId = wire::requiredTextAt(json, "user_id");
    r.scope = wire::optTextAt(json, "scope").value_or(QStringLiteral("full"));
    r.deviceLimit = wire::optIntegerAt(json, "device_limit").value_or(1);
    r.tokenVersion = wire::optIntegerAt(json, "token_version").value_or(0);
    r.deletionScheduledFor = wire::optTextAt(json, "deletion_scheduled_for");
    // The lifetime must be present although it is not stored; null counts as missing, so
    // {"expires_in": null} throws too.
    if (!wire::optIntegerAt(json, "expires_in")) {
        throw JsonTypeError("\"expires_in\" is missing");
    }
    // The result is dropped on purpose: the read stays for its type check, so a number here throws
    // while absent or null passes.
    wire::optTextAt(json, "token_type");
    return r;
}

MFARequiredResponse MFARequiredResponse::fromJson(const Json& json) {
    wire::requireObject(json, "second-factor answer");
    MFARequiredResponse r;
    r.challengeToken = wire::requiredTextAt(json, "challenge_token");
    r.mfaType = wire::optTextAt(json, "mfa_type").value_or(QStringLiteral("totp"));
    r.hasPasskey = wire::optBooleanAt(json, "has_passkey").value_or(false);
    return r;
}

DeviceChallengeResponse DeviceChallengeResponse::fromJson(const Json& json) {
    wire::requireObject(json, "device challenge");
    DeviceChallengeResponse r;
    r.challengeToken = wire::optTextAt(json, "challenge_token").value_or(QString());
    r.userId = wire::requiredTextAt(json, "user_id");
    r.emailHint = wire::optTextAt(json, "email_hint").value_or(QStringLiteral("***"));
    r.deviceLimit = wire::optIntegerAt(json, "device_limit").value_or(1);
    r.activeCount = wire::optIntegerAt(json, "active_count").value_or(0);
    // Checked for its type and not kept, like token_type.
    wire::optTextAt(json, "challenge_type");
    return r;
}

} // namespace velquin
