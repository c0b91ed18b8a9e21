#pragma once

// The one way to read service and stored JSON. Two kinds of reader:
// - checks (text, textAt, integerAt, ...): the value when it has the kind
//   asked for, else nullopt, whatever the reason (absent, null, another kind);
//   the caller names its own failure;
// - field reads (optTextAt, optIntegerAt, ...): nullopt only when the key is
//   absent or null; a present value of another kind throws JsonTypeError.
// Integers are never reals: 3.0 and 1e3 are not integers. Defaults are named
// at the call: wire::optTextAt(o, "scope").value_or(QStringLiteral("full")).

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velquin {

using Json = nlohmann::json;
// For documents whose member order is fixed (request bodies, telemetry, stored records).
using OrderedJson = nlohmann::ordered_json;

// JSON text <-> Qt text.
inline QString qstr(const std::string& s) {
    return QString::fromStdString(s);
}
inline std::string sstr(const QString& s) {
    return s.toStdString();
}

// A JSON value of the wrong kind, or a required key missing: the whole record
// is unreadable.
class JsonTypeError : public std::runtime_error {
public:
    explicit JsonTypeError(const std::string& message) : std::runtime_error(message) {}
};

namespace wire {

// 2^53 - 1: the largest count, revision or amount the service sends.
constexpr qint64 kMaxSafeInteger = 9007199254740991LL;
constexpr qint64 kMinInteger = std::numeric_limits<qint64>::min();
constexpr qint64 kMaxInteger = std::numeric_limits<qint64>::max();

// Arrays and objects nested deeper than this in outside input are refused.
constexpr int kMaxNesting = 128;

// The one parse of outside JSON text (service answers, event data): the value,
// or a discarded value (is_discarded()) when the text is not JSON or nests
// deeper than kMaxNesting, so no later copy or destruction recurses too deep.
Json parse(std::string_view text);

// Whole-text match of a pattern (no implicit anchors, no trailing-newline slack).
bool fullMatch(QStringView pattern, const QString& text);

// The value at key, or nullptr when the object lacks it (or is no object).
const Json* find(const Json& object, const char* key);
// The value down a path of keys ({"exception", "values"}), or nullptr.
const Json* find(const Json& object, std::initializer_list<const char*> path);
bool has(const Json& object, const char* key);
// A copy of the value at key or down a path; null when it is not there.
Json valueAt(const Json& object, const char* key);
Json valueAt(const Json& object, std::initializer_list<const char*> path);

// ---- checks: nullopt unless the value has the kind asked for ----
// A JSON integer (never a real, even 3.0) within lo..hi.
std::optional<qint64> integer(const Json* value, qint64 lo, qint64 hi);
std::optional<qint64> integerAt(const Json& object, const char* key, qint64 lo, qint64 hi);
std::optional<QString> text(const Json* value);
std::optional<QString> textAt(const Json& object, const char* key);
std::optional<bool> boolean(const Json* value);
std::optional<bool> booleanAt(const Json& object, const char* key);
// An empty text reads as none: nonEmpty(textAt(o, "url")).
std::optional<QString> nonEmpty(std::optional<QString> text);

// An ISO-8601 date-time that names its zone ("Z" or an offset), as a UTC
// instant in microseconds since the epoch. A local time without zone is refused.
std::optional<qint64> utcMicros(const QString& text);
std::optional<QDateTime> utcDateTime(const QString& text);
std::optional<QDateTime> utcDateTimeAt(const Json& object, const char* key);
QDateTime fromMicros(qint64 micros);
// A date-time that only has to parse: with a zone as above, without one read
// as local time.
std::optional<QDateTime> dateTimeAt(const Json& object, const char* key);

// ---- field reads: absent or null is nullopt, another kind throws JsonTypeError ----
void requireObject(const Json& value, const char* what);
std::optional<QString> optTextAt(const Json& object, const char* key);
// A text that must be there.
QString requiredTextAt(const Json& object, const char* key);
// An integer within the 64-bit range (a real is refused).
std::optional<qint64> optIntegerAt(const Json& object, const char* key);
std::optional<bool> optBooleanAt(const Json& object, const char* key);
// A JSON list.
std::optional<Json> optListAt(const Json& object, const char* key);

} // namespace wire
} // namespace velquin
