/*
 * Finds a microphone through GStreamer and tests whether it can be opened. findDefaultCapture must
 * succeed first: it keeps a reference to the chosen device in device_, which openDefaultCapture
 * then turns into a temporary source element. That element goes to READY and back to NULL, and an
 * error message on its bus separates denied access from other failures.
 */
#include "host/gst_microphone_backend.h"

#include <gst/gst.h>

#include <cstring>

namespace velquin::host {

namespace {

constexpr GstClockTime kStateTimeout = 2 * GST_SECOND;

bool boolProperty(const GstStructure* props, const char* name) {
    gboolean value = FALSE;
    return props && gst_structure_get_boolean(props, name, &value) && value;
}

// Sound servers also list the monitor of an output as a source; it carries what is being played,
// not a microphone.
bool isMonitorOfOutput(const GstStructure* props) {
    const char* deviceClass = props ? gst_structure_get_string(props, "device.class") : nullptr;
    return deviceClass && std::strcmp(deviceClass, "monitor") == 0;
}

} // namespace

struct GstMicrophoneBackend::Device {
    GstDevice* device = nullptr;
    ~Device() {
        if (device) {
            gst_object_unref(device);
        }
    }
};

GstMicrophoneBackend::GstMicrophoneBackend() = default;
// Defined here, where Device is complete, because the unique_ptr member needs the full type to
// delete it.
GstMicrophoneBackend::~GstMicrophoneBackend() = default;

bool GstMicrophoneBackend::findDefaultCapture() {
    // Dropping the earlier device first means a failed search leaves none behind.
    device_.reset();
    if (!gst_init_check(nullptr, nullptr, nullptr)) {
        return false;
    }
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    if (!gst_device_monitor_start(monitor)) {
        gst_object_unref(monitor);
        return false;
    }
    GList* devices = gst_device_monitor_get_devices(monitor);
    gst_device_monitor_stop(monitor);
    GstDevice* chosen = nullptr;
    // With an output monitor, then A, then B marked default, the monitor is skipped, A is taken
    // provisionally, and B replaces it and ends the loop.
    for (GList* it = devices; it; it = it->next) {
        auto* device = GST_DEVICE(it->data);
        GstStructure* props = gst_device_get_properties(device);
        const bool monitorOfOutput = isMonitorOfOutput(props);
        const bool isDefault = boolProperty(props, "is-default");
        if (props) {
            gst_structure_free(props);
        }
        if (monitorOfOutput) {
            continue;
        }
        // The device marked default wins; else the first one listed.
        if (!chosen || isDefault) {
            chosen = device;
            if (isDefault) {
                break;
            }
        }
    }
    if (chosen) {
        device_ = std::make_unique<Device>();
        // Takes a reference of its own, as freeing the list below releases the one the list holds.
        device_->device = GST_DEVICE(gst_object_ref(chosen));
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return device_ != nullptr;
}

CaptureOpenResult GstMicrophoneBackend::openDefaultCapture() {
    if (!device_) {
        return CaptureOpenResult::Failed;
    }
    GstElement* source = gst_device_create_element(device_->device, nullptr);
    if (!source) {
        return CaptureOpenResult::Failed;
    }
    // A new element has a floating reference; sinking it makes this function the owner, matched by
    // the unref at the end.
    gst_object_ref_sink(source);
    // The element is in no pipeline, so it needs a bus of its own for its error messages to be
    // read.
    GstBus* bus = gst_bus_new();
    gst_element_set_bus(source, bus);

    GstStateChangeReturn change = gst_element_set_state(source, GST_STATE_READY);
    // Waits up to two seconds for a change still in progress; if it is still ASYNC afterwards,
    // that counts as failed.
    if (change == GST_STATE_CHANGE_ASYNC) {
        change = gst_element_get_state(source, nullptr, nullptr, kStateTimeout);
    }
    CaptureOpenResult result = CaptureOpenResult::Opened;
    if (change == GST_STATE_CHANGE_FAILURE || change == GST_STATE_CHANGE_ASYNC) {
        result = CaptureOpenResult::Failed;
        if (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            if (error && error->domain == GST_RESOURCE_ERROR &&
                error->code == GST_RESOURCE_ERROR_NOT_AUTHORIZED) {
                result = CaptureOpenResult::AccessDenied;
            }
            if (error) {
                g_error_free(error);
            }
            gst_message_unref(message);
        }
    }
    // GStreamer requires an element to be in the NULL state before its last reference goes, so
    // this runs on success and failure alike.
    gst_element_set_state(source, GST_STATE_NULL);
    gst_element_set_bus(source, nullptr);
    gst_object_unref(bus);
    gst_object_unref(source);
    return result;
}

} // namespace velquin::host
