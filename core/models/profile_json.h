#pragma once

// The forgiving field readers that the profile, numbers and billing records
// share. None of them fails: an unusable value gives the default or none.
// Where a second key is given it is read when the first one is absent or
// null (the billing catalogue passes "PackId", then "pack_id").

#include "core/models/velquin_capability.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace velquin {

namespace profile_json {

// The value under key, else under snakeKey; nullptr when neither holds one.
const Json* field(const Json& map, const char* key, const char* snakeKey = nullptr);

// A boolean as it is; a number is true unless 0; the texts "true", "1", "yes"
// and "false", "0", "no" in any letter case (not trimmed); else the default.
bool boolField(const Json& map, const char* key, const char* snakeKey = nullptr, bool defaultValue = false);
// A number's whole part (toward zero), or a text in integer syntax.
qint64 intField(const Json& map, const char* key, const char* snakeKey = nullptr, qint64 defaultValue = 0);
// The text form of any value but null (a number in decimal, a boolean as
// "true" or "false"); an empty text gives the default.
QString stringField(const Json& map, const char* key, const char* snakeKey = nullptr,
                    const QString& defaultValue = QString());
std::optional<QString> optionalStringField(const Json& map, const char* key);
// A finite number, or a text holding one; else 0.
double doubleField(const Json& map, const char* key, const char* snakeKey = nullptr);
// A non-empty text in ISO-8601 form, date or date-time.
std::optional<QDateTime> dateTimeField(const Json& map, const char* key);
// The entries of an object whose values are non-empty texts.
std::map<QString, QString> stringMapField(const Json& value);
// "preferred_capabilities": the known ids of an array, each once, in the
// order they first appear.
std::vector<VelquinCapability> capabilitiesField(const Json& map);
// An object as it is; anything else is none.
std::optional<Json> jsonMap(const Json& value);

// The text form stringField uses.
std::optional<QString> textForm(const Json& value);
// A text in integer syntax: decimal with an optional sign, or hexadecimal after "0x".
std::optional<qint64> parseIntegerText(const QString& text);
// A real number's whole part (toward zero) when it fits 64 bits; none for
// infinities, not-a-number and values beyond the range.
std::optional<qint64> truncatedInteger(double value);

} // namespace profile_json

// A list answer as its objects, or an object keyed by group as its object
// values, each given "group" = its key unless it has a "group" key already.
std::vector<Json> profileJsonMapList(const Json& answer);

} // namespace velquin
