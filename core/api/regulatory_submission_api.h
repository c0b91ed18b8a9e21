#pragma once

#include "core/api/http_client.h"
#include "core/models/regulatory_submission.h"

#include <optional>

namespace velquin {

// Regulatory requirement groups under the service's "journal-v1" protocol:
// every action reads the submission's state first and acts only when that
// state allows it, so a filled form reaches the provider once.
class RegulatorySubmissionApi {
public:
    explicit RegulatorySubmissionApi(http::HttpClient& client) : client_(client) {}

    QCoro::Task<std::optional<RegulatoryResult>> status(RegulatoryRequest request,
                                                        CancelTokenPtr cancelToken = {});
    QCoro::Task<RegulatoryResult> submit(RegulatoryRequest request, Json values,
                                         CancelTokenPtr cancelToken = {});
    // Throws StateError "No known unsubmitted group" unless the group is created and unsubmitted.
    QCoro::Task<RegulatoryResult> resume(RegulatoryRequest request, CancelTokenPtr cancelToken = {});
    // Throws StateError "Provider work may already have started" once past "prepared".
    QCoro::Task<RegulatoryResult> cancel(RegulatoryRequest request, CancelTokenPtr cancelToken = {});

private:
    http::HttpClient& client_;
};

} // namespace velquin
