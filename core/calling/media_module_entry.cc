// The media module's one entry: the factories of its engine, alert players,
// recording player, voice recorder and camera. Built with the GStreamer and
// libmpv sources into libvelquin_media.so; the app finds it by name (see
// media_module.h).
#include "core/calling/gst_camera_still.h"
#include "core/calling/gst_media_engine.h"
#include "core/calling/gst_voice_recorder.h"
#include "core/calling/incoming_call_alert_service_audio.h"
#include "core/calling/media_module.h"
#include "core/calling/mpv_recording_player.h"

namespace {

using namespace velquin;

std::shared_ptr<MediaEngine> createEngine() {
    auto engine = std::make_shared<GstMediaEngine>();
    engine->serveLoopbackChannel(kLoopbackAudioChannel);
    return engine;
}

std::unique_ptr<AlertPlayer> createAlertPlayer(const QString& audioOutput) {
    return std::make_unique<AlertAudioPlayer>(audioOutput);
}

std::unique_ptr<RecordingPlayer> createRecordingPlayer(const QString& audioOutput) {
    return std::make_unique<MpvRecordingPlayer>(audioOutput);
}

std::unique_ptr<VoiceRecorder> createVoiceRecorder() {
    return std::make_unique<GstVoiceRecorder>();
}

std::unique_ptr<CameraStill> createCameraStill() {
    return std::make_unique<GstCameraStill>();
}

} // namespace

extern "C" Q_DECL_EXPORT const velquin::MediaModuleFactories* velquinMediaModule() {
    static const velquin::MediaModuleFactories factories{VELQUIN_MEDIA_MODULE_VERSION, &createEngine,
                                                         &createAlertPlayer,           &createRecordingPlayer,
                                                         &createVoiceRecorder,         &createCameraStill};
    return &factories;
}
