#pragma once

#include "core/utils/json.h"

#include <QByteArray>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace velquin {

// What an authentication ceremony returns (raw bytes).
struct WebAuthnAssertion {
    QByteArray credentialId;
    QByteArray clientDataJson;
    QByteArray authenticatorData;
    QByteArray signature;
    QByteArray userHandle;
};

// What a registration ceremony returns (raw bytes).
struct WebAuthnAttestation {
    QByteArray credentialId;
    QByteArray clientDataJson;
    QByteArray attestationObject;
    QStringList transports;
};

// The platform's WebAuthn facility. Options are the service's JSON request
// options (binary values in base64url); failures are
// PasskeyAuthenticatorException.
class WebAuthnAuthenticator {
public:
    virtual ~WebAuthnAuthenticator() = default;
    virtual QCoro::Task<WebAuthnAssertion> getAssertion(Json options) = 0;
    virtual QCoro::Task<WebAuthnAttestation> makeCredential(Json options) = 0;
};

// The WebAuthn JSON form of a public-key credential.
Json assertionToJson(const WebAuthnAssertion& assertion);
Json attestationToJson(const WebAuthnAttestation& attestation);

namespace webauthn {
QString base64Url(const QByteArray& bytes);
QByteArray fromBase64Url(const QString& text);
// The text at key, or empty.
QString text(const Json& options, const char* key);
// clientDataJSON of a ceremony of type "webauthn.get" or "webauthn.create".
QByteArray clientData(const QString& type, const QString& challenge, const QString& rpId);
// Credential ids of "allowCredentials" or "excludeCredentials".
QList<QByteArray> credentialIds(const Json& options, const char* key);

// The few CBOR forms an attestation object needs.
namespace cbor {
QByteArray head(int major, quint64 value);
QByteArray integer(qint64 value);
QByteArray bytes(const QByteArray& value);
QByteArray text(const QString& value);
QByteArray mapHead(int entries);
} // namespace cbor
} // namespace webauthn

} // namespace velquin
