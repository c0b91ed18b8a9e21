/*
 * Parses JSON text into a simdjson tree and reads typed Qt values out of its objects. A lookup
 * goes from find to member and yields an element or nothing; a converter such as textOf then
 * checks the type and copies the value out. A missing key and a null both come back as nullopt,
 * while a wrong type mostly ends in typeError. Elements and readers point into the parser's
 * memory, so the FastJsonDocument must outlive them; the returned Qt and nlohmann values are
 * copies and may be kept.
 */
#include "core/jobs/fast_json_reader.h"

#include "core/utils/format_exception.h"

#include <algorithm>
#include <limits>

namespace velquin::jobs {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

QString qtext(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Only JSON integers pass: 3 gives 3, but 3.0 is parsed as a double and gives nullopt, as do texts
// and flags.
std::optional<qint64> integerValue(element v) {
    switch (v.type()) {
    case element_type::INT64:
        return v.get_int64().value_unsafe();
    case element_type::UINT64: {
        const quint64 u = v.get_uint64().value_unsafe();
        // Without this check 9223372036854775808, one above the qint64 maximum, would turn
        // negative in the cast.
        if (u > static_cast<quint64>(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return static_cast<qint64>(u);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

// The parser owns the tree that root_ points into. Holding it by unique_ptr keeps its address
// fixed when the document is moved, so elements already handed out stay valid.
FastJsonDocument::FastJsonDocument(std::string_view text)
    : parser_(std::make_unique<simdjson::dom::parser>()) {
    // Nesting past the limit is refused as the other reader refuses it.
    if (parser_->allocate(std::max<size_t>(text.size(), 64), wire::kMaxNesting) != simdjson::SUCCESS) {
        throw JsonTypeError("the answer is too large to read");
    }
    // simdjson reads a little past the end of its input, hence the padded copy. It may go at the
    // end of the constructor, because the parsed tree keeps its own copy of the strings.
    const simdjson::padded_string padded(text);
    if (const auto error = parser_->parse(padded).get(root_); error != simdjson::SUCCESS) {
        throw JsonTypeError(std::string("the answer is not JSON: ") + simdjson::error_message(error));
    }
}

// Copies the element and all below it by recursion, whose depth is bounded by the nesting limit
// set before parsing.
Json toJson(element value) {
    switch (value.type()) {
    case element_type::OBJECT: {
        Json out = Json::object();
        // A named copy: the range of a for loop over a temporary's member would dangle.
        const simdjson::dom::object members = value.get_object().value_unsafe();
        for (const auto field : members) {
            // Assignment lets a repeated key overwrite the earlier value, so the last one counts
            // here as it does in member.
            out[std::string(field.key)] = toJson(field.value);
        }
        return out;
    }
    case element_type::ARRAY: {
        Json out = Json::array();
        const simdjson::dom::array items = value.get_array().value_unsafe();
        for (const element item : items) {
            out.push_back(toJson(item));
        }
        return out;
    }
    case element_type::STRING:
        return Json(std::string(value.get_string().value_unsafe()));
    case element_type::INT64:
        return Json(value.get_int64().value_unsafe());
    case element_type::UINT64:
        return Json(value.get_uint64().value_unsafe());
    case element_type::DOUBLE:
        return Json(value.get_double().value_unsafe());
    case element_type::BOOL:
        return Json(value.get_bool().value_unsafe());
    case element_type::NULL_VALUE:
        return Json();
    }
    return Json();
}

// Keeps the what pointer without copying the text, so it must stay valid as long as the reader; a
// string literal does.
FastJsonReader::FastJsonReader(Value value, const char* what, Fallback fallback)
    : what_(what), fallback_(fallback) {
    if (value.get_object().get(object_) != simdjson::SUCCESS) {
        throw JsonTypeError(std::string(what) + " is not a JSON object");
    }
    // One scan up front saves work later: if no key starts with A to Z, find can skip its second
    // pass over the object for each missing key.
    if (fallback_ == Fallback::pascal) {
        for (const auto field : object_) {
            if (!field.key.empty() && field.key[0] >= 'A' && field.key[0] <= 'Z') {
                hasPascalKeys_ = true;
                break;
            }
        }
    }
}

// Scans the whole object without stopping at a match. For {"a":1,"a":null} the last value is null,
// so the result is nullopt, not 1.
std::optional<FastJsonReader::Value> FastJsonReader::member(std::string_view key) const {
    // Like the other reader: the last of repeated keys counts.
    std::optional<Value> found;
    for (const auto field : object_) {
        if (field.key == key) {
            found = field.value;
        }
    }
    if (found && found->is_null()) {
        return std::nullopt;
    }
    return found;
}

// A null under key counts as missing, so the pascalCase form is still tried after it.
std::optional<FastJsonReader::Value> FastJsonReader::find(const char* key) const {
    if (auto v = member(key)) {
        return v;
    }
    if (fallback_ == Fallback::snakeOnly || !hasPascalKeys_) {
        return std::nullopt;
    }
    return member(pascalCase(key));
}

// The named fallback replaces the pascalCase one and is tried whatever fallback_ says; a null
// pointer means there is no second key.
std::optional<FastJsonReader::Value> FastJsonReader::find(const char* key, const char* fallback) const {
    if (auto v = member(key)) {
        return v;
    }
    return fallback ? member(fallback) : std::nullopt;
}

// With what_ "job" and key "id" the message starts "job.id is not". Callers pass the main key,
// even when the value was found under its fallback.
void FastJsonReader::typeError(const char* key, const char* expected) const {
    throw JsonTypeError(std::string(what_) + "." + key + " is not " + expected);
}

std::optional<QString> FastJsonReader::textOf(const char* key, const std::optional<Value>& v) const {
    if (!v) {
        return std::nullopt;
    }
    std::string_view s;
    if (v->get_string().get(s) != simdjson::SUCCESS) {
        typeError(key, "a text");
    }
    return qtext(s);
}

// A present value that is fractional or above the qint64 range throws; it is not rounded or
// dropped.
std::optional<qint64> FastJsonReader::integerOf(const char* key, const std::optional<Value>& v) const {
    if (!v) {
        return std::nullopt;
    }
    const auto n = integerValue(*v);
    if (!n) {
        typeError(key, "an integer");
    }
    return n;
}

// Both bounds are included: with 1 and 10, the value 10 is returned, while 11 and the text "5"
// give nullopt.
std::optional<qint64> FastJsonReader::integerWithin(const char* key, qint64 lo, qint64 hi) const {
    const auto v = find(key);
    const auto n = v ? integerValue(*v) : std::nullopt;
    return n && *n >= lo && *n <= hi ? n : std::nullopt;
}

std::optional<bool> FastJsonReader::flagOf(const char* key, const std::optional<Value>& v) const {
    if (!v) {
        return std::nullopt;
    }
    bool b = false;
    if (v->get_bool().get(b) != simdjson::SUCCESS) {
        typeError(key, "a flag");
    }
    return b;
}

bool FastJsonReader::presentAndNotFalse(const char* key) const {
    const auto v = find(key);
    // 0, an empty text and an empty object all count as true. The is_bool test must come first,
    // since value_unsafe does not check the type.
    return v && !(v->is_bool() && !v->get_bool().value_unsafe());
}

// One element that is not a text, null included, rejects the whole list. An empty array gives an
// empty list, which differs from the nullopt of a missing key.
std::optional<QStringList> FastJsonReader::textsOf(const char* key, const std::optional<Value>& v) const {
    if (!v) {
        return std::nullopt;
    }
    simdjson::dom::array items;
    if (v->get_array().get(items) != simdjson::SUCCESS) {
        typeError(key, "a list of texts");
    }
    QStringList out;
    // simdjson caps the size it reports for very large arrays; here it only sizes the reservation,
    // so the loop still copies all items.
    out.reserve(static_cast<qsizetype>(items.size()));
    for (const Value item : items) {
        std::string_view s;
        if (item.get_string().get(s) != simdjson::SUCCESS) {
            typeError(key, "a list of texts");
        }
        out.append(qtext(s));
    }
    return out;
}

// A null member is not skipped as a null is in find: it goes through toJson to variableText like a
// number or a list.
std::optional<VariableMap> FastJsonReader::variablesOf(const char* key, const std::optional<Value>& v) const {
    if (!v) {
        return std::nullopt;
    }
    simdjson::dom::object members;
    if (v->get_object().get(members) != simdjson::SUCCESS) {
        typeError(key, "an object");
    }
    VariableMap out;
    for (const auto field : members) {
        std::string_view s;
        // The same texts as variableText gives: other values in their JSON form.
        out.insert(qtext(field.key), field.value.get_string().get(s) == simdjson::SUCCESS
                                         ? qtext(s)
                                         : variableText(toJson(field.value)));
    }
    return out;
}

std::optional<Json> FastJsonReader::objectJson(const char* key) const {
    const auto v = find(key);
    if (!v) {
        return std::nullopt;
    }
    if (!v->is_object()) {
        typeError(key, "an object");
    }
    return toJson(*v);
}

// Accepts whole seconds since the epoch or an ISO-8601 text. Other types give nullopt, whereas an
// unreadable text throws FormatException, not JsonTypeError.
std::optional<QDateTime> FastJsonReader::timeOf(const char* key, const std::optional<Value>& v) const {
    if (!v) {
        return std::nullopt;
    }
    const element_type type = v->type();
    if (type == element_type::INT64 || type == element_type::UINT64) {
        const auto s = integerValue(*v);
        // Dividing the limit by 1000 keeps the time within kMaxSafeInteger when counted in
        // milliseconds. 90 gives 00:01:30 UTC on 1 January 1970; a number out of range gives
        // nullopt.
        if (s && *s >= -wire::kMaxSafeInteger / 1000 && *s <= wire::kMaxSafeInteger / 1000) {
            return QDateTime::fromSecsSinceEpoch(*s, Qt::UTC);
        }
        return std::nullopt;
    }
    if (type == element_type::STRING) {
        if (auto t = parseIsoDateTime(qtext(v->get_string().value_unsafe()))) {
            return t;
        }
        throw FormatException(QStringLiteral("%1 is not an ISO-8601 date-time").arg(QLatin1String(key)));
    }
    return std::nullopt;
}

} // namespace velquin::jobs
