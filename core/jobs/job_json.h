#pragma once

// Readers and writers shared by the job and template models. Readers are
// strict: a present value of the wrong type throws JsonTypeError and with it
// the whole record; absent and null values are "missing". Writers build
// ordered_json so that a body keeps its documented key order.

#include "core/utils/json.h"
#include "core/utils/wire_fields.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace velquin::jobs {

using VariableMap = QMap<QString, QString>;

// Reads the members of one JSON object. Each key is looked up as given; when
// that value is absent or null, a fallback key is tried: the upper-camel form
// of the key (pascal mode, "follow_up" -> "FollowUp"), the explicit one passed
// to the call, or none (snakeOnly mode, or an explicit nullptr).
class JsonReader {
public:
    enum class Fallback { pascal, snakeOnly };

    // Throws JsonTypeError when value is not an object.
    JsonReader(const Json& value, const char* what, Fallback fallback = Fallback::pascal);

    const Json& json() const { return *object_; }

    // The non-null value under key or its fallback, else nullptr.
    const Json* find(const char* key) const;
    const Json* find(const char* key, const char* fallback) const;

    std::optional<QString> text(const char* key) const { return textOf(key, find(key)); }
    std::optional<QString> text(const char* key, const char* fb) const { return textOf(key, find(key, fb)); }
    // A JSON integer; a real (also 3.0) is a type error.
    std::optional<qint64> integer(const char* key) const { return integerOf(key, find(key)); }
    std::optional<qint64> integer(const char* key, const char* fb) const {
        return integerOf(key, find(key, fb));
    }
    // An integer within lo..hi, else nothing (never a type error).
    std::optional<qint64> integerWithin(const char* key, qint64 lo, qint64 hi) const {
        return wire::integer(find(key), lo, hi);
    }
    std::optional<double> number(const char* key) const { return numberOf(key, find(key)); }
    // A present value other than false.
    bool presentAndNotFalse(const char* key) const {
        const Json* v = find(key);
        return v && !(v->is_boolean() && !v->get<bool>());
    }
    // A copy of the object at key; another type throws.
    std::optional<Json> objectJson(const char* key) const {
        const Json* v = object(key);
        return v ? std::optional<Json>(*v) : std::nullopt;
    }
    std::optional<bool> flag(const char* key) const { return flagOf(key, find(key)); }
    std::optional<bool> flag(const char* key, const char* fb) const { return flagOf(key, find(key, fb)); }
    std::optional<QStringList> texts(const char* key) const { return textsOf(key, find(key)); }
    std::optional<QStringList> texts(const char* key, const char* fb) const {
        return textsOf(key, find(key, fb));
    }
    // An object whose values become texts (5 -> "5", null -> "null").
    std::optional<VariableMap> variables(const char* key) const { return variablesOf(key, find(key)); }
    std::optional<VariableMap> variables(const char* key, const char* fb) const {
        return variablesOf(key, find(key, fb));
    }
    // The object at key, or nullptr; another type throws.
    const Json* object(const char* key) const { return objectOf(key, find(key)); }
    const Json* object(const char* key, const char* fb) const { return objectOf(key, find(key, fb)); }
    // The array at key, or nullptr; another type throws.
    const Json* array(const char* key) const { return arrayOf(key, find(key)); }
    const Json* array(const char* key, const char* fb) const { return arrayOf(key, find(key, fb)); }

    // An integer is Unix seconds (UTC); a text is ISO-8601 and throws
    // FormatException when it is not one; any other value is missing.
    std::optional<QDateTime> time(const char* key) const { return timeOf(key, find(key)); }
    std::optional<QDateTime> time(const char* key, const char* fb) const {
        return timeOf(key, find(key, fb));
    }

    // A record read by read(const Json&) from the object at key.
    template <typename F> auto record(const char* key, F read) const { return recordOf(object(key), read); }
    template <typename F> auto record(const char* key, const char* fb, F read) const {
        return recordOf(object(key, fb), read);
    }
    // A list of records: every item must be an object.
    template <typename F> auto records(const char* key, F read) const {
        return recordsOf(key, array(key), read);
    }
    template <typename F> auto records(const char* key, const char* fb, F read) const {
        return recordsOf(key, array(key, fb), read);
    }

