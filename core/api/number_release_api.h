#pragma once

#include "core/api/http_client.h"
#include "core/models/number_release.h"

#include <optional>

namespace velquin {

// Release preview, schedule and progress of a rented number; every answer
// must prove it belongs to the same purchase and phone.
class NumberReleaseApi {
public:
    explicit NumberReleaseApi(http::HttpClient& client) : client_(client) {}

    // nullopt when the number has no release.
    QCoro::Task<std::optional<NumberRelease>> status(NumberReleaseTarget target,
                                                     CancelTokenPtr cancelToken = {});
    QCoro::Task<NumberReleaseSchedule> preview(NumberReleaseTarget target, CancelTokenPtr cancelToken = {});
    // Confirms exactly the previewed schedule under the caller's key.
    QCoro::Task<NumberReleaseSchedule> schedule(NumberReleaseTarget target, NumberReleaseSchedule preview,
                                                QString key, CancelTokenPtr cancelToken = {});

private:
    http::HttpClient& client_;
};

} // namespace velquin
