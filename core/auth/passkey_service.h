#pragma once

#include "core/auth/auth_service.h"
#include "core/auth/webauthn_authenticator.h"

#include <memory>

namespace velquin {

// Joins the service's WebAuthn ceremonies to the platform authenticator.
class PasskeyService {
public:
    PasskeyService(std::shared_ptr<AuthService> auth, std::shared_ptr<WebAuthnAuthenticator> authenticator);

    QCoro::Task<AuthTokenResponse> login();
    QCoro::Task<void> registerPasskey();

    // Registration options with the authenticator selection completed; keys
    // the service sent are kept.
    static Json patchAuthenticatorSelection(Json options);

private:
    std::shared_ptr<AuthService> auth_;
    std::shared_ptr<WebAuthnAuthenticator> authenticator_;
};

// The platform authenticator: a FIDO2 security key on this platform.
extern const Provider<std::shared_ptr<WebAuthnAuthenticator>> webAuthnAuthenticatorProvider;
extern const Provider<std::shared_ptr<PasskeyService>> passkeyServiceProvider;

} // namespace velquin
