/*
 * Checks and sets up GStreamer, builds microphone captures as linked bins, and hands peer
 * connections on to gst_parts::startPeer. The initialize method has to succeed first, since
 * captures and peers throw without it and prewarm returns without doing anything. State lives in
 * one shared Impl that peers, the warm-up and the loopback channel handler also reach. Device
 * choice and loopback mode are only stored when set, and getUserMedia reads them when it builds
 * its next bin. Small gst_parts helpers create elements, parse descriptions and move work between
 * threads.
 */
#include "core/calling/gst_media_engine.h"
#include "core/calling/gst_capture_stream.hh"
#include "core/calling/gst_media_engine_parts.hh"

#include "core/calling/audio_devices.h"
#include "core/logging/dev_log.h"
#include "core/services/method_channel.h"
#include "core/utils/async_wait.h"

#include <QCoreApplication>
#include <QStringList>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <utility>

namespace velquin {

namespace {

using gst_parts::g_serial;
using gst_parts::GstFailure;
using gst_parts::kLevelIntervalNs;
using gst_parts::makeElement;
using gst_parts::parseBin;
using gst_parts::setOnFirst;

} // namespace

namespace gst_parts {

// Process-wide and atomic, so two captures never share a serial in their bin name or track id.
std::atomic<int> g_serial{0};

// Queued even when called from the Qt thread itself, so fn runs later from the event loop and not
// inside this call.
void onQtThread(std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

// An empty name passes null, which lets GStreamer generate a unique one. The element comes back
// with a floating reference, which the bin it is added to takes over.
GstElement* makeElement(const char* factory, const QString& name) {
    GstElement* e = gst_element_factory_make(factory, name.isEmpty() ? nullptr : name.toUtf8().constData());
    if (!e) {
        throw GstFailure(std::string("missing GStreamer element ") + factory);
    }
    return e;
}

// TRUE turns unlinked pads of the description into ghost pads, so callers can link the whole bin
// as if it were one element.
GstElement* parseBin(const QString& description) {
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (!bin) {
        const std::string message = error ? error->message : "unknown";
        g_clear_error(&error);
        throw GstFailure("bad bin description: " + message);
    }
    // GStreamer can return a bin and still report a recoverable error, so the error is released on
    // this path too.
    g_clear_error(&error);
    return bin;
}

// Lets callers test first, because g_object_set warns about a property the object's class lacks.
bool hasProperty(gpointer object, const char* name) {
    return g_object_class_find_property(G_OBJECT_GET_CLASS(object), name) != nullptr;
}

// Sets the property on the first element that has it, looking into nested bins, and then stops. If
// no element has it, nothing changes and nothing is reported. A plain element that is not a bin is
// handled directly.
void setOnFirst(GstElement* bin, const char* property, const QString& value) {
    // An empty name is none: the element's own default device, not a device
    // named "" (which pulsesink cannot open, so nothing would play).
    const QByteArray utf8 = value.toUtf8();
    // Points into utf8, which is a named local so that the bytes outlive the g_object_set calls
    // below.
    const char* text = value.isEmpty() ? nullptr : utf8.constData();
    if (!GST_IS_BIN(bin)) {
        if (hasProperty(bin, property)) {
            g_object_set(bin, property, text, nullptr);
        }
        return;
    }
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        if (hasProperty(element, property)) {
            g_object_set(element, property, text, nullptr);
            g_value_reset(&item);
            break;
        }
        // Drops the element reference the iterator stored in the value, so the value can be filled
        // again on the next round.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

// Runs work on a detached thread and completes once the Qt thread has run finish. The thread and
// this coroutine share the Completion, so it lives as long as either needs it. The work must not
// throw: an exception leaving a std::thread ends the process.
QCoro::Task<void> offThread(std::function<void()> work) {
    auto done = std::make_shared<Completion>();
    std::thread([work = std::move(work), done] {
        work();
        onQtThread([done] { done->finish(); });
    }).detach();
    co_await waitFor(done);
}

} // namespace gst_parts

GstMediaEngine::GstMediaEngine(GstMediaEngineOptions options) : d(std::make_shared<Impl>()) {
    d->options = std::move(options);
}

GstMediaEngine::~GstMediaEngine() = default;

QCoro::Task<void> GstMediaEngine::initialize(Json audioProcessingDefaults) {
    GError* error = nullptr;
    // Unlike gst_init, this reports a failure instead of ending the process, so it can be turned
    // into an exception.
    if (!gst_init_check(nullptr, nullptr, &error)) {
        const std::string message = error ? error->message : "GStreamer does not start";
        g_clear_error(&error);
        throw GstFailure(message);
    }
    for (const char* factory : {"webrtcbin", "opusenc", "opusdec", "rtpopuspay", "rtpopusdepay", "level",
                                "webrtcdsp", "webrtcechoprobe", "nicesrc"}) {
        // Looks the factory up without creating an element, so a missing plugin shows here and not
        // in the middle of a call. The find returns a reference, hence the unref.
        GstElementFactory* f = gst_element_factory_find(factory);
        if (!f) {
            throw GstFailure(std::string("missing GStreamer element ") + factory);
        }
        gst_object_unref(f);
    }
    d->processingState = audioProcessingDefaults;
    // Set last, so a failed check above leaves the engine uninitialised.
    d->initialized = true;
    co_return;
}

bool GstMediaEngine::isInitialized() const {
    return d->initialized;
}

QCoro::Task<void> GstMediaEngine::selectAudioInput(QString deviceId) {
    // An empty id clears the choice. The value is used by later captures whose request names no
    // device; a running capture keeps its device.
    d->inputDevice = deviceId.isEmpty() ? std::nullopt : std::optional(deviceId);
    co_return;
}

QCoro::Task<std::shared_ptr<MediaStream>> GstMediaEngine::getUserMedia(CaptureRequest request) {
    if (!d->initialized) {
        throw GstFailure("the media engine is not initialised");
    }
    const Json& c = request.audioConstraints;
    const Json mandatory = c.value("mandatory", Json::object());
    // A processing step is on unless either form of the constraint turns it off; a missing key
    // counts as on. For example, echoCancellation true with mandatory googEchoCancellation "false"
    // gives false. The goog values are compared as strings, not booleans.
    const auto on = [&](const char* key, const char* goog) {
        const bool wanted = c.value(key, true);
        return wanted && mandatory.value(goog, std::string("true")) == "true";
    };
    // Counts captures and peers set up before prewarm has finished.
    if (!d->warm) {
        ++d->coldSetups;
    }
    const int serial = ++g_serial;
    const QString trackId = QStringLiteral("velquin-mic-%1").arg(serial);
    GstElement* bin = gst_bin_new(QStringLiteral("velquin-capture-%1").arg(serial).toUtf8().constData());
    // Turns the floating reference into an owned one, so that the unref on the error paths below
    // frees the bin with the elements already added to it.
    gst_object_ref_sink(bin);
    // The request's device wins over the selected one. An id listed in inputSources brings its own
    // source description; any other id is set as the device property on the standard microphone
    // description. With no id, that description is used unchanged.
    const auto device = request.deviceId ? request.deviceId : d->inputDevice;
    const auto own = device ? d->options.inputSources.find(*device) : d->options.inputSources.end();
    GstElement* mic = parseBin(own != d->options.inputSources.end() ? own.value() : d->options.microphone);
    if (device && own == d->options.inputSources.end()) {
        setOnFirst(mic, "device", *device);
    }
    GstElement* head = makeElement("audioconvert");
    gst_bin_add_many(GST_BIN(bin), mic, head, nullptr);
    if (d->loopback) {
        // The default output's monitor mixed with the microphone.
        GstElement* monitor = parseBin(d->options.outputMonitor);
        GstElement* monitorConvert = makeElement("audioconvert");
        GstElement* mixer = makeElement("audiomixer");
        GstElement* micConvert = makeElement("audioconvert");
        gst_bin_add_many(GST_BIN(bin), monitor, monitorConvert, mixer, micConvert, nullptr);
        // Linking to the mixer requests a new sink pad for each branch. Each branch has its own
        // audioconvert, so the two sources may deliver different formats.
        if (!gst_element_link_many(mic, micConvert, mixer, nullptr) ||
            !gst_element_link_many(monitor, monitorConvert, mixer, nullptr) ||
            !gst_element_link(mixer, head)) {
            gst_object_unref(bin);
            throw GstFailure("cannot mix the output monitor in");
        }
        // Tries the monitor on its own to learn whether it can be readied. A failure only changes
        // the reported state; the capture is still built.
        d->lastLoopbackState = gst_element_set_state(monitor, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE
                                   ? QStringLiteral("unavailable")
                                   : QStringLiteral("capturing");
    } else if (!gst_element_link(mic, head)) {
        gst_object_unref(bin);
        throw GstFailure("cannot link the microphone");
    }
    GstElement* resample = makeElement("audioresample");
    GstElement* caps = makeElement("capsfilter");
    // Fixes the format webrtcdsp receives. The audioconvert at the head supplies the sample format
    // and single channel, audioresample the rate.
    GstCaps* raw = gst_caps_from_string("audio/x-raw,format=S16LE,rate=48000,channels=1");
    g_object_set(caps, "caps", raw, nullptr);
    gst_caps_unref(raw);
    GstElement* dsp = makeElement("webrtcdsp");
    // The high-pass filter has only the mandatory goog key, so it skips the helper the other three
    // use.
    g_object_set(
        dsp, "echo-cancel", on("echoCancellation", "googEchoCancellation") ? TRUE : FALSE,
        "noise-suppression", on("noiseSuppression", "googNoiseSuppression") ? TRUE : FALSE, "gain-control",
        on("autoGainControl", "googAutoGainControl") ? TRUE : FALSE, "high-pass-filter",
        mandatory.value("googHighpassFilter", std::string("true")) == "true" ? TRUE : FALSE, nullptr);
    GstElement* volume = makeElement("volume");
    // Named after the track, so a level message can be matched to its track by the name of its
    // source. It sits behind volume and so measures the audio after the track's volume is applied.
    GstElement* level = makeElement("level", trackId);
    g_object_set(level, "interval", kLevelIntervalNs, "post-messages", TRUE, nullptr);
    // A capture hands over raw audio: the call's sender encodes it, so a
    // swapped capture keeps the same RTP stream.
    GstElement* tail = makeElement("audioconvert");
    gst_bin_add_many(GST_BIN(bin), resample, caps, dsp, volume, level, tail, nullptr);
    if (!gst_element_link_many(head, resample, caps, dsp, volume, level, tail, nullptr)) {
        gst_object_unref(bin);
        throw GstFailure("cannot build the capture");
    }
    GstPad* out = gst_element_get_static_pad(tail, "src");
    // The ghost pad is the bin's only outlet, and whoever uses the capture links to it by the name
    // "src". It holds its own reference to the target, so the one fetched above is released.
    gst_element_add_pad(bin, gst_ghost_pad_new("src", out));
    gst_object_unref(out);
    auto track = std::make_shared<GstCaptureTrack>(trackId, volume);
    auto stream = std::make_shared<GstCaptureStream>(bin, track, dsp);
    // The stream takes the track in its constructor, so the link back can only be set once both
    // exist.
    track->stream = stream;
    co_return stream;
}

QCoro::Task<std::shared_ptr<PeerConnection>>
GstMediaEngine::createPeerConnection(PeerConfiguration configuration) {
    if (!d->initialized) {
        throw GstFailure("the media engine is not initialised");
    }
    if (!d->warm) {
        ++d->coldSetups;
    }
    co_return gst_parts::startPeer(d, configuration);
}

// Reports the defaults given to initialize, not the settings of a running capture. A mode other
// than "software" gives effective "unknown" and softwareActive false, while requested still
// repeats that mode.
QCoro::Task<Json> GstMediaEngine::audioProcessingState() {
    // The software processing of webrtcdsp is what every capture runs.
    const Json defaults = d->processingState.value("audioProcessing", Json::object());
    const auto component = [&](const char* key) {
        const std::string mode = defaults.value(key, std::string("software"));
        return Json{{"effective", mode == "software" ? "software" : "unknown"},
                    {"softwareActive", mode == "software"},
                    {"requested", Json{{"enabled", true}, {"mode", mode}}}};
    };
    co_return Json{{"readbackSupported", true},
                   {"initialized", d->initialized},
                   {"echoCancellation", component("echoCancellation")},
                   {"noiseSuppression", component("noiseSuppression")},
                   {"autoGainControl", component("autoGainControl")},
                   {"highPassFilter", Json{{"effective", "software"}, {"softwareActive", true}}}};
}

// The first call of a process loads the WebRTC stack's plugins and makes the
// process's DTLS key (the first DTLS element makes it, as it is made): done
// here ahead, off the Qt thread, by making each element a call is built from.
QCoro::Task<void> GstMediaEngine::prewarm() {
    // The order matters: a call before initialize does not use up the single warm-up. A second
    // call returns at once, even while the first is still working.
    if (!d->initialized || std::exchange(d->prewarmed, true)) {
        co_return;
    }
    // Copied out so that the worker thread never touches Impl.
    const QStringList descriptions{d->options.microphone, d->options.playback};
    auto elapsed = std::make_shared<std::atomic<qint64>>(0);
    std::function<void()> work = [descriptions, elapsed] {
        const gint64 begin = g_get_monotonic_time();
        for (const char* factory :
             {"webrtcbin",       "dtlssrtpdec", "dtlssrtpenc", "nicesrc",         "nicesink",
              "srtpdec",         "srtpenc",     "rtpbin",      "rtpjitterbuffer", "rtpopuspay",
              "rtpopusdepay",    "opusenc",     "opusdec",     "input-selector",  "webrtcdsp",
              "webrtcechoprobe", "level",       "volume",      "audioconvert",    "audioresample",
              "capsfilter"}) {
            // A factory that cannot be made is skipped, since warming up is best effort. Elements
            // are dropped without any state change, so no device is started.
            if (GstElement* e = gst_element_factory_make(factory, nullptr)) {
                gst_object_unref(gst_object_ref_sink(e));
            }
        }
        for (const QString& description : descriptions) {
            if (GstElement* bin =
                    gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, nullptr)) {
                gst_object_unref(gst_object_ref_sink(bin));
            }
        }
        // The monotonic clock counts microseconds, so 2500000 is stored as 2500 ms.
        elapsed->store((g_get_monotonic_time() - begin) / 1000);
    };
    // Keeps the state alive across the wait. After it, only this local is used, so the engine
    // object may be gone by then.
    std::shared_ptr<Impl> impl = d;
    auto task = gst_parts::offThread(std::move(work));
    co_await task;
    impl->warm = true;
    devLog(QStringLiteral("Media engine warmed up in %1 ms").arg(elapsed->load()), QStringLiteral("WebRTC"));
}

void GstMediaEngine::serveLoopbackChannel(const QString& channel) {
    // The registered handler holds the state weakly, so it does not keep an ended engine alive.
    // Each call takes a strong reference that lasts through its own waits.
    std::weak_ptr<Impl> weak = d;
    ChannelRegistry::instance().setHandler(
        channel, [weak](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
            auto impl = weak.lock();
            if (!impl) {
                throw PlatformException(QStringLiteral("gone"), QStringLiteral("The media engine has ended"));
            }
            if (method == QLatin1String("setMode")) {
                const QString mode = arguments.toMap().value(QStringLiteral("mode")).toString();
                if (mode != QLatin1String("loopback") && mode != QLatin1String("physical")) {
                    throw PlatformException(QStringLiteral("bad_mode"));
                }
                // Takes effect at the next getUserMedia. Until that capture has tried the monitor,
                // captureState answers "starting"; in physical mode it answers "idle" whatever is
                // stored.
                impl->loopback = mode == QLatin1String("loopback");
                impl->lastLoopbackState = QStringLiteral("starting");
                co_return QVariant();
            }
            if (method == QLatin1String("captureState")) {
                co_return impl->loopback ? impl->lastLoopbackState : QStringLiteral("idle");
            }
            if (method == QLatin1String("computerAudioAvailability")) {
                // A check supplied in the options replaces the device probe, which otherwise looks
                // for at least one monitor source.
                std::function<QCoro::Task<bool>()> present = impl->options.outputMonitorPresent;
                bool available = false;
                if (present) {
                    auto asked = present();
                    available = co_await std::move(asked);
                } else {
                    auto probing = probeGstAudioDevices();
                    const std::vector<GstDeviceRecord> devices = co_await std::move(probing);
                    available = std::any_of(devices.begin(), devices.end(), isMonitorSource);
                }
                co_return QString::fromLatin1(available ? "available" : "unavailable");
            }
            throw MissingPluginException(QStringLiteral("velquin/loopback_audio"), method);
        });
}

bool GstMediaEngine::loopbackMode() const {
    return d->loopback;
}

int GstMediaEngine::coldSetups() const {
    return d->coldSetups;
}

} // namespace velquin
