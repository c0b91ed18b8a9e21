#pragma once

#include "core/api/http_types.h"

#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace velquin::http {

class HttpClient;

// What an interceptor hook decides: pass on, resolve with a response, or reject.
// A request hook that resolves skips the network; a response hook that
// resolves skips the later response hooks; a failure hook that rejects skips
// the later failure hooks.
struct RequestStep {
    enum class Action { Next, Resolve, Reject };
    Action action = Action::Next;
    std::optional<Request> request;
    std::optional<Response> response;
    std::optional<HttpFailure> failure;

    static RequestStep next(Request r) { return {Action::Next, std::move(r), {}, {}}; }
    static RequestStep resolve(Response r) { return {Action::Resolve, {}, std::move(r), {}}; }
    static RequestStep reject(HttpFailure f) { return {Action::Reject, {}, {}, std::move(f)}; }
};

struct ResponseStep {
    enum class Action { Next, Resolve, Reject };
    Action action = Action::Next;
    std::optional<Response> response;
    std::optional<HttpFailure> failure;

    static ResponseStep next(Response r) { return {Action::Next, std::move(r), {}}; }
    static ResponseStep resolve(Response r) { return {Action::Resolve, std::move(r), {}}; }
    static ResponseStep reject(HttpFailure f) { return {Action::Reject, {}, std::move(f)}; }
};

struct FailureStep {
    enum class Action { Next, Resolve, Reject };
    Action action = Action::Next;
    std::optional<Response> response;
    std::optional<HttpFailure> failure;

    static FailureStep next(HttpFailure f) { return {Action::Next, {}, std::move(f)}; }
    static FailureStep resolve(Response r) { return {Action::Resolve, std::move(r), {}}; }
    static FailureStep reject(HttpFailure f) { return {Action::Reject, {}, std::move(f)}; }
};

// One link of the client's ordered interceptor chain. Hooks run in the order
// the interceptors were added; every default passes on unchanged.
class Interceptor {
public:
    virtual ~Interceptor() = default;
    virtual QCoro::Task<RequestStep> onRequest(Request request, HttpClient& client);
    virtual QCoro::Task<ResponseStep> onResponse(Response response, HttpClient& client);
    virtual QCoro::Task<FailureStep> onFailure(HttpFailure failure, HttpClient& client);
};

// The connect and first-byte bound of the service's ordinary requests: a
// server that accepts and never answers fails them as a time-out.
inline constexpr qint64 kServiceRequestTimeoutMs = 30000;

// HTTP client over QNetworkAccessManager: every request runs the interceptor
// chain, then the network, then the response or failure hooks. A status of
// 200 to 299, or one the request accepts, is a response; anything else is an
// HttpFailure carrying the response.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QUrl baseUrl, QObject* parent = nullptr);
    ~HttpClient() override;

    const QUrl& baseUrl() const { return baseUrl_; }
    void addInterceptor(std::shared_ptr<Interceptor> interceptor);
    const std::vector<std::shared_ptr<Interceptor>>& interceptors() const { return interceptors_; }

    // Sends the request through the whole chain. Throws HttpFailure. A
    // request that carries a cancel token is aborted when the token fires
    // (a failure of kind Cancel).
    QCoro::Task<Response> fetch(Request request);
    // The same with cancelToken put on the request (when given).
    QCoro::Task<Response> fetch(Request request, CancelTokenPtr cancelToken);

    QCoro::Task<Response> get(QString path, QList<QPair<QString, QString>> query = {});
    QCoro::Task<Response> post(QString path, Json body = Json::object());
    QCoro::Task<Response> put(QString path, Json body = Json::object());
    QCoro::Task<Response> patch(QString path, Json body = Json::object());
    QCoro::Task<Response> del(QString path, QList<QPair<QString, QString>> query = {});

    QNetworkAccessManager* networkAccessManager() const { return nam_; }

    // Bounds for the requests that set none of their own: the connection,
    // and the wait for the answer's first byte (then between its chunks).
    void setDefaultTimeouts(std::optional<qint64> connectMs, std::optional<qint64> receiveMs) {
        defaultConnectTimeoutMs_ = connectMs;
        defaultReceiveTimeoutMs_ = receiveMs;
    }

    // A client of the service at its base URL takes no other origin's answer:
    // whatever status one has, a redirect's target or an absolute URL
    // elsewhere fails the request as HttpFailure::otherOrigin, before any
    // interceptor or caller sees it.
    void refuseOtherOriginAnswers() { refuseOtherOrigin_ = true; }

private:
    QCoro::Task<Response> send(Request request);

    QUrl baseUrl_;
    QNetworkAccessManager* nam_;
    std::vector<std::shared_ptr<Interceptor>> interceptors_;
    std::optional<qint64> defaultConnectTimeoutMs_;
    std::optional<qint64> defaultReceiveTimeoutMs_;
    bool refuseOtherOrigin_ = false;
};

} // namespace velquin::http
