#pragma once

// Which paid services the account can use right now, as the service states it
// in "service_availability" (of the prepaid wallet or of workflow readiness).
// A service the answer does not mention counts as available, so a missing or
// failed answer never blocks anything.

#include "core/utils/json.h"

#include <QString>

#include <map>

namespace velquin {

class ServiceAvailability {
public:
    // Reported nothing: what every failure yields.
    ServiceAvailability() = default;

    // Each non-empty key with a boolean, or an object whose "available" is a
    // boolean; other entries are skipped. Anything but an object is empty.
    static ServiceAvailability fromJson(const Json& value);
    // fromJson of the wallet answer's "service_availability".
    static ServiceAvailability fromWalletJson(const Json& wallet);

    // The reported value, or true for a service not reported.
    bool isAvailable(const QString& service) const;
    bool isReported(const QString& service) const { return services_.count(service) > 0; }
    bool isUnknown() const { return services_.empty(); }

    bool operator==(const ServiceAvailability&) const = default;

private:
    std::map<QString, bool> services_;
};

} // namespace velquin
