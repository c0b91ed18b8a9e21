#include "core/storage/secure_storage.h"

#include "core/storage/keychain_thread.h"
#include "core/storage/secret_service_session.h"
#include "core/utils/async_wait.h"
#include "core/utils/task_scope.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorofuture.h>

#include <QFuture>
#include <QMutex>
#include <QPromise>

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

// What the keychain thread answered; a job that never ran (the process is
// ending) is a failure.
QCoro::Task<KeychainJobOutcome> outcomeOf(QFuture<KeychainJobOutcome> future) {
    co_await QFuture<void>(future);
    if (future.resultCount() == 0) {
        co_return KeychainJobOutcome{
            QKeychain::OtherError, QStringLiteral("The keychain did not answer"), {}};
    }
    co_return future.result();
}

// Reads under way, by service and key, with the generation each began at: a
// read of a key that is being read waits for that read, unless the key was
// changed since it began.
struct ReadUnderWay {
    quint64 generation = 0;
    std::shared_ptr<QPromise<KeychainJobOutcome>> outcome;
};

std::map<std::pair<QString, QString>, ReadUnderWay>& readsUnderWay() {
    static std::map<std::pair<QString, QString>, ReadUnderWay> reads;
    return reads;
}

// The read of key under way at generation, begun if there is none: it waits
// for the launch session, then goes to the keychain thread, and keeps what it
// read for the later reads. UI thread only.
QFuture<KeychainJobOutcome> readUnderWay(const QString& service, const QString& key, quint64 generation) {
    auto& reads = readsUnderWay();
    const std::pair<QString, QString> id{service, key};
    if (auto it = reads.find(id); it != reads.end() && it->second.generation == generation) {
        return it->second.outcome->future();
    }
    auto promise = std::make_shared<QPromise<KeychainJobOutcome>>();
    promise->start();
    reads[id] = ReadUnderWay{generation, promise};
    auto reading = [](std::shared_ptr<QPromise<KeychainJobOutcome>> promise, QString service, QString key,
                      quint64 generation) -> QCoro::Task<void> {
        co_await sessionOpened();
        const KeychainJobOutcome read = co_await outcomeOf(runKeychainJob(KeychainJob::Read, service, key));
        if (read.error == QKeychain::NoError) {
            keepRead(service, key, generation, read.text);
        } else if (read.error == QKeychain::EntryNotFound) {
            keepRead(service, key, generation, std::nullopt);
        }
        auto& reads = readsUnderWay();
        if (auto it = reads.find({service, key}); it != reads.end() && it->second.outcome == promise) {
            reads.erase(it);
        }
        promise->addResult(read);
        promise->finish();
    };
    detach(reading(promise, service, key, generation), QStringLiteral("Keychain read"));
    return promise->future();
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service) : service_(std::move(service)) {}

void KeychainSecureStorage::readAhead(const QStringList& keys) {
    for (const QString& key : keys) {
        quint64 generation = 0;
        if (!knownValue(service_, key, &generation)) {
            (void)readUnderWay(service_, key, generation);
        }
    }
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key) {
    quint64 generation = 0;
    if (std::optional<std::optional<QString>> known = knownValue(service_, key, &generation)) {
        co_return *known;
    }
    const KeychainJobOutcome read = co_await outcomeOf(readUnderWay(service_, key, generation));
    if (read.error == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (read.error != QKeychain::NoError) {
        throw SecureStorageError(read.errorString);
    }
    co_return read.text;
}

QCoro::Task<void> KeychainSecureStorage::write(QString key, QString value) {
    co_await sessionOpened();
    changing(service_, key);
    const KeychainJobOutcome written =
        co_await outcomeOf(runKeychainJob(KeychainJob::Write, service_, key, value));
    if (written.error != QKeychain::NoError) {
        throw SecureStorageError(written.errorString);
    }
    changed(service_, key, value);
}

QCoro::Task<void> KeychainSecureStorage::remove(QString key) {
    co_await sessionOpened();
    changing(service_, key);
    const KeychainJobOutcome removed = co_await outcomeOf(runKeychainJob(KeychainJob::Remove, service_, key));
    if (removed.error != QKeychain::NoError && removed.error != QKeychain::EntryNotFound) {
        throw SecureStorageError(removed.errorString);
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
