#include "features/consents/consent_records.h"

#include "core/router/route_redirect.h"

namespace velquin {

namespace {

std::optional<QDateTime> momentAt(const Json& object, const char* key) {
    const std::optional<QString> text = wire::nonEmpty(wire::textAt(object, key));
    if (!text) {
        return std::nullopt;
    }
    return wire::dateTimeAt(object, key);
}

} // namespace

const QStringList& mandatoryConsentIds() {
    static const QStringList ids{consent_ids::terms, consent_ids::privacy, consent_ids::eula,
                                 consent_ids::aiProcessing, consent_ids::age};
    return ids;
}

ConsentEntry ConsentEntry::fromJson(const Json& value) {
    ConsentEntry entry;
    if (!value.is_object()) {
        return entry;
    }
    entry.version = wire::textAt(value, "version").value_or(QString());
    entry.acceptedAt = momentAt(value, "accepted_at");
    entry.withdrawnAt = momentAt(value, "withdrawn_at");
    return entry;
}

ProfileConsents ProfileConsents::fromProfile(const Json& profile) {
    ProfileConsents out;
    if (const Json* consents = wire::find(profile, "consents"); consents && consents->is_object()) {
        for (const auto& [key, value] : consents->items()) {
            out.consents[qstr(key)] = ConsentEntry::fromJson(value);
        }
    }
    if (const Json* current = wire::find(profile, "current_consent_versions");
        current && current->is_object()) {
        for (const auto& [key, value] : current->items()) {
            if (value.is_string() && !value.get<std::string>().empty()) {
                out.currentVersions[qstr(key)] = qstr(value.get<std::string>());
            }
        }
    }
    return out;
}

const ConsentEntry* ProfileConsents::entry(const QString& id) const {
    const auto it = consents.find(id);
    return it == consents.end() ? nullptr : &it->second;
}

std::optional<QString> ProfileConsents::currentVersion(const QString& id) const {
    const auto it = currentVersions.find(id);
    if (it == currentVersions.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool ProfileConsents::isConsentCurrent(const QString& id) const {
    const ConsentEntry* e = entry(id);
    return e && e->isAccepted() && consentVersionSatisfies(id, e->version, currentVersion(id));
}

bool ProfileConsents::isConsentOutdated(const QString& id) const {
    const ConsentEntry* e = entry(id);
    return e && e->isAccepted() && !isConsentCurrent(id);
}

bool ProfileConsents::hasMandatoryConsents() const {
    for (const QString& id : mandatoryConsentIds()) {
        if (!isConsentCurrent(id)) {
            return false;
        }
    }
    return true;
}

bool ProfileConsents::hasBiometricConsent() const {
    const ConsentEntry* e = entry(consent_ids::biometric);
    return e && e->isAccepted();
}

QString ProfileConsents::consentVersionToRecord(const QString& id) const {
    if (id == consent_ids::age) {
        return kAgeConsentVersion;
    }
    return currentVersion(id).value_or(kDefaultConsentVersion);
}

QStringList ProfileConsents::outdatedMandatoryIds() const {
    QStringList out;
    for (const QString& id : mandatoryConsentIds()) {
        if (isConsentOutdated(id)) {
            out << id;
        }
    }
    return out;
}

bool jobCallingConsentHolds(const ProfileConsents& profile) {
    // A later accepted version is just as current as the one this client knows.
    const ConsentEntry* e = profile.entry(consent_ids::outboundCalling);
    return e && e->isAccepted() &&
           consentVersionSatisfies(consent_ids::outboundCalling, e->version, kOutboundCallingVersion);
}

bool recordingResponsibilityHolds(const ProfileConsents& profile) {
    const ConsentEntry* e = profile.entry(consent_ids::recordingResponsibility);
    return e && e->isAccepted();
}

bool biometricConsentHolds(const ProfileConsents& profile) {
    return profile.hasBiometricConsent();
}

QString featureConsentVersionToSave(const QString& id, const QString& builtIn,
                                    const std::optional<ProfileConsents>& profile) {
    if (!profile) {
        return builtIn;
    }
    const ConsentEntry* e = profile->entry(id);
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
