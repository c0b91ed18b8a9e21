#pragma once

#include "core/utils/broadcast.h"
#include "core/utils/json.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velquin {

// The event stream's callback slots. Each is a plain field: whoever holds the
// service assigns it, the last writer wins, and an empty slot drops its event.
struct SSECallbacks {
    using PayloadSlot = std::function<void(const Json& payload)>;
    using ItemIdSlot = std::function<void(const QString& itemId)>;

    PayloadSlot onRecordingStarted;
    PayloadSlot onRecordingStopped;
    PayloadSlot onRecordingUnavailable;
    PayloadSlot onTranscriptChunk;
    PayloadSlot onTranscriptToolActivity;
    PayloadSlot onActionCreated;
    PayloadSlot onActionUpdated;
    ItemIdSlot onActionDeleted;
    PayloadSlot onEventCreated;
    PayloadSlot onEventUpdated;
    ItemIdSlot onEventDeleted;
    std::function<void(const QStringList& eventIds)> onEventsDeletedBatch;
    PayloadSlot onItemsSync;
    PayloadSlot onJobStatus;
    PayloadSlot onPreferredNumberChanged;
    PayloadSlot onDeviceRemoved;
    PayloadSlot onSmsMessage;
    PayloadSlot onCallAnswered;
    PayloadSlot onCallDeclined;
    PayloadSlot onCallEnded;
    PayloadSlot onVoicemailReceived;
    PayloadSlot onContactChanged;
    PayloadSlot onConversationCreated;
    PayloadSlot onConversationUpdated;
    ItemIdSlot onConversationDeleted;
    PayloadSlot onTokenRevoked;
    PayloadSlot onSubscriptionUpdated;
    PayloadSlot onCallPhaseChanged;
    PayloadSlot onAIAddedToCall;
    PayloadSlot onAIDroppedFromCall;
    // The offer with the approved ring target's metadata merged in.
    PayloadSlot onIncomingOffer;
    PayloadSlot onOfferAvailable;
    PayloadSlot onServerIceCandidate;
    PayloadSlot onCallRinging;
    PayloadSlot onCallConnected;
    // Events that may raise a desktop notification: type, payload, stream owner.
    std::function<void(const QString& type, const Json& payload, const std::optional<QString>& streamOwner)>
        onNotifiableEvent;
    // Refreshes the session; answers true when a new access token is stored.
    std::function<QCoro::Task<bool>()> onAuthRefresh;
};

// A broadcast stream of JSON maps: every listener gets each value added while
// it listens.
using JsonBroadcast = Broadcast<Json>;

} // namespace velquin
