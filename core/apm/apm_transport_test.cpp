/*
 * Checks the documents both transports build, the requests that arrive at a fake HTTP service, and
 * the event id that comes back. The first two tests call the document builders directly; the
 * others pass whole envelopes to send. Login state and token source are shared by the whole
 * process, so the fixture sets them before each test and clears them after. One fake service plays
 * both backend and collector, told apart by path.
 */
#include "core/apm/apm_transport.h"

#include "core/logging/telemetry_redaction.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/json_member.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::run;

// Signs in a fixed user, supplies a fixed token and scripts 200 answers for three routes.
// GoogleTest builds a new fixture for each test, so request counts start at zero.
class ApmTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing first drops a login that an earlier test in the process may have left behind.
        TelemetryAuthBoundary::clear();
        TelemetryAuthBoundary::setAuthenticatedUser(QStringLiteral("user-1"));
        setTelemetryAuthSources({.accessToken = []() -> QCoro::Task<std::optional<QString>> {
            co_return std::optional<QString>(QStringLiteral("tok"));
        }});
        // The transport itself posts to "/apm/errors"; the "/api/v1" prefix comes from the
        // service's apiBase().
        service.on("POST", "/api/v1/apm/errors", ScriptedResponse::json(200, {}));
        service.on("POST", "/api/v1/apm/traces", ScriptedResponse::json(200, {}));
        service.on("POST", "/api/42/envelope/", ScriptedResponse::json(200, {{"id", "x"}}));
    }
    void TearDown() override {
        setTelemetryAuthSources({});
        TelemetryAuthBoundary::clear();
    }
    std::shared_ptr<OpenSearchSentryTransport> backend() {
        return std::make_shared<OpenSearchSentryTransport>(
            QString::fromStdString(service.apiBase()), [] { return QStringLiteral("dev-1"); },
            [] { return QStringLiteral("sess-1"); });
    }
    // Tags the event with the current login, without which the backend transport refuses it. A
    // user must be signed in, because the snapshot is dereferenced unchecked. The result goes
    // stale once that login is cleared.
    Json bound(Json event) const {
        return bindSentryEventToAuthenticatedSession(event, *TelemetryAuthBoundary::authenticatedSnapshot());
    }
    // Points back at the fake service: the user part is the key and "42" the project, matching the
    // envelope route scripted in SetUp.
    QString dsn() const {
        return QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:%1/42").arg(service.port());
    }

    fake::FakeService service;
};

