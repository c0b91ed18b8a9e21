/*
 * Runs start-up with steps that write their names into a list and compares that list with kOrder.
 * Time is a clock moved by hand, so the five-second bound is tested to the millisecond without
 * waiting. A Gate suspends the phone-number start until openGate resumes it, which plays a library
 * that hangs. Single steps are swapped out for the other cases: a start that throws, and the real
 * APMService with a report on disk. awaitWithin and firstRunLaunchAtLogin are also tested on their
 * own.
 */
#include "main/module_start.h"

#include "core/apm/apm_service.h"
#include "core/apm/apm_transport.h"
#include "core/logging/dev_log.h"
#include "core/logging/telemetry_auth.h"
#include "core/logging/telemetry_redaction.h"
#include "core/utils/clock.h"
#include "tools/testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <coroutine>
#include <stdexcept>

namespace velquin {
namespace {

// A step that completes only when told to (a library that never finishes starting).
struct Gate {
    // Room for one coroutine: a second one waiting at the same gate would overwrite the first,
    // which would then never be resumed.
    std::coroutine_handle<> waiter;
    // Stays true once set, so a wait that begins after the opening passes straight through.
    bool open = false;
};

// The awaiter is copied by the coroutine machinery, so it points at the gate.
struct GateAwaiter {
    Gate* gate;
    bool await_ready() const noexcept { return gate->open; }
    void await_suspend(std::coroutine_handle<> h) { gate->waiter = h; }
    void await_resume() const noexcept {}
};

void openGate(Gate& gate) {
    gate.open = true;
    // The handle is taken out before resuming, so opening the gate twice cannot resume a coroutine
    // that has already moved on. With nobody waiting, only the flag changes.
    if (auto h = std::exchange(gate.waiter, {})) {
        h.resume();
    }
}

// The shared pointer is a by-value parameter and so lives in the coroutine's frame, which keeps
// the awaiter's raw pointer valid while it is suspended.
QCoro::Task<void> waitAtGate(std::shared_ptr<Gate> gate) {
    GateAwaiter awaiter{gate.get()};
    co_await awaiter;
}

QCoro::Task<void> done() {
    co_return;
}

QCoro::Task<void> fails() {
    // The co_return below is never reached, but it makes this a coroutine: the exception is kept
    // in the task and comes out where it is awaited, not at the call.
    throw std::runtime_error("no metadata");
    co_return;
}

class ModuleStartTest : public ::testing::Test {
protected:
    ManualClock clock;
    // Declared after the clock and so destroyed before it; the override never points at a clock
    // that is gone.
    ScopedClockOverride useClock{clock};
    QStringList calls;
    std::shared_ptr<Gate> phoneGate = std::make_shared<Gate>();
    QString runnerVersion;
    QString runnerDevice;

