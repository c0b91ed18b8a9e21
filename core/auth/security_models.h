#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velquin {

struct MFAStatusResponse {
    bool totpEnabled = false;
    qint64 backupCodesRemaining = 0;

    static MFAStatusResponse fromJson(const Json& json);
};

struct MFASetupResponse {
    QString secret;
    QString provisioningUri;

    static MFASetupResponse fromJson(const Json& json);
};

// What disabling the second factor or replacing the backup codes must prove.
struct MFAChangeProof {
    QString password;
    QString code;
    bool isBackupCode = false;

    Json toJson() const;
};

struct PasskeyInfo {
    QString credentialId;
    QString displayName;
    QString createdAt;
    std::optional<QString> lastUsedAt;

    static PasskeyInfo fromJson(const Json& json);
    // Local time, or nothing when the text does not parse.
    std::optional<QDateTime> createdAtTime() const;
    std::optional<QDateTime> lastUsedAtTime() const;
};

} // namespace velquin
