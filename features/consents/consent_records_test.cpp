#include "features/consents/consent_records.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

Json entry(const std::string& version, bool withdrawn = false) {
    Json e{{"version", version}, {"accepted_at", "2026-03-01T10:00:00Z"}};
    if (withdrawn) {
        e["withdrawn_at"] = "2026-04-01T10:00:00Z";
    }
    return e;
}

ProfileConsents profileWith(const std::string& id, const Json& consent) {
    return ProfileConsents::fromProfile(Json{{"consents", {{id, consent}}}});
}

// One row per profile state, with what each feature gate answers for it.
struct GateCase {
    const char* name;
    std::optional<Json> consent; // none: no entry at all
    bool jobCalling;             // "outbound_calling" against 2026-11-16
    bool other;                  // "recording_responsibility" and "biometric": any version
};

TEST(FeatureConsentGateTest, EachGateAnswersForEveryProfileState) {
    const GateCase cases[] = {
        {"missing", std::nullopt, false, false},
        {"empty version", Json{{"version", ""}}, false, false},
        {"not an object", Json("2026-11-16"), false, false},
        {"withdrawn", entry("2026-11-16", true), false, false},
        {"older", entry("2026-05-16"), false, true},
        {"equal", entry("2026-11-16"), true, true},
        {"later", entry("2027-02-01"), true, true},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto with = [&](const char* id) {
            return c.consent ? profileWith(id, *c.consent) : ProfileConsents::fromProfile(Json::object());
        };
        EXPECT_EQ(jobCallingConsentHolds(with("outbound_calling")), c.jobCalling);
        EXPECT_EQ(recordingResponsibilityHolds(with("recording_responsibility")), c.other);
        EXPECT_EQ(biometricConsentHolds(with("biometric")), c.other);
        // A consent of another id never opens a gate.
        EXPECT_FALSE(jobCallingConsentHolds(with("recording_responsibility")));
    }
}

TEST(FeatureConsentGateTest, SavingNeverWritesAnOlderVersionOverANewerOne) {
    const auto version = [](std::optional<ProfileConsents> p) {
        return featureConsentVersionToSave(QStringLiteral("outbound_calling"), kOutboundCallingVersion, p);
    };
    EXPECT_EQ(version(std::nullopt), QStringLiteral("2026-11-16"));
    EXPECT_EQ(version(profileWith("outbound_calling", entry("2026-05-16"))), QStringLiteral("2026-11-16"));
    EXPECT_EQ(version(profileWith("outbound_calling", entry("2027-02-01"))), QStringLiteral("2027-02-01"));
    // Re-accepting after withdrawing a later version keeps that version.
    EXPECT_EQ(version(profileWith("outbound_calling", entry("2027-02-01", true))),
              QStringLiteral("2027-02-01"));
}

TEST(ProfileConsentsTest, CurrentOutdatedAndMandatoryFollowTheRequiredVersions) {
    Json consents = Json::object();
    for (const char* id : {"terms_of_service", "privacy_policy", "eula", "ai_processing"}) {
        consents[id] = entry("2026-05-16");
    }
    consents["age_18_plus"] = entry("18");
    Json profile{{"consents", consents},
                 {"current_consent_versions",
                  {{"eula", "2026-09-01"}, {"privacy_policy", ""}, {"terms_of_service", 3}}}};
    ProfileConsents p = ProfileConsents::fromProfile(profile);
    // Only non-empty texts count as required versions.
    EXPECT_EQ(p.currentVersions.size(), 1u);
    EXPECT_FALSE(p.isConsentCurrent(QStringLiteral("eula")));
    EXPECT_TRUE(p.isConsentOutdated(QStringLiteral("eula")));
    EXPECT_EQ(p.outdatedMandatoryIds(), QStringList{QStringLiteral("eula")});
    EXPECT_FALSE(p.hasMandatoryConsents());
    EXPECT_EQ(p.consentVersionToRecord(QStringLiteral("eula")), QStringLiteral("2026-09-01"));
    EXPECT_EQ(p.consentVersionToRecord(QStringLiteral("terms_of_service")), QStringLiteral("2026-05-16"));
    EXPECT_EQ(p.consentVersionToRecord(QStringLiteral("age_18_plus")), QStringLiteral("18"));

    profile["consents"]["eula"] = entry("2026-09-01");
    p = ProfileConsents::fromProfile(profile);
    EXPECT_TRUE(p.hasMandatoryConsents());

    // The age consent compares as a whole number, whatever the profile requires.
    profile["consents"]["age_18_plus"] = entry("17");
    profile["current_consent_versions"]["age_18_plus"] = "16";
    p = ProfileConsents::fromProfile(profile);
    EXPECT_TRUE(p.isConsentOutdated(QStringLiteral("age_18_plus")));
    profile["consents"]["age_18_plus"] = entry("21");
    EXPECT_TRUE(ProfileConsents::fromProfile(profile).isConsentCurrent(QStringLiteral("age_18_plus")));

    // A missing consent is not outdated: a new account sees the plain form.
    const ProfileConsents fresh = ProfileConsents::fromProfile(Json{{"consents", "none"}});
    EXPECT_TRUE(fresh.outdatedMandatoryIds().isEmpty());
    EXPECT_FALSE(fresh.hasMandatoryConsents());
}

TEST(ProfileConsentsTest, EntriesReadTheirTimesAndIgnoreBadOnes) {
    const ConsentEntry e = ConsentEntry::fromJson(
        Json{{"version", "2026-05-16"}, {"accepted_at", "2026-03-01T10:00:00Z"}, {"withdrawn_at", ""}});
    ASSERT_TRUE(e.acceptedAt.has_value());
    EXPECT_EQ(e.acceptedAt->toUTC(), QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    EXPECT_FALSE(e.withdrawnAt.has_value());
    EXPECT_TRUE(e.isAccepted());
    const ConsentEntry bad = ConsentEntry::fromJson(Json{{"version", 7}, {"withdrawn_at", "soon"}});
    EXPECT_TRUE(bad.version.isEmpty());
    EXPECT_FALSE(bad.withdrawnAt.has_value());
    EXPECT_FALSE(bad.isAccepted());
    EXPECT_FALSE(bad.isWithdrawn());
}

} // namespace
} // namespace velquin
