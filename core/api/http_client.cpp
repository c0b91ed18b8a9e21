/*
 * Sends HTTP requests over Qt's network manager as coroutines, with interceptors, redirects,
 * time-outs, size limits and cancellation. fetch runs the request hooks, then send, then the
 * response or failure hooks; send loops over exchangeOnce, one network exchange for each hop, and
 * decides whether a status is an answer. The client can be destroyed during any wait, so code that
 * resumes checks a guarded pointer before it touches a member again. Errors travel as thrown
 * HttpFailure, which fetch catches from send and offers to the failure hooks.
 */
#include "core/api/http_client.h"

#include "core/utils/clock.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <utility>

namespace velquin::http {

namespace {

// A request whose client closed under it: the client's network manager took
// the reply down, and no hook may run on the client any more.
HttpFailure clientClosed(const Request& request) {
    return HttpFailure(request, std::nullopt, FailureKind::Cancel, QStringLiteral("The client was closed."));
}

// Waits until a reply finishes or is destroyed (a closing client deletes the
// replies it still has). The wait always ends from the event loop, never
// inside the signal, so nothing awaiting it runs on inside a destructor.
class ReplyEnd {
public:
    explicit ReplyEnd(QNetworkReply* reply) : reply_(reply) {}
    // A reply that has already finished will not signal again, so waiting for it would hang; the
    // coroutine goes straight on instead.
    bool await_ready() const noexcept { return !reply_ || reply_->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        // finished and destroyed can both fire for one reply, and resuming a coroutine twice is
        // undefined behaviour. The flag is shared by the two copies of the lambda, so the first
        // signal wins.
        auto ended = std::make_shared<bool>(false);
        auto end = [waiting, ended]() {
            if (std::exchange(*ended, true)) {
                return;
            }
            QTimer::singleShot(0, [waiting]() mutable { waiting.resume(); });
        };
        // No context object: both must reach the lambda while the reply dies.
        QObject::connect(reply_, &QNetworkReply::finished, end);
        QObject::connect(reply_, &QObject::destroyed, end);
    }
    void await_resume() const noexcept {}

private:
    QPointer<QNetworkReply> reply_;
};

} // namespace

// The default hooks pass their value on unchanged, so an interceptor overrides just the stages it
// cares about.
QCoro::Task<RequestStep> Interceptor::onRequest(Request request, HttpClient&) {
    co_return RequestStep::next(std::move(request));
}

QCoro::Task<ResponseStep> Interceptor::onResponse(Response response, HttpClient&) {
    co_return ResponseStep::next(std::move(response));
}

QCoro::Task<FailureStep> Interceptor::onFailure(HttpFailure failure, HttpClient&) {
    co_return FailureStep::next(std::move(failure));
}

HttpClient::HttpClient(QUrl baseUrl, QObject* parent)
    : QObject(parent), baseUrl_(std::move(baseUrl)), nam_(new QNetworkAccessManager(this)) {
    // exchangeOnce reads the reply after it has finished and schedules its deletion itself, so the
    // manager must not delete it first.
    nam_->setAutoDeleteReplies(false);
}

HttpClient::~HttpClient() = default;

void HttpClient::addInterceptor(std::shared_ptr<Interceptor> interceptor) {
    // Hooks run in the order of adding in all three stages; the response and failure stages do not
    // reverse it.
    interceptors_.push_back(std::move(interceptor));
}

// Request hooks run until one resolves or rejects. A response, even one made by a hook, then
// passes the response hooks, and a failure from any stage passes the failure hooks from the first
// interceptor on. A failure hook that resolves returns its response directly, without the response
// hooks.
QCoro::Task<Response> HttpClient::fetch(Request request) {
    const QPointer<HttpClient> self(this);
    // The copy keeps the interceptors alive and the iteration valid if one is added, or the client
    // is destroyed, while a hook is waiting.
    const auto chain = interceptors_;
    std::optional<Response> response;
    std::optional<HttpFailure> failure;

    for (const auto& interceptor : chain) {
        RequestStep step = co_await interceptor->onRequest(std::move(request), *this);
        if (!self) {
            throw clientClosed(step.request ? *step.request : Request{});
        }
        if (step.action == RequestStep::Action::Next) {
            // The request was moved into the hook, so it has to be taken back from the step before
            // the next hook or send uses it.
            request = std::move(*step.request);
            continue;
        }
        if (step.action == RequestStep::Action::Resolve) {
            response = std::move(step.response);
        } else {
            failure = std::move(step.failure);
        }
        break;
    }

    // Skipped when a request hook has already supplied the outcome: nothing goes over the network
    // then.
    if (!response && !failure) {
        try {
            // send gets a copy, because the request is still needed below to name it in a
            // clientClosed failure.
            response = co_await send(request);
        } catch (const HttpFailure& f) {
            failure = f;
        }
        if (!self) {
            throw clientClosed(request);
        }
    }

    if (response) {
        bool finished = false;
        for (const auto& interceptor : chain) {
            ResponseStep step = co_await interceptor->onResponse(std::move(*response), *this);
            if (!self) {
                throw clientClosed(request);
            }
            // A rejected response drops out of this stage at once; the remaining response hooks do
            // not see it.
            if (step.action == ResponseStep::Action::Reject) {
                response.reset();
                failure = std::move(step.failure);
                break;
            }
            response = std::move(step.response);
            if (step.action == ResponseStep::Action::Resolve) {
                finished = true;
                break;
            }
        }
        if (response && (finished || !failure)) {
            co_return std::move(*response);
        }
    }

    for (const auto& interceptor : chain) {
        FailureStep step = co_await interceptor->onFailure(std::move(*failure), *this);
        if (!self) {
            throw clientClosed(request);
        }
        if (step.action == FailureStep::Action::Resolve) {
            co_return std::move(*step.response);
        }
        failure = std::move(step.failure);
        // Reject ends the chain with this failure, while any other step hands its failure to the
        // next hook. Whatever failure is left at the end is thrown to the caller.
        if (step.action == FailureStep::Action::Reject) {
            break;
        }
    }
    throw *failure;
}

// A null token leaves the request's own token in place; one that is given replaces it.
QCoro::Task<Response> HttpClient::fetch(Request request, CancelTokenPtr cancelToken) {
    // Not a coroutine: the token is moved out of the parameter at once.
    if (cancelToken) {
        request.cancelToken = std::move(cancelToken);
    }
    return fetch(std::move(request));
}

QCoro::Task<Response> HttpClient::get(QString path, QList<QPair<QString, QString>> query) {
    Request r;
    r.path = std::move(path);
    r.query = std::move(query);
    co_return co_await fetch(std::move(r));
}

namespace {
Request bodyRequest(const char* method, QString path, Json body) {
    Request r;
    r.method = QString::fromLatin1(method);
    r.path = std::move(path);
    r.body = std::move(body);
    return r;
}
} // namespace

QCoro::Task<Response> HttpClient::post(QString path, Json body) {
    co_return co_await fetch(bodyRequest("POST", std::move(path), std::move(body)));
}

QCoro::Task<Response> HttpClient::put(QString path, Json body) {
    co_return co_await fetch(bodyRequest("PUT", std::move(path), std::move(body)));
}

QCoro::Task<Response> HttpClient::patch(QString path, Json body) {
    co_return co_await fetch(bodyRequest("PATCH", std::move(path), std::move(body)));
}

QCoro::Task<Response> HttpClient::del(QString path, QList<QPair<QString, QString>> query) {
    Request r;
    r.method = QStringLiteral("DELETE");
    r.path = std::move(path);
    r.query = std::move(query);
    co_return co_await fetch(std::move(r));
}

namespace {

// What the signal handlers of one reply leave behind for the code after the wait. It is held by
// shared pointer, since the handlers and the coroutine can end in either order.
struct Exchange {
    bool cancelled = false;
    bool tooLarge = false;
    QString timedOut; // which limit expired
    qint64 limitMs = 0;
    // A bytes answer, taken from the reply as it arrives so that the reply's
    // buffer and a copy of it never stand side by side.
    QByteArray body;
};

// Fills body and text from the raw bytes according to the type asked for. Text that is not valid
// JSON does not fail here: it becomes a JSON string, so an answer of oops gives the value "oops",
// and a blank one gives null.
void decodeBody(Response& response, ResponseType type) {
    const QByteArray& raw = response.bytes;
    switch (type) {
    case ResponseType::Bytes:
        response.body = nullptr;
        return;
    case ResponseType::PlainText:
        response.text = QString::fromUtf8(raw);
        response.body = Json(response.text.toStdString());
        return;
    case ResponseType::Json:
        response.text = QString::fromUtf8(raw);
        if (raw.trimmed().isEmpty()) {
            response.body = nullptr;
            return;
        }
        response.body = wire::parse(std::string_view(raw.constData(), static_cast<size_t>(raw.size())));
        if (response.body.is_discarded()) {
            response.body = Json(response.text.toStdString());
        }
        return;
    }
}

// One request and its answer, redirects not followed. Failures name the
// request as the caller made it; hop is what goes out this time, and
// totalLeftMs what the hops before it left of the request's total time.
QCoro::Task<Response> exchangeOnce(QNetworkAccessManager* nam, Request request, Hop hop,
                                   std::optional<qint64> totalLeftMs) {
    // A token cancelled before this point will not signal again, so it has to be asked once
    // directly; no request goes out then.
    if (request.cancelToken && request.cancelToken->isCancelled()) {
        throw HttpFailure(request, std::nullopt, FailureKind::Cancel,
                          request.cancelToken->reason().isEmpty()
                              ? QStringLiteral("The request was cancelled.")
                              : request.cancelToken->reason());
    }

    // Headers, method and body come from the hop, which a redirect may have changed, whereas
    // limits, token and failures use the caller's request.
    const Request& sent = hop.request;
    QNetworkRequest qreq(hop.url);
    for (const auto& [name, value] : sent.headers.entries()) {
        qreq.setRawHeader(name.toUtf8(), value.toUtf8());
    }
    // The client follows redirects itself, so that it decides what each one carries.
    qreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (hop.leftOrigin) {
        // Cookies stay between the client and the origin it was sent to.
        qreq.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        qreq.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    }

    // Upper case makes the comparison with GET below work however the caller spelled the method.
    const QByteArray verb = sent.method.toUpper().toLatin1();
    QNetworkReply* raw = nullptr;
    if (sent.multipart) {
        auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto& [name, value] : sent.multipart->fields) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(name));
            part.setBody(value.toUtf8());
            multi->append(part);
        }
        for (const auto& file : sent.multipart->files) {
            QHttpPart part;
            const QString type =
                file.contentType.isEmpty() ? mediaTypeForFileName(file.fileName) : file.contentType;
            part.setHeader(QNetworkRequest::ContentTypeHeader, type);
            QString safeName = file.fileName;
            // A quote would end the quoted file name early and a line break would end the header,
            // so they are dropped: a"b.txt is sent as ab.txt.
            safeName.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
            part.setHeader(
                QNetworkRequest::ContentDispositionHeader,
                QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(file.field, safeName));
            part.setBody(file.data);
            multi->append(part);
        }
        raw = nam->sendCustomRequest(qreq, verb, multi);
        // The upload reads from the multipart object while it runs, so it must live as long as the
        // reply; as its child it is deleted with it.
        multi->setParent(raw);
    } else {
        QByteArray data;
        // A JSON body takes precedence over a raw one, and a Content-Type set by the caller is
        // kept for it.
        if (sent.body) {
            data = QByteArray::fromStdString(sent.body->dump());
            if (!sent.headers.contains(QStringLiteral("Content-Type"))) {
                qreq.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            }
        } else if (sent.rawBody) {
            data = *sent.rawBody;
            if (!sent.rawContentType.isEmpty()) {
                qreq.setHeader(QNetworkRequest::ContentTypeHeader, sent.rawContentType);
            }
        }
        // A GET that carries data goes out as a custom request, since the plain get call takes no
        // body.
        if (verb == "GET" && data.isEmpty()) {
            raw = nam->get(qreq);
        } else {
            raw = nam->sendCustomRequest(qreq, verb, data);
        }
    }
    // Every way out of this function, thrown failures included, schedules the deletion. It is
    // deferred because handlers of the reply may still be on the stack.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        raw, [](QNetworkReply* r) { r->deleteLater(); });

    auto exchange = std::make_shared<Exchange>();
    QPointer<QNetworkReply> guard(raw);
    // ms is the limit as the request states it, reported in the failure.
    auto expire = [exchange, guard](const char* which, qint64 ms) {
        // The first cause to end the exchange is the one reported, so a limit that expires after
        // the end, a cancel or another limit changes nothing.
        if (!guard || guard->isFinished() || exchange->cancelled || !exchange->timedOut.isEmpty()) {
            return;
        }
        exchange->timedOut = QString::fromLatin1(which);
        exchange->limitMs = ms;
        guard->abort();
    };

    ClockTimer* connectTimer = nullptr;
    ClockTimer* sendTimer = nullptr;
    ClockTimer* receiveTimer = nullptr;
    // The timers are children of the reply and go with it. The interval can be shorter than the
    // limit in the message: with a total of 30000 ms and 12000 left after redirects, the timer
    // runs 12000 but the failure names 30000.
    auto makeTimer = [&](const char* which, qint64 ms, std::optional<qint64> interval = std::nullopt) {
        auto* t = new ClockTimer(raw);
        t->setSingleShot(true);
        t->setInterval(interval.value_or(ms));
        QObject::connect(t, &ClockTimer::timeout, raw, [expire, which, ms]() { expire(which, ms); });
        return t;
    };
    // Connecting begins with the request itself, so this timer starts now; the send and receive
    // timers wait for the signals that begin their phases.
    if (request.connectTimeoutMs) {
        connectTimer = makeTimer("connect", *request.connectTimeoutMs);
        connectTimer->start();
    }
    if (request.sendTimeoutMs) {
        sendTimer = makeTimer("send", *request.sendTimeoutMs);
    }
    if (request.receiveTimeoutMs) {
        receiveTimer = makeTimer("receive", *request.receiveTimeoutMs);
    }
    ClockTimer* totalTimer = nullptr;
    if (request.totalTimeoutMs) {
        // What the redirects before this hop left of the whole exchange's time.
        totalTimer = makeTimer("total", *request.totalTimeoutMs, totalLeftMs);
        totalTimer->start();
    }
    if (request.maxResponseBytes) {
        const qint64 limit = *request.maxResponseBytes;
        auto overLimit = [exchange, guard](qint64 bytes, qint64 limit) {
            if (bytes > limit && guard && !guard->isFinished() && !exchange->cancelled &&
                exchange->timedOut.isEmpty()) {
                exchange->tooLarge = true;
                guard->abort();
            }
        };
        QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, overLimit, limit]() {
            // A declared length over the limit ends the exchange before the body is read. A
            // missing header reads as 0 and leaves the decision to the count of arriving bytes.
            overLimit(raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(), limit);
        });
        // readyRead comes with every chunk; downloadProgress is throttled.
        QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, exchange, overLimit, limit]() {
            // For a bytes answer part of the data has already moved to the exchange, so both
            // places are added; for other types that part stays empty. This handler is connected
            // before the one that takes the chunk, and so runs before it.
            overLimit(exchange->body.size() + raw->bytesAvailable(), limit);
        });
    }
    if (request.responseType == ResponseType::Bytes) {
        // The reply reads ahead only this far; what it holds is taken at each chunk.
        raw->setReadBufferSize(qint64(1) << 20);
        QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, exchange]() {
            // Room for the whole answer at once when its length is known (a
            // compressed one grows past it as it is decoded).
            const qint64 length = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            // An unknown length reads as 0 and reserves nothing, and lengths of 2 GiB or more are
            // left to grow as data comes. Once data has arrived the reservation is not repeated.
            if (length > 0 && length < (qint64(1) << 31) && exchange->body.isEmpty()) {
                exchange->body.reserve(length);
            }
        });
        QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, exchange, guard]() {
            // After the limit is passed nothing more is collected, as the body will be refused
            // anyway.
            if (guard && !exchange->tooLarge) {
                exchange->body.append(raw->readAll());
            }
        });
    }
    auto connected = [connectTimer]() {
        if (connectTimer) {
            connectTimer->stop();
        }
    };
    // Any sign of the answer ends the connect and send phases and restarts the receive timer. The
    // receive limit thus bounds the gap between signals and not the whole download: with 10000 ms,
    // chunks at 8000 and 16000 ms both arrive in time.
    auto receiving = [connected, sendTimer, receiveTimer]() {
        connected();
        if (sendTimer) {
            sendTimer->stop();
        }
        if (receiveTimer) {
            receiveTimer->start();
        }
    };
    QObject::connect(raw, &QNetworkReply::uploadProgress, raw,
                     [connected, sendTimer](qint64 sent, qint64 total) {
                         // A report of zero bytes does not show that a connection exists, so the
                         // connect timer keeps running.
                         if (sent <= 0) {
                             return;
                         }
                         connected();
                         if (sendTimer) {
                             // Each step of progress gives the upload a fresh send limit, so it
                             // bounds a stall and not the whole upload; the last byte stops it.
                             if (sent < total) {
                                 sendTimer->start();
                             } else {
                                 sendTimer->stop();
                             }
                         }
                     });
    // With the request out, the wait for the first byte of the answer falls under the receive
    // limit.
    QObject::connect(raw, &QNetworkReply::requestSent, raw, receiving);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, receiving);
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [receiving](qint64, qint64) { receiving(); });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, receiving);

    if (request.cancelToken) {
        QObject::connect(request.cancelToken.get(), &CancelToken::cancelled, raw, [exchange, guard]() {
            if (!guard || guard->isFinished()) {
                return;
            }
            // The mark lets the code after the wait tell a cancel from other aborts. The reply is
            // the context of this connection, so a token that outlives the exchange no longer
            // calls in here.
            exchange->cancelled = true;
            guard->abort();
        });
    }

    co_await ReplyEnd(raw);
    if (!guard) {
        // Gone with its client; the timers were its children.
        (void)reply.release();
        throw clientClosed(request);
    }
    // The reply stays alive until its deferred deletion, and a running timer would stay alive with
    // it.
    for (auto* t : {connectTimer, sendTimer, receiveTimer, totalTimer}) {
        if (t) {
            t->stop();
        }
    }

    // These three causes come before the status check, because an aborted reply may already have a
    // valid status and part of a body, which would pass for a complete answer.
    if (exchange->cancelled) {
        const QString reason = request.cancelToken ? request.cancelToken->reason() : QString();
        throw HttpFailure(request, std::nullopt, FailureKind::Cancel,
                          reason.isEmpty() ? QStringLiteral("The request was cancelled.") : reason);
    }
    if (exchange->tooLarge) {
        throw HttpFailure(
            request, std::nullopt, FailureKind::BadResponse,
            QStringLiteral("The response exceeded the limit of %1 bytes.").arg(*request.maxResponseBytes));
    }
    if (!exchange->timedOut.isEmpty()) {
        // The names must match those given to makeTimer; a name not listed here is reported as the
        // receive phase.
        const TimeoutPhase phase = exchange->timedOut == QLatin1String("connect") ? TimeoutPhase::connect
                                   : exchange->timedOut == QLatin1String("send")  ? TimeoutPhase::send
                                   : exchange->timedOut == QLatin1String("total") ? TimeoutPhase::total
                                                                                  : TimeoutPhase::receive;
        throw HttpFailure::timeout(request, phase,
                                   QStringLiteral("The %1 time-out of %2 ms was exceeded.")
                                       .arg(exchange->timedOut)
                                       .arg(exchange->limitMs));
    }

    const QVariant statusAttr = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer came at all. An answer such as 404 does have one, so it is
    // returned from here even though Qt reports an error for it, and send judges it.
    if (!statusAttr.isValid()) {
        const QString text = raw->errorString();
        throw HttpFailure(request, std::nullopt,
                          raw->error() == QNetworkReply::OperationCanceledError ? FailureKind::Cancel
                                                                                : FailureKind::Connection,
                          text.isEmpty() ? QStringLiteral("The connection failed.") : text);
    }

    Response response;
    response.statusCode = statusAttr.toInt();
    for (const auto& [name, value] : raw->rawHeaderPairs()) {
        // Names are stored in lower case, the form in which send looks up location.
        response.headers.add(QString::fromLatin1(name).toLower(), QString::fromUtf8(value));
    }
    if (request.responseType == ResponseType::Bytes) {
        // Bytes that came after the last readyRead are still in the reply and have to be added
        // before the body is handed over.
        exchange->body.append(raw->readAll());
        response.bytes = std::exchange(exchange->body, QByteArray());
    } else {
        response.bytes = raw->readAll();
    }
    if (request.maxResponseBytes && response.bytes.size() > *request.maxResponseBytes) {
        // The last chunk came with the end: it is refused all the same.
        throw HttpFailure(
            request, std::nullopt, FailureKind::BadResponse,
            QStringLiteral("The response exceeded the limit of %1 bytes.").arg(*request.maxResponseBytes));
    }
    response.url = raw->url();
    response.request = request;
    decodeBody(response, request.responseType);
    co_return response;
}

