#pragma once

#include <QString>
#include <QStringView>

#include <stdexcept>

namespace velquin {

// Thrown when a path parameter would not stay one path segment.
class InvalidPathSegment : public std::invalid_argument {
public:
    explicit InvalidPathSegment(const QString& value);
};

// Percent-encodes one path parameter so it stays a single segment. The empty
// text, "." and ".." are refused: ids come from answers and deep links and
// must never re-target an authenticated request.
QString encodePathSegment(const QString& value);

namespace detail {
QString fillPath(QStringView pattern, std::initializer_list<QString> params);
}

// Builds a request path from a pattern whose "{}" stand for parameters, in
// order: apiPath(u"/me/jobs/{}/targets/{}", jobId, targetId).
template <typename... Params> QString apiPath(QStringView pattern, const Params&... params) {
    return detail::fillPath(pattern, {QString(params)...});
}

} // namespace velquin
