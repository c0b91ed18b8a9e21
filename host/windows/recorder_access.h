#pragma once

// The channel "velquin/recorder_access" on Windows: Core Audio's default
// communications capture endpoint and the microphone consent of the user and
// the system.

#include "host/microphone_access.h"
#include "host/windows/engine_embedding.h"

namespace velquin::host::win {

MicrophoneAnswer CheckMicrophoneAccess(bool test);

void RegisterRecorderAccessChannel(Messenger* messenger);

} // namespace velquin::host::win
