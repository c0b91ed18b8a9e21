/*
 * Reads single values out of loosely typed JSON, converting whatever type arrives and falling back
 * to a default or to none. The readers that take two keys fetch their value through field, which
 * treats null as absent, and then branch on its JSON type. Integers go through numberAsInteger or
 * parseIntegerText, and texts through textForm, so the same input reads alike in each reader that
 * uses them. Nothing is stored between calls.
 */
#include "core/models/profile_json.h"

#include "core/utils/iso_date_time.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velquin {

namespace profile_json {

namespace {

std::optional<qint64> numberAsInteger(const Json& value) {
    // Unsigned values come first because is_number_integer is true for them as well. Without this
    // branch 9223372036854775808 would wrap to a negative number instead of giving none.
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        if (u > static_cast<quint64>(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return static_cast<qint64>(u);
    }
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        return truncatedInteger(value.get<double>());
    }
    return std::nullopt;
}

} // namespace

std::optional<qint64> truncatedInteger(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // Cuts toward zero before the range check: -2.7 gives -2. The lower bound itself is allowed,
    // because -2^63 is the smallest qint64.
    const double whole = std::trunc(value);
    // 2^63 is exact as a double; the cast is defined only below it.
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<qint64>(whole);
}

std::optional<QString> textForm(const Json& value) {
    // A discarded value is what a JSON parse that does not throw returns on failure.
    if (value.is_null() || value.is_discarded()) {
        return std::nullopt;
    }
    // Handled apart from the dump below, which would add quotes and escapes.
    if (value.is_string()) {
        return qstr(value.get<std::string>());
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    }
    // Numbers, arrays and objects become compact JSON, so an array [1, 2] reads as "[1,2]".
    return qstr(value.dump());
}

// Takes the sign, then the prefix, then digits to the very end. "-0x10" gives -16 and "+7" gives
// 7, while " 5", "12a" and "3.0" give none, as nothing is trimmed or skipped.
std::optional<qint64> parseIntegerText(const QString& text) {
    QStringView rest(text);
    bool negative = false;
    if (rest.startsWith(QLatin1Char('+')) || rest.startsWith(QLatin1Char('-'))) {
        negative = rest.front() == QLatin1Char('-');
        rest = rest.mid(1);
    }
    int base = 10;
    if (rest.startsWith(QLatin1String("0x")) || rest.startsWith(QLatin1String("0X"))) {
        base = 16;
        rest = rest.mid(2);
    }
    // Without this check a lone "-" or "0x" would read as 0.
    if (rest.isEmpty()) {
        return std::nullopt;
    }
    // Magnitudes up to 2^63, so the smallest integer reads too.
    const quint64 limit = static_cast<quint64>(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (const QChar c : rest) {
        int digit = -1;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digit = c.unicode() - '0';
        } else if (base == 16 && c >= QLatin1Char('a') && c <= QLatin1Char('f')) {
            digit = c.unicode() - 'a' + 10;
        } else if (base == 16 && c >= QLatin1Char('A') && c <= QLatin1Char('F')) {
            digit = c.unicode() - 'A' + 10;
        }
        // Tests for overflow before multiplying. For a positive decimal the limit is
        // 9223372036854775807: after 922337203685477580 a digit 7 still fits, but for 8 the
        // quotient is 922337203685477579, which is smaller, so the text is refused. The digit is
        // tested first, since casting -1 to unsigned would give a huge number.
        if (digit < 0 || magnitude > (limit - static_cast<quint64>(digit)) / static_cast<quint64>(base)) {
            return std::nullopt;
        }
        magnitude = magnitude * static_cast<quint64>(base) + static_cast<quint64>(digit);
    }
    if (negative) {
        // A magnitude of 2^63 has no positive qint64 to negate, so the smallest value is returned
        // directly.
        return magnitude == limit ? std::numeric_limits<qint64>::min() : -static_cast<qint64>(magnitude);
    }
    return static_cast<qint64>(magnitude);
}

const Json* field(const Json& map, const char* key, const char* snakeKey) {
    const Json* value = wire::find(map, key);
    // Only an absent or null first value leads to the second key. A value of an unusable type
    // under the first key stays chosen, and the caller then gives its default.
    if ((!value || value->is_null()) && snakeKey) {
        value = wire::find(map, snakeKey);
    }
    return value && !value->is_null() ? value : nullptr;
}

bool boolField(const Json& map, const char* key, const char* snakeKey, bool defaultValue) {
    const Json* value = field(map, key, snakeKey);
    if (!value) {
        return defaultValue;
    }
    if (value->is_boolean()) {
        return value->get<bool>();
    }
    if (value->is_number()) {
        return value->get<double>() != 0;
    }
    if (value->is_string()) {
        const QString text = qstr(value->get<std::string>()).toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes")) {
            return true;
        }
        if (text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no")) {
            return false;
        }
    }
    // Reached by arrays, objects and other texts, such as "on" or " true" with its space.
    return defaultValue;
}

