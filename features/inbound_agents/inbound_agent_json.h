#pragma once

// Readers shared by the receptionist, template and tool-server records. Two
// keys: the first wins unless it is absent or null. A value of another kind
// than the field's throws JsonTypeError; only numbers are coerced (to integers,
// truncated toward zero).

#include "core/utils/json.h"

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

} // namespace velquin::inbound_json
