#include "tools/fake_service/fake_service.h"
#include "tools/testing/json_member.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::ScriptedResponse;

const std::vector<std::string> kPlanted = {"hunter2-pass", "alice.secret@example.com",
                                           "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.c2lnbmF0dXJl",
                                           "opaque-bearer-77"};
const char* kSecretText =
    "https://h.example.com/u/alice.secret@example.com?password=hunter2-pass "
    "token=eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.c2lnbmF0dXJl Authorization: Bearer opaque-bearer-77";

class CrashReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The build puts the child program beside the test binary.
        if (!QFileInfo::exists(childProgram())) {
            GTEST_SKIP() << "crash child program not built";
        }
        service.on("POST", "/api/v1/apm/errors", ScriptedResponse::json(200, {}));
        service.on("POST", "/api/7/envelope/", ScriptedResponse::json(200, {}));
    }

    static QString childProgram() { return QCoreApplication::applicationDirPath() + "/apm_crash_child"; }

    // Runs the child; the sanitizers stay out of the way of its own signal handler.
    QProcess::ExitStatus runChild(const QStringList& args, int* exitCode = nullptr) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("handle_segv=0:handle_abort=0:detect_leaks=0"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(childProgram(), args);
        EXPECT_TRUE(child.waitForFinished(60000));
        if (exitCode) {
            *exitCode = child.exitCode();
        }
        return child.exitStatus();
    }
    QStringList args(const char* mode, const QString& user) const {
        QStringList a = {
            QString::fromLatin1(mode), dir.path(), QString::fromStdString(service.apiBase()),
            QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:%1/7").arg(service.port()),
            user};
        if (QLatin1String(mode) == QLatin1String("crash")) {
            a << QString::fromLatin1(kSecretText);
        }
        return a;
    }
    QStringList reports() const {
        return QDir(dir.path()).entryList({QStringLiteral("*.crash")}, QDir::Files);
    }
    void expectNoPlantedSecret(const std::string& body) {
        for (const auto& secret : kPlanted) {
            EXPECT_EQ(body.find(secret), std::string::npos) << secret << "\n" << body;
        }
    }

    fake::FakeService service;
    QTemporaryDir dir;
};

TEST_F(CrashReportTest, ACrashIsDeliveredAtTheNextStartOfTheSameLogin) {
    EXPECT_EQ(runChild(args("crash", QStringLiteral("user-1"))), QProcess::CrashExit);
    ASSERT_EQ(reports().size(), 1) << "the handler wrote the report";
    // The file waits on disk until the next start: it holds the breadcrumb but none of its secrets.
    QFile written(QDir(dir.path()).filePath(reports().front()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const std::string onDisk = written.readAll().toStdString();
    EXPECT_NE(onDisk.find("Opened "), std::string::npos) << onDisk;
    EXPECT_NE(onDisk.find("\"detail\""), std::string::npos) << onDisk;
    expectNoPlantedSecret(onDisk);
    EXPECT_EQ(onDisk.find("ada.crash@example.com"), std::string::npos) << "no report sends the e-mail";
    EXPECT_EQ(onDisk.find("device-crash"), std::string::npos) << "the sender adds the device id";

    int code = -1;
    EXPECT_EQ(runChild(args("deliver", QStringLiteral("user-1")), &code), QProcess::NormalExit);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(reports().isEmpty());

    ASSERT_EQ(service.count("POST", "/api/v1/apm/errors"), 1);
    const auto error = service.requests("POST", "/api/v1/apm/errors").front();
    const auto doc = error.json();
    EXPECT_EQ(jsonMember(doc, "type"), "crash");
    EXPECT_EQ(jsonMember(doc, "exception_type"), "SIGSEGV");
    EXPECT_EQ(jsonMember(doc, "mechanism"), "signalhandler");
    EXPECT_EQ(jsonMember(doc, "user_id"), "user-1");
    EXPECT_EQ(jsonMember(doc, "device_id"), "device-crash");
    EXPECT_EQ(jsonMember(doc, "tags").value("device_id", std::string()), "device-crash")
        << "the sent report carries the device tag the file left out";
    EXPECT_EQ(error.header("X-Telemetry-Capture-User"), "user-1");
    expectNoPlantedSecret(error.body);
    EXPECT_EQ(error.body.find("ada.crash@example.com"), std::string::npos);

    ASSERT_EQ(service.count("POST", "/api/7/envelope/"), 1);
    const std::string envelope = service.requests("POST", "/api/7/envelope/").front().body;
    EXPECT_NE(envelope.find("SIGSEGV"), std::string::npos);
    EXPECT_NE(envelope.find("\"device_id\":\"device-crash\""), std::string::npos) << envelope;
    expectNoPlantedSecret(envelope);
}

TEST_F(CrashReportTest, AnUncaughtExceptionIsReportedByItsType) {
    EXPECT_EQ(runChild(args("throw", QStringLiteral("user-1"))), QProcess::CrashExit);
    ASSERT_EQ(reports().size(), 1);
    EXPECT_EQ(runChild(args("deliver", QStringLiteral("user-1"))), QProcess::NormalExit);
    ASSERT_EQ(service.count("POST", "/api/v1/apm/errors"), 1);
    const auto doc = service.requests("POST", "/api/v1/apm/errors").front().json();
    EXPECT_EQ(jsonMember(doc, "exception_type"), "std::logic_error");
    EXPECT_EQ(jsonMember(doc, "mechanism"), "terminate");
    EXPECT_EQ(jsonMember(doc, "type"), "crash");
}

TEST_F(CrashReportTest, ACrashFoundSignedOutGoesSanitisedToTheCollectorOnly) {
    EXPECT_EQ(runChild(args("crash", QStringLiteral("user-1"))), QProcess::CrashExit);
    ASSERT_EQ(reports().size(), 1);
    EXPECT_EQ(runChild(args("deliver", QString())), QProcess::NormalExit);
    EXPECT_EQ(service.count("POST", "/api/v1/apm/errors"), 0);
    ASSERT_EQ(service.count("POST", "/api/7/envelope/"), 1);
    const std::string envelope = service.requests("POST", "/api/7/envelope/").front().body;
    EXPECT_EQ(envelope.find("user-1"), std::string::npos) << "no user, no tags";
    EXPECT_NE(envelope.find("SIGSEGV"), std::string::npos);
    expectNoPlantedSecret(envelope);
}

} // namespace
} // namespace velquin