qint64 intField(const Json& map, const char* key, const char* snakeKey, qint64 defaultValue) {
    const Json* value = field(map, key, snakeKey);
    if (!value) {
        return defaultValue;
    }
    if (value->is_number()) {
        return numberAsInteger(*value).value_or(defaultValue);
    }
    if (value->is_string()) {
        // A text must be a whole number: the JSON number 3.9 gives 3, but the text "3.9" gives the
        // default.
        return parseIntegerText(qstr(value->get<std::string>())).value_or(defaultValue);
    }
    return defaultValue;
}

QString stringField(const Json& map, const char* key, const char* snakeKey, const QString& defaultValue) {
    const Json* value = field(map, key, snakeKey);
    const std::optional<QString> text = value ? textForm(*value) : std::nullopt;
    // Only an empty text is replaced. One made of spaces is kept as it is.
    return text && !text->isEmpty() ? *text : defaultValue;
}

std::optional<QString> optionalStringField(const Json& map, const char* key) {
    const Json* value = field(map, key);
    std::optional<QString> text = value ? textForm(*value) : std::nullopt;
    return text && !text->isEmpty() ? text : std::nullopt;
}

double doubleField(const Json& map, const char* key, const char* snakeKey) {
    const Json* value = field(map, key, snakeKey);
    double number = 0;
    if (value && value->is_number()) {
        number = value->get<double>();
    } else if (value && value->is_string()) {
        bool ok = false;
        number = qstr(value->get<std::string>()).trimmed().toDouble(&ok);
        if (!ok) {
            return 0;
        }
    }
    // "NaN" and "inf" parse, but no price or amount is either.
    return std::isfinite(number) ? number : 0;
}

std::optional<QDateTime> dateTimeField(const Json& map, const char* key) {
    const std::optional<QString> text = wire::nonEmpty(wire::textAt(map, key));
    if (!text) {
        return std::nullopt;
    }
    const std::optional<IsoDateTime> parsed = parseIsoDateTime(*text);
    return parsed ? std::optional<QDateTime>(parsed->instant.toDateTime()) : std::nullopt;
}

std::map<QString, QString> stringMapField(const Json& value) {
    std::map<QString, QString> out;
    if (!value.is_object()) {
        return out;
    }
    for (const auto& [key, entry] : value.items()) {
        // Other types are dropped, not converted: {"a": "x", "b": "", "c": 3} keeps only "a".
        if (entry.is_string() && !entry.get_ref<const std::string&>().empty()) {
            out.emplace(qstr(key), qstr(entry.get<std::string>()));
        }
    }
    return out;
}

std::vector<VelquinCapability> capabilitiesField(const Json& map) {
    std::vector<VelquinCapability> out;
    const Json* list = wire::find(map, "preferred_capabilities");
    if (!list || !list->is_array()) {
        return out;
    }
    for (const Json& entry : *list) {
        // Unusable entries are skipped one by one, so a single unknown id does not cost the rest
        // of the list.
        if (!entry.is_string()) {
            continue;
        }
        const auto capability = velquin_capability::fromId(qstr(entry.get<std::string>()));
        // Searching the vector keeps the order of first appearance, which a set would lose.
        if (capability && std::find(out.begin(), out.end(), *capability) == out.end()) {
            out.push_back(*capability);
        }
    }
    return out;
}

std::optional<Json> jsonMap(const Json& value) {
    // JSON objects always have text keys.
    return value.is_object() ? std::optional<Json>(value) : std::nullopt;
}

} // namespace profile_json

std::vector<Json> profileJsonMapList(const Json& answer) {
    std::vector<Json> out;
    if (answer.is_array()) {
        for (const Json& entry : answer) {
            if (entry.is_object()) {
                out.push_back(entry);
            }
        }
    } else if (answer.is_object()) {
        // Scalar values are skipped, so {"n": 1} gives an empty list, while {"x": {"n": 1}} gives
        // one object with "group" set to "x".
        for (const auto& [key, entry] : answer.items()) {
            if (!entry.is_object()) {
                continue;
            }
            // Works on a copy, because the answer is const and the key may have to be added.
            Json object = entry;
            if (!object.contains("group")) {
                object["group"] = key;
            }
            out.push_back(std::move(object));
        }
    }
    return out;
}

} // namespace velquin
