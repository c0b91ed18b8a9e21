/*
 * Two blocking helpers for tests: one polls a condition while this thread's Qt events keep
 * running, the other runs a child program and reports its exit and output.
 */
#include "tools/testing/test_support.h"

#include <QEventLoop>
#include <QProcess>
#include <QThread>

namespace velquin::testing {

bool waitUntil(const std::function<bool()>& pred, int realMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with
    // realMs 0.
    while (!pred()) {
        if (timer.elapsed() > realMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents can leave deleteLater deletions pending, so they are sent here; otherwise
        // a wait for an object to go could time out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::usleep(500);
    }
    return true;
}

ProbeRun runProbe(const QString& program, const QString& api, const QString& dataHome, const QString& abortAt,
                  const QStringList& extra) {
    QProcess probe;
    QStringList args = {QStringLiteral("--api"), api, QStringLiteral("--data-home"), dataHome};
    if (!abortAt.isEmpty()) {
        args << QStringLiteral("--abort-at") << abortAt;
    }
    args << extra;
    probe.start(QCoreApplication::applicationDirPath() + u'/' + program, args);
    ProbeRun result;
    if (!probe.waitForStarted(10000)) {
        // The exit code stays -1 and crashed stays false here.
        result.output = QStringLiteral("could not start");
        return result;
    }
    // The service answers on its own thread; this thread only waits for the child.
    probe.waitForFinished(60000);
    result.crashed = probe.exitStatus() == QProcess::CrashExit;
    result.exitCode = probe.exitCode();
    result.output = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    return result;
}

} // namespace velquin::testing
