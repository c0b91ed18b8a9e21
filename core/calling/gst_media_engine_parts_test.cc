// The engine's choice of device on the elements it builds.
#include "core/calling/gst_media_engine_parts.hh"

#include <gst/gst.h>
#include <gtest/gtest.h>

namespace velquin {
namespace {

using gst_parts::parseBin;
using gst_parts::setOnFirst;

std::string deviceOf(GstElement* element) {
    gchar* device = nullptr;
    g_object_get(element, "device", &device, nullptr);
    std::string text = device ? std::string("'") + device + "'" : std::string("none");
    g_free(device);
    return text;
}

GstElement* firstSink(GstElement* bin) {
    GstIterator* it = gst_bin_iterate_sinks(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    GstElement* sink = nullptr;
    if (gst_iterator_next(it, &item) == GST_ITERATOR_OK)
        sink = GST_ELEMENT(g_value_dup_object(&item));
    g_value_unset(&item);
    gst_iterator_free(it);
    return sink;
}

// With no device chosen the sound server's default plays: a device named ""
// is one the server cannot open, and the call is silent.
TEST(GstDeviceChoiceTest, NoDeviceChosenLeavesTheServersDefaultAndAChosenOneIsNamed) {
    gst_init(nullptr, nullptr);
    for (const char* description : {"pulsesink", "audioconvert ! pulsesink"}) {
        SCOPED_TRACE(description);
        GstElement* bin = parseBin(QString::fromLatin1(description));
        ASSERT_NE(bin, nullptr);
        gst_object_ref_sink(bin);
        GstElement* sink = firstSink(bin);
        ASSERT_NE(sink, nullptr);
        setOnFirst(bin, "device", QString());
        EXPECT_EQ(deviceOf(sink), "none");
        setOnFirst(bin, "device", QStringLiteral("speakers"));
        EXPECT_EQ(deviceOf(sink), "'speakers'");
        setOnFirst(bin, "device", QString());
        EXPECT_EQ(deviceOf(sink), "none") << "back to the default";
        gst_object_unref(sink);
        gst_object_unref(bin);
    }
}

} // namespace
} // namespace velquin
