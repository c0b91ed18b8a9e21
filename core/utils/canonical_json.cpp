/*
 * Writes JSON text with a single form for each value. `canonicalJson` starts `write` at depth 0,
 * which recurses through objects and arrays and appends to one string; keys and texts are checked
 * as UTF-8 on the way, and a throw leaves the caller with no partial text. `canonicalJsonString`
 * is a second writer that works on UTF-16, so its escapes must stay the same as those of
 * `writeString`.
 */
#include "core/utils/canonical_json.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace velquin {

namespace {

// Strict conversion: an ill-formed sequence (also an encoded surrogate or an
// overlong form) is refused rather than replaced.
std::u16string utf16Of(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // The first call has no buffer and only measures, so an overflow status is the expected result
    // and is cleared before the second call. The length counts UTF-16 units: the 2 bytes of U+00E9
    // give 1, the 4 bytes of U+1F600 give 2.
    u_strFromUTF8(nullptr, 0, &length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        throw JsonTypeError("a JSON text is not UTF-8");
    }
    std::u16string out(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), length, &length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status)) {
        throw JsonTypeError("a JSON text is not UTF-8");
    }
    return out;
}

void writeString(std::string& out, std::string_view text) {
    // Validates as a side effect; the bytes are then copied as they are.
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw JsonTypeError("a JSON text is too long");
    }
    utf16Of(text);
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        // Unsigned, because with a signed char the bytes from 0x80 up would be negative and land
        // in the control character branch. As unsigned values they match no case and are copied,
        // which keeps multi-byte characters whole.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out.push_back(hex[byte >> 4]);
                out.push_back(hex[byte & 0x0f]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

void write(std::string& out, const Json& value, int depth) {
    switch (value.type()) {
    case Json::value_t::object: {
        // The outermost container has depth 0, so exactly `kMaxNesting` containers may nest;
        // scalars inside the innermost one do not count. The limit also bounds the recursion.
        if (depth >= wire::kMaxNesting) {
            throw JsonTypeError("a JSON value nests too deep");
        }
        // Each sort key is paired with a pointer to the original UTF-8 key, which is what gets
        // written. Sorting by the UTF-8 bytes would differ: U+1F600 starts with F0 and U+E000 with
        // EE, but in UTF-16 D83D comes before E000.
        std::vector<std::pair<std::u16string, const std::string*>> keys;
        keys.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it) {
            keys.emplace_back(utf16Of(it.key()), &it.key());
        }
        // u16string compares char16_t values: code unit order.
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        out.push_back('{');
        bool first = true;
        for (const auto& [sortKey, key] : keys) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            writeString(out, *key);
            out.push_back(':');
            write(out, value.at(*key), depth + 1);
        }
        out.push_back('}');
        return;
    }
    case Json::value_t::array: {
        if (depth >= wire::kMaxNesting) {
            throw JsonTypeError("a JSON value nests too deep");
        }
        out.push_back('[');
        bool first = true;
        for (const Json& item : value) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            write(out, item, depth + 1);
        }
        out.push_back(']');
        return;
    }
    case Json::value_t::string:
        writeString(out, value.get_ref<const std::string&>());
        return;
    case Json::value_t::number_float:
        // Must come before the dump, which writes null for infinity and NaN instead of failing.
        if (!std::isfinite(value.get<double>())) {
            throw JsonTypeError("a JSON number is not finite");
        }
        // The library's shortest form that reads back as the same double.
        out += value.dump();
        return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::boolean:
    case Json::value_t::null:
        out += value.dump();
        return;
    // Both leave the switch and reach the throw below.
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    throw JsonTypeError("a value has no JSON text");
}

} // namespace

std::string canonicalJson(const Json& value) {
    std::string out;
    write(out, value, 0);
    return out;
}

} // namespace velquin

namespace velquin {

QString canonicalJsonString(const QString& text) {
    static constexpr char16_t hex[] = u"0123456789abcdef";
    const auto escaped = [](char16_t unit) {
        return QStringLiteral("\\u") + QChar(hex[(unit >> 12) & 0xF]) + QChar(hex[(unit >> 8) & 0xF]) +
               QChar(hex[(unit >> 4) & 0xF]) + QChar(hex[unit & 0xF]);
    };
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // Pairs are tested first, since each half alone would match the surrogate branch below and
        // be escaped. The second append moves `i` past the low half; a high half at the end of the
        // text has no partner and is escaped.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += text.at(i);
            out += text.at(++i);
        } else if (QChar::isSurrogate(unit)) {
            out += escaped(unit);
        } else if (unit == u'"') {
            out += QStringLiteral("\\\"");
        } else if (unit == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (unit == u'\b') {
            out += QStringLiteral("\\b");
        } else if (unit == u'\t') {
            out += QStringLiteral("\\t");
        } else if (unit == u'\n') {
            out += QStringLiteral("\\n");
        } else if (unit == u'\f') {
            out += QStringLiteral("\\f");
        } else if (unit == u'\r') {
            out += QStringLiteral("\\r");
        } else if (unit < 0x20) {
            out += escaped(unit);
        } else {
            out += QChar(unit);
        }
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace velquin
