#pragma once

// The media stack (the calling engine's GStreamer parts and the alert
// players on libmpv) is a module of its own, loaded on first use: a start
// that places no call and rings no alert never maps it. The app reaches it
// only through the interfaces below.

#include "core/calling/alert_player.h"
#include "core/calling/media_engine.h"
#include "core/media/camera_still.h"
#include "core/media/recording_player.h"
#include "core/media/voice_recorder.h"

#include <QString>

#include <memory>
#include <stdexcept>

namespace velquin {

// What the module hands out. The engine it makes serves the loopback channel.
struct MediaModuleFactories {
    int version;
    std::shared_ptr<MediaEngine> (*createEngine)();
    std::unique_ptr<AlertPlayer> (*createAlertPlayer)(const QString& audioOutput);
    std::unique_ptr<RecordingPlayer> (*createRecordingPlayer)(const QString& audioOutput);
    std::unique_ptr<VoiceRecorder> (*createVoiceRecorder)();
    std::unique_ptr<CameraStill> (*createCameraStill)();
};

#define VELQUIN_MEDIA_MODULE_VERSION 5
#define VELQUIN_MEDIA_MODULE_SYMBOL "velquinMediaModule"
using VelquinMediaModuleFn = const MediaModuleFactories* (*)();

// The module could not be found or loaded, or is of another version.
class MediaModuleUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads the module on the first call (next to the app library, then in the
// installed library folder, then wherever the system looks); a failure is
// logged and thrown, and the next call tries again.
const MediaModuleFactories& mediaModule();
bool isMediaModuleLoaded();
// Tests: the file to load in place of the search (empty restores the search).
void setMediaModuleFileForTesting(const QString& file);

// The engine the app holds: it loads the module and makes the real engine on
// its first use, answers "not initialised" until then, and serves the
// loopback channel by making the real engine on the channel's first call.
std::shared_ptr<MediaEngine> makeModuleMediaEngine();
// Loads the module at once (a player is made only to play a sound).
std::unique_ptr<AlertPlayer> makeModuleAlertPlayer(const QString& audioOutput);
// The same for a recording player (its mpv starts at its first load).
std::unique_ptr<RecordingPlayer> makeModuleRecordingPlayer(const QString& audioOutput = {});
// And a voice clip recorder on the default input.
std::unique_ptr<VoiceRecorder> makeModuleVoiceRecorder();
// And a still camera on the default camera.
std::unique_ptr<CameraStill> makeModuleCameraStill();

inline const QString kLoopbackAudioChannel = QStringLiteral("velquin/loopback_audio");

} // namespace velquin
