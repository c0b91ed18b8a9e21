/*
 * Copies a plan change route between the service's JSON and optional fields, key by key, without
 * checking that the fields suit the method. Both directions list the same eight keys, so a field
 * added to the reader is lost on writing unless toJson gets it too.
 */
#include "core/models/change_route.h"

#include "core/models/profile_json.h"

namespace velquin {

ChangeRoute ChangeRoute::fromJson(const Json& map) {
    ChangeRoute r;
    r.method = fromWire<RouteMethod>(wire::valueAt(map, "method"));
    r.productId = BillingJson::string(wire::valueAt(map, "product_id"));
    r.appAccountToken = BillingJson::string(wire::valueAt(map, "app_account_token"));
    r.basePlanId = BillingJson::string(wire::valueAt(map, "base_plan_id"));
    r.offerToken = BillingJson::string(wire::valueAt(map, "offer_token"));
    // Goes through textForm where the other texts use string, so a numeric mode such as 5 is kept
    // as "5" and written back as text.
    r.replacementMode = profile_json::textForm(wire::valueAt(map, "replacement_mode"));
    r.needsOldToken = BillingJson::boolean(wire::valueAt(map, "needs_old_token"));
    r.obfuscatedAccountId = BillingJson::string(wire::valueAt(map, "obfuscated_account_id"));
    return r;
}

std::optional<ChangeRoute> ChangeRoute::maybe(const Json& value) {
    const auto map = BillingJson::map(value);
    return map ? std::optional<ChangeRoute>(fromJson(*map)) : std::nullopt;
}

OrderedJson ChangeRoute::toJson() const {
    OrderedJson out = OrderedJson::object();
    putEnum(out, "method", method);
    BillingJson::put(out, "product_id", productId);
    BillingJson::put(out, "app_account_token", appAccountToken);
    BillingJson::put(out, "base_plan_id", basePlanId);
    BillingJson::put(out, "offer_token", offerToken);
    BillingJson::put(out, "replacement_mode", replacementMode);
    BillingJson::put(out, "needs_old_token", needsOldToken);
    BillingJson::put(out, "obfuscated_account_id", obfuscatedAccountId);
    return out;
}

} // namespace velquin
