// The real program as a user starts it: the built Velquin binary, under the
// offscreen platform with a private home, against the stand-in service on
// the API address it was built with (the test runs in a network namespace of
// its own, so that port is free). A test plugin loaded into the program lets
// the test read and press the screens' controls by object name.
#include "core/config/build_settings.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

// Both starts pass this link; once it is followed, it shows up in the route trace as
// /settings/devices.
constexpr const char* kStartLink = "velquin://app/settings/devices";

// The fake service has to listen where the built program will call, so the port comes from the
// compiled-in URL, with 80 when the URL names none.
int builtApiPort() {
    return QUrl(QStringLiteral(VELQUIN_API_URL)).port(80);
}

// One home folder and one fake service serve a whole test, so a second start() finds what the
// first run stored. Routes come from the program's error output, while the controls are reached
// through the automation socket.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        for (const char* dir : {"config", "data", "cache", "run"}) {
            QDir(home.path()).mkpath(QString::fromLatin1(dir));
        }
        // The runtime folder must belong to its user alone (mode 0700), which Qt checks when it
        // looks up XDG_RUNTIME_DIR. The automation socket lives here too.
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The profile reports these consents as given, and with them the test expects both starts
        // to reach /build.
        nlohmann::json consents = nlohmann::json::object();
        for (const char* id : {"terms_of_service", "privacy_policy", "eula", "ai_processing"}) {
            consents[id] = {{"version", "2026-05-16"}};
        }
        consents["age_18_plus"] = {{"version", "18"}};
        service.on("GET", "/api/v1/me/profile",
                   ScriptedResponse::json(200, {{"id", "u1"},
                                                {"email", "me@example.com"},
                                                {"consents", consents},
                                                {"first_run_outcomes_version", 1}}));
        // The test looks for this user id again in the x-telemetry-capture-user header, both after
        // the sign-in and after the second start. It matches the id in the profile above.
        service.on("POST", "/api/v1/auth/signin",
                   ScriptedResponse::json(200, {{"access_token", "acc-1"},
                                                {"refresh_token", "ref-1"},
                                                {"user_id", "u1"},
                                                {"expires_in", 3600},
                                                {"scope", "full"}}));
        service.on("GET", "/api/v1/me/ai-numbers",
                   ScriptedResponse::json(200, {{"numbers", nlohmann::json::array()}}));
        service.on("GET", "/api/v1/me/contacts",
                   ScriptedResponse::json(200, {{"contacts", nlohmann::json::array()}, {"version", 1}}));
        // The test reads crash reports and traces back from the requests recorded for these two
        // paths, so the answers themselves can be empty.
        service.on("POST", "/api/v1/apm/errors", ScriptedResponse::json(200, nlohmann::json::object()));
        service.on("POST", "/api/v1/apm/traces", ScriptedResponse::json(200, nlohmann::json::object()));
    }
    void TearDown() override {
        // A failed ASSERT leaves the test body before the program was closed. Killing it here and
        // waiting keeps it from running on while the home folder is removed.
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    QString crashFolder() const {
        return QDir(home.filePath(QStringLiteral("data"))).filePath(QStringLiteral("Velquin/crashes"));
    }

    // A report the crash handler of an earlier run left behind.
    void plantCrashReport() {
        // The data folder is fresh and no earlier run made this subfolder, so it has to exist
        // before the file can be opened.
        QDir().mkpath(crashFolder());
        QFile report(QDir(crashFolder()).filePath(QStringLiteral("planted.crash")));
        ASSERT_TRUE(report.open(QIODevice::WriteOnly));
        const nlohmann::json event = {{"event_id", "0123456789abcdef0123456789abcdef"},
                                      {"platform", "native"},
                                      {"tags", nlohmann::json::object()}};
        // The report is one line of JSON followed by a line with the signal number. Signal 11 is
        // what the test later expects to arrive as SIGSEGV.
        report.write(QByteArray::fromStdString(event.dump()) + "\nsignal=11\n");
    }

    void start(const QStringList& arguments) {
        // Emptied so that routes() and log() speak of this start alone; otherwise the second start
        // would find the first one's routes.
        errors.clear();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        // The first variable tells Qt where to look for the test plugin and the second makes it
        // load at startup. The plugin gets its socket path from VELQUIN_AUTOMATION_SOCKET, and
        // VELQUIN_TRACE_ROUTES turns on the lines that routes() picks out.
        env.insert(QStringLiteral("QT_PLUGIN_PATH"),
                   QCoreApplication::applicationDirPath() + "/../test-plugins");
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("velquinautomation"));
        env.insert(QStringLiteral("VELQUIN_AUTOMATION_SOCKET"), socketName());
        env.insert(QStringLiteral("VELQUIN_TRACE_ROUTES"), QStringLiteral("1"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        // Gathered as it arrives, because routes() is polled while the program is still running.
        QObject::connect(&program, &QProcess::readyReadStandardError, &program,
                         [this] { errors += QString::fromUtf8(program.readAllStandardError()); });
        program.start(QCoreApplication::applicationDirPath() + "/Velquin", arguments);
        ASSERT_TRUE(program.waitForStarted(10000));
        // The socket appears only some time after the process has started, so the connection is
        // tried again on each poll. An early exit of the program also ends the wait, instead of
        // using up the full 30 seconds; the check after it then fails and prints the log.
        ASSERT_TRUE(waitUntil(
            [this] {
                if (driver.state() != QLocalSocket::ConnectedState) {
                    driver.connectToServer(socketName());
                    driver.waitForConnected(200);
                }
                return driver.state() == QLocalSocket::ConnectedState ||
                       program.state() == QProcess::NotRunning;
            },
            30000));
        ASSERT_EQ(driver.state(), QLocalSocket::ConnectedState) << log();
    }

    QString socketName() const { return home.filePath(QStringLiteral("run/automation")); }

    // Sends one JSON object per line and takes the next line as its answer, so requests must go
    // out one at a time. With no answer in 10 seconds it records a failure but returns an empty
    // object, which shows() reads as false and focused() as an empty name.
    QJsonObject ask(QJsonObject request) {
        driver.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        driver.flush();
        const bool answered = waitUntil([this] { return driver.canReadLine(); }, 10000);
        if (!answered) {
            ADD_FAILURE() << "no answer to " << QJsonDocument(request).toJson().toStdString();
            return {};
        }
        return QJsonDocument::fromJson(driver.readLine()).object();
    }
    QJsonObject widget(const QString& name) {
        return ask({{QStringLiteral("cmd"), QStringLiteral("widget")}, {QStringLiteral("name"), name}});
    }
    // A reply without a "visible" value counts as not shown, so this can be polled before the
    // control exists.
    bool shows(const QString& name) { return widget(name).value(QStringLiteral("visible")).toBool(); }
    bool waitShown(const QString& name, int ms = 40000) {
        return waitUntil([&] { return shows(name); }, ms);
    }
    QString focused() {
        return ask({{QStringLiteral("cmd"), QStringLiteral("focus")}})
            .value(QStringLiteral("name"))
            .toString();
    }

    // The locations traced since the last start(), in order and with repeats. The prefix is 15
    // characters long, so "Velquin route: /settings/devices" gives "/settings/devices".
    QStringList routes() const {
        QStringList out;
        for (const QString& line : errors.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("Velquin route: "))) {
                out << line.mid(15).trimmed();
            }
        }
        return out;
    }
    // Succeeds when the location has been traced at any time in this start, even if the program
    // has moved on since.
    bool waitRoute(const QString& location, int ms = 30000) {
        return waitUntil([&] { return routes().contains(location); }, ms);
    }
    // Only the last 4000 characters, to keep failure messages readable.
    std::string log() const { return errors.right(4000).toStdString(); }

    // The close button; without a tray the program must end by itself.
    void closeAndExpectTheEnd() {
        ask({{QStringLiteral("cmd"), QStringLiteral("close")}});
        ASSERT_TRUE(waitUntil([this] { return program.state() == QProcess::NotRunning; }, 30000)) << log();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << log();
        EXPECT_EQ(program.exitCode(), 0) << log();
        // Resets the socket to unconnected. start() connects only when the driver is not
        // connected, so a leftover connection to the ended program would be taken for the new one.
        driver.abort();
    }

    // Declared first and so destroyed last, after the program and the service are gone.
    QTemporaryDir home;
    fake::FakeService service{builtApiPort()};
    QProcess program;
    QLocalSocket driver;
    QString errors;
};

