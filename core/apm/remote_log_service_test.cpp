#include "core/apm/remote_log_service.h"

#include "core/utils/clock.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/json_member.h"
#include "tools/testing/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <future>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::run;
using testing::waitUntil;

const std::string kLogs = "/api/v1/logs";

class RemoteLogServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        TelemetryAuthBoundary::clear();
        setTelemetryAuthSources(
            // Copies: GCC 12 moves from a member named in co_return.
            {.accessToken = [this]() -> QCoro::Task<std::optional<QString>> {
                 co_return std::optional<QString>(token);
             },
             .userId = [this]() -> QCoro::Task<std::optional<QString>> {
                 co_return std::optional<QString>(storedUser);
             }});
        setLocalDevLogWriter([this](const LocalLogEntry& e) { console.push_back(e.line); });
        service.on("POST", kLogs, ScriptedResponse::json(200, {{"ok", true}}));
    }
    void TearDown() override {
        RemoteLogService::setInstanceForTesting(nullptr);
        // Let open uploads finish so the stand-in has no kept-alive connection left.
        if (logs) {
            waitUntil([this] { return logs->uploadsInFlight() == 0; });
        }
        logs.reset();
        setLocalDevLogWriter({});
        setTelemetryAuthSources({});
        TelemetryAuthBoundary::clear();
        LogDatabase::waitForIdleForTesting();
    }

    RemoteLogService& start() {
        logs = std::make_unique<RemoteLogService>(
            RemoteLogOptions{.apiBase = QString::fromStdString(service.apiBase()),
                             .databasePath = dir.filePath(QStringLiteral("databases/velquin_logs.db")),
                             .monitorConnectivity = false});
        run(logs->initialize(QStringLiteral("1.2.3"), QStringLiteral("device-1")));
        return *logs;
    }
    void logN(int n, LogLevel level = LogLevel::info) {
        for (int i = 0; i < n; ++i) {
            logs->log(level, QStringLiteral("m%1").arg(i), std::nullopt, QStringLiteral("Test"), {},
                      QString());
        }
    }
    std::vector<int> batchSizes() const {
        std::vector<int> sizes;
        for (const auto& r : service.requests("POST", kLogs)) {
            sizes.push_back(static_cast<int>(r.json()["logs"].size()));
        }
        return sizes;
    }
    bool consoleHas(const QString& line) const {
        return std::find(console.begin(), console.end(), line) != console.end();
    }

    ManualClock clock;
    ScopedClockOverride clockGuard{clock};
    fake::FakeService service;
    QTemporaryDir dir;
    std::optional<QString> token = QStringLiteral("access-1");
    std::optional<QString> storedUser = QStringLiteral("user-1");
    std::vector<QString> console;
    std::unique_ptr<RemoteLogService> logs;
};

TEST_F(RemoteLogServiceTest, CapturesOnlyAfterStartAndWhileSignedIn) {
    RemoteLogService early(RemoteLogOptions{.monitorConnectivity = false});
    early.log(LogLevel::error, QStringLiteral("x"), std::nullopt, QStringLiteral("T"), {}, QString());
    EXPECT_TRUE(early.queuedEntries().empty());
    EXPECT_EQ(early.minimumLevel(), LogLevel::info);

    storedUser.reset();
    start();
    logN(1);
    EXPECT_TRUE(logs->queuedEntries().empty()) << "nobody signed in";
    logs->updateUserContext(QStringLiteral("user-1"));
    EXPECT_EQ(logs->minimumLevel(), LogLevel::debug);
    logN(1, LogLevel::debug);
    EXPECT_EQ(logs->queuedEntries().size(), 1u);
}

