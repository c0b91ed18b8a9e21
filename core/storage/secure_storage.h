#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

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
    // Begins reading keys that will be asked for soon, where that saves time.
    virtual void readAhead(const QStringList& keys) { (void)keys; }
};

// The desktop's Secret Service through qtkeychain.
class KeychainSecureStorage final : public SecureStorage {
public:
    explicit KeychainSecureStorage(QString service = QStringLiteral("Velquin"));
    // A read of one of these keys then waits for this one instead of
    // starting its own.
    void readAhead(const QStringList& keys) override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString service_;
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
