#pragma once

#include "core/api/http_client.h"
#include "core/storage/record_storage_test_support.h"
#include "core/utils/format_exception.h"
#include "tools/fake_service/fake_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velquin::testing {

// Keeps every request as the client is about to send it, options and all.
struct RequestRecorder final : http::Interceptor {
    std::vector<http::Request> requests;
    QCoro::Task<http::RequestStep> onRequest(http::Request request, http::HttpClient&) override {
        requests.push_back(request);
        co_return http::RequestStep::next(std::move(request));
    }
};

// A stand-in service and an HTTP client pointed at its API base.
struct ServiceFixture {
    fake::FakeService service;
    std::unique_ptr<http::HttpClient> client =
        std::make_unique<http::HttpClient>(QUrl(QString::fromStdString(service.apiBase())));
    std::shared_ptr<RequestRecorder> sent = [this] {
        auto recorder = std::make_shared<RequestRecorder>();
        client->addInterceptor(recorder);
        return recorder;
    }();
    QString apiBase() const { return QString::fromStdString(service.apiBase()); }
};

// The time limits and the redirect rule a typed client set on its request.
inline void expectLimits(const http::Request& request, qint64 sendMs, qint64 receiveMs,
                         bool followRedirects) {
    EXPECT_EQ(request.sendTimeoutMs, std::optional<qint64>(sendMs)) << request.path.toStdString();
    EXPECT_EQ(request.receiveTimeoutMs, std::optional<qint64>(receiveMs)) << request.path.toStdString();
    EXPECT_EQ(request.followRedirects, followRedirects) << request.path.toStdString();
}

// The message of the FormatException that fn raises; a failure otherwise.
inline QString formatErrorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const FormatException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("<other exception: %1>").arg(QString::fromUtf8(e.what()));
    }
    return QStringLiteral("<no exception>");
}

inline fake::ScriptedResponse jsonAnswer(int status, const nlohmann::json& body,
                                         std::vector<std::pair<std::string, std::string>> headers = {}) {
    auto r = fake::ScriptedResponse::json(status, body);
    r.headers = std::move(headers);
    return r;
}

} // namespace velquin::testing
