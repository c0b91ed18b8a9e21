/*
 * Reduces the service's answer to a map from service name to yes or no, and answers look-ups from
 * it.
 */
#include "core/models/service_availability.h"

namespace velquin {

ServiceAvailability ServiceAvailability::fromJson(const Json& value) {
    ServiceAvailability out;
    if (!value.is_object()) {
        return out;
    }
    for (const auto& [key, entry] : value.items()) {
        if (key.empty()) {
            continue;
        }
        // Both {"sms":false} and {"sms":{"available":false}} store false. {"sms":"no"} stores
        // nothing, so "sms" goes on counting as available.
        const Json* available = entry.is_object() ? wire::find(entry, "available") : &entry;
        if (available && available->is_boolean()) {
            out.services_.emplace(qstr(key), available->get<bool>());
        }
    }
    return out;
}

ServiceAvailability ServiceAvailability::fromWalletJson(const Json& wallet) {
    if (!wallet.is_object()) {
        return {};
    }
    return fromJson(wire::valueAt(wallet, "service_availability"));
}

bool ServiceAvailability::isAvailable(const QString& service) const {
    const auto it = services_.find(service);
    return it == services_.end() || it->second;
}

} // namespace velquin
