#pragma once

#include "core/api/http_client.h"
#include "core/models/receptionist_call_result.h"

namespace velquin {

// Reads the recorded result of a receptionist preview call.
class ReceptionistResultApi {
public:
    explicit ReceptionistResultApi(http::HttpClient& client) : client_(client) {}

    QCoro::Task<ReceptionistCallResult> read(ReceptionistResultTarget target,
                                             CancelTokenPtr cancelToken = {});

private:
    http::HttpClient& client_;
};

} // namespace velquin
