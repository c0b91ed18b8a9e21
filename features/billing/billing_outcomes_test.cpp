/*
 * Checks the pure text side of billing: which sentence and tone a plan change, an attempt state, a
 * refusal or a failed checkout yields, plus plan names, element identifiers and money formats.
 * Each test calls the function directly with hand-built input, so no server, widget or provider is
 * involved. An empty optional is a result in its own right here, meaning that there is nothing to
 * tell the user. English expectations are mostly spelled out, while those for German text are read
 * back from the localization object, so they prove which entry was chosen and not how it is
 * worded.
 */
#include "features/billing/billing_outcomes.h"

#include "core/api/http_types.h"
#include "core/i18n/billing_formats.h"
#include "l10n/app_localizations.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velquin {
namespace {

const AppLocalizationsEn en;
const AppLocalizationsDe de;

// Noon by default, so the instant falls on the same calendar day in zones from UTC-12 up to, but
// not including, UTC+12.
Instant utc(int y, int m, int d, int h = 12) {
    return Instant::fromDateTime(QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone::utc()));
}

// Builds the error a checkout call would hand over. An empty status leaves the failure without a
// response and ignores the body. The failure kind and text stay the same throughout, so only
// status and body can make two results differ.
std::exception_ptr httpFailure(std::optional<int> status, Json body) {
    std::optional<http::Response> response;
    if (status) {
        http::Response r;
        r.statusCode = *status;
        r.body = std::move(body);
        response = r;
    }
    return std::make_exception_ptr(http::HttpFailure(
        http::Request{}, response, http::FailureKind::BadResponse, QStringLiteral("refused")));
}

// Cadence outranks the plan name, and the plan name outranks the general sentence. The date only
// completes the first two forms; when it is missing, "at the end of your billing period" takes its
// place.
TEST(BillingOutcomesTest, ScheduledChangesByCadenceThenPlanName) {
    const auto july = utc(2024, 7, 1);
    // The date comes from the production formatter, so the rows pin the sentence around it and not
    // the date format.
    const QString date = formatBillingDate(july, QStringLiteral("en"));
    struct Row {
        std::optional<Instant> at;
        ScheduledChangeWording wording;
        QString expected;
    };
    // The first row has both a cadence and a name: yearly with "Pro" gives "Switching to yearly
    // billing" and drops "Pro". With empty wording the date is dropped too, so the rows with July
    // and without a date expect the same text.
    const Row rows[] = {
        {std::nullopt,
         {BillingCadence::yearly, QStringLiteral("Pro")},
         QStringLiteral("Switching to yearly billing at the end of your billing period.")},
        {july,
         {BillingCadence::monthly, std::nullopt},
         QStringLiteral("Switching to monthly billing on %1.").arg(date)},
        {july, {}, QStringLiteral("Your plan changes at renewal.")},
        {std::nullopt, {}, QStringLiteral("Your plan changes at renewal.")},
        {july, {std::nullopt, QStringLiteral("Plus")}, QStringLiteral("Switching to Plus on %1.").arg(date)},
        {std::nullopt,
         {std::nullopt, QStringLiteral("Plus")},
         QStringLiteral("Switching to Plus at the end of your billing period.")},
    };
    for (const Row& row : rows) {
        const auto message =
            changeResultMessage(ChangeScheduled{std::nullopt, row.at}, en, QStringLiteral("en"), row.wording);
        // Ends the test here if there is no message, because the next line dereferences it.
        ASSERT_TRUE(message);
        EXPECT_EQ(*message, (OutcomeMessage{row.expected, OutcomeTone::success}));
    }
    // Checkout and pending confirmation are not final results, so they produce no message at all,
    // which differs from a message with empty text.
    EXPECT_EQ(changeResultMessage(ChangeCheckout{}, en, QStringLiteral("en")), std::nullopt);
    EXPECT_EQ(changeResultMessage(ChangePendingConfirmation{}, en, QStringLiteral("en")), std::nullopt);
    EXPECT_EQ(changeResultMessage(ChangeUnrecognized{QStringLiteral("x")}, en, QStringLiteral("en"))->tone,
              OutcomeTone::error);
    EXPECT_EQ(changeResultMessage(ChangeApplied{}, de, QStringLiteral("de"))->text, de.planChangeApplied());
    EXPECT_EQ((OutcomeMessage{QStringLiteral("Plan changed"), OutcomeTone::success}).toString(),
              QStringLiteral("OutcomeMessage(OutcomeTone.success: Plan changed)"));
}

