/*
 * Runs HttpClient against a scripted local service and checks what the service received as well as
 * what the caller got back. Simple cases drive a fetch to its end with run; cases about time-outs,
 * cancelling and closing start the fetch, wait until the service has recorded it, and only then
 * move the clock, fire the token or destroy the client. Recording interceptors show the order of
 * the hooks. The redirect rules are tested twice: as a table over redirectedHop without any
 * network, and then end to end with two services on different origins.
 */
#include "core/api/http_client.h"

#include "core/utils/clock.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/json_member.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin::http {
namespace {

using fake::FakeService;
using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

// Writes each hook call to a shared log and passes everything on. The log is held by reference, so
// no request may run through the client once the test's vector is gone.
class Recorder final : public Interceptor {
public:
    Recorder(std::vector<QString>& log, QString name) : log_(log), name_(std::move(name)) {}
    QCoro::Task<RequestStep> onRequest(Request request, HttpClient&) override {
        log_.push_back(name_ + QStringLiteral(":request"));
        // Appends to what the earlier hooks left in the header, so the value that reaches the
        // service spells out the order: a, then b, gives ab.
        request.headers.set(QStringLiteral("X-Chain"),
                            request.headers.valueOr(QStringLiteral("X-Chain")) + name_);
        co_return RequestStep::next(std::move(request));
    }
    QCoro::Task<ResponseStep> onResponse(Response response, HttpClient&) override {
        log_.push_back(name_ + QStringLiteral(":response"));
        co_return ResponseStep::next(std::move(response));
    }
    QCoro::Task<FailureStep> onFailure(HttpFailure failure, HttpClient&) override {
        log_.push_back(name_ + QStringLiteral(":failure"));
        co_return FailureStep::next(std::move(failure));
    }

private:
    std::vector<QString>& log_;
    QString name_;
};

class HttpClientTest : public ::testing::Test {
protected:
    FakeService service;
    // Must be declared after the service: members are initialised in declaration order, and the
    // base URL is read from the running service.
    HttpClient client{QUrl(QString::fromStdString(service.apiBase()))};

    // Runs the request to its end and returns its HttpFailure. An exception of another type is not
    // caught here and fails the test by itself.
    HttpFailure expectFailure(Request request) {
        try {
            run(client.fetch(std::move(request)));
        } catch (const HttpFailure& f) {
            return f;
        }
        // A fatal assertion needs a function returning void, so this records the failure and
        // carries on with a placeholder of kind Unknown for the caller to inspect.
        ADD_FAILURE() << "request did not fail";
        return HttpFailure(Request{}, std::nullopt, FailureKind::Unknown, QString());
    }
    // Starts a request that ends later; its failure lands in the slot returned.
    std::shared_ptr<std::optional<HttpFailure>> startFetch(Request request) {
        // The coroutine and the test share ownership of the slot, so it stays valid whichever of
        // them finishes first.
        auto failure = std::make_shared<std::optional<HttpFailure>>();
        // The lambda captures nothing and takes all it needs as parameters, because parameters are
        // copied into the coroutine's frame while captures would die with the temporary lambda.
        // The returned task is dropped; a QCoro task starts at once and runs on without it.
        [](HttpClient* client, Request r,
           std::shared_ptr<std::optional<HttpFailure>> slot) -> QCoro::Task<void> {
            try {
                co_await client->fetch(std::move(r));
            } catch (const HttpFailure& f) {
                *slot = f;
            }
        }(&client, std::move(request), failure);
        // The slot is still empty here if the request is waiting. It also stays empty if the
        // request succeeds, so a test has to wait for a value and not just for the end.
        return failure;
    }
};

TEST_F(HttpClientTest, SendsMethodPathQueryHeadersAndJsonBody) {
    service.on("POST", "/api/v1/me/jobs", ScriptedResponse::json(201, {{"id", "j1"}, {"n", 3.0}}));
    Request r;
    r.method = QStringLiteral("POST");
    r.path = QStringLiteral("/me/jobs");
    // The space and the ampersand need escaping: sent raw, the ampersand would end the value at "a
    // b" and begin another parameter.
    r.query = {{QStringLiteral("q"), QStringLiteral("a b&c")}, {QStringLiteral("page"), QStringLiteral("2")}};
    r.headers.set(QStringLiteral("Idempotency-Key"), QStringLiteral("k-1"));
    r.body = Json{{"name", "x"}};
    const Response response = run(client.fetch(r));

    EXPECT_EQ(response.statusCode, 201);
    EXPECT_EQ(jsonMember(response.body, "id"), "j1");
    // The service sends 3.0. A parser that folds whole reals into integers would yield 3 and fail
    // this check.
    EXPECT_TRUE(jsonMember(response.body, "n").is_number_float()) << "a JSON real must stay a real";
    const auto recorded = service.requests("POST", "/api/v1/me/jobs");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].queryValue("q"), "a b&c");
    EXPECT_EQ(recorded[0].queryValue("page"), "2");
    EXPECT_EQ(recorded[0].header("idempotency-key"), "k-1");
    // The test sets no content type; the client derives it from the JSON body.
    EXPECT_EQ(recorded[0].header("content-type"), "application/json");
    EXPECT_EQ(recorded[0].json()["name"], "x");
}

