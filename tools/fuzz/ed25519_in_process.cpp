// The fuzz builds load no modules: the signature check runs in process.
#include "core/auth/ed25519_verify.h"
#include "core/auth/keys_module.h"

namespace velquin {

bool verifyEd25519Signature(const QByteArray& publicKey, const QByteArray& message,
                            const QByteArray& signature) {
    return ed25519Verify(publicKey, message, signature);
}

} // namespace velquin
