#pragma once

#include "core/utils/json.h"

#include <optional>
#include <set>

namespace velquin {

// The prepaid refusals that a paid request can meet before the service admits it.
enum class PrepaidRefusalKind {
    insufficientCredits, // "insufficient_credits", HTTP 402
    fundsReserved,       // "funds_reserved", HTTP 409
    pricingUnavailable,  // "pricing_unavailable", HTTP 503
};

// The first kind without a reason that the status and code name.
std::optional<PrepaidRefusalKind> prepaidRefusalKindFor(int status, const Json& code);

// True only for a refusal that happened before the service took the request
// in: a JSON object body that names no created thing ("message_id",
// "request_id", "reservation_id", "status", "job_id", "purchase_id") and whose
// status and code name one of kinds.
bool isDefinitivePreAdmissionRefusal(int status, const Json& body, const std::set<PrepaidRefusalKind>& kinds);

} // namespace velquin
