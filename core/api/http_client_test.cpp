#include "core/api/http_client.h"

#include "core/utils/clock.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin::http {
namespace {

using fake::FakeService;
using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

class Recorder final : public Interceptor {
public:
    Recorder(std::vector<QString>& log, QString name) : log_(log), name_(std::move(name)) {}
    QCoro::Task<RequestStep> onRequest(Request request, HttpClient&) override {
        log_.push_back(name_ + QStringLiteral(":request"));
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
    HttpClient client{QUrl(QString::fromStdString(service.apiBase()))};

    HttpFailure expectFailure(Request request) {
        try {
            run(client.fetch(std::move(request)));
        } catch (const HttpFailure& f) {
            return f;
        }
        ADD_FAILURE() << "request did not fail";
        return HttpFailure(Request{}, std::nullopt, FailureKind::Unknown, QString());
    }
    // Starts a request that ends later; its failure lands in the slot returned.
    std::shared_ptr<std::optional<HttpFailure>> startFetch(Request request) {
        auto failure = std::make_shared<std::optional<HttpFailure>>();
        [](HttpClient* client, Request r,
           std::shared_ptr<std::optional<HttpFailure>> slot) -> QCoro::Task<void> {
            try {
                co_await client->fetch(std::move(r));
            } catch (const HttpFailure& f) {
                *slot = f;
            }
        }(&client, std::move(request), failure);
        return failure;
    }
};

TEST_F(HttpClientTest, SendsMethodPathQueryHeadersAndJsonBody) {
    service.on("POST", "/api/v1/me/jobs", ScriptedResponse::json(201, {{"id", "j1"}, {"n", 3.0}}));
    Request r;
    r.method = QStringLiteral("POST");
    r.path = QStringLiteral("/me/jobs");
    r.query = {{QStringLiteral("q"), QStringLiteral("a b&c")}, {QStringLiteral("page"), QStringLiteral("2")}};
    r.headers.set(QStringLiteral("Idempotency-Key"), QStringLiteral("k-1"));
    r.body = Json{{"name", "x"}};
    const Response response = run(client.fetch(r));

    EXPECT_EQ(response.statusCode, 201);
    EXPECT_EQ(response.body["id"], "j1");
    EXPECT_TRUE(response.body["n"].is_number_float()) << "a JSON real must stay a real";
    const auto recorded = service.requests("POST", "/api/v1/me/jobs");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].queryValue("q"), "a b&c");
    EXPECT_EQ(recorded[0].queryValue("page"), "2");
    EXPECT_EQ(recorded[0].header("idempotency-key"), "k-1");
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
    EXPECT_EQ(log, (std::vector<QString>{"a:request", "b:request", "a:response", "b:response"}));
    const auto sent = service.requests("GET", "/api/v1/ok");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("x-chain"), "ab") << "each request hook sees the one before it";

    log.clear();
    const HttpFailure f = expectFailure(Request{.path = QStringLiteral("/bad")});
    EXPECT_EQ(log, (std::vector<QString>{"a:request", "b:request", "a:failure", "b:failure"}));
    EXPECT_EQ(f.kind(), FailureKind::BadResponse);
    EXPECT_EQ(f.statusCode(), 500);
    ASSERT_NE(f.jsonObjectBody(), nullptr);
    EXPECT_EQ((*f.jsonObjectBody())["error"], "boom");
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
        co_return RequestStep::reject(
            HttpFailure(request, std::nullopt, FailureKind::Cancel, QStringLiteral("no")));
    }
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
    client.addInterceptor(std::make_shared<Recorder>(log, QStringLiteral("later")));
    const Response r = run(client.get(QStringLiteral("/anything")));
    EXPECT_EQ(r.body["local"], true);
    EXPECT_EQ(log, (std::vector<QString>{"later:response"})) << "later request hooks are skipped";
    EXPECT_TRUE(service.requests().empty());

    HttpClient other(QUrl(QString::fromStdString(service.apiBase())));
    other.addInterceptor(std::make_shared<RejectThenRecover>());
    const Response recovered = run(other.get(QStringLiteral("/anything")));
    EXPECT_EQ(recovered.body["recovered"], "no");
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(HttpClientTest, AcceptedStatusesPlainTextAndRedirects) {
    service.on("GET", "/api/v1/quote", ScriptedResponse::json(402, {{"quote", 5}}));
    Request accepted{.path = QStringLiteral("/quote")};
    accepted.acceptedStatuses = {402};
    EXPECT_EQ(run(client.fetch(accepted)).statusCode, 402);
    EXPECT_EQ(expectFailure(Request{.path = QStringLiteral("/quote")}).statusCode(), 402);

    service.on("GET", "/api/v1/text", ScriptedResponse::text(200, "{\"looks\":\"json\"}"));
    Request text{.path = QStringLiteral("/text")};
    text.responseType = ResponseType::PlainText;
    const Response t = run(client.fetch(text));
    EXPECT_EQ(t.text, QStringLiteral("{\"looks\":\"json\"}"));
    EXPECT_TRUE(t.body.is_string());

    ScriptedResponse redirect = ScriptedResponse::text(302, "");
    redirect.headers = {{"Location", "https://downloads.example/export.zip"}};
    service.on("GET", "/api/v1/download", redirect);
    Request noFollow{.path = QStringLiteral("/download")};
    noFollow.followRedirects = false;
    for (int s = 300; s < 400; ++s) {
        noFollow.acceptedStatuses.insert(s);
    }
    const Response d = run(client.fetch(noFollow));
    EXPECT_EQ(d.statusCode, 302);
    EXPECT_EQ(d.headers.value(QStringLiteral("location")),
              QStringLiteral("https://downloads.example/export.zip"));
}

