#pragma once

#include "core/api/http_client.h"
#include "core/models/billing_reservation.h"

namespace velquin {

// The verified read of one credit reservation.
class BillingReservationApi {
public:
    explicit BillingReservationApi(http::HttpClient& client) : client_(client) {}

    // Only HTTP 200 with a body counts ("Missing verified billing status").
    QCoro::Task<BillingReservationStatus> status(BillingReservationTarget target,
                                                 CancelTokenPtr cancelToken = {});

private:
    http::HttpClient& client_;
};

} // namespace velquin
