/*
 * Feeds hand-built JSON to the two offer readers and the checkout answer check, then runs the
 * endpoint client against scripted answers. The builders price and switchOffer give valid values
 * by default, so a case states just the part it breaks. The client tests look at both sides: what
 * the client makes of an answer and what it sent. Order matters in them, because scripted answers
 * are used up in turn and the request count carries over from one call to the next.
 */
#include "features/billing/stripe_switch_offer.h"

#include "core/utils/format_exception.h"
#include "features/billing/stripe_return_url.h"
#include "features/consents/screen_flow_test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::run;

// The arguments go in as given, without a check, so a test can build a price that breaks a rule.
Json price(const char* plan, const char* cadence, qint64 list, qint64 offer, const char* currency = "usd") {
    return {{"target_plan_id", plan},
            {"target_cadence", cadence},
            {"list_amount_minor", list},
            {"offer_amount_minor", offer},
            {"currency", currency}};
}

// The offer has to equal the list price less the rounded discount. 12 % of 2,000 is 240, leaving
// 1,760; 3 % of 19,900 is 597, leaving 19,303. The row with 17,512 takes 12 % off a year, a
// correct sum for the wrong cadence. A list price of 0 satisfies the rate as well (0 less 0), so
// that row shows the separate rule that the offer must lie below the list price.
TEST(StripeIntroPriceTest, TheDiscountMustBeExactlyTheOffersRate) {
    struct Row {
        const char* what;
        Json value;
        bool accepted;
    } rows[] = {
        {"monthly 2,000 → 1,760", price("pro", "monthly", 2000, 1760), true},
        {"monthly off by one", price("pro", "monthly", 2000, 1761), false},
        {"yearly 19,900 → 19,303", price("pro", "yearly", 19900, 19303), true},
        {"yearly at the monthly rate", price("pro", "yearly", 19900, 17512), false},
        {"a half cent rounds up: 12% of 1,234 is 148.08", price("pro", "monthly", 1234, 1086), true},
        {"currency in capitals", price("pro", "monthly", 2000, 1760, "USD"), false},
        {"free plan", price("free", "monthly", 2000, 1760), false},
        {"weekly cadence", price("pro", "weekly", 2000, 1760), false},
        {"offer not below list", price("pro", "monthly", 0, 0), false},
        {"not an object", Json::array(), false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(StripeIntroPrice::parse(r.value).has_value(), r.accepted) << r.what;
    }
    // A missing currency is refused like a wrong one; dollars are not assumed.
    Json noCurrency = price("pro", "monthly", 2000, 1760);
    noCurrency.erase("currency");
    EXPECT_FALSE(StripeIntroPrice::parse(noCurrency));
    EXPECT_EQ(StripeIntroPrice::parse(price("plus", "yearly", 19900, 19303)),
              (StripeIntroPrice{QStringLiteral("plus"), BillingCadence::yearly, 19900, 19303}));
}

// The store fields sit beside the price fields in one flat object, so the price is read from the
// same level as the state.
Json switchOffer(const char* source = "apple", const char* state = "waiting_for_expiry") {
    Json o = price("pro", "monthly", 2000, 1760);
    o["eligible"] = true;
    o["source_provider"] = source;
    o["state"] = state;
    o["paid_through"] = "2027-01-07T12:00:00Z";
    o["reserved"] = true;
    return o;
}

TEST(StripeSwitchOfferTest, OnlyAnEligibleStoreOfferWithAllItsPartsCounts) {
    const auto offer = StripeSwitchOffer::parse(switchOffer());
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->sourceProvider, BillingProvider::apple);
    EXPECT_EQ(offer->stage, StripeSwitchStage::waitingForExpiry);
    EXPECT_TRUE(offer->reserved);

    Json notEligible = switchOffer();
    // The text "true" is not the JSON value true, and eligibility takes no substitute.
    notEligible["eligible"] = "true";
    Json noDate = switchOffer();
    noDate.erase("paid_through");
    Json reservedText = switchOffer();
    // Unlike "eligible", a malformed "reserved" does not discard the offer; it just reads as
    // false.
    reservedText["reserved"] = "true";
    EXPECT_FALSE(StripeSwitchOffer::parse(switchOffer("stripe")));
    EXPECT_FALSE(StripeSwitchOffer::parse(switchOffer("google", "expired")));
    EXPECT_FALSE(StripeSwitchOffer::parse(noDate));
    EXPECT_FALSE(StripeSwitchOffer::parse(notEligible));
    ASSERT_TRUE(StripeSwitchOffer::parse(reservedText));
    EXPECT_FALSE(StripeSwitchOffer::parse(reservedText)->reserved) << "only the JSON value true reserves";
}

