#include "core/models/auth_token_response.h"

namespace velquin {

namespace json_read {

void requireObject(const Json& value, const char* what) {
    if (!value.is_object()) {
        throw JsonTypeError(std::string(what) + " is not a JSON object");
    }
}

std::optional<QString> optString(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        throw JsonTypeError(std::string("\"") + key + "\" is not a text");
    }
    return QString::fromStdString(it->get<std::string>());
}

QString requiredString(const Json& object, const char* key) {
    auto value = optString(object, key);
    if (!value) {
        throw JsonTypeError(std::string("\"") + key + "\" is missing");
    }
    return *value;
}

std::optional<qint64> optInt(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_number_integer()) {
        throw JsonTypeError(std::string("\"") + key + "\" is not an integer");
    }
    return it->get<qint64>();
}

std::optional<bool> optBool(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_boolean()) {
        throw JsonTypeError(std::string("\"") + key + "\" is not a truth value");
    }
    return it->get<bool>();
}

} // namespace json_read

using namespace json_read;

AuthTokenResponse AuthTokenResponse::fromJson(const Json& json) {
    requireObject(json, "token answer");
    AuthTokenResponse r;
    r.accessToken = optString(json, "access_token").value_or(QString());
    r.refreshToken = optString(json, "refresh_token").value_or(QString());
    r.userId = requiredString(json, "user_id");
    r.scope = optString(json, "scope").value_or(QStringLiteral("full"));
    r.deviceLimit = optInt(json, "device_limit").value_or(1);
    r.tokenVersion = optInt(json, "token_version").value_or(0);
    r.deletionScheduledFor = optString(json, "deletion_scheduled_for");
    if (!optInt(json, "expires_in")) {
        throw JsonTypeError("\"expires_in\" is missing");
    }
    optString(json, "token_type");
    return r;
}

MFARequiredResponse MFARequiredResponse::fromJson(const Json& json) {
    requireObject(json, "second-factor answer");
    MFARequiredResponse r;
    r.challengeToken = requiredString(json, "challenge_token");
    r.mfaType = optString(json, "mfa_type").value_or(QStringLiteral("totp"));
    r.hasPasskey = optBool(json, "has_passkey").value_or(false);
    return r;
}

DeviceChallengeResponse DeviceChallengeResponse::fromJson(const Json& json) {
    requireObject(json, "device challenge");
    DeviceChallengeResponse r;
    r.challengeToken = optString(json, "challenge_token").value_or(QString());
    r.userId = requiredString(json, "user_id");
    r.emailHint = optString(json, "email_hint").value_or(QStringLiteral("***"));
    r.deviceLimit = optInt(json, "device_limit").value_or(1);
    r.activeCount = optInt(json, "active_count").value_or(0);
    optString(json, "challenge_type");
    return r;
}

} // namespace velquin