// Failed, retired and applied are end states and speak to the user. The states still waiting for
// something, and no state at all, stay silent.
TEST(BillingOutcomesTest, AttemptStates) {
    EXPECT_EQ(attemptStateMessage(ChangeAttemptState::failed, en, QStringLiteral("en"), std::nullopt),
              (OutcomeMessage{QStringLiteral("Your plan didn’t change. Try again."), OutcomeTone::error}));
    EXPECT_EQ(attemptStateMessage(ChangeAttemptState::retired, en, QStringLiteral("en"), std::nullopt)->tone,
              OutcomeTone::error);
    EXPECT_EQ(attemptStateMessage(ChangeAttemptState::applied, en, QStringLiteral("en"), std::nullopt)->text,
              QStringLiteral("Plan changed"));
    // Each value is wrapped in an optional because a braced list needs one element type, and the
    // last entry is the empty one.
    for (const auto state :
         {std::optional(ChangeAttemptState::pendingConfirmation),
          std::optional(ChangeAttemptState::pendingPayment),
          std::optional(ChangeAttemptState::awaitingPrecondition), std::optional<ChangeAttemptState>()}) {
        EXPECT_EQ(attemptStateMessage(state, en, QStringLiteral("en"), std::nullopt), std::nullopt);
    }
}

// A refusal's sentence depends on its status as well as its code. A pair that isn't recognised
// falls back to the general "Couldn’t change your plan" sentence with the error tone.
TEST(BillingOutcomesTest, RefusalsByTheirCode) {
    const QString failed = QStringLiteral("Couldn’t change your plan. Try again.");
    struct Row {
        int status;
        const char* code;
        QString expected;
        OutcomeTone tone;
    };
    // The two preview_expired rows show why the status matters: with 400 the code is ignored and
    // the general error appears, with 409 the user is asked to check the new details. That row and
    // subscription_changed use the info tone, since the user only has to look again.
    const Row rows[] = {
        {409, "interval_change_would_clip", QStringLiteral("This change is available at renewal only."),
         OutcomeTone::error},
        {402, "credits_paced", failed, OutcomeTone::error},
        {503, "retry", failed, OutcomeTone::error},
        {409, "", failed, OutcomeTone::error},
        {400, "preview_expired", failed, OutcomeTone::error},
        {409, "preview_expired", QStringLiteral("The price or credits changed. Check the new details."),
         OutcomeTone::info},
        {409, "subscription_changed", QStringLiteral("Your plan changed. Check the updated options."),
         OutcomeTone::info},
        {409, "plan_change_settling",
         QStringLiteral("Your last plan change is still being applied. Try again in a few minutes."),
         OutcomeTone::error},
        {429, "billing_rate_limited", QStringLiteral("Too many billing requests. Try again shortly."),
         OutcomeTone::error},
        {403, "managed_on_other_platform",
         QStringLiteral("You subscribed on another platform. Change or cancel your plan there."),
         OutcomeTone::error},
    };
    for (const Row& row : rows) {
        const auto refusal = PlanChangeApiException::fromResponse(row.status, Json{{"code", row.code}});
        // Streaming the code names the failing row, which a loop over a table would otherwise
        // hide.
        EXPECT_EQ(planChangeErrorMessage(refusal, en), (OutcomeMessage{row.expected, row.tone})) << row.code;
    }
    // The same code reads differently here than in the table above: this function explains why a
    // change is unavailable, the other one reports that an attempted change was refused.
    EXPECT_EQ(
        planChangeReasonMessage(QStringLiteral("interval_change_would_clip"), en),
        QStringLiteral("You’ve used too many credits this cycle to switch now. You can switch at renewal."));
    // A reason code the client doesn't know still yields a sentence, so a new server code never
    // leaves the explanation blank.
    EXPECT_EQ(planChangeReasonMessage(QStringLiteral("brand_new"), en),
              QStringLiteral("This change isn’t available right now."));
    EXPECT_EQ(planChangeReasonMessage(QStringLiteral("overlapping_plans"), de),
              de.overlapPlanChangeUnavailable());
}

