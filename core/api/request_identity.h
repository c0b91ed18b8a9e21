#pragma once

#include "core/api/http_types.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <set>

namespace velquin {

// Per-request settings laid over the HTTP client's defaults. Headers are added
// to the client's own; unset values keep the defaults.
struct RequestOptions {
    http::Headers headers;
    std::optional<qint64> sendTimeoutMs;
    std::optional<qint64> receiveTimeoutMs;
    std::optional<bool> followRedirects;
    std::set<int> acceptedStatuses;

    void applyTo(http::Request& request) const;
};

inline const QString kIdempotencyKeyHeader = QStringLiteral("Idempotency-Key");

// "Idempotency-Key" = requestId, or a fresh UUID v4 when none is given.
// Throws ArgumentError("requestId", "Invalid request ID") for a key that is
// empty, longer than 128 characters or not made of [A-Za-z0-9._-].
RequestOptions fundedRequestOptions(const std::optional<QString>& requestId = std::nullopt);

// "Idempotency-Key" = requestId, which must be a lower-case UUID v7; else
// ArgumentError("request_id", "A stable UUIDv7 is required").
RequestOptions jobRequestOptions(const std::optional<QString>& requestId);

// The answer of a greeting mutation must echo the key in its header.
void verifyGreetingMutationIdentity(const http::Headers& headers, const QString& key);
// The greeting-request answer must name the request that was read.
Json verifyGreetingRequestIdentity(const Json& body, const QString& requestId);

// A GET that must reach the service itself: "Cache-Control: no-cache" and the
// same send and receive limit.
http::Request freshReadRequest(QString path, qint64 limitMs, CancelTokenPtr cancelToken = nullptr);

// A versioned protocol of the journaled requests: the header that names it,
// its version, and the message of an answer that does not speak it.
struct JournalProtocol {
    QString header;
    QString version;
    QString unavailableMessage;
};

// Whether two API base URLs name the same service environment: scheme, host
// and port compared as the network sees them, paths without trailing slashes.
bool sameApiEnvironment(const QUrl& a, const QUrl& b);

// A journaled request under its protocol: the journal's fixed key, the
// protocol header, 30 s to send, 70 s to answer, redirects not followed.
http::Request journaledProtocolRequest(const JournalProtocol& protocol, const QString& requestId,
                                       QString method, QString path);
// The answer must carry the protocol header once, naming the version;
// otherwise a FormatException with the protocol's message.
void verifyJournalProtocol(const JournalProtocol& protocol, const http::Headers& headers);

// The "Idempotency-Key" of an answer, or nullopt when missing; a header sent
// more than once fails with a FormatException carrying message.
std::optional<QString> responseIdempotencyKey(const http::Headers& headers, const QString& message);

} // namespace velquin
