/*
 * Decides the microphone answers without touching a platform API. The consent switches are reduced
 * to one status, and checkMicrophoneAccess combines a status with what the backend finds and, for
 * a test, with opening the device. The order of the checks carries the rules, so moving one
 * changes answers.
 */
#include "host/microphone_access.h"

namespace velquin::host {

const char* microphoneAnswerText(MicrophoneAnswer answer) {
    switch (answer) {
    case MicrophoneAnswer::Allowed:
        return "allowed";
    case MicrophoneAnswer::Denied:
        return "denied";
    case MicrophoneAnswer::Undetermined:
        return "undetermined";
    case MicrophoneAnswer::Unavailable:
        break;
    }
    return "unavailable";
}

std::optional<CapabilityStatus> statusFromConsents(const MicrophoneConsents& consents) {
    if (consents.system == ConsentValue::Deny || consents.systemDesktopApps == ConsentValue::Deny) {
        return CapabilityStatus::DeniedBySystem;
    }
    // The machine's switches count only when they deny: with system at Allow and both user
    // switches unset, the result is still nothing.
    if (!consents.user && !consents.userDesktopApps) {
        return std::nullopt;
    }
    // Either of the user's switches off keeps this program from the microphone.
    if (consents.user == ConsentValue::Deny || consents.userDesktopApps == ConsentValue::Deny) {
        return CapabilityStatus::DeniedByUser;
    }
    // An unset switch does not object. User Allow with desktop apps unset gives Allowed; user
    // Prompt gives PromptRequired.
    const auto allows = [](const std::optional<ConsentValue>& v) { return !v || *v == ConsentValue::Allow; };
    if (allows(consents.user) && allows(consents.userDesktopApps)) {
        return CapabilityStatus::Allowed;
    }
    return CapabilityStatus::PromptRequired;
}

MicrophoneAnswer checkMicrophoneAccess(MicrophoneBackend& backend, bool test) {
    if (!backend.findDefaultCapture()) {
        return MicrophoneAnswer::Unavailable;
    }
    const std::optional<CapabilityStatus> status = backend.accessStatus();
    // An empty status equals neither value, so an unreadable one is not taken for a denial.
    if (status == CapabilityStatus::DeniedBySystem || status == CapabilityStatus::DeniedByUser) {
        return MicrophoneAnswer::Denied;
    }
    if (!test) {
        return status == CapabilityStatus::Allowed ? MicrophoneAnswer::Allowed
                                                   : MicrophoneAnswer::Undetermined;
    }
    switch (backend.openDefaultCapture()) {
    case CaptureOpenResult::Opened:
        return MicrophoneAnswer::Allowed;
    case CaptureOpenResult::AccessDenied:
        return MicrophoneAnswer::Denied;
    case CaptureOpenResult::Failed:
        break;
    }
    return MicrophoneAnswer::Unavailable;
}

} // namespace velquin::host
