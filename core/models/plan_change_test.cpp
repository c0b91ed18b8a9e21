/*
 * Pins how the plan-change records read service JSON, what they derive from it and the exact text
 * they write back. Most tests feed literal JSON to a reader, check the fields or a derived answer
 * such as the effective action, and some then dump the record to compare its bytes, so key order
 * and omitted keys count as much as values. Small tables of rows cover the helpers for dates,
 * links and rental counts. The tests share only the date helper below and no state, so they can
 * run in any order.
 */
#include "core/models/change_result.h"
#include "core/models/plan_change.h"
#include "core/utils/format_exception.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Builds the expected instants directly in UTC, so no result depends on the machine's own time
// zone. Parts left out are zero: utc(2024, 5, 1, 12) is noon exactly.
Instant utc(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
    return Instant::fromDateTime(QDateTime(QDate(y, m, d), QTime(h, min, s, ms), QTimeZone::utc()));
}

TEST(PlanChangeModelsTest, BillingDatesWriteAsUtcWithTheFractionOnlyWhenThere) {
    struct Row {
        Instant instant;
        QString expected;
    };
    // Berlin is on summer time, two hours ahead of UTC, on this date, so 14:00 there must be
    // written as 12:00 with a Z. The zone has to be known to Qt's time zone data.
    const QDateTime berlin(QDate(2024, 5, 1), QTime(14, 0), QTimeZone("Europe/Berlin"));
    // The fraction loses its trailing zeros, so 500 ms becomes ".5", and disappears when it is
    // zero. Year 5 is padded to four digits.
    const Row rows[] = {
        {utc(2024, 5, 1, 12, 0, 0, 500), QStringLiteral("2024-05-01T12:00:00.5Z")},
        {utc(2024, 5, 1, 12), QStringLiteral("2024-05-01T12:00:00Z")},
        {Instant::fromDateTime(berlin), QStringLiteral("2024-05-01T12:00:00Z")},
        {utc(5, 1, 2), QStringLiteral("0005-01-02T00:00:00Z")},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(formatBillingDateTime(row.instant), row.expected);
    }
}

// Matching is case-sensitive, and a value of another JSON type gives nullopt instead of throwing.
// Callers therefore see an unknown word and a mistyped value in the same way.
TEST(PlanChangeModelsTest, WireValuesMatchExactly) {
    EXPECT_EQ(fromWire<ChangeAction>(Json("upgrade_now")), ChangeAction::upgradeNow);
    EXPECT_EQ(fromWire<ChangeAction>(Json("Upgrade_Now")), std::nullopt);
    EXPECT_EQ(fromWire<ChangeAction>(Json("")), std::nullopt);
    EXPECT_EQ(fromWire<ChangeAction>(Json(3)), std::nullopt);
}

TEST(PlanChangeModelsTest, EffectiveActionOfAnOption) {
    struct Row {
        const char* json;
        ChangeAction expected;
    };
    // Availability and action are judged together. An explicit false overrides a valid action, and
    // an empty option has no action to offer, so both end as unavailable. The last row has no
    // "available" key and still yields its action, because absence counts as available.
    const Row rows[] = {
        {R"({"available":false,"action":"upgrade_now"})", ChangeAction::unavailable},
        {R"({})", ChangeAction::unavailable},
        {R"({"available":"TRUE","action":"schedule"})", ChangeAction::schedule},
        {R"({"action":"cancel"})", ChangeAction::cancel},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ChangeOption::fromJson(Json::parse(row.json)).effectiveAction(), row.expected) << row.json;
    }
}

