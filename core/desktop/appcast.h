#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <optional>
#include <vector>

namespace velquin {

// One offered update of the feed, as its enclosure describes it.
struct AppcastItem {
    QString version;        // sparkle:version, dotted digits
    QString displayVersion; // sparkle:shortVersionString, else the version
    QUrl url;               // https only
    qint64 length = 0;
    QByteArray signature; // Ed25519, 64 bytes

    QVersionNumber versionNumber() const { return QVersionNumber::fromString(version); }
    bool operator==(const AppcastItem&) const = default;
};

struct AppcastDocument {
    std::vector<AppcastItem> items;
    // Items left out as unusable (bad version, address or signature field).
    int refused = 0;
};

// Reads an appcast (RSS with enclosures). None, with the reason, for a
// document that is not one: malformed XML, too large, too many items.
std::optional<AppcastDocument> readAppcast(const QByteArray& document, QString* error = nullptr);

// The bytes an item's signature covers: the enclosure's address, version,
// display version and length, one per line.
QByteArray appcastSignedMessage(const AppcastItem& item);

// True only when the signature verifies against the raw 32-byte Ed25519
// public key; false for an empty or malformed key.
bool verifyAppcastItem(const AppcastItem& item, const QByteArray& publicKey);

} // namespace velquin
