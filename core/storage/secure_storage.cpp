#include "core/storage/secure_storage.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace velquin {

KeychainSecureStorage::KeychainSecureStorage(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key) {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::ReadPasswordJob, void (*)(QKeychain::ReadPasswordJob*)> owner(
        job, [](QKeychain::ReadPasswordJob* j) { j->deleteLater(); });
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        throw SecureStorageError(job->errorString());
    }
    co_return job->textData();
}

QCoro::Task<void> KeychainSecureStorage::write(QString key, QString value) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setTextData(value);
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::WritePasswordJob, void (*)(QKeychain::WritePasswordJob*)> owner(
        job, [](QKeychain::WritePasswordJob* j) { j->deleteLater(); });
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError) {
        throw SecureStorageError(job->errorString());
    }
}

QCoro::Task<void> KeychainSecureStorage::remove(QString key) {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::DeletePasswordJob, void (*)(QKeychain::DeletePasswordJob*)> owner(
        job, [](QKeychain::DeletePasswordJob* j) { j->deleteLater(); });
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw SecureStorageError(job->errorString());
    }
}

QCoro::Task<std::optional<QString>> InMemorySecureStorage::read(QString key) {
    if (failAll || failReads.contains(key)) {
        throw SecureStorageError(QStringLiteral("secure storage unavailable"));
    }
    auto it = values.constFind(key);
    if (it == values.constEnd()) {
        co_return std::nullopt;
    }
    co_return *it;
}

QCoro::Task<void> InMemorySecureStorage::write(QString key, QString value) {
    if (failAll || failWrites.contains(key)) {
        throw SecureStorageError(QStringLiteral("secure storage unavailable"));
    }
    values.insert(key, value);
    co_return;
}

QCoro::Task<void> InMemorySecureStorage::remove(QString key) {
    if (failAll || failRemoves.contains(key)) {
        throw SecureStorageError(QStringLiteral("secure storage unavailable"));
    }
    values.remove(key);
    co_return;
}

} // namespace velquin
