#include "core/apm/apm_service.h"

#include "core/apm/apm_transport.h"
#include "core/logging/telemetry_redaction.h"
#include "core/utils/clock.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/json_member.h"
#include "tools/testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using testing::run;

// Keeps every envelope handed to the transport.
class RecordingTransport : public ApmTransport {
public:
    QCoro::Task<std::optional<QString>> send(ApmEnvelope envelope) override {
        envelopes.push_back(envelope);
        const Json doc = Json::parse(envelope.items.at(0).payload.toStdString(), nullptr, false);
        const bool bound = doc.is_object() && sentryEventCaptureSnapshot(doc).has_value();
        co_return delivers && (bound || !acceptsOnlyBound) ? std::optional<QString>(envelope.eventId())
                                                           : std::nullopt;
    }
    bool delivers = true;
    bool acceptsOnlyBound = false;
    Json document(size_t i) const { return Json::parse(envelopes.at(i).items.at(0).payload.toStdString()); }
    std::vector<ApmEnvelope> envelopes;
};

class APMServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        TelemetryAuthBoundary::clear();
        apm().resetForTesting();
        apm().configure({.crashDirectory = dir.path(), .installCrashHandler = false});
        apm().setTransportForTesting(transport);
        setTelemetryAuthSources({.accessToken = [this]() -> QCoro::Task<std::optional<QString>> {
                                     co_return std::optional<QString>(token);
                                 },
                                 .userId = [this]() -> QCoro::Task<std::optional<QString>> {
                                     co_return std::optional<QString>(user);
                                 }});
    }
    void TearDown() override {
        apm().resetForTesting();
        setTelemetryAuthSources({});
        TelemetryAuthBoundary::clear();
    }
    static APMService& apm() { return APMService::instance(); }
    void start() { run(apm().initializeAndRun({}, QStringLiteral("1.2.3"), QStringLiteral("dev-1"))); }

    ManualClock clock;
    ScopedClockOverride clockGuard{clock};
    QTemporaryDir dir;
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    std::optional<QString> token = QStringLiteral("tok");
    std::optional<QString> user = QStringLiteral("user-1");
};

TEST_F(APMServiceTest, SignedOutSendsOnlySanitisedCrashes) {
    user.reset();
    start();
    apm().addBreadcrumb(QStringLiteral("Navigate to /jobs/:id"), Json{{"to", "/jobs/:id?ref=mail"}});
    apm().captureMessage(QStringLiteral("plain"));
    EXPECT_TRUE(transport->envelopes.empty());

    apm().startTransaction(QStringLiteral("/jobs"), QStringLiteral("navigation"), true)->finish();
    apm().startLinkedTransaction(QStringLiteral("call:pstn")).span->finish();
    EXPECT_TRUE(transport->envelopes.empty()) << "every transaction is dropped while signed out";

    apm().captureException(QStringLiteral("std::runtime_error"), QStringLiteral("failed for a@b.io"));
    ASSERT_EQ(transport->envelopes.size(), 1u);
    const Json event = transport->document(0);
    EXPECT_FALSE(event.contains("tags"));
    EXPECT_FALSE(event.contains("user"));
    EXPECT_EQ(jsonMember(jsonMember(jsonMember(event, "exception"), "values")[0], "value"),
              "failed for [REDACTED_EMAIL]");
    const Json crumbs = jsonMember(jsonMember(event, "breadcrumbs"), "values");
    ASSERT_EQ(crumbs.size(), 1u);
    EXPECT_EQ(jsonMember(crumbs[0], "data"), (Json{{"from", "app_root"}, {"to", "/jobs/:id"}}));
}