// The already-paid case needs status 409 together with its code. The same body under 400 gives
// neither a message nor a true result, so both functions must apply the same test.
TEST(BillingOutcomesTest, CheckoutRefusals) {
    EXPECT_EQ(checkoutRefusalMessage(httpFailure(409, {{"code", "checkout_already_paid"}}), en)->tone,
              OutcomeTone::info);
    EXPECT_TRUE(isCheckoutAlreadyPaid(httpFailure(409, {{"code", "checkout_already_paid"}})));
    EXPECT_EQ(checkoutRefusalMessage(httpFailure(400, {{"code", "checkout_already_paid"}}), en),
              std::nullopt);
    EXPECT_FALSE(isCheckoutAlreadyPaid(httpFailure(400, {{"code", "checkout_already_paid"}})));
    // A failure without a response and an exception of an unrelated type must both come back as no
    // message, without the exception escaping from the lookup.
    EXPECT_EQ(checkoutRefusalMessage(httpFailure(std::nullopt, nullptr), en), std::nullopt);
    EXPECT_EQ(checkoutRefusalMessage(std::make_exception_ptr(std::runtime_error("x")), en), std::nullopt);
    EXPECT_EQ(checkoutRefusalMessage(httpFailure(403, {{"code", "sandbox_purchase_not_allowed"}}), en)->tone,
              OutcomeTone::error);
}

TEST(BillingOutcomesTest, PlanNames) {
    struct Row {
        std::optional<QString> id;
        // Shares its name with the English localization but is only reached as row.en, so the
        // plain en in the loop below is still the localization object.
        QString en;
    };
    // Identifiers are trimmed and matched without regard to case, so " PRO_MAX " becomes "Pro
    // Max". A bare phone_rental counts as one number and a numeric suffix gives the count, as in
    // phone_rental_3. A suffix that isn't a number, an empty string and a missing id all end at
    // "Subscription".
    const Row rows[] = {
        {QStringLiteral(" PRO_MAX "), QStringLiteral("Pro Max")},
        {QStringLiteral("phone_rental"), QStringLiteral("1 Velquin number")},
        {QStringLiteral("phone_rental_3"), QStringLiteral("3 Velquin numbers")},
        {QStringLiteral("phone_rental_x"), QStringLiteral("Subscription")},
        {QString(), QStringLiteral("Subscription")},
        {std::nullopt, QStringLiteral("Subscription")},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(planDisplayName(en, row.id), row.en);
    }
    EXPECT_EQ(planDisplayName(de, QStringLiteral("phone_rental_3")), de.profilePhoneRentalPlanTitle(3));
}

// Parts are lower-cased and each unsupported character becomes an underscore, so "Pro Max" turns
// into pro_max. Dots separate the parts of an identifier.
TEST(BillingOutcomesTest, IdentifiersNormaliseTheirParts) {
    EXPECT_EQ(BillingIds::planCard(QStringLiteral("Pro Max"), QStringLiteral("Yearly")),
              QStringLiteral("billing.plan.pro_max.yearly"));
    // An empty part becomes a single underscore, which keeps the identifier from having two dots
    // in a row.
    EXPECT_EQ(BillingIds::planCard(QString(), QStringLiteral("monthly")),
              QStringLiteral("billing.plan._.monthly"));
    EXPECT_EQ(BillingIds::planCard(QStringLiteral("plüs"), QStringLiteral("monthly")),
              QStringLiteral("billing.plan.pl_s.monthly"));
    // This emoji lies outside the basic plane and takes two UTF-16 units, hence two underscores,
    // while the "ü" above is one unit and gives one.
    EXPECT_EQ(BillingIds::part(QStringLiteral("a\U0001F600b")), QStringLiteral("a__b"))
        << "one per UTF-16 unit";
    EXPECT_EQ(
        BillingIds::planButton(QStringLiteral("pro"), QStringLiteral("monthly"), PlanCardAction::upgradeNow),
        QStringLiteral("billing.plan.pro.monthly.action.upgrade_now"));
    EXPECT_EQ(BillingIds::planReason(QStringLiteral("pro"), QStringLiteral("monthly"), QStringLiteral("x y")),
              QStringLiteral("billing.plan.pro.monthly.reason.x_y"));
    EXPECT_EQ(BillingIds::overlappingPlan(QStringLiteral("Row"), true),
              QStringLiteral("billing.number_plan.overlapping_plans.row"));
    EXPECT_EQ(BillingIds::sheetRefusal(QStringLiteral("retry")),
              QStringLiteral("billing.change_sheet.refusal.retry"));
}