TEST_F(HttpClientTest, InterceptorsRunInOrderForResponsesAndFailures) {
    std::vector<QString> log;
    client.addInterceptor(std::make_shared<Recorder>(log, QStringLiteral("a")));
    client.addInterceptor(std::make_shared<Recorder>(log, QStringLiteral("b")));
    service.on("GET", "/api/v1/ok", ScriptedResponse::json(200, Json::object()));
    service.on("GET", "/api/v1/bad", ScriptedResponse::json(500, {{"error", "boom"}}));

    run(client.get(QStringLiteral("/ok")));
    // Response hooks run in the order of adding as well, not in reverse as in nested middleware.
    EXPECT_EQ(log, (std::vector<QString>{"a:request", "b:request", "a:response", "b:response"}));
    const auto sent = service.requests("GET", "/api/v1/ok");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("x-chain"), "ab") << "each request hook sees the one before it";

    // The second half starts from an empty log, so the failure sequence can be compared whole: the
    // request hooks again, then failure hooks in place of response hooks.
    log.clear();
    const HttpFailure f = expectFailure(Request{.path = QStringLiteral("/bad")});
    EXPECT_EQ(log, (std::vector<QString>{"a:request", "b:request", "a:failure", "b:failure"}));
    EXPECT_EQ(f.kind(), FailureKind::BadResponse);
    EXPECT_EQ(f.statusCode(), 500);
    // The body comes as a pointer that may be null, so the test has to stop here before it is
    // dereferenced.
    ASSERT_NE(f.jsonObjectBody(), nullptr);
    EXPECT_EQ(jsonMember(*f.jsonObjectBody(), "error"), "boom");
}

// Resolves every request locally, without the network.
class LocalAnswer final : public Interceptor {
public:
    QCoro::Task<RequestStep> onRequest(Request request, HttpClient&) override {
        Response r;
        r.statusCode = 299;
        r.request = request;
        r.body = Json{{"local", true}};
        co_return RequestStep::resolve(std::move(r));
    }
};

// Rejects on the way in, recovers on the way out.
class RejectThenRecover final : public Interceptor {
public:
    QCoro::Task<RequestStep> onRequest(Request request, HttpClient&) override {
        // The failure is made without a response, as nothing was sent. Its message "no" is the
        // mark that the recovery below hands on to the caller.
        co_return RequestStep::reject(
            HttpFailure(request, std::nullopt, FailureKind::Cancel, QStringLiteral("no")));
    }
    // Runs for the rejection made by this same interceptor: a request hook that rejects does not
    // take its own interceptor out of the failure chain.
    QCoro::Task<FailureStep> onFailure(HttpFailure failure, HttpClient&) override {
        Response r;
        r.statusCode = 200;
        r.request = failure.request();
        r.body = Json{{"recovered", failure.message().toStdString()}};
        co_return FailureStep::resolve(std::move(r));
    }
};

