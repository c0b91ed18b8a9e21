#pragma once

#include "core/calling/voip_state.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

// One audio device as the media stack lists it.
struct MediaDeviceInfo {
    QString deviceId;
    QString label;
    QString kind; // "audioinput" or "audiooutput"
    bool operator==(const MediaDeviceInfo&) const = default;
};

// The media stack's audio devices and its speakerphone switch.
class AudioDeviceBackend {
public:
    virtual ~AudioDeviceBackend() = default;
    // In the stack's order; may fail.
    virtual QCoro::Task<std::vector<MediaDeviceInfo>> enumerateDevices() = 0;
    virtual QCoro::Task<void> setSpeakerphoneOn(bool on) = 0;
    // Calls changed on the caller's thread whenever the devices may have
    // changed (one added or removed, a sound server started), for as long as
    // the handle is held. None: the backend does not tell.
    virtual std::shared_ptr<void> watchChanges(std::function<void()> changed);
};

// The output type a device label names; the first matching row wins.
AudioOutputType audioOutputTypeForLabel(const QString& label);

// One device as GStreamer's device monitor reports it, in plain values.
struct GstDeviceRecord {
    QString deviceClass; // "Audio/Source", "Audio/Sink", ...
    QString displayName;
    QVariantMap properties;
    // What the device's source or sink element takes as its "device".
    QString elementDevice;
};

// The media device a monitored device is, or none for the ones a call never
// uses: monitor sources (a sink's own sound), devices that name no element
// device, and anything that is not audio in or out.
std::optional<MediaDeviceInfo> mediaDeviceFromGst(const GstDeviceRecord& record);
// A source that records what a sink plays (the computer's own sound).
bool isMonitorSource(const GstDeviceRecord& record);

// Every audio device GStreamer's device monitor lists, probed off the Qt
// thread; fails when GStreamer does not start.
QCoro::Task<std::vector<GstDeviceRecord>> probeGstAudioDevices();

// The devices of GStreamer's device monitor (PulseAudio or PipeWire under it).
// On the desktop the speakerphone switch has no route to change and succeeds.
class GstAudioDeviceBackend final : public AudioDeviceBackend {
public:
    QCoro::Task<std::vector<MediaDeviceInfo>> enumerateDevices() override;
    QCoro::Task<void> setSpeakerphoneOn(bool on) override;
    // The device monitor's additions and removals, and sound servers that
    // start after the first probe (their sockets in the user's runtime folder).
    std::shared_ptr<void> watchChanges(std::function<void()> changed) override;
};

} // namespace velquin
