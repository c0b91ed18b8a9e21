/*
 * Reduces a request path to a pattern by parsing it as a URL, which drops query and fragment, and
 * then judging each path segment by its decoded characters. Empty input and an empty path give
 * "/", and input that does not parse gives "/:unknown".
 */
#include "core/apm/telemetry_api_path.h"

#include <QRegularExpression>
#include <QUrl>

namespace velquin {

QString telemetryApiPath(const QString& path) {
    if (path.isEmpty()) {
        return QStringLiteral("/");
    }
    const QUrl url(path, QUrl::StrictMode);
    if (!url.isValid()) {
        return QStringLiteral("/:unknown");
    }
    const QString encoded = url.path(QUrl::FullyEncoded);
    if (encoded.isEmpty()) {
        return QStringLiteral("/");
    }
    static const QRegularExpression idLike(QStringLiteral("[0-9@+#*%;]"));
    // Split before decoding, so an escaped slash does not start a new segment.
    QStringList segments = encoded.split(QLatin1Char('/'));
    if (!segments.isEmpty() && segments.first().isEmpty()) {
        // The leading slash yields an empty first segment; kept, it would double the slash added
        // at the end. A trailing slash keeps its empty last segment.
        segments.removeFirst();
    }
    for (QString& segment : segments) {
        const QByteArray raw = segment.toUtf8();
        const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
        // Tested before the digit rule, which would otherwise turn the version into ":id", as it
        // does with "v3".
        if (decoded == QLatin1String("v1") || decoded == QLatin1String("v2")) {
            segment = decoded;
        } else if (decoded.contains(idLike)) {
            segment = QStringLiteral(":id");
        } else {
            segment = decoded;
        }
    }
    return QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

} // namespace velquin