TEST_F(ApmTransportTest, ErrorDocumentMapping) {
    auto t = backend();
    // An event with no exception shows the defaults: type "error", text from message.formatted,
    // null for the exception members. Converting to Json sorts the members, which doesn't matter
    // for lookups by name.
    const Json plain = t->errorDocument(Json{{"event_id", "e1"}, {"message", {{"formatted", "hello"}}}});
    EXPECT_EQ(jsonMember(plain, "type"), "error");
    EXPECT_EQ(jsonMember(plain, "message"), "hello");
    EXPECT_TRUE(jsonMember(plain, "exception_type").is_null());
    EXPECT_TRUE(jsonMember(plain, "stacktrace").is_null());
    // The trace ids depart from the null rule: without a trace context the member is absent.
    EXPECT_FALSE(plain.contains("trace_id"));
    EXPECT_EQ(jsonMember(plain, "platform"), "unknown");
    EXPECT_EQ(jsonMember(plain, "level"), "error");
    EXPECT_EQ(jsonMember(plain, "device_id"), "dev-1");
    EXPECT_EQ(jsonMember(plain, "session_id"), "sess-1");

    // Holds "b" in both extra sources and a second frame with no file or line, to reach the merge
    // rule and the placeholder texts.
    const Json event = {
        {"event_id", "e2"},
        {"contexts",
         {{"trace", {{"trace_id", "t"}, {"span_id", "s"}}},
          {"os", {{"name", "Windows"}}},
          {"extra", {{"a", 1}, {"b", 1}}}}},
        {"extra", {{"b", 2}}},
        {"user", {{"id", "u"}}},
        {"exception",
         {{"values",
           {{{"type", "E"},
             {"value", "boom"},
             {"mechanism", {{"type", "AppHang"}}},
             {"stacktrace",
              {{"frames",
                {{{"function", "outer"}, {"filename", "a.cpp"}, {"lineno", 1}},
                 {{"function", "inner"}}}}}}}}}}},
    };
    const Json doc = t->errorDocument(event);
    EXPECT_EQ(jsonMember(doc, "type"), "hang");
    EXPECT_EQ(jsonMember(doc, "trace_id"), "t");
    EXPECT_EQ(jsonMember(doc, "exception_type"), "E");
    EXPECT_EQ(jsonMember(doc, "message"), "boom");
    EXPECT_EQ(jsonMember(doc, "stacktrace"), "  at inner (unknown:?)\n  at outer (a.cpp:1)");
    EXPECT_EQ(jsonMember(doc, "mechanism"), "AppHang");
    EXPECT_EQ(jsonMember(doc, "os_name"), "Windows");
    EXPECT_EQ(jsonMember(doc, "user_id"), "u");
    // "b" is 1 in contexts.extra and 2 in extra; the latter is merged second and wins.
    EXPECT_EQ(jsonMember(doc, "extra"), (Json{{"a", 1}, {"b", 2}}));
    // The serialised text keeps the document's fixed member order.
    std::vector<std::string> keys;
    // Parsed back as OrderedJson, since plain Json sorts its members and would hide a change of
    // order.
    const OrderedJson sent = OrderedJson::parse(t->errorDocument(event).dump());
    for (const auto& item : sent.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"error_id",    "type",           "timestamp",   "platform",
                                              "level",       "device_id",      "session_id",  "trace_id",
                                              "span_id",     "exception_type", "message",     "stacktrace",
                                              "mechanism",   "device_model",   "os_name",     "os_version",
                                              "app_version", "user_id",        "breadcrumbs", "tags",
                                              "extra"}));

    EXPECT_EQ(
        OpenSearchSentryTransport::determineEventType(Json{{"exception", {{"values", {{{"type", "E"}}}}}}}),
        "crash");
    EXPECT_EQ(OpenSearchSentryTransport::determineEventType(
                  Json{{"exception", {{"values", {{{"mechanism", {{"type", "anr"}}}}}}}}}),
              "anr");
}

