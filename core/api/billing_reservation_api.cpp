/*
 * Reads one reservation over HTTP and hands the body to BillingReservationStatus::fromJson
 * together with the target, so the answer is checked against what was asked for.
 */
#include "core/api/billing_reservation_api.h"

#include "core/api/request_identity.h"
#include "core/utils/format_exception.h"

namespace velquin {

QCoro::Task<BillingReservationStatus> BillingReservationApi::status(BillingReservationTarget target,
                                                                    CancelTokenPtr cancelToken) {
    http::Request request = freshReadRequest(target.path(), 5000, std::move(cancelToken));
    auto task = client_.fetch(std::move(request));
    const http::Response response = co_await task;
    // Other success codes, such as 202, come back from fetch without a throw, so they are refused
    // here.
    if (response.statusCode != 200 || !response.body.is_object()) {
        throw FormatException(QStringLiteral("Missing verified billing status"));
    }
    co_return BillingReservationStatus::fromJson(response.body, target);
}

} // namespace velquin
