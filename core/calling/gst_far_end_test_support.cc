/*
 * Runs the other side of a call as a GStreamer pipeline around webrtcbin, and measures the sound
 * passing through named elements on both sides. Emission hooks see each fakesink and identity
 * handoff in the process and feed those with a registered name to their AudioTap, which derives
 * levels, onsets and dropouts. The far end either answers an offer, or makes its own and then
 * takes the answer; candidates are exchanged apart from both. Its State is shared with callbacks
 * on GStreamer's threads, which hold it weakly. Requests to webrtcbin block the caller until they
 * are answered or time out.
 */
#include "core/calling/gst_far_end_test_support.h"

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <utility>

namespace velquin::testing {

namespace {

using namespace std::chrono_literals;

// Levels are fractions of full scale: loud starts at a sample of 3277 (0.1 * 32768 = 3276.8), and
// quiet is below 656. A level between the two is neither, and starts no onset.
constexpr double kLoud = 0.1;
constexpr double kQuiet = 0.02;
constexpr auto kQuietBeforeOnset = 60ms;
constexpr auto kStepTimeout = 15s;

// Both maps are keyed by element name and guarded by the mutex. Entries are never removed, so a
// tap can still be read after its pipeline has ended.
struct TapRegistry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<AudioTap>> taps;
    // The element behind each tap, weakly: its pipeline may end at any time.
    std::map<std::string, GWeakRef*> elements;
};

// Never destroyed on purpose of use from streaming threads, which may still hand buffers over
// while the process's static objects are torn down.
TapRegistry& registry() {
    static auto* r = new TapRegistry;
    return *r;
}

void feedNamed(GstElement* element, GstBuffer* buffer, GstPad* pad, bool captured) {
    // Taken before any lock, so that waiting for the registry does not shift the measured time.
    const auto at = std::chrono::steady_clock::now();
    std::shared_ptr<AudioTap> tap;
    {
        std::lock_guard lock(registry().mutex);
        // The hooks see elements of every pipeline in the process; one whose name nobody asked for
        // is passed over here.
        const auto it = registry().taps.find(GST_OBJECT_NAME(element));
        if (it == registry().taps.end()) {
            return;
        }
        tap = it->second;
        GWeakRef*& ref = registry().elements[it->first];
        if (!ref) {
            // A GWeakRef must stay at one address while it is set, hence the heap and the pointer
            // in the map.
            ref = new GWeakRef;
            g_weak_ref_init(ref, element);
        } else {
            // A later element of the same name takes the place of the one before, so the reference
            // follows whichever fed last.
            g_weak_ref_set(ref, element);
        }
    }
    GstPad* sink = pad ? GST_PAD(gst_object_ref(pad)) : gst_element_get_static_pad(element, "sink");
    GstCaps* caps = sink ? gst_pad_get_current_caps(sink) : nullptr;
    int rate = 0;
    int channels = 0;
    if (caps && gst_caps_get_size(caps) > 0) {
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        const gchar* format = gst_structure_get_string(s, "format");
        // The tap reads 16-bit samples only. With any other format, or without caps, the rate
        // stays or becomes 0 and the buffer is not measured.
        if (!format || std::string(format) != "S16LE" || !gst_structure_get_int(s, "rate", &rate) ||
            !gst_structure_get_int(s, "channels", &channels)) {
            rate = 0;
        }
    }
    if (caps) {
        gst_caps_unref(caps);
    }
    if (sink) {
        gst_object_unref(sink);
    }
    if (rate > 0 && channels > 0) {
        tap->feed(buffer, rate, channels, at, captured);
    }
}

// handoff(element, buffer[, pad]), for every fakesink or identity that emits it.
gboolean onHandoff(GSignalInvocationHint*, guint count, const GValue* values, gpointer captured) {
    if (count >= 2) {
        auto* element = GST_ELEMENT(g_value_get_object(&values[0]));
        auto* buffer = static_cast<GstBuffer*>(g_value_get_boxed(&values[1]));
        GstPad* pad = count >= 3 ? GST_PAD(g_value_get_object(&values[2])) : nullptr;
        if (element && buffer) {
            feedNamed(element, buffer, pad, GPOINTER_TO_INT(captured) != 0);
        }
    }
    // Returning TRUE keeps the hook installed; FALSE would end the measuring after one handoff.
    return TRUE;
}

void installHandoffHooks() {
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        // A fakesink plays what it gets; an identity passes what a source captured.
        for (const auto& [factory, captured] : {std::pair{"fakesink", 0}, std::pair{"identity", 1}}) {
            // The signal can be looked up only once the element's class is loaded, which making
            // one instance ensures. A factory that is not installed is skipped.
            GstElement* probe = gst_element_factory_make(factory, nullptr);
            if (!probe) {
                continue;
            }
            gst_object_ref_sink(probe);
            if (const guint signal = g_signal_lookup("handoff", G_OBJECT_TYPE(probe))) {
                // The hook sits on the signal itself rather than on one element, so it also covers
                // elements made later inside pipelines this code does not build.
                g_signal_add_emission_hook(signal, 0, &onHandoff, GINT_TO_POINTER(captured), nullptr);
            }
            gst_object_unref(probe);
        }
    });
}