TEST(PlanChangeModelsTest, PreviewNeedsAQuoteAndKeepsItsWarningTexts) {
    EXPECT_THROW(ChangePreview::fromJson(Json::object()), FormatException);
    EXPECT_THROW(ChangePreview::fromJson({{"quote_id", ""}}), FormatException);
    // EXPECT_THROW checks only the type, so the message needs a catch of its own. The number 7 is
    // not converted to a text id: it counts as missing, and ADD_FAILURE reports the case where
    // nothing is thrown.
    try {
        ChangePreview::fromJson({{"quote_id", 7}});
        ADD_FAILURE() << "a numeric quote id was accepted";
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Missing plan change quote"));
    }

    const ChangePreview preview = ChangePreview::fromJson(Json::parse(R"({
        "quote_id": "q1",
        "warnings": ["overuse_deduction", "brand_new_warning", "", 4],
        "affected_numbers": [
            {"purchase_id": "p1", "phone_e164": "+15550001", "coverage_ends_at": "2024-07-01T00:00:00Z"},
            {"purchase_id": "p2", "phone_e164": "+15550002"}
        ],
        "credits": {"estimated_available_after": "300", "estimated_top_up": 1.5,
                    "estimated_next_grant_at": "2024-07-01T00:00:00Z", "spill": 5}
    })"));
    // The empty text and the number 4 are dropped, while the unknown but well-formed text stays in
    // its place.
    EXPECT_EQ(preview.warnings,
              QStringList({QStringLiteral("overuse_deduction"), QStringLiteral("brand_new_warning")}));
    // The typed list is a filtered view: "brand_new_warning" has no enum member, so it is skipped
    // here although the raw list above still holds it.
    EXPECT_EQ(preview.knownWarnings(), std::vector<PreviewWarning>{PreviewWarning::overuseDeduction});
    // ASSERT stops the test here if the list is empty, since the next line indexes its first
    // element.
    ASSERT_EQ(preview.affectedNumbers.size(), 1u) << "a number without its coverage end is dropped";
    EXPECT_EQ(preview.affectedNumbers[0].purchaseId, QStringLiteral("p1"));

    ASSERT_TRUE(preview.credits);
    const ChangeCredits& credits = *preview.credits;
    // Keys are stored without their "estimated_" prefix. The text "300" is read as the integer
    // 300, 1.5 is left out because it is no whole number, and the grant date never enters this
    // list.
    EXPECT_EQ(credits.estimates,
              (std::vector<std::pair<QString, qint64>>{{QStringLiteral("available_after"), 300}}));
    EXPECT_TRUE(credits.isEstimate());
    EXPECT_EQ(credits.spill, 5);
    // Writing puts the prefix back and emits 300 as a number, even though it arrived as text. The
    // dropped 1.5 must not reappear.
    const OrderedJson written = credits.toJson();
    EXPECT_EQ(written.at("estimated_available_after"), 300);
    EXPECT_FALSE(written.contains("estimated_top_up"));

    const OrderedJson back = preview.toJson();
    EXPECT_EQ(back.at("warnings").dump(), R"(["overuse_deduction","brand_new_warning"])");
    // A plain amount such as spill does not make the credits an estimate.
    EXPECT_FALSE(ChangeCredits::fromJson({{"spill", 1}}).isEstimate());
}

TEST(PlanChangeModelsTest, RequestWritersKeepTheirOrderAndLeaveOutAbsentValues) {
    ChangePreviewRequest preview;
    preview.target = PlanTarget::fromJson(Json::parse(R"({"plan_id":"pro","cadence":"yearly"})"));
    preview.mode = PreviewMode::atRenewal;
    EXPECT_EQ(preview.toJson().dump(),
              R"({"target":{"plan_id":"pro","cadence":"yearly"},"mode":"at_renewal"})");
    preview.phoneCount = 3;
    // An engaged but empty list differs from nullopt: it tells the service to keep no number, so
    // the key must be written. In the dump above, where nothing was chosen, the key is missing.
    preview.keepNumbers = QStringList();
    EXPECT_EQ(
        preview.toJson().dump(),
        R"({"target":{"plan_id":"pro","cadence":"yearly"},"mode":"at_renewal","phone_count":3,"keep_numbers":[]})")
        << "an empty choice is sent as []";

    EXPECT_EQ((ChangeConfirmRequest{QStringLiteral("q9"), std::nullopt}).toJson().dump(),
              R"({"quote_id":"q9"})");
    EXPECT_EQ(
        (ChangeConfirmRequest{QStringLiteral("q9"), QStringList{QStringLiteral("a"), QStringLiteral("b")}})
            .toJson()
            .dump(),
        R"({"quote_id":"q9","keep_numbers":["a","b"]})");
}

