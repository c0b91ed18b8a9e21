/*
 * Runs a small HTTP server on the loopback address that turns one browser redirect into a map of
 * query parameters. Bytes from each socket gather in onReadable() until the request head is
 * complete, then the query is decoded and the browser gets a page or an empty 204. The outcome is
 * stored once, as result_ or error_, and settled() wakes the coroutine in waitForRedirect(). That
 * coroutine rereads the stored state after waking, so an answer that came before the wait began is
 * still returned. The timer uses the process clock, so a replaced clock controls the time-out.
 */
#include "core/auth/browser_loopback_server.h"

#include "core/auth/auth_exceptions.h"
#include "core/errors/platform_failures.h"
#include "core/utils/clock.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace velquin {

namespace {

// A browser's request line and headers fit well within this.
constexpr qsizetype kMaxRequestHead = 16 * 1024;

QByteArray httpAnswer(int status, const QByteArray& reason, const QByteArray& contentType,
                      const QByteArray& body) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    // An empty content type leaves the header out, as the 204 and 431 answers need, since they
    // carry no body.
    if (!contentType.isEmpty()) {
        out += "Content-Type: " + contentType + "\r\n";
    }
    // "Connection: close" matches the callers, which disconnect after one answer, so a second
    // request needs a new connection.
    out += "Content-Length: " + QByteArray::number(body.size()) +
           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    return out + body;
}

// The query of a request target, decoded as a form: "+" is a space, then
// percent escapes.
QMap<QString, QString> formDecodedQuery(const QByteArray& target) {
    QMap<QString, QString> params;
    const qsizetype mark = target.indexOf('?');
    if (mark < 0) {
        return params;
    }
    QByteArray query = target.mid(mark + 1);
    // A fragment is not part of the query, so "?code=a#b" gives code "a".
    if (const qsizetype hash = query.indexOf('#'); hash >= 0) {
        query.truncate(hash);
    }
    const auto decode = [](QByteArray part) {
        // The plus signs must go first. In "c%2B1" the escape becomes a real "+" only afterwards
        // and survives as "c+1"; in the other order it would turn into a space.
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    // Splitting comes before decoding, so an escaped "%26" or "%3D" stays inside its name or
    // value.
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty()) {
            continue;
        }
        const qsizetype eq = pair.indexOf('=');
        const QString name = decode(eq < 0 ? pair : pair.left(eq));
        // A repeated name keeps its last value: "a=1&a=2" gives "2". A name without "=" is stored
        // with a null string, so contains() still finds it.
        params.insert(name, eq < 0 ? QString() : decode(pair.mid(eq + 1)));
    }
    return params;
}

} // namespace

BrowserLoopbackServer::BrowserLoopbackServer() : server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &BrowserLoopbackServer::onConnection);
    // An accept error ends the wait as a failure, unless an outcome is already stored.
    connect(server_, &QTcpServer::acceptError, this,
            [this](QAbstractSocket::SocketError) { fail(server_->errorString()); });
}

BrowserLoopbackServer::~BrowserLoopbackServer() = default;

QCoro::Task<std::unique_ptr<BrowserLoopbackServer>> BrowserLoopbackServer::bind() {
    // The constructor is private, so std::make_unique cannot reach it and the pointer wraps a
    // plain new.
    std::unique_ptr<BrowserLoopbackServer> server(new BrowserLoopbackServer());
    // Port 0 lets the system choose a free port. serverPort() holds the real number only after
    // listen() has succeeded.
    if (!server->server_->listen(QHostAddress(QHostAddress::LocalHost), 0)) {
        throw PlainException(QStringLiteral("Could not open the sign-in listener: ") +
                             server->server_->errorString());
    }
    server->port_ = server->server_->serverPort();
    co_return server;
}

