#pragma once

// Fixture of the endpoint tests: a signed-in client against the stand-in
// service, and a runner that checks one table row at a time.

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/models/auth_token_response.h"
#include "core/providers/app_providers.h"
#include "core/storage/preferences.h"
#include "core/storage/secure_storage.h"
#include "core/utils/clock.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>
#include <map>
#include <mutex>

namespace velquin::endpoint_testing {

using fake::FakeService;
using fake::ScriptedResponse;
using velquin::testing::run;

// Keeps the encoded URL of every request as it leaves the client.
class UrlRecorder final : public http::Interceptor {
public:
    QCoro::Task<http::RequestStep> onRequest(http::Request request, http::HttpClient& client) override {
        urls.push_back(request.resolvedUrl(client.baseUrl()));
        co_return http::RequestStep::next(std::move(request));
    }
    // The last path as sent on the wire, percent-encoding kept.
    QString lastEncodedPath() const {
        return urls.empty() ? QString()
                            : QString::fromLatin1(urls.back().path(QUrl::FullyEncoded).toLatin1());
    }
    std::vector<QUrl> urls;
};

enum class Shape {
    object,  // the answer object, unchanged; a list answer is a JsonTypeError
    nothing, // no value; the body is not read
    custom,  // the expected value of the row
};

using Call = std::function<QCoro::Task<Json>(ApiClient&)>;

struct EndpointRow {
    std::string name;
    Call call;
    std::string method;
    std::string path; // below /api/v1, as the service sees it (decoded)
    std::multimap<std::string, std::string> query = {};
    std::optional<Json> body = std::nullopt; // nullopt: no body at all
    std::map<std::string, std::string> headers = {};
    Shape shape = Shape::object;
    ScriptedResponse answer = ScriptedResponse::json(200, {{"answer", "row"}, {"n", 1}});
    Json expected = Json{{"answer", "row"}, {"n", 1}};
};

class EndpointTest : public velquin::testing::ServiceTest {
protected:
    std::shared_ptr<UrlRecorder> recorder = std::make_shared<UrlRecorder>();

    void SetUp() override {
        clock.setAutoAdvance(true, 5000);
        createContainer();
        setAppContainer(container.get());
        SessionPresence::instance().resetForTests();
        secure->values.insert(auth_keys::token, QStringLiteral("tok-1"));
        secure->values.insert(auth_keys::refreshToken, QStringLiteral("refresh-1"));
        secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
        prefs->setValue(auth_keys::tokenVersion, 1);
        api().httpClient().addInterceptor(recorder);
    }
    void TearDown() override { setAppContainer(nullptr); }

    ApiClient& api() { return *container->read(apiClientProvider); }

    static std::string apiPathOf(const std::string& path) { return "/api/v1" + path; }

    void checkRow(const EndpointRow& row) {
        SCOPED_TRACE(row.name);
        service.clearRequests();
        service.on(row.method, apiPathOf(row.path), row.answer);
        Json result;
        try {
            result = run(row.call(api()));
        } catch (const std::exception& e) {
            ADD_FAILURE() << row.name << " threw: " << e.what();
            return;
        }
        const auto sent = service.requests(row.method, apiPathOf(row.path));
        ASSERT_EQ(sent.size(), 1u) << "one " << row.method << " " << row.path;
        EXPECT_EQ(service.requests().size(), 1u);
        EXPECT_EQ(sent[0].query, row.query);
        if (row.body) {
            EXPECT_EQ(sent[0].header("content-type").value_or(""), "application/json");
            EXPECT_EQ(sent[0].json(), *row.body);
        } else {
            EXPECT_EQ(sent[0].body, "") << "no body at all";
        }
        EXPECT_EQ(sent[0].header("authorization").value_or(""), "Bearer tok-1");
        for (const auto& [name, value] : row.headers) {
            EXPECT_EQ(sent[0].header(name).value_or("<missing>"), value) << name;
        }
        if (!row.headers.count("idempotency-key")) {
            EXPECT_FALSE(sent[0].header("idempotency-key").has_value());
        }
        switch (row.shape) {
        case Shape::object:
            EXPECT_EQ(result, row.expected);
            service.on(row.method, apiPathOf(row.path), ScriptedResponse::json(200, Json::array({1, 2})));
            EXPECT_THROW(run(row.call(api())), JsonTypeError) << "a list where an object belongs";
            break;
        case Shape::nothing:
            EXPECT_TRUE(result.is_null());
            break;
        case Shape::custom:
            EXPECT_EQ(result, row.expected);
            break;
        }
    }

    void checkRows(const std::vector<EndpointRow>& rows) {
        for (const auto& row : rows) {
            checkRow(row);
        }
    }

    // The one part of a multipart upload as the service received it.
    static Json onlyPart(const fake::RecordedRequest& request) {
        const Json parts = request.json();
        EXPECT_TRUE(parts.is_array() && parts.size() == 1u) << request.body;
        return parts.is_array() && !parts.empty() ? parts[0] : Json::object();
    }

    // A file in a temporary folder that lives as long as the test.
    QString writeTempFile(const QString& name, const QByteArray& data);
    QTemporaryDir tempDir;
};

inline QString EndpointTest::writeTempFile(const QString& name, const QByteArray& data) {
    const QString path = tempDir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
    }
    file.write(data);
    return path;
}

} // namespace velquin::endpoint_testing

// A row's call whose answer is Json; VOID_CALL for methods that return nothing.
#define ENDPOINT_CALL(expr) [](ApiClient& api) -> QCoro::Task<Json> { co_return co_await api.expr; }
#define ENDPOINT_VOID_CALL(expr)                                                                             \
    [](ApiClient& api) -> QCoro::Task<Json> {                                                                \
        co_await api.expr;                                                                                   \
        co_return Json();                                                                                    \
    }
