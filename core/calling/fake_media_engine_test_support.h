/*
 * In-memory versions of the media track, stream, peer and engine, with no audio or network behind
 * them. FakeMediaEngine hands out streams and peers and keeps a shared pointer to each in order of
 * creation, so a test can inspect them after the service has let go. Failure settings on the
 * engine are copied into a peer when it is made, so they must be set before the call reaches that
 * point. A test plays the far side with emitCandidate() and emitState().
 */
#pragma once

// A media engine for tests: it records what the media call service asks of
// it, answers at once, and can be told to hang or fail.

#include "core/calling/media_engine.h"
#include "core/utils/async_wait.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velquin::testing {

class FakeTrack final : public MediaTrack {
public:
    explicit FakeTrack(QString id) : id_(std::move(id)) {}
    QString id() const override { return id_; }
    QString kind() const override { return QStringLiteral("audio"); }
    QString label() const override { return QStringLiteral("Fake microphone"); }
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    // Leaves enabled_ as it was, so a test can tell a muted track from a stopped one.
    QCoro::Task<void> stop() override {
        stopped = true;
        co_return;
    }
    bool stopped = false;

private:
    QString id_;
    bool enabled_ = true;
};

class FakeStream final : public MediaStream {
public:
    explicit FakeStream(std::shared_ptr<FakeTrack> track) : track_(std::move(track)) {}
    std::vector<std::shared_ptr<MediaTrack>> tracks() const override { return {track_}; }
    // Marks the stream alone. The track's stopped flag does not change, so a test can see whether
    // the code under test stopped the track itself.
    QCoro::Task<void> dispose() override {
        disposed = true;
        co_return;
    }
    std::shared_ptr<FakeTrack> track() const { return track_; }
    bool disposed = false;

private:
    std::shared_ptr<FakeTrack> track_;
};

class FakePeer final : public PeerConnection {
public:
    explicit FakePeer(PeerConfiguration configuration) : configuration(std::move(configuration)) {}

    void setCallbacks(Callbacks c) override { callbacks = std::move(c); }
    // With the callbacks empty, emitCandidate() and emitState() do nothing, as with a peer the
    // service has detached from.
    QCoro::Task<void> clearCallbacks() override {
        callbacks = {};
        co_return;
    }
    // The stream is ignored. This and replaceAudioTrack() write the same field, so senderTrack is
    // whichever track came last.
    QCoro::Task<void> addTrack(std::shared_ptr<MediaTrack> track, std::shared_ptr<MediaStream>) override {
        senderTrack = track;
        co_return;
    }
    // The exception is raised inside the coroutine, so the caller meets it at co_await. A state
    // set for "offer" is reported before the offer is returned, while the caller is still waiting
    // for it.
    QCoro::Task<SessionDescription> createOffer() override {
        if (failOffer) {
            throw std::runtime_error("no offer");
        }
        step("offer");
        co_return SessionDescription{QStringLiteral("offer"), QStringLiteral("v=0\r\na=mid:0\r\n")};
    }
    // Neither failOffer nor a step applies here, so an answer succeeds without a state report. A
    // state set for "local" still comes when the answer is applied as the local description.
    QCoro::Task<SessionDescription> createAnswer() override {
        co_return SessionDescription{
            QStringLiteral("answer"),
            QStringLiteral("v=0\r\na=ice-pwd:secretpwd\r\na=mid:0\r\na=sendrecv\r\n")};
    }
    // The description is stored before the state is reported, so a callback that looks at local
    // already finds it. setRemoteDescription() keeps the same order.
    QCoro::Task<void> setLocalDescription(SessionDescription d) override {
        local = d;
        step("local");
        co_return;
    }
    QCoro::Task<void> setRemoteDescription(SessionDescription d) override {
        remote = d;
        step("remote");
        co_return;
    }
    QCoro::Task<void> addIceCandidate(IceCandidate c) override {
        added.push_back(c);
        co_return;
    }
    // The mid "0" matches the a=mid:0 line in both the offer and the answer above.
    QCoro::Task<std::vector<Transceiver>> transceivers() override {
        co_return std::vector<Transceiver>{{QStringLiteral("0"), QStringLiteral("sendrecv"), {}, {}}};
    }
    QCoro::Task<void> replaceAudioTrack(std::shared_ptr<MediaTrack> track) override {
        senderTrack = track;
        co_return;
    }
    QCoro::Task<AudioLevels> audioLevels() override { co_return levels; }
    void setOutputDevice(std::optional<QString> id) override { outputDevice = id; }
    // The call is counted before any wait, so a close that hangs shows as closeCalls at 1 with
    // closed still false.
    QCoro::Task<void> close() override {
        ++closeCalls;
        if (closeHang) {
            // The local copy keeps the Completion alive while the coroutine is suspended, even if
            // the test clears closeHang meanwhile.
            auto hang = closeHang;
            co_await waitFor(hang);
        }
        closed = true;
    }
    QCoro::Task<void> dispose() override {
        disposed = true;
        co_return;
    }