TEST_F(APMServiceTest, SignedInEventsCarryCaptureAndIdentityTags) {
    start();
    EXPECT_EQ(apm().userId(), QStringLiteral("user-1"));
    apm().captureException(QStringLiteral("E"), QStringLiteral("v"));
    auto txn = apm().startTransaction(QStringLiteral("/home"), QStringLiteral("navigation"));
    EXPECT_TRUE(txn->sampled());
    txn->startChild(QStringLiteral("http.client"), QStringLiteral("GET"))->finish(QStringLiteral("ok"));
    txn->finish();
    ASSERT_EQ(transport->envelopes.size(), 2u);
    const auto snapshot = TelemetryAuthBoundary::authenticatedSnapshot();
    for (size_t i = 0; i < 2; ++i) {
        const Json tags = transport->document(i)["tags"];
        EXPECT_EQ(jsonMember(tags, kTagCaptureUser), "user-1");
        EXPECT_EQ(jsonMember(tags, kTagAuthEpoch), std::to_string(snapshot->authEpoch));
        EXPECT_EQ(jsonMember(tags, "user_id"), "user-1");
        EXPECT_EQ(jsonMember(tags, "device_id"), "dev-1");
        EXPECT_EQ(jsonMember(tags, "session_id"), sstr(apm().sessionId()));
    }
    EXPECT_EQ(transport->envelopes[1].items[0].type(), QStringLiteral("transaction"));
    EXPECT_EQ(transport->document(1)["spans"].size(), 1u);

    const QString before = apm().sessionId();
    apm().clearUserContext();
    EXPECT_NE(apm().sessionId(), before);
    EXPECT_FALSE(apm().tags().contains("user_id"));
    apm().setUserContext(QStringLiteral("user-2"), QStringLiteral("u2@example.com"));
    EXPECT_EQ(jsonMember(apm().tags(), "user_id"), "user-2");
    apm().captureException(QStringLiteral("E"), QStringLiteral("v"));
    ASSERT_EQ(transport->envelopes.size(), 3u);
    EXPECT_EQ(transport->document(2)["user"], (Json{{"id", "user-2"}, {"email", "u2@example.com"}}))
        << "the signed-in user's e-mail travels with the event";
}

