/*
 * Checks the consent decisions on profiles built from JSON literals, with no server and no
 * widgets. Two helpers make a consent entry and wrap it in a profile, so that a test names just
 * the id, the version and the withdrawal. The tests cover the three gates, the choice of the
 * version to save and the list of outdated mandatory ids.
 */
#include "features/consents/consent_records.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// A withdrawn entry keeps its acceptance time, so a gate that looked for accepted_at alone would
// wrongly open.
Json entry(const std::string& version, bool withdrawn = false) {
    Json e{{"version", version}, {"accepted_at", "2026-03-01T10:00:00Z"}};
    if (withdrawn) {
        e["withdrawn_at"] = "2026-04-01T10:00:00Z";
    }
    return e;
}

BasicProfile profileWith(const std::string& id, const Json& consent) {
    return BasicProfile::fromJson(Json{{"consents", {{id, consent}}}});
}

// One row per profile state, with what each feature gate answers for it.
struct GateCase {
    const char* name;
    std::optional<Json> consent; // none: no entry at all
    bool jobCalling;             // "outbound_calling" against 2026-11-16
    bool other;                  // "recording_responsibility" and "biometric": any version
};

TEST(FeatureConsentGateTest, EachGateAnswersForEveryProfileState) {
    // The first four rows shut all three gates. The "older" row is the one where they differ:
    // 2026-05-16 is too old for job calling but good enough for the other two.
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
        // Puts the row's consent under the id asked for, so that one row can be tried on several
        // gates. A row without a consent gives a profile with no consents at all.
        auto with = [&](const char* id) {
            return c.consent ? profileWith(id, *c.consent) : BasicProfile::fromJson(Json::object());
        };
        EXPECT_EQ(jobCallingConsentHolds(with("outbound_calling")), c.jobCalling);
        EXPECT_EQ(recordingResponsibilityHolds(with("recording_responsibility")), c.other);
        EXPECT_EQ(biometricConsentHolds(with("biometric")), c.other);
        // A consent of another id never opens a gate.
        EXPECT_FALSE(jobCallingConsentHolds(with("recording_responsibility")));
    }
}

TEST(FeatureConsentGateTest, SavingNeverWritesAnOlderVersionOverANewerOne) {
    const auto version = [](std::optional<BasicProfile> p) {
        return featureConsentVersionToSave(QStringLiteral("outbound_calling"), kOutboundCallingVersion, p);
    };
    EXPECT_EQ(version(std::nullopt), QStringLiteral("2026-11-16"));
    EXPECT_EQ(version(profileWith("outbound_calling", entry("2026-05-16"))), QStringLiteral("2026-11-16"));
    EXPECT_EQ(version(profileWith("outbound_calling", entry("2027-02-01"))), QStringLiteral("2027-02-01"));
    // Re-accepting after withdrawing a later version keeps that version.
    EXPECT_EQ(version(profileWith("outbound_calling", entry("2027-02-01", true))),
              QStringLiteral("2027-02-01"));
}

TEST(FeatureConsentGateTest, OutdatedMandatoryIdsAreTheOnesAcceptedAtAnOlderVersion) {
    Json consents = Json::object();
    for (const char* id : {"terms_of_service", "privacy_policy", "eula", "ai_processing"}) {
        consents[id] = entry("2026-05-16");
    }
    consents["age_18_plus"] = entry("17");
    // Replaces the entry the loop wrote, so this id is both old and withdrawn.
    consents["ai_processing"] = entry("2026-05-16", true);
    // The profile names a current version for the EULA alone: 2026-05-16 falls short of 2026-09-01
    // there, while the same date still satisfies the terms and the privacy policy.
    const BasicProfile p = BasicProfile::fromJson(
        Json{{"consents", consents}, {"current_consent_versions", {{"eula", "2026-09-01"}}}});
    // Withdrawn is not outdated; the age consent compares as a number.
    EXPECT_EQ(outdatedMandatoryIds(p), (QStringList{QStringLiteral("eula"), QStringLiteral("age_18_plus")}));
    EXPECT_TRUE(outdatedMandatoryIds(BasicProfile::fromJson(Json::object())).isEmpty())
        << "a new account sees the plain form";
}

} // namespace
} // namespace velquin
