#pragma once

#include "core/api/http_types.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace velquin {

// A JSON value of the wrong type, or a required key missing: the whole record
// is unreadable.
class JsonTypeError : public std::runtime_error {
public:
    explicit JsonTypeError(const std::string& message) : std::runtime_error(message) {}
};

// Readers of typed JSON fields shared by the models.
namespace json_read {
// A text at key; nullopt when absent or null; throws on another type.
std::optional<QString> optString(const Json& object, const char* key);
QString requiredString(const Json& object, const char* key);
// An integer at key (a JSON real is refused); nullopt when absent or null.
std::optional<qint64> optInt(const Json& object, const char* key);
std::optional<bool> optBool(const Json& object, const char* key);
void requireObject(const Json& value, const char* what);
} // namespace json_read

struct AuthTokenResponse {
    QString accessToken;
    QString refreshToken;
    QString userId;
    QString scope = QStringLiteral("full");
    qint64 deviceLimit = 1;
    qint64 tokenVersion = 0;
    std::optional<QString> deletionScheduledFor;

    static AuthTokenResponse fromJson(const Json& json);
    bool hasPendingDeletion() const { return deletionScheduledFor && !deletionScheduledFor->isEmpty(); }
    bool isDeviceManagementOnly() const { return scope == QLatin1String("device_mgmt_only"); }
};

struct MFARequiredResponse {
    QString challengeToken;
    QString mfaType = QStringLiteral("totp");
    bool hasPasskey = false;

    static MFARequiredResponse fromJson(const Json& json);
};

struct DeviceChallengeResponse {
    QString challengeToken;
    QString userId;
    QString emailHint = QStringLiteral("***");
    qint64 deviceLimit = 1;
    qint64 activeCount = 0;

    static DeviceChallengeResponse fromJson(const Json& json);
};

} // namespace velquin