std::string sdpTextOf(GstWebRTCSessionDescription* desc) {
    gchar* text = gst_sdp_message_as_text(desc->sdp);
    std::string out(text);
    g_free(text);
    return out;
}

// The Opus payload number of the client's offer, read as a service would.
int opusPayloadOf(std::string offer) {
    std::transform(offer.begin(), offer.end(), offer.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (size_t at = offer.find("a=rtpmap:"); at != std::string::npos; at = offer.find("a=rtpmap:", at + 1)) {
        const size_t space = offer.find(' ', at);
        if (space != std::string::npos && offer.compare(space + 1, 10, "opus/48000") == 0) {
            // The number stands between the 9 characters of "a=rtpmap:" and the space. For
            // "a=rtpmap:96 opus/48000/2" found at 0, the space is at 11, and the 2 characters from
            // 9 give 96.
            return std::stoi(offer.substr(at + 9, space - at - 9));
        }
    }
    throw std::runtime_error("far end: no Opus in the offer");
}

// Its offers as another stack writes them: the codec in lower case, with
// the parameters browsers send.
std::string asWritten(std::string sdp, int payload) {
    const std::string upper = "OPUS/48000/2";
    if (const auto at = sdp.find(upper); at != std::string::npos) {
        sdp.replace(at, upper.size(), "opus/48000/2");
    }
    const std::string rtpmap = "a=rtpmap:" + std::to_string(payload) + " ";
    if (const auto at = sdp.find(rtpmap); at != std::string::npos) {
        if (const auto end = sdp.find("\r\n", at); end != std::string::npos) {
            // The line goes straight behind the rtpmap line it belongs to: end is at its "\r\n",
            // so end + 2 is the start of the next line.
            sdp.insert(end + 2, "a=fmtp:" + std::to_string(payload) + " minptime=10;useinbandfec=1\r\n");
        }
    }
    return sdp;
}

// Gives each far end its own element names; two sharing a name would feed the same tap.
std::atomic<int> g_serial{0};

} // namespace

