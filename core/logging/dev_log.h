#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <optional>

namespace velquin {

enum class LogLevel { debug = 1, info = 2, warn = 3, error = 4 };

inline int severity(LogLevel level) {
    return static_cast<int>(level);
}
QString logLevelName(LogLevel level);

// Payload entries in the order the caller gave them.
using LogPayload = QList<QPair<QString, QVariant>>;

// What a log line says of an error: its type always, its text only where the
// caller decided the text is safe to keep.
struct LogError {
    QString type;
    QString text;

    static LogError of(const std::exception& e);
    static LogError of(std::exception_ptr e);
};

struct LogOptions {
    LogPayload payload;
    std::optional<LogError> error;
    QString stackTrace;
    LogLevel level = LogLevel::debug;
    bool sendRemote = true;
};

// The one log call of the module: writes the formatted line to the local
// developer log and, unless told otherwise, hands the record to the remote
// log upload. Never fails, never waits.
void devLog(const QString& message, const QString& tag, LogOptions options = {});

void devDebug(const QString& message, const QString& tag);
void devInfo(const QString& message, const QString& tag, LogPayload payload = {});
void devWarn(const QString& message, const QString& tag, std::optional<LogError> error = std::nullopt,
             LogPayload payload = {});
void devError(const QString& message, const QString& tag, std::optional<LogError> error = std::nullopt,
              LogPayload payload = {}, QString stackTrace = {});

// The line devLog writes locally: message, then " | " and key=value; per entry, trimmed.
QString formatDevLogLine(const QString& message, const LogPayload& payload);
QString renderLogValue(const QVariant& value);

// The process-wide local writer (the developer console). Replaceable for tests.
struct LocalLogEntry {
    QString line;
    QString loggerName;
    int severity = 0;
    std::optional<LogError> error;
    QString stackTrace;
};
using LocalDevLogWriter = std::function<void(const LocalLogEntry&)>;
void setLocalDevLogWriter(LocalDevLogWriter writer); // an empty writer restores the default
void writeLocalDevLog(const LocalLogEntry& entry);

// Where records bound for the remote log go. The upload service, which sits
// above this layer, installs itself when the library loads.
using RemoteDevLogSink =
    std::function<void(LogLevel level, const QString& message, const std::optional<LogError>& error,
                       const QString& tag, const LogPayload& payload, const QString& stackTrace)>;
void setRemoteDevLogSink(RemoteDevLogSink sink);

} // namespace velquin
