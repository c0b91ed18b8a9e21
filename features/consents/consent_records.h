#pragma once

// What the consent screens and the feature gates decide from the signed-in
// profile's consents; the rules themselves belong to the profile.

#include "core/models/basic_profile.h"
#include "core/utils/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace velquin {

// The version this client records for the outbound-calling consent.
inline const QString kOutboundCallingVersion = QStringLiteral("2026-11-16");

// The mandatory ids that were accepted at an older version.
QStringList outdatedMandatoryIds(const BasicProfile& profile);

// The feature gates' tests.
bool jobCallingConsentHolds(const BasicProfile& profile);
bool recordingResponsibilityHolds(const BasicProfile& profile);
bool biometricConsentHolds(const BasicProfile& profile);

// The version a feature consent screen saves: its built-in version, or the
// version already on record when that one is later, so that accepting never
// writes an older version over a newer one.
QString featureConsentVersionToSave(const QString& id, const QString& builtIn,
                                    const std::optional<BasicProfile>& profile);

// The update body {"consents": {id: version, ...}}.
Json consentUpdateBody(const std::vector<std::pair<QString, QString>>& versions);

} // namespace velquin
