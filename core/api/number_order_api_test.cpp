/*
 * Runs the number order client against a fake service and checks which requests go out and how the
 * answers are judged. submit() reads the status first, so a test either registers a known order on
 * the status route or calls unknownOrder() to let the POST happen. Valid answers come from
 * result() and echo(), and tests spoil one part of them to see the matching error. The last test
 * needs no service and covers the rules for constructing a NumberOrderRequest.
 */
#include "core/api/number_order_api.h"

#include "core/api/verified_client_test_support.h"
#include "core/utils/uuid.h"

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::testing;
using nlohmann::json;

namespace {

// Members are initialized in the order they are declared: order needs fx and requestId, and api
// needs the client inside fx, so they have to stay below them.
class NumberOrderApiTest : public ::testing::Test {
protected:
    ServiceFixture fx;
    const QString requestId = uuidV7();
    const QString purchaseId = uuidV7();
    NumberOrderRequest order{fx.apiBase(), 1700000000000, "+14155550100", requestId, "user_1"};
    NumberOrderApi api{*fx.client};

    std::string statusPath() const { return "/api/v1/me/numbers/orders/" + requestId.toStdString(); }

    // An answer that belongs to the fixture's order. An empty code leaves the key out, and that
    // matters: pending is refused without a code, released is refused with one.
    json result(const std::string& status, const std::string& code = "") const {
        json body = {{"request_id", requestId.toStdString()},   {"phone_number", "+14155550100"},
                     {"purchase_id", purchaseId.toStdString()}, {"status", status},
                     {"start_before", "2026-01-15T12:30:00Z"},  {"replayed", false}};
        if (!code.empty()) {
            body["code"] = code;
        }
        return body;
    }
    // The two headers that tie an answer to the order; a result without either of them is refused.
    std::vector<std::pair<std::string, std::string>> echo() const {
        return {{"X-Number-Order-Protocol", "prepaid-v1"}, {"Idempotency-Key", requestId.toStdString()}};
    }
    // Lets submit() pass its status read and go on to the POST. The key header is not needed here,
    // since the not-found check looks at the protocol header, the status and the code.
    void unknownOrder() {
        fx.service.on("GET", statusPath(),
                      jsonAnswer(404, {{"code", "number_order_not_found"}},
                                 {{"X-Number-Order-Protocol", "prepaid-v1"}}));
    }
    NumberOrderResult submit() { return run(api.submit(order)); }
};

TEST_F(NumberOrderApiTest, KnownOrderIsAnsweredFromTheStatusReadAndNeverPosted) {
    // A second post would be a second charge: it never goes out, whatever state the service reports.
    fx.service.on("POST", "/api/v1/me/numbers/order",
                  jsonAnswer(202, result("pending", "order_preparing"), echo()));
    struct Row {
        const char* status;
        const char* code;
        bool acquired;
        bool terminal;
    };
    // Acquired appears twice: with number_projection_pending it is neither acquired nor terminal,
    // without a code it is both. The request checks after the loop use the last row, so one has to
    // stay there.
    const Row rows[] = {
        {"pending", "order_preparing", false, false},
        {"pending", "provider_reconciliation_required", false, false},
        {"acquired", "number_projection_pending", false, false},
        {"cancelled", "", false, true},
        {"cancelled", "payment_declined", false, true},
        {"failed", "", false, true},
        {"failed", "provider_error", false, true},
        {"releasing", "", false, true},
        {"released", "", false, true},
        {"acquired", "", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.status) + "/" + row.code);
        // Without this the counts would add up over the rows, and the second row would already see
        // two reads.
        fx.service.clearRequests();
        fx.service.on("GET", statusPath(), jsonAnswer(200, result(row.status, row.code), echo()));
        const auto known = submit();
        EXPECT_EQ(known.status, row.status);
        EXPECT_EQ(known.code, row.code);
        EXPECT_EQ(known.purchaseId, purchaseId);
        EXPECT_EQ(known.isAcquired(), row.acquired);
        EXPECT_EQ(known.isTerminal(), row.terminal);
        EXPECT_EQ(fx.service.count("GET", statusPath()), 1);
        EXPECT_EQ(fx.service.count("POST", "/api/v1/me/numbers/order"), 0);
    }

