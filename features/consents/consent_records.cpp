/*
 * Decides from a profile's consent entries which mandatory ones are outdated, whether a feature's
 * consent holds and which version a consent screen saves. The functions keep no state; the chosen
 * version goes on into the update body that the screen posts.
 */
#include "features/consents/consent_records.h"

namespace velquin {

QStringList outdatedMandatoryIds(const BasicProfile& profile) {
    QStringList out;
    for (const QString& id : mandatoryConsentIds()) {
        if (profile.isConsentOutdated(id)) {
            out << id;
        }
    }
    return out;
}

bool jobCallingConsentHolds(const BasicProfile& profile) {
    // A later accepted version is just as current as the one this client knows.
    const ConsentEntry* e = profile.consent(consent_ids::outboundCalling);
    return e && e->isAccepted() &&
           consentVersionSatisfies(consent_ids::outboundCalling, e->version, kOutboundCallingVersion);
}

bool recordingResponsibilityHolds(const BasicProfile& profile) {
    const ConsentEntry* e = profile.consent(consent_ids::recordingResponsibility);
    // No version is compared, so an accepted entry of any age holds.
    return e && e->isAccepted();
}

bool biometricConsentHolds(const BasicProfile& profile) {
    return profile.hasBiometricConsent();
}

QString featureConsentVersionToSave(const QString& id, const QString& builtIn,
                                    const std::optional<BasicProfile>& profile) {
    if (!profile) {
        return builtIn;
    }
    const ConsentEntry* e = profile->consent(id);
    // With 2026-11-16 built in and 2027-02-01 on record, the built-in version does not satisfy the
    // recorded one, so the recorded one is returned. Withdrawal is not looked at: a withdrawn
    // later version is kept too.
    if (e && !e->version.isEmpty() && !consentVersionSatisfies(id, builtIn, e->version)) {
        return e->version;
    }
    return builtIn;
}

Json consentUpdateBody(const std::vector<std::pair<QString, QString>>& versions) {
    Json consents = Json::object();
    for (const auto& [id, version] : versions) {
        consents[sstr(id)] = sstr(version);
    }
    Json body = Json::object();
    body["consents"] = std::move(consents);
    return body;
}

} // namespace velquin
