/*
 * Holds the passkey list state and the operations that change it on the account. load() publishes
 * its progress and outcome through the state, while registerPasskey() and remove() return a
 * PasskeyChange and leave the list alone, so the caller must load again to see the effect.
 * Exceptions are caught, logged and handed on as exception pointers instead of leaving the
 * coroutines.
 */
#include "features/settings/passkeys_state.h"

#include "core/auth/auth_service.h"
#include "core/auth/passkey_service.h"
#include "core/i18n/formats.h"
#include "core/logging/dev_log.h"
#include "l10n/app_localizations.h"

namespace velquin {

namespace {
const QString kTag = QStringLiteral("Passkeys");
}

std::optional<QString> passkeySubtitle(const PasskeyInfo& passkey, const AppLocalizations& t,
                                       const QString& localeTag) {
    // Last use wins over creation: a passkey added in May and used in June shows the June date
    // only.
    if (const auto used = passkey.lastUsedAtTime()) {
        return t.passkeysScreenLastUsed(formatShortDateWithYear(*used, localeTag));
    }
    if (const auto added = passkey.createdAtTime()) {
        return t.passkeysScreenCreated(formatShortDateWithYear(*added, localeTag));
    }
    return std::nullopt;
}

PasskeysNotifier::PasskeysNotifier(std::shared_ptr<AuthService> auth,
                                   std::shared_ptr<PasskeyService> passkeys)
    : StateNotifier(PasskeysState{}), auth_(std::move(auth)), passkeys_(std::move(passkeys)) {}

QCoro::Task<void> PasskeysNotifier::load() {
    // Keeps the notifier alive until the coroutine ends, even if its owner lets go during the
    // await.
    auto self = shared_from_this();
    PasskeysState next = state();
    next.loading = !next.passkeys.has_value();
    next.error = nullptr;
    setState(next);
    try {
        auto reading = auth_->getPasskeys();
        std::vector<PasskeyInfo> list = co_await std::move(reading);
        // The state is read afresh after the await. A registration begun meanwhile has set
        // registering, and writing back the earlier copy would clear that flag.
        next = state();
        next.passkeys = std::move(list);
        next.loading = false;
        setState(next);
    } catch (...) {
        devError(QStringLiteral("Failed to load passkeys"), kTag, LogError::of(std::current_exception()));
        // Only loading and error change, so a list from an earlier load survives the failure.
        next = state();
        next.loading = false;
        next.error = std::current_exception();
        setState(next);
    }
}

QCoro::Task<PasskeyChange> PasskeysNotifier::registerPasskey() {
    auto self = shared_from_this();
    PasskeyChange change;
    if (state().registering) {
        co_return change;
    }
    PasskeysState busy = state();
    // Set before the first await, so a second call already finds the flag and returns at the check
    // above.
    busy.registering = true;
    setState(busy);
    try {
        auto registering = passkeys_->registerPasskey();
        co_await std::move(registering);
        change.ok = true;
    } catch (...) {
        devError(QStringLiteral("Failed to register passkey"), kTag, LogError::of(std::current_exception()));
        change.error = std::current_exception();
    }
    // Reached after success and failure alike; otherwise the add button would stay busy. Starting
    // from the current state keeps a list that was loaded meanwhile.
    PasskeysState done = state();
    done.registering = false;
    setState(done);
    co_return change;
}

// Takes the id by value so that the coroutine owns it across the await. The state is not touched:
// the removed passkey stays listed until the next load.
QCoro::Task<PasskeyChange> PasskeysNotifier::remove(QString credentialId) {
    auto self = shared_from_this();
    PasskeyChange change;
    try {
        auto removing = auth_->deletePasskey(credentialId);
        co_await std::move(removing);
        change.ok = true;
    } catch (...) {
        devError(QStringLiteral("Failed to delete passkey"), kTag, LogError::of(std::current_exception()));
        change.error = std::current_exception();
    }
    co_return change;
}

} // namespace velquin
