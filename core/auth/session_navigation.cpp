/*
 * Builds the one shared hook set on first call, so hooks can be installed while the library loads.
 */
#include "core/auth/session_navigation.h"

namespace velquin {

SessionNavigation& sessionNavigation() {
    static SessionNavigation hooks;
    return hooks;
}

} // namespace velquin
