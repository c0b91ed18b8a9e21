// A call on the GStreamer engine: webrtcbin, the sender, the playback and the levels.

#include "core/calling/gst_capture_stream.hh"
#include "core/calling/gst_media_engine_parts.hh"

#include "core/calling/call_signalling.h"
#include "core/logging/dev_log.h"
#include "core/utils/async_wait.h"

#include <QRandomGenerator>
#include <QTimer>

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace velquin {

namespace {

using gst_parts::g_serial;
using gst_parts::GstFailure;
using gst_parts::hasProperty;
using gst_parts::kLevelIntervalNs;
using gst_parts::makeElement;
using gst_parts::offThread;
using gst_parts::onQtThread;
using gst_parts::parseBin;
using gst_parts::setOnFirst;

const QString kTag = QStringLiteral("WebRTC");

// Our own offers number Opus as browsers do.
constexpr int kOwnOpusPayload = 111;
// The receive jitter buffer: what real-time voice clients hold, not the
// 200 ms a stream player would (the buffer still adapts to the network).
constexpr guint kReceiveLatencyMs = 50;
// The received stream plays nothing once no packet came out of its jitter
// buffer for this long (a few packets' time): its level is then 0.
constexpr gint64 kPlayingSilenceUs = 100 * 1000;

// Stamps the time of the latest buffer through a pad (g_get_monotonic_time).
GstPadProbeReturn stampTraffic(GstPad*, GstPadProbeInfo*, gpointer data) {
    (*static_cast<std::shared_ptr<std::atomic<gint64>>*>(data))->store(g_get_monotonic_time());
    return GST_PAD_PROBE_OK;
}

void addTrafficStamp(GstPad* pad, const std::shared_ptr<std::atomic<gint64>>& stamp) {
    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                      &stampTraffic, new std::shared_ptr<std::atomic<gint64>>(stamp),
                      [](gpointer data) { delete static_cast<std::shared_ptr<std::atomic<gint64>>*>(data); });
}

double linearFromDb(double db) {
    return std::isfinite(db) ? std::clamp(std::pow(10.0, db / 20.0), 0.0, 1.0) : 0.0;
}

// The largest channel of a level message's "rms", as a 0 to 1 amplitude.
double levelOf(const GstStructure* s) {
    const GValue* rms = gst_structure_get_value(s, "rms");
    if (!rms) {
        return 0;
    }
    double best = 0;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (G_VALUE_HOLDS(rms, g_value_array_get_type())) {
        auto* array = static_cast<GValueArray*>(g_value_get_boxed(rms));
        for (guint i = 0; array && i < array->n_values; ++i) {
            best = std::max(best, linearFromDb(g_value_get_double(g_value_array_get_nth(array, i))));
        }
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    return best;
}

QString sdpText(GstWebRTCSessionDescription* desc) {
    gchar* text = gst_sdp_message_as_text(desc->sdp);
    const QString out = QString::fromUtf8(text);
    g_free(text);
    return out;
}

GstWebRTCSessionDescription* descriptionFrom(const SessionDescription& d) {
    GstSDPMessage* sdp = nullptr;
    if (gst_sdp_message_new_from_text(d.sdp.toUtf8().constData(), &sdp) != GST_SDP_OK) {
        throw GstFailure("unreadable SDP");
    }
    const auto type =
        d.type == QLatin1String("offer") ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER;
    return gst_webrtc_session_description_new(type, sdp);
}

PeerConnectionState stateFrom(GstWebRTCPeerConnectionState s) {
    switch (s) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
        return PeerConnectionState::newState;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        return PeerConnectionState::connecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        return PeerConnectionState::connected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        return PeerConnectionState::disconnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        return PeerConnectionState::failed;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
        return PeerConnectionState::closed;
    }
    return PeerConnectionState::newState;
}

QString iceStateName(GstWebRTCICEConnectionState s) {
    switch (s) {
    case GST_WEBRTC_ICE_CONNECTION_STATE_NEW:
        return QStringLiteral("new");
    case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING:
        return QStringLiteral("checking");
    case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED:
        return QStringLiteral("connected");
    case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED:
        return QStringLiteral("completed");
    case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED:
        return QStringLiteral("failed");
    case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED:
        return QStringLiteral("disconnected");
    case GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED:
        return QStringLiteral("closed");
    }
    return QStringLiteral("unknown");
}

QString directionName(GstWebRTCRTPTransceiverDirection d) {
    switch (d) {
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV:
        return QStringLiteral("sendrecv");
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY:
        return QStringLiteral("sendonly");
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY:
        return QStringLiteral("recvonly");
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE:
        return QStringLiteral("inactive");
    default:
        return QStringLiteral("none");
    }
}

// A promise whose reply is copied and handed to the Qt thread.
struct PromiseResult {
    std::shared_ptr<Completion> done = std::make_shared<Completion>();
    GstStructure* reply = nullptr;
    std::atomic<bool> changed{false};
    ~PromiseResult() {
        if (reply) {
            gst_structure_free(reply);
        }
    }
};

GstPromise* promiseFor(const std::shared_ptr<PromiseResult>& result) {
    auto* holder = new std::shared_ptr<PromiseResult>(result);
    return gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
            auto shared = *static_cast<std::shared_ptr<PromiseResult>*>(data);
            shared->changed = true;
            const GstStructure* reply = gst_promise_get_reply(promise);
            GstStructure* copy = reply ? gst_structure_copy(reply) : nullptr;
            onQtThread([shared, copy] {
                shared->reply = copy;
                shared->done->finish();
            });
        },
        holder,
        [](gpointer data) {
            // A promise dropped unanswered (its call closed) still ends the wait.
            auto* shared = static_cast<std::shared_ptr<PromiseResult>*>(data);
            if (!(*shared)->changed) {
                onQtThread([result = *shared] { result->done->finish(); });
            }
            delete shared;
        });
}

