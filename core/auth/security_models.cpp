/*
 * Turns second-factor and passkey JSON into plain structs, and a change proof back into JSON.
 * Timestamps stay as text in the struct and are parsed only when asked for, so a malformed date
 * does not fail the reading of a passkey.
 */
#include "core/auth/security_models.h"

#include "core/models/auth_token_response.h"

namespace velquin {

namespace {

std::optional<QDateTime> parseLocal(const QString& text) {
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        // Tried only when the form with milliseconds did not parse.
        parsed = QDateTime::fromString(text, Qt::ISODate);
    }
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    // Shifts the zone, not the instant: 08:30Z reads 10:30 where local time is UTC+2.
    return parsed.toLocalTime();
}

} // namespace

MFAStatusResponse MFAStatusResponse::fromJson(const Json& json) {
    wire::requireObject(json, "second-factor status");
    MFAStatusResponse r;
    r.totpEnabled = wire::optBooleanAt(json, "totp_enabled").value_or(false);
    r.backupCodesRemaining = wire::optIntegerAt(json, "backup_codes_remaining").value_or(0);
    return r;
}

MFASetupResponse MFASetupResponse::fromJson(const Json& json) {
    wire::requireObject(json, "second-factor setup");
    // The order must match the struct's fields; both are strings, so a swap would still compile.
    return {wire::requiredTextAt(json, "secret"), wire::requiredTextAt(json, "provisioning_uri")};
}

Json MFAChangeProof::toJson() const {
    // The flag picks the key as well as the form: only backup codes are upper-cased.
    if (isBackupCode) {
        return Json{{"password", sstr(password)}, {"backup_code", sstr(code.toUpper())}};
    }
    return Json{{"password", sstr(password)}, {"totp_code", sstr(code)}};
}

PasskeyInfo PasskeyInfo::fromJson(const Json& json) {
    wire::requireObject(json, "passkey");
    PasskeyInfo r;
    r.credentialId = wire::requiredTextAt(json, "credential_id");
    r.displayName = wire::requiredTextAt(json, "display_name");
    r.createdAt = wire::requiredTextAt(json, "created_at");
    r.lastUsedAt = wire::optTextAt(json, "last_used_at");
    return r;
}

std::optional<QDateTime> PasskeyInfo::createdAtTime() const {
    return parseLocal(createdAt);
}

std::optional<QDateTime> PasskeyInfo::lastUsedAtTime() const {
    // A passkey without a last use gives nothing, the same result as a text that does not parse.
    return lastUsedAt ? parseLocal(*lastUsedAt) : std::nullopt;
}

} // namespace velquin
