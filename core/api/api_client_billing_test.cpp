/*
 * Checks the plan, credit, payment and subscription change calls of ApiClient against a scripted
 * service. Two tables cover the ordinary requests and answers, one for the catalogue and Stripe
 * purchase calls and one for the plan change calls, whose typed results are turned back into Json
 * for comparison. The remaining tests register one answer at a time and check what is refused,
 * what falls back to a default and which exception type reports it. A later registration for the
 * same route takes over from the earlier one, so the steps inside a test depend on their order.
 */
#include "core/api/api_client_endpoint_test_support.h"
#include "core/api/plan_change_error.h"
#include "core/utils/format_exception.h"
#include "tools/testing/json_member.h"

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using namespace endpoint_testing;

using BillingEndpointsTest = EndpointTest;

// Each catalogue row scripts a different form of answer: getPlans and getCreditRates a wrapped
// list, getBundles a bare one, and getCreditPacks an empty wrapped one. Rows for void calls use
// Shape::nothing, as there is no result to compare.
TEST_F(BillingEndpointsTest, EveryRowSendsItsRequestAndReadsItsAnswer) {
    // The text "raw" must survive, since catalogue lists are handed on without filtering their
    // entries.
    const Json plans = Json::parse(R"({"plans":[{"id":"p1"},"raw"]})");
    // The two entries that are no objects are skipped, leaving one invoice, and its currency "EUR"
    // is expected back as "eur".
    const Json invoices =
        Json::parse(R"({"invoices":[{"number":"A-1","currency":"EUR","amount_paid":1299},"x",3]})");
    // Writes the month as 12.0 to show that a whole number in floating form is read as the integer
    // 12. No default flag is given, so false is expected.
    const Json methods =
        Json::parse(R"({"methods":[{"id":"pm1","brand":"visa","last4":"4242","exp_month":12.0}]})");
    checkRows({
        {.name = "getPlans",
         .call = ENDPOINT_CALL(getPlans()),
         .method = "GET",
         .path = "/me/plans",
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, plans),
         .expected = jsonMember(plans, "plans")},
        {.name = "getBundles",
         .call = ENDPOINT_CALL(getBundles()),
         .method = "GET",
         .path = "/me/bundles",
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, Json::array({1, 2})),
         .expected = Json::array({1, 2})},
        {.name = "getCreditPacks",
         .call = ENDPOINT_CALL(getCreditPacks()),
         .method = "GET",
         .path = "/me/credit-packs",
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, {{"packs", Json::array()}}),
         .expected = Json::array()},
        {.name = "getCreditRates",
         .call = ENDPOINT_CALL(getCreditRates()),
         .method = "GET",
         .path = "/me/credit-rates",
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, Json::parse(R"({"rates":[{"r":1}]})")),
         .expected = Json::parse(R"([{"r":1}])")},
        {.name = "getPrepaidWallet",
         .call = ENDPOINT_CALL(getPrepaidWallet()),
         .method = "GET",
         .path = "/me/billing/wallet"},
        {.name = "purchaseStripeSubscription",
         .call = ENDPOINT_CALL(purchaseStripeSubscription("yearly", "https://c", "pro", "https://s")),
         .method = "POST",
         .path = "/me/purchases/stripe/checkout",
         .query = {{"platform", "windows"}},
         .body = Json{{"product_id", "pro"},
                      {"billing_period", "yearly"},
                      {"success_url", "https://s"},
                      {"cancel_url", "https://c"}}},
        {.name = "purchaseStripeCreditPack",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             // The typed call returns a QString, so the row converts it to the text its expected
             // value holds. The two addresses and the two ids are all distinct, which exposes any
             // swap among the four text arguments.
             co_return sstr(
                 co_await api.purchaseStripeCreditPack("https://c", "ck-1", "pack10", "https://s"));
         },
         .method = "POST",
         .path = "/me/purchases/stripe/credit-pack",
         .body = Json{{"pack_id", "pack10"},
                      {"success_url", "https://s"},
                      {"cancel_url", "https://c"},
                      {"idempotency_key", "ck-1"}},
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, {{"checkout_url", "https://pay/1"}}),
         .expected = "https://pay/1"},
        {.name = "resumeStripeSubscription",
         .call = ENDPOINT_CALL(resumeStripeSubscription()),
         .method = "POST",
         .path = "/me/purchases/stripe/resume"},
        {.name = "cancelStripeDowngrade",
         .call = ENDPOINT_CALL(cancelStripeDowngrade()),
         .method = "POST",
         .path = "/me/purchases/stripe/cancel-downgrade"},
        {.name = "createStripeSetupSession",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             // The cancel address comes first in the call but second in the expected body.
             co_return sstr(co_await api.createStripeSetupSession("https://c", "https://s"));
         },
         .method = "POST",
         .path = "/me/purchases/stripe/payment-methods/setup-session",
         .body = Json{{"success_url", "https://s"}, {"cancel_url", "https://c"}},
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, {{"checkout_url", "https://setup/1"}}),
         .expected = "https://setup/1"},
        {.name = "listStripeInvoices",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             // Starts as an array so that an empty result would compare as [] and not as null.
             Json out = Json::array();
             for (const StripeInvoice& i : co_await api.listStripeInvoices()) {
                 // Picks just the fields under test, so the expected value need not spell out the
                 // defaults of the others.
                 out.push_back(
                     {{"number", sstr(i.number)}, {"currency", sstr(i.currency)}, {"amount", i.amountPaid}});
             }
             co_return out;
         },
         .method = "GET",
         .path = "/me/purchases/stripe/invoices",
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, invoices),
         .expected = Json::parse(R"([{"number":"A-1","currency":"eur","amount":1299}])")},
        {.name = "listStripePaymentMethods",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             Json out = Json::array();
             for (const StripePaymentMethod& m : co_await api.listStripePaymentMethods()) {
                 // Includes isDefault although the answer never mentions it, to pin its default
                 // within the list reading as well.
                 out.push_back({{"id", sstr(m.id)}, {"month", m.expMonth}, {"default", m.isDefault}});
             }
             co_return out;
         },
         .method = "GET",
         .path = "/me/purchases/stripe/payment-methods",
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, methods),
         .expected = Json::parse(R"([{"id":"pm1","month":12,"default":false}])")},
        {.name = "detachStripePaymentMethod",
         .call = ENDPOINT_VOID_CALL(detachStripePaymentMethod("pm1")),
         .method = "DELETE",
         .path = "/me/purchases/stripe/payment-methods/pm1",
         .shape = Shape::nothing},
        {.name = "setDefaultStripePaymentMethod",
         .call = ENDPOINT_VOID_CALL(setDefaultStripePaymentMethod("pm1")),
         .method = "PATCH",
         .path = "/me/purchases/stripe/default-payment-method",
         .body = Json{{"payment_method_id", "pm1"}},
         .shape = Shape::nothing},
    });
}

