#pragma once

#include "core/api/http_client.h"
#include "core/logging/telemetry_auth.h"

#include <functional>
#include <memory>

namespace velquin {

// Measures every API request and posts one duration metric per request to
// "/apm/metrics", bound to the login the request started under. It never
// delays or changes a request, answer or failure.
class HTTPTimingInterceptor : public http::Interceptor {
public:
    HTTPTimingInterceptor(QString apiBaseUrl, std::function<QString()> deviceIdGetter);

    QCoro::Task<http::RequestStep> onRequest(http::Request request, http::HttpClient& client) override;
    QCoro::Task<http::ResponseStep> onResponse(http::Response response, http::HttpClient& client) override;
    QCoro::Task<http::FailureStep> onFailure(http::HttpFailure failure, http::HttpClient& client) override;

    int metricsInFlight() const { return *inFlight_; }

    // "connectionTimeout", "sendTimeout", "receiveTimeout", "badResponse", "cancel", "connectionError",
    // "unknown".
    static QString errorTypeOf(const http::HttpFailure& failure);

private:
    void recordTiming(const http::Request& request, std::optional<QString> failureMessage,
                      std::optional<int> status, std::optional<QString> errorType);

    QString apiBaseUrl_;
    std::function<QString()> deviceIdGetter_;
    std::shared_ptr<int> inFlight_ = std::make_shared<int>(0);
};

} // namespace velquin
