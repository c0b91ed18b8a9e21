#pragma once

#include "core/auth/security_models.h"
#include "core/providers/provider_container.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;
class AuthService;
class PasskeyService;

struct PasskeysState {
    // None until a load succeeds; a failed reload keeps it.
    std::optional<std::vector<PasskeyInfo>> passkeys;
    bool loading = true;
    bool registering = false;
    std::exception_ptr error;
};

// "Last used <date>", else "Added <date>", else nothing.
std::optional<QString> passkeySubtitle(const PasskeyInfo& passkey, const AppLocalizations& t,
                                       const QString& localeTag);

struct PasskeyChange {
    bool ok = false;
    std::exception_ptr error;
};

// The account's passkeys: the list, a registration through the platform
// authenticator (one at a time) and a removal by credential id.
class PasskeysNotifier : public StateNotifier<PasskeysState> {
public:
    PasskeysNotifier(std::shared_ptr<AuthService> auth, std::shared_ptr<PasskeyService> passkeys);

    QCoro::Task<void> load();
    // A second press while one runs does nothing (and reports success false, no error).
    QCoro::Task<PasskeyChange> registerPasskey();
    QCoro::Task<PasskeyChange> remove(QString credentialId);

private:
    std::shared_ptr<AuthService> auth_;
    std::shared_ptr<PasskeyService> passkeys_;
};

} // namespace velquin
