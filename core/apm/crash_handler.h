#pragma once

#include <QByteArray>
#include <QString>

namespace velquin {

// Writes the prepared crash report when the process dies from a fatal signal
// (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) or std::terminate. The handler
// only uses async-signal-safe calls: the report text is prepared ahead of time
// and the handler writes it with the cause appended.
namespace crash_handler {

void install(const QString& reportPath);
// Replaces the prepared report (one JSON line of the crash event).
void prepare(const QByteArray& eventJson);

// What a report file says, parsed at the next start.
struct Report {
    QByteArray eventJson;
    int signal = 0;        // 0 when the cause was terminate
    QString terminateType; // mangled type of the uncaught exception, if any
};
bool parse(const QByteArray& file, Report& report);
QString signalName(int signal);

} // namespace crash_handler
} // namespace velquin
