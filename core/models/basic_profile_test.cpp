/*
 * Pins down how profiles are read and how consents are judged, by feeding small JSON objects to
 * fromJson and comparing the results. The first tests cover strict reads, defaults and
 * capabilities, followed by the consent rules and the locale lookup. The last two call the lenient
 * profile_json helpers directly, since fromJson reaches just some of their cases. Tables of rows
 * carry most of the cases, with the failing row named in the message.
 */
#include "core/models/basic_profile.h"
#include "core/models/profile_json.h"

#include <gtest/gtest.h>

#include <limits>

namespace velquin {
namespace {

using C = VelquinCapability;

Json accepted(const std::string& version) {
    return {{"version", version}, {"accepted_at", "2026-03-01T10:00:00Z"}};
}
// The accepted date has no time part on purpose; ConsentRules uses it to show that a date alone is
// readable.
Json withdrawn(const std::string& version) {
    return {{"version", version}, {"accepted_at", "2026-03-01"}, {"withdrawn_at", "2026-04-01T10:00:00Z"}};
}

// Strict fields must throw and lenient ones must not; moving a field from one kind of reader to
// the other shows up here.
TEST(BasicProfileTest, OneValueOfTheWrongKindFailsTheWholeRead) {
    // Several rows reach past the top level: a bad entry after a good one in a list, and a numeric
    // version inside a consent.
    const std::pair<const char*, Json> wrong[] = {
        {"voicemail_enabled", "true"},
        {"web_meeting_computer_audio", 1},
        {"name", 5},
        {"ai_voice", false},
        {"primary_capability", 3},
        {"reminder_minutes_before", 5},
        {"reminder_minutes_before", Json::array({5, 2.5})},
        {"reminder_minutes_before", Json::array({5, "10"})},
        {"consents", "all"},
        {"consents", Json{{"eula", {{"version", 3}}}}},
        {"voice_recognition_sample_url", Json::object()},
    };
    for (const auto& [key, value] : wrong) {
        SCOPED_TRACE(std::string(key) + " = " + value.dump());
        // The value under test is the one wrong thing in the object, so the throw has to come from
        // that key.
        EXPECT_THROW(BasicProfile::fromJson(Json{{"user_id", "u1"}, {key, value}}), JsonTypeError);
    }
    EXPECT_THROW(BasicProfile::fromJson(Json::array()), JsonTypeError);

    // Values that are read leniently, or only checked, never fail.
    const BasicProfile lenient = BasicProfile::fromJson(Json{{"first_run_outcomes_version", "x"},
                                                             {"preferred_capabilities", "sms"},
                                                             {"current_consent_versions", 4},
                                                             {"first_run_completed_at", 17},
                                                             {"locale_source", Json::array()},
                                                             {"locale", 12},
                                                             {"voice_recognition_sample_url", nullptr}});
    EXPECT_EQ(lenient.firstRunOutcomesVersion, 0);
    EXPECT_TRUE(lenient.preferredCapabilities.empty());
    // The lenient text reader turns a number into its digits instead of rejecting it.
    EXPECT_EQ(lenient.locale, QStringLiteral("12"));
}

// Comparing with a default-built BasicProfile covers all members at once, so a default that
// differs between fromJson and the struct fails here.
TEST(BasicProfileTest, AbsentAndNullTakeTheDefaults) {
    const BasicProfile empty = BasicProfile::fromJson(Json::object());
    EXPECT_EQ(empty, BasicProfile());
    EXPECT_FALSE(empty.voicemailEnabled);
    EXPECT_FALSE(empty.webMeetingComputerAudio.has_value());
    EXPECT_EQ(empty.aiVoice, QStringLiteral("Puck"));
    EXPECT_TRUE(empty.shouldAskFirstRunOutcomes()) << "enabled and \"question\" by default";
    EXPECT_FALSE(empty.hasRespondedToFirstRunOutcomes());

    const BasicProfile nulls = BasicProfile::fromJson(Json{
        {"voicemail_enabled", nullptr}, {"ai_voice", nullptr}, {"consents", nullptr}, {"locale", nullptr}});
    EXPECT_EQ(nulls, BasicProfile());

    const BasicProfile set = BasicProfile::fromJson(Json{{"web_meeting_computer_audio", false},
                                                         {"ai_voice", ""},
                                                         {"first_run_variant", "bypass"},
                                                         {"reminder_minutes_before", Json::array({10, 60})},
                                                         {"locale", ""}});
    // Compares the optional with false, which an unset value would not equal.
    EXPECT_EQ(set.webMeetingComputerAudio, false);
    EXPECT_EQ(set.aiVoice, QString()) << "an empty voice stays empty";
    EXPECT_FALSE(set.shouldAskFirstRunOutcomes());
    EXPECT_EQ(set.reminderMinutesBefore, (std::vector<qint64>{10, 60}));
    // An empty locale is unset, whereas the empty voice above is kept as sent.
    EXPECT_FALSE(set.locale.has_value());
}

TEST(BasicProfileTest, CapabilitiesAndFirstRunAnswers) {
    const BasicProfile p = BasicProfile::fromJson(
        Json{{"preferred_capabilities", Json::array({"sms", "calling", "sms", "teleport", 7})},
             {"primary_capability", "calling"}});
    // The repeated "sms" is dropped and the first position kept; the unknown "teleport" and the
    // number 7 are skipped without a throw.
    EXPECT_EQ(p.preferredCapabilities, (std::vector<C>{C::sms, C::calling}));
    EXPECT_EQ(p.primaryCapability, C::calling);
    // No version was sent, so this is true through the capabilities alone; the last check of this
    // test covers the version alone.
    EXPECT_TRUE(p.hasRespondedToFirstRunOutcomes());
    // Ids match by exact case, so "CALLING" is as unknown as "teleport".
    for (const char* primary : {"", "teleport", "CALLING"}) {
        EXPECT_FALSE(BasicProfile::fromJson(Json{{"primary_capability", primary}}).primaryCapability)
            << primary;
    }
    // Reals are cut toward zero, hence -2.9 gives -2 and not -3; a text that is no number and a
    // boolean both give 0.
    const std::pair<Json, qint64> versions[] = {{"2", 2}, {2.9, 2}, {-2.9, -2}, {"two", 0}, {true, 0}};
    for (const auto& [value, expected] : versions) {
        EXPECT_EQ(BasicProfile::fromJson(Json{{"first_run_outcomes_version", value}}).firstRunOutcomesVersion,
                  expected)
            << value.dump();
    }
    EXPECT_TRUE(
        BasicProfile::fromJson(Json{{"first_run_outcomes_version", 1}}).hasRespondedToFirstRunOutcomes());
}

// One profile mixes accepted, withdrawn and malformed consents with usable and unusable
// requirements; later steps mend it and then break it again.
TEST(BasicProfileTest, ConsentRules) {
    Json consents{{"terms_of_service", accepted("2026-05-16")},
                  {"privacy_policy", accepted("2026-05-16")},
                  {"eula", "2026-05-16"}, // not an object: never given
                  {"ai_processing", withdrawn("2026-05-16")},
                  {"age_18_plus", accepted("21")},
                  {"biometric", accepted("1")},
                  {"outbound_calling", accepted("2026-11-16")}};
    // Of the four requirements two survive reading: the empty one and the number 3 are dropped.
    // The "99" for age is kept in the map but has no effect on the outcome.
    Json profile{
        {"consents", consents},
        {"current_consent_versions",
         {{"terms_of_service", "2026-09-01"}, {"privacy_policy", ""}, {"age_18_plus", "99"}, {"eula", 3}}}};
    const BasicProfile p = BasicProfile::fromJson(profile);

    struct Row {
        const char* type;
        bool current;
        bool outdated;
        const char* toRecord;
    };
    // Current and outdated are both false for a consent that is not accepted, so the two columns
    // are not opposites.
    const Row rows[] = {
        {"terms_of_service", false, true, "2026-09-01"}, // a later date is required
        {"privacy_policy", true, false, "2026-05-16"},   // an empty requirement asks nothing
        {"eula", false, false, "2026-05-16"},
        {"ai_processing", false, false, "2026-05-16"}, // withdrawn
        {"age_18_plus", true, false, "18"},            // always against "18"
        {"recording_responsibility", false, false, "2026-05-16"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(p.isConsentCurrent(QString::fromLatin1(row.type)), row.current);
        EXPECT_EQ(p.isConsentOutdated(QString::fromLatin1(row.type)), row.outdated);
        EXPECT_EQ(p.consentVersionToRecord(QString::fromLatin1(row.type)), QString::fromLatin1(row.toRecord));
    }
    EXPECT_EQ(p.currentConsentVersions.size(), 2u) << "only non-empty texts are required versions";
    EXPECT_TRUE(p.consent(QStringLiteral("ai_processing"))->isWithdrawn());
    // The entry exists although its value was a plain text, which is why the pointer can be
    // followed here.
    EXPECT_FALSE(p.consent(QStringLiteral("eula"))->isAccepted());
    EXPECT_FALSE(p.consent(QStringLiteral("eula"))->isWithdrawn());
    EXPECT_TRUE(p.hasBiometricConsent()) << "its version is not compared";
    // Three of the five fail at this point: the terms are outdated, the eula was not given and the
    // AI consent is withdrawn.
    EXPECT_FALSE(p.hasMandatoryConsents());

    ASSERT_TRUE(p.consent(QStringLiteral("ai_processing"))->acceptedAt) << "a date alone is a date";
    EXPECT_EQ(p.consent(QStringLiteral("terms_of_service"))->acceptedAt,
              QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    // An unreadable date is left unset and does not fail the entry.
    EXPECT_FALSE(ConsentEntry::fromJson(Json{{"version", "1"}, {"accepted_at", "soon"}}).acceptedAt);

    // Replaces just the three failing consents. "2026-09-01" equals the required terms version,
    // which is enough because the comparison is "at least".
    for (const char* type : {"terms_of_service", "eula", "ai_processing"}) {
        profile["consents"][type] = accepted("2026-09-01");
    }
    EXPECT_TRUE(BasicProfile::fromJson(profile).hasMandatoryConsents());
    // 17 is below 18, so this one consent turns the mandatory check false again while the others
    // stay current.
    profile["consents"]["age_18_plus"] = accepted("17");
    const BasicProfile young = BasicProfile::fromJson(profile);
    EXPECT_TRUE(young.isConsentOutdated(QStringLiteral("age_18_plus")));
    EXPECT_FALSE(young.hasMandatoryConsents());
}

// Shows that the tag is matched by its language after trimming, ignoring case and taking "_" or
// "-" as separator: "  DE-de " gives de, and "zh-Hant-TW" gives zh-Hans since the script is not
// considered.
TEST(BasicProfileTest, AccountLocale) {
    const std::pair<const char*, const char*> rows[] = {
        {"pt_br", "pt-BR"}, {"  DE-de ", "de"},   {"zh-Hant-TW", "zh-Hans"},
        {"en-GB", "en"},    {"ar-EG-u-nu", "ar"}, {"sr-Latn", nullptr},
        {"x", nullptr},     {"", nullptr},        {"-_", nullptr},
    };
    for (const auto& [tag, expected] : rows) {
        SCOPED_TRACE(tag);
        const BasicProfile p = BasicProfile::fromJson(Json{{"locale", tag}});
        const std::optional<AppLocale> locale = p.accountLocale();
        // A null expected tag means that no locale may be found, so the row checks for absence and
        // skips the tag comparison.
        ASSERT_EQ(locale.has_value(), expected != nullptr);
        if (locale) {
            EXPECT_EQ(locale->languageTag(), QString::fromLatin1(expected));
        }
    }
    EXPECT_FALSE(BasicProfile().accountLocale());
}

// The keys in the object describe their values, and the defaults passed in are chosen so that
// falling back gives a different result from a successful read.
TEST(ProfileJsonTest, TheLenientReaders) {
    using namespace profile_json;
    const Json m{{"yes", "YES"},
                 {"one", "1"},
                 {"two", 2},
                 {"t", true},
                 {"no", "No"},
                 {"zero", "0"},
                 {"z", 0},
                 {"pad", " yes"},
                 {"word", "sure"},
                 {"five", 5},
                 {"empty", ""},
                 {"real", 2.75},
                 {"nul", nullptr},
                 {"hex", "0x1f"},
                 {"big", 1e30},
                 {"neg", "-12"},
                 {"frac", "1.5"},
                 {"nan", "NaN"},
                 {"list", Json::array({1})}};
    for (const char* key : {"yes", "one", "two", "t"}) {
        EXPECT_TRUE(boolField(m, key)) << key;
    }
    // The default is true here, so a false result proves that the value itself was recognised.
    for (const char* key : {"no", "zero", "z"}) {
        EXPECT_FALSE(boolField(m, key, nullptr, true)) << key;
    }
    // The padded " yes" is not trimmed, so it counts as unreadable just like a word, a list or a
    // missing key.
    for (const char* key : {"pad", "word", "list", "missing"}) {
        EXPECT_TRUE(boolField(m, key, nullptr, true)) << key << " gives the default";
    }
    EXPECT_EQ(stringField(m, "five"), QStringLiteral("5"));
    EXPECT_EQ(stringField(m, "t"), QStringLiteral("true"));
    // An empty text gives way to the default here, unlike ProfileReader's text, which keeps it.
    EXPECT_EQ(stringField(m, "empty", nullptr, QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(optionalStringField(m, "empty"), std::nullopt);
    EXPECT_EQ(intField(m, "real"), 2);
    // Hexadecimal text is accepted: 0x1f is 1 * 16 + 15 = 31.
    EXPECT_EQ(intField(m, "hex"), 31);
    EXPECT_EQ(intField(m, "neg"), -12);
    // A fraction written as text is not cut to 1 but gives the default, whereas the real number
    // 2.75 above is cut to 2.
    EXPECT_EQ(intField(m, "frac", nullptr, 7), 7);
    EXPECT_EQ(intField(m, "big", nullptr, 7), 7) << "a real beyond 64 bits is unusable";
    EXPECT_DOUBLE_EQ(doubleField(m, "frac"), 1.5);
    // "NaN" is refused, so the default 0 comes back and no not-a-number value reaches the caller.
    EXPECT_DOUBLE_EQ(doubleField(m, "nan"), 0);
    EXPECT_DOUBLE_EQ(doubleField(m, "word"), 0);
    // The second key only when the first is absent or null.
    EXPECT_EQ(stringField(m, "nul", "five"), QStringLiteral("5"));
    EXPECT_EQ(stringField(m, "empty", "five"), QString()) << "a present first key does not fall through";
    // The number 1 is dropped, not turned into "1" as stringField would do; one entry of four
    // remains.
    EXPECT_EQ(stringMapField(Json{{"a", "x"}, {"b", ""}, {"c", 1}, {"d", nullptr}}),
              (std::map<QString, QString>{{QStringLiteral("a"), QStringLiteral("x")}}));
    // The lowest 64-bit value must parse, although its digits without the sign would not fit; the
    // next line is one above the highest value and is refused.
    EXPECT_EQ(parseIntegerText(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(parseIntegerText(QStringLiteral("9223372036854775808")), std::nullopt);
    EXPECT_EQ(parseIntegerText(QStringLiteral("+")), std::nullopt);
}

// In the object form each key becomes the "group" of its entry, so both shapes yield the same kind
// of list.
TEST(ProfileJsonTest, MapListTakesAListOrAnObjectKeyedByGroup) {
    const std::vector<Json> byGroup = profileJsonMapList(Json{
        {"bundle", {{"plan_id", "pro"}}}, {"phone_rental", Json::array({1})}, {"x", {{"group", "own"}}}});
    // Stops the test before the indexed reads below if the size is wrong. The array under
    // "phone_rental" is not an object and is skipped, leaving two of three.
    ASSERT_EQ(byGroup.size(), 2u);
    EXPECT_EQ(byGroup[0], (Json{{"plan_id", "pro"}, {"group", "bundle"}}));
    EXPECT_EQ(byGroup[1], (Json{{"group", "own"}})) << "a group of its own is kept";
    // The same filter applies to the list form: 2 and "x" are dropped, and no group is added as
    // there is no key to take it from.
    EXPECT_EQ(profileJsonMapList(Json::array({Json{{"a", 1}}, 2, "x"})), (std::vector<Json>{{{"a", 1}}}));
    EXPECT_TRUE(profileJsonMapList("text").empty());
}

} // namespace
} // namespace velquin
