#pragma once

#include "core/auth/webauthn_authenticator.h"

namespace velquin {

// A FIDO2 security key through libfido2: the first key attached answers.
// The device calls block until the key is touched, so they run on a worker
// thread and only plain values come back.
class Fido2Authenticator final : public WebAuthnAuthenticator {
public:
    // libfido2 prints its own diagnostics only when asked to.
    explicit Fido2Authenticator(bool diagnostics = false);

    QCoro::Task<WebAuthnAssertion> getAssertion(Json options) override;
    QCoro::Task<WebAuthnAttestation> makeCredential(Json options) override;
};

} // namespace velquin
