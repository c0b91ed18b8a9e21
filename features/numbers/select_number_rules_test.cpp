/*
 * Checks the number rules against small JSON bodies and hand-built values, without a network or a
 * widget. Most tests are tables whose rows go through one function, with the row's name or input
 * printed on failure. Expected sentences come partly from english() and partly from literal text,
 * so the literal ones also pin the wording. Refusals are built as exception pointers and handed
 * straight to the error functions. Only the last test needs the phone number service, and it
 * initialises it before formatting.
 */
#include "features/numbers/select_number_rules.h"

#include "core/api/http_types.h"
#include "core/services/phone_number_service.h"
#include "l10n/localization_scope.h"
#include "tools/testing/test_support.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// No widget means English, whatever the machine's language. The static keeps one object alive for
// the whole run, so the returned reference stays valid.
const AppLocalizations& english() {
    static const AppLocalizations t = localizationsOrEnglish(nullptr);
    return t;
}

// Five entries go in and three come out: the one without a code and the bare string are dropped,
// which makes list[2] GB.
TEST(SelectNumberRulesTest, CountryListReadsStrictly) {
    const Json body = {{"countries",
                        {{{"code", "US"}, {"requires_documents", false}},
                         {{"code", "DE"}},
                         {{"requires_documents", false}},
                         "not an object",
                         {{"code", "GB"}, {"requires_documents", true}, {"documents_status", "approved"}}}}};
    const std::vector<RentalCountry> list = RentalCountry::listFromJson(body);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FALSE(list[0].requiresDocuments);
    EXPECT_TRUE(list[1].requiresDocuments) << "absent counts as required";
    EXPECT_TRUE(list[2].documentsApproved());
    // A body without "countries" is an empty list, not an error.
    EXPECT_TRUE(RentalCountry::listFromJson(Json::object()).empty());
    // The extra braces matter: the JSON library reads a list of name and value pairs as an object,
    // so one more level is needed to get an array holding one object.
    EXPECT_THROW(RentalCountry::listFromJson({{"countries", {{{"code", 3}}}}}), JsonTypeError);
    // The phone number type is never stored, but a wrong type in it must still fail the parse.
    EXPECT_THROW(RentalCountry::listFromJson({{"countries", {{{"code", "US"}, {"phone_number_type", 1}}}}}),
                 JsonTypeError);
}

TEST(SelectNumberRulesTest, SearchAnswerAndShownNumbers) {
    // The first entry has a padded city and no country; the second has no place and no features.
    // The total is written as 9.0 to take the floating-point branch of the parser instead of the
    // integer one.
    const AvailableNumbersResponse r =
        AvailableNumbersResponse::fromJson({{"numbers",
                                             {{{"phone_number", "+14155550100"},
                                               {"city", " Oakland "},
                                               {"region", "CA"},
                                               {"features", {{"sms", true}}}},
                                              {{"phone_number", "+442071838750"}, {"country", "GB"}}}},
                                            {"total", 9.0}});
    ASSERT_EQ(r.numbers.size(), 2u);
    EXPECT_EQ(r.total, 9);
    EXPECT_FALSE(r.requiresDocuments);
    // The padding around "Oakland" is gone, and SMS support keeps the voice-only wording out.
    EXPECT_EQ(numberLocationLine(r.numbers[0], english()), QStringLiteral("Oakland, CA"));
    // A country alone is not a location, so "GB" does not show up here; the missing features read
    // as no SMS.
    EXPECT_EQ(numberLocationLine(r.numbers[1], english()), QStringLiteral("Voice only"));
    // "voice" is checked but not kept, so this throw is the only visible trace of it.
    EXPECT_THROW(AvailableNumbersResponse::fromJson({{"numbers", {{{"features", {{"voice", "yes"}}}}}}}),
                 JsonTypeError);
    EXPECT_EQ(formattedAvailableNumber(QStringLiteral("+14155550100")), QStringLiteral("+1 (415) 555-0100"));
    // Eleven characters, one short of the fixed form, so the text comes back untouched.
    EXPECT_EQ(formattedAvailableNumber(QStringLiteral("+1415555010")), QStringLiteral("+1415555010"));
    // Neither the prefix nor the length of 13 fits the fixed form.
    EXPECT_EQ(formattedAvailableNumber(QStringLiteral("+442071838750")), QStringLiteral("+442071838750"));
    // The fixed form holds whatever country is selected.
    EXPECT_EQ(displayAvailableNumber(r.numbers[0], QStringLiteral("DE")),
              QStringLiteral("+1 (415) 555-0100"));
}

