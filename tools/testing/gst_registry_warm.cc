// Builds GStreamer's plugin registry once, at the path GST_REGISTRY names, so
// that the test processes (each under a home of its own) read it instead of
// each scanning every installed plugin again.
#include <gst/gst.h>

#include <cstdio>

int main(int argc, char** argv) {
    GError* error = nullptr;
    if (!gst_init_check(&argc, &argv, &error)) {
        std::fprintf(stderr, "GStreamer did not start: %s\n", error ? error->message : "unknown");
        g_clear_error(&error);
        return 1;
    }
    std::printf("%u plugins registered\n", g_list_length(gst_registry_get_plugin_list(gst_registry_get())));
    return 0;
}