TEST_F(HttpClientTest, RequestHookCanResolveOrRejectWithoutSending) {
    std::vector<QString> log;
    client.addInterceptor(std::make_shared<LocalAnswer>());
    // Added after the interceptor that resolves, so its request hook is never reached while its
    // response hook still is.
    client.addInterceptor(std::make_shared<Recorder>(log, QStringLiteral("later")));
    const Response r = run(client.get(QStringLiteral("/anything")));
    EXPECT_EQ(jsonMember(r.body, "local"), true);
    EXPECT_EQ(log, (std::vector<QString>{"later:response"})) << "later request hooks are skipped";
    EXPECT_TRUE(service.requests().empty());

    // A second client keeps LocalAnswer out of the chain; it would otherwise resolve the request
    // before the rejection could happen.
    HttpClient other(QUrl(QString::fromStdString(service.apiBase())));
    other.addInterceptor(std::make_shared<RejectThenRecover>());
    // The fetch returns normally although the request hook rejected it, because the failure hook
    // resolved with a response of its own.
    const Response recovered = run(other.get(QStringLiteral("/anything")));
    EXPECT_EQ(jsonMember(recovered.body, "recovered"), "no");
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(HttpClientTest, AcceptedStatusesPlainTextAndRedirects) {
    service.on("GET", "/api/v1/quote", ScriptedResponse::json(402, {{"quote", 5}}));
    Request accepted{.path = QStringLiteral("/quote")};
    accepted.acceptedStatuses = {402};
    EXPECT_EQ(run(client.fetch(accepted)).statusCode, 402);
    // The same path and the same 402, but without the accepted status: acceptance belongs to the
    // single request and is not remembered by the client.
    EXPECT_EQ(expectFailure(Request{.path = QStringLiteral("/quote")}).statusCode(), 402);

    service.on("GET", "/api/v1/text", ScriptedResponse::text(200, "{\"looks\":\"json\"}"));
    Request text{.path = QStringLiteral("/text")};
    text.responseType = ResponseType::PlainText;
    const Response t = run(client.fetch(text));
    EXPECT_EQ(t.text, QStringLiteral("{\"looks\":\"json\"}"));
    // Plain text is not parsed even when it looks like JSON; the body is a JSON string that holds
    // the text.
    EXPECT_TRUE(t.body.is_string());

    ScriptedResponse redirect = ScriptedResponse::text(302, "");
    redirect.headers = {{"Location", "https://downloads.example/export.zip"}};
    service.on("GET", "/api/v1/download", redirect);
    Request noFollow{.path = QStringLiteral("/download")};
    // Not following is not enough to get the redirect back as a response: 302 lies outside 200 to
    // 299, so the loop below has to accept the whole 3xx range.
    noFollow.followRedirects = false;
    for (int s = 300; s < 400; ++s) {
        noFollow.acceptedStatuses.insert(s);
    }
    const Response d = run(client.fetch(noFollow));
    EXPECT_EQ(d.statusCode, 302);
    // The header was scripted as Location and is found in lower case, so the lookup must not
    // depend on case. The target is handed to the caller and never requested.
    EXPECT_EQ(d.headers.value(QStringLiteral("location")),
              QStringLiteral("https://downloads.example/export.zip"));
}

TEST_F(HttpClientTest, ConnectionFailureHasNoResponse) {
    // Nothing is expected to listen on port 1 of the loopback address, so the connection fails
    // before there is any answer.
    HttpClient dead(QUrl(QStringLiteral("http://127.0.0.1:1/api/v1")));
    try {
        run(dead.get(QStringLiteral("/x")));
        FAIL() << "expected a failure";
    } catch (const HttpFailure& f) {
        EXPECT_EQ(f.kind(), FailureKind::Connection);
        EXPECT_FALSE(f.response().has_value());
        // Zero stands for no status at all, which a caller has to tell apart from a real HTTP
        // status.
        EXPECT_EQ(f.statusCode(), 0);
    }
}

TEST_F(HttpClientTest, ReceiveTimeoutRunsOnTheProcessClock) {
    ManualClock clock;
    // Puts the manual clock in place for this scope. It is declared after the clock and so is
    // destroyed first, which means the override never points at a dead clock.
    ScopedClockOverride useClock(clock);
    ScriptedResponse stalled = ScriptedResponse::json(200, Json::object());
    // The service takes the request and then sends nothing, so the wait for the first byte is what
    // runs out.
    stalled.stall = true;
    service.on("GET", "/api/v1/slow", stalled);

    Request r{.path = QStringLiteral("/slow")};
    r.receiveTimeoutMs = 15000;
    const auto failed = startFetch(r);
    const std::optional<HttpFailure>& failure = *failed;
    // Both conditions matter: time moved forward before the client has set its timer would not
    // count towards the limit, and the steps below would then fall short of it.
    ASSERT_TRUE(
        waitUntil([&] { return service.count("GET", "/api/v1/slow") == 1 && clock.pendingTimers() > 0; }));
    // One millisecond short of the 15000 limit. Events are then processed, so a time-out that
    // fired too early would have the chance to show itself.
    clock.advance(14999);
    QCoreApplication::processEvents();
    EXPECT_FALSE(failure.has_value());
    // Reaches 15000 exactly: the limit fires when it is reached, not after it has been passed.
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->kind(), FailureKind::Timeout);
    EXPECT_EQ(failure->timeoutPhase(), TimeoutPhase::receive);
    EXPECT_FALSE(failure->response().has_value());
    // Lets go of the answer the service still holds back, so it doesn't outlast the test.
    service.releaseStalled();
}