    [[noreturn]] void typeError(const char* key, const char* expected) const;

private:
    std::optional<QString> textOf(const char* key, const Json* v) const;
    std::optional<qint64> integerOf(const char* key, const Json* v) const;
    std::optional<double> numberOf(const char* key, const Json* v) const;
    std::optional<bool> flagOf(const char* key, const Json* v) const;
    std::optional<QStringList> textsOf(const char* key, const Json* v) const;
    std::optional<VariableMap> variablesOf(const char* key, const Json* v) const;
    const Json* objectOf(const char* key, const Json* v) const;
    const Json* arrayOf(const char* key, const Json* v) const;
    std::optional<QDateTime> timeOf(const char* key, const Json* v) const;

    template <typename F> static auto recordOf(const Json* v, F read) -> std::optional<decltype(read(*v))> {
        if (!v) {
            return std::nullopt;
        }
        return read(*v);
    }
    template <typename F>
    auto recordsOf(const char* key, const Json* v, F read) const
        -> std::optional<std::vector<decltype(read(std::declval<const Json&>()))>> {
        if (!v) {
            return std::nullopt;
        }
        std::vector<decltype(read(std::declval<const Json&>()))> out;
        out.reserve(v->size());
        for (const Json& item : *v) {
            if (!item.is_object()) {
                typeError(key, "a list of objects");
            }
            out.push_back(read(item));
        }
        return out;
    }

    const Json* object_;
    const char* what_;
    Fallback fallback_;
    bool hasPascalKeys_ = false;
};

// "follow_up" -> "FollowUp".
std::string pascalCase(const char* snake);

// The text form of a variable value: texts as they are, other values as JSON.
QString variableText(const Json& value);

// An ISO-8601 date-time: with a zone as that instant in UTC, without one as
// local time. nullopt when the text is not one.
std::optional<QDateTime> parseIsoDateTime(const QString& text);
// Integer Unix seconds, or an ISO-8601 text (FormatException when it is not
// one); any other value gives nullopt. For readers outside JsonReader.
std::optional<QDateTime> strictTimeValue(const Json& value, const char* what);
// The current local time (of the process clock).
QDateTime nowLocal();
// The time, or the current local time when there is none (read only then: it is not cheap).
inline QDateTime orNow(const std::optional<QDateTime>& time) {
    return time ? *time : nowLocal();
}
// Whole Unix seconds, the fraction dropped.
qint64 unixSeconds(const QDateTime& time);

// ---- writers ----
OrderedJson textList(const QStringList& texts);
OrderedJson textMap(const VariableMap& map);
inline void putIfSet(OrderedJson& out, const char* key, const std::optional<QString>& value) {
    if (value) {
        out[key] = sstr(*value);
    }
}
inline void putIfNonEmpty(OrderedJson& out, const char* key, const std::optional<QString>& value) {
    if (value && !value->isEmpty()) {
        out[key] = sstr(*value);
    }
}
inline void putIfSet(OrderedJson& out, const char* key, const std::optional<qint64>& value) {
    if (value) {
        out[key] = *value;
    }
}
inline void putIfTrue(OrderedJson& out, const char* key, bool value) {
    if (value) {
        out[key] = true;
    }
}
inline void putIfNonEmpty(OrderedJson& out, const char* key, const std::optional<QStringList>& value) {
    if (value && !value->isEmpty()) {
        out[key] = textList(*value);
    }
}
inline void putIfNonEmpty(OrderedJson& out, const char* key, const std::optional<VariableMap>& value) {
    if (value && !value->isEmpty()) {
        out[key] = textMap(*value);
    }
}
template <typename T>
void putRecordsIfNonEmpty(OrderedJson& out, const char* key, const std::optional<std::vector<T>>& items) {
    if (items && !items->empty()) {
        OrderedJson list = OrderedJson::array();
        for (const T& item : *items) {
            list.push_back(item.toJson());
        }
        out[key] = std::move(list);
    }
}
template <typename T> void putRecordIfSet(OrderedJson& out, const char* key, const std::optional<T>& record) {
    if (record) {
        out[key] = record->toJson();
    }
}

// ---- field kinds (wire::field) read through a JsonReader: under the first
// key, else the second (the reader's own fallback when there is none) ----

