#pragma once

#include "core/api/http_client.h"
#include "core/models/job_budget.h"

#include <optional>

namespace velquin {

// The verified budget read of one job target.
class JobBudgetApi {
public:
    explicit JobBudgetApi(http::HttpClient& client) : client_(client) {}

    // Only HTTP 200 with a body counts ("Missing job budget evidence").
    QCoro::Task<JobBudgetStatus> status(JobBudgetTarget target, CancelTokenPtr cancelToken = {});

private:
    http::HttpClient& client_;
};

// The budget carried by an incoming call's offer, or nullopt when it has none.
// The offer must echo the call and be an offer ("Incoming offer identity mismatch").
QCoro::Task<std::optional<CallBudget>> fetchIncomingCallBudget(http::HttpClient& client, QString callId);

} // namespace velquin
