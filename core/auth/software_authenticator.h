#pragma once

#include "core/auth/webauthn_authenticator.h"

#include <memory>
#include <vector>

namespace velquin {

// An authenticator that keeps ES256 (P-256) keys in memory and signs real
// assertions: what the passkey flows are exercised with where no security
// key or platform facility exists.
class SoftwareAuthenticator final : public WebAuthnAuthenticator {
public:
    explicit SoftwareAuthenticator(QStringList transports = {QStringLiteral("internal")});
    ~SoftwareAuthenticator() override;

    QCoro::Task<WebAuthnAssertion> getAssertion(Json options) override;
    QCoro::Task<WebAuthnAttestation> makeCredential(Json options) override;

    int credentialCount() const { return static_cast<int>(credentials_.size()); }

private:
    struct Credential;
    QStringList transports_;
    std::vector<std::unique_ptr<Credential>> credentials_;
};

} // namespace velquin
