#pragma once

// The root's event-stream callbacks: what each server event changes in the
// module's shared state, and the guards that keep an event about another
// call from touching this device's call.

#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velquin {

class SSEService;
class VoIPService;

// This device's call as the guards need it.
struct DeviceCallState {
    enum class Phase { idle, ringing, connecting, connected };
    Phase phase = Phase::idle;
    QString callId;
    QString bridgeId;
};

// "call_answered" or "call_declined" by another device resets this device's
// call only when the event names it (by call or bridge) and it is still
// ringing or connecting; a connected call or another call is left alone.
bool remoteAnswerResetsCall(const DeviceCallState& local, const QString& eventCallId,
                            const QString& eventBridgeId);

// "call_ended" hangs up only the call it names: the active or the pending one.
bool callEndedHangsUp(const QString& endedCallId, const std::optional<QString>& activeCallId,
                      const std::optional<QString>& pendingCallId);

// The feed record of a "job_status" event (snake case first, then upper camel case).
Json jobStatusRecord(const Json& data, const QDateTime& now);

struct RootEventContext {
    ProviderContainer* container = nullptr;
    std::function<QCoro::Task<QString>()> deviceId;
    std::function<void(const QString& location)> go;
    // The calling engine (unset: the container's).
    std::function<std::shared_ptr<VoIPService>()> voip;
};

// This device's call as the engine holds it.
DeviceCallState deviceCallState(const VoIPService& voip);

// Installs the root's callbacks on the stream, its refresh callback there
// and on the notification arbitration, and the notification hook: events
// that may notify become desktop notifications once the service agrees.
void installRootEventCallbacks(SSEService& stream, RootEventContext context);

} // namespace velquin
