/*
 * Parses an update feed into items and checks their signatures. readAppcast streams the XML,
 * gathers each item's raw strings and passes them to checked, which turns them into a typed
 * AppcastItem or refuses them. A bad item is only counted, while a bad document fails as a whole.
 * Parsing looks only at the form of a signature, so verifyAppcastItem has to be called separately
 * before an item is relied on.
 */
#include "core/desktop/appcast.h"

#include "core/auth/keys_module.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <memory>

namespace velquin {

namespace {

constexpr qsizetype kMaxDocument = 1 << 20;
constexpr int kMaxItems = 256;
const QString kSparkle = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// One to four groups of up to nine digits, so each group fits an int: "1.2.3" passes, "v1.2" and
// "1.2.3.4.5" do not. The \z anchor also rejects a trailing newline, which would blur the lines of
// the signed message.
bool validVersion(const QString& v) {
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]{1,9}(\\.[0-9]{1,9}){0,3}\\z"));
    return pattern.match(v).hasMatch();
}

bool validDisplayVersion(const QString& v) {
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9A-Za-z][0-9A-Za-z ._+-]{0,63}\\z"));
    return pattern.match(v).hasMatch();
}

// Strings as found in the feed, unchecked until the item's end tag, because the enclosure and the
// version elements may come in either order.
struct RawItem {
    QString version;
    QString displayVersion;
    QString url;
    QString length;
    QString signature;
    bool hasEnclosure = false;
};

std::optional<AppcastItem> checked(const RawItem& raw) {
    if (!raw.hasEnclosure || !validVersion(raw.version)) {
        return std::nullopt;
    }
    // The fallback happens before signing data is built, so an item without a display version is
    // signed with its version in both places.
    const QString display = raw.displayVersion.isEmpty() ? raw.version : raw.displayVersion;
    if (!validDisplayVersion(display)) {
        return std::nullopt;
    }
    const QUrl url(raw.url, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
        raw.url.size() > 2048) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 length = raw.length.toLongLong(&ok);
    if (!ok || length <= 0) {
        return std::nullopt;
    }
    // Strict decoding refuses stray characters instead of skipping them, and 64 bytes is the fixed
    // size of an Ed25519 signature.
    const auto decoded =
        QByteArray::fromBase64Encoding(raw.signature.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 64) {
        return std::nullopt;
    }
    return AppcastItem{raw.version, display, url, length, decoded.decoded};
}

} // namespace

std::optional<AppcastDocument> readAppcast(const QByteArray& document, QString* error) {
    auto fail = [&](const QString& why) -> std::optional<AppcastDocument> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    if (document.size() > kMaxDocument) {
        return fail(QStringLiteral("appcast too large"));
    }
    QXmlStreamReader xml(document);
    AppcastDocument out;
    std::optional<RawItem> item;
    bool sawRss = false;
    int items = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Refusing a document type up front means that no feed can declare its own entities.
        if (token == QXmlStreamReader::DTD) {
            return fail(QStringLiteral("appcast carries a document type"));
        }
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            const bool sparkle = xml.namespaceUri() == kSparkle;
            // The first element has to be an rss element without a namespace; the check runs once,
            // and later elements take the branches below.
            if (!sawRss) {
                if (name != QLatin1String("rss") || !xml.namespaceUri().isEmpty()) {
                    return fail(QStringLiteral("not an appcast"));
                }
                sawRss = true;
            } else if (name == QLatin1String("item") && !sparkle) {
                if (item) {
                    return fail(QStringLiteral("nested item"));
                }
                // Counts refused items too, so the limit bounds the work done and not just the
                // result.
                if (++items > kMaxItems) {
                    return fail(QStringLiteral("too many items"));
                }
                item.emplace();
            } else if (item && name == QLatin1String("enclosure") && !sparkle) {
                const QXmlStreamAttributes a = xml.attributes();
                item->hasEnclosure = true;
                item->url = a.value(QStringLiteral("url")).toString();
                item->length = a.value(QStringLiteral("length")).toString();
                // Overwrites only when the attribute exists, so a version element read earlier in
                // the item survives. When both are present, the later one in the document wins.
                if (a.hasAttribute(kSparkle, QStringLiteral("version"))) {
                    item->version = a.value(kSparkle, QStringLiteral("version")).toString();
                }
                if (a.hasAttribute(kSparkle, QStringLiteral("shortVersionString"))) {
                    item->displayVersion = a.value(kSparkle, QStringLiteral("shortVersionString")).toString();
                }
                item->signature = a.value(kSparkle, QStringLiteral("edSignature")).toString();
            } else if (item && sparkle && name == QLatin1String("version")) {
                // Reads through the closing tag. A child element inside raises a parser error,
                // which ends the loop and fails the document.
                item->version = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
            } else if (item && sparkle && name == QLatin1String("shortVersionString")) {
                item->displayVersion =
                    xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
            }
        } else if (token == QXmlStreamReader::EndElement && item && xml.name() == QLatin1String("item") &&
                   xml.namespaceUri().isEmpty()) {
            if (const std::optional<AppcastItem> good = checked(*item)) {
                out.items.push_back(*good);
            } else {
                ++out.refused;
            }
            item.reset();
        }
    }
    // atEnd is also true after an error, so this check keeps the items read before the break from
    // being returned as a full feed.
    if (xml.hasError()) {
        return fail(QStringLiteral("malformed appcast: ") + xml.errorString());
    }
    if (!sawRss) {
        return fail(QStringLiteral("not an appcast"));
    }
    return out;
}

// The signer has to produce the same bytes: this order, the fully encoded address and no final
// newline. With version 1.2, no display version and length 500, the lines after the address are
// 1.2, 1.2 and 500.
QByteArray appcastSignedMessage(const AppcastItem& item) {
    return item.url.toString(QUrl::FullyEncoded).toUtf8() + '\n' + item.version.toUtf8() + '\n' +
           item.displayVersion.toUtf8() + '\n' + QByteArray::number(item.length);
}

bool verifyAppcastItem(const AppcastItem& item, const QByteArray& publicKey) {
    return verifyEd25519Signature(publicKey, appcastSignedMessage(item), item.signature);
}

} // namespace velquin
