/*
 * Turns text into fixed-length hexadecimal keys; an API base URL is checked first, and only an
 * accepted one is hashed.
 */
#include "core/storage/journal_keys.h"

#include "core/storage/record_storage.h"

#include <QCryptographicHash>
#include <QUrl>

namespace velquin {

QString sha256Hex(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString journalEnvironmentKey(const QString& apiBaseUrl) {
    if (apiBaseUrl.size() > 512) {
        throw RecordStorageException();
    }
    const QUrl url(apiBaseUrl, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) {
        throw RecordStorageException();
    }
    // Hashes the text as given, not the parsed URL, so a trailing slash alone yields a different
    // key.
    return sha256Hex(apiBaseUrl);
}

} // namespace velquin
