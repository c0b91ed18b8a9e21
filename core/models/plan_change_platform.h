#pragma once

// The platform a plan-change request speaks for, sent as its "platform"
// query. This client is always the web one: the service's hosted billing is
// its purchase channel, and plans an app store bills are only shown here.

#include "core/models/billing_json.h"

namespace velquin {

enum class PlanChangePlatform { ios, android, web, macos };

template <> struct BillingEnum<PlanChangePlatform> {
    static constexpr const char* name = "PlanChangePlatform";
    static constexpr std::array<WireMember<PlanChangePlatform>, 4> members{{
        {PlanChangePlatform::ios, "ios", "ios"},
        {PlanChangePlatform::android, "android", "android"},
        {PlanChangePlatform::web, "web", "web"},
        {PlanChangePlatform::macos, "macos", "macos"},
    }};
};

// Only the web platform may open the hosted billing pages.
inline bool allowsStripeRoutes(PlanChangePlatform platform) {
    return platform == PlanChangePlatform::web;
}

} // namespace velquin
