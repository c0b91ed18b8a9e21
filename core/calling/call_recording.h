#pragma once

#include "core/calling/webrtc_call_service.h"
#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <optional>

namespace velquin {

// The notice of an event "recording_unavailable": "call_id" and "reason"
// (and "direction" when given) each 1 to 513 characters without control
// characters; none when the event fails that.
std::optional<RecordingUnavailableNotice> recordingUnavailableNoticeFromEvent(const Json& data);

// The last refusal of a recording, for the in-call views; none after a call ends.
extern const StateProvider<std::optional<RecordingUnavailableNotice>> recordingUnavailableProvider;

} // namespace velquin
