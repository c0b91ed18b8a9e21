#pragma once

// The answers of the "velquin/recorder_access" channel and the order in which
// they are decided. The platform part sits behind MicrophoneBackend, so the
// Windows (Core Audio) and Linux (GStreamer) hosts share one decision.

#include <optional>

namespace velquin::host {

enum class MicrophoneAnswer { Allowed, Denied, Undetermined, Unavailable };

// The wire text: "allowed", "denied", "undetermined", "unavailable".
const char* microphoneAnswerText(MicrophoneAnswer answer);

// The platform's access status for the microphone capability, numbered as
// Windows numbers it.
enum class CapabilityStatus {
    DeniedBySystem = 0,
    NotDeclared = 1,
    DeniedByUser = 2,
    PromptRequired = 3,
    Allowed = 4,
};

enum class CaptureOpenResult { Opened, AccessDenied, Failed };

// One switch of the system's microphone consent store: "Allow", "Deny" or
// anything else (asking first); nothing when the switch is not set.
enum class ConsentValue { Allow, Deny, Prompt };

// The switches the consent store holds for a desktop (not packaged) program:
// the machine's and the user's microphone switch, and under each the switch
// that lets desktop programs use the microphone.
struct MicrophoneConsents {
    std::optional<ConsentValue> system;
    std::optional<ConsentValue> systemDesktopApps;
    std::optional<ConsentValue> user;
    std::optional<ConsentValue> userDesktopApps;
};

// The access status those switches give; nothing when the user set none.
std::optional<CapabilityStatus> statusFromConsents(const MicrophoneConsents& consents);

class MicrophoneBackend {
public:
    virtual ~MicrophoneBackend() = default;
    // Whether the audio system is reachable and has a default capture device.
    virtual bool findDefaultCapture() = 0;
    // The access status, or nothing when the platform has none or reading failed.
    virtual std::optional<CapabilityStatus> accessStatus() = 0;
    // Opens the default capture device found before, without capturing, and closes it.
    virtual CaptureOpenResult openDefaultCapture() = 0;
};

// "microphoneAuthorization" is check(backend, false), "testMicrophone" is
// check(backend, true). Without a default device the access status is never
// read; a denial never touches the device; only a test opens it.
MicrophoneAnswer checkMicrophoneAccess(MicrophoneBackend& backend, bool test);

} // namespace velquin::host
