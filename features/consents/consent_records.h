#pragma once

// The profile's consent records and the rules the whole client uses for
// them: accepted, current, outdated, and which version to record.

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace velquin {

namespace consent_ids {
inline const QString terms = QStringLiteral("terms_of_service");
inline const QString privacy = QStringLiteral("privacy_policy");
inline const QString eula = QStringLiteral("eula");
inline const QString aiProcessing = QStringLiteral("ai_processing");
inline const QString age = QStringLiteral("age_18_plus");
inline const QString recordingResponsibility = QStringLiteral("recording_responsibility");
inline const QString outboundCalling = QStringLiteral("outbound_calling");
inline const QString biometric = QStringLiteral("biometric");
} // namespace consent_ids

// The built-in versions recorded when the profile names no current one.
inline const QString kDefaultConsentVersion = QStringLiteral("2026-05-16");
inline const QString kAgeConsentVersion = QStringLiteral("18");
inline const QString kOutboundCallingVersion = QStringLiteral("2026-11-16");

// The five consents every account needs, in their one fixed order.
const QStringList& mandatoryConsentIds();

struct ConsentEntry {
    QString version;
    std::optional<QDateTime> acceptedAt;
    std::optional<QDateTime> withdrawnAt;

    bool isAccepted() const { return !version.isEmpty() && !withdrawnAt; }
    bool isWithdrawn() const { return !version.isEmpty() && withdrawnAt.has_value(); }
    bool operator==(const ConsentEntry&) const = default;

    static ConsentEntry fromJson(const Json& value);
};

// What the consent screens read of the signed-in profile.
struct ProfileConsents {
    std::map<QString, ConsentEntry> consents;
    // Only non-empty versions are kept.
    std::map<QString, QString> currentVersions;

    bool operator==(const ProfileConsents&) const = default;

    // Reads "consents" and "current_consent_versions"; anything else there is ignored.
    static ProfileConsents fromProfile(const Json& profile);

    const ConsentEntry* entry(const QString& id) const;
    std::optional<QString> currentVersion(const QString& id) const;
    bool isConsentCurrent(const QString& id) const;
    bool isConsentOutdated(const QString& id) const;
    bool hasMandatoryConsents() const;
    bool hasBiometricConsent() const;
    // "18" for the age consent, else the profile's current version, else the built-in one.
    QString consentVersionToRecord(const QString& id) const;
    // The mandatory ids that were accepted at an older version.
    QStringList outdatedMandatoryIds() const;
};

// The feature gates' tests.
bool jobCallingConsentHolds(const ProfileConsents& profile);
bool recordingResponsibilityHolds(const ProfileConsents& profile);
bool biometricConsentHolds(const ProfileConsents& profile);

// The version a feature consent screen saves: its built-in version, or the
// version already on record when that one is later, so that accepting never
// writes an older version over a newer one.
QString featureConsentVersionToSave(const QString& id, const QString& builtIn,
                                    const std::optional<ProfileConsents>& profile);

// The update body {"consents": {id: version, ...}}.
Json consentUpdateBody(const std::vector<std::pair<QString, QString>>& versions);

} // namespace velquin