    // The last row's read, as it went out.
    const auto get = fx.service.requests("GET", statusPath()).at(0);
    EXPECT_EQ(get.queryValue("phone_number"), "+14155550100");
    EXPECT_EQ(get.header("idempotency-key"), requestId.toStdString());
    EXPECT_EQ(get.header("x-number-order-protocol"), "prepaid-v1");
    expectLimits(fx.sent->requests.at(0), 30000, 70000, false);
}

TEST_F(NumberOrderApiTest, UnknownOrderIsPostedWithItsFixedKey) {
    unknownOrder();
    // 202 is the status that has to go with pending; with 200 the same body would be refused.
    fx.service.on("POST", "/api/v1/me/numbers/order",
                  jsonAnswer(202, result("pending", "order_preparing"), echo()));
    const auto r = submit();
    EXPECT_EQ(r.status, "pending");
    EXPECT_FALSE(r.isTerminal());
    const auto post = fx.service.requests("POST", "/api/v1/me/numbers/order").at(0);
    // The whole body is the phone number. The request id travels as the idempotency key and is not
    // repeated here.
    EXPECT_EQ(post.json(), json({{"phone_number", "+14155550100"}}));
    EXPECT_EQ(post.header("idempotency-key"), requestId.toStdString());
    EXPECT_EQ(post.header("x-number-order-protocol"), "prepaid-v1");
}

TEST_F(NumberOrderApiTest, AnswersThatCannotBeTiedToTheOrderAreRefused) {
    // body receives the valid acquired answer and returns what the service sends; rows that need
    // another status ignore the argument and build their own.
    struct Case {
        const char* name;
        int status;
        std::function<json(json)> body;
        std::vector<std::pair<std::string, std::string>> headers;
        const char* message;
    };
    const auto same = [](json b) { return b; };
    const auto ok = result("acquired");
    // The messages show which check failed. Protocol and key come first, then the body against the
    // order, and last the status code, so the two acknowledgement rows carry bodies that are valid
    // in themselves.
    const std::vector<Case> cases = {
        {"200 for pending", 200, [&](json) { return result("pending", "order_preparing"); }, echo(),
         "Inconsistent number-order acknowledgement"},
        {"202 for acquired", 202, same, echo(), "Inconsistent number-order acknowledgement"},
        {"no protocol header",
         200,
         same,
         {{"Idempotency-Key", requestId.toStdString()}},
         "Server number-order contract is unavailable"},
        {"other key",
         200,
         same,
         {{"X-Number-Order-Protocol", "prepaid-v1"}, {"Idempotency-Key", uuidV7().toStdString()}},
         "Missing original number-order result"},
        {"other phone", 200,
         [](json b) {
             b["phone_number"] = "+14155550101";
             return b;
         },
         echo(), "Unverified original number-order result"},
        {"other request id in the body", 200,
         [](json b) {
             // The key header still matches, so this shows that the id in the body is checked
             // separately.
             b["request_id"] = uuidV7().toStdString();
             return b;
         },
         echo(), "Unverified original number-order result"},
        {"no replayed", 200,
         [](json b) {
             // The field must be present even though its usual value here is false.
             b.erase("replayed");
             return b;
         },
         echo(), "Unverified original number-order result"},
        {"local start_before", 200,
         [](json b) {
             // A time without a zone is refused for start_before, whereas the next slot time of a
             // refusal is accepted without one.
             b["start_before"] = "2026-01-15T12:30:00";
             return b;
         },
         echo(), "Unverified original number-order result"},
        {"pending without code", 202, [&](json) { return result("pending"); }, echo(),
         "Unverified original number-order result"},
        {"released with code", 200, [&](json) { return result("released", "x"); }, echo(),
         "Unverified original number-order result"},
        {"upper-case purchase id", 200,
         [](json b) {
             // The same id in other letter case: the lower-case form is required.
             b["purchase_id"] = QString::fromStdString(b["purchase_id"]).toUpper().toStdString();
             return b;
         },
         echo(), "Unverified original number-order result"},
    };
    for (const auto& c : cases) {
        fx.service.clearRequests();
        // Registered for each case, because submit() reaches the POST only after this 404.
        unknownOrder();
        fx.service.on("POST", "/api/v1/me/numbers/order", jsonAnswer(c.status, c.body(ok), c.headers));
        EXPECT_EQ(formatErrorOf([&] { submit(); }), c.message) << c.name;
    }
}

