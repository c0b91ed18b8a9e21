/*
 * Turns raw WebAuthn ceremony results into the JSON a service expects, and supplies the encodings
 * needed to produce them. Binary values cross the JSON boundary as unpadded base64url in both
 * directions, through base64Url and fromBase64Url. The CBOR helpers each return a finished
 * fragment, and a caller builds a larger item by appending fragments in order.
 */
#include "core/auth/webauthn_authenticator.h"

namespace velquin {

namespace webauthn {

// The bytes FB FF become "-_8": the URL alphabet replaces + and /, and the trailing = is dropped.
QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Missing padding is accepted. Characters outside the alphabet are skipped rather than reported,
// so malformed text still yields some bytes.
QByteArray fromBase64Url(const QString& text) {
    return QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding);
}

QString text(const Json& options, const char* key) {
    return wire::textAt(options, key).value_or(QString());
}

QByteArray clientData(const QString& type, const QString& challenge, const QString& rpId) {
    // The ordered type keeps the keys as inserted, where plain Json would sort them. A signature
    // covers a hash of these exact bytes, so they must be passed on as they are and not serialized
    // again.
    nlohmann::ordered_json data;
    data["type"] = sstr(type);
    data["challenge"] = sstr(challenge);
    data["origin"] = "https://" + sstr(rpId);
    data["crossOrigin"] = false;
    return QByteArray::fromStdString(data.dump());
}

// A missing or non-array key gives an empty list, and entries without a text id are dropped, so
// the result can be shorter than the array.
QList<QByteArray> credentialIds(const Json& options, const char* key) {
    QList<QByteArray> ids;
    auto it = options.find(key);
    if (it == options.end() || !it->is_array()) {
        return ids;
    }
    for (const Json& entry : *it) {
        if (entry.is_object()) {
            const QString id = text(entry, "id");
            if (!id.isEmpty()) {
                ids << fromBase64Url(id);
            }
        }
    }
    return ids;
}

namespace cbor {

// The major type fills the top three bits and the low five hold the value or a size code. A byte
// string of 300 bytes gets 59 01 2C: 0x40 | 25, then 300 in two big-endian bytes. The longest form
// carries four bytes, so value must stay below 2^32.
QByteArray head(int major, quint64 value) {
    QByteArray out;
    const char type = static_cast<char>(major << 5);
    if (value < 24) {
        out += static_cast<char>(type | static_cast<char>(value));
    } else if (value <= 0xff) {
        out += static_cast<char>(type | 24);
        out += static_cast<char>(value);
    } else if (value <= 0xffff) {
        out += static_cast<char>(type | 25);
        out += static_cast<char>(value >> 8);
        out += static_cast<char>(value & 0xff);
    } else {
        out += static_cast<char>(type | 26);
        for (int shift = 24; shift >= 0; shift -= 8) {
            out += static_cast<char>((value >> shift) & 0xff);
        }
    }
    return out;
}

// CBOR stores a negative n as -1 - n under major type 1, so -7 becomes head(1, 6), the single byte
// 26.
QByteArray integer(qint64 value) {
    return value >= 0 ? head(0, static_cast<quint64>(value)) : head(1, static_cast<quint64>(-1 - value));
}

QByteArray bytes(const QByteArray& value) {
    return head(2, static_cast<quint64>(value.size())) + value;
}

QByteArray text(const QString& value) {
    // The length prefix counts UTF-8 bytes, not characters, so the conversion has to come first.
    const QByteArray utf8 = value.toUtf8();
    return head(3, static_cast<quint64>(utf8.size())) + utf8;
}

// Counts key-value pairs, not items: after mapHead(2) the caller must append four items, each key
// before its value.
QByteArray mapHead(int entries) {
    return head(5, static_cast<quint64>(entries));
}

} // namespace cbor
} // namespace webauthn

Json assertionToJson(const WebAuthnAssertion& assertion) {
    const std::string id = sstr(webauthn::base64Url(assertion.credentialId));
    Json response{{"clientDataJSON", sstr(webauthn::base64Url(assertion.clientDataJson))},
                  {"authenticatorData", sstr(webauthn::base64Url(assertion.authenticatorData))},
                  {"signature", sstr(webauthn::base64Url(assertion.signature))}};
    // An absent user handle is left out rather than sent as an empty string.
    if (!assertion.userHandle.isEmpty()) {
        response["userHandle"] = sstr(webauthn::base64Url(assertion.userHandle));
    }
    return Json{{"id", id},
                {"rawId", id},
                {"type", "public-key"},
                {"response", response},
                {"clientExtensionResults", Json::object()}};
}

Json attestationToJson(const WebAuthnAttestation& attestation) {
    const std::string id = sstr(webauthn::base64Url(attestation.credentialId));
    Json response{{"clientDataJSON", sstr(webauthn::base64Url(attestation.clientDataJson))},
                  {"attestationObject", sstr(webauthn::base64Url(attestation.attestationObject))}};
    if (!attestation.transports.isEmpty()) {
        Json transports = Json::array();
        for (const QString& t : attestation.transports) {
            transports.push_back(sstr(t));
        }
        response["transports"] = transports;
    }
    return Json{{"id", id},
                {"rawId", id},
                {"type", "public-key"},
                {"response", response},
                {"clientExtensionResults", Json::object()}};
}

} // namespace velquin
