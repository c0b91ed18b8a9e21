#pragma once

#include "core/api/http_client.h"
#include "core/models/number_order.h"

#include <optional>

namespace velquin {

// Renting a number under the service's "prepaid-v1" order protocol: asks
// first whether the order is known, sends it only when not, and believes only
// answers that prove they belong to the journaled order.
class NumberOrderApi {
public:
    explicit NumberOrderApi(http::HttpClient& client) : client_(client) {}

    // The service's result, or nullopt when it does not know the order.
    QCoro::Task<std::optional<NumberOrderResult>> status(NumberOrderRequest request,
                                                         CancelTokenPtr cancelToken = {});
    // Throws NumberOrderRejected on a definitive refusal.
    QCoro::Task<NumberOrderResult> submit(NumberOrderRequest request, CancelTokenPtr cancelToken = {});

private:
    http::HttpClient& client_;
};

} // namespace velquin
