#include "core/apm/http_timing_interceptor.h"

#include "tools/fake_service/fake_service.h"
#include "tools/testing/json_member.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::run;
using testing::waitUntil;

const std::string kMetrics = "/api/v1/apm/metrics";

class HTTPTimingInterceptorTest : public ::testing::Test {
protected:
    void SetUp() override {
        TelemetryAuthBoundary::clear();
        TelemetryAuthBoundary::setAuthenticatedUser(QStringLiteral("user-1"));
        setTelemetryAuthSources({.accessToken = []() -> QCoro::Task<std::optional<QString>> {
            co_return std::optional<QString>(QStringLiteral("tok"));
        }});
        service.on("POST", kMetrics, ScriptedResponse::json(200, {}));
        service.on("GET", "/api/v1/me/jobs/42", ScriptedResponse::json(200, {}));
        service.on("GET", "/api/v1/missing", ScriptedResponse::json(404, {}));
        client.addInterceptor(timing);
    }
    void TearDown() override {
        waitUntil([this] { return timing->metricsInFlight() == 0; });
        setTelemetryAuthSources({});
        TelemetryAuthBoundary::clear();
    }
    http::Request get(const QString& path) {
        http::Request r;
        r.path = path;
        r.headers.set(QStringLiteral("traceparent"),
                      QStringLiteral("00-0123456789abcdef0123456789abcdef-0123456789abcdef-01"));
        return r;
    }
    QCoro::Task<void> fetchIgnoringFailure(http::HttpClient& c, http::Request r) {
        try {
            co_await c.fetch(std::move(r));
        } catch (const http::HttpFailure&) {
        }
    }
    Json waitForMetric(int n) {
        EXPECT_TRUE(waitUntil([&] { return service.count("POST", kMetrics) >= n; }));
        waitUntil([this] { return timing->metricsInFlight() == 0; });
        const auto requests = service.requests("POST", kMetrics);
        return requests.size() >= static_cast<size_t>(n) ? requests[n - 1].json() : Json();
    }

    fake::FakeService service;
    std::shared_ptr<HTTPTimingInterceptor> timing = std::make_shared<HTTPTimingInterceptor>(
        QString::fromStdString(service.apiBase()), [] { return QStringLiteral("dev-1"); });
    http::HttpClient client{QUrl(QString::fromStdString(service.apiBase()))};
};

TEST_F(HTTPTimingInterceptorTest, AnswersAndFailuresBecomeMetrics) {
    run(fetchIgnoringFailure(client, get(QStringLiteral("/me/jobs/42"))));
    const Json ok = waitForMetric(1);
    EXPECT_EQ(jsonMember(ok, "metric_name"), "http.client.request.duration");
    EXPECT_EQ(jsonMember(ok, "metric_type"), "histogram");
    EXPECT_TRUE(jsonMember(ok, "value").is_number_float());
    EXPECT_EQ(jsonMember(ok, "service"), "velquin-client");
    EXPECT_EQ(jsonMember(ok, "device_id"), "dev-1");
    EXPECT_EQ(jsonMember(ok, "trace_id"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(jsonMember(ok, "dimensions"), (Json{{"method", "GET"},
                                                  {"path", "/me/jobs/:id"},
                                                  {"status_code", "200"},
                                                  {"platform", "windows"},
                                                  {"error", false}}));
    const auto request = service.requests("POST", kMetrics).front();
    EXPECT_EQ(request.header("Authorization"), "Bearer tok");
    EXPECT_EQ(request.header("X-Telemetry-Capture-User"), "user-1");

    run(fetchIgnoringFailure(client, get(QStringLiteral("/missing"))));
    const Json missing = waitForMetric(2);
    EXPECT_EQ(jsonMember(jsonMember(missing, "dimensions"), "status_code"), "404");
    EXPECT_EQ(jsonMember(jsonMember(missing, "dimensions"), "error"), true);
    EXPECT_EQ(jsonMember(jsonMember(missing, "dimensions"), "error_type"), "badResponse");

    http::HttpClient dead{QUrl(QStringLiteral("http://127.0.0.1:1/api/v1"))};
    dead.addInterceptor(timing);
    run(fetchIgnoringFailure(dead, get(QStringLiteral("/me"))));
    const Json refused = waitForMetric(3);
    EXPECT_EQ(jsonMember(jsonMember(refused, "dimensions"), "status_code"), "0");
    EXPECT_EQ(jsonMember(jsonMember(refused, "dimensions"), "error_type"), "connectionError");
}

TEST_F(HTTPTimingInterceptorTest, NoMetricWithoutTheSameLoginOrForTelemetry) {
    // Cancelled before an answer: no status, no metric.
    http::Request cancelled = get(QStringLiteral("/me/jobs/42"));
    cancelled.cancelToken = std::make_shared<CancelToken>();
    cancelled.cancelToken->cancel();
    run(fetchIgnoringFailure(client, cancelled));

    run(fetchIgnoringFailure(client, get(QStringLiteral("/apm/errors"))));

    ScriptedResponse stalled = ScriptedResponse::json(200, {});
    stalled.stall = true;
    service.on("GET", "/api/v1/slow", stalled);
    auto slow = fetchIgnoringFailure(client, get(QStringLiteral("/slow")));
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/slow") == 1; }));
    TelemetryAuthBoundary::clear();
    service.releaseStalled();
    run(std::move(slow));

    run(fetchIgnoringFailure(client, get(QStringLiteral("/me/jobs/42")))); // signed out from the start
    waitUntil([this] { return timing->metricsInFlight() == 0; }, 300);
    EXPECT_EQ(service.count("POST", kMetrics), 0);
}

TEST(HTTPTimingErrorTypeTest, TimeoutKindsFollowTheLimit) {
    const auto failure = [](http::FailureKind kind, const char* message) {
        return http::HttpFailure(http::Request{}, std::nullopt, kind, QString::fromLatin1(message));
    };
    // The kind comes from the typed failure, whatever its message says.
    const auto timeout = [](http::TimeoutPhase phase) {
        return http::HttpFailure::timeout(http::Request{}, phase,
                                          QStringLiteral("The send receive time-out was exceeded."));
    };
    EXPECT_EQ(HTTPTimingInterceptor::errorTypeOf(timeout(http::TimeoutPhase::connect)), "connectionTimeout");
    EXPECT_EQ(HTTPTimingInterceptor::errorTypeOf(timeout(http::TimeoutPhase::send)), "sendTimeout");
    EXPECT_EQ(HTTPTimingInterceptor::errorTypeOf(timeout(http::TimeoutPhase::receive)), "receiveTimeout");
    EXPECT_EQ(HTTPTimingInterceptor::errorTypeOf(
                  timeout(http::TimeoutPhase::receive).withMessage(QStringLiteral("rewritten"), nullptr)),
              "receiveTimeout")
        << "a rewritten message keeps the kind";
    EXPECT_EQ(HTTPTimingInterceptor::errorTypeOf(failure(http::FailureKind::Cancel, "x")), "cancel");
    EXPECT_EQ(HTTPTimingInterceptor::errorTypeOf(failure(http::FailureKind::Unknown, "x")), "unknown");
}

} // namespace
} // namespace velquin
