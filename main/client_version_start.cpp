/*
 * Builds the header value from Env and stores it in ClientVersion for requests to read.
 */
#include "main/client_version_start.h"

#include "core/api/client_version.h"
#include "core/config/env.h"

namespace velquin {

void computeClientVersionAtStart() {
    ClientVersion::set(clientVersionHeaderValue(Env::appVersion(), Env::buildNumber()));
}

} // namespace velquin
