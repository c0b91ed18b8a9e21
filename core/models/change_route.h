#pragma once

// How one step of a plan change is carried out; the service sends it as the
// "undo" of a pending change. The fields after the method describe an app
// store purchase: this client keeps them and writes them back unchanged.

#include "core/models/billing_json.h"

#include <QString>

#include <optional>

namespace velquin {

enum class RouteMethod { storekitPurchase, playBillingFlow, api };

template <> struct BillingEnum<RouteMethod> {
    static constexpr const char* name = "RouteMethod";
    static constexpr std::array<WireMember<RouteMethod>, 3> members{{
        {RouteMethod::storekitPurchase, "storekit_purchase", "storekitPurchase"},
        {RouteMethod::playBillingFlow, "play_billing_flow", "playBillingFlow"},
        {RouteMethod::api, "api", "api"},
    }};
};

struct ChangeRoute {
    std::optional<RouteMethod> method;
    std::optional<QString> productId;
    std::optional<QString> appAccountToken;
    std::optional<QString> basePlanId;
    std::optional<QString> offerToken;
    // The text form of whatever value came (a number as its digits).
    std::optional<QString> replacementMode;
    std::optional<bool> needsOldToken;
    std::optional<QString> obfuscatedAccountId;

    bool operator==(const ChangeRoute&) const = default;

    static ChangeRoute fromJson(const Json& map);
    // The route when the value is an object, else none.
    static std::optional<ChangeRoute> maybe(const Json& value);
    OrderedJson toJson() const;
};

} // namespace velquin
