#pragma once

// Readers shared by the receptionist, template and tool-server records. Two
// keys: the first wins unless it is absent or null. A value of another kind
// than the field's throws JsonTypeError; only numbers are coerced (to integers,
// truncated toward zero).

#include "core/utils/json.h"
#include "core/utils/wire_fields.h"

#include <QDateTime>
#include <QStringList>

#include <optional>
#include <vector>

namespace velquin::inbound_json {

// The value under first, else under second; nullptr when both are absent or null.
const Json* pick(const Json& object, const char* first, const char* second = nullptr);

QString text(const Json* value, const char* what);
qint64 integer(const Json* value, const char* what);
bool flag(const Json* value, const char* what);
std::optional<bool> optFlag(const Json* value, const char* what);
std::optional<QString> optText(const Json* value, const char* what);

// A list of texts; a non-list is empty, a non-text element throws.
QStringList stringList(const Json* value, const char* what);
// The picked value when it is an object, else nullptr (no fallback from a non-object).
const Json* objOpt(const Json& object, const char* first, const char* second = nullptr);
// The object elements of the picked list, in order; a non-list is empty.
std::vector<const Json*> listObj(const Json& object, const char* first, const char* second = nullptr);
// A nested list read strictly: absent or null is empty, a non-list or a
// non-object element throws.
std::vector<const Json*> strictObjList(const Json* value, const char* what);

// An integer is seconds since the epoch (UTC); a text is ISO-8601 (one that
// does not parse throws); anything else is the current local time.
QDateTime dateTime(const Json* value, const char* what);
// The same, but null for anything that is neither integer nor text.
std::optional<QDateTime> optDateTime(const Json* value, const char* what);

// The list as a JSON array, each element through fn.
template <typename T, typename F> OrderedJson arrayOf(const std::vector<T>& items, F fn) {
    OrderedJson out = OrderedJson::array();
    for (const T& item : items) {
        out.push_back(fn(item));
    }
    return out;
}
OrderedJson textArray(const QStringList& items);

// ---- field kinds (wire::field): read under the picked keys, named by the
// first; written only when set, unless the kind says always ----

namespace kind {

template <typename T> OrderedJson recordJson(const T& item) {
    if constexpr (requires { item.toOrderedJson(); }) {
        return item.toOrderedJson();
    } else {
        return item.toJson();
    }
}

template <typename T> void putRecords(OrderedJson& out, const char* key, const std::vector<T>& items) {
    if (!items.empty()) {
        out[key] = arrayOf(items, [](const T& item) { return recordJson(item); });
    }
}

// A text left out when empty.
struct Text {
    static void read(const Json& json, const wire::Keys& k, QString& v) {
        v = text(pick(json, k.first, k.second), k.first);
    }
    static void write(OrderedJson& out, const char* key, const QString& v) {
        if (!v.isEmpty()) {
            out[key] = sstr(v);
        }
    }
};

struct TextAlways : Text {
    static void write(OrderedJson& out, const char* key, const QString& v) { out[key] = sstr(v); }
};

// Absent or null is none; an empty text is not written.
struct OptText {
    static void read(const Json& json, const wire::Keys& k, std::optional<QString>& v) {
        v = optText(pick(json, k.first, k.second), k.first);
    }
    static void write(OrderedJson& out, const char* key, const std::optional<QString>& v) {
        if (v && !v->isEmpty()) {
            out[key] = sstr(*v);
        }
    }
};

// An integer; absent or null keeps the default. Written when positive.
struct Count {
    static void read(const Json& json, const wire::Keys& k, qint64& v) {
        if (const Json* value = pick(json, k.first, k.second)) {
            v = integer(value, k.first);
        }
    }
    static void write(OrderedJson& out, const char* key, qint64 v) {
        if (v > 0) {
            out[key] = v;
        }
    }
};

// Written only when true.
struct Flag {
    static void read(const Json& json, const wire::Keys& k, bool& v) {
        v = flag(pick(json, k.first, k.second), k.first);
    }
    static void write(OrderedJson& out, const char* key, bool v) {
        if (v) {
            out[key] = true;
        }
    }
};

struct FlagAlways : Flag {
    static void write(OrderedJson& out, const char* key, bool v) { out[key] = v; }
};

struct OptFlag {
    static void read(const Json& json, const wire::Keys& k, std::optional<bool>& v) {
        v = optFlag(pick(json, k.first, k.second), k.first);
    }
    static void write(OrderedJson& out, const char* key, const std::optional<bool>& v) {
        if (v) {
            out[key] = *v;
        }
    }
};

// Left out when empty.
struct Texts {
    static void read(const Json& json, const wire::Keys& k, QStringList& v) {
        v = stringList(pick(json, k.first, k.second), k.first);
    }
    static void write(OrderedJson& out, const char* key, const QStringList& v) {
        if (!v.isEmpty()) {
            out[key] = textArray(v);
        }
    }
};

// A list read strictly (strictObjList); left out when empty.
template <typename T> struct StrictRecords {
    static void read(const Json& json, const wire::Keys& k, std::vector<T>& v) {
        for (const Json* element : strictObjList(pick(json, k.first, k.second), k.first)) {
            v.push_back(T::fromJson(*element));
        }
    }
    static void write(OrderedJson& out, const char* key, const std::vector<T>& v) { putRecords(out, key, v); }
};

// A list read leniently (listObj); left out when empty.
template <typename T> struct Records {
    static void read(const Json& json, const wire::Keys& k, std::vector<T>& v) {
        for (const Json* element : listObj(json, k.first, k.second)) {
            v.push_back(T::fromJson(*element));
        }
    }
    static void write(OrderedJson& out, const char* key, const std::vector<T>& v) { putRecords(out, key, v); }
};

// A record when the picked value is an object (objOpt); written when set.
template <typename T> struct Record {
    static void read(const Json& json, const wire::Keys& k, std::optional<T>& v) {
        if (const Json* value = objOpt(json, k.first, k.second)) {
            v = T::fromJson(*value);
        }
    }
    static void write(OrderedJson& out, const char* key, const std::optional<T>& v) {
        if (v) {
            out[key] = recordJson(*v);
        }
    }
};

// Read only (see dateTime and optDateTime).
struct Time {
    static void read(const Json& json, const wire::Keys& k, QDateTime& v) {
        v = dateTime(pick(json, k.first, k.second), k.first);
    }
};

struct OptTime {
    static void read(const Json& json, const wire::Keys& k, std::optional<QDateTime>& v) {
        v = optDateTime(pick(json, k.first, k.second), k.first);
    }
};

} // namespace kind

} // namespace velquin::inbound_json
