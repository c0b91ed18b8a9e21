#pragma once

// What the Build home reads besides readiness: how many receptionists the
// account has (the receptionist workflow counts as configured with one) and
// the apps the account granted access. Both are read anew by each screen
// that follows them.

#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <QString>

#include <vector>

namespace velquin {

// The size of "agents" of GET "/me/inbound-agents" ([] when absent or
// null); a FormatException when an element is no object.
extern const AutoDisposing<FutureProvider<int>> buildReceptionistCountProvider;

struct OAuthGrant {
    QString clientId;
    QString clientName;
    bool smsOnly = false;
    // The client name, or its id when the name is empty.
    QString displayName() const { return clientName.isEmpty() ? clientId : clientName; }
    bool operator==(const OAuthGrant&) const = default;
};
// "grants" of GET "/auth/oauth-grants", in answer order.
std::vector<OAuthGrant> oauthGrantsFromJson(const Json& answer);
extern const AutoDisposing<FutureProvider<std::vector<OAuthGrant>>> oauthGrantsProvider;

} // namespace velquin
