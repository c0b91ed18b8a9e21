#include "core/calling/caller_id_prefs.h"

#include "core/auth/sign_out_cleanup.h"

namespace velquin {

QCoro::Task<void> clearAccountCallerIdPrefs(std::shared_ptr<PreferencesStore> preferences) {
    preferences->remove(caller_id_keys::preferredCallerId);
    preferences->remove(caller_id_keys::prepaidRefusedCallerIds);
    co_return;
}

namespace {

// The caller-id choices belong to the account: they go when its session ends.
[[maybe_unused]] const bool g_cleanupRegistered = [] {
    registerSignOutCleanup(&clearAccountCallerIdPrefs);
    return true;
}();

} // namespace

} // namespace velquin
