#include "host/keychain_session.h"

#include "core/storage/secret_service_probe.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace velquin::host {

KeychainSession::KeychainSession() {
    if (!keychainIsSecretService()) {
        return;
    }
    state_ = std::make_shared<State>();
    // The thread outlives this object: it holds the state, not the session.
    openSecretServiceSessionOnItsOwnThread([state = state_] {
        std::vector<std::function<void()>> waiting;
        {
            std::lock_guard lock(state->mutex);
            state->settled = true;
            waiting.swap(state->waiting);
        }
        for (std::function<void()>& done : waiting) {
            post(std::move(done));
        }
    });
}

void KeychainSession::whenSettled(std::function<void()> done) {
    if (!done) {
        return;
    }
    if (state_) {
        std::lock_guard lock(state_->mutex);
        if (!state_->settled) {
            state_->waiting.push_back(std::move(done));
            return;
        }
    }
    // Settled already: told at once on the application's thread, so that the
    // first keychain request does not wait for the event loop's next turn.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        done();
        return;
    }
    post(std::move(done));
}

void KeychainSession::post(std::function<void()> done) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(done), Qt::QueuedConnection);
    }
}

} // namespace velquin::host