TEST_F(RemoteLogServiceTest, UploadBodyAndEntryForm) {
    start();
    logs->log(LogLevel::warn, QStringLiteral("Saved "),
              LogError{QStringLiteral("std::runtime_error"), QString()}, QStringLiteral("Jobs"),
              {{QStringLiteral("ok"), true}, {QStringLiteral("count"), 3}}, QStringLiteral("frame 1"));
    logs->log(LogLevel::debug, QStringLiteral("bare"), std::nullopt, QStringLiteral("Jobs"), {}, QString());
    run(logs->flush());
    ASSERT_EQ(service.count("POST", kLogs), 1);
    const auto request = service.requests("POST", kLogs).front();
    EXPECT_EQ(request.header("Authorization"), "Bearer access-1");
    EXPECT_EQ(request.header("X-Telemetry-Capture-User"), "user-1");
    EXPECT_EQ(request.header("X-Telemetry-Capture-Epoch"),
              std::to_string(TelemetryAuthBoundary::authenticatedSnapshot()->authEpoch));
    const Json body = request.json();
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(jsonMember(body, "device_id"), "device-1");
    EXPECT_EQ(jsonMember(body, "app_version"), "1.2.3");
    EXPECT_EQ(jsonMember(body, "platform"), "windows");
    EXPECT_TRUE(body.contains("session_id"));
    const Json first = jsonMember(body, "logs")[0];
    EXPECT_EQ(jsonMember(first, "level"), "warn");
    EXPECT_EQ(jsonMember(first, "message"), "Saved ") << "the message as given, not the trimmed line";
    EXPECT_EQ(jsonMember(first, "logger_name"), "Jobs");
    EXPECT_EQ(jsonMember(first, "metadata"), (Json{{"count", 3}, {"ok", true}}));
    EXPECT_EQ(jsonMember(first, "error_message"), "std::runtime_error");
    EXPECT_EQ(jsonMember(first, "stack_trace"), "frame 1");
    EXPECT_EQ(jsonMember(first, "timestamp"), "2026-01-15T12:00:00.000Z");
    EXPECT_EQ(jsonMember(first, "trace_id").get<std::string>().size(), 32u);
    EXPECT_EQ(jsonMember(first, "span_id").get<std::string>().size(), 16u);
    EXPECT_EQ(jsonMember(first, "log_id").get<std::string>().size(), 36u);
    const Json second = jsonMember(body, "logs")[1];
    for (const char* absent : {"metadata", "error_message", "stack_trace"}) {
        EXPECT_FALSE(second.contains(absent)) << absent;
    }
    EXPECT_TRUE(logs->queuedEntries().empty());

    // The text on the wire keeps the fixed member orders and the payload's own order.
    const auto keysOf = [](const OrderedJson& object) {
        std::vector<std::string> names;
        for (const auto& item : object.items()) {
            names.push_back(item.key());
        }
        return names;
    };
    const OrderedJson sent = OrderedJson::parse(request.body);
    EXPECT_EQ(keysOf(sent),
              (std::vector<std::string>{"device_id", "session_id", "app_version", "platform", "logs"}));
    EXPECT_EQ(keysOf(jsonMember(sent, "logs")[0]),
              (std::vector<std::string>{"log_id", "timestamp", "level", "message", "logger_name", "trace_id",
                                        "span_id", "metadata", "error_message", "stack_trace"}));
    EXPECT_EQ(keysOf(jsonMember(jsonMember(sent, "logs")[0], "metadata")),
              (std::vector<std::string>{"ok", "count"}));
}

TEST_F(RemoteLogServiceTest, QueueIsBoundedAtAThousand) {
    start();
    service.on("POST", kLogs, ScriptedResponse::json(500, {}));
    logs->setOnline(false); // keep the threshold upload from draining the queue
    logN(1001);
    ASSERT_EQ(logs->queuedEntries().size(), 1000u);
    EXPECT_EQ(logs->queuedEntries().front().message, QStringLiteral("m1"));
}

TEST_F(RemoteLogServiceTest, TheFiftiethRecordUploadsAtOnce) {
    start();
    logN(49);
    QCoreApplication::processEvents();
    EXPECT_EQ(service.count("POST", kLogs), 0);
    logN(1);
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kLogs) == 1; }));
    EXPECT_EQ(batchSizes(), std::vector<int>{50});
}

TEST_F(RemoteLogServiceTest, AnswersDecideWhatIsRetried) {
    struct Case {
        int status;
        bool retried;
    };
    for (const Case c : {Case{200, false}, Case{201, false}, Case{204, false}, Case{400, false},
                         Case{403, false}, Case{500, true}, Case{404, true}}) {
        service.on("POST", kLogs, ScriptedResponse::json(c.status, {}));
        start();
        logN(3);
        run(logs->flush());
        EXPECT_EQ(logs->queuedEntries().size(), c.retried ? 3u : 0u) << c.status;
        if (c.status == 400 || c.status == 403) {
            EXPECT_TRUE(consoleHas(QStringLiteral("RemoteLogService: dropping rejected log batch")));
        }
        if (c.retried) {
            // Put back ahead of newer records, in the old order.
            logs->log(LogLevel::info, QStringLiteral("newer"), std::nullopt, QStringLiteral("T"), {},
                      QString());
            EXPECT_EQ(logs->queuedEntries().front().message, QStringLiteral("m0"));
            EXPECT_EQ(logs->queuedEntries().back().message, QStringLiteral("newer"));
        }
    }
}