// A report left by an earlier run, in the crash handler's file form.
void writeCrashReport(const QString& dir, const Json& event) {
    QFile file(QDir(dir).filePath(QStringLiteral("earlier.crash")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(event.dump()) + "\nsignal=11\n");
}

TEST_F(APMServiceTest, AnEarlierCrashIsKeptUntilASendIsConfirmed) {
    writeCrashReport(dir.path(), Json{{"user", {{"id", "user-1"}}}, {"tags", Json::object()}});
    transport->delivers = false;
    start();
    ASSERT_EQ(transport->envelopes.size(), 1u);
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("earlier.crash"))))
        << "found offline, it is not lost";

    apm().resetForTesting();
    apm().configure({.crashDirectory = dir.path(), .installCrashHandler = false});
    apm().setTransportForTesting(transport);
    transport->delivers = true;
    start();
    ASSERT_EQ(transport->envelopes.size(), 2u);
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("earlier.crash"))));

    // A file that is no report at all is dropped, not retried.
    QFile junk(QDir(dir.path()).filePath(QStringLiteral("junk.crash")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a report");
    junk.close();
    run(apm().sendPendingCrashReports());
    EXPECT_FALSE(junk.exists());
    EXPECT_EQ(transport->envelopes.size(), 2u);
}

// The service and the collector both hand the report to another host,
// which answers 200: that is no delivery, and the report waits for a send
// that is confirmed.
TEST_F(APMServiceTest, AnEarlierCrashAnsweredFromAnotherOriginIsKept) {
    fake::FakeService service;
    fake::FakeService elsewhere;
    elsewhere.onUnmatched([](const fake::RecordedRequest&) { return fake::ScriptedResponse::json(200, {}); });
    for (const std::string path : {"/api/v1/apm/errors", "/api/7/envelope/"}) {
        fake::ScriptedResponse moved = fake::ScriptedResponse::text(302, "");
        moved.headers = {{"Location", elsewhere.origin() + path}};
        service.on("POST", path, moved);
    }
    auto sent = DualWriteTransport::create(
        std::make_shared<OpenSearchSentryTransport>(
            QString::fromStdString(service.apiBase()), [] { return QStringLiteral("dev-1"); },
            [] { return QStringLiteral("sess-1"); }),
        QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:%1/7").arg(service.port()));
    ASSERT_TRUE(sent);
    apm().setTransportForTesting(sent);
    writeCrashReport(dir.path(), Json{{"user", {{"id", "user-1"}}}, {"tags", Json::object()}});
    start();
    const QString file = QDir(dir.path()).filePath(QStringLiteral("earlier.crash"));
    ASSERT_EQ(service.count("POST", "/api/v1/apm/errors"), 1);
    ASSERT_EQ(service.count("POST", "/api/7/envelope/"), 1);
    EXPECT_TRUE(QFile::exists(file)) << "kept for a later try";
    for (const fake::RecordedRequest& r : elsewhere.requests())
        EXPECT_TRUE(r.body.empty()) << "the report did not go along";

    // The service's own answer is a delivery.
    service.on("POST", "/api/v1/apm/errors", fake::ScriptedResponse::json(200, {}));
    run(apm().sendPendingCrashReports());
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(APMServiceTest, AnEarlierCrashFoundSignedInIsBoundToTheLoginLikeAnyEvent) {
    writeCrashReport(dir.path(), Json{{"user", {{"id", "user-0"}}},
                                      {"tags", {{"user_id", "user-0"}}},
                                      {"message", {{"formatted", "password=hunter2-pass"}}}});
    start();
    ASSERT_EQ(transport->envelopes.size(), 1u);
    const Json event = transport->document(0);
    ASSERT_TRUE(event.contains("tags")) << "not sanitised while someone is signed in";
    EXPECT_EQ(jsonMember(event, "tags").value(kTagCaptureUser, std::string()), "user-1");
    EXPECT_EQ(jsonMember(jsonMember(jsonMember(event, "exception"), "values")[0], "type"), "SIGSEGV");
    EXPECT_EQ(jsonMember(event, "tags").value("device_id", std::string()), "dev-1")
        << "the file holds no device id; the report goes out with this device's";
    EXPECT_EQ(event.dump().find("hunter2-pass"), std::string::npos) << "credentials stay redacted";
}

TEST_F(APMServiceTest, ACrashLeftWhileSignedOutIsSentOnceTheUserSignsIn) {
    // Like the service's own transport: only what is bound to a login goes out.
    transport->acceptsOnlyBound = true;
    writeCrashReport(dir.path(), Json{{"tags", Json::object()}});
    user.reset();
    start();
    const QString file = QDir(dir.path()).filePath(QStringLiteral("earlier.crash"));
    EXPECT_TRUE(QFile::exists(file)) << "nobody to send it for yet";
    const size_t offered = transport->envelopes.size();

    apm().setUserContext(QStringLiteral("user-1"), QString());
    ASSERT_TRUE(testing::waitUntil([&] { return !QFile::exists(file); }));
    ASSERT_EQ(transport->envelopes.size(), offered + 1);
    EXPECT_EQ(transport->document(offered)["tags"].value(kTagCaptureUser, std::string()), "user-1");
    EXPECT_EQ(transport->document(offered)["exception"]["values"][0]["type"], "SIGSEGV");

    // Sent once: a later sign-in finds nothing left.
    apm().setUserContext(QStringLiteral("user-1"), QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(transport->envelopes.size(), offered + 1);
}

TEST_F(APMServiceTest, BreadcrumbRule) {
    EXPECT_FALSE(APMService::applyBreadcrumbRule(
        Json{{"category", "http"}, {"data", {{"url", "https://h/api/v1/logs"}}}}));
    EXPECT_FALSE(APMService::applyBreadcrumbRule(
        Json{{"category", "http"}, {"data", {{"url", "https://h/apm/metrics"}}}}));
    const auto http = APMService::applyBreadcrumbRule(
        Json{{"category", "http"}, {"message", "m"}, {"data", {{"url", "https://h/me"}, {"gone", nullptr}}}});
    ASSERT_TRUE(http);
    EXPECT_EQ(jsonMember(*http, "data"), (Json{{"url", "https://h/me"}}));
    EXPECT_EQ(jsonMember(*http, "message"), "m");
    const auto nav = APMService::applyBreadcrumbRule(
        Json{{"category", "navigation"}, {"data", {{"to", "http://exa mple/"}, {"from", nullptr}}}});
    ASSERT_TRUE(nav);
    EXPECT_EQ(jsonMember(*nav, "data"), (Json{{"from", "app_root"}, {"to", "unnamed_route"}}));

    start();
    for (int i = 0; i < 120; ++i) {
        apm().addBreadcrumb(QStringLiteral("n%1").arg(i), Json::object());
    }
    ASSERT_EQ(apm().breadcrumbs().size(), 100u);
    EXPECT_EQ(apm().breadcrumbs()[0]["message"], "n20");
}

TEST_F(APMServiceTest, BaggageAndTraceContext) {
    EXPECT_EQ(apm().currentBaggage(), QString()) << "empty before start-up";
    start();
    EXPECT_EQ(apm().currentBaggage(), QStringLiteral("session_id=%1,device_id=dev-1").arg(apm().sessionId()));

    const TraceContext idle1 = apm().currentTraceContext();
    const TraceContext idle2 = apm().currentTraceContext();
    EXPECT_EQ(idle1.traceId, idle2.traceId);
    EXPECT_NE(idle1.spanId, idle2.spanId);
    EXPECT_EQ(idle1.traceId.size(), 32);
    EXPECT_EQ(idle1.spanId.size(), 16);

    const LinkedTransaction fresh = apm().startLinkedTransaction(QStringLiteral("call:internal"));
    EXPECT_EQ(fresh.traceId, fresh.span->traceId());
    EXPECT_NE(fresh.traceId, idle1.traceId);

    auto active = apm().startTransaction(QStringLiteral("screen"), QStringLiteral("ui"));
    apm().setActiveSpan(active);
    EXPECT_EQ(apm().currentTraceContext().spanId, active->spanId());
    const LinkedTransaction linked = apm().startLinkedTransaction(QStringLiteral("call:pstn"));
    EXPECT_EQ(linked.traceId, active->traceId());
    EXPECT_EQ(linked.span->parentSpanId(), active->spanId());
    EXPECT_EQ(linked.span->op(), QStringLiteral("call"));
}

TEST_F(APMServiceTest, NavigationTransactionsFinishThemselves) {
    start();
    auto txn = apm().startTransaction(QStringLiteral("/jobs"), QStringLiteral("navigation"), true,
                                      APMService::kNavigationFinishMs);
    clock.advance(2999);
    EXPECT_FALSE(txn->isFinished());
    clock.advance(1);
    EXPECT_TRUE(txn->isFinished());
    EXPECT_EQ(transport->envelopes.size(), 1u);
    txn->finish(QStringLiteral("cancelled"));
    EXPECT_EQ(transport->envelopes.size(), 1u) << "a second finish has no effect";
}

TEST_F(APMServiceTest, PlantedSecretsNeverReachAnEnvelope) {
    start();
    const std::vector<std::string> planted = {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.c2lnbmF0dXJl",
                                              "rt-9f8e7d6c5b4a", "hunter2-pass", "alice.secret@example.com",
                                              "opaque-bearer-77"};
    apm().addBreadcrumb(
        QStringLiteral(
            "Navigate https://h.example.com/u/alice.secret@example.com?refresh_token=rt-9f8e7d6c5b4a"),
        Json{{"to", "/u/alice.secret@example.com?x=1"}, {"note", "Authorization: Bearer opaque-bearer-77"}});
    apm().captureException(QStringLiteral("E"),
                           QStringLiteral("login failed password=hunter2-pass token: "
                                          "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.c2lnbmF0dXJl"));
    auto txn = apm().startTransaction(QStringLiteral("/x"), QStringLiteral("navigation"));
    auto span = txn->startChild(QStringLiteral("http.client"), QStringLiteral("GET"));
    span->setData(QStringLiteral("url"), "https://h.example.com/r?refresh_token=rt-9f8e7d6c5b4a");
    span->finish();
    txn->finish();
    apm().clearUserContext();
    apm().captureException(QStringLiteral("E"),
                           QStringLiteral("Bearer opaque-bearer-77 for alice.secret@example.com"));
    ASSERT_EQ(transport->envelopes.size(), 3u);
    for (const auto& envelope : transport->envelopes) {
        const std::string bytes = envelope.serialize().toStdString();
        for (const auto& secret : planted) {
            EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << "\n" << bytes;
        }
    }
}

} // namespace
} // namespace velquin
