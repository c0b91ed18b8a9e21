#pragma once

#include "core/api/http_client.h"
#include "core/storage/record_storage_test_support.h"
#include "core/utils/format_exception.h"
#include "tools/fake_service/fake_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velquin::testing {

// A stand-in service and an HTTP client pointed at its API base.
struct ServiceFixture {
    fake::FakeService service;
    std::unique_ptr<http::HttpClient> client =
        std::make_unique<http::HttpClient>(QUrl(QString::fromStdString(service.apiBase())));
    QString apiBase() const { return QString::fromStdString(service.apiBase()); }
};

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