// The upload redirected to another host, which answers as the service could:
// no answer of its counts, the batch stays queued for the next flush, and
// its 401 asks for no refresh.
TEST_F(RemoteLogServiceTest, AnotherOriginsAnswerIsThatUploadsFailure) {
    fake::FakeService elsewhere;
    start();
    int refreshes = 0;
    logs->setSessionHooks({.refreshSession = [&]() -> QCoro::Task<bool> {
        ++refreshes;
        co_return true;
    }});
    for (const int redirect : {301, 302, 303, 307, 308}) {
        for (const int status : {200, 400, 401, 413}) {
            SCOPED_TRACE(std::to_string(redirect) + " to a host answering " + std::to_string(status));
            ScriptedResponse moved = ScriptedResponse::text(redirect, "");
            moved.headers = {{"Location", elsewhere.origin() + kLogs}};
            service.on("POST", kLogs, moved);
            elsewhere.onUnmatched(
                [status](const fake::RecordedRequest&) { return ScriptedResponse::json(status, {}); });
            const size_t queued = logs->queuedEntries().size();
            logN(1);
            run(logs->flush());
            EXPECT_EQ(logs->queuedEntries().size(), queued + 1) << "kept for a later try";
        }
    }
    for (const fake::RecordedRequest& r : elsewhere.requests()) {
        EXPECT_EQ(r.method, "GET") << "a redirect's read, at most";
        EXPECT_TRUE(r.body.empty()) << "no records went along";
        EXPECT_FALSE(r.header("authorization").has_value());
        EXPECT_FALSE(r.header("x-telemetry-capture-user").has_value());
    }
    EXPECT_EQ(refreshes, 0);

    // The service's own answer then takes them all.
    service.on("POST", kLogs, ScriptedResponse::json(200, {}));
    run(logs->flush());
    EXPECT_TRUE(logs->queuedEntries().empty());
}

TEST_F(RemoteLogServiceTest, TooLargeSplitsAndRequeuesOnlyTheFailedHalf) {
    service.onSequence(
        "POST", kLogs,
        {ScriptedResponse::json(413, {}), ScriptedResponse::json(200, {}), ScriptedResponse::json(500, {})});
    start();
    logN(5);
    run(logs->flush());
    EXPECT_EQ(batchSizes(), (std::vector<int>{5, 2, 3}));
    const auto queued = logs->queuedEntries();
    ASSERT_EQ(queued.size(), 3u) << "the half that was sent is never queued again";
    EXPECT_EQ(queued.front().message, QStringLiteral("m2"));

    service.clearRequests();
    service.on("POST", kLogs, ScriptedResponse::json(413, {}));
    run(logs->flush());
    EXPECT_EQ(batchSizes(), (std::vector<int>{3, 1, 2, 1, 1}));
    EXPECT_TRUE(logs->queuedEntries().empty());
    EXPECT_TRUE(consoleHas(QStringLiteral("RemoteLogService: dropping one oversized log entry")));
}

TEST_F(RemoteLogServiceTest, UnauthorizedRefreshesOnceAndRetries) {
    service.onSequence("POST", kLogs, {ScriptedResponse::json(401, {}), ScriptedResponse::json(200, {})});
    start();
    int refreshes = 0;
    int logouts = 0;
    logs->setSessionHooks({.refreshSession = [&]() -> QCoro::Task<bool> {
                               ++refreshes;
                               token = QStringLiteral("access-2");
                               co_return true;
                           },
                           .handleUnauthorized = [&]() -> QCoro::Task<void> {
                               ++logouts;
                               co_return;
                           }});
    logN(2);
    run(logs->flush());
    ASSERT_EQ(service.count("POST", kLogs), 2);
    EXPECT_EQ(service.requests("POST", kLogs)[1].header("Authorization"), "Bearer access-2");
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(logs->queuedEntries().empty());

    // A refused refresh keeps the batch and hands over to the auth service.
    service.on("POST", kLogs, ScriptedResponse::json(401, {}));
    logN(2);
    logs->setSessionHooks({.refreshSession = []() -> QCoro::Task<bool> { co_return false; },
                           .handleUnauthorized = [&]() -> QCoro::Task<void> {
                               ++logouts;
                               co_return;
                           }});
    run(logs->flush());
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(logs->queuedEntries().size(), 2u);
    EXPECT_TRUE(consoleHas(QStringLiteral("RemoteLogService: refresh failed, triggering logout")));

    logs->setSessionHooks({.refreshSession = []() -> QCoro::Task<bool> {
        throw std::runtime_error("keychain locked");
        co_return true;
    }});
    run(logs->flush());
    EXPECT_EQ(logs->queuedEntries().size(), 2u);
    EXPECT_TRUE(consoleHas(QStringLiteral("RemoteLogService: refresh attempt threw: keychain locked")));

    logs->setSessionHooks({});
    run(logs->flush());
    EXPECT_EQ(logs->queuedEntries().size(), 2u);
    EXPECT_TRUE(
        consoleHas(QStringLiteral("RemoteLogService: no provider container wired, skipping token refresh")));
}

