/*
 * Passes keychain requests to one dedicated thread and returns a future without waiting. The
 * posted lambda creates and starts the job on that thread, and the job's finished handler fills
 * the promise behind the future.
 */
#include "core/storage/keychain_thread.h"

#include <QMetaObject>
#include <QPromise>
#include <QThread>

#include <memory>

namespace velquin {

namespace {

// The thread lives as long as the process.
QObject* keychainThreadContext() {
    // The first call creates the thread and its context object; later calls get the same pointer.
    static QObject* context = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("keychain"));
        thread->start();
        auto* object = new QObject;
        // Queued calls run on the thread their context object belongs to, so without this move
        // they would run on the first caller's thread.
        object->moveToThread(thread);
        return object;
    }();
    return context;
}

} // namespace

QFuture<KeychainJobOutcome> runKeychainJob(KeychainJob kind, QString service, QString key, QString value) {
    // QPromise cannot be copied, so both lambdas share it through a pointer that keeps it alive
    // until the result is in.
    auto promise = std::make_shared<QPromise<KeychainJobOutcome>>();
    QFuture<KeychainJobOutcome> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        keychainThreadContext(),
        [promise, kind, service = std::move(service), key = std::move(key), value = std::move(value)] {
            QKeychain::Job* job = nullptr;
            switch (kind) {
            case KeychainJob::Read:
                job = new QKeychain::ReadPasswordJob(service);
                break;
            case KeychainJob::Write: {
                auto* write = new QKeychain::WritePasswordJob(service);
                write->setTextData(value);
                job = write;
                break;
            }
            case KeychainJob::Remove:
                job = new QKeychain::DeletePasswordJob(service);
                break;
            }
            job->setKey(key);
            // The finished handler still reads the job, then deletes it itself through
            // deleteLater.
            job->setAutoDelete(false);
            QObject::connect(job, &QKeychain::Job::finished, job, [promise, job] {
                KeychainJobOutcome outcome{job->error(), job->errorString(), {}};
                if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job)) {
                    outcome.text = read->textData();
                }
                promise->addResult(std::move(outcome));
                promise->finish();
                job->deleteLater();
            });
            job->start();
        },
        Qt::QueuedConnection);
    return future;
}

} // namespace velquin
