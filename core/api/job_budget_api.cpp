/*
 * Fetches the budget of a job or of an incoming call, and passes a body to fromJson only after
 * checking that it is the expected kind of answer.
 */
#include "core/api/job_budget_api.h"

#include "core/api/api_path.h"
#include "core/api/request_identity.h"
#include "core/utils/format_exception.h"
#include "core/utils/json.h"

namespace velquin {

QCoro::Task<JobBudgetStatus> JobBudgetApi::status(JobBudgetTarget target, CancelTokenPtr cancelToken) {
    http::Request request = freshReadRequest(target.path(), 5000, std::move(cancelToken));
    auto task = client_.fetch(std::move(request));
    const http::Response response = co_await task;
    // A 2xx status other than 200 is refused too, as is a 200 whose body is not a JSON object.
    if (response.statusCode != 200 || !response.body.is_object()) {
        throw FormatException(QStringLiteral("Missing job budget evidence"));
    }
    co_return JobBudgetStatus::fromJson(response.body, target);
}

QCoro::Task<std::optional<CallBudget>> fetchIncomingCallBudget(http::HttpClient& client, QString callId) {
    // Checked before the id enters the path: 256 characters pass, 257 throw, and a slash is not
    // among the allowed characters.
    if (callId.size() > 256 || !wire::fullMatch(u"[A-Za-z0-9_.:-]+", callId)) {
        throw FormatException(QStringLiteral("Invalid incoming call identity"));
    }
    http::Request request = freshReadRequest(apiPath(u"/me/webrtc/calls/{}/offer", callId), 3000);
    auto task = client.fetch(std::move(request));
    const http::Response response = co_await task;
    // The answer must repeat the requested id, or another call's offer could be read as this
    // call's budget.
    if (!response.body.is_object() || wire::textAt(response.body, "call_id") != callId ||
        wire::textAt(response.body, "sdp_type") != QStringLiteral("offer")) {
        throw FormatException(QStringLiteral("Incoming offer identity mismatch"));
    }
    co_return CallBudget::fromJson(response.body);
}

} // namespace velquin
