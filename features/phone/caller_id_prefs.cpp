/*
 * Removes both stored caller-id values before its task completes, holding the store by shared
 * pointer meanwhile.
 */
#include "features/phone/caller_id_prefs.h"

namespace velquin {

QCoro::Task<void> clearAccountCallerIdPrefs(std::shared_ptr<PreferencesStore> preferences) {
    preferences->remove(caller_id_keys::preferredCallerId);
    preferences->remove(caller_id_keys::prepaidRefusedCallerIds);
    co_return;
}

} // namespace velquin