// Measures one buffer and carries the quiet, gap and dropout state on to the next, so buffers must
// come in stream order. A frame is one sample for each channel: 960 bytes of 16-bit mono are 480
// frames, or 10 ms at 48000 Hz.
void AudioTap::feed(GstBuffer* buffer, int rate, int channels, SteadyTime at, bool captured) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return;
    }
    const auto* samples = reinterpret_cast<const int16_t*>(map.data);
    const size_t count = map.size / sizeof(int16_t);
    const size_t frames = count / size_t(channels);
    int peak = 0;
    std::optional<size_t> firstLoud;
    for (size_t i = 0; i < count; ++i) {
        // Widened to int first, as the magnitude of -32768 does not fit in 16 bits.
        const int value = std::abs(int(samples[i]));
        peak = std::max(peak, value);
        if (!firstLoud && value >= kLoud * 32768) {
            // The index counts frames, not samples: in stereo, sample 9 belongs to frame 4.
            firstLoud = i / size_t(channels);
        }
    }
    gst_buffer_unmap(buffer, &map);
    const auto toTime = [rate](size_t frame) {
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(double(frame) / rate));
    };
    // A captured buffer began one buffer before it was handed on.
    const SteadyTime start = captured ? at - toTime(frames) : at;
    const double level = peak / 32768.0;
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    std::lock_guard lock(mutex_);
    peak_ = level;
    // The samples were scanned before the lock was taken; from here on the fields shared with the
    // reading methods change together.
    ++buffers_;
    // A hole in the stream's time: a sink plays nothing there.
    const bool hole = GST_CLOCK_TIME_IS_VALID(pts) && streamEndNs_ && pts > *streamEndNs_ + 2 * GST_MSECOND;
    // With the stream's end at 100 ms, a buffer stamped 120 ms leaves a hole of 20 ms. Up to 2 ms
    // is taken as rounding, and the first stamped buffer has no end to be compared with.
    const double holeMs = hole ? double(pts - *streamEndNs_) / GST_MSECOND : 0;
    if (GST_CLOCK_TIME_IS_VALID(pts)) {
        streamEndNs_ = pts + gst_util_uint64_scale_int(frames, GST_SECOND, rate);
    }
    // Silence before the first sound is no dropout. After it, consecutive quiet or late buffers
    // add up in one entry: a 20 ms hole in front of a quiet 10 ms buffer counts as 30 ms missing.
    if (sounded_ && (hole || level < kQuiet)) {
        if (!inDropout_) {
            inDropout_ = true;
            dropouts_.push_back({start, 0});
        }
        dropouts_.back().missingMs += holeMs + (level < kQuiet ? 1000.0 * double(frames) / rate : 0);
    } else if (level >= kQuiet) {
        // Reached only without a hole, so a sounding buffer right behind a hole leaves the dropout
        // open and the next one closes it.
        sounded_ = true;
        inDropout_ = false;
    }
    // This gap is in clock time, not in stream time. The first buffer and one that comes 60 ms or
    // more after the last are treated as following a full quiet spell, so a loud one counts as an
    // onset at once.
    if (!lastEnd_ || start - *lastEnd_ >= kQuietBeforeOnset) {
        quietSince_ = start - kQuietBeforeOnset;
        loud_ = false;
        // A decoder fades its first sound in: the faint start is not yet a sound.
        afterGap_ = true;
    }
    lastEnd_ = start + toTime(frames);
    if (level < kQuiet) {
        if (!quietSince_) {
            quietSince_ = start;
        }
        loud_ = false;
    } else if (firstLoud) {
        // An onset needs 60 ms of quiet in front of it. With quiet since 0 ms, a loud buffer
        // starting at 60 ms is one, while at 40 ms it only marks the sound as loud. The time
        // recorded is that of the first loud frame, not of the buffer's start.
        if (!loud_ && quietSince_ && start - *quietSince_ >= kQuietBeforeOnset) {
            onsets_.push_back(start + toTime(*firstLoud));
        }
        loud_ = true;
        afterGap_ = false;
        quietSince_.reset();
    } else if (!afterGap_) {
        // A middling level ends the quiet spell, so a sound that swells slowly gives no onset.
        // Right after a gap it does not, and the loud part that follows still counts.
        quietSince_.reset();
    }
}

// The level of the latest buffer alone, not the highest so far; it is 1.0 at full scale.
double AudioTap::peak() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

int AudioTap::buffers() const {
    std::lock_guard lock(mutex_);
    return buffers_;
}

std::vector<SteadyTime> AudioTap::onsets() const {
    std::lock_guard lock(mutex_);
    return onsets_;
}

std::vector<AudioTap::Dropout> AudioTap::dropouts() const {
    std::lock_guard lock(mutex_);
    return dropouts_;
}

// May be called before the element exists, as buffers find their tap by name. Asking again for a
// name gives the same tap with what it has gathered.
std::shared_ptr<AudioTap> audioTap(const std::string& elementName) {
    installHandoffHooks();
    std::lock_guard lock(registry().mutex);
    auto& tap = registry().taps[elementName];
    if (!tap) {
        tap = std::make_shared<AudioTap>();
    }
    return tap;
}

