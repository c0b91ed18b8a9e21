#pragma once

#include "core/utils/cancel_token.h"
#include "core/utils/json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <exception>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace velquin {

namespace http {

// Header names compare without regard to case; insertion order is kept.
class Headers {
public:
    void set(const QString& name, const QString& value);
    void add(const QString& name, const QString& value);
    void remove(const QString& name);
    bool contains(const QString& name) const;
    std::optional<QString> value(const QString& name) const;
    QString valueOr(const QString& name, const QString& fallback = QString()) const;
    const std::vector<std::pair<QString, QString>>& entries() const { return entries_; }
    bool isEmpty() const { return entries_.empty(); }

private:
    std::vector<std::pair<QString, QString>> entries_;
};

enum class ResponseType { Json, PlainText, Bytes };

// One file of a multipart upload. The media type follows the file-name
// extension when contentType is empty ("application/octet-stream" without one).
struct MultipartFile {
    QString field;
    QString fileName;
    QByteArray data;
    QString contentType;
};

struct MultipartBody {
    std::vector<std::pair<QString, QString>> fields;
    std::vector<MultipartFile> files;
};

QString mediaTypeForFileName(const QString& fileName);

// The one value of a response header; nullopt when missing. A header sent
// more than once is refused with a FormatException carrying message.
std::optional<QString> singleHeader(const Headers& headers, const QString& name, const QString& message);

struct Request {
    QString method = QStringLiteral("GET");
    // Relative to the client's base URL ("/me/jobs"), or an absolute URL.
    QString path;
    QList<QPair<QString, QString>> query;
    Headers headers;
    std::optional<Json> body;
    std::optional<MultipartBody> multipart;
    std::optional<QByteArray> rawBody;
    QString rawContentType;
    ResponseType responseType = ResponseType::Json;
    // Statuses accepted besides 200 to 299.
    std::set<int> acceptedStatuses;
    // When set, exactly these statuses are answers (acceptedStatuses and the
    // 2xx range no longer count); any other is a failure like a 500.
    std::optional<std::set<int>> onlyStatuses;
    // Per-request time-outs in milliseconds; nothing means no limit.
    std::optional<qint64> connectTimeoutMs;
    std::optional<qint64> sendTimeoutMs;
    std::optional<qint64> receiveTimeoutMs;
    // The whole exchange, however steadily the answer trickles in.
    std::optional<qint64> totalTimeoutMs;
    // The most body bytes read; past it reading stops and the request fails
    // as a BadResponse without a response.
    std::optional<qint64> maxResponseBytes;
    // Redirects (301, 302, 303, 307, 308) are followed up to maxRedirects.
    // Within the origin of the request's URL one carries every header and
    // the body; one to another origin is followed only without a body (a
    // 307 or 308 of a request with one is refused) and then without the
    // credentials (Authorization, Proxy-Authorization, cookies). A request
    // to the sign-in and session endpoints under the base URL's "/auth/"
    // never leaves the origin, and an https request never follows one to
    // http. A refused redirect is a BadResponse carrying its response.
    bool followRedirects = true;
    int maxRedirects = 5;
    CancelTokenPtr cancelToken;
    // Free-form values that interceptors attach to one request.
    QVariantMap extras;

    // The full URL of this request against a base URL.
    QUrl resolvedUrl(const QUrl& baseUrl) const;
};

// One request on its way to an answer: the first, or one a redirect led to.
struct Hop {
    QUrl url;
    // The method, headers and body this hop sends.
    Request request;
    // Sent to another origin than the first: the credentials stayed behind.
    bool leftOrigin = false;
};

// Scheme, host and port alike (the port defaulted by scheme).
bool sameOrigin(const QUrl& a, const QUrl& b);

// The hop a redirect with status and its Location resolved to target leads
// to from `from`, or why it is not followed (the rules at
// Request::followRedirects). first is the URL the request was sent to, baseUrl
// the client's.
std::variant<Hop, QString> redirectedHop(const Hop& from, int status, const QUrl& target, const QUrl& first,
                                         const QUrl& baseUrl);

struct Response {
    int statusCode = 0;
    Headers headers;
    // Decoded body: JSON (null when empty; a JSON string when the body is not JSON),
    // the text for PlainText answers; raw bytes always.
    Json body;
    QString text;
    QByteArray bytes;
    Request request;
    QUrl url;
    // Answered by another origin than the client's base (or on a hop that left
    // it and so carried none of the request's credentials): not the service's
    // own word.
    bool fromOtherOrigin = false;
};

enum class FailureKind { Cancel, Connection, Timeout, BadResponse, Unknown };
// Which limit a FailureKind::Timeout exceeded; none for other kinds.
enum class TimeoutPhase { none, connect, send, receive, total };

QString failureKindName(FailureKind kind);

// The one failure type of the HTTP client.
class HttpFailure : public std::exception {
public:
    HttpFailure(Request request, std::optional<Response> response, FailureKind kind, QString message,
                Json error = nullptr);

    const char* what() const noexcept override { return what_.c_str(); }

    const Request& request() const { return request_; }
    Request& request() { return request_; }
    const std::optional<Response>& response() const { return response_; }
    FailureKind kind() const { return kind_; }
    TimeoutPhase timeoutPhase() const { return timeoutPhase_; }
    const QString& message() const { return message_; }
    const Json& error() const { return error_; }
    // Status code of the response, 0 without one.
    int statusCode() const { return response_ ? response_->statusCode : 0; }
    // The response body when it is a JSON object, else nullptr.
    const Json* jsonObjectBody() const;

    // The same failure with another message and error value.
    HttpFailure withMessage(const QString& message, Json error) const;
    // A FailureKind::Timeout of the given limit.
    static HttpFailure timeout(Request request, TimeoutPhase phase, QString message);
    // An answer of another origin refused as the request's failure: a
    // FailureKind::BadResponse that keeps none of it (no status, headers or
    // body), so nothing downstream can read it as the service's.
    static HttpFailure otherOrigin(Request request, int status);
    // Made by otherOrigin.
    bool fromOtherOrigin() const { return fromOtherOrigin_; }

private:
    Request request_;
    std::optional<Response> response_;
    FailureKind kind_;
    TimeoutPhase timeoutPhase_ = TimeoutPhase::none;
    bool fromOtherOrigin_ = false;
    QString message_;
    Json error_;
    std::string what_;
};

} // namespace http
} // namespace velquin
