#include "core/apm/crash_handler.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>
#include <typeinfo>

#include <cxxabi.h>
#include <fcntl.h>
#include <unistd.h>

namespace velquin::crash_handler {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

struct Prepared {
    char* data = nullptr;
    size_t size = 0;
};

std::atomic<Prepared*> g_prepared{nullptr};
// Replaced reports stay alive a while: a handler on another thread may still read one.
Prepared* g_retired[8] = {};
int g_retiredNext = 0;
char g_path[4096] = {};
std::atomic<bool> g_written{false};
std::terminate_handler g_previousTerminate = nullptr;

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) {
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void writeText(int fd, const char* text) {
    writeAll(fd, text, std::strlen(text));
}

void writeNumber(int fd, int value) {
    char buf[16];
    int i = sizeof(buf);
    unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
    do {
        buf[--i] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 && i > 0);
    writeAll(fd, buf + i, sizeof(buf) - static_cast<size_t>(i));
}

// Opens the report once per process; the first cause wins.
int openReport() {
    if (g_written.exchange(true) || g_path[0] == '\0') {
        return -1;
    }
    const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        return -1;
    }
    const Prepared* prepared = g_prepared.load();
    if (prepared && prepared->data) {
        writeAll(fd, prepared->data, prepared->size);
    } else {
        writeText(fd, "{}");
    }
    writeText(fd, "\n");
    return fd;
}

void onSignal(int sig) {
    const int fd = openReport();
    if (fd >= 0) {
        writeText(fd, "signal=");
        writeNumber(fd, sig);
        writeText(fd, "\n");
        ::close(fd);
    }
    // The handler was installed with SA_RESETHAND: the default action follows.
    ::raise(sig);
}

void onTerminate() {
    const int fd = openReport();
    if (fd >= 0) {
        writeText(fd, "terminate=");
        if (const std::type_info* type = abi::__cxa_current_exception_type()) {
            writeText(fd, type->name());
        }
        writeText(fd, "\n");
        ::close(fd);
    }
    if (g_previousTerminate) {
        g_previousTerminate();
    }
    std::abort();
}

} // namespace

void install(const QString& reportPath) {
    const QByteArray path = reportPath.toLocal8Bit();
    std::strncpy(g_path, path.constData(), sizeof(g_path) - 1);

    static char* altStack = nullptr;
    if (!altStack) {
        // Its own stack, so a stack overflow can still be reported.
        const size_t size = 64 * 1024;
        altStack = new char[size];
        stack_t ss{};
        ss.ss_sp = altStack;
        ss.ss_size = size;
        sigaltstack(&ss, nullptr);
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int sig : kSignals) {
        sigaction(sig, &action, nullptr);
    }
    std::terminate_handler previous = std::set_terminate(onTerminate);
    if (previous != onTerminate) {
        g_previousTerminate = previous;
    }
}

void prepare(const QByteArray& eventJson) {
    auto* next = new Prepared();
    next->size = static_cast<size_t>(eventJson.size());
    next->data = new char[next->size + 1];
    std::memcpy(next->data, eventJson.constData(), next->size);
    next->data[next->size] = '\0';
    Prepared* old = g_prepared.exchange(next);
    if (old) {
        Prepared*& slot = g_retired[g_retiredNext];
        if (slot) {
            delete[] slot->data;
            delete slot;
        }
        slot = old;
        g_retiredNext = (g_retiredNext + 1) % 8;
    }
}

bool parse(const QByteArray& file, Report& report) {
    const QList<QByteArray> lines = file.split('\n');
    if (lines.isEmpty() || lines.first().trimmed().isEmpty()) {
        return false;
    }
    report.eventJson = lines.first();
    bool cause = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.startsWith("signal=")) {
            report.signal = line.mid(7).toInt();
            cause = true;
        } else if (line.startsWith("terminate=")) {
            report.terminateType = QString::fromLatin1(line.mid(10));
            cause = true;
        }
    }
    return cause;
}

QString signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return QStringLiteral("SIGSEGV");
    case SIGABRT:
        return QStringLiteral("SIGABRT");
    case SIGBUS:
        return QStringLiteral("SIGBUS");
    case SIGFPE:
        return QStringLiteral("SIGFPE");
    case SIGILL:
        return QStringLiteral("SIGILL");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

} // namespace velquin::crash_handler
