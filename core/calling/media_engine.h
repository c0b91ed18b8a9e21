#pragma once

#include "core/utils/json.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velquin {

// A call's microphone or speaker that does not open: no sound server runs,
// or the device went away.
class AudioDeviceUnavailable : public std::runtime_error {
public:
    enum class Device { microphone, speaker };
    AudioDeviceUnavailable(Device device, const std::string& what)
        : std::runtime_error(what), device_(device) {}
    Device device() const { return device_; }

private:
    Device device_;
};

struct IceServer {
    QStringList urls;
    QString username;
    QString credential;
};

struct IceCandidate {
    QString candidate;
    std::optional<QString> sdpMid;
    std::optional<int> sdpMLineIndex;
};

struct SessionDescription {
    QString type; // "offer" or "answer"
    QString sdp;
};

enum class PeerConnectionState { newState, connecting, connected, disconnected, failed, closed };
QString peerConnectionStateText(PeerConnectionState state);

// Microphone and received-audio levels, 0 to 1.
struct AudioLevels {
    double micLevel = 0;
    double speakerLevel = 0;
    bool operator==(const AudioLevels& other) const = default;
};

class MediaTrack {
public:
    virtual ~MediaTrack() = default;
    virtual QString id() const = 0;
    virtual QString kind() const = 0;
    virtual QString label() const = 0;
    virtual bool enabled() const = 0;
    // A disabled audio track sends silence.
    virtual void setEnabled(bool enabled) = 0;
    virtual QCoro::Task<void> stop() = 0;
};

class MediaStream {
public:
    virtual ~MediaStream() = default;
    virtual std::vector<std::shared_ptr<MediaTrack>> tracks() const = 0;
    virtual QCoro::Task<void> dispose() = 0;
};

// One call's peer connection. Its callbacks are made on the owner's thread.
class PeerConnection {
public:
    struct Callbacks {
        std::function<void(IceCandidate)> onIceCandidate;
        std::function<void(PeerConnectionState)> onConnectionState;
        std::function<void(QString)> onIceConnectionState;
        std::function<void(QString kind)> onTrack;
    };
    struct Transceiver {
        QString mid;
        QString direction;
        QString senderTrackId;
        QString receiverTrackId;
    };

    virtual ~PeerConnection() = default;
    virtual void setCallbacks(Callbacks callbacks) = 0;
    virtual QCoro::Task<void> clearCallbacks() = 0;
    virtual QCoro::Task<void> addTrack(std::shared_ptr<MediaTrack> track,
                                       std::shared_ptr<MediaStream> stream) = 0;
    virtual QCoro::Task<SessionDescription> createOffer() = 0;
    virtual QCoro::Task<SessionDescription> createAnswer() = 0;
    virtual QCoro::Task<void> setLocalDescription(SessionDescription description) = 0;
    virtual QCoro::Task<void> setRemoteDescription(SessionDescription description) = 0;
    virtual QCoro::Task<void> addIceCandidate(IceCandidate candidate) = 0;
    virtual QCoro::Task<std::vector<Transceiver>> transceivers() = 0;
    // Puts the track on every audio sender in place of the present one.
    virtual QCoro::Task<void> replaceAudioTrack(std::shared_ptr<MediaTrack> track) = 0;
    virtual QCoro::Task<AudioLevels> audioLevels() = 0;
    // The playback device of the received audio; none is the system default.
    virtual void setOutputDevice(std::optional<QString> deviceId) = 0;
    virtual QCoro::Task<void> close() = 0;
    virtual QCoro::Task<void> dispose() = 0;
};

struct PeerConfiguration {
    std::vector<IceServer> iceServers;
    QString bundlePolicy = QStringLiteral("max-bundle");
    bool tcpCandidates = false;
};

struct CaptureRequest {
    std::optional<QString> deviceId;
    // The capture constraints (audio processing and extras).
    Json audioConstraints = Json::object();
};

// The WebRTC stack under the media call service.
class MediaEngine {
public:
    virtual ~MediaEngine() = default;
    // One-time initialisation with the audio-processing defaults.
    virtual QCoro::Task<void> initialize(Json audioProcessingDefaults) = 0;
    virtual bool isInitialized() const = 0;
    virtual QCoro::Task<void> selectAudioInput(QString deviceId) = 0;
    virtual QCoro::Task<std::shared_ptr<MediaStream>> getUserMedia(CaptureRequest request) = 0;
    virtual QCoro::Task<std::shared_ptr<PeerConnection>>
    createPeerConnection(PeerConfiguration configuration) = 0;
    // What processing the stack really runs, as a state map.
    virtual QCoro::Task<Json> audioProcessingState() = 0;
    // Makes ahead what the first call of the process would otherwise make
    // between the answer and its first sound (plugins, keys). Once per
    // engine; never fails. Needs an initialised engine.
    virtual QCoro::Task<void> prewarm() { co_return; }
};

} // namespace velquin
