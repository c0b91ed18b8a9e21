/*
 * Builds, sends and checks requests tied to a fixed request id, with protocol and error texts
 * supplied by the caller. The request comes from journaledRequestOn and goes out through
 * fetchJournaled; its response then belongs in verifyJournaledAnswer, its failure in
 * journalNotFound.
 */
#include "core/api/journaled_request.h"

#include "core/utils/format_exception.h"
#include "core/utils/json.h"

namespace velquin {

http::Request journaledRequestOn(const http::HttpClient& client, const JournalProtocol& protocol,
                                 const QString& apiBaseUrl, const QString& requestId,
                                 const QString& environmentChanged, QString method, QString path) {
    if (!sameApiEnvironment(client.baseUrl(), QUrl(apiBaseUrl))) {
        throw FormatException(environmentChanged);
    }
    return journaledProtocolRequest(protocol, requestId, std::move(method), std::move(path));
}

void verifyJournaledAnswer(const JournalProtocol& protocol, const http::Response& response,
                           const QString& requestId, const QString& missing) {
    // Checked first, so a service without the protocol gets the protocol's own message and not the
    // missing one.
    verifyJournalProtocol(protocol, response.headers);
    if (responseIdempotencyKey(response.headers, missing) != requestId || !response.body.is_object()) {
        throw FormatException(missing);
    }
}

QCoro::Task<JournaledAnswer> fetchJournaled(http::HttpClient& client, http::Request request,
                                            CancelTokenPtr cancelToken) {
    JournaledAnswer answer;
    try {
        auto task = client.fetch(std::move(request), cancelToken);
        answer.response = co_await task;
    } catch (const http::HttpFailure& f) {
        // Kept as a value, so that exactly one of the two members is set on return.
        answer.failure = f;
    }
    co_return answer;
}

bool journalNotFound(const JournalProtocol& protocol, const http::HttpFailure& failure,
                     const QString& notFoundCode) {
    const Json* body = failure.jsonObjectBody();
    if (failure.statusCode() == 404 && body && wire::textAt(*body, "code") == notFoundCode) {
        // A matching 404 without the protocol throws here; other failures return false and stay
        // with the caller.
        verifyJournalProtocol(protocol, failure.response()->headers);
        return true;
    }
    return false;
}

} // namespace velquin
