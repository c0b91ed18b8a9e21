#pragma once

#include "core/api/http_types.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace velquin::wire {

// 2^53 - 1: the largest count, revision or amount the service sends.
constexpr qint64 kMaxSafeInteger = 9007199254740991LL;

// Whole-text match of a pattern (no implicit anchors, no trailing-newline slack).
bool fullMatch(QStringView pattern, const QString& text);

// The value at key, or nullptr when the object lacks it (or is no object).
const Json* find(const Json& object, const char* key);
bool has(const Json& object, const char* key);

// A JSON integer (never a real, even 3.0) within lo..hi.
std::optional<qint64> integer(const Json* value, qint64 lo, qint64 hi);
std::optional<qint64> integerAt(const Json& object, const char* key, qint64 lo, qint64 hi);
// A JSON text.
std::optional<QString> text(const Json* value);
std::optional<QString> textAt(const Json& object, const char* key);
std::optional<bool> boolean(const Json* value);
std::optional<bool> booleanAt(const Json& object, const char* key);

// An ISO-8601 date-time that names its zone ("Z" or an offset), as a UTC
// instant in microseconds since the epoch. A local time without zone is refused.
std::optional<qint64> utcMicros(const QString& text);
std::optional<QDateTime> utcDateTime(const QString& text);
std::optional<QDateTime> utcDateTimeAt(const Json& object, const char* key);
QDateTime fromMicros(qint64 micros);
// A date-time that only has to parse: with a zone as above, without one read
// as local time.
std::optional<QDateTime> dateTimeAt(const Json& object, const char* key);

// The one value of a response header; nullopt when missing. A header sent
// more than once is refused with a FormatException carrying message.
std::optional<QString> singleHeader(const http::Headers& headers, const QString& name,
                                    const QString& message);

} // namespace velquin::wire
