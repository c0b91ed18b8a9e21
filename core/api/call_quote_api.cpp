/*
 * Picks the quote endpoint from the kind of target, sends the request and returns the answer only
 * if it parses against that target and has not expired. A draft is posted because the job itself
 * travels in the body; the other kinds are named by path or query. A 402 still carries a quote,
 * which is parsed as one with insufficient credits.
 */
#include "core/api/call_quote_api.h"

#include "core/api/api_path.h"
#include "core/api/request_identity.h"
#include "core/utils/clock.h"
#include "core/utils/format_exception.h"

namespace velquin {

QCoro::Task<CallQuote> CallQuoteApi::quote(CallQuoteTarget target, CancelTokenPtr cancelToken) {
    http::Request request = freshReadRequest(QString(), 5000, std::move(cancelToken));
    if (target.jobId()) {
        // A missing target id becomes empty text, which apiPath refuses by throwing
        // InvalidPathSegment.
        request.path =
            apiPath(u"/me/jobs/{}/targets/{}/quote", *target.jobId(), target.targetId().value_or(QString()));
    } else if (target.draftJob()) {
        request.method = QStringLiteral("POST");
        request.path = QStringLiteral("/me/jobs/quote");
        request.body = Json{{"job", Json::parse(target.draftJob()->toStdString())},
                            {"target_index", target.targetIndex().value_or(0)}};
    } else {
        request.path = QStringLiteral("/me/billing/quote");
        const QString service = target.requestedService();
        request.query.append({QStringLiteral("service"), service});
        if (service == QLatin1String("webrtc_call")) {
            request.query.append({QStringLiteral("destination"), target.destination()});
            request.query.append({QStringLiteral("caller_id"), target.callerId()});
        }
    }
    // Without this, fetch would treat 402 as a failure and the quote in its body would be lost.
    request.acceptedStatuses = {402};

    auto task = client_.fetch(std::move(request));
    const http::Response response = co_await task;
    const int status = response.statusCode;
    if ((status != 200 && status != 402) || !response.body.is_object()) {
        throw FormatException(QStringLiteral("Missing verified call quote"));
    }
    CallQuote quote = CallQuote::fromJson(response.body, target, status == 402);
    // A quote counts as expired from the exact instant of expiresAt.
    if (quote.expiresAt <= Clock::instance().now()) {
        throw FormatException(QStringLiteral("Expired call quote"));
    }
    co_return quote;
}

} // namespace velquin
