#pragma once

// What the Build home reads besides readiness: how many receptionists the
// account has (the receptionist workflow counts as configured with one) and
// the apps the account granted access (oauthGrantsProvider). Both are read
// anew by each screen that follows them.

#include "core/providers/provider_container.h"
#include "core/utils/json.h"
#include "features/settings/api_keys.h"

#include <QString>

#include <vector>

namespace velquin {

// The size of "agents" of GET "/me/inbound-agents" ([] when absent or
// null); a FormatException when an element is no object.
extern const AutoDisposing<FutureProvider<int>> buildReceptionistCountProvider;

} // namespace velquin
