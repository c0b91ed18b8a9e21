#pragma once

// What the GStreamer media engine's parts share: the engine's state, the
// element helpers and the call's peer maker.

#include "core/calling/gst_media_engine.h"

#include <QString>

#include <gst/gst.h>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velquin {

struct GstMediaEngine::Impl {
    GstMediaEngineOptions options;
    bool initialized = false;
    bool prewarmed = false;
    // The warm-up has made what a call is built from.
    bool warm = false;
    // Captures and calls made before that.
    int coldSetups = 0;
    std::optional<QString> inputDevice;
    bool loopback = false;
    QString lastLoopbackState = QStringLiteral("starting");
    Json processingState = Json::object();
};

namespace gst_parts {

inline constexpr guint64 kLevelIntervalNs = 50 * GST_MSECOND;
// Numbers the engine's captures and calls.
extern std::atomic<int> g_serial;

class GstFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs fn on the application's thread (where the engine lives).
void onQtThread(std::function<void()> fn);

GstElement* makeElement(const char* factory, const QString& name = {});

GstElement* parseBin(const QString& description);

bool hasProperty(gpointer object, const char* name);

// Sets a string property on the first element of the bin that has it; an
// empty value sets none (NULL).
void setOnFirst(GstElement* bin, const char* property, const QString& value);

// Runs a blocking GStreamer call off the Qt thread and resumes on it.
QCoro::Task<void> offThread(std::function<void()> work);

// A started call on the engine.
std::shared_ptr<PeerConnection> startPeer(std::shared_ptr<GstMediaEngine::Impl> engine,
                                          const PeerConfiguration& configuration);

} // namespace gst_parts

} // namespace velquin