// The receive limit waits for the next byte only, and each byte re-arms it;
// the bound on the whole exchange ends an answer however it comes.
TEST_F(HttpClientTest, TheTotalTimeoutBoundsTheWholeExchange) {
    ManualClock clock;
    ScopedClockOverride useClock(clock);
    ScriptedResponse slow = ScriptedResponse::text(200, "late");
    slow.hold = true; // the status and headers at once, the body held back
    service.on("GET", "/api/v1/slow-body", slow);

    Request r{.path = QStringLiteral("/slow-body")};
    r.responseType = ResponseType::Bytes;
    // Set above the total limit on purpose: when the clock reaches 60000 the receive limit still
    // has time left, so the time-out can only be the total one.
    r.receiveTimeoutMs = 90000;
    r.totalTimeoutMs = 60000;
    const auto failed = startFetch(r);
    const std::optional<HttpFailure>& failure = *failed;
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/slow-body") == 1; }));
    // The condition is never true, so this only keeps the event loop going for a while and gives
    // the status and headers time to reach the client before the clock moves.
    waitUntil([] { return false; }, 100);
    clock.advance(59999);
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(failure.has_value()) << "within the bound";
    // Brings the clock to 60000. Headers that have already arrived do not extend the total limit.
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->kind(), FailureKind::Timeout);
    EXPECT_EQ(failure->timeoutPhase(), TimeoutPhase::total);
    EXPECT_TRUE(failure->message().contains(QStringLiteral("total"))) << failure->message().toStdString();
    service.releaseStalled();
}

TEST_F(HttpClientTest, ABoundedReadStopsPastItsLimit) {
    // 300 * 1024 is 307200 bytes. The first row allows 102400 and fails; the second allows exactly
    // 307200 and passes, so the limit is inclusive.
    const std::string big(300 * 1024, 'x');
    service.on("GET", "/api/v1/big", ScriptedResponse::text(200, big));
    const struct {
        const char* name;
        const char* path;
        qint64 limit;
        bool fails;
    } rows[] = {
        {"a length over the limit", "/big", 100 * 1024, true},
        {"exactly the limit", "/big", 300 * 1024, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Request r{.path = QString::fromLatin1(row.path)};
        r.responseType = ResponseType::Bytes;
        r.maxResponseBytes = row.limit;
        r.totalTimeoutMs = 20000;
        if (!row.fails) {
            // Comparing with the limit works because the row that passes has a limit equal to the
            // body's size, which shows that nothing was cut off.
            EXPECT_EQ(run(client.fetch(r)).bytes.size(), row.limit);
            continue;
        }
        const HttpFailure f = expectFailure(r);
        EXPECT_EQ(f.kind(), FailureKind::BadResponse);
        // The service answered 200, yet the failure carries no response: a body that is too large
        // is not handed on in part.
        EXPECT_FALSE(f.response().has_value());
        EXPECT_TRUE(f.message().contains(QStringLiteral("exceeded the limit"))) << f.message().toStdString();
    }
    service.releaseStalled();
}

TEST_F(HttpClientTest, CancelTokenAbortsARequestInFlightAndRefusesAStartedOne) {
    ScriptedResponse stalled = ScriptedResponse::json(200, Json::object());
    stalled.stall = true;
    service.on("GET", "/api/v1/slow", stalled);
    auto token = CancelToken::create();
    Request r{.path = QStringLiteral("/slow")};
    // The request holds a shared pointer to the token, so the copies made for each fetch all see
    // the same cancel call.
    r.cancelToken = token;
    std::optional<HttpFailure> failure;
    // A named lambda: its captures must outlive the suspended coroutine.
    auto send = [&]() -> QCoro::Task<void> {
        try {
            co_await client.fetch(r);
        } catch (const HttpFailure& f) {
            failure = f;
        }
    };
    // The coroutine runs up to its first suspension right here, and the task is kept until the
    // test ends.
    auto task = send();
    // Cancelling before the service has the request would test the refusal to send, which is the
    // second half of this test, and not the abort.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/slow") == 1; }));
    token->cancel();
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->kind(), FailureKind::Cancel);
    service.releaseStalled();

    // Removes the aborted request from the record, so that the empty list below speaks for the
    // second fetch alone.
    service.clearRequests();
    EXPECT_EQ(expectFailure(r).kind(), FailureKind::Cancel);
    EXPECT_TRUE(service.requests().empty()) << "a cancelled token sends nothing";
}