// Finds the jitter buffers in the pipeline around a tapped element. The element is known only once
// a buffer of it has reached its tap; before that, or after it has gone, the result is empty.
std::vector<unsigned> jitterBufferLatenciesMs(const std::string& elementName) {
    GstElement* element = nullptr;
    {
        std::lock_guard lock(registry().mutex);
        const auto it = registry().elements.find(elementName);
        if (it != registry().elements.end()) {
            // Gives a strong reference, or null if the element has ended, so the walk below cannot
            // lose it halfway.
            element = GST_ELEMENT(g_weak_ref_get(it->second));
        }
    }
    std::vector<unsigned> out;
    if (!element) {
        return out;
    }
    GstObject* top = GST_OBJECT(gst_object_ref(element));
    // Each parent comes with a reference of its own, so the one on the child is dropped at each
    // step and a single one, on the topmost object, is left.
    while (GstObject* parent = gst_object_get_parent(top)) {
        gst_object_unref(top);
        top = parent;
    }
    gst_object_unref(element);
    if (GST_IS_BIN(top)) {
        // Recursive, since webrtcbin keeps its jitter buffers in bins nested inside it.
        GstIterator* it = gst_bin_iterate_recurse(GST_BIN(top));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            auto* e = GST_ELEMENT(g_value_get_object(&item));
            GstElementFactory* factory = gst_element_get_factory(e);
            if (factory && std::string(GST_OBJECT_NAME(factory)) == "rtpjitterbuffer") {
                guint ms = 0;
                g_object_get(e, "latency", &ms, nullptr);
                out.push_back(ms);
            }
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
    }
    gst_object_unref(top);
    return out;
}

// Pairs each sound heard with the latest one sent at or before it; sent must be in ascending
// order. With sounds sent at 0 and 1000 ms, one heard at 1040 gives 40 ms, while one heard at 2100
// is 1100 ms late and left out.
std::vector<double> onsetDelaysMs(const std::vector<SteadyTime>& sent, const std::vector<SteadyTime>& heard) {
    std::vector<double> delays;
    for (const SteadyTime& h : heard) {
        const auto after = std::upper_bound(sent.begin(), sent.end(), h);
        if (after != sent.begin() && h - *std::prev(after) < 1s) {
            delays.push_back(std::chrono::duration<double, std::milli>(h - *std::prev(after)).count());
        }
    }
    return delays;
}

// ---- the far end ----------------------------------------------------------

struct GstFarEnd::State {
    Options options;
    std::string sentName;
    std::string heardName;
    std::shared_ptr<AudioTap> sent;
    std::shared_ptr<AudioTap> heard;
    GstElement* pipeline = nullptr;
    GstElement* webrtc = nullptr;
    // Signal connections on webrtcbin, kept so that vanish() can cut them before the pipeline
    // stops.
    std::vector<gulong> handlers;

    // Guards candidates and gathered, which webrtcbin's threads write and callers wait for through
    // changed.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Candidate> candidates;
    bool gathered = false;
    std::atomic<bool> connected{false};
    std::atomic<uint32_t> ssrc{0};
    // When its own offer's answer was applied (0: not yet). Until its DTLS
    // server is up, a while after that, a ClientHello it receives is lost, as
    // with a media server that is handed the answer through its signalling and
    // answers ICE checks before its DTLS endpoint exists.
    std::atomic<std::int64_t> answeredAtNs{0};
    std::chrono::milliseconds dtlsServerDelay{0};
    // Its loss on the way out (see Options): a count of packets and draws.
    std::mutex lossMutex;
    unsigned sentPackets = 0;
    // The fixed seed gives each far end the same row of draws, so a given loss rate hits the same
    // packet numbers in each run.
    std::mt19937 lossDraws{20270101};
    std::atomic<int> dropped{0};

    // Whether the loss options drop the next RTP packet it sends.
    bool loses() {
        std::lock_guard lock(lossMutex);
        ++sentPackets;
        // With dropEvery at 10, packets 10, 20 and 30 go. The draw below is made whether or not
        // this one hits, so the two kinds of loss do not shift each other.
        const bool every = options.dropEvery > 0 && sentPackets % options.dropEvery == 0;
        const bool drawn = options.lossRate > 0 &&
                           std::uniform_real_distribution<double>(0, 1)(lossDraws) < options.lossRate;
        if (every || drawn) {
            ++dropped;
        }
        return every || drawn;
    }

    // Null once the State is gone, so each callback has to test the result before using it.
    static std::shared_ptr<State> of(gpointer data) {
        return static_cast<std::weak_ptr<State>*>(data)->lock();
    }

    void connect(const std::shared_ptr<State>& self, const char* signal, GCallback callback) {
        // Each connection owns a weak pointer on the heap, which GLib deletes through the notify
        // function when the handler is disconnected. A strong one would keep the State alive for
        // as long as the handler.
        handlers.push_back(g_signal_connect_data(
            webrtc, signal, callback, new std::weak_ptr<State>(self),
            [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<State>*>(data); },
            GConnectFlags(0)));
    }