TEST_F(RemoteLogServiceTest, SignOutDuringAnUploadDropsTheBatch) {
    ScriptedResponse stalled = ScriptedResponse::json(500, {});
    stalled.stall = true;
    service.on("POST", kLogs, stalled);
    start();
    logN(3);
    auto flushing = logs->flush();
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kLogs) == 1; }));
    logs->clearUserContext();
    service.releaseStalled();
    run(std::move(flushing));
    EXPECT_TRUE(logs->queuedEntries().empty());
    EXPECT_FALSE(logs->userId());
}

TEST_F(RemoteLogServiceTest, MissingTokenDropsTheBatchAndStopsCapture) {
    start();
    logN(2);
    token.reset();
    run(logs->flush());
    EXPECT_EQ(service.count("POST", kLogs), 0);
    EXPECT_TRUE(logs->queuedEntries().empty());
    EXPECT_FALSE(logs->userId());
}

TEST_F(RemoteLogServiceTest, TimerAndConnectivity) {
    start();
    logN(2);
    logs->setOnline(false);
    clock.advance(RemoteLogService::kFlushIntervalMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(service.count("POST", kLogs), 0);
    logs->setOnline(true);
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kLogs) == 1; }));
    logN(1);
    clock.advance(RemoteLogService::kFlushIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kLogs) == 2; }));
}

TEST_F(RemoteLogServiceTest, UserChangesDecideWhatStaysQueued) {
    start();
    logN(2);
    logs->updateUserContext(QStringLiteral("user-1"));
    EXPECT_EQ(logs->queuedEntries().size(), 2u) << "the same user again keeps the queue";
    logs->updateUserContext(QStringLiteral("user-2"));
    EXPECT_TRUE(logs->queuedEntries().empty());

    // Records of an ended login queued next to newer ones are never sent.
    logN(1);
    logs->clearUserContext();
    logs->updateUserContext(QStringLiteral("user-2"));
    logN(1);
    run(logs->flush());
    EXPECT_EQ(batchSizes(), std::vector<int>{1});
}

TEST_F(RemoteLogServiceTest, StartUpDoesNotWaitLongerThanTheDatabaseBound) {
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    LogDatabase::setOpenHookForTesting([opened]() { opened.wait(); });
    logs = std::make_unique<RemoteLogService>(
        RemoteLogOptions{.apiBase = QString::fromStdString(service.apiBase()),
                         .databasePath = dir.filePath(QStringLiteral("slow.db")),
                         .monitorConnectivity = false});
    auto starting = logs->initialize(QStringLiteral("1"), QStringLiteral("d"));
    ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0; }));
    clock.advance(RemoteLogService::kDatabaseOpenBoundMs);
    run(std::move(starting));
    EXPECT_TRUE(logs->isInitialized());
    EXPECT_TRUE(consoleHas(
        QStringLiteral("RemoteLogService: local log database unavailable: the open took longer than 5 s")));
    gate->set_value();
    LogDatabase::waitForIdleForTesting();
    LogDatabase::setOpenHookForTesting({});
}

