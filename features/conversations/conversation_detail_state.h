#pragma once

// One conversation as the detail shows it: the conversation object as last
// fetched or updated and, while the call is live, the transcript buffer built
// from the event stream and the service's live transcript.

#include "core/models/transcript_tool_activity.h"
#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>

namespace velquin {

class ApiClient;

struct LiveTurn {
    QString text;
    QString speaker;
    qint64 startMs = 0;
    QDateTime timestamp;

    bool operator==(const LiveTurn&) const = default;
};

struct ConversationDetailState {
    std::optional<Json> conversation;
    // Finished live turns by "turn_order".
    std::map<int, LiveTurn> liveChunks;
    ToolActivityList liveActivities = std::make_shared<const std::vector<TranscriptToolActivity>>();
    QString pendingPartial;
    QString pendingSpeaker;
    std::optional<QDateTime> pendingArrivedAt;
    qint64 latestSeq = 0;
    bool loading = true;
    std::exception_ptr error;

    // The service keeps this summary while the call is live.
    bool isInProgress() const;
    bool hasLiveContent() const { return !liveChunks.empty() || !pendingPartial.isEmpty(); }
};

class ConversationDetailNotifier : public StateNotifier<ConversationDetailState> {
public:
    ConversationDetailNotifier(std::shared_ptr<ApiClient> api, QString conversationId);

    const QString& conversationId() const { return conversationId_; }

    // Seeds the state once with the conversation the screen holds; a live
    // one hydrates its buffer. Never throws.
    QCoro::Task<void> fetchIfNeeded(Json conversation);
    void applyFetchedConversation(Json conversation);
    // Event-stream rows. A malformed row throws and leaves the state as it was.
    void applyTranscriptChunk(const Json& chunk);
    void applyToolActivity(const Json& activity);
    void applyConversationUpdated(const Json& update);
    // Reads the live transcript from the service; failures are only logged.
    QCoro::Task<void> hydrateLiveBuffer(qint64 since);

private:
    std::shared_ptr<ApiClient> api_;
    QString conversationId_;
    // A member made by an update hydrates once while the call is live.
    bool hydratedOnUpdate_ = false;
};

// One notifier per conversation id, kept for the container's life and
// dropped at a change of user.
extern const ProviderFamily<QString, StateNotifierProvider<ConversationDetailNotifier>>
    conversationDetailProvider;

} // namespace velquin
