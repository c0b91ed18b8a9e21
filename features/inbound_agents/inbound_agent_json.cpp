/*
 * Reads typed values out of parsed JSON and writes text lists back. A lookup returns a pointer
 * into the caller's document, with absent and null both giving nullptr, and the readers take that
 * pointer plus a field name used in error messages. The pointers, including those in the returned
 * lists, are valid only while that document lives unchanged. Some readers throw on a value of the
 * wrong kind and others treat it as missing, so the choice of reader decides how strict a field
 * is.
 */
#include "features/inbound_agents/inbound_agent_json.h"

#include "core/utils/clock.h"

#include <cmath>
#include <limits>
#include <string>

namespace velquin::inbound_json {

namespace {

// Marked noreturn, so integer() can end on this call without returning a value.
[[noreturn]] void typeError(const char* what, const char* expected) {
    throw JsonTypeError(std::string(what) + " is not " + expected);
}

// A null key stands for an omitted second name. A value that is not an object is treated like an
// object without the key.
const Json* present(const Json& object, const char* key) {
    if (!key || !object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

} // namespace

// With {"a": null, "b": 1} the keys a and b give 1. A value of the wrong kind under the first key
// still wins, and the reader then deals with it.
const Json* pick(const Json& object, const char* first, const char* second) {
    if (const Json* v = present(object, first)) {
        return v;
    }
    return present(object, second);
}

QString text(const Json* value, const char* what) {
    return optText(value, what).value_or(QString());
}

std::optional<QString> optText(const Json* value, const char* what) {
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        typeError(what, "a text");
    }
    return qstr(value->get<std::string>());
}

qint64 integer(const Json* value, const char* what) {
    if (!value || value->is_null()) {
        return 0;
    }
    // is_number_integer() is also true for unsigned values, so those are sent to the branch below;
    // read as signed, one above the qint64 range would turn negative.
    if (value->is_number_integer() && !value->is_number_unsigned()) {
        return value->get<qint64>();
    }
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        // Compared while still unsigned, then capped, so the narrowing cast cannot overflow.
        return u > static_cast<std::uint64_t>(wire::kMaxInteger) ? wire::kMaxInteger : static_cast<qint64>(u);
    }
    if (value->is_number_float()) {
        const double d = std::trunc(value->get<double>());
        // NaN fails both range comparisons below and would reach the cast, which is undefined for
        // it.
        if (std::isnan(d)) {
            return 0;
        }
        // The bound lies a little under 2^63, about 9.223e18, so whatever passes both checks fits
        // the cast. Infinities are caught here as well.
        if (d >= 9.2e18) {
            return wire::kMaxInteger;
        }
        if (d <= -9.2e18) {
            return wire::kMinInteger;
        }
        return static_cast<qint64>(d);
    }
    typeError(what, "a number");
}

bool flag(const Json* value, const char* what) {
    return optFlag(value, what).value_or(false);
}

std::optional<bool> optFlag(const Json* value, const char* what) {
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        typeError(what, "a flag");
    }
    return value->get<bool>();
}

QStringList stringList(const Json* value, const char* what) {
    QStringList out;
    if (!value || !value->is_array()) {
        return out;
    }
    for (const Json& element : *value) {
        if (!element.is_string()) {
            typeError(what, "a list of texts");
        }
        out.append(qstr(element.get<std::string>()));
    }
    return out;
}

const Json* objOpt(const Json& object, const char* first, const char* second) {
    const Json* v = pick(object, first, second);
    return v && v->is_object() ? v : nullptr;
}

std::vector<const Json*> listObj(const Json& object, const char* first, const char* second) {
    std::vector<const Json*> out;
    const Json* v = pick(object, first, second);
    if (!v || !v->is_array()) {
        return out;
    }
    for (const Json& element : *v) {
        // Other elements are skipped, so [{}, 1, {}] gives two entries where strictObjList throws.
        if (element.is_object()) {
            out.push_back(&element);
        }
    }
    return out;
}

std::vector<const Json*> strictObjList(const Json* value, const char* what) {
    std::vector<const Json*> out;
    if (!value || value->is_null()) {
        return out;
    }
    if (!value->is_array()) {
        typeError(what, "a list");
    }
    for (const Json& element : *value) {
        if (!element.is_object()) {
            typeError(what, "a list of objects");
        }
        out.push_back(&element);
    }
    return out;
}

std::optional<QDateTime> optDateTime(const Json* value, const char* what) {
    if (!value) {
        return std::nullopt;
    }
    if (value->is_number_integer()) {
        const qint64 seconds = integer(value, what);
        // Beyond what QDateTime holds, the reading is refused rather than wrapped.
        constexpr qint64 kLimit = std::numeric_limits<qint64>::max() / 1000;
        // kLimit is 9223372036854775, so the multiplication by 1000 below stays within qint64 on
        // both sides of zero.
        if (seconds > kLimit || seconds < -kLimit) {
            typeError(what, "a time");
        }
        return QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::UTC);
    }
    if (value->is_string()) {
        const QString t = qstr(value->get<std::string>());
        // A text without an offset is taken as local time, unlike the integer form, which is UTC.
        QDateTime parsed = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!parsed.isValid()) {
            parsed = QDateTime::fromString(t, Qt::ISODate);
        }
        if (!parsed.isValid()) {
            throw JsonTypeError(std::string(what) + " is not an ISO-8601 time");
        }
        return parsed;
    }
    // Null, flags, lists and fractional numbers such as 1.5 end up here.
    return std::nullopt;
}

QDateTime dateTime(const Json* value, const char* what) {
    // A missing time takes the moment of reading, so two reads of the same record can differ.
    return optDateTime(value, what).value_or(Clock::instance().now());
}

OrderedJson textArray(const QStringList& items) {
    // Created as an array so that an empty list is written as [] and not as null.
    OrderedJson out = OrderedJson::array();
    for (const QString& item : items) {
        out.push_back(sstr(item));
    }
    return out;
}

} // namespace velquin::inbound_json