namespace kind {

struct Reading {
    using Source = JsonReader;
};

// Absent or null is none; written when set.
struct Text : Reading {
    static void read(const JsonReader& r, const wire::Keys& k, std::optional<QString>& v) {
        v = k.second ? r.text(k.first, k.second) : r.text(k.first);
    }
    static void write(OrderedJson& out, const char* key, const std::optional<QString>& v) {
        putIfSet(out, key, v);
    }
};

// Absent or null is empty; always written.
struct TextAlways : Reading {
    static void read(const JsonReader& r, const wire::Keys& k, QString& v) {
        v = (k.second ? r.text(k.first, k.second) : r.text(k.first)).value_or(QString());
    }
    static void write(OrderedJson& out, const char* key, const QString& v) { out[key] = sstr(v); }
};

// Written when set and not empty.
struct NonEmptyText : Text {
    static void write(OrderedJson& out, const char* key, const std::optional<QString>& v) {
        putIfNonEmpty(out, key, v);
    }
};

struct Integer : Reading {
    static void read(const JsonReader& r, const wire::Keys& k, std::optional<qint64>& v) {
        v = k.second ? r.integer(k.first, k.second) : r.integer(k.first);
    }
    static void write(OrderedJson& out, const char* key, const std::optional<qint64>& v) {
        putIfSet(out, key, v);
    }
};

// Written only when positive.
struct PositiveInteger : Integer {
    static void write(OrderedJson& out, const char* key, const std::optional<qint64>& v) {
        if (v && *v > 0) {
            out[key] = *v;
        }
    }
};

// Absent or null is false; written only when true.
struct Flag : Reading {
    static void read(const JsonReader& r, const wire::Keys& k, bool& v) {
        v = (k.second ? r.flag(k.first, k.second) : r.flag(k.first)).value_or(false);
    }
    static void write(OrderedJson& out, const char* key, bool v) { putIfTrue(out, key, v); }
};

// Written when set.
struct OptFlag : Reading {
    static void read(const JsonReader& r, const wire::Keys& k, std::optional<bool>& v) {
        v = k.second ? r.flag(k.first, k.second) : r.flag(k.first);
    }
    static void write(OrderedJson& out, const char* key, const std::optional<bool>& v) {
        if (v) {
            out[key] = *v;
        }
    }
};

// Written when set and not empty.
struct Texts : Reading {
    static void read(const JsonReader& r, const wire::Keys& k, std::optional<QStringList>& v) {
        v = k.second ? r.texts(k.first, k.second) : r.texts(k.first);
    }
    static void write(OrderedJson& out, const char* key, const std::optional<QStringList>& v) {
        putIfNonEmpty(out, key, v);
    }
};

struct Variables : Reading {
    static void read(const JsonReader& r, const wire::Keys& k, std::optional<VariableMap>& v) {
        v = k.second ? r.variables(k.first, k.second) : r.variables(k.first);
    }
    static void write(OrderedJson& out, const char* key, const std::optional<VariableMap>& v) {
        putIfNonEmpty(out, key, v);
    }
};

// Every item an object; written when set and not empty.
template <typename T> struct Records : Reading {
    static void read(const JsonReader& r, const wire::Keys& k, std::optional<std::vector<T>>& v) {
        v = k.second ? r.records(k.first, k.second, T::fromJson) : r.records(k.first, T::fromJson);
    }
    static void write(OrderedJson& out, const char* key, const std::optional<std::vector<T>>& v) {
        putRecordsIfNonEmpty(out, key, v);
    }
};

template <typename T> struct Record : Reading {
    static void read(const JsonReader& r, const wire::Keys& k, std::optional<T>& v) {
        v = k.second ? r.record(k.first, k.second, T::fromJson) : r.record(k.first, T::fromJson);
    }
    static void write(OrderedJson& out, const char* key, const std::optional<T>& v) {
        putRecordIfSet(out, key, v);
    }
};

// Read only (see JsonReader::time).
struct Time : Reading {
    static void read(const JsonReader& r, const wire::Keys& k, std::optional<QDateTime>& v) {
        v = k.second ? r.time(k.first, k.second) : r.time(k.first);
    }
};

// Read only; none is the moment of reading.
struct TimeOrNow : Reading {
    static void read(const JsonReader& r, const wire::Keys& k, QDateTime& v) {
        v = orNow(k.second ? r.time(k.first, k.second) : r.time(k.first));
    }
};

// Read under its key alone, never a fallback.
template <typename T> struct RecordUnderKey : Record<T> {
    static void read(const JsonReader& r, const wire::Keys& k, std::optional<T>& v) {
        v = r.record(k.first, nullptr, T::fromJson);
    }
};

} // namespace kind

} // namespace velquin::jobs