TEST_F(ApmTransportTest, SpansOfATransaction) {
    auto t = backend();
    // Of the five children two survive: c1 leans on the fallbacks, while c2 names its own parent,
    // status and description and gives its start as a numeric string. The third has no span_id, c4
    // has an unreadable start, and the last isn't an object.
    const Json txn = {
        {"type", "transaction"},
        {"transaction", "/jobs/:id"},
        {"start_timestamp", 1.5},
        {"timestamp", "1970-01-01T00:00:02.250Z"},
        {"contexts", {{"trace", {{"trace_id", "t1"}, {"span_id", "root"}}}}},
        {"tags", {{"session_id", "s"}, {"service.name", "override"}}},
        {"spans",
         {{{"span_id", "c1"},
           {"op", "http.client"},
           {"start_timestamp", 1.6},
           {"timestamp", 1.7},
           {"data", {{"method", "GET"}, {"status_code", 200}}}},
          {{"span_id", "c2"},
           {"op", "http.server"},
           {"description", "srv"},
           {"status", "ok"},
           {"parent_span_id", "c1"},
           {"start_timestamp", "1.8"},
           {"timestamp", 1.9}},
          {{"op", "db"}, {"start_timestamp", 1.0}, {"timestamp", 2.0}},
          {{"span_id", "c4"}, {"op", "db.query"}, {"start_timestamp", "never"}, {"timestamp", 2.0}},
          "not a map"}},
    };
    const Json spans = t->extractSpansFromTransaction(txn);
    // The root plus c1 and c2; an ASSERT, because the indexing below relies on it.
    ASSERT_EQ(spans.size(), 3u);
    std::vector<std::string> spanKeys;
    const OrderedJson trace = OrderedJson::parse(t->traceDocument(txn).dump());
    for (const auto& item : jsonMember(trace, "spans")[0].items()) {
        spanKeys.push_back(item.key());
    }
    EXPECT_EQ(spanKeys, (std::vector<std::string>{"trace_id", "span_id", "parent_span_id", "name", "kind",
                                                  "start_time_unix_nano", "end_time_unix_nano", "status",
                                                  "attributes"}));
    // 1.5 s from a number and 2.25 s from an ISO string, both turned into nanoseconds.
    EXPECT_EQ(jsonMember(spans[0], "start_time_unix_nano"), 1500000000);
    EXPECT_EQ(jsonMember(spans[0], "end_time_unix_nano"), 2250000000);
    EXPECT_EQ(jsonMember(spans[0], "status"), "OK");
    EXPECT_TRUE(jsonMember(spans[0], "parent_span_id").is_null());
    // The tag replaces the built-in attribute of the same name, while the tag "session_id" leaves
    // "session.id" as the callback gave it.
    EXPECT_EQ(jsonMember(jsonMember(spans[0], "attributes"), "service.name"), "override");
    EXPECT_EQ(jsonMember(jsonMember(spans[0], "attributes"), "session.id"), "sess-1");
    EXPECT_EQ(jsonMember(spans[1], "kind"), "CLIENT");
    // c1 has no status, and for a child that means ERROR; the root has none either and is OK.
    EXPECT_EQ(jsonMember(spans[1], "status"), "ERROR");
    EXPECT_EQ(jsonMember(spans[1], "parent_span_id"), "root");
    EXPECT_EQ(jsonMember(spans[1], "name"), "http.client");
    EXPECT_EQ(jsonMember(jsonMember(spans[1], "attributes"), "http.method"), "GET");
    EXPECT_EQ(jsonMember(jsonMember(spans[1], "attributes"), "http.status_code"), 200);
    EXPECT_FALSE(jsonMember(spans[1], "attributes").contains("http.url"));
    EXPECT_EQ(jsonMember(spans[2], "kind"), "SERVER");
    EXPECT_EQ(jsonMember(spans[2], "status"), "OK");
    EXPECT_EQ(jsonMember(spans[2], "parent_span_id"), "c1");

    // Removing the root's id empties the whole list, including children that have ids of their
    // own.
    Json noSpanId = txn;
    noSpanId["contexts"]["trace"].erase("span_id");
    EXPECT_TRUE(t->extractSpansFromTransaction(noSpanId).empty());
    EXPECT_EQ(OpenSearchSentryTransport::mapOpToKind(QStringLiteral("ui.load")), "INTERNAL");
}

