#pragma once

// The steps both journaled request clients (number orders and regulatory
// submissions) take around their own requests and results.

#include "core/api/http_client.h"
#include "core/api/request_identity.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velquin {

// Refuses before sending, with FormatException(environmentChanged), when the
// journaled request belongs to another service environment than client's.
http::Request journaledRequestOn(const http::HttpClient& client, const JournalProtocol& protocol,
                                 const QString& apiBaseUrl, const QString& requestId,
                                 const QString& environmentChanged, QString method, QString path);

// The answer speaks the protocol and echoes requestId over an object body;
// else a FormatException (missing when the key or body is off).
void verifyJournaledAnswer(const JournalProtocol& protocol, const http::Response& response,
                           const QString& requestId, const QString& missing);

// One send: the answer, or the HTTP failure it met. Other errors propagate.
struct JournaledAnswer {
    std::optional<http::Response> response;
    std::optional<http::HttpFailure> failure;
};
QCoro::Task<JournaledAnswer> fetchJournaled(http::HttpClient& client, http::Request request,
                                            CancelTokenPtr cancelToken);

// A 404 with notFoundCode from a service speaking the protocol: the journal
// does not know the request.
bool journalNotFound(const JournalProtocol& protocol, const http::HttpFailure& failure,
                     const QString& notFoundCode);

} // namespace velquin