TEST_F(HttpClientTest, ConnectionFailureHasNoResponse) {
    HttpClient dead(QUrl(QStringLiteral("http://127.0.0.1:1/api/v1")));
    try {
        run(dead.get(QStringLiteral("/x")));
        FAIL() << "expected a failure";
    } catch (const HttpFailure& f) {
        EXPECT_EQ(f.kind(), FailureKind::Connection);
        EXPECT_FALSE(f.response().has_value());
        EXPECT_EQ(f.statusCode(), 0);
    }
}

TEST_F(HttpClientTest, ReceiveTimeoutRunsOnTheProcessClock) {
    ManualClock clock;
    ScopedClockOverride useClock(clock);
    ScriptedResponse stalled = ScriptedResponse::json(200, Json::object());
    stalled.stall = true;
    service.on("GET", "/api/v1/slow", stalled);

    Request r{.path = QStringLiteral("/slow")};
    r.receiveTimeoutMs = 15000;
    const auto failed = startFetch(r);
    const std::optional<HttpFailure>& failure = *failed;
    ASSERT_TRUE(
        waitUntil([&] { return service.count("GET", "/api/v1/slow") == 1 && clock.pendingTimers() > 0; }));
    clock.advance(14999);
    QCoreApplication::processEvents();
    EXPECT_FALSE(failure.has_value());
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->kind(), FailureKind::Timeout);
    EXPECT_EQ(failure->timeoutPhase(), TimeoutPhase::receive);
    EXPECT_FALSE(failure->response().has_value());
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
    r.receiveTimeoutMs = 90000;
    r.totalTimeoutMs = 60000;
    const auto failed = startFetch(r);
    const std::optional<HttpFailure>& failure = *failed;
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/slow-body") == 1; }));
    waitUntil([] { return false; }, 100);
    clock.advance(59999);
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(failure.has_value()) << "within the bound";
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->kind(), FailureKind::Timeout);
    EXPECT_EQ(failure->timeoutPhase(), TimeoutPhase::total);
    EXPECT_TRUE(failure->message().contains(QStringLiteral("total"))) << failure->message().toStdString();
    service.releaseStalled();
}

TEST_F(HttpClientTest, ABoundedReadStopsPastItsLimit) {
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
            EXPECT_EQ(run(client.fetch(r)).bytes.size(), row.limit);
            continue;
        }
        const HttpFailure f = expectFailure(r);
        EXPECT_EQ(f.kind(), FailureKind::BadResponse);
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
    auto task = send();
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/slow") == 1; }));
    token->cancel();
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->kind(), FailureKind::Cancel);
    service.releaseStalled();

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
    closing.reset();
    EXPECT_FALSE(failure.has_value()) << "never ended inside the destructor";
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->kind(), FailureKind::Cancel);
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("a:request")});
    service.releaseStalled();
}

TEST_F(HttpClientTest, MultipartUploadNamesMediaTypesByExtension) {
    service.on("POST", "/api/v1/upload", ScriptedResponse::json(200, Json::object()));
    Request r;
    r.method = QStringLiteral("POST");
    r.path = QStringLiteral("/upload");
    r.multipart = MultipartBody{{{QStringLiteral("kind"), QStringLiteral("id")}},
                                {{QStringLiteral("file"), QStringLiteral("scan.pdf"), QByteArray("%PDF"), {}},
                                 {QStringLiteral("blob"), QStringLiteral("noext"), QByteArray("x"), {}}}};
    run(client.fetch(r));
    const auto sent = service.requests("POST", "/api/v1/upload");
    ASSERT_EQ(sent.size(), 1u);
    const Json parts = sent[0].json();
    std::map<std::string, std::string> types;
    for (const auto& p : parts) {
        types[p["name"]] = p["content_type"];
    }
    EXPECT_EQ(types["file"], "application/pdf");
    EXPECT_EQ(types["blob"], "application/octet-stream");

    EXPECT_EQ(mediaTypeForFileName(QStringLiteral("photo.JPG")), QStringLiteral("image/jpeg"));
    EXPECT_EQ(mediaTypeForFileName(QStringLiteral("greeting.wav")).startsWith(QStringLiteral("audio/")),
              true);
    EXPECT_EQ(mediaTypeForFileName(QStringLiteral("trailingdot.")),
              QStringLiteral("application/octet-stream"));
}

TEST_F(HttpClientTest, EncodedPathSegmentsReachTheServerAsOneSegment) {
    service.onUnmatched([](const fake::RecordedRequest& r) {
        return ScriptedResponse::json(200, {{"path", r.path}});
    });
    const Response r = run(client.get(QStringLiteral("/me/jobs/..%2Fadmin")));
    EXPECT_NE(r.body["path"].get<std::string>().find("/me/jobs/"), std::string::npos);
    const auto sent = service.requests();
    ASSERT_EQ(sent.size(), 1u);
    // The server sees the id inside the jobs collection, never a parent path.
    EXPECT_EQ(sent[0].path.rfind("/api/v1/me/jobs/", 0), 0u) << sent[0].path;
}

} // namespace
} // namespace velquin::http
