#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace velquin {

// A short-lived HTTP listener on 127.0.0.1 that receives the browser's
// redirect at the end of a desktop sign-in. The first request that carries
// "code", "id_token" or "error" completes it with its query parameters.
class BrowserLoopbackServer : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 waitTimeoutMs = 180000;

    ~BrowserLoopbackServer() override;

    // Listens on a port the system picks; throws PlainException when it cannot.
    static QCoro::Task<std::unique_ptr<BrowserLoopbackServer>> bind();

    int port() const { return port_; }
    // "http://127.0.0.1:<port>", no path and no trailing slash.
    QString redirectUri() const;

    // The redirect's query parameters; TimeoutException after waitTimeoutMs on
    // the process clock; PlainException for a listener error.
    QCoro::Task<QMap<QString, QString>> waitForRedirect();
    // Stops listening and drops open connections.
    QCoro::Task<void> close();

    // The page the browser shows once the answer arrived.
    static QByteArray closePage(bool cancelled);

Q_SIGNALS:
    void settled();

private:
    BrowserLoopbackServer();
    void onConnection();
    void onReadable(QTcpSocket* socket);
    void complete(QMap<QString, QString> params);
    void fail(const QString& error);

    QTcpServer* server_;
    int port_ = 0;
    std::optional<QMap<QString, QString>> result_;
    std::optional<QString> error_;
};

} // namespace velquin
