/*
 * Connects the app to the keys module through one AppModuleSlot, which the functions here share. A
 * caller gets the function table from keysModule(), or a KeysModuleUnavailable that the two
 * wrappers translate: the authenticator into a passkey failure, the signature check into false.
 */
#include "core/auth/keys_module.h"

#include "core/errors/platform_failures.h"
#include "core/utils/app_module.h"

namespace velquin {

namespace {

AppModuleSlot& slot() {
    static AppModuleSlot slot(AppModule{QStringLiteral("Keys"), QStringLiteral("libvelquin_keys.so"),
                                        VELQUIN_KEYS_MODULE_SYMBOL, VELQUIN_KEYS_MODULE_VERSION});
    return slot;
}

class ModuleSecurityKeyAuthenticator final : public WebAuthnAuthenticator {
public:
    explicit ModuleSecurityKeyAuthenticator(bool diagnostics) : diagnostics_(diagnostics) {}

    QCoro::Task<WebAuthnAssertion> getAssertion(Json options) override {
        // The local pointer keeps the real authenticator alive while the ceremony is suspended.
        std::shared_ptr<WebAuthnAuthenticator> key = real();
        co_return co_await key->getAssertion(std::move(options));
    }
    QCoro::Task<WebAuthnAttestation> makeCredential(Json options) override {
        std::shared_ptr<WebAuthnAuthenticator> key = real();
        co_return co_await key->makeCredential(std::move(options));
    }

private:
    // Stores the authenticator only on success, so after a failure the next ceremony tries the
    // module again.
    std::shared_ptr<WebAuthnAuthenticator> real() {
        if (!real_) {
            try {
                real_ = keysModule().createSecurityKeyAuthenticator(diagnostics_);
            } catch (const KeysModuleUnavailable& e) {
                throw PasskeyAuthenticatorException(PasskeyFailureKind::deviceNotSupported,
                                                    QString::fromStdString(e.what()));
            }
        }
        return real_;
    }

    bool diagnostics_;
    std::shared_ptr<WebAuthnAuthenticator> real_;
};

} // namespace

const KeysModuleFunctions& keysModule() {
    QString why;
    // The cast checks nothing itself: the symbol and version given to slot() must describe this
    // very struct.
    if (const void* table = slot().table(why)) {
        return *static_cast<const KeysModuleFunctions*>(table);
    }
    throw KeysModuleUnavailable(why.toStdString());
}

bool isKeysModuleLoaded() {
    return slot().isLoaded();
}

void setKeysModuleFileForTesting(const QString& file) {
    slot().setFileForTesting(file);
}

std::shared_ptr<WebAuthnAuthenticator> makeModuleSecurityKeyAuthenticator(bool diagnostics) {
    return std::make_shared<ModuleSecurityKeyAuthenticator>(diagnostics);
}

// False means either a bad signature or no module, and the caller cannot tell which. Neither lets
// an unchecked signature pass.
bool verifyEd25519Signature(const QByteArray& publicKey, const QByteArray& message,
                            const QByteArray& signature) {
    try {
        return keysModule().verifyEd25519(publicKey, message, signature);
    } catch (const KeysModuleUnavailable&) {
        return false;
    }
}

} // namespace velquin