// Ten days are 10 × 86,400,000 = 864,000,000 ms and pass unchanged. Thirty days would be
// 2,592,000,000 ms, more than a signed 32-bit number holds, so the wait is cut to 2,147,483,647.
// At the exact end nothing is left, which gives no delay instead of 0.
TEST(StripeSwitchOfferTest, TheRereadWaitsUntilThePaidPeriodEndsAtMostAbout24Days) {
    const StripeSwitchOffer offer = *StripeSwitchOffer::parse(switchOffer());
    const QDateTime end = offer.paidThrough.toDateTime();
    EXPECT_EQ(stripeSwitchRereadDelay(offer, end.addDays(-10)), 864000000);
    EXPECT_EQ(stripeSwitchRereadDelay(offer, end.addDays(-30)), 2147483647);
    EXPECT_EQ(stripeSwitchRereadDelay(offer, end.addMSecs(-1)), 1);
    EXPECT_EQ(stripeSwitchRereadDelay(offer, end), std::nullopt);
    EXPECT_EQ(stripeSwitchRereadDelay(offer, end.addDays(1)), std::nullopt);
    // A day of the term is still left here, so the stage alone rules the delay out.
    StripeSwitchOffer ready = offer;
    ready.stage = StripeSwitchStage::ready;
    EXPECT_EQ(stripeSwitchRereadDelay(ready, end.addDays(-1)), std::nullopt);
}

TEST(StripeSwitchOfferTest, TheCheckoutAnswerMustMatchThePriceAndTheCheckoutHost) {
    const StripeIntroPrice p{QStringLiteral("pro"), BillingCadence::monthly, 2000, 1760};
    // The default total of 1,900 lies above the offer of 1,760 and still passes, whereas 1,759 is
    // refused: the total may exceed the offer but not undercut it. Subtotal and discount follow
    // the price, 2,000 − 1,760 = 240.
    auto answer = [](Json changes) {
        Json a = {{"currency", "usd"},
                  {"amount_subtotal", 2000},
                  {"discount_minor", 240},
                  {"amount_total", 1900},
                  {"checkout_url", "https://checkout.stripe.com/c/pay/cs_1"}};
        // An empty brace pair arrives as a null Json, which update would reject, so the unchanged
        // answer skips the merge. A null inside the changes overwrites its key and leaves it
        // present without a usable value.
        if (changes.is_object()) {
            a.update(changes);
        }
        return a;
    };
    EXPECT_EQ(stripeOfferCheckoutUrl(answer({}), p),
              QUrl(QStringLiteral("https://checkout.stripe.com/c/pay/cs_1")));
    // Several address rows keep the right host and differ in the scheme, the user info or the
    // port, so comparing the host alone would let them through.
    struct Row {
        const char* what;
        Json changes;
        const char* message;
    } rows[] = {
        {"other discount", {{"discount_minor", 200}}, "The Checkout price changed"},
        {"total below the offer", {{"amount_total", 1759}}, "The Checkout price changed"},
        {"other currency", {{"currency", "eur"}}, "The Checkout price changed"},
        {"total missing", {{"amount_total", nullptr}}, "The Checkout price changed"},
        {"plain http", {{"checkout_url", "http://checkout.stripe.com/c"}}, "Invalid Stripe Checkout URL"},
        {"another host",
         {{"checkout_url", "https://stripe.com.evil.example/c"}},
         "Invalid Stripe Checkout URL"},
        {"user info", {{"checkout_url", "https://me@checkout.stripe.com/c"}}, "Invalid Stripe Checkout URL"},
        {"another port",
         {{"checkout_url", "https://checkout.stripe.com:8443/c"}},
         "Invalid Stripe Checkout URL"},
        {"no address", {{"checkout_url", nullptr}}, "Invalid Stripe Checkout URL"},
    };
    for (const Row& r : rows) {
        // Reaching the line after the call means the answer was accepted. The message is compared
        // too, because it tells a changed price from a bad address.
        try {
            stripeOfferCheckoutUrl(answer(r.changes), p);
            ADD_FAILURE() << r.what << " was accepted";
        } catch (const FormatException& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(r.message)) << r.what;
        }
    }
    // 443 is the default port of https, so writing it out changes nothing, while 8443 above is
    // refused.
    EXPECT_EQ(
        stripeOfferCheckoutUrl(answer({{"checkout_url", "https://checkout.stripe.com:443/c"}}), p).host(),
        QStringLiteral("checkout.stripe.com"));
}