    // Every step records its name; the phone-number start waits at its gate.
    ModuleStartSteps recordingSteps() {
        ModuleStartSteps s;
        // Copied into each step but still pointing at the fixture, so the steps may not outlive
        // the test.
        auto note = [this](const char* name) { calls << QString::fromLatin1(name); };
        s.prepareWindow = [note] { note("window"); };
        s.launchAtLogin = [note] {
            note("launch_at_login");
            return done();
        };
        s.registerLinkScheme = [note] { note("link_scheme"); };
        // Records itself before throwing, so the list shows both that the tray was tried and that
        // the steps after it still ran.
        s.setUpTray = [note] {
            note("tray");
            throw std::runtime_error("no tray host");
        };
        s.initializeUpdater = [note] { note("updater"); };
        s.deviceId = [note]() -> QCoro::Task<QString> {
            note("device_id");
            co_return QStringLiteral("dev-1");
        };
        s.packageVersion = [note] {
            note("package_version");
            return QStringLiteral("1.2.3");
        };
        s.clientVersion = [note](const QString&) { note("client_version"); };
        s.telemetryCredentials = [note] { note("telemetry_credentials"); };
        // Stands in for crash reporting: it keeps the version and device it was given for the test
        // to check, then calls the runner at once and returns its task.
        s.runWithCrashReporting = [this, note](ModuleStartSteps::Async runner, QString version,
                                               QString device) {
            note("crash_reporting");
            runnerVersion = version;
            runnerDevice = device;
            return runner();
        };
        s.connectRemoteLog = [note] { note("remote_log_hooks"); };
        s.initializeRemoteLog = [note](QString, QString) {
            note("remote_log");
            return done();
        };
        // The step captures the gate itself, not the fixture, and shares ownership of it.
        std::shared_ptr<Gate> gate = phoneGate;
        s.startPhoneNumbers = [note, gate] {
            note("phone_numbers");
            return waitAtGate(gate);
        };
        s.loadAiNumbersCache = [note] {
            note("ai_numbers_cache");
            return done();
        };
        s.buildRoot = [note] { note("root"); };
        s.preloadFonts = [note] {
            note("fonts");
            return done();
        };
        s.run = [note] { note("run"); };
        return s;
    }
};

// The 17 names in the order expected; phone_numbers is the 13th, which is where the count in the
// test below comes from.
const QStringList kOrder{
    QStringLiteral("window"),
    QStringLiteral("launch_at_login"),
    QStringLiteral("link_scheme"),
    QStringLiteral("tray"),
    QStringLiteral("updater"),
    QStringLiteral("device_id"),
    QStringLiteral("package_version"),
    QStringLiteral("client_version"),
    QStringLiteral("telemetry_credentials"),
    QStringLiteral("crash_reporting"),
    QStringLiteral("remote_log_hooks"),
    QStringLiteral("remote_log"),
    QStringLiteral("phone_numbers"),
    QStringLiteral("ai_numbers_cache"),
    QStringLiteral("root"),
    QStringLiteral("fonts"),
    QStringLiteral("run"),
};

TEST_F(ModuleStartTest, EveryStepRunsOnceInOrderAndALatePhoneLibraryIsLeftAfterFiveSeconds) {
    bool finished = false;
    // Captures nothing and takes its arguments by value, so the suspended coroutine does not
    // depend on the lambda. The flag is set only when the whole start-up has returned.
    auto start = [](ModuleStartSteps steps, bool* flag) -> QCoro::Task<void> {
        co_await runModuleStart(std::move(steps));
        *flag = true;
    };
    auto task = start(recordingSteps(), &finished);
    // The failing tray did not stop start-up; the phone-number library holds it.
    ASSERT_TRUE(testing::waitUntil([&] { return calls.size() == 13; }, 2000));
    EXPECT_EQ(calls, kOrder.mid(0, 13));
    // Brings the clock to 4999 ms, one short of the bound: the list must still stand at 13.
    clock.advance(kPhoneNumbersBoundMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
    EXPECT_EQ(calls.size(), 13);
    // The 5000th millisecond ends the wait, and the remaining four steps bring the list to 17.
    clock.advance(1);
    ASSERT_TRUE(testing::waitUntil([&] { return finished; }));
    EXPECT_EQ(calls, kOrder);
    EXPECT_EQ(runnerVersion, QStringLiteral("1.2.3"));
    EXPECT_EQ(runnerDevice, QStringLiteral("dev-1"));
    // The library finishing later changes nothing.
    openGate(*phoneGate);
    // Opening the gate resumes the library's coroutine on the spot, so a step run a second time
    // would already show here.
    EXPECT_EQ(calls, kOrder);
}

TEST_F(ModuleStartTest, AFailingPhoneLibraryIsLoggedAndStartUpGoesOn) {
    ModuleStartSteps steps = recordingSteps();
    steps.startPhoneNumbers = [this] {
        calls << QStringLiteral("phone_numbers");
        return fails();
    };
    // The clock is never moved in this test, so it is the exception and not the time limit that
    // lets start-up go on.
    testing::run(runModuleStart(std::move(steps)));
    EXPECT_EQ(calls, kOrder);
    EXPECT_EQ(clock.pendingTimers(), 0) << "the time-out was cancelled";
}

// Keeps what crash reporting hands over; takes only what is bound to a login.
class KeptEnvelopes : public ApmTransport {
public:
    QCoro::Task<std::optional<QString>> send(ApmEnvelope envelope) override {
        // Parsing with exceptions turned off: a payload that is not JSON gives a value that is no
        // object and is then refused like an unbound one.
        const Json doc = Json::parse(envelope.items.at(0).payload.toStdString(), nullptr, false);
        // Kept before the decision, so refused documents show up in the count as well.
        documents.push_back(doc);
        const bool bound = doc.is_object() && sentryEventCaptureSnapshot(doc).has_value();
        // The event's id means taken, an empty result means refused.
        co_return bound ? std::optional<QString>(envelope.eventId()) : std::nullopt;
    }
    std::vector<Json> documents;
};

TEST_F(ModuleStartTest, AStoredSessionIsKnownToCrashReportingFromItsStart) {
    QTemporaryDir crashes;
    {
        // The inner scope closes the file, so its contents are on disk before crash reporting
        // looks into the directory.
        QFile report(QDir(crashes.path()).filePath(QStringLiteral("earlier.crash")));
        ASSERT_TRUE(report.open(QIODevice::WriteOnly));
        // The tags are empty on purpose: a user found in the delivered document cannot have come
        // from the report.
        report.write(QByteArray::fromStdString(Json{{"tags", Json::object()}}.dump()) + "\nsignal=11\n");
    }
    APMService& apm = APMService::instance();
    // The service is one instance for the whole process, so it is cleared before the test as well
    // as after it.
    apm.resetForTesting();
    apm.configure({.crashDirectory = crashes.path(), .installCrashHandler = false});
    auto transport = std::make_shared<KeptEnvelopes>();
    apm.setTransportForTesting(transport);

    ModuleStartSteps steps = recordingSteps();
    // The sources are set inside the step and not ahead of start-up, so the test passes only if
    // this step runs before crash reporting looks for the user.
    steps.telemetryCredentials = [] {
        setTelemetryAuthSources(
            {.accessToken = []() -> QCoro::Task<std::optional<QString>> {
                 co_return QStringLiteral("stored-access");
             },
             .userId = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("user-7"); }});
    };
    steps.runWithCrashReporting = [](ModuleStartSteps::Async runner, QString version, QString device) {
        return APMService::instance().initializeAndRun(std::move(runner), std::move(version),
                                                       std::move(device));
    };
    std::optional<QString> userInRunner;
    // The first step of the runner, hence the earliest point inside it at which the user can be
    // checked.
    steps.connectRemoteLog = [&userInRunner] { userInRunner = APMService::instance().userId(); };
    // The fixture's version would wait at its gate, and nothing here moves the clock to end that
    // wait.
    steps.startPhoneNumbers = [] { return done(); };
    testing::run(runModuleStart(std::move(steps)));

    EXPECT_EQ(userInRunner, std::optional<QString>(QStringLiteral("user-7")))
        << "the start-up routine runs for the stored user";
    ASSERT_EQ(transport->documents.size(), 1u);
    EXPECT_EQ(transport->documents[0]["tags"].value(kTagCaptureUser, std::string()), "user-7");
    EXPECT_FALSE(QFile::exists(QDir(crashes.path()).filePath(QStringLiteral("earlier.crash"))))
        << "the report left on disk was delivered";

    apm.resetForTesting();
    // These sources are shared by the process too; left in place, they would offer user-7 to later
    // tests.
    setTelemetryAuthSources({});
    TelemetryAuthBoundary::clear();
}

TEST(AwaitWithinTest, InTimeLateAndFailed) {
    ManualClock clock;
    ScopedClockOverride useClock(clock);
    EXPECT_TRUE(testing::run(awaitWithin(done(), 10)));
    EXPECT_THROW(testing::run(awaitWithin(fails(), 10)), std::runtime_error);
    auto gate = std::make_shared<Gate>();
    // Switched on only now: the two calls above leave the clock at 0, so the 10 ms measured below
    // belong to this wait alone.
    clock.setAutoAdvance(true);
    EXPECT_FALSE(testing::run(awaitWithin(waitAtGate(gate), 10)));
    EXPECT_EQ(clock.elapsedMs(), 10);
    // The time-out left the coroutine suspended at the gate; opening it lets that coroutine run to
    // its end.
    openGate(*gate);
}

QCoro::Task<bool> enableAnswers(bool ok, int* calls) {
    // Counted before the throw, so a refused attempt is a call as well.
    ++*calls;
    if (!ok) {
        throw std::runtime_error("registry refused");
    }
    co_return true;
}

TEST(FirstRunLaunchAtLoginTest, OnlyTheFirstStartEnablesAndRemembersTheOutcome) {
    struct Row {
        const char* name;
        // Empty means the key is never written, which the rows keep apart from a stored false.
        std::optional<bool> initialized;
        std::optional<bool> enabledBefore;
        bool enableWorks;
        int expectedCalls;
        std::optional<bool> enabledAfter;
    };
    // In the third row the flag is already true, so enable is not called and the stored false
    // stays, although enabling would have worked. In the fourth the flag is stored as false, so
    // enable is called once and true is stored.
    const Row rows[] = {
        {"first start", std::nullopt, std::nullopt, true, 1, true},
        {"first start, enabling fails", std::nullopt, std::nullopt, false, 1, false},
        {"later start keeps a false flag", true, false, true, 0, false},
        {"flag stored false counts as first", false, std::nullopt, true, 1, true},
    };
    for (const Row& row : rows) {
        auto prefs = std::make_shared<InMemoryPreferences>();
        if (row.initialized) {
            prefs->setValue(kLaunchAtLoginInitializedKey, *row.initialized);
        }
        if (row.enabledBefore) {
            prefs->setValue(kLaunchAtLoginEnabledKey, *row.enabledBefore);
        }
        int calls = 0;
        const bool works = row.enableWorks;
        testing::run(firstRunLaunchAtLogin(prefs, [works, &calls] { return enableAnswers(works, &calls); }));
        EXPECT_EQ(calls, row.expectedCalls) << row.name;
        EXPECT_EQ(prefs->getBool(kLaunchAtLoginEnabledKey), row.enabledAfter) << row.name;
        // True in each row, the failing one included: a refused attempt still uses up the first
        // start.
        EXPECT_EQ(prefs->getBool(kLaunchAtLoginInitializedKey), true) << row.name;
    }
}

} // namespace
} // namespace velquin
