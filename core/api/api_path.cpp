/*
 * Builds request paths by copying a pattern and putting one percent-encoded parameter in place of
 * each "{}". Slashes in the pattern survive as separators, while those inside a parameter become
 * %2F. A count mismatch throws std::logic_error and a parameter that encoding cannot protect
 * throws InvalidPathSegment, so no partly filled path is returned.
 */
#include "core/api/api_path.h"

#include <QUrl>

namespace velquin {

InvalidPathSegment::InvalidPathSegment(const QString& value)
    : std::invalid_argument("Invalid path segment: \"" + value.left(64).toStdString() + "\"") {}

QString encodePathSegment(const QString& value) {
    // Percent-encoding leaves dots as they are, so it could not neutralise "." or "..".
    if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String("..")) {
        throw InvalidPathSegment(value);
    }
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

namespace detail {

QString fillPath(QStringView pattern, std::initializer_list<QString> params) {
    QString out;
    out.reserve(pattern.size() + 32);
    auto it = params.begin();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('{') && i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('}')) {
            if (it == params.end()) {
                throw std::logic_error("apiPath: fewer parameters than placeholders");
            }
            out += encodePathSegment(*it++);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    if (it != params.end()) {
        throw std::logic_error("apiPath: more parameters than placeholders");
    }
    return out;
}

} // namespace detail
} // namespace velquin
