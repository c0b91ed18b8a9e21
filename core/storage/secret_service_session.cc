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

// A lookup that matches nothing. libsecret's password calls, and so
// qtkeychain's, share one process-wide connection, made by the first of them
// with its session; this is that first call.
const SecretSchema kProbeSchema = {
    "com.velquin.SessionProbe",
    SECRET_SCHEMA_NONE,
    {{"probe", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};

struct Probe {
    std::shared_ptr<Completion> done;
    GMainLoop* loop = nullptr;
};

void onProbed(GObject*, GAsyncResult* result, gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    GError* error = nullptr;
    secret_password_free(secret_password_lookup_finish(result, &error));
    const bool failed = error != nullptr;
    g_clear_error(&error);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [done = probe->done] { done->finish(); }, Qt::QueuedConnection);
    }
    if (failed) {
        // No service to serve: the thread has nothing to deliver.
        g_main_loop_quit(probe->loop);
    }
}

void openOnThisThread(std::shared_ptr<Completion> done) {
    // The service's proxy delivers its signals to the context it was made in.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    Probe probe{std::move(done), loop};
    secret_password_lookup(&kProbeSchema, nullptr, &onProbed, &probe, "probe", "session", nullptr);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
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

void resetSecretServiceSessionForTesting() {
    secret_service_disconnect();
    opening().reset();
}

} // namespace velquin