TEST(PlanChangeModelsTest, ResultsChooseTheirVariantByTheExactState) {
    const ChangeResult payment = changeResultFromJson(Json::parse(R"({
        "state": "payment_action_required", "attempt_id": "at1",
        "hosted_invoice_url": "https://invoice.stripe.com/i/1", "confirmation_client_secret": "pi_secret",
        "expires_at": "2024-05-01T12:00:00Z"})"),
                                                      PlanChangePlatform::web);
    ASSERT_TRUE(std::holds_alternative<ChangePaymentActionRequired>(payment));
    const auto& p = std::get<ChangePaymentActionRequired>(payment);
    EXPECT_EQ(p.attemptId, QStringLiteral("at1"));
    EXPECT_EQ(p.expiresAt, utc(2024, 5, 1, 12));
    EXPECT_EQ(
        toJson(payment).dump(),
        R"({"state":"payment_action_required","attempt_id":"at1","hosted_invoice_url":"https://invoice.stripe.com/i/1","confirmation_client_secret":"pi_secret","expires_at":"2024-05-01T12:00:00Z"})");

    // States are compared with their case, so "Applied" selects no known variant. The unrecognized
    // result carries the text along and writes it back unchanged.
    const ChangeResult capital = changeResultFromJson({{"state", "Applied"}}, PlanChangePlatform::web);
    ASSERT_TRUE(std::holds_alternative<ChangeUnrecognized>(capital));
    EXPECT_EQ(std::get<ChangeUnrecognized>(capital).state, QStringLiteral("Applied"));
    EXPECT_EQ(toJson(capital).dump(), R"({"state":"Applied"})");
    // Even without any state in the answer, the writer still emits the key.
    const ChangeResult none = changeResultFromJson(Json::object(), PlanChangePlatform::web);
    EXPECT_EQ(toJson(none).dump(), R"({"state":""})");

    // The precondition carries no "satisfied" value, and that must read as not satisfied.
    const ChangeResult required = changeResultFromJson(
        Json::parse(R"({"state":"precondition_required","preconditions":[{"kind":"store_auto_renew_off"}]})"),
        PlanChangePlatform::web);
    ASSERT_TRUE(std::holds_alternative<ChangePreconditionRequired>(required));
    EXPECT_FALSE(std::get<ChangePreconditionRequired>(required).preconditions[0].satisfied);
    EXPECT_FALSE(std::get<ChangePreconditionRequired>(required).allSatisfied());
    // With no preconditions there is nothing left to meet, so the empty list counts as satisfied.
    EXPECT_TRUE(ChangePreconditionRequired{}.allSatisfied());
}

TEST(PlanChangeModelsTest, CandidatesSkipEveryNumberThatCannotBeKept) {
    // Of these thirteen entries three survive. The purchased flag may be true or the text "True",
    // but not the number 1. "assignment_id" and "number" stand in when the usual keys are absent.
    // A releasing or released status, a filled release id, a queued release status or a releasing
    // retention each rule a number out, whereas p12's empty release id and "kept" state do not.
    const Json answer = Json::parse(R"({"registered_numbers": [
        {"is_purchased_did": true, "purchase_id": "p1", "phone_e164": "+1", "label": "Office"},
        {"is_purchased_did": "True", "assignment_id": "a2", "number": "+2"},
        {"is_purchased_did": 1, "purchase_id": "p3", "phone_e164": "+3"},
        {"is_purchased_did": true, "purchase_id": "p4", "phone_e164": "+4", "status": "releasing"},
        {"is_purchased_did": true, "purchase_id": "p5", "phone_e164": "+5", "status": "released"},
        {"is_purchased_did": true, "purchase_id": "p6", "phone_e164": "+6", "release_id": "r"},
        {"is_purchased_did": true, "purchase_id": "p7", "phone_e164": "+7", "release_status": "queued"},
        {"is_purchased_did": true, "purchase_id": "p8", "phone_e164": "+8", "rental_retention": {"state": "releasing"}},
        {"is_purchased_did": true, "purchase_id": "", "phone_e164": "+9"},
        {"is_purchased_did": true, "purchase_id": "p10", "phone_e164": ""},
        {"is_purchased_did": true, "purchase_id": "p1", "phone_e164": "+11"},
        {"is_purchased_did": true, "purchase_id": "p12", "phone_e164": "+12", "release_id": "",
         "rental_retention": {"state": "kept"}},
        "not a map"
    ]})");
    // The answer's order is kept, and for the repeated id p1 the first entry wins, so "+1" stays
    // and "+11" is dropped. A missing label becomes an empty text.
    const std::vector<NumberKeepCandidate> expected{
        {QStringLiteral("p1"), QStringLiteral("+1"), QStringLiteral("Office")},
        {QStringLiteral("a2"), QStringLiteral("+2"), QString()},
        {QStringLiteral("p12"), QStringLiteral("+12"), QString()},
    };
    EXPECT_EQ(NumberKeepCandidate::fromNumbersJson(answer), expected);
    // A wrong outer shape, or a list that is really a text, gives no candidates and no exception.
    EXPECT_TRUE(NumberKeepCandidate::fromNumbersJson(Json::array()).empty());
    EXPECT_TRUE(NumberKeepCandidate::fromNumbersJson({{"registered_numbers", "x"}}).empty());
}