    static void onCandidate(GstElement*, guint mline, gchar* line, gpointer data) {
        if (auto self = of(data)) {
            std::lock_guard lock(self->mutex);
            self->candidates.push_back({mline, line});
            self->changed.notify_all();
        }
    }

    static void onGathering(GstElement* webrtc, GParamSpec*, gpointer data) {
        GstWebRTCICEGatheringState state{};
        g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
        // The flag is set once and never cleared, so a wait that begins after gathering has ended
        // returns at once.
        if (auto self = of(data); self && state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) {
            std::lock_guard lock(self->mutex);
            self->gathered = true;
            self->changed.notify_all();
        }
    }

    static void onConnection(GstElement* webrtc, GParamSpec*, gpointer data) {
        GstWebRTCPeerConnectionState state{};
        g_object_get(webrtc, "connection-state", &state, nullptr);
        if (auto self = of(data)) {
            // Follows the state both ways: when the connection is lost it turns false again, and
            // the sender's probe goes back to dropping.
            self->connected = state == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED;
        }
    }

    // What it hears plays through a synchronised sink that prerolls, as a
    // sound card's would.
    static void onPad(GstElement* webrtc, GstPad* pad, gpointer data) {
        auto self = of(data);
        // The signal also comes for the sink pad that buildSender() requests; only source pads
        // carry received media.
        if (!self || GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
            return;
        }
        // The SSRC of the stream, from the first RTP header (bytes 8 to 11).
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                GstMapInfo map;
                GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
                auto self = of(data);
                if (self && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                    if (map.size >= 12) {
                        // The field is in network byte order, so bytes 12 34 56 78 in hex give
                        // 0x12345678.
                        self->ssrc = uint32_t(map.data[8]) << 24 | uint32_t(map.data[9]) << 16 |
                                     uint32_t(map.data[10]) << 8 | uint32_t(map.data[11]);
                    }
                    gst_buffer_unmap(buffer, &map);
                }
                // One packet is enough: the probe takes itself off, and its weak pointer is
                // deleted with it.
                return GST_PAD_PROBE_REMOVE;
            },
            new std::weak_ptr<State>(self),
            [](gpointer data) { delete static_cast<std::weak_ptr<State>*>(data); });
        const std::string description = "rtpopusdepay ! opusdec ! audioconvert ! audioresample ! "
                                        "audio/x-raw,format=S16LE,rate=48000,channels=1 ! fakesink name=" +
                                        self->heardName + " sync=true async=true signal-handoffs=true";
        GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, nullptr);
        GstElement* pipeline = GST_ELEMENT(gst_element_get_parent(webrtc));
        if (bin && pipeline) {
            gst_bin_add(GST_BIN(pipeline), bin);
            // The bin is brought to the pipeline's state before the link, so the first buffer does
            // not meet a stopped element.
            gst_element_sync_state_with_parent(bin);
            GstPad* sink = gst_element_get_static_pad(bin, "sink");
            gst_pad_link(pad, sink);
            gst_object_unref(sink);
        }
        if (pipeline) {
            gst_object_unref(pipeline);
        }
    }

    // One webrtcbin request, answered within the step time.
    GstStructure* request(const std::function<void(GstPromise*)>& emit) const {
        // Shared between this call and the promise's callback: a reply that comes after the
        // timeout still finds its mutex and flag.
        struct Wait {
            std::mutex mutex;
            std::condition_variable done;
            bool replied = false;
        };
        auto wait = std::make_shared<Wait>();
        GstPromise* promise = gst_promise_new_with_change_func(
            [](GstPromise*, gpointer data) {
                auto w = *static_cast<std::shared_ptr<Wait>*>(data);
                std::lock_guard lock(w->mutex);
                w->replied = true;
                w->done.notify_all();
            },
            new std::shared_ptr<Wait>(wait),
            [](gpointer data) { delete static_cast<std::shared_ptr<Wait>*>(data); });
        emit(promise);
        std::unique_lock lock(wait->mutex);
        const bool replied = wait->done.wait_for(lock, kStepTimeout, [&] { return wait->replied; });
        lock.unlock();
        const GstStructure* reply = replied ? gst_promise_get_reply(promise) : nullptr;
        // The reply belongs to the promise and goes with it, so the caller gets a copy to free.
        // The copy is null when webrtcbin replied without any data.
        GstStructure* copy = reply ? gst_structure_copy(reply) : nullptr;
        gst_promise_unref(promise);
        if (!replied) {
            throw std::runtime_error("far end: webrtcbin did not answer");
        }
        if (copy && gst_structure_has_field(copy, "error")) {
            gst_structure_free(copy);
            throw std::runtime_error("far end: webrtcbin refused");
        }
        return copy;
    }

    // Creates an offer or answer, applies it as the local description and returns its text.
    // Gathering starts only with that last step, so the candidates are not in the text and come
    // through candidates().
    std::string describe(const char* signal, const char* field) const {
        GstStructure* reply =
            request([&](GstPromise* p) { g_signal_emit_by_name(webrtc, signal, nullptr, p); });
        GstWebRTCSessionDescription* desc = nullptr;
        if (reply) {
            gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc, nullptr);
            gst_structure_free(reply);
        }
        if (!desc) {
            throw std::runtime_error(std::string("far end: no ") + field);
        }
        std::string text = sdpTextOf(desc);
        const std::string setup = "a=setup:actpass";
        if (std::string(field) == "offer" && options.offerSetup != "actpass") {
            // It offers a DTLS role of its own instead of the choice.
            for (size_t at = text.find(setup); at != std::string::npos; at = text.find(setup, at + 1)) {
                text.replace(at, setup.size(), "a=setup:" + options.offerSetup);
            }
            GstSDPMessage* sdp = nullptr;
            gst_sdp_message_new_from_text(text.c_str(), &sdp);
            gst_webrtc_session_description_free(desc);
            // The changed text is parsed into a new description, so that the role webrtcbin
            // applies is the one the other side reads.
            desc = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, sdp);
        }
        request([&](GstPromise* p) { g_signal_emit_by_name(webrtc, "set-local-description", desc, p); });
        gst_webrtc_session_description_free(desc);
        return text;
    }

    void setRemote(GstWebRTCSDPType type, const std::string& text) const {
        GstSDPMessage* sdp = nullptr;
        if (gst_sdp_message_new_from_text(text.c_str(), &sdp) != GST_SDP_OK) {
            throw std::runtime_error("far end: unreadable SDP");
        }
        // Takes over the parsed message, which is then freed along with the description.
        GstWebRTCSessionDescription* desc = gst_webrtc_session_description_new(type, sdp);
        GstStructure* reply =
            request([&](GstPromise* p) { g_signal_emit_by_name(webrtc, "set-remote-description", desc, p); });
        if (reply) {
            gst_structure_free(reply);
        }
        gst_webrtc_session_description_free(desc);
    }

    // Its sender, numbering Opus as given, on the given section (the offer's) or a new one.
    void buildSender(const std::weak_ptr<State>& weak, int payload, std::optional<unsigned> mline,
                     GstWebRTCRTPTransceiverDirection direction) {
        const std::string p = std::to_string(payload);
        const std::string description =
            options.source +
            " ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! identity "
            "name=" +
            sentName + " signal-handoffs=true ! audioconvert ! opusenc ! rtpopuspay pt=" + p +
            " ! capsfilter caps=\"application/x-rtp,media=audio,encoding-name=OPUS,payload=" + p +
            ",clock-rate=48000,encoding-params=(string)2\"";
        GError* error = nullptr;
        // With TRUE the bin gets ghost pads for its unlinked ends, which is where the "src" pad
        // used below comes from.
        GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
        if (!bin) {
            const std::string message = error ? error->message : "unknown";
            g_clear_error(&error);
            throw std::runtime_error("far end: bad source: " + message);
        }
        gst_bin_add(GST_BIN(pipeline), bin);
        // "sink_0" takes the first media section of the offer being answered; "sink_%u" lets
        // webrtcbin number a new one.
        const std::string name = mline ? "sink_" + std::to_string(*mline) : "sink_%u";
        GstPad* sink = gst_element_request_pad_simple(webrtc, name.c_str());
        GstWebRTCRTPTransceiver* transceiver = nullptr;
        g_object_get(sink, "transceiver", &transceiver, nullptr);
        if (transceiver) {
            g_object_set(transceiver, "direction", direction, nullptr);
            gst_object_unref(transceiver);
        }
        GstPad* src = gst_element_get_static_pad(bin, "src");
        // Like a browser's stack it sends only over a connected transport, so
        // what it captures while connecting is dropped, not queued.
        gst_pad_add_probe(
            src, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer data) {
                auto self = of(data);
                // Tested before loses(), so packets dropped while connecting neither count towards
                // dropEvery nor use up a draw.
                if (!self || !self->connected) {
                    return GST_PAD_PROBE_DROP;
                }
                return self->loses() ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
            },
            new std::weak_ptr<State>(weak),
            [](gpointer data) { delete static_cast<std::weak_ptr<State>*>(data); });
        const bool linked = gst_pad_link(src, sink) == GST_PAD_LINK_OK;
        gst_object_unref(src);
        gst_object_unref(sink);
        // Started only after the link, as a source that pushes into an unlinked pad stops with an
        // error.
        gst_element_sync_state_with_parent(bin);
        if (!linked) {
            throw std::runtime_error("far end: cannot link its sender");
        }
    }
};