TEST(SelectNumberRulesTest, PickerOrderAndQuery) {
    std::vector<RentalCountry> countries;
    for (const char* code : {"SE", "AT", "US", "GB", "CA", "AU", "DE", "ES"}) {
        // Only the code is given; the other members keep their defaults, which the picker does not
        // look at.
        countries.push_back({QString::fromLatin1(code)});
    }
    // Reduces a result to its codes, so that order and content can be compared without the
    // document fields.
    const auto codes = [](const std::vector<RentalCountry>& list) {
        QStringList out;
        for (const RentalCountry& c : list) {
            out << c.code;
        }
        return out;
    };
    const QStringList all = codes(pickerCountries(countries, QString(), english()));
    // The size has to be settled first: indexOf gives -1 for a missing code, and that would
    // satisfy the less-than checks below.
    ASSERT_EQ(all.size(), 8);
    // Ranked countries lead; the rest follow by name.
    EXPECT_LT(all.indexOf(QStringLiteral("US")), all.indexOf(QStringLiteral("AT")));
    EXPECT_LT(all.indexOf(QStringLiteral("AT")), all.indexOf(QStringLiteral("SE")));
    // A two-letter query also keeps the country with that code.
    EXPECT_TRUE(
        codes(pickerCountries(countries, QStringLiteral("de"), english())).contains(QStringLiteral("DE")));
    // The blanks are trimmed and the code alone matches, so the whole list can be compared. The
    // "de" query above can only ask for containment, because Sweden's name holds those letters
    // too.
    EXPECT_EQ(codes(pickerCountries(countries, QStringLiteral(" gb "), english())),
              QStringList{QStringLiteral("GB")});
    // Folded both ways: "Österreich" is not English, but "Äustria" folds to "austria".
    EXPECT_TRUE(
        codes(pickerCountries(countries, QStringLiteral("Äustr"), english())).contains(QStringLiteral("AT")));
    // A query without a match gives an empty list and does not fall back to all countries.
    EXPECT_TRUE(pickerCountries(countries, QStringLiteral("zz"), english()).empty());
}

// Trimming touches the ends only, so " 415 " passes and "41 5" does not. A plus sign or a hyphen
// fails as well, even though both are common in phone numbers.
TEST(SelectNumberRulesTest, DigitFiltersTakeDigitsOnly) {
    const std::pair<const char*, bool> rows[] = {
        {"", true},      {"   ", true},    {"415", true},   {" 415 ", true},   {"ab12345", false},
        {"41 5", false}, {"+1415", false}, {"12-3", false}, {"４１５", false},
    };
    for (const auto& [typed, searchable] : rows) {
        // Decoding as UTF-8 turns the last row into three full-width digits, the case that tells
        // the ASCII range apart from a Unicode digit test.
        EXPECT_EQ(digitFilterSearchable(QString::fromUtf8(typed)), searchable) << typed;
    }
}