TEST(BillingFormatsTest, AmountsCountsAndCredits) {
    struct Row {
        qint64 minor;
        const char* currency;
        const char* tag;
        QString expected;
    };
    // The number of decimals follows the currency: 1250 minor units of USD are $12.50, but 500 of
    // JPY are ¥500 because the yen has no minor unit. The currency code may carry spaces or lower
    // case, and the unknown tag "xx" formats as English does. The German row expects a no-break
    // space before the euro sign, and the Japanese row the full-width yen sign.
    const Row rows[] = {
        {1250, "usd", "en", QStringLiteral("$12.50")},
        {500, "JPY", "en", QStringLiteral("¥500")},
        {1250, " usd ", "xx", QStringLiteral("$12.50")},
        {123456, "EUR", "de", QStringLiteral("1.234,56\u00a0€")},
        {500, "JPY", "ja", QStringLiteral("￥500")},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(formatMinorAmount(row.minor, QString::fromUtf8(row.currency), QString::fromLatin1(row.tag)),
                  row.expected)
            << row.currency << " " << row.tag;
    }
    const QString arabic = formatMinorAmount(1250, QStringLiteral("USD"), QStringLiteral("ar"));
    // Either decimal separator passes, but the digits must be Latin ones; Arabic-Indic digits
    // would match neither string.
    EXPECT_TRUE(arabic.contains(QStringLiteral("12.50")) || arabic.contains(QStringLiteral("12,50")))
        << arabic.toStdString() << ": Latin digits";
    // The Latin symbol is isolated in the right-to-left amount, so it reads "US$", never "$US".
    EXPECT_TRUE(arabic.contains(QStringLiteral("\u2066US$\u2069"))) << arabic.toStdString();
    // The isolate marks U+2066 and U+2069 must also wrap a symbol that mixes letters and a sign,
    // and a currency without decimals.
    EXPECT_TRUE(formatMinorAmount(100000, QStringLiteral("JPY"), QStringLiteral("ar"))
                    .contains(QStringLiteral("\u2066JP¥\u2069")));
    EXPECT_EQ(formatMinorAmount(1250, QStringLiteral("CAD"), QStringLiteral("en")),
              QStringLiteral("CA$12.50"))
        << "left-to-right amounts stay as ICU gives them";

    EXPECT_EQ(formatGroupedCount(1234567, QStringLiteral("en")), QStringLiteral("1,234,567"));
    EXPECT_EQ(formatGroupedCount(1234567, QStringLiteral("de")), QStringLiteral("1.234.567"));
    // One credit takes the singular, and 1200 takes the plural with the count grouped, so both
    // rules apply within one sentence.
    EXPECT_EQ(formatCreditAmount(en, 1, QStringLiteral("en")), QStringLiteral("1 credit"));
    EXPECT_EQ(formatCreditAmount(en, 1200, QStringLiteral("en")), QStringLiteral("1,200 credits"));
}

// The date inside a credit sentence must be exactly what formatBillingMoment gives for the same
// language. Without a moment a separate sentence is chosen, so no gap is left where the date would
// stand.
TEST(BillingFormatsTest, CreditSentencesDateWithTheBillingMoment) {
    const Instant at = utc(2024, 3, 5, 15);
    const QString moment = formatBillingMoment(at, QStringLiteral("en"));
    EXPECT_TRUE(moment.startsWith(QStringLiteral("Mar 5, 2024"))) << moment.toStdString();
    // 5 March 2024 is a Tuesday, so this would catch a format that spells out the weekday.
    EXPECT_FALSE(moment.contains(QStringLiteral("Tuesday"))) << "no weekday";
    EXPECT_EQ(creditPaceAdmissionText(at, en, QStringLiteral("en")), en.planChangePaceAdmission(moment));
    EXPECT_EQ(creditPaceAdmissionText(std::nullopt, en, QStringLiteral("en")),
              en.planChangePaceAdmissionNoTime());
    EXPECT_EQ(unpaidUsageLimitText(at, de, QStringLiteral("de")),
              de.prepaidUnpaidUsageLimitUntil(formatBillingMoment(at, QStringLiteral("de"))));
    EXPECT_EQ(unpaidUsageLimitText(std::nullopt, en, QStringLiteral("en")), en.prepaidUnpaidUsageLimit());
}

} // namespace
} // namespace velquin