GstFarEnd::GstFarEnd() : GstFarEnd(Options{}) {}

// Builds the pipeline and sets it playing, with no media in it yet; answer() or offer() adds the
// sender. The first far end of a process is named "velquin-far-end-1", and its taps are that name
// with "-sent" and "-heard".
GstFarEnd::GstFarEnd(Options options) : state_(std::make_shared<State>()) {
    installHandoffHooks();
    const std::string prefix = "velquin-far-end-" + std::to_string(++g_serial);
    state_->options = std::move(options);
    state_->dtlsServerDelay = state_->options.dtlsServerDelay;
    state_->sentName = prefix + "-sent";
    state_->heardName = prefix + "-heard";
    state_->sent = audioTap(state_->sentName);
    state_->heard = audioTap(state_->heardName);
    state_->pipeline = gst_pipeline_new(prefix.c_str());
    state_->webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (!state_->pipeline || !state_->webrtc) {
        throw std::runtime_error("far end: no webrtcbin");
    }
    g_object_set(state_->webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency",
                 state_->options.latencyMs, nullptr);
    gst_bin_add(GST_BIN(state_->pipeline), state_->webrtc);
    state_->connect(state_, "on-ice-candidate", G_CALLBACK(&State::onCandidate));
    state_->connect(state_, "notify::ice-gathering-state", G_CALLBACK(&State::onGathering));
    state_->connect(state_, "notify::connection-state", G_CALLBACK(&State::onConnection));
    state_->connect(state_, "pad-added", G_CALLBACK(&State::onPad));
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(state_->pipeline));
    // A dropped message is the handler's to release (it holds its source).
    gst_bus_set_sync_handler(
        bus,
        [](GstBus*, GstMessage* message, gpointer) {
            // Nothing reads this bus, so messages are discarded as they are posted and do not pile
            // up in its queue.
            gst_message_unref(message);
            return GST_BUS_DROP;
        },
        nullptr, nullptr);
    gst_object_unref(bus);
    // webrtcbin refuses requests while it is in NULL, so the pipeline has to run before the first
    // description is asked for.
    gst_element_set_state(state_->pipeline, GST_STATE_PLAYING);
}

