// The keys module's one entry: security keys through libfido2 and Ed25519
// signatures through libcrypto. Built into libvelquin_keys.so; the app finds
// it by name (see keys_module.h).
#include "core/auth/ed25519_verify.h"
#include "core/auth/fido2_authenticator.h"
#include "core/auth/keys_module.h"

namespace {

using namespace velquin;

std::shared_ptr<WebAuthnAuthenticator> createSecurityKeyAuthenticator(bool diagnostics) {
    return std::make_shared<Fido2Authenticator>(diagnostics);
}

} // namespace

extern "C" Q_DECL_EXPORT const velquin::KeysModuleFunctions* velquinKeysModule() {
    static const velquin::KeysModuleFunctions functions{
        VELQUIN_KEYS_MODULE_VERSION, &createSecurityKeyAuthenticator, &velquin::ed25519Verify};
    return &functions;
}
