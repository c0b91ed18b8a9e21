#include "core/storage/secure_storage.h"

#include "core/storage/secret_service_session.h"
#include "core/utils/async_wait.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#include <QMutex>

#include <map>
#include <memory>
#include <utility>

namespace velquin {

namespace {

// A key this process has read, written or removed is answered from memory
// afterwards: the start-up reads the same few keys several times, each a
// round trip to the Secret Service, and only this process writes them (one
// instance per user). A read that a write or removal overtook keeps nothing.
struct KnownValue {
    std::optional<QString> value;
    bool known = false;
    quint64 generation = 0;
};

struct KnownValues {
    QMutex mutex;
    std::map<std::pair<QString, QString>, KnownValue> byKey;
};

KnownValues& knownValues() {
    static KnownValues values;
    return values;
}

std::optional<std::optional<QString>> knownValue(const QString& service, const QString& key,
                                                 quint64* generation) {
    KnownValues& all = knownValues();
    QMutexLocker lock(&all.mutex);
    const KnownValue& known = all.byKey[{service, key}];
    *generation = known.generation;
    return known.known ? std::optional<std::optional<QString>>(known.value) : std::nullopt;
}

// A read keeps its value only when nothing changed the key since it began.
void keepRead(const QString& service, const QString& key, quint64 generation, std::optional<QString> value) {
    KnownValues& all = knownValues();
    QMutexLocker lock(&all.mutex);
    KnownValue& known = all.byKey[{service, key}];
    if (known.generation == generation) {
        known.value = std::move(value);
        known.known = true;
    }
}

// A write or removal: the copy follows it once it succeeded, and is dropped
// while it is under way or when it failed.
void changing(const QString& service, const QString& key) {
    KnownValues& all = knownValues();
    QMutexLocker lock(&all.mutex);
    KnownValue& known = all.byKey[{service, key}];
    ++known.generation;
    known.known = false;
}

void changed(const QString& service, const QString& key, std::optional<QString> value) {
    KnownValues& all = knownValues();
    QMutexLocker lock(&all.mutex);
    KnownValue& known = all.byKey[{service, key}];
    ++known.generation;
    known.value = std::move(value);
    known.known = true;
}

// A request waits for the session opened at launch, at most this long; it
// then goes ahead and the keychain opens a session of its own.
constexpr qint64 kSessionWaitMs = 3000;

QCoro::Task<void> sessionOpened() {
    std::shared_ptr<Completion> opening = secretServiceSessionOpening();
    if (!opening || opening->isDone()) {
        co_return;
    }
    // Made outside the co_await: g++ 12 destroys the captures of a temporary
    // lambda in a co_await within a try block twice.
    QCoro::Task<void> waiting = runBounded([opening] { return waitFor(opening); }, kSessionWaitMs);
    try {
        co_await std::move(waiting);
    } catch (const StepTimedOut&) {
    }
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key) {
    quint64 generation = 0;
    if (std::optional<std::optional<QString>> known = knownValue(service_, key, &generation)) {
        co_return *known;
    }
    co_await sessionOpened();
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::ReadPasswordJob, void (*)(QKeychain::ReadPasswordJob*)> owner(
        job, [](QKeychain::ReadPasswordJob* j) { j->deleteLater(); });
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() == QKeychain::EntryNotFound) {
        keepRead(service_, key, generation, std::nullopt);
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        throw SecureStorageError(job->errorString());
    }
    const QString value = job->textData();
    keepRead(service_, key, generation, value);
    co_return value;
}

QCoro::Task<void> KeychainSecureStorage::write(QString key, QString value) {
    co_await sessionOpened();
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setTextData(value);
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::WritePasswordJob, void (*)(QKeychain::WritePasswordJob*)> owner(
        job, [](QKeychain::WritePasswordJob* j) { j->deleteLater(); });
    changing(service_, key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError) {
        throw SecureStorageError(job->errorString());
    }
    changed(service_, key, value);
}

QCoro::Task<void> KeychainSecureStorage::remove(QString key) {
    co_await sessionOpened();
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::DeletePasswordJob, void (*)(QKeychain::DeletePasswordJob*)> owner(
        job, [](QKeychain::DeletePasswordJob* j) { j->deleteLater(); });
    changing(service_, key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw SecureStorageError(job->errorString());
    }
    changed(service_, key, std::nullopt);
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