// Reads through status() and not submit(). The code makes the whole difference, since a plain
// acquired answer is both acquired and terminal.
TEST_F(NumberOrderApiTest, ProjectionPendingIsValidButNeitherAcquiredNorTerminal) {
    fx.service.on("GET", statusPath(),
                  jsonAnswer(200, result("acquired", "number_projection_pending"), echo()));
    const auto r = run(api.status(order));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->isAcquired());
    EXPECT_FALSE(r->isTerminal());
}

TEST_F(NumberOrderApiTest, CancelledErrorAnswerIsAResult) {
    unknownOrder();
    // The 409 reaches the client as an HTTP failure, yet the body says cancelled and the echo
    // headers tie it to the order, so submit() returns it like a normal result.
    fx.service.on("POST", "/api/v1/me/numbers/order",
                  jsonAnswer(409, result("cancelled", "user_cancelled"), echo()));
    const auto r = submit();
    EXPECT_EQ(r.status, "cancelled");
    EXPECT_TRUE(r.isTerminal());
}

TEST_F(NumberOrderApiTest, DefinitiveRefusalsRaiseRejectedOthersPassThrough) {
    unknownOrder();
    // Sent with the protocol header but no idempotency key: a refusal is not a result, so the key
    // is not asked for.
    fx.service.on("POST", "/api/v1/me/numbers/order",
                  jsonAnswer(403,
                             {{"code", "did_slot_cooldown"},
                              {"reason", "slot cooling down"},
                              {"did_next_slot_available_at", "2026-02-01T00:00:00"}},
                             {{"X-Number-Order-Protocol", "prepaid-v1"}}));
    // Caught by hand because the fields of the exception are checked, which EXPECT_THROW does not
    // allow. FAIL() ends the test if nothing is thrown.
    try {
        submit();
        FAIL();
    } catch (const NumberOrderRejected& e) {
        EXPECT_TRUE(e.request.same(order));
        EXPECT_EQ(e.code, "did_slot_cooldown");
        EXPECT_EQ(e.reason, std::optional<QString>("slot cooling down"));
        // Stops the test before the next line would dereference an empty value.
        ASSERT_TRUE(e.nextSlotAvailableAt);
        EXPECT_EQ(*e.nextSlotAvailableAt, QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::LocalTime))
            << "the next slot only has to parse: without zone it is local time";
    }

    // This code is not in the 403 list; it is recognised by the shared prepaid rule.
    fx.service.on(
        "POST", "/api/v1/me/numbers/order",
        jsonAnswer(402, {{"code", "insufficient_credits"}}, {{"X-Number-Order-Protocol", "prepaid-v1"}}));
    EXPECT_THROW(submit(), NumberOrderRejected);

    // A refusal that names the request was admitted: the order stays undecided.
    fx.service.on("POST", "/api/v1/me/numbers/order",
                  jsonAnswer(402, {{"code", "insufficient_credits"}, {"request_id", requestId.toStdString()}},
                             {{"X-Number-Order-Protocol", "prepaid-v1"}}));
    EXPECT_THROW(submit(), http::HttpFailure);

    // The code alone would be a definitive refusal, but without the protocol header it is not
    // believed and ends as a FormatException.
    fx.service.on("POST", "/api/v1/me/numbers/order", jsonAnswer(403, {{"code", "did_limit_reached"}}));
    EXPECT_EQ(formatErrorOf([&] { submit(); }), "Server number-order contract is unavailable");

    // An error without a known code says nothing about the order, so the HTTP failure comes
    // through unchanged.
    fx.service.on("POST", "/api/v1/me/numbers/order", jsonAnswer(500, {{"error", "boom"}}));
    EXPECT_THROW(submit(), http::HttpFailure);
}