TEST_F(ApmTransportTest, PostsOnlyForTheCurrentLoginAndReportsOnlyRealDeliveries) {
    auto t = backend();
    const Json event = {{"event_id", "e1"}, {"exception", {{"values", {{{"type", "E"}, {"value", "v"}}}}}}};
    auto id = run(t->send(ApmEnvelope::forDocument(bound(event), QStringLiteral("event"))));
    EXPECT_EQ(id, QStringLiteral("e1"));
    ASSERT_EQ(service.count("POST", "/api/v1/apm/errors"), 1);
    const auto request = service.requests("POST", "/api/v1/apm/errors").front();
    EXPECT_EQ(request.header("Authorization"), "Bearer tok");
    EXPECT_EQ(request.header("X-Telemetry-Capture-User"), "user-1");
    EXPECT_EQ(request.json()["error_id"], "e1");

    // Without capture tags, or under a login that ended, nothing is posted and nothing counts as sent.
    EXPECT_EQ(run(t->send(ApmEnvelope::forDocument(event, QStringLiteral("event")))), std::nullopt);
    // Bound before the login is dropped. The same user then signs in again, so the user name still
    // matches and it is the new login itself that makes the event stale.
    const Json stale = bound(event);
    TelemetryAuthBoundary::clear();
    TelemetryAuthBoundary::setAuthenticatedUser(QStringLiteral("user-1"));
    EXPECT_EQ(run(t->send(ApmEnvelope::forDocument(stale, QStringLiteral("event")))), std::nullopt);
    // Still the one request from the first send: neither refused event reached the service.
    EXPECT_EQ(service.count("POST", "/api/v1/apm/errors"), 1);

    // Any 2xx answer is a delivery; a failed post is not.
    for (const int status : {201, 202, 204}) {
        service.on("POST", "/api/v1/apm/errors", ScriptedResponse::json(status, {}));
        // Bound afresh in each round, since the earlier binding belongs to the login that was
        // cleared.
        EXPECT_EQ(run(t->send(ApmEnvelope::forDocument(bound(event), QStringLiteral("event")))),
                  QStringLiteral("e1"))
            << status;
    }
    service.on("POST", "/api/v1/apm/errors", ScriptedResponse::json(500, {}));
    EXPECT_EQ(run(t->send(ApmEnvelope::forDocument(bound(event), QStringLiteral("event")))), std::nullopt);

    // A transaction without spans posts nothing and is not delivered.
    const Json txn = {
        {"type", "transaction"}, {"event_id", "t1"}, {"contexts", {{"trace", {{"trace_id", "x"}}}}}};
    // The trace context has no span_id, so nothing is extracted and the send gives up before
    // making a request.
    EXPECT_EQ(run(t->send(ApmEnvelope::forDocument(bound(txn), QStringLiteral("transaction")))),
              std::nullopt);
    EXPECT_EQ(service.count("POST", "/api/v1/apm/traces"), 0);
}

// Redirected to another host that answers 200: neither the report nor the
// token nor the user goes there, and its answer is no delivery, for the
// service or for the collector.
TEST_F(ApmTransportTest, AReportRedirectedToAnotherOriginIsNotSentThere) {
    // Answers 200 to any request, so a client that followed the redirect and accepted the answer
    // would report a delivery and fail the test.
    fake::FakeService elsewhere;
    elsewhere.onUnmatched([](const fake::RecordedRequest&) { return ScriptedResponse::json(200, {}); });
    auto t = backend();
    auto dual = DualWriteTransport::create(backend(), dsn());
    ASSERT_TRUE(dual);
    const Json event = {{"event_id", "e1"}, {"message", "boom"}};
    // Under 307 and 308 a client that follows repeats the method and body, while after 301, 302 or
    // 303 it may switch to a bare GET; all five have to end as undelivered.
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        ScriptedResponse moved = ScriptedResponse::text(status, "");
        moved.headers = {{"Location", elsewhere.origin() + "/api/v1/apm/errors"}};
        service.on("POST", "/api/v1/apm/errors", moved);
        EXPECT_EQ(run(t->send(ApmEnvelope::forDocument(bound(event), QStringLiteral("event")))),
                  std::nullopt);
        // The errors route keeps its redirect from above, so both halves of the dual send are
        // turned away and no id is left to return.
        moved.headers = {{"Location", elsewhere.origin() + "/api/42/envelope/"}};
        service.on("POST", "/api/42/envelope/", moved);
        EXPECT_EQ(run(dual->send(ApmEnvelope::forDocument(bound(event), QStringLiteral("event")))),
                  std::nullopt);
    }
    // A bare request reaching the other host is tolerated; what counts is that it carries no body,
    // token or user.
    for (const fake::RecordedRequest& r : elsewhere.requests()) {
        EXPECT_TRUE(r.body.empty()) << "the report did not go along";
        EXPECT_FALSE(r.header("authorization").has_value());
        EXPECT_FALSE(r.header("x-telemetry-capture-user").has_value());
    }
}

