#include "core/models/prepaid_refusal.h"

namespace velquin {

std::optional<PrepaidRefusalKind> prepaidRefusalKindFor(int status, const Json& code) {
    if (!code.is_string()) {
        return std::nullopt;
    }
    const auto& c = code.get_ref<const std::string&>();
    if (status == 402 && c == "insufficient_credits") {
        return PrepaidRefusalKind::insufficientCredits;
    }
    if (status == 409 && c == "funds_reserved") {
        return PrepaidRefusalKind::fundsReserved;
    }
    if (status == 503 && c == "pricing_unavailable") {
        return PrepaidRefusalKind::pricingUnavailable;
    }
    return std::nullopt;
}

bool isDefinitivePreAdmissionRefusal(int status, const Json& body,
                                     const std::set<PrepaidRefusalKind>& kinds) {
    if (!body.is_object()) {
        return false;
    }
    for (const char* key :
         {"message_id", "request_id", "reservation_id", "status", "job_id", "purchase_id"}) {
        if (body.contains(key)) {
            return false;
        }
    }
    const auto it = body.find("code");
    if (it == body.end()) {
        return false;
    }
    const auto kind = prepaidRefusalKindFor(status, *it);
    return kind && kinds.count(*kind) > 0;
}

} // namespace velquin
