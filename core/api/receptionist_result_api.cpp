#include "core/api/receptionist_result_api.h"

#include "core/api/request_identity.h"
#include "core/utils/format_exception.h"

namespace velquin {

QCoro::Task<ReceptionistCallResult> ReceptionistResultApi::read(ReceptionistResultTarget target,
                                                                CancelTokenPtr cancelToken) {
    http::Request request = freshReadRequest(target.path(), 5000, std::move(cancelToken));
    // Only these two are answers; any other status is a request failure of the client.
    request.onlyStatuses = std::set<int>{200, 202};
    auto task = client_.fetch(std::move(request));
    http::Response response = co_await task;
    const int status = response.statusCode;
    if (response.body.is_null()) {
        throw FormatException(QStringLiteral("Missing original call result"));
    }
    co_return ReceptionistCallResult::fromJson(response.body, target, status);
}

} // namespace velquin
