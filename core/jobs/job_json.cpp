/*
 * Turns members of a parsed JSON object into Qt values, and Qt texts and maps back into JSON. A
 * typed read first finds the member, by its key or a fallback, then passes the pointer to the
 * matching converter, where nullptr means missing and a wrong type ends in typeError. Time values
 * take their own path through strictTimeValue, which is also usable without a reader. The reader
 * holds no copy of the document, so pointers it returns point into the caller's JSON.
 */
#include "core/jobs/job_json.h"

#include "core/utils/clock.h"
#include "core/utils/format_exception.h"
#include "core/utils/json.h"

namespace velquin::jobs {

namespace {
// Folds null into absent, which is why a null under the first key still lets the fallback be
// tried.
const Json* nonNull(const Json* v) {
    return v && !v->is_null() ? v : nullptr;
}
} // namespace

// Must follow the same letter rule as the loop in JsonReader::find: "max_retries" gives
// "MaxRetries", and characters other than a to z stay as they are.
std::string pascalCase(const char* snake) {
    std::string out;
    bool upper = true;
    for (const char* p = snake; *p; ++p) {
        if (*p == '_') {
            upper = true;
            continue;
        }
        out += upper && *p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 'a' + 'A') : *p;
        upper = false;
    }
    return out;
}

// Keeps pointers to value and what, so both must outlive the reader.
JsonReader::JsonReader(const Json& value, const char* what, Fallback fallback)
    : object_(&value), what_(what), fallback_(fallback) {
    if (!value.is_object()) {
        throw JsonTypeError(std::string(what) + " is not a JSON object");
    }
    // Members are sorted by key, so upper-camel keys, if any, start at "A":
    // without one, no fallback lookup can succeed and all are skipped.
    if (fallback_ == Fallback::pascal) {
        const auto& members = value.get_ref<const Json::object_t&>();
        const auto first = members.lower_bound("A");
        // Upper-case letters sort before '_' and lower case. With just "follow_up" present,
        // lower_bound lands on 'f', which is past 'Z', so the flag stays false.
        hasPascalKeys_ = first != members.end() && first->first[0] <= 'Z';
    }
}

const Json* JsonReader::find(const char* key) const {
    if (const Json* v = nonNull(wire::find(*object_, key))) {
        return v;
    }
    if (fallback_ == Fallback::snakeOnly || !hasPascalKeys_) {
        return nullptr;
    }
    // Built on the stack: a record reads every key, most of them absent.
    char pascal[64];
    size_t n = 0;
    bool upper = true;
    for (const char* p = key; *p && n + 1 < sizeof pascal; ++p) {
        if (*p == '_') {
            upper = true;
            continue;
        }
        pascal[n++] = upper && *p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 'a' + 'A') : *p;
        upper = false;
    }
    pascal[n] = '\0';
    return nonNull(wire::find(*object_, pascal));
}

// Here the caller names the fallback, so the reader's mode plays no part and nullptr means no
// second lookup.
const Json* JsonReader::find(const char* key, const char* fallback) const {
    if (const Json* v = nonNull(wire::find(*object_, key))) {
        return v;
    }
    return fallback ? nonNull(wire::find(*object_, fallback)) : nullptr;
}

// Does not return, so converters may use their value right after the check. The key is the one
// asked for, not the fallback that matched.
void JsonReader::typeError(const char* key, const char* expected) const {
    throw JsonTypeError(std::string(what_) + "." + key + " is not " + expected);
}

std::optional<QString> JsonReader::textOf(const char* key, const Json* v) const {
    if (!v) {
        return std::nullopt;
    }
    auto t = wire::text(v);
    if (!t) {
        typeError(key, "a text");
    }
    return t;
}

std::optional<qint64> JsonReader::integerOf(const char* key, const Json* v) const {
    if (!v) {
        return std::nullopt;
    }
    // An integer outside these bounds is refused like a wrong type, unlike integerWithin, which
    // gives nothing.
    auto n = wire::integer(v, wire::kMinInteger, wire::kMaxInteger);
    if (!n) {
        typeError(key, "an integer");
    }
    return n;
}

std::optional<double> JsonReader::numberOf(const char* key, const Json* v) const {
    if (!v) {
        return std::nullopt;
    }
    // Accepts integers as well as reals, so 3 reads as 3.0.
    if (!v->is_number()) {
        typeError(key, "a number");
    }
    return v->get<double>();
}

std::optional<bool> JsonReader::flagOf(const char* key, const Json* v) const {
    if (!v) {
        return std::nullopt;
    }
    auto b = wire::boolean(v);
    if (!b) {
        typeError(key, "a flag");
    }
    return b;
}

