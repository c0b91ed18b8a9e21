#include "core/auth/keys_module.h"

#include "core/errors/platform_failures.h"
#include "core/utils/app_module.h"

#include <mutex>

namespace velquin {

namespace {

const AppModule kModule{QStringLiteral("Keys"), QStringLiteral("libvelquin_keys.so"),
                        VELQUIN_KEYS_MODULE_SYMBOL, VELQUIN_KEYS_MODULE_VERSION};

struct ModuleState {
    std::mutex mutex; // a use may come from any thread
    const KeysModuleFunctions* functions = nullptr;
    QString fileOverride;
};

ModuleState& moduleState() {
    static ModuleState state;
    return state;
}

class ModuleSecurityKeyAuthenticator final : public WebAuthnAuthenticator {
public:
    explicit ModuleSecurityKeyAuthenticator(bool diagnostics) : diagnostics_(diagnostics) {}

    QCoro::Task<WebAuthnAssertion> getAssertion(Json options) override {
        std::shared_ptr<WebAuthnAuthenticator> key = real();
        co_return co_await key->getAssertion(std::move(options));
    }
    QCoro::Task<WebAuthnAttestation> makeCredential(Json options) override {
        std::shared_ptr<WebAuthnAuthenticator> key = real();
        co_return co_await key->makeCredential(std::move(options));
    }

private:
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
    ModuleState& state = moduleState();
    const std::lock_guard lock(state.mutex);
    if (state.functions) {
        return *state.functions;
    }
    const AppModuleLoad load = loadAppModule(kModule, state.fileOverride);
    if (!load.table) {
        throw KeysModuleUnavailable(load.file.toStdString());
    }
    state.functions = static_cast<const KeysModuleFunctions*>(load.table);
    return *state.functions;
}

bool isKeysModuleLoaded() {
    ModuleState& state = moduleState();
    const std::lock_guard lock(state.mutex);
    return state.functions != nullptr;
}

void setKeysModuleFileForTesting(const QString& file) {
    ModuleState& state = moduleState();
    const std::lock_guard lock(state.mutex);
    // A loaded module stays mapped; the next use looks it up again.
    state.fileOverride = file;
    state.functions = nullptr;
}

std::shared_ptr<WebAuthnAuthenticator> makeModuleSecurityKeyAuthenticator(bool diagnostics) {
    return std::make_shared<ModuleSecurityKeyAuthenticator>(diagnostics);
}

bool verifyEd25519Signature(const QByteArray& publicKey, const QByteArray& message,
                            const QByteArray& signature) {
    try {
        return keysModule().verifyEd25519(publicKey, message, signature);
    } catch (const KeysModuleUnavailable&) {
        return false;
    }
}

} // namespace velquin