void throwOnPromiseError(const GstStructure* reply) {
    if (!reply || !gst_structure_has_field(reply, "error")) {
        return;
    }
    GError* error = nullptr;
    gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
    const std::string message = error ? error->message : "webrtcbin refused";
    g_clear_error(&error);
    throw GstFailure(message);
}

// The caps of the call's audio sender: Opus under the given payload number
// and SSRC, with the far end's parameters where it named any.
GstCaps* senderCaps(int payload, guint ssrc, const std::vector<std::pair<QString, QString>>& parameters) {
    GstCaps* caps =
        gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, "audio", "encoding-name",
                            G_TYPE_STRING, "OPUS", "payload", G_TYPE_INT, payload, "clock-rate", G_TYPE_INT,
                            48000, "encoding-params", G_TYPE_STRING, "2", "ssrc", G_TYPE_UINT, ssrc, nullptr);
    GstStructure* s = gst_caps_get_structure(caps, 0);
    for (const auto& [name, value] : parameters) {
        const QByteArray key = name.toLatin1();
        if (!gst_structure_has_field(s, key.constData())) {
            gst_structure_set(s, key.constData(), G_TYPE_STRING, value.toUtf8().constData(), nullptr);
        }
    }
    return caps;
}

// Holds the sender's RTP back until the call can carry it: webrtcbin stops
// the pushing thread on a pad that is not negotiated or connected yet, and a
// stopped capture thread would hang every later state change of the capture.
GstPadProbeReturn holdUnlessSending(GstPad*, GstPadProbeInfo*, gpointer data) {
    return (*static_cast<std::shared_ptr<std::atomic<bool>>*>(data))->load() ? GST_PAD_PROBE_OK
                                                                             : GST_PAD_PROBE_DROP;
}

} // namespace

class GstPeer final : public PeerConnection, public std::enable_shared_from_this<GstPeer> {
public:
    // What the streaming threads may reach: copied values go to the Qt thread.
    struct Shared {
        std::weak_ptr<GstPeer> peer;
        QString speakerLevelName;
    };

    GstPeer(std::shared_ptr<GstMediaEngine::Impl> engine, const PeerConfiguration& configuration)
        : engine_(std::move(engine)) {
        const int serial = ++g_serial;
        probeName_ = QStringLiteral("velquin-echo-%1").arg(serial);
        speakerLevelName_ = QStringLiteral("velquin-speaker-%1").arg(serial);
        pipeline_ = gst_pipeline_new(QStringLiteral("velquin-call-%1").arg(serial).toUtf8().constData());
        webrtc_ = makeElement("webrtcbin");
        gst_object_ref(webrtc_);
        g_object_set(webrtc_, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency",
                     kReceiveLatencyMs, nullptr);
        GstObject* ice = nullptr;
        g_object_get(webrtc_, "ice-agent", &ice, nullptr);
        if (ice) {
            if (hasProperty(ice, "ice-tcp")) {
                g_object_set(ice, "ice-tcp", configuration.tcpCandidates ? TRUE : FALSE, nullptr);
            }
            // No UPnP-IGD discovery: it multicasts on the user's network for
            // every call and keeps a thread and sockets of its own.
            GObject* agent = nullptr;
            if (hasProperty(ice, "agent")) {
                g_object_get(ice, "agent", &agent, nullptr);
            }
            if (agent) {
                if (hasProperty(agent, "upnp")) {
                    g_object_set(agent, "upnp", FALSE, nullptr);
                }
                g_object_unref(agent);
            }
            gst_object_unref(ice);
        }
        bool stunSet = false;
        for (const auto& server : configuration.iceServers) {
            for (const QString& url : server.urls) {
                if (const auto stun = stunServerUri(url); stun && !stunSet) {
                    // webrtcbin takes one STUN server.
                    g_object_set(webrtc_, "stun-server", stun->toUtf8().constData(), nullptr);
                    stunSet = true;
                } else if (const auto turn = turnServerUri(url, server.username, server.credential)) {
                    gboolean added = FALSE;
                    g_signal_emit_by_name(webrtc_, "add-turn-server", turn->toUtf8().constData(), &added);
                }
            }
        }
        GstElement* convert = makeElement("audioconvert");
        GstElement* resample = makeElement("audioresample");
        GstElement* caps = makeElement("capsfilter");
        GstCaps* raw = gst_caps_from_string("audio/x-raw,format=S16LE,rate=48000,channels=1");
        g_object_set(caps, "caps", raw, nullptr);
        gst_caps_unref(raw);
        GstElement* probe = makeElement("webrtcechoprobe", probeName_);
        GstElement* level = makeElement("level", speakerLevelName_);
        g_object_set(level, "interval", kLevelIntervalNs, "post-messages", TRUE, nullptr);
        sink_ = parseBin(engine_->options.playback);
        gst_object_ref(sink_);
        playbackHead_ = GST_ELEMENT(gst_object_ref(convert));
        gst_bin_add_many(GST_BIN(pipeline_), webrtc_, convert, resample, caps, probe, level, sink_, nullptr);
        if (!gst_element_link_many(convert, resample, caps, probe, level, sink_, nullptr)) {
            throw GstFailure("cannot build the playback branch");
        }
    }

