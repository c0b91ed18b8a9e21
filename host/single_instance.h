#pragma once

// One running Velquin per user. The first start holds a lock file and
// listens on a local socket in the user's runtime folder; a later start
// finds the lock taken and hands its command-line link over the socket.
// The lock makes the test and the listen one step, so two starts at the same
// moment cannot both become the first.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace velquin::host {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,       // holds the lock and listens
        HandedOver,  // another instance runs and took the link
        Unguarded,   // no runtime folder or socket to guard with: runs alone, unguarded
        Unreachable, // another instance holds the lock but did not take the link in time
        LinkTooLong, // another instance runs; the link is over kMaxLinkBytes and was not handed over
    };

    // The longest link (UTF-8 bytes) a running instance takes.
    static constexpr int kMaxLinkBytes = 64 * 1024;
    // A later start sends its frame at once: a connection still open this
    // long after it came is closed, so a sender that stalls costs nothing.
    static constexpr int kConnectionDeadlineMs = 2000;

    // folder: the user's runtime folder (only the user can enter it).
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the first instance, or hands link to the running one. Waits at
    // most handOverMs for a running instance that is still starting to listen.
    // A link that is too long is not handed over: the running instance is
    // only brought to the front (an empty link) and the result says why.
    Role claim(const QString& link, int handOverMs = 10000);
    void setConnectionDeadlineMs(int ms) { connectionDeadlineMs_ = ms; }

    QString socketPath() const;
    QString lockPath() const;

    // The user's runtime folder: $XDG_RUNTIME_DIR when it is the user's own,
    // else a private folder that Qt creates.
    static QString defaultFolder();

signals:
    // A later start handed over its link (possibly empty).
    void linkReceived(const QString& link);

private:
    enum class Lock { Taken, Held, Failed };
    Lock tryLock();
    bool listen();
    enum class HandOver { Taken, Refused, NoAnswer };
    HandOver handOver(const QByteArray& link, int timeoutMs);
    void readLink(QLocalSocket* socket);

    QString folder_;
    // An advisory lock on the lock file, held while the descriptor is open.
    int lockFd_ = -1;
    int connectionDeadlineMs_ = kConnectionDeadlineMs;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace velquin::host
