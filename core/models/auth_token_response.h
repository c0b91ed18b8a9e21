/*
 * Declares value structs for sign-in answers, each built by its own static fromJson; the members
 * hold plain copies, and the small queries on the token struct work from those alone.
 */
#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

namespace velquin {

struct AuthTokenResponse {
    QString accessToken;
    QString refreshToken;
    QString userId;
    QString scope = QStringLiteral("full");
    qint64 deviceLimit = 1;
    qint64 tokenVersion = 0;
    std::optional<QString> deletionScheduledFor;

    static AuthTokenResponse fromJson(const Json& json);
    // An empty text counts as no deletion, so both absent and "" give false.
    bool hasPendingDeletion() const { return deletionScheduledFor && !deletionScheduledFor->isEmpty(); }
    // An exact, case-sensitive match; the default "full" gives false.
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
