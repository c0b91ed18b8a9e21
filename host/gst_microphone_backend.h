#pragma once

// The Linux microphone backend: the capture devices come from GStreamer's
// device monitor; the test brings the default one's source element to READY
// (which opens the device) and straight back, so nothing is ever captured.

#include "host/microphone_access.h"

#include <memory>

namespace velquin::host {

class GstMicrophoneBackend : public MicrophoneBackend {
public:
    GstMicrophoneBackend();
    ~GstMicrophoneBackend() override;

    bool findDefaultCapture() override;
    // Outside a sandbox Linux has no per-program microphone permission.
    std::optional<CapabilityStatus> accessStatus() override { return std::nullopt; }
    CaptureOpenResult openDefaultCapture() override;

private:
    struct Device;
    std::unique_ptr<Device> device_;
};

} // namespace velquin::host