// The steps build on each other: the first run leaves a stored session in the home folder, and the
// second run has to pick it up without a sign-in.
TEST_F(ProgramTest, ASignedOutStartThenASignInThenAStartWithTheStoredSession) {
    plantCrashReport();
    start({QString::fromLatin1(kStartLink)});

    // The splash settles the session before the start link is looked at.
    ASSERT_TRUE(waitShown(QStringLiteral("auth.login.email.edit"))) << log();
    // Guards the first() call below, which must not be used on an empty list.
    ASSERT_FALSE(routes().isEmpty());
    EXPECT_EQ(routes().first(), QStringLiteral("/splash")) << log();
    // indexOf gives -1 for a route that was not traced. /splash is at 0 here, so a missing /login
    // would compare 0 < -1 and fail as it should.
    EXPECT_LT(routes().indexOf(QStringLiteral("/splash")), routes().indexOf(QStringLiteral("/login")))
        << log();
    EXPECT_FALSE(routes().contains(QStringLiteral("/settings/devices")))
        << "signed out, the link leads to sign-in";
    EXPECT_TRUE(QFile::exists(QDir(crashFolder()).filePath(QStringLiteral("planted.crash"))))
        << "nobody to send the crash report for yet";
    EXPECT_TRUE(waitUntil([&] { return focused() == QLatin1String("auth.login.email.edit"); }))
        << "the first field takes the keyboard";

    // Sign-in through the screen.
    ask({{QStringLiteral("cmd"), QStringLiteral("type")},
         {QStringLiteral("name"), QStringLiteral("auth.login.email.edit")},
         {QStringLiteral("text"), QStringLiteral("me@example.com")}});
    ask({{QStringLiteral("cmd"), QStringLiteral("type")},
         {QStringLiteral("name"), QStringLiteral("auth.login.password.edit")},
         {QStringLiteral("text"), QStringLiteral("pw")}});
    ask({{QStringLiteral("cmd"), QStringLiteral("click")},
         {QStringLiteral("name"), QStringLiteral("auth.login.submit")}});
    ASSERT_TRUE(waitRoute(QStringLiteral("/build"))) << log();
    // Exactly one request, so a press that submitted twice would fail here. It also makes front()
    // below valid.
    ASSERT_EQ(service.count("POST", "/api/v1/auth/signin"), 1);
    const auto signIn = service.requests("POST", "/api/v1/auth/signin").front();
    // Version and build number are joined with a plus sign, so version 1.2.3 with build 45 would
    // be sent as 1.2.3+45.
    EXPECT_EQ(signIn.header("x-velquin-client-version").value_or(""),
              std::string(VELQUIN_APP_VERSION) + "+" + VELQUIN_BUILD_NUMBER)
        << "the client version header";

    // The crash report left on disk goes out once the user is known.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/apm/errors") >= 1; }, 30000)) << log();
    // The request can reach the service before the program has deleted the file, so the removal
    // gets a wait of its own.
    EXPECT_TRUE(waitUntil(
        [&] { return !QFile::exists(QDir(crashFolder()).filePath(QStringLiteral("planted.crash"))); }));
    const auto crash = service.requests("POST", "/api/v1/apm/errors").front();
    // Comes from the signal=11 line of the planted report; its JSON part names no signal.
    EXPECT_EQ(crash.json().value("exception_type", std::string()), "SIGSEGV");
    EXPECT_EQ(crash.header("x-telemetry-capture-user").value_or(""), "u1");
    closeAndExpectTheEnd();

    // The next start carries the stored session: telemetry knows the user
    // from the start, and the link waits for the splash and the consent check.
    service.clearRequests();
    // Same home folder and same link as before; only the stored session differs from the first
    // start.
    start({QString::fromLatin1(kStartLink)});
    ASSERT_TRUE(waitRoute(QStringLiteral("/settings/devices"))) << log();
    // One copy for the order checks below, so that they all judge the same list.
    const QStringList seen = routes();
    EXPECT_EQ(seen.first(), QStringLiteral("/splash"));
    // The recorded requests were cleared before this start, so a profile read from the first run
    // cannot satisfy this.
    EXPECT_GE(service.count("GET", "/api/v1/me/profile"), 1) << "the splash read the profile for its gate";
    EXPECT_LT(seen.indexOf(QStringLiteral("/build")), seen.indexOf(QStringLiteral("/settings/devices")))
        << "the splash's choice came first: " << seen.join(QStringLiteral(", ")).toStdString();
    // Needed beside the order check above: a missing /build has index -1, which is less than any
    // real index and would pass there.
    EXPECT_GE(seen.indexOf(QStringLiteral("/build")), 0) << seen.join(QStringLiteral(", ")).toStdString();
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/apm/traces") >= 1; }, 30000))
        << "traces of a start with a stored session\n"
        << log();
    // The earliest trace since the requests were cleared must already carry the user, though
    // nobody signed in during this run.
    const auto trace = service.requests("POST", "/api/v1/apm/traces").front();
    EXPECT_EQ(trace.header("x-telemetry-capture-user").value_or(""), "u1");
    closeAndExpectTheEnd();
}

} // namespace
} // namespace velquin
