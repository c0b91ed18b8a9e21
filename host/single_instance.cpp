#include "host/single_instance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace velquin::host {

namespace {

constexpr char kAck = 'k';
constexpr qint32 kMaxLinkBytes = 64 * 1024;

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    if (server_) {
        server_->close();
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
    }
}

QString SingleInstance::socketPath() const {
    return QDir(folder_).filePath(QStringLiteral("velquin.sock"));
}

QString SingleInstance::lockPath() const {
    return QDir(folder_).filePath(QStringLiteral("velquin.lock"));
}

QString SingleInstance::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::Role SingleInstance::claim(const QString& link, int handOverMs) {
    if (folder_.isEmpty() || !QDir().mkpath(folder_)) {
        return Role::Unguarded;
    }
    const QDeadlineTimer deadline(handOverMs);
    for (;;) {
        const Lock lock = tryLock();
        if (lock == Lock::Taken) {
            return listen() ? Role::First : Role::Unguarded;
        }
        if (lock == Lock::Failed) {
            return Role::Unguarded;
        }
        // Another instance holds the lock; it may not be listening yet.
        if (handOver(link, static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            return Role::HandedOver;
        }
        if (deadline.hasExpired()) {
            return Role::Unreachable;
        }
        QThread::msleep(50);
    }
}

SingleInstance::Lock SingleInstance::tryLock() {
    // The kernel drops the lock with its holder, so a file left by a crashed
    // instance is no obstacle and nothing needs to reach the disk. The file
    // stays: removing it would let a later start lock a new file while an
    // earlier one still waits on the old.
    const QByteArray path = QFile::encodeName(lockPath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Lock::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFd_ = fd;
        return Lock::Taken;
    }
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? Lock::Held : Lock::Failed;
}

bool SingleInstance::listen() {
    // Holding the lock means no live instance listens: a socket file left by
    // a crashed one is stale.
    QLocalServer::removeServer(socketPath());
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        std::fprintf(stderr, "Velquin: cannot listen for later starts: %s\n",
                     qPrintable(server_->errorString()));
        server_.reset();
        ::close(lockFd_);
        lockFd_ = -1;
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLink(socket); });
            readLink(socket);
        }
    });
    return true;
}

void SingleInstance::readLink(QLocalSocket* socket) {
    if (socket->property("velquinDone").toBool()) {
        return;
    }
    if (socket->bytesAvailable() < static_cast<qint64>(sizeof(qint32))) {
        return;
    }
    QByteArray head = socket->peek(sizeof(qint32));
    QDataStream headStream(head);
    qint32 size = 0;
    headStream >> size;
    if (size < 0 || size > kMaxLinkBytes) {
        socket->setProperty("velquinDone", true);
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < static_cast<qint64>(sizeof(qint32)) + size) {
        return;
    }
    socket->read(sizeof(qint32));
    const QString link = QString::fromUtf8(socket->read(size));
    socket->setProperty("velquinDone", true);
    socket->write(&kAck, 1);
    socket->flush();
    emit linkReceived(link);
}

bool SingleInstance::handOver(const QString& link, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
        return false;
    }
    const QByteArray bytes = link.toUtf8();
    QByteArray frame;
    {
        QDataStream out(&frame, QIODevice::WriteOnly);
        out << static_cast<qint32>(bytes.size());
    }
    frame.append(bytes);
    socket.write(frame);
    if (!socket.waitForBytesWritten(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
        return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() ||
            !socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            return false;
        }
    }
    char ack = 0;
    return socket.read(&ack, 1) == 1 && ack == kAck;
}

} // namespace velquin::host
