#include "core/storage/secret_service_session.h"

#include "core/utils/async_wait.h"

#include <libsecret/secret.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <thread>

namespace velquin {

namespace {

std::shared_ptr<Completion>& opening() {
    static std::shared_ptr<Completion> completion;
    return completion;
}

// qtkeychain keeps to KDE's wallet on a KDE desktop.
bool onKdeDesktop() {
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"), Qt::CaseInsensitive) ||
           qEnvironmentVariableIsSet("KDE_FULL_SESSION");
}

void openOnThisThread(std::shared_ptr<Completion> done) {
    // The service's proxy delivers its signals to the context it was made in.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    // Cached by libsecret: the keychain's later requests take this instance.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    g_clear_error(&error);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [done] { done->finish(); }, Qt::QueuedConnection);
    }
    if (!service) {
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
        return;
    }
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    g_main_loop_run(loop);
}

} // namespace

void openSecretServiceSessionEarly() {
    if (opening() || onKdeDesktop() || !QCoreApplication::instance()) {
        return;
    }
    auto done = std::make_shared<Completion>();
    opening() = done;
    std::thread(openOnThisThread, std::move(done)).detach();
}

std::shared_ptr<Completion> secretServiceSessionOpening() {
    return opening();
}

bool secretServiceSessionIsOpen() {
    GError* error = nullptr;
    // SECRET_SERVICE_NONE: only looks, opens nothing.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    g_clear_error(&error);
    if (!service) {
        return false;
    }
    const bool open = secret_service_get_session_algorithms(service) != nullptr;
    g_object_unref(service);
    return open;
}

} // namespace velquin