// A client closed while its request waits (a sign-out, a quit) ends that
// request as cancelled, later and from the event loop, and runs no hook on
// the gone client; before, the request waited for good.
TEST_F(HttpClientTest, AClientClosedUnderARequestEndsItAsCancelled) {
    ScriptedResponse stalled = ScriptedResponse::json(200, Json::object());
    stalled.stall = true;
    service.on("GET", "/api/v1/slow", stalled);
    // Held by pointer so that the test can destroy the client while its request is still waiting.
    auto closing = std::make_unique<HttpClient>(QUrl(QString::fromStdString(service.apiBase())));
    std::vector<QString> log;
    closing->addInterceptor(std::make_shared<Recorder>(log, QStringLiteral("a")));
    std::optional<HttpFailure> failure;
    auto send = [&]() -> QCoro::Task<void> {
        try {
            co_await closing->fetch(Request{.path = QStringLiteral("/slow")});
        } catch (const HttpFailure& f) {
            failure = f;
        }
    };
    auto task = send();
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/slow") == 1; }));
    // From here on the coroutine may not touch the client. The failure slot and the log are locals
    // of the test, so they are still there when the failure arrives.
    closing.reset();
    EXPECT_FALSE(failure.has_value()) << "never ended inside the destructor";
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->kind(), FailureKind::Cancel);
    // The request hook ran before the client closed. A failure entry after it would mean that a
    // hook had been called with a client that no longer exists.
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("a:request")});
    service.releaseStalled();
}

TEST_F(HttpClientTest, MultipartUploadNamesMediaTypesByExtension) {
    service.on("POST", "/api/v1/upload", ScriptedResponse::json(200, Json::object()));
    Request r;
    r.method = QStringLiteral("POST");
    r.path = QStringLiteral("/upload");
    // The first list holds plain fields, the second files. Both files leave their last member
    // empty, so the media type has to come from the file name.
    r.multipart = MultipartBody{{{QStringLiteral("kind"), QStringLiteral("id")}},
                                {{QStringLiteral("file"), QStringLiteral("scan.pdf"), QByteArray("%PDF"), {}},
                                 {QStringLiteral("blob"), QStringLiteral("noext"), QByteArray("x"), {}}}};
    run(client.fetch(r));
    const auto sent = service.requests("POST", "/api/v1/upload");
    ASSERT_EQ(sent.size(), 1u);
    // The service records a multipart body as a JSON list of its parts, which is why the parts can
    // be read by name here.
    const Json parts = sent[0].json();
    std::map<std::string, std::string> types;
    for (const auto& p : parts) {
        types[jsonMember(p, "name")] = jsonMember(p, "content_type");
    }
    EXPECT_EQ(types["file"], "application/pdf");
    EXPECT_EQ(types["blob"], "application/octet-stream");

    // The extension is matched without regard to case.
    EXPECT_EQ(mediaTypeForFileName(QStringLiteral("photo.JPG")), QStringLiteral("image/jpeg"));
    // Only the audio/ prefix is checked; the subtype for this extension is left open.
    EXPECT_EQ(mediaTypeForFileName(QStringLiteral("greeting.wav")).startsWith(QStringLiteral("audio/")),
              true);
    // The dot leaves an empty extension behind it, which gets the same fallback type as a name
    // without a dot.
    EXPECT_EQ(mediaTypeForFileName(QStringLiteral("trailingdot.")),
              QStringLiteral("application/octet-stream"));
}

