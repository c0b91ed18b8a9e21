/*
 * Plays a WebAuthn authenticator in software, with P-256 keys held in memory. makeCredential
 * creates a key pair, stores it with its relying party and returns the public half inside an
 * attestation object; getAssertion later finds a stored credential for the same relying party and
 * signs the challenge with its key. The credential list and each credential's signature counter
 * are the state shared by the two, so an assertion needs an earlier registration on the same
 * instance. Refusals and OpenSSL failures are thrown as PasskeyAuthenticatorException.
 */
#include "core/auth/software_authenticator.h"

#include "core/errors/platform_failures.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

namespace velquin {

namespace {

// Bits of the flags byte in the authenticator data. Registration sets all three, 0x01 | 0x04 |
// 0x40 = 0x45; an assertion carries no key and sets the first two, 0x05.
constexpr char kFlagUserPresent = 0x01;
constexpr char kFlagUserVerified = 0x04;
constexpr char kFlagAttestedData = 0x40;

QByteArray sha256(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

// Most significant byte first whatever the host order: 258 becomes 00 00 01 02.
QByteArray bigEndian32(quint32 value) {
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
    }
    return out;
}

// Reads one public coordinate at a fixed 32 bytes. The number is padded with zeros on the left, so
// a coordinate with leading zero bytes keeps its width. OpenSSL allocates the BIGNUM, which is
// freed here.
QByteArray coordinate(EVP_PKEY* key, const char* name) {
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &bn) != 1) {
        throw PasskeyAuthenticatorException(PasskeyFailureKind::other,
                                            QStringLiteral("Could not read the key"));
    }
    QByteArray out(32, '\0');
    BN_bn2binpad(bn, reinterpret_cast<unsigned char*>(out.data()), 32);
    BN_free(bn);
    return out;
}

} // namespace

// Owns its key and frees it on destruction. A copy would free the same key twice, so credentials
// are held and moved through unique_ptr.
struct SoftwareAuthenticator::Credential {
    QByteArray id;
    QString rpId;
    QByteArray userHandle;
    EVP_PKEY* key = nullptr;
    quint32 signCount = 0;
    ~Credential() { EVP_PKEY_free(key); }
};

SoftwareAuthenticator::SoftwareAuthenticator(QStringList transports) : transports_(std::move(transports)) {}

// Defined here, where Credential is complete, because destroying the list needs its destructor.
SoftwareAuthenticator::~SoftwareAuthenticator() = default;

// Checks the algorithm and the exclude list first, then builds the key, the authenticator data and
// the attestation object from the inside out.
QCoro::Task<WebAuthnAttestation> SoftwareAuthenticator::makeCredential(Json options) {
    const Json rp = options.value("rp", Json::object());
    const Json user = options.value("user", Json::object());
    const QString rpId = webauthn::text(rp, "id");
    bool es256 = false;
    for (const Json& param : options.value("pubKeyCredParams", Json::array())) {
        // -7 is the COSE identifier of ES256; an entry without alg reads as 0 and does not match.
        es256 = es256 || (param.is_object() && param.value("alg", Json(0)) == Json(-7));
    }
    if (!es256) {
        throw PasskeyAuthenticatorException(PasskeyFailureKind::deviceNotSupported,
                                            QStringLiteral("Only ES256 is supported"));
    }
    for (const QByteArray& excluded : webauthn::credentialIds(options, "excludeCredentials")) {
        for (const auto& c : credentials_) {
            // An excluded id counts only under the same relying party.
            if (c->id == excluded && c->rpId == rpId) {
                throw PasskeyAuthenticatorException(PasskeyFailureKind::alreadyRegistered);
            }
        }
    }
    auto credential = std::make_unique<Credential>();
    credential->key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (!credential->key) {
        throw PasskeyAuthenticatorException(PasskeyFailureKind::other,
                                            QStringLiteral("Key generation failed"));
    }
    credential->id = QByteArray(32, '\0');
    // Fills 8 words of 4 bytes, exactly the 32 bytes allocated above.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(credential->id.data()), 8);
    credential->rpId = rpId;
    credential->userHandle = webauthn::fromBase64Url(webauthn::text(user, "id"));

    using namespace webauthn::cbor;
    // COSE public key as a CBOR map. The head announces five pairs and must match what follows:
    // 1:2 (EC2 key), 3:-7 (ES256), -1:1 (P-256), -2:x and -3:y.
    const QByteArray coseKey = mapHead(5) + integer(1) + integer(2) + integer(3) + integer(-7) + integer(-1) +
                               integer(1) + integer(-2) +
                               bytes(coordinate(credential->key, OSSL_PKEY_PARAM_EC_PUB_X)) + integer(-3) +
                               bytes(coordinate(credential->key, OSSL_PKEY_PARAM_EC_PUB_Y));
    // The layout is fixed and has no separators: 32 bytes of hash, 1 of flags, 4 of counter, 16 of
    // AAGUID, 2 of id length, 32 of id, then the key. Reordering an append would shift every field
    // after it.
    QByteArray authData = sha256(rpId.toUtf8());
    authData += static_cast<char>(kFlagUserPresent | kFlagUserVerified | kFlagAttestedData);
    authData += bigEndian32(0);
    authData += QByteArray(16, '\0'); // no AAGUID
    // The id length is two bytes, high byte first: 32 gives 00 20.
    authData += static_cast<char>(credential->id.size() >> 8);
    authData += static_cast<char>(credential->id.size() & 0xff);
    authData += credential->id;
    authData += coseKey;

    WebAuthnAttestation out;
    out.credentialId = credential->id;
    out.clientDataJson =
        webauthn::clientData(QStringLiteral("webauthn.create"), webauthn::text(options, "challenge"), rpId);
    // Format "none" goes with an empty statement, so the attestation itself carries no signature.
    out.attestationObject = mapHead(3) + webauthn::cbor::text(QStringLiteral("fmt")) +
                            webauthn::cbor::text(QStringLiteral("none")) +
                            webauthn::cbor::text(QStringLiteral("attStmt")) + mapHead(0) +
                            webauthn::cbor::text(QStringLiteral("authData")) + bytes(authData);
    out.transports = transports_;
    // Stored last, so a throw above leaves the list unchanged and the unique_ptr frees the key.
    credentials_.push_back(std::move(credential));
    co_return out;
}

