#pragma once

#include <QByteArray>

namespace velquin {

// An Ed25519 signature of message under a 32-byte public key, on OpenSSL.
// Built into the keys module (see keys_module.h), never into the app.
bool ed25519Verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);

} // namespace velquin