TEST(SelectNumberRulesTest, CanOrder) {
    const RegisteredNumbersData noSlots = RegisteredNumbersData::fromJson({{"did_orderable_slots", 0}});
    const RegisteredNumbersData twoSlots = RegisteredNumbersData::fromJson({{"did_orderable_slots", 2}});
    // No slot count at all, which has to behave differently from a count of 0.
    const RegisteredNumbersData unstated = RegisteredNumbersData::fromJson(Json::object());
    struct Row {
        const char* name;
        CanOrderInputs in;
        bool can;
    };
    // Members left out keep the defaults of CanOrderInputs, notably numbersAvailable = true. Each
    // row other than "idle" changes one member of that row, so a failure points at a single
    // condition.
    const Row rows[] = {
        {"before the journal was read", {.panelIdle = false}, false},
        {"idle", {.panelIdle = true}, true},
        {"while ordering", {.panelIdle = true, .ordering = true}, false},
        {"an order or failure in hand", {.panelIdle = true, .submissionHoldsOrderOrFailure = true}, false},
        {"no orderable slot", {.panelIdle = true, .numbers = noSlots}, false},
        {"slots", {.panelIdle = true, .numbers = twoSlots}, true},
        {"slots not stated", {.panelIdle = true, .numbers = unstated}, true},
        {"provisioning off", {.panelIdle = true, .numbersAvailable = false}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(canOrderNumber(row.in), row.can) << row.name;
    }
    EXPECT_TRUE(orderBlockedByDocuments(true, QStringLiteral("pending-approval")));
    EXPECT_FALSE(orderBlockedByDocuments(true, QStringLiteral("approved")));
    // The status does not matter when no documents are required.
    EXPECT_FALSE(orderBlockedByDocuments(false, QString()));
}

TEST(SelectNumberRulesTest, RefusalSentences) {
    // The request only fills the constructor of NumberOrderRejected; the sentences depend on the
    // code, the reason and the slot time.
    const NumberOrderRequest r(QStringLiteral("https://api.example.com/api/v1"), 1,
                               QStringLiteral("+15550100123"),
                               QStringLiteral("018f3c2a-7b4d-7a1e-9f00-123456789abc"), QStringLiteral("u1"));
    struct Row {
        const char* code;
        std::optional<QString> reason;
        QString text;
    };
    // "funds_reserved" appears twice because its reason decides the sentence: busy for a
    // concurrency limit, the general refusal for held credits. A code without a branch, such as
    // "insufficient_credits", also gets the general one.
    const Row rows[] = {
        {"did_limit_reached", std::nullopt, english().selectNumberScreenErrorNumberLimit()},
        {"did_slot_cooldown", std::nullopt, english().numberRentalSlotRule()},
        {"funds_reserved", QStringLiteral("concurrency_limit"), english().prepaidBusy()},
        {"funds_reserved", QStringLiteral("credits_held"), english().numberOrderRejected()},
        {"insufficient_credits", std::nullopt, english().numberOrderRejected()},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(numberOrderRejectedMessage(english(), NumberOrderRejected(r, QString::fromLatin1(row.code),
                                                                            row.reason, std::nullopt)),
                  row.text)
            << row.code;
    }
    // make_exception_ptr wraps the failure without a throw here; the functions under test rethrow
    // it themselves.
    const auto httpFailure = [](int status, const Json& body) {
        http::Response response;
        response.statusCode = status;
        response.body = body;
        return std::make_exception_ptr(http::HttpFailure(
            http::Request{}, response, http::FailureKind::BadResponse, QStringLiteral("refused")));
    };
    // Every code of an HTTP refusal that has a sentence of its own; others have none.
    const struct {
        Json body;
        std::optional<QString> text;
    } http[] = {
        {{{"code", "REGULATORY_REQUIREMENTS_NOT_MET"}}, english().selectNumberScreenErrorDocsRequired()},
        {{{"code", "TOLL_FREE_NOT_SUPPORTED"}}, QStringLiteral("Toll-free numbers aren’t supported.")},
        {{{"code", "UNSUPPORTED_COUNTRY"}}, english().selectNumberScreenErrorUnsupportedCountry()},
        {{{"code", "REGULATORY_CHECK_FAILED"}}, english().selectNumberScreenErrorRegulatoryCheckFailed()},
        {{{"code", "REGULATORY_APPROVAL_PENDING"}}, english().selectNumberScreenErrorApprovalPending()},
        {{{"code", "MONTHLY_ATTEMPT_LIMIT"}}, english().selectNumberScreenErrorMonthlyAttemptLimit()},
        {{{"code", "DID_LIMIT_REACHED"}}, english().selectNumberScreenErrorNumberLimit()},
        {{{"code", "did_slot_cooldown"}}, english().numberRentalSlotRule()},
        {{{"code", "did_slot_cooldown"}, {"did_next_slot_available_at", 1767000000}},
         english().numberRentalSlotRule()},
        {{{"code", "toll_free_not_supported"}}, std::nullopt},
        {{{"code", "SOMETHING_ELSE"}}, std::nullopt},
        {{{"code", 7}}, std::nullopt},
        {Json::array({"TOLL_FREE_NOT_SUPPORTED"}), std::nullopt},
    };
    // The status is 400 here and 403 further down, and neither is read: the body alone decides.
    // The last rows cover a slot time given as a number, a code in the wrong letter case, an
    // unknown code, a numeric code and a body that is an array.
    for (const auto& row : http) {
        EXPECT_EQ(localizedOrderError(httpFailure(400, row.body), nullptr), row.text) << row.body.dump();
    }
    // A cooldown names the next free slot when the refusal gives its time.
    const QString nextSlot = english().numberRentalNextSlot(QString());
    // Guards the checks below: an empty prefix would make startsWith true for any text.
    ASSERT_TRUE(nextSlot.startsWith(QStringLiteral("Next slot available")));
    const std::optional<QString> httpCooldown =
        localizedOrderError(httpFailure(403, {{"code", "did_slot_cooldown"},
                                              {"did_next_slot_available_at", "2026-02-01T09:00:00Z"}}),
                            nullptr);
    // Asserted, not expected, because the next line reads through the optional.
    ASSERT_TRUE(httpCooldown.has_value());
    EXPECT_TRUE(httpCooldown->startsWith(nextSlot.trimmed())) << httpCooldown->toStdString();
    // The same moment as in the HTTP case: 1769936400 seconds is 2026-02-01T09:00:00Z. Here it
    // arrives as a parsed QDateTime instead of text.
    const std::optional<QString> rejectedCooldown =
        localizedOrderError(std::make_exception_ptr(NumberOrderRejected(
                                r, QStringLiteral("did_slot_cooldown"), std::nullopt,
                                QDateTime::fromSecsSinceEpoch(1769936400, QTimeZone::utc()))),
                            nullptr);
    ASSERT_TRUE(rejectedCooldown.has_value());
    EXPECT_TRUE(rejectedCooldown->startsWith(nextSlot.trimmed())) << rejectedCooldown->toStdString();
    // Without a time, a rejection gives the same sentence as an HTTP cooldown without one.
    EXPECT_EQ(localizedOrderError(std::make_exception_ptr(NumberOrderRejected(
                                      r, QStringLiteral("did_slot_cooldown"), std::nullopt, std::nullopt)),
                                  nullptr),
              english().numberRentalSlotRule());
    // A rejection that is not a cooldown takes its sentence from numberOrderRejectedMessage, so
    // the reason still counts on this path.
    EXPECT_EQ(localizedOrderError(std::make_exception_ptr(
                                      NumberOrderRejected(r, QStringLiteral("funds_reserved"),
                                                          QStringLiteral("concurrency_limit"), std::nullopt)),
                                  nullptr),
              english().prepaidBusy());
    EXPECT_EQ(orderErrorCode(httpFailure(403, {{"code", "did_slot_cooldown"}})),
              QStringLiteral("did_slot_cooldown"));
    // An unrelated exception must end as no sentence and must not escape to the caller.
    EXPECT_EQ(localizedOrderError(std::make_exception_ptr(std::runtime_error("x")), nullptr), std::nullopt);
}

TEST(SelectNumberRulesTest, ConfirmationCountsSlotsAsOpened) {
    // Numbers that are not loaded count as 0 slots, and the sentence then names no count.
    EXPECT_EQ(orderConfirmSlotsText(english(), std::nullopt),
              QStringLiteral("This uses one of your number slots."));
    // One slot has a wording of its own; from two on the count is spelled out, as the next check
    // shows.
    EXPECT_EQ(orderConfirmSlotsText(english(), RegisteredNumbersData::fromJson({{"did_orderable_slots", 1}})),
              QStringLiteral("This uses your last number slot."));
    EXPECT_EQ(orderConfirmSlotsText(english(), RegisteredNumbersData::fromJson({{"did_orderable_slots", 2}})),
              QStringLiteral("This uses 1 of your 2 remaining number slots."));
}

TEST(SelectNumberRulesTest, WhereAFinishedOrderLeads) {
    // Only needed to build the results below; the step depends on the result's status, the numbers
    // and the profile.
    const NumberOrderRequest r(QStringLiteral("https://api.example.com/api/v1"), 1,
                               QStringLiteral("+15550100123"),
                               QStringLiteral("018f3c2a-7b4d-7a1e-9f00-123456789abc"), QStringLiteral("u1"));
    const NumberOrderResult acquired{r,         QStringLiteral("p"), QStringLiteral("acquired"),
                                     QString(), QDateTime(),         {}};
    // Differs from the acquired result in its status alone, so the first row shows that the status
    // decides.
    NumberOrderResult failed = acquired;
    failed.status = QStringLiteral("failed");
    // Verified in both states, which makes the number eligible as an outbound caller ID without
    // being a rental.
    const Json callerId = {{"number", "+15550101"}, {"status", "verified"}, {"outbound_status", "verified"}};
    // Built on the caller ID, so this rental also passes the voice step and can lead back even
    // with a fresh profile.
    Json rental = callerId;
    rental["is_purchased_did"] = true;
    const auto numbers = [](Json list) {
        return RegisteredNumbersData::fromJson({{"registered_numbers", list}});
    };
    BasicProfile fresh;
    BasicProfile voiceDone;
    voiceDone.voiceRecognitionOnboardingCompleted = true;
    // Stacked on voiceDone: both onboardings are completed here, only the voice one there, and
    // neither in fresh.
    BasicProfile allDone = voiceDone;
    allDone.voicemailOnboardingCompleted = true;
    struct Row {
        const char* name;
        NumberOrderResult result;
        std::optional<RegisteredNumbersData> numbers;
        std::optional<BasicProfile> profile;
        OrderFinishedStep step;
    };
    // Take "voicemail next": the caller ID passes the voice step, there is no rental and voicemail
    // is not done, so the step is voicemail. In the last row there is no caller ID, and the
    // completed voice onboarding passes that step instead.
    const Row rows[] = {
        {"failed", failed, std::nullopt, std::nullopt, OrderFinishedStep::stay},
        {"nothing loaded", acquired, std::nullopt, std::nullopt, OrderFinishedStep::voiceRecognition},
        {"first caller id", acquired, numbers(Json::array()), fresh, OrderFinishedStep::voiceRecognition},
        {"had a rental", acquired, numbers({rental}), fresh, OrderFinishedStep::back},
        {"voicemail done", acquired, numbers({callerId}), allDone, OrderFinishedStep::back},
        {"voicemail next", acquired, numbers({callerId}), voiceDone, OrderFinishedStep::voicemail},
        {"no caller id, voice done", acquired, numbers(Json::array()), voiceDone,
         OrderFinishedStep::voicemail},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(orderFinishedStep(row.result, row.numbers, row.profile), row.step) << row.name;
    }
}

TEST(SelectNumberRulesTest, HeldNumbersOfferedBack) {
    // The country code is in lower case on purpose of the display check at the end, which expects
    // "AU". With neither a retention nor a schedule, this base number is not offered back.
    const auto rented = [](const std::string& purchaseId) {
        return Json{{"number", "+61255501234"}, {"phone_e164", "+61255501234"}, {"country_code", "au"},
                    {"status", "verified"},     {"is_purchased_did", true},     {"purchase_id", purchaseId}};
    };
    const Json restorable = {{"state", "reserved"}, {"can_restore", true}, {"generation", "g1"}};
    Json retained = rented("p1");
    retained["rental_retention"] = restorable;
    // Differs from retained only in caller eligibility: the number stays listed, but its offer no
    // longer reads as keep.
    Json notCaller = retained;
    notCaller["prepaid_caller_eligible"] = false;
    // Has no retention and is no prepaid caller, so both its listing and its keep wording can come
    // only from the release schedule.
    Json keepable = rented("p1");
    keepable["prepaid_caller_eligible"] = false;
    keepable["release_schedule"] = {{"purchase_id", "p1"},
                                    {"phone_e164", "+61255501234"},
                                    {"status", "scheduled"},
                                    {"can_keep", true},
                                    {"generation", "g2"},
                                    {"preview_version", "v1"},
                                    {"release_at", "2026-03-01T00:00:00Z"},
                                    {"slot_reusable_at", "2026-03-31T00:00:00Z"}};
    // can_keep is still true here; what rules the number out is that its release is not actually
    // scheduled.
    Json preview = keepable;
    preview["release_schedule"].erase("generation");
    preview["release_schedule"]["status"] = "available";
    // can_restore is true, so only the retention state can keep this number off the list.
    Json awaiting = rented("p1");
    awaiting["rental_retention"] = {
        {"state", "awaiting_activation"}, {"can_restore", true}, {"generation", "g1"}};
    // This number and the next two each change one field of retained, so each shows that a
    // restorable retention is not enough by itself.
    Json lapsed = retained;
    lapsed["status"] = "released";
    Json releasing = retained;
    releasing["release_status"] = "draining";
    Json personal = retained;
    personal["is_purchased_did"] = false;
    // The retention is valid, which leaves the space in the purchase id as the only reason to
    // refuse it.
    Json badId = rented("p 1");
    badId["rental_retention"] = restorable;
    // Neither way in is open: the retention cannot be restored and there is no release schedule to
    // keep.
    Json fixedRetention = rented("p1");
    fixedRetention["rental_retention"] = {
        {"state", "scheduled"}, {"can_restore", false}, {"generation", "g1"}};
    struct Row {
        const char* name;
        Json number;
        bool listed;
        bool keep;
    };
    const Row rows[] = {
        {"retained, may call out", retained, true, true},
        {"retained, not a prepaid caller", notCaller, true, false},
        {"scheduled release that can be kept", keepable, true, true},
        {"release only previewed", preview, false, false},
        {"reserved until a paid rental starts", awaiting, false, false},
        {"released", lapsed, false, false},
        {"releasing", releasing, false, false},
        {"personal number", personal, false, false},
        {"purchase id with a space", badId, false, false},
        {"retention that cannot be restored", fixedRetention, false, false},
    };
    for (const Row& row : rows) {
        const RegisteredNumbersData numbers =
            RegisteredNumbersData::fromJson({{"registered_numbers", {rented("p0"), row.number}}});
        // Each input also holds the plain rental "p0", which must never be listed. A listed row
        // therefore gives exactly one entry, not two.
        const std::vector<ProfileRegisteredNumber> held = restorableHeldNumbers(numbers);
        // Stops the test before front() could be called on an empty list.
        ASSERT_EQ(held.size(), row.listed ? 1u : 0u) << row.name;
        if (row.listed) {
            EXPECT_EQ(heldNumberOffersKeep(held.front()), row.keep) << row.name;
        }
    }
    // The number's own country formats it; the text runs left to right in any layout.
    testing::run(PhoneNumberService::init());
    const ProfileRegisteredNumber shown = ProfileRegisteredNumber::fromJson(retained);
    // The expected text comes from the same service, so this pins the E.164 source, the
    // upper-cased region and the isolation, not the exact spacing.
    EXPECT_EQ(heldNumberDisplay(shown), PhoneNumberService::ltrIsolate(PhoneNumberService::formatForDisplay(
                                            QStringLiteral("+61255501234"), QStringLiteral("AU"))));
    // Without an E.164 form the display falls back to the raw number, here a national one that
    // cannot be read without a region.
    Json raw = retained;
    raw.erase("phone_e164");
    raw["number"] = "0255501234";
    const QString national = heldNumberDisplay(ProfileRegisteredNumber::fromJson(raw));
    EXPECT_EQ(national, PhoneNumberService::ltrIsolate(PhoneNumberService::formatForDisplay(
                            QStringLiteral("0255501234"), QStringLiteral("AU"))));
    // Without this check, the comparison above would also pass if the region had no effect on the
    // result.
    EXPECT_NE(national, PhoneNumberService::ltrIsolate(PhoneNumberService::formatForDisplay(
                            QStringLiteral("0255501234"), QStringLiteral("US"))))
        << "the region decides the national form";
}

} // namespace
} // namespace velquin