// Complements the table, where getBundles reads a bare list: here the same call reads a wrapped
// one, then refuses three answers that are neither.
TEST_F(BillingEndpointsTest, CatalogueAnswersFollowTheListRule) {
    service.on("GET", "/api/v1/me/bundles",
               ScriptedResponse::json(200, Json::parse(R"({"bundles":[{"b":1}]})")));
    EXPECT_EQ(run(api().getBundles()), Json::parse(R"([{"b":1}])"));
    // In turn: an object without the expected key, the right key holding an object, and a plain
    // text. The first would be easy to mistake for an empty catalogue, but must throw.
    for (const Json& wrong :
         {Json{{"items", Json::array()}}, Json{{"bundles", Json::object()}}, Json("text")}) {
        service.on("GET", "/api/v1/me/bundles", ScriptedResponse::json(200, wrong));
        // Printing the answer tells which pass of the loop failed.
        EXPECT_THROW(run(api().getBundles()), JsonTypeError) << wrong.dump();
    }
    // Swaps in another endpoint's wrapper: {"bundles":[]} is fine for getBundles but must fail for
    // getPlans.
    service.on("GET", "/api/v1/me/plans", ScriptedResponse::json(200, {{"bundles", Json::array()}}));
    EXPECT_THROW(run(api().getPlans()), JsonTypeError) << "each row reads only its own key";
}

// Covers both ways the required address can be unusable, one per method: a number for the credit
// pack purchase and a missing field for the setup session.
TEST_F(BillingEndpointsTest, CheckoutAddressesMustBeTexts) {
    service.on("POST", "/api/v1/me/purchases/stripe/credit-pack",
               ScriptedResponse::json(200, {{"checkout_url", 5}}));
    EXPECT_THROW(run(api().purchaseStripeCreditPack("c", "ck-1", "p", "s")), JsonTypeError);
    service.on("POST", "/api/v1/me/purchases/stripe/payment-methods/setup-session",
               ScriptedResponse::json(200, Json::object()));
    EXPECT_THROW(run(api().createStripeSetupSession("c", "s")), JsonTypeError);
}