TEST_F(NumberOrderApiTest, NotFoundNeedsTheProtocolAndItsCode) {
    // Three answers that must not pass for an unknown order or a result: the right code without
    // the protocol, the protocol with another code, and a valid body under 201. Taking either 404
    // for an unknown order would let submit() post.
    fx.service.on("GET", statusPath(), jsonAnswer(404, {{"code", "number_order_not_found"}}));
    EXPECT_EQ(formatErrorOf([&] { run(api.status(order)); }), "Server number-order contract is unavailable");
    fx.service.on("GET", statusPath(),
                  jsonAnswer(404, {{"code", "other"}}, {{"X-Number-Order-Protocol", "prepaid-v1"}}));
    EXPECT_THROW(run(api.status(order)), http::HttpFailure);
    fx.service.on("GET", statusPath(), jsonAnswer(201, result("acquired"), echo()));
    EXPECT_EQ(formatErrorOf([&] { run(api.status(order)); }), "Invalid order status");
}

TEST_F(NumberOrderApiTest, ChangedEnvironmentIsRefusedBeforeSending) {
    // Another host, and below it another path on the same host. Both are refused while the status
    // request is being built.
    const NumberOrderRequest elsewhere{"https://api.example.com/api/v1", 1700000000000, "+14155550100",
                                       requestId, "user_1"};
    EXPECT_EQ(formatErrorOf([&] { run(api.submit(elsewhere)); }), "Original API environment changed");
    const NumberOrderRequest otherPath{fx.apiBase() + "/v2", 1700000000000, "+14155550100", requestId,
                                       "user_1"};
    EXPECT_EQ(formatErrorOf([&] { run(api.submit(otherPath)); }), "Original API environment changed");
    // Covers both orders above: not even the status read went out.
    EXPECT_TRUE(fx.service.requests().empty());

    // The same environment, written with a trailing slash.
    fx.service.on("GET", statusPath(), jsonAnswer(200, result("acquired"), echo()));
    // The order is known to the service, so the status read answers it and no POST route is
    // needed.
    const NumberOrderRequest slashed{fx.apiBase() + "/", 1700000000000, "+14155550100", requestId, "user_1"};
    EXPECT_TRUE(run(api.submit(slashed)).isAcquired());
}

TEST(NumberOrderRequest, ConstructionRules) {
    const QString id = uuidV7();
    const QString base = "https://api.example.com/api/v1";
    // The last argument is the attempt count. From 31, starting() gives 32, and a further start is
    // refused. same() holds between 31 and 32, so the count is not part of an order's identity.
    NumberOrderRequest r{base, 1, "+14155550100", id, "u", 31};
    const NumberOrderRequest last = r.starting();
    EXPECT_EQ(last.attempts(), 32);
    EXPECT_TRUE(last.same(r));
    EXPECT_EQ(formatErrorOf([&] { last.starting(); }), "Invalid original number order");

    // Returns the error text of a construction, so each line below can spoil one argument of an
    // otherwise valid order.
    const auto invalid = [&](const QString& b, qint64 at, const QString& phone, const QString& rid,
                             const QString& user) {
        return formatErrorOf([&] { NumberOrderRequest(b, at, phone, rid, user); });
    };
    const QString msg = "Invalid original number order";
    EXPECT_EQ(invalid(base, 1, "+1415555", id, "u"), msg) << "7 digits";
    // A leading 0 after the plus is refused although the length is right.
    EXPECT_EQ(invalid(base, 1, "+04155550100", id, "u"), msg);
    EXPECT_EQ(invalid(base, 0, "+14155550100", id, "u"), msg);
    // The id must be a version 7 UUID; a well-formed version 4 one is refused.
    EXPECT_EQ(invalid(base, 1, "+14155550100", uuidV4(), "u"), msg);
    EXPECT_EQ(invalid(base, 1, "+14155550100", id, "u s"), msg);
    // The base URL is refused for another scheme, and in the next cases for embedded credentials,
    // a query or a fragment.
    EXPECT_EQ(invalid("ftp://api.example.com", 1, "+14155550100", id, "u"), msg);
    EXPECT_EQ(invalid("https://a:b@api.example.com", 1, "+14155550100", id, "u"), msg);
    EXPECT_EQ(invalid("https://api.example.com/?q=1", 1, "+14155550100", id, "u"), msg);
    EXPECT_EQ(invalid("https://api.example.com/#f", 1, "+14155550100", id, "u"), msg);
}

} // namespace
