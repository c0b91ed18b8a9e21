#pragma once

// Security keys and signatures (libfido2 and OpenSSL's libcrypto) are a
// module of their own, libvelquin_keys.so, loaded on first use: a start that
// neither touches a security key nor checks an update never maps them. The
// app reaches the module only through what is below.

#include "core/auth/webauthn_authenticator.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

namespace velquin {

struct KeysModuleFunctions {
    int version;
    // The first FIDO2 security key attached; diagnostics turn on libfido2's own.
    std::shared_ptr<WebAuthnAuthenticator> (*createSecurityKeyAuthenticator)(bool diagnostics);
    // An Ed25519 signature of message under a 32-byte public key.
    bool (*verifyEd25519)(const QByteArray& publicKey, const QByteArray& message,
                          const QByteArray& signature);
};

#define VELQUIN_KEYS_MODULE_VERSION 1
#define VELQUIN_KEYS_MODULE_SYMBOL "velquinKeysModule"

// The module could not be found or loaded, or is of another version.
class KeysModuleUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads the module on the first call (as the media module is found); a
// failure is logged and thrown, and the next call tries again.
const KeysModuleFunctions& keysModule();
bool isKeysModuleLoaded();
// Tests: the file to load in place of the search (empty restores the search).
void setKeysModuleFileForTesting(const QString& file);

// A security-key authenticator that loads the module at its first ceremony.
// Without the module a ceremony fails as a device that is not supported.
std::shared_ptr<WebAuthnAuthenticator> makeModuleSecurityKeyAuthenticator(bool diagnostics = false);

// Through the module; false when it cannot be loaded.
bool verifyEd25519Signature(const QByteArray& publicKey, const QByteArray& message,
                            const QByteArray& signature);

} // namespace velquin