GstFarEnd::~GstFarEnd() {
    vanish();
    // The pipeline owns webrtcbin, so this reference is the one that keeps both; vanish() has
    // already brought them to NULL.
    gst_object_unref(state_->pipeline);
}

void GstFarEnd::vanish() {
    // The list is emptied as it is taken, so a second call, such as the destructor's after an
    // explicit vanish(), disconnects nothing twice.
    for (gulong id : std::exchange(state_->handlers, {})) {
        g_signal_handler_disconnect(state_->webrtc, id);
    }
    // Set by hand, because the handler that follows the connection state has just been cut.
    state_->connected = false;
    // The whole pipeline at once: its sinks stop first, which frees any
    // thread that webrtcbin holds.
    gst_element_set_state(state_->pipeline, GST_STATE_NULL);
}

// The order matters: the remote offer creates the section that the sender then takes as "sink_0",
// and the answer describes both. The payload number is read first, so an offer without Opus throws
// before webrtcbin is touched.
std::string GstFarEnd::answer(const std::string& offer) {
    const int payload = opusPayloadOf(offer);
    state_->setRemote(GST_WEBRTC_SDP_TYPE_OFFER, offer);
    const auto direction = state_->options.answerDirection == "sendonly"
                               ? GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY
                               : GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV;
    // The sender uses the offer's own Opus number, the one the other side has tied to that codec.
    state_->buildSender(state_, payload, 0u, direction);
    return state_->describe("create-answer", "answer");
}