    // Callbacks as the engine would make them on the owner's thread.
    void emitCandidate(const char* line, int mline) {
        // One number fills both position fields: an mline of 1 gives the text "1" and the index 1.
        if (callbacks.onIceCandidate) {
            callbacks.onIceCandidate({QString::fromUtf8(line), QString::number(mline), mline});
        }
    }
    void emitState(PeerConnectionState s) {
        if (callbacks.onConnectionState) {
            callbacks.onConnectionState(s);
        }
    }

    PeerConfiguration configuration;
    Callbacks callbacks;
    std::shared_ptr<MediaTrack> senderTrack;
    std::optional<SessionDescription> local;
    std::optional<SessionDescription> remote;
    std::vector<IceCandidate> added;
    AudioLevels levels;
    std::optional<QString> outputDevice;
    // Set: close() waits for it.
    std::shared_ptr<Completion> closeHang;
    int closeCalls = 0;
    // Set: createOffer() fails, as a pipeline that cannot be built.
    bool failOffer = false;
    // Set: the peer reports this state from inside a negotiation step ("offer",
    // "local" or "remote") and the step still succeeds, as a pipeline whose
    // transport closes meanwhile.
    std::optional<std::pair<std::string, PeerConnectionState>> endsDuring;
    bool closed = false;
    bool disposed = false;

private:
    // The setting is not cleared when it fires, so a step that runs twice reports twice. With
    // endsDuring set to "remote" and some state, setRemoteDescription() reports that state, while
    // the offer and local steps stay silent.
    void step(const char* name) {
        if (endsDuring && endsDuring->first == name) {
            emitState(endsDuring->second);
        }
    }
};

// Capturing and making peers work without initialize(), so a test that cares about the order has
// to check initialized itself.
class FakeMediaEngine final : public MediaEngine {
public:
    QCoro::Task<void> initialize(Json options) override {
        initOptions = options;
        initialized = true;
        co_return;
    }
    bool isInitialized() const override { return initialized; }
    QCoro::Task<void> selectAudioInput(QString id) override {
        selectedInput = id;
        co_return;
    }
    QCoro::Task<std::shared_ptr<MediaStream>> getUserMedia(CaptureRequest request) override {
        // Recorded before the failure check, so a refused capture counts as well. If the first
        // capture fails and the second works, captures holds two entries, streams holds one, and
        // its track is named track-2.
        captures.push_back(request);
        if (failCapture) {
            throw std::runtime_error("no microphone");
        }
        auto stream = std::make_shared<FakeStream>(
            std::make_shared<FakeTrack>(QStringLiteral("track-%1").arg(captures.size())));
        streams.push_back(stream);
        co_return stream;
    }
    QCoro::Task<std::shared_ptr<PeerConnection>> createPeerConnection(PeerConfiguration c) override {
        auto peer = std::make_shared<FakePeer>(std::move(c));
        // Copied here, once: a later change to the engine's fields does not reach this peer. To
        // alter a peer that already exists, set the peer's own fields.
        peer->failOffer = failOffer;
        peer->endsDuring = peersEndDuring;
        peers.push_back(peer);
        co_return peer;
    }
    QCoro::Task<Json> audioProcessingState() override { co_return Json::object(); }

    // Null until the first peer is made.
    std::shared_ptr<FakePeer> lastPeer() const { return peers.empty() ? nullptr : peers.back(); }

    bool initialized = false;
    bool failCapture = false;
    // The peers it makes from now on cannot make an offer.
    bool failOffer = false;
    // The peers it makes from now on end inside that step (FakePeer::endsDuring).
    std::optional<std::pair<std::string, PeerConnectionState>> peersEndDuring;
    Json initOptions;
    std::optional<QString> selectedInput;
    std::vector<CaptureRequest> captures;
    std::vector<std::shared_ptr<FakeStream>> streams;
    std::vector<std::shared_ptr<FakePeer>> peers;
};

} // namespace velquin::testing
