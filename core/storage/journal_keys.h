#pragma once

#include <QString>

namespace velquin {

// SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits.
QString sha256Hex(const QString& text);

// The environment part of a local journal's record key: the hash of an API
// base URL of at most 512 characters with scheme http or https, a host, and
// no user information, query or fragment, so that records written against one
// service environment are never seen against another. Throws
// RecordStorageException for any other URL.
QString journalEnvironmentKey(const QString& apiBaseUrl);

} // namespace velquin