    ~GstPeer() override {
        for (QTimer* timer : {livenessTimer_, setupTimer_}) {
            if (timer) {
                // It lives on the Qt thread; the last owner may let go on another.
                timer->deleteLater();
            }
        }
        disconnectSignals();
        if (pipeline_) {
            GstElement* pipeline = pipeline_;
            // Stopping may block on the network threads: never on the Qt thread.
            std::thread([pipeline] {
                gst_element_set_state(pipeline, GST_STATE_NULL);
                gst_object_unref(pipeline);
            }).detach();
        }
        if (selectorPad_) {
            gst_object_unref(selectorPad_);
        }
        if (webrtcSinkPad_) {
            gst_object_unref(webrtcSinkPad_);
        }
        gst_object_unref(webrtc_);
        gst_object_unref(sink_);
        gst_object_unref(playbackHead_);
    }

    void start() {
        shared_ = std::make_shared<Shared>(Shared{weak_from_this(), speakerLevelName_});
        connectSignal("on-ice-candidate", G_CALLBACK(&GstPeer::onIceCandidateThunk));
        connectSignal("notify::connection-state", G_CALLBACK(&GstPeer::onConnectionStateThunk));
        connectSignal("notify::ice-connection-state", G_CALLBACK(&GstPeer::onIceStateThunk));
        connectSignal("pad-added", G_CALLBACK(&GstPeer::onPadAddedThunk));
        GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline_));
        gst_bus_set_sync_handler(bus, &GstPeer::onBusMessage, new std::shared_ptr<Shared>(shared_),
                                 [](gpointer data) { delete static_cast<std::shared_ptr<Shared>*>(data); });
        gst_object_unref(bus);
        // The speaker opens first, so a call without one says so.
        if (gst_element_set_state(sink_, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
            throw AudioDeviceUnavailable(AudioDeviceUnavailable::Device::speaker,
                                         "the speaker does not open");
        }
        if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            throw GstFailure("the call pipeline does not start");
        }
    }

    void setCallbacks(Callbacks callbacks) override { callbacks_ = std::move(callbacks); }
    QCoro::Task<void> clearCallbacks() override {
        callbacks_ = {};
        disconnectSignals();
        co_return;
    }

    QCoro::Task<void> addTrack(std::shared_ptr<MediaTrack> track,
                               std::shared_ptr<MediaStream> stream) override {
        auto capture = std::dynamic_pointer_cast<GstCaptureStream>(stream);
        if (!capture || !track) {
            throw GstFailure("not a capture of this engine");
        }
        auto task = attach(capture);
        co_await task;
    }

    QCoro::Task<SessionDescription> createOffer() override { return describe("create-offer", "offer"); }
    // Answering, the client takes the DTLS server's part (a=setup:passive):
    // the caller's side then opens the handshake once its own DTLS is up. As
    // the opening client, ours sent its first ClientHello the moment ICE
    // connected, and a far end whose DTLS server was not up yet lost it; the
    // handshake then waited a whole second for the retransmission.
    // Only an offer that leaves the choice (actpass) gets it: one that asks
    // to be the server keeps the active answer.
    QCoro::Task<SessionDescription> createAnswer() override {
        auto task = describe("create-answer", "answer");
        SessionDescription answer = co_await task;
        if (remoteOfferLeavesDtlsRole()) {
            answer.sdp.replace(QLatin1String("a=setup:active"), QLatin1String("a=setup:passive"));
        }
        co_return answer;
    }

    QCoro::Task<void> setLocalDescription(SessionDescription description) override {
        auto task = setDescription("set-local-description", std::move(description));
        co_await task;
    }
    QCoro::Task<void> setRemoteDescription(SessionDescription description) override {
        auto task = setDescription("set-remote-description", std::move(description));
        co_await task;
    }

    QCoro::Task<void> addIceCandidate(IceCandidate candidate) override {
        if (candidate.candidate.isEmpty()) {
            co_return; // the end of the far end's candidates
        }
        guint index =
            candidate.sdpMLineIndex ? guint(*candidate.sdpMLineIndex) : mlineOfMid(candidate.sdpMid);
        g_signal_emit_by_name(webrtc_, "add-ice-candidate", index, candidate.candidate.toUtf8().constData());
        co_return;
    }

    QCoro::Task<std::vector<Transceiver>> transceivers() override {
        std::vector<Transceiver> out;
        GArray* array = nullptr;
        g_signal_emit_by_name(webrtc_, "get-transceivers", &array);
        for (guint i = 0; array && i < array->len; ++i) {
            auto* t = g_array_index(array, GstWebRTCRTPTransceiver*, i);
            gchar* mid = nullptr;
            GstWebRTCRTPTransceiverDirection direction{};
            g_object_get(t, "mid", &mid, "current-direction", &direction, nullptr);
            out.push_back({QString::fromUtf8(mid ? mid : ""), directionName(direction), {}, {}});
            g_free(mid);
        }
        if (array) {
            g_array_unref(array);
        }
        co_return out;
    }

    // The new capture takes the old one's place on the same sender.
    QCoro::Task<void> replaceAudioTrack(std::shared_ptr<MediaTrack> track) override {
        auto capture = std::dynamic_pointer_cast<GstCaptureTrack>(track);
        auto stream = capture ? capture->stream.lock() : nullptr;
        if (!stream) {
            throw GstFailure("not a capture of this engine");
        }
        auto task = attach(stream);
        co_await task;
    }

    // The call's one audio sender: a selector in front of the encoder, so a
    // capture that takes another's place goes out on the same RTP stream
    // (same SSRC and payloader) and the far end keeps hearing. Its caps are
    // fixed up front, so an offer made before any audio flows signals the
    // SSRC; answering an offer, it sends as the offer numbers Opus, on the
    // offer's own audio section.
    void ensureSender() {
        if (selector_) {
            return;
        }
        const std::optional<OpusFormat> offered = remoteOfferOpus();
        const int payload = offered ? offered->payload : kOwnOpusPayload;
        guint ssrc = 0;
        while (ssrc == 0) {
            ssrc = QRandomGenerator::global()->generate();
        }
        selector_ = makeElement("input-selector");
        // An inactive input drops its data instead of waiting for the active one.
        g_object_set(selector_, "sync-streams", FALSE, nullptr);
        GstElement* encode = makeElement("opusenc");
        GstElement* pay = makeElement("rtpopuspay");
        g_object_set(pay, "pt", guint(payload), "ssrc", ssrc, nullptr);
        GstElement* rtpCaps = makeElement("capsfilter");
        GstCaps* rtp = senderCaps(payload, ssrc, offered ? offered->parameters : OpusFormat{}.parameters);
        g_object_set(rtpCaps, "caps", rtp, nullptr);
        gst_caps_unref(rtp);
        gst_bin_add_many(GST_BIN(pipeline_), selector_, encode, pay, rtpCaps, nullptr);
        if (!gst_element_link_many(selector_, encode, pay, rtpCaps, nullptr)) {
            throw GstFailure("cannot build the audio sender");
        }
        if (offered) {
            webrtcSinkPad_ = gst_element_request_pad_simple(
                webrtc_, QStringLiteral("sink_%1").arg(offered->mline).toUtf8().constData());
        }
        if (!webrtcSinkPad_) {
            webrtcSinkPad_ = gst_element_request_pad_simple(webrtc_, "sink_%u");
        }
        if (!webrtcSinkPad_) {
            throw GstFailure("no sender pad on the call");
        }
        if (offered) {
            GstWebRTCRTPTransceiver* transceiver = nullptr;
            g_object_get(webrtcSinkPad_, "transceiver", &transceiver, nullptr);
            if (transceiver) {
                g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV,
                             nullptr);
                gst_object_unref(transceiver);
            }
        }
        GstPad* src = gst_element_get_static_pad(rtpCaps, "src");
        gst_pad_add_probe(
            src, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
            &holdUnlessSending, new std::shared_ptr<std::atomic<bool>>(sending_),
            [](gpointer data) { delete static_cast<std::shared_ptr<std::atomic<bool>>*>(data); });
        const GstPadLinkReturn linked = gst_pad_link(src, webrtcSinkPad_);
        gst_object_unref(src);
        if (linked != GST_PAD_LINK_OK) {
            throw GstFailure("cannot link the audio sender to the call");
        }
        for (GstElement* e : {rtpCaps, pay, encode, selector_}) {
            gst_element_sync_state_with_parent(e);
        }
    }

    // The far end's offer lets us pick the DTLS role (a=setup:actpass).
    bool remoteOfferLeavesDtlsRole() const {
        GstWebRTCSessionDescription* remote = nullptr;
        g_object_get(webrtc_, "remote-description", &remote, nullptr);
        if (!remote) {
            return false;
        }
        const QString sdp = remote->type == GST_WEBRTC_SDP_TYPE_OFFER ? sdpText(remote) : QString();
        gst_webrtc_session_description_free(remote);
        return sdp.contains(QLatin1String("a=setup:actpass")) &&
               !sdp.contains(QLatin1String("a=setup:active")) &&
               !sdp.contains(QLatin1String("a=setup:passive"));
    }

    // Opus as the far end's offer carries it, while we answer one.
    std::optional<OpusFormat> remoteOfferOpus() const {
        GstWebRTCSessionDescription* remote = nullptr;
        g_object_get(webrtc_, "remote-description", &remote, nullptr);
        if (!remote) {
            return std::nullopt;
        }
        const std::optional<OpusFormat> format =
            remote->type == GST_WEBRTC_SDP_TYPE_OFFER ? opusFormatIn(sdpText(remote)) : std::nullopt;
        gst_webrtc_session_description_free(remote);
        return format;
    }

    // RTP goes to webrtcbin only once the call is connected and negotiated
    // our sending; before, after and without that it is dropped here.
    void updateSending() {
        bool open = false;
        if (!closing_ && webrtcSinkPad_ && connectionState_ == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED) {
            GstWebRTCRTPTransceiver* transceiver = nullptr;
            g_object_get(webrtcSinkPad_, "transceiver", &transceiver, nullptr);
            if (transceiver) {
                GstWebRTCRTPTransceiverDirection direction{};
                g_object_get(transceiver, "current-direction", &direction, nullptr);
                open = direction == GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV ||
                       direction == GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY;
                gst_object_unref(transceiver);
            }
        }
        sending_->store(open);
    }

    // Puts a capture in front of the call's sender; a capture already there
    // leaves. The state changes run off the Qt thread: a capture device can
    // take its time to stop or start.
    QCoro::Task<void> attach(std::shared_ptr<GstCaptureStream> capture) {
        auto self = shared_from_this();
        ensureSender();
        if (attached_) {
            // The old capture lets go of the echo probe before the new one takes it.
            const auto previous = std::exchange(attached_, nullptr);
            GstElement* old = GST_ELEMENT(gst_object_ref(previous->bin()));
            // Locked first: a state change of the pipeline running meanwhile
            // (a new receive branch, a lost state) would start it again and
            // it would keep the echo probe.
            gst_element_set_locked_state(old, TRUE);
            std::function<void()> stop = [old] { gst_element_set_state(old, GST_STATE_NULL); };
            auto stopping = offThread(std::move(stop));
            co_await stopping;
            GstPad* oldSrc = gst_element_get_static_pad(old, "src");
            gst_pad_unlink(oldSrc, selectorPad_);
            gst_object_unref(oldSrc);
            if (GstObject* parent = gst_object_get_parent(GST_OBJECT(old))) {
                gst_bin_remove(GST_BIN(parent), old);
                gst_object_unref(parent);
            }
            gst_object_unref(old);
            gst_element_release_request_pad(selector_, selectorPad_);
            gst_object_unref(selectorPad_);
            selectorPad_ = nullptr;
        }
        if (capture->dsp()) {
            g_object_set(capture->dsp(), "probe", probeName_.toUtf8().constData(), nullptr);
        }
        selectorPad_ = gst_element_request_pad_simple(selector_, "sink_%u");
        gst_bin_add(GST_BIN(pipeline_), capture->bin());
        GstPad* src = gst_element_get_static_pad(capture->bin(), "src");
        const GstPadLinkReturn linked = gst_pad_link(src, selectorPad_);
        gst_object_unref(src);
        if (linked != GST_PAD_LINK_OK) {
            throw GstFailure("cannot link the capture to the call");
        }
        g_object_set(selector_, "active-pad", selectorPad_, nullptr);
        attached_ = capture;
        micLevelName_ = capture->track()->levelName();
        GstElement* bin = GST_ELEMENT(gst_object_ref(capture->bin()));
        auto opened = std::make_shared<std::atomic<bool>>(false);
        std::function<void()> start = [bin, opened] {
            opened->store(gst_element_sync_state_with_parent(bin));
            gst_object_unref(bin);
        };
        auto starting = offThread(std::move(start));
        co_await starting;
        if (!opened->load()) {
            throw AudioDeviceUnavailable(AudioDeviceUnavailable::Device::microphone,
                                         "the microphone does not open");
        }
    }

    // The speaker level is that of what the received stream plays: 0 once
    // its packets stop, not the last level measured.
    QCoro::Task<AudioLevels> audioLevels() override {
        if (g_get_monotonic_time() - played_->load() > kPlayingSilenceUs) {
            levels_.speakerLevel = 0;
        }
        co_return levels_;
    }

    void setOutputDevice(std::optional<QString> deviceId) override {
        // pulsesink and its kind name the device by "device"; none is the default.
        setOnFirst(sink_, "device", deviceId.value_or(QString()));
        outputDevice_ = deviceId;
    }

    QCoro::Task<void> close() override {
        closing_ = true;
        updateSending();
        GstElement* pipeline = GST_ELEMENT(gst_object_ref(pipeline_));
        std::function<void()> work = [pipeline] {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        };
        auto task = offThread(std::move(work));
        co_await task;
    }

    QCoro::Task<void> dispose() override {
        disconnectSignals();
        co_return;
    }