TEST(PlanChangeModelsTest, TileCurrentFallsBackToTheSubscription) {
    // Both sources may be null. The plan then falls back to "free", and the optional fields stay
    // unset so that callers can tell unknown from false.
    const PlanTileCurrent none = PlanTileCurrent::of(nullptr, nullptr);
    EXPECT_EQ(none.planId, QStringLiteral("free"));
    EXPECT_EQ(none.cadence, std::nullopt);
    EXPECT_EQ(none.provider, std::nullopt);
    EXPECT_EQ(none.manageable, std::nullopt);
    EXPECT_EQ(none.pendingTarget, std::nullopt);

    // Both ids arrive capitalized and must come out in lower case, the pending one included.
    const ProfileSubscription subscription =
        ProfileSubscription::fromJson({{"plan_id", "Pro"}, {"pending_plan_id", "Starter"}});
    const PlanTileCurrent fromSubscription = PlanTileCurrent::of(nullptr, &subscription);
    EXPECT_EQ(fromSubscription.planId, QStringLiteral("pro"));
    ASSERT_TRUE(fromSubscription.pendingTarget);
    EXPECT_EQ(fromSubscription.pendingTarget->planId, QStringLiteral("starter"));

    const ChangeOptions options = ChangeOptions::fromJson(
        Json::parse(
            R"({"current":{"plan_id":"PLUS","cadence":"yearly","provider":"stripe","manageable_here":false}})"),
        PlanChangePlatform::web);
    // The subscription is passed as well, yet "plus" wins over its "Pro": the options' current
    // plan takes precedence. The false for manageable is a real answer, distinct from nullopt.
    const PlanTileCurrent fromOptions = PlanTileCurrent::of(&options, &subscription);
    EXPECT_EQ(fromOptions.planId, QStringLiteral("plus"));
    EXPECT_EQ(fromOptions.cadence, BillingCadence::yearly);
    EXPECT_EQ(fromOptions.provider, BillingProvider::stripe);
    EXPECT_EQ(fromOptions.manageable, false);
}

TEST(PlanChangeModelsTest, StripeLinksByTheirHost) {
    struct Row {
        std::optional<QString> link;
        bool expected;
    };
    // The host must be stripe.com itself or end in it after a dot: "a.b.stripe.com" passes,
    // "notstripe.com" lacks the dot, and in the fifth row the name stands at the front of a
    // different host. Surrounding spaces and letter case are ignored, and a link that cannot be
    // parsed or is absent gives false.
    const Row rows[] = {
        {QStringLiteral("https://stripe.com/x"), true},
        {QStringLiteral(" https://Checkout.STRIPE.com/c/1 "), true},
        {QStringLiteral("https://a.b.stripe.com"), true},
        {QStringLiteral("https://notstripe.com/x"), false},
        {QStringLiteral("https://stripe.com.evil.example/x"), false},
        {QStringLiteral("http://[::1"), false},
        {QString(), false},
        {std::nullopt, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(isStripeUrl(row.link), row.expected)
            << row.link.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(PlanChangeModelsTest, PhoneRentalCounts) {
    struct Row {
        const char* id;
        std::optional<qint64> expected;
    };
    // The bare id means one number, and a suffix gives the count, so " PHONE_RENTAL_3 " yields 3
    // after trimming and ignoring case. A suffix that is no number, or too large for qint64,
    // yields nothing instead of a clamped count.
    const Row rows[] = {
        {"phone_rental", 1},   {" PHONE_RENTAL_3 ", 3}, {"phone_rental_x", std::nullopt},
        {"pro", std::nullopt}, {"", std::nullopt},      {"phone_rental_99999999999999999999", std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(phoneRentalCountOf(QString::fromLatin1(row.id)), row.expected) << row.id;
    }
}

} // namespace
} // namespace velquin
