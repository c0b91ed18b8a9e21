/*
 * Counts the OpenSession and SearchItems calls made to the Secret Service on the session bus, by
 * turning a private connection into a bus monitor. A message filter on that connection raises
 * atomic counters. Before a count is returned, a marker call is sent over the ordinary bus
 * connection and waited for, so that calls sent earlier have been counted. When monitoring cannot
 * be set up, the object still works but reports that it is not watching.
 */
#include "core/storage/secret_service_monitor_test_support.h"

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace velquin::testing {

namespace {

constexpr const char* kMarkerInterface = "com.velquin.Test";
constexpr const char* kMarker = "SessionCounterMarker";

} // namespace

// GDBus runs the filter on its own worker thread while the test thread reads, so the counters are
// atomic. The watching flag is written only in the constructor and needs no such care.
struct SecretServiceSessionCounter::State {
    GDBusConnection* monitor = nullptr;
    std::atomic<int> opened{0};
    std::atomic<int> searched{0};
    std::atomic<int> markers{0};
    bool watching = false;
};

namespace {

// A filter owns the message it is given: it either returns it to be processed further or releases
// it and returns null. Returning null without the release would leak it.
GDBusMessage* onMessage(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        return message; // the bus's own answers, to becoming a monitor
    }
    auto* state = static_cast<SecretServiceSessionCounter::State*>(data);
    const char* member = g_dbus_message_get_member(message);
    const char* iface = g_dbus_message_get_interface(message);
    // Interface and member may be null, and building a string from null is undefined, so they
    // become empty. A call lacking both yields a lone dot, which matches none of the names.
    const std::string name = std::string(iface ? iface : "") + "." + (member ? member : "");
    if (name == "org.freedesktop.Secret.Service.OpenSession") {
        ++state->opened;
    } else if (name == "org.freedesktop.Secret.Service.SearchItems") {
        ++state->searched;
    } else if (name == std::string(kMarkerInterface) + "." + kMarker) {
        ++state->markers;
    }
    // What a monitor sees is for it to read only: nothing is dispatched.
    g_object_unref(message);
    return nullptr;
}

} // namespace

SecretServiceSessionCounter::SecretServiceSessionCounter() : state_(std::make_unique<State>()) {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address) {
        g_clear_error(&error);
        return;
    }
    // A connection of its own is needed, because one that has become a monitor can no longer send.
    // The shared session connection would be lost to the rest of the process.
    state_->monitor = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (!state_->monitor) {
        g_clear_error(&error);
        return;
    }
    // Added before BecomeMonitor, so that no call arriving right after the switch is missed. The
    // filter gets the heap-allocated State, whose address stays the same.
    g_dbus_connection_add_filter(state_->monitor, &onMessage, state_.get(), nullptr);
    // The list ends in nullptr because the ^as format reads a null-terminated array. The marker
    // has its own rule; without it caughtUp() would run into its time limit.
    const gchar* rules[] = {
        "type='method_call',interface='org.freedesktop.Secret.Service',member='OpenSession'",
        "type='method_call',interface='org.freedesktop.Secret.Service',member='SearchItems'",
        "type='method_call',interface='com.velquin.Test',member='SessionCounterMarker'", nullptr};
    GVariant* reply = g_dbus_connection_call_sync(state_->monitor, "org.freedesktop.DBus",
                                                  "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
                                                  "BecomeMonitor", g_variant_new("(^asu)", rules, 0u),
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (reply) {
        g_variant_unref(reply);
        state_->watching = true;
    }
    g_clear_error(&error);
}

SecretServiceSessionCounter::~SecretServiceSessionCounter() {
    if (state_->monitor) {
        // Closed in the destructor body, while the State that the filter points to still exists;
        // members are destroyed after it.
        g_dbus_connection_close_sync(state_->monitor, nullptr, nullptr);
        g_object_unref(state_->monitor);
    }
}

// To be checked before relying on a count: when this is false, the counters stay at 0 whatever
// happens on the bus.
bool SecretServiceSessionCounter::watching() const {
    return state_->watching;
}

int SecretServiceSessionCounter::opened() const {
    caughtUp();
    return state_->opened;
}

int SecretServiceSessionCounter::searched() const {
    caughtUp();
    return state_->searched;
}

void SecretServiceSessionCounter::caughtUp() const {
    if (!state_->watching) {
        return;
    }
    // The bus hands a monitor messages in the order it routes them: once a
    // marker sent now arrives, so has everything sent before it.
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    g_clear_error(&error);
    if (!bus) {
        return;
    }
    // Read before sending, as the marker may arrive at once. With 3 seen so far, the wait below
    // ends when the counter reads 4; read afterwards, it could already be 4 and the wait would run
    // to its limit.
    const int before = state_->markers;
    // Sent to this process's own connection, which expects no answer.
    GDBusMessage* marker = g_dbus_message_new_method_call(g_dbus_connection_get_unique_name(bus),
                                                          "/velquin/test", kMarkerInterface, kMarker);
    g_dbus_message_set_flags(marker, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
    g_dbus_connection_send_message(bus, marker, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    // Sending only queues the message; the flush makes sure it has been written out before the
    // wait begins.
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_object_unref(marker);
    g_object_unref(bus);
    // The limit keeps a lost marker from hanging the test. After 5 seconds the counts are returned
    // as they stand.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (state_->markers == before && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace velquin::testing