// Other 3xx statuses, such as 304, are not followed but judged as final answers in send.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

// Follows redirects one hop at a time until a final status, a refusal or a limit ends the loop.
// The caller's request stays the same throughout, apart from the default time-outs filled in here;
// what changes from hop to hop lives in hop.
QCoro::Task<Response> HttpClient::send(Request request) {
    const QPointer<HttpClient> self(this);
    if (!request.connectTimeoutMs) {
        request.connectTimeoutMs = defaultConnectTimeoutMs_;
    }
    if (!request.receiveTimeoutMs) {
        request.receiveTimeoutMs = defaultReceiveTimeoutMs_;
    }
    const QUrl first = request.resolvedUrl(baseUrl_);
    Hop hop{first, request, false};
    std::optional<qint64> totalLeftMs = request.totalTimeoutMs;
    // Taken once before the first hop, so that the total limit covers the whole chain of
    // redirects.
    const qint64 started = Clock::instance().elapsedMs();
    for (int redirects = 0;; ++redirects) {
        auto exchanging = exchangeOnce(nam_, request, hop, totalLeftMs);
        Response response = co_await exchanging;
        // Must come before the base URL and other members are read below, as the client may have
        // gone during the exchange.
        if (!self) {
            throw clientClosed(request);
        }
        // No redirect is needed for this: a first URL outside the base origin counts too. With a
        // base URL that has no host there is nothing to compare with, and just the hop's own mark
        // decides.
        response.fromOtherOrigin =
            hop.leftOrigin || (!baseUrl_.host().isEmpty() && !sameOrigin(hop.url, baseUrl_));
        const int status = response.statusCode;
        if (refuseOtherOrigin_ && response.fromOtherOrigin) {
            // Not even its redirect is followed: where to go next is its word too.
            throw HttpFailure::otherOrigin(request, status);
        }
        const std::optional<QString> location = response.headers.value(QStringLiteral("location"));
        // A redirect status without a location, or with following switched off, is judged by its
        // status like any other answer.
        if (!request.followRedirects || !isRedirect(status) || !location) {
            // onlyStatuses replaces both other rules when given: with just 304 in it, a 200 is a
            // failure. Without it, every 2xx passes and acceptedStatuses adds to them.
            const bool answer = request.onlyStatuses ? request.onlyStatuses->count(status) > 0
                                                     : (status >= 200 && status <= 299) ||
                                                           request.acceptedStatuses.count(status) > 0;
            if (answer) {
                co_return response;
            }
            throw HttpFailure(request, std::move(response), FailureKind::BadResponse,
                              QStringLiteral("The request failed with status code %1.").arg(status));
        }
        // The counter holds the redirects already followed: with a maximum of 5, six exchanges can
        // take place and a redirect from the sixth fails. A maximum of 0 fails at the first one.
        if (redirects >= request.maxRedirects) {
            throw HttpFailure(
                request, std::move(response), FailureKind::BadResponse,
                QStringLiteral("The request was redirected more than %1 times.").arg(request.maxRedirects));
        }
        // A relative location is resolved against the hop that sent it, which after an earlier
        // redirect is not the first URL.
        const QUrl target = hop.url.resolved(QUrl(location->trimmed()));
        auto next = redirectedHop(hop, status, target, first, baseUrl_);
        // A text in place of a hop is the reason why the redirect is not followed; the redirect
        // response goes along in the failure.
        if (const QString* refusal = std::get_if<QString>(&next)) {
            throw HttpFailure(request, std::move(response), FailureKind::BadResponse, *refusal);
        }
        hop = std::get<Hop>(std::move(next));
        if (request.totalTimeoutMs) {
            // With a total of 30000 ms and 12500 elapsed, the next hop gets 17500. A total already
            // used up still gives 1 ms, so the next hop has a timer that soon expires and reports
            // the total limit.
            totalLeftMs =
                std::max<qint64>(1, *request.totalTimeoutMs - (Clock::instance().elapsedMs() - started));
        }
    }
}

} // namespace velquin::http