std::optional<QStringList> JsonReader::textsOf(const char* key, const Json* v) const {
    if (!v) {
        return std::nullopt;
    }
    if (!v->is_array()) {
        typeError(key, "a list of texts");
    }
    // An empty array gives a set but empty list, distinct from the nullopt of a missing key.
    QStringList out;
    out.reserve(static_cast<qsizetype>(v->size()));
    for (const Json& item : *v) {
        auto t = wire::text(&item);
        if (!t) {
            typeError(key, "a list of texts");
        }
        out.append(*t);
    }
    return out;
}

std::optional<VariableMap> JsonReader::variablesOf(const char* key, const Json* v) const {
    if (!v) {
        return std::nullopt;
    }
    if (!v->is_object()) {
        typeError(key, "an object");
    }
    VariableMap out;
    for (auto it = v->begin(); it != v->end(); ++it) {
        out.insert(qstr(it.key()), variableText(it.value()));
    }
    return out;
}

const Json* JsonReader::objectOf(const char* key, const Json* v) const {
    if (v && !v->is_object()) {
        typeError(key, "an object");
    }
    return v;
}

const Json* JsonReader::arrayOf(const char* key, const Json* v) const {
    if (v && !v->is_array()) {
        typeError(key, "a list");
    }
    return v;
}

// Passes the key alone, so a FormatException message carries no record name.
std::optional<QDateTime> JsonReader::timeOf(const char* key, const Json* v) const {
    return v ? strictTimeValue(*v, key) : std::nullopt;
}

QString variableText(const Json& value) {
    // Strings are taken without quotes; dump() would turn t into "t" with the quotes included.
    if (value.is_string()) {
        return qstr(value.get<std::string>());
    }
    return qstr(value.dump());
}

std::optional<QDateTime> parseIsoDateTime(const QString& text) {
    if (auto utc = wire::utcDateTime(text)) {
        return utc;
    }
    // No zone: a local date-time ("2026-01-15T12:00:00", optionally with a fraction).
    if (wire::fullMatch(u"\\d{4}-\\d{2}-\\d{2}[Tt ]\\d{2}:\\d{2}(:\\d{2}([.,]\\d{1,9})?)?", text)) {
        // Brings the accepted variants to the one form Qt parses: 'T' at index 10 and a dot before
        // the fraction.
        QString normal = text;
        normal[10] = QLatin1Char('T');
        normal.replace(QLatin1Char(','), QLatin1Char('.'));
        const qsizetype dot = normal.indexOf(QLatin1Char('.'));
        // Keeps three fraction digits: with ".123456" the dot is at 19 and the size 26, so the
        // text is cut to 23 characters, ending in ".123".
        if (dot > 0 && normal.size() - dot > 4) {
            normal.truncate(dot + 4);
        }
        const QDateTime local = QDateTime::fromString(normal, Qt::ISODateWithMs);
        // The pattern checks digits, not the calendar: month 13 matches it and is rejected here.
        if (local.isValid()) {
            return local.toLocalTime();
        }
    }
    return std::nullopt;
}

std::optional<QDateTime> strictTimeValue(const Json& value, const char* what) {
    if (value.is_number_integer()) {
        // The bounds are divided by 1000 so that the same instant in milliseconds stays within the
        // safe integer range. Seconds beyond them count as missing, not as an error.
        if (auto s = wire::integer(&value, -wire::kMaxSafeInteger / 1000, wire::kMaxSafeInteger / 1000)) {
            return QDateTime::fromSecsSinceEpoch(*s, Qt::UTC);
        }
        return std::nullopt;
    }
    if (value.is_string()) {
        if (auto t = parseIsoDateTime(qstr(value.get<std::string>()))) {
            return t;
        }
        throw FormatException(QStringLiteral("%1 is not an ISO-8601 date-time").arg(QLatin1String(what)));
    }
    return std::nullopt;
}

QDateTime nowLocal() {
    return Clock::instance().now().toLocalTime();
}

qint64 unixSeconds(const QDateTime& time) {
    // Integer division cuts toward zero: 1999 ms gives 1 and -1500 ms gives -1.
    return time.toMSecsSinceEpoch() / 1000;
}

OrderedJson textList(const QStringList& texts) {
    // Starting from array() makes an empty list serialise as [] instead of null.
    OrderedJson list = OrderedJson::array();
    for (const QString& t : texts) {
        list.push_back(sstr(t));
    }
    return list;
}

OrderedJson textMap(const VariableMap& map) {
    OrderedJson out = OrderedJson::object();
    // QMap iterates in ascending key order, so equal maps write equal text.
    for (auto it = map.begin(); it != map.end(); ++it) {
        out[sstr(it.key())] = sstr(it.value());
    }
    return out;
}

} // namespace velquin::jobs