// Calls fromJson directly for the field rules, then goes through the client to see how they affect
// a whole list. Missing fields fall back to defaults, while fields present with the wrong type
// throw.
TEST_F(BillingEndpointsTest, InvoiceAndCardRecordsReadTheirDefaults) {
    // An invoice with no fields at all is valid: the currency falls back to "usd", the amount to 0
    // and the creation time to the epoch.
    const StripeInvoice bare = StripeInvoice::fromJson(Json::object());
    EXPECT_EQ(bare.currency, QStringLiteral("usd"));
    EXPECT_EQ(bare.amountPaid, 0);
    EXPECT_EQ(bare.created.toSecsSinceEpoch(), 0);
    // Fractions are cut off, not rounded: 1700000000.9 becomes 1700000000 and 12.7 becomes 12.
    // Rounding would give 1700000001 and 13.
    const StripeInvoice invoice = StripeInvoice::fromJson(Json::parse(
        R"({"id":"in_1","currency":"EUR","created":1700000000.9,"hosted_invoice_url":"","invoice_pdf":"https://p","amount_paid":12.7})"));
    EXPECT_EQ(invoice.currency, QStringLiteral("eur"));
    EXPECT_EQ(invoice.created.toSecsSinceEpoch(), 1700000000);
    // An empty address is read as no address, so callers need to test just for a missing value.
    EXPECT_EQ(invoice.hostedInvoiceUrl, std::nullopt);
    EXPECT_EQ(invoice.invoicePdf, QStringLiteral("https://p"));
    EXPECT_EQ(invoice.amountPaid, 12);
    // Numbers are not turned into texts, nor texts into numbers: id 7 and amount "12" both throw.
    EXPECT_THROW(StripeInvoice::fromJson({{"id", 7}}), JsonTypeError);
    EXPECT_THROW(StripeInvoice::fromJson({{"amount_paid", "12"}}), JsonTypeError);

    EXPECT_FALSE(StripePaymentMethod::fromJson({{"exp_year", 2030}}).isDefault);
    // The last four digits must be a text; as a number, leading zeros such as those in "0042"
    // would be lost.
    EXPECT_THROW(StripePaymentMethod::fromJson({{"last4", 4242}}), JsonTypeError);

    // An object without "invoices" means no invoices and is not an error.
    service.on("GET", "/api/v1/me/purchases/stripe/invoices", ScriptedResponse::json(200, Json::object()));
    EXPECT_TRUE(run(api().listStripeInvoices()).empty());
    // The first invoice is good and the second has a numeric number. The good one is not returned
    // on its own: entries that are no objects are skipped, but a malformed object throws.
    service.on("GET", "/api/v1/me/purchases/stripe/invoices",
               ScriptedResponse::json(200, Json::parse(R"({"invoices":[{"number":"ok"},{"number":1}]})")));
    EXPECT_THROW(run(api().listStripeInvoices()), JsonTypeError) << "one bad invoice fails the list";
}

// Sets no mode, yet the preview row expects "mode":"now" in the body, so that row also pins the
// default. The phone count of 2 and the kept number "as1" are both expected in the same body.
ChangePreviewRequest previewRequest() {
    ChangePreviewRequest change;
    change.target = PlanTarget::fromJson(Json::parse(R"({"provider":"stripe","plan_id":"phone_rental_2"})"));
    change.phoneCount = 2;
    change.keepNumbers = QStringList(QStringLiteral("as1"));
    return change;
}
// The second member stays empty, and the confirm row accordingly expects a body with quote_id
// alone.
ChangeConfirmRequest confirmRequest() {
    return {QStringLiteral("q1"), std::nullopt};
}

// Converts by writing the ordered form to text and parsing it again, which gives the rows the
// plain Json type they compare in, with the order of keys no longer part of the result.
Json plain(const OrderedJson& json) {
    return Json::parse(json.dump());
}
// ChangeResult is a variant, so it goes through the free toJson function, while the other results
// have a toJson member.
Json changeResultJson(const ChangeResult& r) {
    return plain(toJson(r));
}

// Apart from keepNumbers and cancelOverlappingStripePlan, the rows expect platform=web in the
// query. Several answers are deliberately sparse, and the expected results show what gets filled
// in: missing options, steps and warnings all become empty lists.
TEST_F(BillingEndpointsTest, PlanChangeRowsSendTheWebPlatformAndEncodeTheirIds) {
    // Shared by the rows, so the platform expectation is stated in one place.
    const std::multimap<std::string, std::string> web{{"platform", "web"}};
    // Serves as both answer and expected result: reading the state and writing it out again must
    // add and lose nothing.
    const Json state{{"state", "released"}};
    checkRows({
        {.name = "getSubscriptions",
         .call = ENDPOINT_CALL(getSubscriptions()),
         .method = "GET",
         .path = "/me/subscriptions",
         .query = web,
         .shape = Shape::custom},
        {.name = "getChangeOptions",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             // The parentheses matter: co_await has to finish and yield the typed options before
             // toJson can be called on them.
             co_return plain((co_await api.getChangeOptions("main")).toJson());
         },
         .method = "GET",
         .path = "/me/subscription/main/change-options",
         .query = web,
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, {{"group", "main"}, {"options_version", 4}}),
         .expected = {{"group", "main"}, {"options_version", 4}, {"options", Json::array()}}},
        {.name = "previewSubscriptionChange",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             co_return plain((co_await api.previewSubscriptionChange("main", previewRequest())).toJson());
         },
         .method = "POST",
         .path = "/me/subscription/main/change/preview",
         .query = web,
         .body = Json::parse(
             R"({"target":{"provider":"stripe","plan_id":"phone_rental_2"},"mode":"now","phone_count":2,"keep_numbers":["as1"]})"),
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, {{"quote_id", "q1"}}),
         .expected = Json::parse(R"({"quote_id":"q1","steps":[],"warnings":[]})")},
        {.name = "confirmSubscriptionChange",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             co_return changeResultJson(co_await api.confirmSubscriptionChange("main", confirmRequest()));
         },
         .method = "POST",
         .path = "/me/subscription/main/change",
         .query = web,
         .body = Json::parse(R"({"quote_id":"q1"})"),
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, state),
         .expected = state},
        {.name = "getSubscriptionChangeAttempt",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             co_return plain((co_await api.getSubscriptionChangeAttempt("main", "at1")).toJson());
         },
         .method = "GET",
         .path = "/me/subscription/main/change/at1",
         .query = web,
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, {{"state", "pending_payment"}}),
         .expected = {{"state", "pending_payment"}}},
        {.name = "continueSubscriptionChange",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             // The checkout address has to come through unchanged along with the state, so this
             // alternative carries data beyond its name.
             co_return changeResultJson(co_await api.continueSubscriptionChange("main", "at1"));
         },
         .method = "POST",
         .path = "/me/subscription/main/change/at1/continue",
         .query = web,
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(
             200, Json::parse(R"({"state":"checkout","url":"https://checkout.stripe.com/c/1"})")),
         .expected = Json::parse(R"({"state":"checkout","url":"https://checkout.stripe.com/c/1"})")},
        {.name = "undoSubscriptionChange",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             // Here the extra data is the attempt id, which must survive the trip through the
             // typed result.
             co_return changeResultJson(co_await api.undoSubscriptionChange("main"));
         },
         .method = "POST",
         .path = "/me/subscription/main/change/undo",
         .query = web,
         .shape = Shape::custom,
         .answer =
             ScriptedResponse::json(200, Json{{"state", "pending_confirmation"}, {"attempt_id", "at2"}}),
         .expected = Json{{"state", "pending_confirmation"}, {"attempt_id", "at2"}}},
        {.name = "resumeSubscription",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             co_return changeResultJson(co_await api.resumeSubscription("main"));
         },
         .method = "POST",
         .path = "/me/subscription/main/resume",
         .query = web,
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, Json{{"state", "resumed"}}),
         .expected = Json{{"state", "resumed"}}},
        {.name = "keepNumbers",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             // Compares the single number in the keep field; its value happens to equal the count
             // of ids sent, but it is read from the scripted answer.
             co_return (co_await api.keepNumbers(QStringList(QStringLiteral("as1")), "main")).keep;
         },
         .method = "POST",
         .path = "/me/numbers/keep",
         .body = Json::parse(R"({"group":"main","assignment_ids":["as1"]})"),
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, {{"keep", 1}}),
         .expected = 1},
        {.name = "cancelOverlappingStripePlan",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             // The answer sets success to true and ended to false, so the expected false proves
             // that the result comes from ended. Equal flags would not tell the two apart.
             co_return co_await api.cancelOverlappingStripePlan("main");
         },
         .method = "POST",
         .path = "/me/subscription/main/cancel",
         .query = {{"provider", "stripe"}},
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, {{"success", true}, {"ended", false}}),
         .expected = false},
    });
    // Catches the call below, whose encoded path has no registered answer. An empty object is
    // enough here, since just the recorded path is checked.
    service.onUnmatched(
        [](const fake::RecordedRequest&) { return ScriptedResponse::json(200, Json::object()); });
    // Both ids need encoding, each in its own segment: "a/b" must become a%2Fb and "x y" must
    // become x%20y. A raw slash would shift the attempt id into the wrong segment.
    run(api().getSubscriptionChangeAttempt("a/b", "x y"));
    EXPECT_EQ(recorder->lastEncodedPath(), QStringLiteral("/api/v1/me/subscription/a%2Fb/change/x%20y"));
}