QCoro::Task<WebAuthnAssertion> SoftwareAuthenticator::getAssertion(Json options) {
    const QString rpId = webauthn::text(options, "rpId");
    const QList<QByteArray> allowed = webauthn::credentialIds(options, "allowCredentials");
    Credential* chosen = nullptr;
    for (const auto& c : credentials_) {
        // An empty allow list admits any credential of this relying party; the earliest registered
        // match wins.
        if (c->rpId == rpId && (allowed.isEmpty() || allowed.contains(c->id))) {
            chosen = c.get();
            break;
        }
    }
    if (!chosen) {
        throw PasskeyAuthenticatorException(PasskeyFailureKind::noCredentialsOrCancelled);
    }
    // Raised before it is written below, so the first assertion after a registration at 0 reports
    // 1. A failed signature still uses up a number.
    ++chosen->signCount;
    WebAuthnAssertion out;
    out.credentialId = chosen->id;
    out.userHandle = chosen->userHandle;
    out.clientDataJson =
        webauthn::clientData(QStringLiteral("webauthn.get"), webauthn::text(options, "challenge"), rpId);
    out.authenticatorData = sha256(rpId.toUtf8()) + static_cast<char>(kFlagUserPresent | kFlagUserVerified) +
                            bigEndian32(chosen->signCount);

    // The signature covers the authenticator data followed by the hash of the client data, so both
    // must be returned byte for byte as signed.
    const QByteArray signedData = out.authenticatorData + sha256(out.clientDataJson);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t length = 0;
    // With a null output buffer EVP_DigestSign only reports the largest size the signature may
    // need; the second call writes it.
    bool ok =
        ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, chosen->key) == 1 &&
        EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(signedData.constData()),
                       static_cast<size_t>(signedData.size())) == 1;
    if (ok) {
        out.signature.resize(static_cast<qsizetype>(length));
        ok = EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(out.signature.data()), &length,
                            reinterpret_cast<const unsigned char*>(signedData.constData()),
                            static_cast<size_t>(signedData.size())) == 1;
        // DER-encoded ECDSA signatures vary in length, so the buffer is cut to the bytes actually
        // written.
        out.signature.resize(static_cast<qsizetype>(length));
    }
    // Freed before the throw so both outcomes release it; a null context is accepted.
    EVP_MD_CTX_free(ctx);
    if (!ok) {
        throw PasskeyAuthenticatorException(PasskeyFailureKind::other, QStringLiteral("Signing failed"));
    }
    co_return out;
}

} // namespace velquin