QString BrowserLoopbackServer::redirectUri() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void BrowserLoopbackServer::onConnection() {
    // Drains the queue until nextPendingConnection() returns null, so connections that arrived
    // together are handled in one call.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // As a child of this object the socket cannot outlive it, and close() finds it through
        // findChildren().
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void BrowserLoopbackServer::onReadable(QTcpSocket* socket) {
    // A request may arrive in pieces. The bytes read so far are kept in a property of the socket
    // itself, so parallel connections do not mix.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        // The limit applies while the blank line is still missing: 16384 bytes keep waiting, 16385
        // get the 431.
        if (head.size() > kMaxRequestHead) {
            socket->write(httpAnswer(431, "Request Header Fields Too Large", {}, {}));
            socket->disconnectFromHost();
            return;
        }
        socket->setProperty("head", head);
        return;
    }
    // The head is complete, so the stored part is dropped and not joined to later bytes.
    socket->setProperty("head", QVariant());
    // "GET /?code=x HTTP/1.1" splits into three parts with the target at index 1. With fewer than
    // two parts the map stays empty and the request gets the 204.
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    QMap<QString, QString> params;
    if (requestLine.size() >= 2) {
        params = formDecodedQuery(requestLine.at(1));
    }
    // Presence decides, not content: "code=" with an empty value also ends the wait, and the
    // sign-in flow deals with the empty text.
    const bool answers = params.contains(QStringLiteral("code")) ||
                         params.contains(QStringLiteral("id_token")) ||
                         params.contains(QStringLiteral("error"));
    if (!answers) {
        // The browser's own requests (a site icon) do not end the wait.
        socket->write(httpAnswer(204, "No Content", {}, {}));
        socket->disconnectFromHost();
        return;
    }
    // Read before params is moved away below. An error wins over a code when both are present.
    const bool cancelled = params.contains(QStringLiteral("error"));
    socket->write(httpAnswer(200, "OK", "text/html; charset=utf-8", closePage(cancelled)));
    // The disconnect waits until the queued answer has been written.
    socket->disconnectFromHost();
    complete(std::move(params));
}

void BrowserLoopbackServer::complete(QMap<QString, QString> params) {
    // The first outcome stays. Later redirects or errors neither replace it nor emit settled()
    // again.
    if (result_ || error_) {
        return;
    }
    result_ = std::move(params);
    Q_EMIT settled();
}

void BrowserLoopbackServer::fail(const QString& error) {
    if (result_ || error_) {
        return;
    }
    error_ = error;
    Q_EMIT settled();
}

QCoro::Task<QMap<QString, QString>> BrowserLoopbackServer::waitForRedirect() {
    auto timedOut = std::make_shared<bool>(false);
    QPointer<BrowserLoopbackServer> self(this);
    // The callback holds a guarded pointer and a shared flag, so it can run after this object or
    // the coroutine is gone.
    const Clock::TimerId timer = Clock::instance().schedule(waitTimeoutMs, [self, timedOut]() {
        *timedOut = true;
        if (self) {
            Q_EMIT self->settled();
        }
    });
    // self is tested first because result_ and error_ are members. The loop checks the state again
    // after each signal instead of relying on the signal alone.
    while (self && !result_ && !error_ && !*timedOut) {
        co_await qCoro(this, &BrowserLoopbackServer::settled);
    }
    if (!*timedOut) {
        Clock::instance().cancel(timer);
    }
    if (!self) {
        throw PlainException(QStringLiteral("The sign-in listener was closed"));
    }
    if (result_) {
        // Hands out a copy, so a later call gets the same parameters at once. A stored answer also
        // wins over a time-out, which is examined last.
        co_return QMap<QString, QString>(*result_);
    }
    if (error_) {
        throw PlainException(QStringLiteral("The sign-in listener failed: ") + *error_);
    }
    throw TimeoutException(QStringLiteral("No sign-in answer within %1 s").arg(waitTimeoutMs / 1000));
}

QCoro::Task<void> BrowserLoopbackServer::close() {
    server_->close();
    for (QTcpSocket* socket : findChildren<QTcpSocket*>()) {
        // abort() drops the connection at once without flushing; deleteLater() leaves the deletion
        // to the event loop.
        socket->abort();
        socket->deleteLater();
    }
    co_return;
}

QByteArray BrowserLoopbackServer::closePage(bool cancelled) {
    const QByteArray heading = cancelled ? "Sign-in cancelled" : "You're signed in";
    const QByteArray text = cancelled ? "You can close this tab and try again in Velquin."
                                      : "You can close this tab and return to Velquin.";
    // Milliseconds before the page tries to close its own tab; the cancelled text stays a little
    // longer.
    const QByteArray closeAfter = cancelled ? "1200" : "800";
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, "
           "initial-scale=1\">\n<title>Velquin</title>\n"
           "<style>\nhtml,body{height:100%;margin:0}\n"
           "body{background:#0D0D1A;font-family:system-ui,-apple-system,\"Segoe UI\",Roboto,sans-serif;"
           "display:flex;align-items:center;justify-content:center;text-align:center;padding:24px;"
           "box-sizing:border-box}\n"
           "h1{color:#ffffff;font-size:20px;font-weight:600;margin:0 0 8px}\n"
           "p{color:#b9b9c6;font-size:14px;margin:0}\n</style>\n</head>\n<body>\n<main>\n<h1>" +
           heading + "</h1>\n<p>" + text + "</p>\n</main>\n<script>setTimeout(function(){window.close();}, " +
           closeAfter + ");</script>\n</body>\n</html>\n";
}

} // namespace velquin
