// A small program for the crash-report test: "crash" starts reporting and
// dies from a real invalid write, "throw" from an uncaught exception;
// "deliver" is the next start, which sends what the crash left behind.
#include "core/apm/apm_service.h"
#include "core/logging/telemetry_auth.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

using namespace velquin;

namespace {

void signIn(const QString& user) {
    setTelemetryAuthSources({.accessToken = []() -> QCoro::Task<std::optional<QString>> {
                                 co_return std::optional<QString>(QStringLiteral("tok"));
                             },
                             .userId = [user]() -> QCoro::Task<std::optional<QString>> {
                                 co_return user.isEmpty() ? std::nullopt : std::optional<QString>(user);
                             }});
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: apm_crash_child crash|deliver <dir> <api-base> <dsn> <user> [secret]\n");
        return 2;
    }
    const QString mode = args[1];
    signIn(args[5]);
    APMService::instance().configure({.dsn = args[4], .apiBase = args[3], .crashDirectory = args[2]});

    if (mode == QLatin1String("crash")) {
        const QString secret = args.size() > 6 ? args[6] : QString();
        const QString user = args[5];
        QCoro::waitFor(APMService::instance().initializeAndRun(
            [secret, user]() -> QCoro::Task<void> {
                if (!user.isEmpty()) {
                    APMService::instance().setUserContext(user, QStringLiteral("ada.crash@example.com"));
                }
                APMService::instance().addBreadcrumb(QStringLiteral("Opened ") + secret,
                                                     Json{{"to", "/jobs/:id"}, {"detail", sstr(secret)}});
                volatile int* nowhere = nullptr;
                *nowhere = 1;
                co_return;
            },
            QStringLiteral("1.0.0"), QStringLiteral("device-crash")));
        return 3; // not reached
    }
    QCoro::waitFor(
        APMService::instance().initializeAndRun({}, QStringLiteral("1.0.0"), QStringLiteral("device-crash")));
    if (mode == QLatin1String("throw")) {
        // An exception that leaves a thread's function ends in std::terminate.
        std::thread([] { throw std::logic_error("unhandled"); }).join();
        return 3; // not reached
    }
    return 0;
}