TEST_F(ApmTransportTest, TransactionsGoToTraces) {
    auto t = backend();
    // Ids and both times are present and there are no children, so exactly one span results, named
    // after the transaction.
    const Json txn = {
        {"type", "transaction"},  {"event_id", "t2"},
        {"transaction", "/home"}, {"start_timestamp", 10.0},
        {"timestamp", 11.0},      {"contexts", {{"trace", {{"trace_id", "x"}, {"span_id", "y"}}}}}};
    EXPECT_EQ(run(t->send(ApmEnvelope::forDocument(bound(txn), QStringLiteral("transaction")))),
              QStringLiteral("t2"));
    ASSERT_EQ(service.count("POST", "/api/v1/apm/traces"), 1);
    const Json body = service.requests("POST", "/api/v1/apm/traces").front().json();
    ASSERT_EQ(jsonMember(body, "spans").size(), 1u);
    EXPECT_EQ(jsonMember(jsonMember(body, "spans")[0], "name"), "/home");
    // The capture user was bound as a tag, and tags become attributes of the root span.
    EXPECT_EQ(jsonMember(jsonMember(jsonMember(body, "spans")[0], "attributes"), kTagCaptureUser), "user-1");
    EXPECT_EQ(service.count("POST", "/api/v1/apm/errors"), 0);
}

TEST_F(ApmTransportTest, DualWriteForwardsEveryEnvelopeToTheCollector) {
    // Three DSNs that can't be used: no project in the path, no key before the host, and an empty
    // string.
    EXPECT_FALSE(DualWriteTransport::create(backend(), QStringLiteral("http://key@127.0.0.1:9/")));
    EXPECT_FALSE(DualWriteTransport::create(backend(), QStringLiteral("http://127.0.0.1:9/42")));
    EXPECT_FALSE(DualWriteTransport::create(backend(), QString()));
    auto dual = DualWriteTransport::create(backend(), dsn());
    ASSERT_TRUE(dual);
    EXPECT_EQ(dual->collectorBase(), QStringLiteral("http://127.0.0.1:%1").arg(service.port()));
    EXPECT_EQ(dual->projectId(), QStringLiteral("42"));

    // An anonymous crash event carries no capture tags: the collector only.
    const Json anonymous = {{"event_id", "a1"}, {"exception", {{"values", {{{"type", "E"}}}}}}};
    const ApmEnvelope envelope = ApmEnvelope::forDocument(anonymous, QStringLiteral("event"));
    // The backend half refuses the untagged event, so this id comes from the collector's answer.
    EXPECT_EQ(run(dual->send(envelope)), QStringLiteral("a1"));
    EXPECT_EQ(service.count("POST", "/api/v1/apm/errors"), 0);
    ASSERT_EQ(service.count("POST", "/api/42/envelope/"), 1);
    const auto request = service.requests("POST", "/api/42/envelope/").front();
    EXPECT_EQ(request.header("Content-Type"), "application/x-sentry-envelope");
    EXPECT_EQ(request.header("X-Sentry-Auth"),
              "Sentry sentry_version=7, sentry_key=0123456789abcdef0123456789abcdef");
    // Compared as whole text, because the envelope must arrive byte for byte as serialized.
    EXPECT_EQ(request.body, envelope.serialize().toStdString());
    const auto parsed = ApmEnvelope::parse(QByteArray::fromStdString(request.body));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->items.size(), 1u);
    EXPECT_EQ(jsonMember(parsed->items[0].header, "length"), envelope.items[0].payload.size());

    service.on("POST", "/api/42/envelope/", ScriptedResponse::json(202, {}));
    EXPECT_EQ(run(dual->send(envelope)), QStringLiteral("a1")) << "any 2xx is a delivery";
    // With the collector failing as well, neither side confirms and no id is returned.
    service.on("POST", "/api/42/envelope/", ScriptedResponse::json(500, {}));
    EXPECT_EQ(run(dual->send(envelope)), std::nullopt);
}

} // namespace
} // namespace velquin
