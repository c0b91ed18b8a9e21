#include "core/storage/secure_storage.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <QEventLoop>
#include <QFuture>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>

#include <map>
#include <memory>
#include <utility>
#include <vector>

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
    // A read ahead of the start that has not answered yet.
    std::optional<QFuture<void>> ahead;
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
                                                 quint64* generation,
                                                 std::optional<QFuture<void>>* ahead = nullptr) {
    KnownValues& all = knownValues();
    QMutexLocker lock(&all.mutex);
    const KnownValue& known = all.byKey[{service, key}];
    *generation = known.generation;
    if (ahead) {
        *ahead = known.ahead;
    }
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

// Reads one key on the calling thread, in a loop of its own: qtkeychain
// answers on the thread that started the job.
std::optional<QString> readBlocking(const QString& service, const QString& key) {
    QKeychain::ReadPasswordJob job(service);
    job.setKey(key);
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    if (job.error() == QKeychain::EntryNotFound) {
        return std::nullopt;
    }
    if (job.error() != QKeychain::NoError) {
        throw SecureStorageError(job.errorString());
    }
    return job.textData();
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service, BlockingRead readAheadWith)
    : service_(std::move(service)), readAheadWith_(std::move(readAheadWith)) {
    if (!readAheadWith_) {
        readAheadWith_ = &readBlocking;
    }
}

void KeychainSecureStorage::readAhead(QStringList keys) {
    struct Started {
        QString key;
        quint64 generation = 0;
        std::shared_ptr<QPromise<void>> done;
    };
    std::vector<Started> started;
    {
        KnownValues& all = knownValues();
        QMutexLocker lock(&all.mutex);
        for (const QString& key : keys) {
            KnownValue& known = all.byKey[{service_, key}];
            if (known.known || known.ahead) {
                continue;
            }
            auto done = std::make_shared<QPromise<void>>();
            done->start();
            known.ahead = done->future();
            started.push_back({key, known.generation, std::move(done)});
        }
    }
    if (started.empty()) {
        return;
    }
    // Only values cross: the keys in, the answers into the shared copy.
    QThreadPool::globalInstance()->start(
        [service = service_, read = readAheadWith_, started = std::move(started)]() {
            for (const Started& one : started) {
                std::optional<QString> value;
                bool failed = false;
                try {
                    value = read(service, one.key);
                } catch (...) {
                    failed = true;
                }
                {
                    KnownValues& all = knownValues();
                    QMutexLocker lock(&all.mutex);
                    KnownValue& known = all.byKey[{service, one.key}];
                    known.ahead.reset();
                    // A failure keeps nothing: the later read asks again and reports it.
                    if (!failed && known.generation == one.generation) {
                        known.value = std::move(value);
                        known.known = true;
                    }
                }
                one.done->finish();
            }
        });
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key) {
    quint64 generation = 0;
    std::optional<QFuture<void>> ahead;
    if (std::optional<std::optional<QString>> known = knownValue(service_, key, &generation, &ahead)) {
        co_return *known;
    }
    if (ahead) {
        QFuture<void> answered = *ahead;
        co_await answered;
        if (std::optional<std::optional<QString>> known = knownValue(service_, key, &generation)) {
            co_return *known;
        }
    }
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
