#pragma once

// The calling engine in the provider container: the media call service, the
// engine over it, the budget and levels they publish, the alerts the engine
// rings through, and the caller id the last call attempt refused.

#include "core/calling/incoming_call_alerts.h"
#include "core/calling/media_engine.h"
#include "core/calling/voip_service.h"
#include "core/models/call_budget.h"
#include "core/providers/provider_container.h"

#include <memory>
#include <optional>

namespace velquin {

class WebRTCCallService;

extern const Provider<std::shared_ptr<WebRTCCallService>> webrtcCallServiceProvider;
extern const StateNotifierProvider<VoIPService> voipServiceProvider;
// The current budget first, then every change.
extern const StreamProvider<std::optional<CallBudget>> callBudgetProvider;
extern const StreamProvider<AudioLevels> audioLevelProvider;
extern const StateProvider<std::optional<QString>> refusedCallerIdChoiceProvider;
// The desktop's alerts for the engine: the call's notification, the looping
// ringtone and the second-call chime (SystemIncomingCallAlerts).
extern const Provider<std::shared_ptr<IncomingCallAlerts>> incomingCallAlertsProvider;
// The media engine the call service is built on (GStreamer).
extern const Provider<std::shared_ptr<MediaEngine>> mediaEngineProvider;

// The engine's hooks as the application wires them.
CallFlowHooks applicationCallFlowHooks(ProviderContainer& container);

} // namespace velquin
