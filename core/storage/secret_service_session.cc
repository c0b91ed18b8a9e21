/*
 * Keeps one process-wide completion that tells when the session has settled, whoever opens it. Its
 * presence also stops a second opening, so it is stored before the probe's thread starts.
 */
#include "core/storage/secret_service_session.h"

#include "core/storage/secret_service_probe.h"
#include "core/utils/async_wait.h"

#include <libsecret/secret.h>

#include <QCoreApplication>
#include <QMetaObject>

namespace velquin {

namespace {

std::shared_ptr<Completion>& opening() {
    static std::shared_ptr<Completion> completion;
    return completion;
}

} // namespace

void openSecretServiceSessionEarly() {
    if (opening() || !keychainIsSecretService() || !QCoreApplication::instance()) {
        return;
    }
    auto done = std::make_shared<Completion>();
    opening() = done;
    openSecretServiceSessionOnItsOwnThread([done] {
        // This runs on the probe's thread: the queued call moves finish to the application's
        // thread, and is not made if the application is already gone.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [done] { done->finish(); }, Qt::QueuedConnection);
        }
    });
}

std::shared_ptr<Completion> secretServiceSessionOpenedElsewhere() {
    if (!opening()) {
        opening() = std::make_shared<Completion>();
    }
    return opening();
}

std::shared_ptr<Completion> secretServiceSessionOpening() {
    return opening();
}

void resetSecretServiceSessionForTesting() {
    secret_service_disconnect();
    // While a completion is held, even a finished one, an early opening returns at once.
    opening().reset();
}

} // namespace velquin