TEST_F(RemoteLogServiceTest, StartEmptiesTheDatabase) {
    const QString path = dir.filePath(QStringLiteral("databases/velquin_logs.db"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = openLogDatabaseFile(path);
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO logs (id, timestamp, level, message) VALUES ('left', 1, 'info', 'm')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    start();
    ASSERT_TRUE(logs->database().isOpen());
    LogDatabase::waitForIdleForTesting();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM logs", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// The store prepared at launch is opened and emptied then, once: the start
// waits on neither again, and a late open is still followed by the emptying.
TEST_F(RemoteLogServiceTest, AStorePreparedAheadIsOpenedAndEmptiedOnce) {
    const QString path = dir.filePath(QStringLiteral("databases/velquin_logs.db"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = openLogDatabaseFile(path);
    const auto rows = [db] {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM logs", -1, &stmt, nullptr);
        const int count = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return count;
    };
    const auto plant = [db](const char* id) {
        const std::string sql = std::string("INSERT INTO logs (id, timestamp, level, message) VALUES ('") +
                                id + "', 1, 'info', 'm')";
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    };
    ASSERT_EQ(plant("left"), SQLITE_OK);
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    std::atomic<int> opens{0};
    LogDatabase::setOpenHookForTesting([opened, &opens]() {
        ++opens;
        opened.wait();
    });
    logs = std::make_unique<RemoteLogService>(
        RemoteLogOptions{.apiBase = QString::fromStdString(service.apiBase()),
                         .databasePath = path,
                         .monitorConnectivity = false});

    logs->prepareStore();
    logs->prepareStore();
    EXPECT_EQ(rows(), 1) << "emptied only once the store is open";
    gate->set_value();
    LogDatabase::waitForIdleForTesting();
    EXPECT_TRUE(logs->database().isOpen());
    EXPECT_EQ(rows(), 0);

    ASSERT_EQ(plant("between"), SQLITE_OK);
    run(logs->initialize(QStringLiteral("1.2.3"), QStringLiteral("device-1")));
    LogDatabase::waitForIdleForTesting();
    EXPECT_TRUE(logs->isInitialized());
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(rows(), 1) << "the start emptied the store once, when it was prepared";
    LogDatabase::setOpenHookForTesting({});
    sqlite3_close(db);
}

// Secrets planted through the one log call never reach the upload.
TEST_F(RemoteLogServiceTest, DevLogHandsOnTheMessageItsLevelAndTheErrorText) {
    start();
    RemoteLogService::setInstanceForTesting(logs.get());
    devWarn(QStringLiteral("Saved  "), QStringLiteral("Jobs"),
            LogError::of(std::runtime_error("failed for a@b.io password=hunter2")), {{"count", 3}});
    devInfo(QStringLiteral("Opened"), QStringLiteral("Jobs"));
    devLog(QStringLiteral("local only"), QStringLiteral("Jobs"), {.sendRemote = false});
    run(logs->flush());
    ASSERT_EQ(service.count("POST", kLogs), 1);
    const Json entries = service.requests("POST", kLogs).front().json()["logs"];
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(jsonMember(entries[0], "level"), "warn");
    EXPECT_EQ(jsonMember(entries[0], "message"), "Saved  ") << "the message, not the formatted line";
    EXPECT_EQ(jsonMember(entries[0], "error_message"),
              "std::runtime_error: failed for [REDACTED_EMAIL] [REDACTED_CREDENTIAL]");
    EXPECT_EQ(jsonMember(entries[1], "level"), "info");
    EXPECT_EQ(jsonMember(entries[1], "message"), "Opened");
}

TEST_F(RemoteLogServiceTest, PlantedSecretsNeverLeaveThroughDevLog) {
    start();
    RemoteLogService::setInstanceForTesting(logs.get());
    const QStringList planted = {QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.c2lnbmF0dXJl"),
                                 QStringLiteral("rt-9f8e7d6c5b4a"), QStringLiteral("hunter2-pass"),
                                 QStringLiteral("alice.secret@example.com"),
                                 QStringLiteral("opaque-bearer-77")};
    devError(QStringLiteral("GET https://api.example.com/users/alice.secret@example.com/jobs?x=1 failed"),
             QStringLiteral("ApiClient"),
             LogError{QStringLiteral("E"), QStringLiteral("password=hunter2-pass")},
             {{QStringLiteral("refresh_token"), QStringLiteral("rt-9f8e7d6c5b4a")},
              {QStringLiteral("header"), QStringLiteral("Authorization: Bearer opaque-bearer-77")},
              {QStringLiteral("nested"),
               QVariantMap{{QStringLiteral("accessToken"),
                            QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.c2lnbmF0dXJl")}}}},
             QStringLiteral("at login(password: hunter2-pass)"));
    devInfo(QStringLiteral(
                "refresh_token=rt-9f8e7d6c5b4a token: eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.c2lnbmF0dXJl"),
            QStringLiteral("Auth"));
    run(logs->flush());
    ASSERT_EQ(service.count("POST", kLogs), 1);
    const std::string body = service.requests("POST", kLogs).front().body;
    for (const QString& secret : planted) {
        EXPECT_EQ(body.find(secret.toStdString()), std::string::npos) << secret.toStdString() << "\n" << body;
    }
    EXPECT_NE(body.find("[REDACTED_EMAIL]"), std::string::npos);
}

} // namespace
} // namespace velquin
