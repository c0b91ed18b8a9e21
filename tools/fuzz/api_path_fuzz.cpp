// Property of the path builder: a parameter stays one segment. No "/", "?" or
// "#" of it reaches the path unencoded, and it is never a "." or ".." segment.
#include "core/api/api_path.h"

#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString value = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QString path;
    try {
        path = apiPath(u"/me/jobs/{}/targets", value);
    } catch (const InvalidPathSegment&) {
        if (!(value.isEmpty() || value == QLatin1String(".") || value == QLatin1String(".."))) {
            abort();
        }
        return 0;
    }
    if (!path.startsWith(QLatin1String("/me/jobs/")) || !path.endsWith(QLatin1String("/targets"))) {
        abort();
    }
    const QString segment = path.mid(9, path.size() - 9 - 8);
    if (segment.contains(QLatin1Char('/')) || segment.contains(QLatin1Char('?')) ||
        segment.contains(QLatin1Char('#')) || segment == QLatin1String(".") ||
        segment == QLatin1String("..") || segment.isEmpty()) {
        abort();
    }
    // The segment decodes back to the parameter.
    if (QUrl::fromPercentEncoding(segment.toLatin1()) != value) {
        abort();
    }
    return 0;
}