private:
    void reportConnectionState(PeerConnectionState state) {
        if (callbacks_.onConnectionState) {
            // A copy runs: the call may end here and clear this peer's callbacks.
            auto callback = callbacks_.onConnectionState;
            callback(state);
        }
    }

    // Consent freshness of our own: a connected call hears from its far end
    // all the time (media, and RTCP at least every few seconds); one that
    // heard nothing for the limit has lost its far end or its network, and
    // fails. libnice offers RFC 7675 consent checks only as an option its
    // agent is built with, and webrtcbin builds its agent without it; so a
    // far end that goes away without a word would leave it connected for good.
    void watchLiveness() {
        if (!inboundWatched_) {
            GstIterator* it = gst_bin_iterate_recurse(GST_BIN(webrtc_));
            GValue item = G_VALUE_INIT;
            while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
                auto* e = GST_ELEMENT(g_value_get_object(&item));
                GstElementFactory* factory = gst_element_get_factory(e);
                if (factory && g_str_equal(GST_OBJECT_NAME(factory), "nicesrc")) {
                    GstPad* src = gst_element_get_static_pad(e, "src");
                    addTrafficStamp(src, heard_);
                    gst_object_unref(src);
                    inboundWatched_ = true;
                }
                g_value_reset(&item);
            }
            g_value_unset(&item);
            gst_iterator_free(it);
            if (!inboundWatched_) {
                devWarn(QStringLiteral("No ICE transport to watch: the call's liveness goes unchecked"),
                        kTag);
                return;
            }
        }
        heard_->store(g_get_monotonic_time());
        if (livenessTimer_) {
            return;
        }
        const auto limit = engine_->options.silentConnectionLimit;
        livenessTimer_ = new QTimer();
        livenessTimer_->setInterval(int(std::clamp<qint64>(limit.count() / 10, 50, 1000)));
        std::weak_ptr<GstPeer> weak = weak_from_this();
        QObject::connect(livenessTimer_, &QTimer::timeout, [weak] {
            if (auto self = weak.lock()) {
                self->checkLiveness();
            }
        });
        livenessTimer_->start();
    }

    // A connection that is not made within the set-up time (the far end's
    // candidates never came, none of them answers) fails, as one that
    // falls silent does; ICE alone may keep checking for good.
    void watchSetup() {
        if (setupTimer_ || everConnected_) {
            return;
        }
        setupTimer_ = new QTimer();
        setupTimer_->setSingleShot(true);
        std::weak_ptr<GstPeer> weak = weak_from_this();
        QObject::connect(setupTimer_, &QTimer::timeout, [weak] {
            if (auto self = weak.lock()) {
                self->checkSetup();
            }
        });
        setupTimer_->start(int(engine_->options.connectionSetupLimit.count()));
    }

    void checkSetup() {
        if (everConnected_ || livenessLost_ || closing_) {
            return;
        }
        livenessLost_ = true;
        devWarn(QStringLiteral("No connection within %1 ms: the connection failed")
                    .arg(engine_->options.connectionSetupLimit.count()),
                kTag);
        connectionState_ = GST_WEBRTC_PEER_CONNECTION_STATE_FAILED;
        updateSending();
        reportConnectionState(PeerConnectionState::failed);
    }

    void checkLiveness() {
        if (livenessLost_ || closing_ || connectionState_ != GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED) {
            return;
        }
        const qint64 silentMs = (g_get_monotonic_time() - heard_->load()) / 1000;
        if (silentMs < engine_->options.silentConnectionLimit.count()) {
            return;
        }
        livenessLost_ = true;
        livenessTimer_->stop();
        devWarn(
            QStringLiteral("Nothing heard from the far end for %1 ms: the connection failed").arg(silentMs),
            kTag);
        connectionState_ = GST_WEBRTC_PEER_CONNECTION_STATE_FAILED;
        updateSending();
        reportConnectionState(PeerConnectionState::failed);
    }

    void connectSignal(const char* name, GCallback callback) {
        auto* holder = new std::shared_ptr<Shared>(shared_);
        handlers_.push_back(g_signal_connect_data(
            webrtc_, name, callback, holder,
            [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Shared>*>(data); },
            GConnectFlags(0)));
    }

    void disconnectSignals() {
        for (gulong id : handlers_) {
            g_signal_handler_disconnect(webrtc_, id);
        }
        handlers_.clear();
        if (pipeline_ && shared_) {
            GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline_));
            gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
            gst_object_unref(bus);
        }
    }

    static std::weak_ptr<GstPeer> peerOf(gpointer data) {
        return (*static_cast<std::shared_ptr<Shared>*>(data))->peer;
    }

    static void onIceCandidateThunk(GstElement*, guint mline, gchar* candidate, gpointer data) {
        auto weak = peerOf(data);
        const QString line = QString::fromUtf8(candidate);
        onQtThread([weak, mline, line] {
            if (auto self = weak.lock(); self && self->callbacks_.onIceCandidate) {
                // webrtcbin names only the m-line: the mid comes from our own description.
                IceCandidate candidate{line, self->midOfMline(mline), int(mline)};
                // A copy runs: a callback may clear this peer's callbacks.
                auto callback = self->callbacks_.onIceCandidate;
                callback(std::move(candidate));
            }
        });
    }

    static void onConnectionStateThunk(GstElement* webrtc, GParamSpec*, gpointer data) {
        auto weak = peerOf(data);
        GstWebRTCPeerConnectionState state{};
        g_object_get(webrtc, "connection-state", &state, nullptr);
        onQtThread([weak, state] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            if (self->livenessLost_) {
                return; // already reported failed
            }
            self->connectionState_ = state;
            self->updateSending();
            if (state == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED) {
                self->everConnected_ = true;
                if (self->setupTimer_) {
                    self->setupTimer_->stop();
                }
                self->watchLiveness();
            }
            self->reportConnectionState(stateFrom(state));
        });
    }

    static void onIceStateThunk(GstElement* webrtc, GParamSpec*, gpointer data) {
        auto weak = peerOf(data);
        GstWebRTCICEConnectionState state{};
        g_object_get(webrtc, "ice-connection-state", &state, nullptr);
        onQtThread([weak, state] {
            if (auto self = weak.lock(); self && self->callbacks_.onIceConnectionState) {
                auto callback = self->callbacks_.onIceConnectionState;
                callback(iceStateName(state));
            }
        });
    }

    // Linking the received stream is pure GStreamer work and must happen before
    // data flows, so it is done here; the notice goes to the Qt thread.
    static void onPadAddedThunk(GstElement* webrtc, GstPad* pad, gpointer data) {
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
            return;
        }
        auto weak = peerOf(data);
        auto self = weak.lock();
        if (!self) {
            return;
        }
        GstElement* pipeline = GST_ELEMENT(gst_element_get_parent(webrtc));
        GstElement* depay = gst_element_factory_make("rtpopusdepay", nullptr);
        GstElement* decode = gst_element_factory_make("opusdec", nullptr);
        if (decode) {
            // A lost packet is concealed, not played as a hole. No in-band
            // FEC: it holds each packet back by one to recover the one before.
            g_object_set(decode, "plc", TRUE, nullptr);
        }
        addTrafficStamp(pad, self->played_);
        if (pipeline && depay && decode) {
            gst_bin_add_many(GST_BIN(pipeline), depay, decode, nullptr);
            gst_element_link_many(depay, decode, self->playbackHead_, nullptr);
            gst_element_sync_state_with_parent(depay);
            gst_element_sync_state_with_parent(decode);
            GstPad* sinkPad = gst_element_get_static_pad(depay, "sink");
            gst_pad_link(pad, sinkPad);
            gst_object_unref(sinkPad);
        }
        if (pipeline) {
            gst_object_unref(pipeline);
        }
        self.reset();
        onQtThread([weak] {
            if (auto peer = weak.lock(); peer && peer->callbacks_.onTrack) {
                auto callback = peer->callbacks_.onTrack;
                callback(QStringLiteral("audio"));
            }
        });
    }

    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
        auto shared = *static_cast<std::shared_ptr<Shared>*>(data);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT) {
            const GstStructure* s = gst_message_get_structure(message);
            if (s && gst_structure_has_name(s, "level")) {
                const QString source = QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message)));
                const double value = levelOf(s);
                auto weak = shared->peer;
                onQtThread([weak, source, value] {
                    if (auto self = weak.lock()) {
                        if (source == self->speakerLevelName_) {
                            self->levels_.speakerLevel = value;
                        } else if (source == self->micLevelName_) {
                            self->levels_.micLevel = value;
                        }
                    }
                });
            }
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            const QString text = QString::fromUtf8(error ? error->message : "unknown");
            g_clear_error(&error);
            onQtThread([text] { devWarn(QStringLiteral("GStreamer call error: ") + text, kTag); });
        }
        // A dropped message is the handler's to release: each one kept holds
        // its source, and so the whole call (its threads and sockets) for good.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    QCoro::Task<SessionDescription> describe(const char* signal, const char* field) {
        auto self = shared_from_this();
        auto result = std::make_shared<PromiseResult>();
        GstPromise* promise = promiseFor(result);
        g_signal_emit_by_name(webrtc_, signal, nullptr, promise);
        // webrtcbin holds the promise while it works on it.
        gst_promise_unref(promise);
        co_await waitFor(result->done);
        throwOnPromiseError(result->reply);
        GstWebRTCSessionDescription* desc = nullptr;
        if (!result->reply ||
            !gst_structure_get(result->reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc, nullptr) ||
            !desc) {
            throw GstFailure(std::string("no ") + field + " from webrtcbin");
        }
        SessionDescription out{QString::fromLatin1(field), sdpText(desc)};
        gst_webrtc_session_description_free(desc);
        co_return out;
    }

    QCoro::Task<void> setDescription(const char* signal, SessionDescription description) {
        auto self = shared_from_this();
        GstWebRTCSessionDescription* desc = descriptionFrom(description);
        auto result = std::make_shared<PromiseResult>();
        GstPromise* promise = promiseFor(result);
        g_signal_emit_by_name(webrtc_, signal, desc, promise);
        gst_promise_unref(promise);
        gst_webrtc_session_description_free(desc);
        co_await waitFor(result->done);
        throwOnPromiseError(result->reply);
        (std::string_view(signal) == "set-local-description" ? localSet_ : remoteSet_) = true;
        updateSending();
        if (localSet_ && remoteSet_) {
            watchSetup();
        }
    }

    // The "a=mid" of an m-line of the local description.
    std::optional<QString> midOfMline(guint mline) const {
        GstWebRTCSessionDescription* local = nullptr;
        g_object_get(webrtc_, "local-description", &local, nullptr);
        std::optional<QString> mid;
        if (local) {
            if (mline < gst_sdp_message_medias_len(local->sdp)) {
                const GstSDPMedia* media = gst_sdp_message_get_media(local->sdp, mline);
                if (const gchar* value = gst_sdp_media_get_attribute_val(media, "mid")) {
                    mid = QString::fromUtf8(value);
                }
            }
            gst_webrtc_session_description_free(local);
        }
        return mid;
    }

    // The m-line of a mid in the remote description; the first without one.
    guint mlineOfMid(const std::optional<QString>& mid) const {
        if (!mid) {
            return 0;
        }
        GstWebRTCSessionDescription* remote = nullptr;
        g_object_get(webrtc_, "remote-description", &remote, nullptr);
        guint index = 0;
        if (remote) {
            for (guint i = 0; i < gst_sdp_message_medias_len(remote->sdp); ++i) {
                const gchar* value =
                    gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(remote->sdp, i), "mid");
                if (value && QString::fromUtf8(value) == *mid) {
                    index = i;
                    break;
                }
            }
            gst_webrtc_session_description_free(remote);
        }
        return index;
    }

    std::shared_ptr<GstMediaEngine::Impl> engine_;
    GstElement* pipeline_ = nullptr;
    GstElement* webrtc_ = nullptr;
    GstElement* sink_ = nullptr;
    GstElement* playbackHead_ = nullptr;
    GstPad* webrtcSinkPad_ = nullptr;
    GstElement* selector_ = nullptr;
    GstPad* selectorPad_ = nullptr;
    std::shared_ptr<GstCaptureStream> attached_;
    std::shared_ptr<std::atomic<bool>> sending_ = std::make_shared<std::atomic<bool>>(false);
    GstWebRTCPeerConnectionState connectionState_ = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    bool closing_ = false;
    std::shared_ptr<Shared> shared_;
    std::vector<gulong> handlers_;
    Callbacks callbacks_;
    QString probeName_;
    QString speakerLevelName_;
    QString micLevelName_;
    AudioLevels levels_;
    std::optional<QString> outputDevice_;
    // When the latest packet came from the far end, and when the latest
    // received packet went on to be played (g_get_monotonic_time).
    std::shared_ptr<std::atomic<gint64>> heard_ = std::make_shared<std::atomic<gint64>>(0);
    std::shared_ptr<std::atomic<gint64>> played_ = std::make_shared<std::atomic<gint64>>(0);
    bool inboundWatched_ = false;
    bool livenessLost_ = false;
    QTimer* livenessTimer_ = nullptr;
    bool localSet_ = false;
    bool remoteSet_ = false;
    bool everConnected_ = false;
    QTimer* setupTimer_ = nullptr;
};

std::shared_ptr<PeerConnection> gst_parts::startPeer(std::shared_ptr<GstMediaEngine::Impl> engine,
                                                     const PeerConfiguration& configuration) {
    auto peer = std::make_shared<GstPeer>(std::move(engine), configuration);
    peer->start();
    return peer;
}

} // namespace velquin