// Separates three outcomes: a refusal that is really a next step and is returned as a result, a
// refusal that throws PlanChangeApiException, and an answer of the wrong form that throws
// FormatException.
TEST_F(BillingEndpointsTest, PlanChangeRefusalsBecomePlanChangeFailures) {
    // The state field is what makes this 402 a result. The same status with just a code is used
    // further down and throws.
    service.on("POST", "/api/v1/me/subscription/main/change",
               ScriptedResponse::json(402, {{"state", "payment_action_required"},
                                            {"attempt_id", "at1"},
                                            {"hosted_invoice_url", "https://invoice.stripe.com/i/1"}}));
    const ChangeResult payment = run(api().confirmSubscriptionChange("main", confirmRequest()));
    // Stops the test if another alternative is held, because std::get below would then throw
    // std::bad_variant_access.
    ASSERT_TRUE(std::holds_alternative<ChangePaymentActionRequired>(payment));
    EXPECT_EQ(std::get<ChangePaymentActionRequired>(payment).attemptId, QStringLiteral("at1"));
    // Replaces the earlier answer on this route, so the second confirm sees a 402 without a state.
    service.on("POST", "/api/v1/me/subscription/main/change",
               ScriptedResponse::json(402, {{"code", "card_declined"}}));
    try {
        run(api().confirmSubscriptionChange("main", confirmRequest()));
        // Reached just when nothing was thrown; without it the test would pass silently in that
        // case.
        ADD_FAILURE() << "a plain 402 was accepted";
    } catch (const PlanChangeApiException& e) {
        EXPECT_EQ(e.status(), 402);
        // The server's text is kept as it came, while code() stays empty because "card_declined"
        // maps to no known code. Callers that branch on code() must handle the empty case.
        EXPECT_EQ(e.rawCode(), QStringLiteral("card_declined"));
        EXPECT_EQ(e.code(), std::nullopt);
    }
    // Refusals of reading calls are reported the same way as those of changes: a 409 becomes the
    // same exception type.
    service.on("GET", "/api/v1/me/subscription/main/change-options",
               ScriptedResponse::json(409, {{"code", "busy"}}));
    EXPECT_THROW(run(api().getChangeOptions("main")), PlanChangeApiException);
    // The status is 200 this time, so the fault lies in the form of the body and a different
    // exception type is expected.
    service.on("GET", "/api/v1/me/subscription/main/change-options",
               ScriptedResponse::json(200, Json::array()));
    try {
        run(api().getChangeOptions("main"));
        ADD_FAILURE() << "a list was accepted";
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid plan change answer"));
    }
    // A list is refused here too, but with a message of its own, so the two messages can't be
    // merged without breaking this test.
    service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, Json::array()));
    try {
        run(api().getSubscriptions());
        ADD_FAILURE() << "a list was accepted";
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid subscriptions answer"));
    }

    // A success status isn't enough for the cancel: the body's success flag must be true as well.
    service.on("POST", "/api/v1/me/subscription/main/cancel",
               ScriptedResponse::json(200, {{"success", false}}));
    try {
        run(api().cancelOverlappingStripePlan("main", QStringLiteral("ch1")));
        ADD_FAILURE() << "an unsuccessful cancel was accepted";
    } catch (const PlanChangeApiException& e) {
        // The exception carries the real HTTP status, 200, so a handler must not assume that
        // status() is an error code.
        EXPECT_EQ(e.status(), 200);
        EXPECT_EQ(e.code(), std::nullopt);
    }
    // Looks at the latest request on this route and checks that the optional chain id went out as
    // a query value, even though the call itself failed.
    EXPECT_EQ(service.requests("POST", "/api/v1/me/subscription/main/cancel").back().queryValue("chain_id"),
              "ch1");
    // The counterpart of the table row: with ended set to true the result turns true. This call
    // also leaves out the chain id, which is optional.
    service.on("POST", "/api/v1/me/subscription/main/cancel",
               ScriptedResponse::json(200, {{"success", true}, {"ended", true}}));
    EXPECT_TRUE(run(api().cancelOverlappingStripePlan("main")));
}

} // namespace
} // namespace velquin
