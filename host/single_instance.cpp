/*
 * A start either takes the file lock and listens, or sends its link to the socket of the instance
 * that holds the lock; claim() repeats both attempts until one settles or time runs out. A frame
 * is a four-byte length followed by that many UTF-8 bytes, and the answer is a single byte.
 * handOver() writes this format and readLink() parses it, so the two must change together.
 */
#include "host/single_instance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace velquin::host {

namespace {

constexpr char kAck = 'k';
// The answer to a frame over the limit, so the sender can say why.
constexpr char kTooLong = 'l';

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    if (server_) {
        // The socket goes before the lock. The other way round, a new start could take the lock
        // and listen on the same path, and this close would then remove its socket file.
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
    QByteArray bytes = link.toUtf8();
    // The limit counts UTF-8 bytes, not characters: 65536 bytes still go through, while 65537 are
    // replaced by an empty link.
    const bool tooLong = bytes.size() > kMaxLinkBytes;
    if (tooLong) {
        bytes.clear();
    }
    // The lock is tried again on each round, so if its holder ends in the meantime, this start
    // becomes the first instance itself.
    for (;;) {
        const Lock lock = tryLock();
        if (lock == Lock::Taken) {
            return listen() ? Role::First : Role::Unguarded;
        }
        if (lock == Lock::Failed) {
            return Role::Unguarded;
        }
        // Another instance holds the lock; it may not be listening yet.
        const HandOver handed = handOver(bytes, static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        if (handed == HandOver::Refused || (tooLong && handed == HandOver::Taken)) {
            return Role::LinkTooLong;
        }
        if (handed == HandOver::Taken) {
            return Role::HandedOver;
        }
        // Checked after the attempt, so even a handOverMs of 0 gets one try.
        if (deadline.hasExpired()) {
            return tooLong ? Role::LinkTooLong : Role::Unreachable;
        }
        // With nobody listening, handOver() can fail at once; the pause keeps this loop from
        // spinning.
        QThread::msleep(50);
    }
}

SingleInstance::Lock SingleInstance::tryLock() {
    // The kernel drops the lock with its holder, so a file left by a crashed
    // instance is no obstacle and nothing needs to reach the disk. The file
    // stays: removing it would let a later start lock a new file while an
    // earlier one still waits on the old.
    const QByteArray path = QFile::encodeName(lockPath());
    // O_CLOEXEC keeps the descriptor out of programs started from here; an inherited copy would
    // hold the lock after this instance has ended.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Lock::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFd_ = fd;
        return Lock::Taken;
    }
    // Saved first, because close() may overwrite errno.
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? Lock::Held : Lock::Failed;
}

bool SingleInstance::listen() {
    // Holding the lock means no live instance listens: a socket file left by
    // a crashed one is stale.
    QLocalServer::removeServer(socketPath());
    server_ = std::make_unique<QLocalServer>();
    // Must be set before listen(); it limits access to the socket to the same user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        std::fprintf(stderr, "Velquin: cannot listen for later starts: %s\n",
                     qPrintable(server_->errorString()));
        // Without a socket the lock is given up as well, or later starts would wait for an
        // instance that never answers. The -1 keeps the destructor from closing the descriptor
        // again.
        server_.reset();
        ::close(lockFd_);
        lockFd_ = -1;
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so all of them are taken.
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // The socket is the timer's context, so the timer goes away with a socket deleted
            // earlier.
            QTimer::singleShot(connectionDeadlineMs_, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLink(socket); });
            // Data may have come before readyRead was connected, and no further signal would
            // announce it.
            readLink(socket);
        }
    });
    return true;
}

void SingleInstance::readLink(QLocalSocket* socket) {
    // One link per connection; whatever follows the first frame is ignored.
    if (socket->property("velquinDone").toBool()) {
        return;
    }
    if (socket->bytesAvailable() < static_cast<qint64>(sizeof(qint32))) {
        return;
    }
    // Peeking leaves the length in the buffer, so an incomplete frame is read from its start on
    // the next signal. An 11-byte link makes a 15-byte frame; with 10 bytes here, nothing is
    // consumed yet.
    QByteArray head = socket->peek(sizeof(qint32));
    QDataStream headStream(head);
    qint32 size = 0;
    headStream >> size;
    if (size < 0 || size > kMaxLinkBytes) {
        socket->setProperty("velquinDone", true);
        socket->write(&kTooLong, 1);
        socket->flush();
        socket->disconnectFromServer();
        return;
    }
    if (socket->bytesAvailable() < static_cast<qint64>(sizeof(qint32)) + size) {
        return;
    }
    socket->read(sizeof(qint32));
    const QString link = QString::fromUtf8(socket->read(size));
    socket->setProperty("velquinDone", true);
    // Answered before the signal is emitted, so the sender does not wait for the receivers' work.
    socket->write(&kAck, 1);
    socket->flush();
    emit linkReceived(link);
}

// Connecting, writing and reading share one deadline, and each wait gets what is left of it, at
// least 1 ms.
SingleInstance::HandOver SingleInstance::handOver(const QByteArray& bytes, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
        return HandOver::NoAnswer;
    }
    QByteArray frame;
    {
        QDataStream out(&frame, QIODevice::WriteOnly);
        out << static_cast<qint32>(bytes.size());
    }
    frame.append(bytes);
    socket.write(frame);
    if (!socket.waitForBytesWritten(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
        return HandOver::NoAnswer;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() ||
            !socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            return HandOver::NoAnswer;
        }
    }
    char answer = 0;
    if (socket.read(&answer, 1) != 1) {
        return HandOver::NoAnswer;
    }
    // An unknown byte counts as no answer, so claim() tries again while time remains.
    return answer == kAck ? HandOver::Taken : answer == kTooLong ? HandOver::Refused : HandOver::NoAnswer;
}

} // namespace velquin::host