std::string GstFarEnd::offer() {
    state_->buildSender(state_, state_->options.opusPayload, std::nullopt,
                        GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV);
    // The text is rewritten only after describe() has applied it, so webrtcbin keeps its own
    // wording and just the other side sees the changed one.
    const std::string offer =
        asWritten(state_->describe("create-offer", "offer"), state_->options.opusPayload);
    // Walked after the local description is applied, when the transports and their nicesrc
    // elements exist. Incoming packets enter there, ahead of the DTLS elements, so a dropped one
    // is never seen by them.
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(state_->webrtc));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* e = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(e);
        if (factory && std::string(GST_OBJECT_NAME(factory)) == "nicesrc") {
            GstPad* src = gst_element_get_static_pad(e, "src");
            gst_pad_add_probe(
                src, GST_PAD_PROBE_TYPE_BUFFER,
                [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                    auto self = State::of(data);
                    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
                    // A DTLS handshake record (22) whose message is a ClientHello (1).
                    guint8 head[14] = {};
                    // A DTLS record header is 13 bytes long, which puts the type of the handshake
                    // message at index 13. A packet of fewer than 14 bytes cannot be a ClientHello
                    // and passes.
                    const bool clientHello = buffer && gst_buffer_extract(buffer, 0, head, 14) == 14 &&
                                             head[0] == 22 && head[13] == 1;
                    if (!self || !clientHello) {
                        return GST_PAD_PROBE_OK;
                    }
                    const std::int64_t answered = self->answeredAtNs;
                    const auto now = std::chrono::steady_clock::now().time_since_epoch();
                    // With a delay of 300 ms, a ClientHello 200 ms after the answer is dropped and
                    // one at 350 ms passes; before the answer each one is dropped. DTLS clients
                    // repeat an unanswered ClientHello, so this delays the handshake and does not
                    // end it.
                    const bool up =
                        answered != 0 && now - std::chrono::nanoseconds(answered) >= self->dtlsServerDelay;
                    return up ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
                },
                new std::weak_ptr<State>(state_),
                [](gpointer data) { delete static_cast<std::weak_ptr<State>*>(data); });
            gst_object_unref(src);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return offer;
}

void GstFarEnd::acceptAnswer(const std::string& answer) {
    // Noted before the answer is applied, since packets can arrive while setRemote() is still
    // waiting. The server's delay therefore counts from here.
    state_->answeredAtNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
    state_->setRemote(GST_WEBRTC_SDP_TYPE_ANSWER, answer);
}

void GstFarEnd::addCandidate(unsigned mline, const std::string& line) {
    // An empty line marks the end of the candidates in trickle ICE and is not passed on.
    if (!line.empty()) {
        g_signal_emit_by_name(state_->webrtc, "add-ice-candidate", mline, line.c_str());
    }
}

// A copy made under the lock, as more candidates may be added while the caller goes through it.
std::vector<GstFarEnd::Candidate> GstFarEnd::candidates() const {
    std::lock_guard lock(state_->mutex);
    return state_->candidates;
}

// False means that the time ran out before gathering ended; candidates() still gives those found
// so far.
bool GstFarEnd::waitForCandidates(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->gathered; });
}

bool GstFarEnd::connected() const {
    return state_->connected;
}

// Lasts for good, as nothing takes the probes off again. It needs the transports to exist, so it
// has an effect only after a description has been applied.
void GstFarEnd::stopSending() {
    // Everything it sends goes out through its transports' nicesinks; its
    // ICE agent answers checks by itself.
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(state_->webrtc));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* e = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(e);
        if (factory && std::string(GST_OBJECT_NAME(factory)) == "nicesink") {
            GstPad* sink = gst_element_get_static_pad(e, "sink");
            // Packets can go out singly or in lists, and a probe for buffers alone would let the
            // lists through.
            gst_pad_add_probe(
                sink, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_DROP; }, nullptr, nullptr);
            gst_object_unref(sink);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

int GstFarEnd::dropped() const {
    return state_->dropped;
}

double GstFarEnd::heard() const {
    return state_->heard->peak();
}

// Stays 0 until the first RTP packet has come in, and keeps that first packet's value for the
// stream.
uint32_t GstFarEnd::receivedSsrc() const {
    return state_->ssrc;
}

std::shared_ptr<AudioTap> GstFarEnd::sentTap() const {
    return state_->sent;
}

std::shared_ptr<AudioTap> GstFarEnd::heardTap() const {
    return state_->heard;
}

} // namespace velquin::testing
