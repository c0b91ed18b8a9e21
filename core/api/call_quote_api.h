#pragma once

#include "core/api/http_client.h"
#include "core/models/call_quote.h"

namespace velquin {

// Asks the service what a call will cost; the answer is verified before it is
// believed and refused once expired (the expiry is read on the module clock).
class CallQuoteApi {
public:
    explicit CallQuoteApi(http::HttpClient& client) : client_(client) {}

    QCoro::Task<CallQuote> quote(CallQuoteTarget target, CancelTokenPtr cancelToken = {});

private:
    http::HttpClient& client_;
};

} // namespace velquin