class StripeSwitchApiTest : public testing::ScreenFlowTest {
protected:
    // Taken from the fixture's container, so the client's requests end up at the scripted service.
    StripeSwitchApi& api() { return *container->read(stripeSwitchApiProvider); }
};

TEST_F(StripeSwitchApiTest, FirstPricesKeepTheirOrderAndARepeatedPlanEmptiesThem) {
    const char* path = "/api/v1/me/subscriptions/stripe-first-offer";
    // Three answers for the three calls below. In the first, 1,761 is a cent off the monthly rate,
    // while 1,000 less 12 % is 880 and valid. The second repeats a plan and cadence, and the third
    // holds a good price in an ineligible answer.
    service.onSequence(
        "GET", path,
        {ScriptedResponse::json(200,
                                {{"eligible", true},
                                 {"offers",
                                  {price("pro", "yearly", 19900, 19303), price("pro", "monthly", 2000, 1761),
                                   price("plus", "monthly", 1000, 880)}}}),
         ScriptedResponse::json(
             200, {{"eligible", true},
                   {"offers", {price("pro", "monthly", 2000, 1760), price("pro", "monthly", 2000, 1760)}}}),
         ScriptedResponse::json(200,
                                {{"eligible", false}, {"offers", {price("pro", "monthly", 2000, 1760)}}})});
    const auto first = run(api().firstPrices(PlanChangePlatform::web));
    ASSERT_EQ(first.size(), 2u) << "the malformed price is skipped";
    EXPECT_EQ(first[0].targetPlanId, QStringLiteral("pro"));
    EXPECT_EQ(first[1].targetPlanId, QStringLiteral("plus"));
    // One repeated pair empties the whole list, although each price is valid by itself; a
    // malformed price, by contrast, costs just its own entry.
    EXPECT_TRUE(run(api().firstPrices(PlanChangePlatform::web)).empty());
    EXPECT_TRUE(run(api().firstPrices(PlanChangePlatform::web)).empty());
    EXPECT_EQ(service.requests("GET", path).front().queryValue("platform"), "web");
}

TEST_F(StripeSwitchApiTest, CheckoutsSendTheOfferAndRefuseAPendingStoreTerm) {
    const char* path = "/api/v1/me/purchases/stripe/checkout";
    service.on("POST", path,
               ScriptedResponse::json(200, {{"currency", "usd"},
                                            {"amount_subtotal", 2000},
                                            {"discount_minor", 240},
                                            {"amount_total", 1760},
                                            {"checkout_url", "https://checkout.stripe.com/c/pay/cs_2"}}));
    const StripeIntroPrice p{QStringLiteral("pro"), BillingCadence::monthly, 2000, 1760};
    // The scripted answer has to agree with this price, or the client would throw before a request
    // body could be checked.
    EXPECT_EQ(run(api().firstCheckout(PlanChangePlatform::web, p)).toString(),
              QStringLiteral("https://checkout.stripe.com/c/pay/cs_2"));
    const Json body = service.requests("POST", path).back().json();
    const std::string back = stripeReturnUrl(QStringLiteral("/profile?tab=1")).toStdString();
    // Whole bodies are compared, so an additional key fails the test as well as a missing one.
    // Success and cancel lead back to the same address.
    EXPECT_EQ(body, (Json{{"require_first_offer", true},
                          {"expected_offer_amount_minor", 1760},
                          {"product_id", "pro"},
                          {"billing_period", "monthly"},
                          {"success_url", back},
                          {"cancel_url", back}}));

    StripeSwitchOffer offer = *StripeSwitchOffer::parse(switchOffer("google", "verifying_expiry"));
    // The exception alone would not show that the check comes before the request; the unchanged
    // count below does.
    EXPECT_THROW(run(api().checkout(PlanChangePlatform::web, offer)), StateError);
    EXPECT_EQ(service.count("POST", path), 1) << "nothing is sent before the store term ends";
    // The stage is the one thing changed, and the same offer now goes through. Its price is the
    // one the scripted answer was written for.
    offer.stage = StripeSwitchStage::ready;
    run(api().checkout(PlanChangePlatform::web, offer));
    // The fallback of false makes a missing key fail the comparison.
    EXPECT_EQ(service.requests("POST", path).back().json().value("switch_offer", false), true);
}

} // namespace
} // namespace velquin
