#pragma once

#include "core/calling/media_engine.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace velquin {

// Where the engine's audio comes from and goes to, as GStreamer bin
// descriptions (tests put a tone source and a fake sink here).
struct GstMediaEngineOptions {
    QString microphone = QStringLiteral("pulsesrc");
    // The default output's own sound, for the computer-audio mix.
    QString outputMonitor = QStringLiteral("pulsesrc device=@DEFAULT_MONITOR@");
    QString playback = QStringLiteral("pulsesink");
    // Input devices served by a bin description of their own, by device id
    // (tests name tone sources here); any other id becomes the microphone's "device".
    QHash<QString, QString> inputSources;
    // Whether the computer's sound can be captured; without one, whether
    // GStreamer's device monitor lists a monitor source.
    std::function<QCoro::Task<bool>()> outputMonitorPresent;
    // How long a connected call may hear nothing at all from its far end
    // (no media, no RTCP) before it counts as failed: our own consent
    // freshness, as webrtcbin's ICE agent here checks none.
    std::chrono::milliseconds silentConnectionLimit{30000};
    // How long a call may take to connect once both descriptions are set
    // before it counts as failed.
    std::chrono::milliseconds connectionSetupLimit{30000};
};

// The WebRTC stack on GStreamer: webrtcbin with libnice, Opus over RTP,
// webrtcdsp for the audio processing and level elements for the levels.
// Every GStreamer callback is queued onto the thread that made the engine.
class GstMediaEngine final : public MediaEngine {
public:
    explicit GstMediaEngine(GstMediaEngineOptions options = {});
    ~GstMediaEngine() override;

    QCoro::Task<void> initialize(Json audioProcessingDefaults) override;
    bool isInitialized() const override;
    QCoro::Task<void> selectAudioInput(QString deviceId) override;
    QCoro::Task<std::shared_ptr<MediaStream>> getUserMedia(CaptureRequest request) override;
    QCoro::Task<std::shared_ptr<PeerConnection>>
    createPeerConnection(PeerConfiguration configuration) override;
    QCoro::Task<Json> audioProcessingState() override;
    QCoro::Task<void> prewarm() override;

    // Serves the loopback channel ("setMode", "captureState",
    // "computerAudioAvailability") from this engine: in loopback mode a
    // capture mixes the default output's monitor in.
    void serveLoopbackChannel(const QString& channel = QStringLiteral("velquin/loopback_audio"));
    bool loopbackMode() const;
    // How many captures and calls were made before a warm-up had finished.
    int coldSetups() const;

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

} // namespace velquin
