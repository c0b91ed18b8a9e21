/*
 * Runs one asynchronous libsecret lookup on a detached thread with its own main context and loop.
 * The callback calls settled on success and failure alike, but quits the loop only on failure;
 * otherwise the thread stays in it.
 */
#include "core/storage/secret_service_probe.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace velquin {

namespace {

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
    std::function<void()> settled;
    GMainLoop* loop = nullptr;
};

void onProbed(GObject*, GAsyncResult* result, gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    GError* error = nullptr;
    // A lookup that matches nothing gives null with no error, and secret_password_free accepts
    // null, so error alone tells whether the service failed.
    secret_password_free(secret_password_lookup_finish(result, &error));
    const bool failed = error != nullptr;
    g_clear_error(&error);
    if (probe->settled) {
        probe->settled();
    }
    if (failed) {
        // No service to serve: the thread has nothing to deliver.
        g_main_loop_quit(probe->loop);
    }
}

void openOnThisThread(std::function<void()> settled) {
    // The service's proxy delivers its signals to the context it was made in.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    // Lives in this stack frame, which outlasts the callback: the loop runs until onProbed quits
    // it.
    Probe probe{std::move(settled), loop};
    secret_password_lookup(&kProbeSchema, nullptr, &onProbed, &probe, "probe", "session", nullptr);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

bool contains(const char* haystack, const char* needle) {
    return haystack && strcasestr(haystack, needle);
}

} // namespace

void openSecretServiceSessionOnItsOwnThread(std::function<void()> settled) {
    std::thread(openOnThisThread, std::move(settled)).detach();
}

bool keychainIsSecretService() {
    // The match ignores case and finds KDE anywhere in the value, so "ubuntu:KDE" counts;
    // KDE_FULL_SESSION counts once set, even to nothing.
    return !contains(std::getenv("XDG_CURRENT_DESKTOP"), "KDE") && !std::getenv("KDE_FULL_SESSION");
}

} // namespace velquin
