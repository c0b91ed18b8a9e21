/*
 * Keeps cleanups in a function-local list, so it exists by the first registration even during
 * static initialisation.
 */
#include "core/auth/sign_out_cleanup.h"

namespace velquin {

namespace {

std::vector<SignOutCleanup>& cleanups() {
    static std::vector<SignOutCleanup> all;
    return all;
}

} // namespace

void registerSignOutCleanup(SignOutCleanup cleanup) {
    cleanups().push_back(std::move(cleanup));
}

const std::vector<SignOutCleanup>& signOutCleanups() {
    return cleanups();
}

} // namespace velquin
