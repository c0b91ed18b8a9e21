/*
 * Builds requests and options that carry a stable identity, and checks that answers bring the same
 * identity back. Settings are gathered in a RequestOptions and laid over a request by applyTo,
 * while the verify functions throw a FormatException on a mismatch. For journaled requests the two
 * sides meet: the header and version sent are the ones later demanded of the answer.
 */
#include "core/api/request_identity.h"

#include "core/utils/format_exception.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

namespace velquin {

void RequestOptions::applyTo(http::Request& request) const {
    for (const auto& [name, value] : headers.entries()) {
        request.headers.set(name, value);
    }
    if (sendTimeoutMs) {
        request.sendTimeoutMs = sendTimeoutMs;
    }
    if (receiveTimeoutMs) {
        request.receiveTimeoutMs = receiveTimeoutMs;
    }
    // Tests whether a value was given, not what it is, so an explicit false still reaches the
    // request; journaledProtocolRequest depends on that.
    if (followRedirects) {
        request.followRedirects = *followRedirects;
    }
    // Merged into the request's own set, so options can widen what is accepted but never narrow
    // it.
    request.acceptedStatuses.insert(acceptedStatuses.begin(), acceptedStatuses.end());
}

RequestOptions fundedRequestOptions(const std::optional<QString>& requestId) {
    QString key;
    if (requestId) {
        // The pattern needs at least one character, so an ID that is given but empty throws and
        // does not fall back to a fresh key.
        if (requestId->size() > 128 || !wire::fullMatch(u"[A-Za-z0-9._-]+", *requestId)) {
            throw ArgumentError(QStringLiteral("requestId"), QStringLiteral("Invalid request ID"));
        }
        key = *requestId;
    } else {
        // Differs on each call, so a caller whose retry must carry the same key has to pass one.
        key = uuidV4();
    }
    RequestOptions options;
    options.headers.set(kIdempotencyKeyHeader, key);
    return options;
}

RequestOptions jobRequestOptions(const std::optional<QString>& requestId) {
    if (!requestId || !isLowerUuidV7(*requestId)) {
        throw ArgumentError(QStringLiteral("request_id"), QStringLiteral("A stable UUIDv7 is required"));
    }
    RequestOptions options;
    options.headers.set(kIdempotencyKeyHeader, *requestId);
    return options;
}

std::optional<QString> responseIdempotencyKey(const http::Headers& headers, const QString& message) {
    return http::singleHeader(headers, kIdempotencyKeyHeader, message);
}

void verifyGreetingMutationIdentity(const http::Headers& headers, const QString& key) {
    const QString message = QStringLiteral("Greeting response identity could not be verified.");
    const auto echoed = responseIdempotencyKey(headers, message);
    if (!echoed || *echoed != key) {
        throw FormatException(message);
    }
}

Json verifyGreetingRequestIdentity(const Json& body, const QString& requestId) {
    const auto echoed = wire::textAt(body, "request_id");
    if (!echoed || *echoed != requestId) {
        throw FormatException(QStringLiteral("Greeting result identity could not be verified."));
    }
    return body;
}

http::Request freshReadRequest(QString path, qint64 limitMs, CancelTokenPtr cancelToken) {
    http::Request request;
    request.path = std::move(path);
    request.headers.set(QStringLiteral("Cache-Control"), QStringLiteral("no-cache"));
    // The limit applies to sending and receiving separately, so the two together may take longer
    // than limitMs.
    request.sendTimeoutMs = limitMs;
    request.receiveTimeoutMs = limitMs;
    request.cancelToken = std::move(cancelToken);
    return request;
}

http::Request journaledProtocolRequest(const JournalProtocol& protocol, const QString& requestId,
                                       QString method, QString path) {
    http::Request request;
    request.method = std::move(method);
    request.path = std::move(path);
    RequestOptions options;
    options.headers.set(kIdempotencyKeyHeader, requestId);
    options.headers.set(protocol.header, protocol.version);
    options.sendTimeoutMs = 30000;
    options.receiveTimeoutMs = 70000;
    options.followRedirects = false;
    options.applyTo(request);
    return request;
}

void verifyJournalProtocol(const JournalProtocol& protocol, const http::Headers& headers) {
    // A missing header compares unequal to the version, so absence and a wrong version end in the
    // same message.
    if (http::singleHeader(headers, protocol.header, protocol.unavailableMessage) != protocol.version) {
        throw FormatException(protocol.unavailableMessage);
    }
}

} // namespace velquin
