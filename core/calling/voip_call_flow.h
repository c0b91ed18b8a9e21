#pragma once

// What the calling engine's call flows (placing, ending, tones, incoming and
// second calls) need from the rest of the application, given as plain
// functions so that a test can stand in for each, and the pieces of those
// flows that are pure rules.

#include "core/apm/apm_service.h"
#include "core/calling/incoming_call_alerts.h"
#include "core/models/registered_numbers.h"
#include "core/models/velquin_capability.h"
#include "core/services/contacts_cache_models.h"
#include "core/services/notification_arbitration.h"
#include "core/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velquin {

class AppRouter;
struct RecordingUnavailableNotice;

struct CallFlowHooks {
    // Never null once installed (the null alerts until the real ones exist).
    std::shared_ptr<IncomingCallAlerts> alerts;
    // "ai" or "recording" for a number of the user's AI numbers, else none.
    std::function<std::optional<QString>(const QString& number)> aiNumberType;
    std::function<ContactLookupResult(const QString& number)> lookupContact;
    // The registered numbers (loaded, or the pending load); throws when they
    // cannot be had. Unset: the numbers are unknown.
    std::function<QCoro::Task<RegisteredNumbersData>()> registeredNumbers;
    std::function<void(std::optional<QString> refused)> setRefusedCallerIdChoice;
    // The router that marks "/call"; null: there is no navigator.
    AppRouter* router = nullptr;
    // Runs after the next rendered frame (unset: at once).
    std::function<void(std::function<void()>)> afterNextFrame;
    // The ring arbitration of a second call at promotion (unset: refused).
    std::function<QCoro::Task<std::optional<IncomingRingTarget>>(IncomingRingTarget)> approveRing;
    // The second call's banner over the current screen.
    std::function<void(const QString& callId)> showSecondaryBanner;
    std::function<QCoro::Task<void>(bool animated)> dismissSecondaryBanner;
    // A failure to start a call, for the billing-refusal notice.
    std::function<void(std::exception_ptr)> reportStartRefusal;
    // An incoming call that could not be answered (its ring has ended).
    std::function<void(std::exception_ptr)> reportAnswerFailure;
    std::function<LinkedTransaction(const QString& operation)> startTrace;
    // The recording control's reactions to the call (unset: nothing).
    std::function<void()> resetRecordingState;
    std::function<void()> confirmRecordingStart;
    std::function<void()> startRecordingFallbackTimer;
    std::function<void(const RecordingUnavailableNotice&)> publishRecordingUnavailable;
    // Reads the audio devices again (started when a call connects).
    std::function<void()> refreshAudioDevices;
    // What the engine's plain pointers point into, held as long as the engine.
    std::shared_ptr<void> keepAlive;
};

// Capturing the computer's own audio for a meeting recording failed.
class MeetingComputerAudioStartFailure : public std::runtime_error {
public:
    MeetingComputerAudioStartFailure() : std::runtime_error("meeting computer audio did not start") {}
};

// The named arguments of placing a call.
struct MakeCallOptions {
    // The caller id asked for (phone-network calls only).
    std::optional<QString> callerId;
    std::optional<QString> inboundAgentId;
    std::optional<Json> jobTest;
    // Opened when the call ends after it connected.
    std::optional<FirstResultHandoff> postCallHandoff;
    // A failure to start reaches the caller (after clean-up).
    bool surfaceStartupErrors = false;
};

// A call offer as the event stream hands it over.
struct IncomingCallOffer {
    QString callId;
    QString callerName;
    QString callerNumber;
    Json iceServers = Json::array();
    QString sdp;
    std::optional<IncomingRingTarget> ringTarget;
    std::optional<QString> bridgeId;

    // The fields of a "webrtc_offer" event; none without call id or SDP.
    static std::optional<IncomingCallOffer> fromEvent(const Json& data);
};

// One step of playing a dial extension.
struct DtmfStep {
    enum class Kind { pause, tone, wait };
    Kind kind;
    QChar tone;                  // a tone's character
    std::optional<QString> rest; // a wait's remaining characters (none when empty)
    bool operator==(const DtmfStep&) const = default;
};

inline constexpr qint64 kDtmfPauseMs = 2000;
inline constexpr qint64 kDtmfToneGapMs = 200;
inline constexpr qint64 kDtmfAfterConnectMs = 500;
inline constexpr qint64 kIncomingRingTimeoutMs = 90000;
inline constexpr qint64 kRegisteredNumbersWaitMs = 4000;

// "," is a 2 s pause, ";" a wait for the user (the steps stop there), the
// digits, "*" and "#" tones; anything else is skipped.
std::vector<DtmfStep> dtmfExtensionSteps(const QString& extension);

} // namespace velquin
