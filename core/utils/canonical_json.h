#pragma once

#include "core/utils/json.h"

#include <QString>

#include <string>

namespace velquin {

// The canonical text of a JSON value, so that two equal values always give the
// same bytes (and the same hash): compact, object members ordered by key
// compared in UTF-16 code units, arrays in their order, strings escaped as the
// standard encoder does (quotation mark, backslash and control characters
// only), integers in plain decimal, reals in their shortest round-trip form.
// Throws JsonTypeError for a value that has no JSON text: a string that is not
// UTF-8, a real that is not finite, binary data, nesting deeper than
// wire::kMaxNesting.
std::string canonicalJson(const Json& value);

// One string in that form, quotes included, written from UTF-16 so that an
// unpaired surrogate is kept as its \u escape (a UTF-8 value cannot hold it).
QString canonicalJsonString(const QString& text);

} // namespace velquin
