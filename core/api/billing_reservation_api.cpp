#include "core/api/billing_reservation_api.h"

#include "core/utils/format_exception.h"

namespace velquin {

QCoro::Task<BillingReservationStatus> BillingReservationApi::status(BillingReservationTarget target,
                                                                    CancelTokenPtr cancelToken) {
    http::Request request;
    request.path = target.path();
    request.headers.set(QStringLiteral("Cache-Control"), QStringLiteral("no-cache"));
    request.sendTimeoutMs = 5000;
    request.receiveTimeoutMs = 5000;
    request.cancelToken = std::move(cancelToken);
    auto task = client_.fetch(std::move(request));
    const http::Response response = co_await task;
    if (response.statusCode != 200 || !response.body.is_object()) {
        throw FormatException(QStringLiteral("Missing verified billing status"));
    }
    co_return BillingReservationStatus::fromJson(response.body, target);
}

} // namespace velquin