TEST_F(HttpClientTest, EncodedPathSegmentsReachTheServerAsOneSegment) {
    // Sends back the path as the service saw it, so the test needs no script that fixes how the
    // segment must be written.
    service.onUnmatched([](const fake::RecordedRequest& r) {
        return ScriptedResponse::json(200, {{"path", r.path}});
    });
    // %2F is an escaped slash. If it were decoded before the path is resolved, /me/jobs/../admin
    // would collapse to /me/admin and the request would leave the jobs collection.
    const Response r = run(client.get(QStringLiteral("/me/jobs/..%2Fadmin")));
    EXPECT_NE(jsonMember(r.body, "path").get<std::string>().find("/me/jobs/"), std::string::npos);
    const auto sent = service.requests();
    ASSERT_EQ(sent.size(), 1u);
    // The server sees the id inside the jobs collection, never a parent path.
    EXPECT_EQ(sent[0].path.rfind("/api/v1/me/jobs/", 0), 0u) << sent[0].path;
}

// Calls redirectedHop directly, so https origins, odd ports and file addresses can be covered
// without a server for any of them.
TEST(RedirectRuleTest, CredentialsAndBodiesStayWithTheOriginTheyWereSentTo) {
    const QUrl base(QStringLiteral("https://api.example/api/v1"));
    // One redirect and its expected outcome. In a row where sends is null the two flags after it
    // are not checked. In the others, keepsCredentials also gives the expected leftOrigin, as its
    // opposite.
    struct Row {
        const char* what;
        const char* method;
        bool body;
        const char* first;
        int status;
        const char* target;
        // Expected: the method that goes out (null: refused), then what it still carries.
        const char* sends;
        bool keepsBody;
        bool keepsCredentials;
    };
    // An origin is scheme, host and port together. API.example:443 equals api.example under https,
    // since case and the default port make no difference, while port 8443 or a change from http to
    // https makes another origin.
    const Row rows[] = {
        {"307 keeps everything", "POST", true, "https://api.example/api/v1/me/jobs", 307,
         "https://api.example/api/v1/me/jobs/new", "POST", true, true},
        {"308 keeps everything", "PUT", true, "https://api.example/api/v1/me/x", 308, "/api/v1/me/y", "PUT",
         true, true},
        {"302 turns a POST into a GET", "POST", true, "https://api.example/api/v1/me/jobs", 302,
         "https://api.example/api/v1/me/jobs/1", "GET", false, true},
        {"303 asks for a GET", "PUT", true, "https://api.example/api/v1/me/x", 303, "/api/v1/me/x/done",
         "GET", false, true},
        {"302 keeps a PUT", "PUT", true, "https://api.example/api/v1/me/x", 302, "/api/v1/me/y", "PUT", true,
         true},
        {"the default port is the same origin", "GET", false, "https://api.example/api/v1/me/file", 302,
         "https://API.example:443/files/1", "GET", false, true},
        {"a download leaves without credentials", "GET", false, "https://api.example/api/v1/me/file", 302,
         "https://storage.example/files/1?sig=x", "GET", false, false},
        {"another port is another origin", "GET", false, "https://api.example/api/v1/me/file", 302,
         "https://api.example:8443/files/1", "GET", false, false},
        {"http to https is another origin", "GET", false, "http://api.example/api/v1/me/file", 301,
         "https://api.example/api/v1/me/file", "GET", false, false},
        {"a 303 to another origin drops the body first", "POST", true, "https://api.example/api/v1/me/jobs",
         303, "https://storage.example/result", "GET", false, false},
        {"a body never goes to another origin", "POST", true, "https://api.example/api/v1/me/jobs", 307,
         "https://storage.example/upload", nullptr, false, false},
        {"nor through a 308", "PUT", true, "https://api.example/api/v1/me/x", 308, "https://other.example/x",
         nullptr, false, false},
        {"sign-in stays on the origin", "POST", true, "https://api.example/api/v1/auth/signin", 302,
         "https://other.example/api/v1/auth/signin", nullptr, false, false},
        {"so does a session read", "GET", false, "https://api.example/api/v1/auth/mfa/status", 302,
         "https://other.example/status", nullptr, false, false},
        {"sign-in within the origin", "POST", true, "https://api.example/api/v1/auth/signin", 307,
         "https://api.example/api/v1/auth/signin/next", "POST", true, true},
        {"https never goes to http", "GET", false, "https://api.example/api/v1/me/file", 302,
         "http://api.example/api/v1/me/file", nullptr, false, false},
        {"only web addresses", "GET", false, "https://api.example/api/v1/me/file", 302,
         "file:///etc/hostname", nullptr, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Starts each row as a first request that has not left its origin yet.
        Hop from{QUrl(QString::fromLatin1(row.first)), Request{}, false};
        from.request.method = QString::fromLatin1(row.method);
        from.request.path = from.url.toString();
        from.request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer secret"));
        from.request.headers.set(QStringLiteral("Proxy-Authorization"), QStringLiteral("Basic c2VjcmV0"));
        from.request.headers.set(QStringLiteral("Cookie"), QStringLiteral("session=secret"));
        // The tracing and telemetry headers describe the user or the device, so they are expected
        // to stay behind just like the authorization and the cookies.
        from.request.headers.set(QStringLiteral("baggage"), QStringLiteral("device.id=d-1"));
        from.request.headers.set(QStringLiteral("traceparent"),
                                 QStringLiteral("00-0af7651916cd43dd8448eb211c80319c-b7ad6b7169203331-01"));
        // Names only the platform and is expected on every hop, which shows that leaving the
        // origin strips selected headers and not all of them.
        from.request.headers.set(QStringLiteral("X-Client-Platform"), QStringLiteral("windows"));
        from.request.headers.set(QStringLiteral("X-Telemetry-Capture-User"), QStringLiteral("user-1"));
        from.request.headers.set(QStringLiteral("X-Telemetry-Capture-Epoch"), QStringLiteral("3"));
        if (row.body) {
            from.request.body = Json{{"password", "secret"}};
            from.request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        }
        const QUrl target = from.url.resolved(QUrl(QString::fromLatin1(row.target)));
        const auto next = redirectedHop(from, row.status, target, from.url, base);
        // A refusal comes back as a text in place of a hop. There is no request to look at then,
        // so the row ends here.
        if (!row.sends) {
            EXPECT_TRUE(std::holds_alternative<QString>(next));
            continue;
        }
        // The text is read only if the assertion fails, and in that case the variant does hold the
        // string, so the get cannot throw.
        ASSERT_TRUE(std::holds_alternative<Hop>(next)) << std::get<QString>(next).toStdString();
        const Hop& hop = std::get<Hop>(next);
        EXPECT_EQ(hop.url, target);
        EXPECT_EQ(hop.request.method, QString::fromLatin1(row.sends));
        EXPECT_EQ(hop.request.body.has_value(), row.keepsBody);
        // The content type has to go together with the body, or a GET made from a POST would
        // announce JSON it does not carry.
        EXPECT_EQ(hop.request.headers.contains(QStringLiteral("Content-Type")), row.keepsBody);
        for (const char* name : {"Authorization", "Proxy-Authorization", "Cookie", "baggage", "traceparent",
                                 "X-Telemetry-Capture-User", "X-Telemetry-Capture-Epoch"}) {
            EXPECT_EQ(hop.request.headers.contains(QString::fromLatin1(name)), row.keepsCredentials) << name;
        }
        // The hop remembers that it has left, so that later hops can take it into account.
        EXPECT_EQ(hop.leftOrigin, !row.keepsCredentials);
        EXPECT_EQ(hop.request.headers.value(QStringLiteral("X-Client-Platform")), QStringLiteral("windows"));
    }

    // Back on the first origin after leaving it, the credentials stay behind.
    Hop download{QUrl(QStringLiteral("https://api.example/api/v1/me/file")), Request{}, false};
    download.request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer secret"));
    const auto out =
        redirectedHop(download, 302, QUrl(QStringLiteral("https://storage.example/f")), download.url, base);
    ASSERT_TRUE(std::holds_alternative<Hop>(out));
    // The second hop starts from the result of the first, while the fourth argument is still the
    // address the chain began with. Returning there must not bring back the header that the first
    // hop dropped.
    const auto back =
        redirectedHop(std::get<Hop>(out), 302, QUrl(QStringLiteral("https://api.example/api/v1/me/other")),
                      download.url, base);
    ASSERT_TRUE(std::holds_alternative<Hop>(back));
    EXPECT_FALSE(std::get<Hop>(back).request.headers.contains(QStringLiteral("Authorization")));
}

// Two stand-ins on two origins: the API and somewhere a redirect points to.
TEST_F(HttpClientTest, ARedirectToAnotherOriginCarriesNoCredentialsAndNoBody) {
    FakeService elsewhere;
    const std::string away = elsewhere.origin() + "/files/export.csv";
    ScriptedResponse toStorage = ScriptedResponse::text(302, "");
    toStorage.headers = {{"Location", away}};
    service.on("GET", "/api/v1/me/export", toStorage);
    elsewhere.on("GET", "/files/export.csv", ScriptedResponse::text(200, "a,b\n1,2\n"));

    Request download{.path = QStringLiteral("/me/export")};
    download.responseType = ResponseType::Bytes;
    download.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer tok-1"));
    download.headers.set(QStringLiteral("Cookie"), QStringLiteral("sid=tok-2"));
    // This client was not told to refuse answers from other origins, so the file is accepted; what
    // is tested here is what the followed request carries.
    const Response got = run(client.fetch(download));
    EXPECT_EQ(got.bytes, QByteArray("a,b\n1,2\n"));
    // The response names the address that finally answered, which lets the caller see that the
    // file came from elsewhere.
    EXPECT_EQ(got.url, QUrl(QString::fromStdString(away)));
    ASSERT_EQ(service.count("GET", "/api/v1/me/export"), 1);
    EXPECT_EQ(service.requests("GET", "/api/v1/me/export")[0].header("authorization"), "Bearer tok-1");
    const auto fetched = elsewhere.requests("GET", "/files/export.csv");
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_FALSE(fetched[0].header("authorization").has_value());
    EXPECT_FALSE(fetched[0].header("cookie").has_value());

    // Within the origin a 307 keeps the method, the headers and the body.
    ScriptedResponse moved = ScriptedResponse::text(307, "");
    // A relative target, resolved against the address of the request, so the hop stays on the
    // service's origin.
    moved.headers = {{"Location", "/api/v1/me/jobs/v2"}};
    service.on("POST", "/api/v1/me/jobs", moved);
    service.on("POST", "/api/v1/me/jobs/v2", ScriptedResponse::json(201, {{"id", "j1"}}));
    Request create{.method = QStringLiteral("POST"), .path = QStringLiteral("/me/jobs")};
    create.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer tok-1"));
    create.body = Json{{"name", "x"}};
    EXPECT_EQ(run(client.fetch(create)).body["id"], "j1");
    const auto recreated = service.requests("POST", "/api/v1/me/jobs/v2");
    ASSERT_EQ(recreated.size(), 1u);
    EXPECT_EQ(recreated[0].header("authorization"), "Bearer tok-1");
    EXPECT_EQ(recreated[0].json(), (Json{{"name", "x"}}));

    // To another origin the same 307 is refused, with nothing sent there.
    moved.headers = {{"Location", elsewhere.origin() + "/api/v1/me/jobs"}};
    service.on("POST", "/api/v1/me/jobs", moved);
    // Sends the request that just succeeded once more; only the redirect's target has changed.
    const HttpFailure refused = expectFailure(create);
    EXPECT_EQ(refused.kind(), FailureKind::BadResponse);
    // The failure keeps the redirect's own status, as the 307 is the last answer the client
    // received.
    EXPECT_EQ(refused.statusCode(), 307);
    EXPECT_EQ(elsewhere.requests().size(), 1u) << "only the download reached the other origin";

    // The limit on redirects holds across origins.
    ScriptedResponse loop = ScriptedResponse::text(302, "");
    loop.headers = {{"Location", service.origin() + "/api/v1/loop"}};
    elsewhere.on("GET", "/loop", loop);
    loop.headers = {{"Location", elsewhere.origin() + "/loop"}};
    service.on("GET", "/api/v1/loop", loop);
    Request looping{.path = QStringLiteral("/loop")};
    // Three redirects allow four requests: service, elsewhere, service, elsewhere. The redirect in
    // the fourth answer is one too many.
    looping.maxRedirects = 3;
    const HttpFailure tooMany = expectFailure(looping);
    EXPECT_EQ(tooMany.kind(), FailureKind::BadResponse);
    // Adds up both hosts, two requests each. A count that started again at every change of origin
    // would never reach the limit in this loop.
    EXPECT_EQ(service.count("GET", "/api/v1/loop") + elsewhere.count("GET", "/loop"), 4);
}

} // namespace
} // namespace velquin::http
