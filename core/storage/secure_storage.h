#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace velquin {

class SecureStorageError : public std::runtime_error {
public:
    explicit SecureStorageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Secure credential storage. Reads give nothing for a missing key; every
// operation throws SecureStorageError when the store fails.
class SecureStorage {
public:
    virtual ~SecureStorage() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
    // Starts reading keys that the start will ask for, where the store has a
    // slow first connection; a later read of one of them takes that answer.
    virtual void readAhead(QStringList keys) { (void)keys; }
};

// The desktop's Secret Service through qtkeychain.
class KeychainSecureStorage final : public SecureStorage {
public:
    // How a read ahead reads one key on its thread: the value, none for a
    // missing key; throws SecureStorageError. Empty: the Secret Service.
    using BlockingRead = std::function<std::optional<QString>(const QString& service, const QString& key)>;

    explicit KeychainSecureStorage(QString service = QStringLiteral("Velquin"),
                                   BlockingRead readAheadWith = {});
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    // Reads on a pooled thread, so the first connection to the Secret
    // Service runs beside the window's start. A read of one of the keys waits
    // for it; a write or removal made meanwhile wins over what it found.
    void readAhead(QStringList keys) override;

private:
    QString service_;
    BlockingRead readAheadWith_;
};

class InMemorySecureStorage : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // Test controls: keys whose operations fail.
    QSet<QString> failReads;
    QSet<QString> failWrites;
    QSet<QString> failRemoves;
    bool failAll = false;
    QHash<QString, QString> values;
};

// A store that is never available.
class FailingSecureStorage final : public InMemorySecureStorage {
public:
    FailingSecureStorage() { failAll = true; }
};

} // namespace velquin
