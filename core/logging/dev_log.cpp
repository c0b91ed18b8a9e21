/*
 * Turns log calls into one local line and one remote record. The level helpers all go through
 * devLog, which formats the message and payload, writes the line locally and then passes the
 * unformatted parts to the remote sink. Both destinations are process-wide slots that start empty:
 * without a writer the line goes to Qt's logging category, and without a sink the remote step is
 * skipped. Errors are reduced to a readable type name and a text before they get here, so no
 * exception object is kept.
 */
#include "core/logging/dev_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QVarLengthArray>

#include <cxxabi.h>
#include <typeinfo>

// The developer log is for a developer: shown only when asked for, with
// QT_LOGGING_RULES="velquin.devlog.debug=true", not on every user's stderr
// (which a desktop session keeps in its journal).
Q_LOGGING_CATEGORY(lcDevLog, "velquin.devlog", QtInfoMsg)

namespace velquin {

QString logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return QStringLiteral("debug");
    case LogLevel::info:
        return QStringLiteral("info");
    case LogLevel::warn:
        return QStringLiteral("warn");
    case LogLevel::error:
        return QStringLiteral("error");
    }
    // Reached only by a value outside the enumeration. With no default label in the switch, a
    // compiler can warn when a new level is not handled.
    return QStringLiteral("debug");
}

namespace {

// Turns a mangled name such as "St13runtime_error" into "std::runtime_error". If demangling fails,
// the raw name is used. The returned buffer comes from malloc, so it is copied into the QString
// and then released with free.
QString demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString result = QString::fromLatin1(status == 0 && out ? out : name);
    std::free(out);
    return result;
}

// A function-local static is built at first use, so a writer or sink can be installed while
// libraries are still loading, whatever the order of their static initialisers.
LocalDevLogWriter& writerSlot() {
    static LocalDevLogWriter writer;
    return writer;
}

RemoteDevLogSink& remoteSinkSlot() {
    static RemoteDevLogSink sink;
    return sink;
}

} // namespace

LogError LogError::of(const std::exception& e) {
    // The remote side redacts the text before it leaves the process.
    return LogError{demangle(typeid(e).name()), QString::fromUtf8(e.what())};
}

// The pointer has to be rethrown to reach the exception's type. A null pointer and a thrown value
// not derived from std::exception both end as "unknown" with an empty text.
LogError LogError::of(std::exception_ptr e) {
    try {
        if (e) {
            std::rethrow_exception(e);
        }
    } catch (const std::exception& ex) {
        return of(ex);
    } catch (...) {
    }
    return LogError{QStringLiteral("unknown"), QString()};
}

// Picks the text form in order: "null", plain scalars, compact JSON for lists and maps, the type's
// own string conversion, and last the type name, so that a value of any type leaves some trace in
// the line.
QString renderLogValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return QStringLiteral("null");
    }
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::QChar:
        if (value.typeId() == QMetaType::Bool) {
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        }
        return value.toString();
    default:
        break;
    }
    // Maps and lists take this path: a map with k set to 1 gives {"k":1}.
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isArray()) {
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    }
    if (json.isObject()) {
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    }
    if (value.canConvert<QString>()) {
        return value.toString();
    }
    return QString::fromLatin1(value.typeName());
}

QString formatDevLogLine(const QString& message, const LogPayload& payload) {
    if (payload.isEmpty()) {
        return message.trimmed();
    }
    // Every call writes a line (the busy event stream several a second): one
    // allocation of the final size.
    QVarLengthArray<QString, 4> values;
    // Three for " | ", and below three per entry for "=" and "; ". "Saved" with count=3 and
    // ok=true needs 5+3, then 5+1+3, then 2+4+3, which is 26; trimming drops the last space.
    qsizetype size = message.size() + 3;
    for (const auto& [key, value] : payload) {
        values.append(renderLogValue(value));
        size += key.size() + values.back().size() + 3;
    }
    QString line;
    line.reserve(size);
    line.append(message).append(QLatin1String(" | "));
    qsizetype i = 0;
    for (const auto& [key, value] : payload) {
        line.append(key).append(QLatin1Char('=')).append(values[i++]).append(QLatin1String("; "));
    }
    // Trims only the ends of the whole line, so spaces at the end of the message stay in front of
    // " | " when there is a payload.
    return std::move(line).trimmed();
}

void setLocalDevLogWriter(LocalDevLogWriter writer) {
    writerSlot() = std::move(writer);
}

void writeLocalDevLog(const LocalLogEntry& entry) {
    // An installed writer takes the place of the Qt output; the line never goes to both.
    if (writerSlot()) {
        writerSlot()(entry);
        return;
    }
    // Checked before the text is built, so a disabled category costs no string work.
    if (lcDevLog().isDebugEnabled()) {
        QString text = QLatin1Char('[') + entry.loggerName + QStringLiteral("] ") + entry.line;
        if (entry.error) {
            // Only the error's type is printed here. Its text and the stack trace reach an
            // installed writer through the entry.
            text += QStringLiteral(" (") + entry.error->type + QLatin1Char(')');
        }
        qCDebug(lcDevLog).noquote() << text;
    }
}

void setRemoteDevLogSink(RemoteDevLogSink sink) {
    remoteSinkSlot() = std::move(sink);
}

void devLog(const QString& message, const QString& tag, LogOptions options) {
    try {
        // The local entry has severity 0 at every level; options.level goes to the remote sink
        // alone.
        writeLocalDevLog(LocalLogEntry{formatDevLogLine(message, options.payload), tag, 0, options.error,
                                       options.stackTrace});
        if (options.sendRemote && remoteSinkSlot()) {
            // The sink gets the message and payload as the caller gave them, not the formatted
            // line.
            remoteSinkSlot()(options.level, message, options.error, tag, options.payload, options.stackTrace);
        }
    } catch (...) {
        // Logging never fails its caller.
    }
}

// Uses the default options, so debug messages are handed to the remote sink too.
void devDebug(const QString& message, const QString& tag) {
    devLog(message, tag);
}

void devInfo(const QString& message, const QString& tag, LogPayload payload) {
    devLog(message, tag, {.payload = std::move(payload), .level = LogLevel::info});
}

void devWarn(const QString& message, const QString& tag, std::optional<LogError> error, LogPayload payload) {
    devLog(message, tag, {.payload = std::move(payload), .error = std::move(error), .level = LogLevel::warn});
}

void devError(const QString& message, const QString& tag, std::optional<LogError> error, LogPayload payload,
              QString stackTrace) {
    // Designated initialisers must follow the order in which LogOptions declares its fields.
    devLog(message, tag,
           {.payload = std::move(payload),
            .error = std::move(error),
            .stackTrace = std::move(stackTrace),
            .level = LogLevel::error});
}

} // namespace velquin
