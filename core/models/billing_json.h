#pragma once

// The strict readers and the writers of the billing records. A reader gives
// none for a value it does not accept; a writer sets a key only when its
// value is present, in an insertion-ordered object, so documents keep the
// key order their tables give.

#include "core/utils/iso_date_time.h"
#include "core/utils/json.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace velquin {

struct BillingJson {
    BillingJson() = delete;

    // An object (JSON objects always have text keys).
    static std::optional<Json> map(const Json& value);
    // A boolean, or a text whose lower-case form is exactly "true" or "false"
    // (not trimmed: " true" is none). Numbers are none.
    static std::optional<bool> boolean(const Json& value);
    // An integer; a finite real with no fraction that fits 64 bits; a text
    // that, trimmed, is in integer syntax ("12", "-3", "0x1f"; "12.0" is none).
    static std::optional<qint64> integer(const Json& value);
    // A text of at least one character, not trimmed.
    static std::optional<QString> string(const Json& value);
    // The non-empty texts of an array, in order; empty for anything else.
    static QStringList stringList(const Json& value);
    // The objects of an array, in order; empty for anything else.
    static std::vector<Json> mapList(const Json& value);

    static void put(OrderedJson& object, const char* key, const std::optional<QString>& value);
    static void put(OrderedJson& object, const char* key, const std::optional<qint64>& value);
    static void put(OrderedJson& object, const char* key, const std::optional<bool>& value);
    static void put(OrderedJson& object, const char* key, const std::optional<OrderedJson>& value);
    static void putDate(OrderedJson& object, const char* key, const std::optional<Instant>& value);
};

// ---- the billing enumerations, matched by their exact wire texts ----------

template <typename E> struct WireMember {
    E value;
    std::string_view wire;
    // The member's name in text forms ("BillingCadence.monthly").
    std::string_view member;
};

// Specialised per enumeration: its name and its members in order.
template <typename E> struct BillingEnum;

template <typename E>
concept BillingEnumeration = requires {
    BillingEnum<E>::name;
    BillingEnum<E>::members;
};

// The member whose wire text equals a non-empty JSON text exactly; else none.
template <BillingEnumeration E> std::optional<E> fromWire(const Json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const std::string& text = value.get_ref<const std::string&>();
    if (text.empty()) {
        return std::nullopt;
    }
    for (const auto& m : BillingEnum<E>::members) {
        if (m.wire == text) {
            return m.value;
        }
    }
    return std::nullopt;
}

template <BillingEnumeration E> QString wireName(E value) {
    for (const auto& m : BillingEnum<E>::members) {
        if (m.value == value) {
            return QString::fromLatin1(m.wire.data(), static_cast<qsizetype>(m.wire.size()));
        }
    }
    return QString();
}

template <BillingEnumeration E> QString toString(E value) {
    for (const auto& m : BillingEnum<E>::members) {
        if (m.value == value) {
            return QString::fromLatin1(BillingEnum<E>::name) + QLatin1Char('.') +
                   QString::fromLatin1(m.member.data(), static_cast<qsizetype>(m.member.size()));
        }
    }
    return QString();
}

template <BillingEnumeration E>
void putEnum(OrderedJson& object, const char* key, const std::optional<E>& value) {
    if (value) {
        object[key] = sstr(wireName(*value));
    }
}

// ---- field readers and writers of the billing records ------------------------

std::optional<Instant> parseBillingDateTime(const Json& value);

// The lenient reading of one key of a record, and the writing of nested
// records; shared by every billing record so each table reads the same way.
namespace billing_field {
inline Json at(const Json& map, const char* key) {
    return wire::valueAt(map, key);
}
inline std::optional<QString> text(const Json& map, const char* key) {
    return BillingJson::string(at(map, key));
}
inline std::optional<qint64> integer(const Json& map, const char* key) {
    return BillingJson::integer(at(map, key));
}
inline std::optional<bool> boolean(const Json& map, const char* key) {
    return BillingJson::boolean(at(map, key));
}
inline std::optional<Instant> date(const Json& map, const char* key) {
    return parseBillingDateTime(at(map, key));
}
template <BillingEnumeration E> std::optional<E> enumAt(const Json& map, const char* key) {
    return fromWire<E>(at(map, key));
}
template <typename R> std::optional<R> maybeRecord(const Json& value) {
    const auto map = BillingJson::map(value);
    return map ? std::optional<R>(R::fromJson(*map)) : std::nullopt;
}
template <typename R> void putRecord(OrderedJson& out, const char* key, const std::optional<R>& record) {
    if (record) {
        out[key] = record->toJson();
    }
}
} // namespace billing_field

// ---- billing date-times ------------------------------------------------------

// A text, trimmed and non-empty, in ISO-8601 form; else the older form "5 Mar
// 2024" (day, English month abbreviation in any case, four-digit year) as
// local midnight of a day that exists; anything else is none.
std::optional<Instant> parseBillingDateTime(const Json& value);
// The trimmed text is not ISO-8601 but reads in the older form.
bool isLegacyBillingDate(const QString& text);
// An older-form date rewritten as "2024-03-05"; any other text unchanged.
QString normalizeBillingDateString(const QString& text);
// UTC, microseconds only when there are any: "2024-05-01T12:00:00.5Z".
QString formatBillingDateTime(Instant instant);

// The link's host (trimmed, any case) is the hosted payment provider's
// domain (a build setting) or a subdomain of it; false for none.
bool isStripeUrl(const std::optional<QString>& link);

} // namespace velquin
