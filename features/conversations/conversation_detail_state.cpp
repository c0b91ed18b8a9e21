/*
 * Keeps the state of one conversation by merging three sources: whole conversation objects,
 * event-stream rows and the service's live transcript. Each change copies state(), edits the copy
 * and publishes it with setState. latestSeq ties the stream to hydration: a jump in the chunk
 * numbers starts hydrateLiveBuffer from the last number held. Once an update brings a non-empty
 * Transcript, the live turns, activities and partial text are dropped, and later tool activity is
 * ignored while that transcript is held.
 */
#include "features/conversations/conversation_detail_state.h"

#include "core/api/api_client.h"
#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("ConvDetail");

// A number read as an integer (a real is truncated); absent or null is the
// fallback, another kind throws.
qint64 integerOf(const Json& object, const char* key, qint64 fallback = 0) {
    // Truncation goes toward zero, so 1500.9 gives 1500. A string such as "12" is not converted;
    // it reaches the throw, as does a real that is not finite.
    const Json* value = wire::find(object, key);
    if (!value || value->is_null())
        return fallback;
    if (value->is_number_integer() || value->is_number_unsigned())
        return value->get<qint64>();
    if (value->is_number_float() && std::isfinite(value->get<double>()))
        return static_cast<qint64>(value->get<double>());
    throw JsonTypeError(std::string(key) + " is not a number");
}

// "turn_order" must be an integer when present.
std::optional<int> turnOrderOf(const Json& object) {
    // Stricter than integerOf: 1.5 throws here instead of becoming 1, because the result is a key
    // in liveChunks and a truncated one would overwrite another turn.
    const std::optional<qint64> order = wire::optIntegerAt(object, "turn_order");
    if (!order)
        return std::nullopt;
    return static_cast<int>(*order);
}

// An absent, non-array or empty Transcript counts as none, so an update carrying an empty array
// does not end the live buffer.
bool hasTranscript(const Json& conversation) {
    const Json* t = wire::find(conversation, "Transcript");
    return t && t->is_array() && !t->empty();
}

} // namespace

// The match is exact, dots included; any other wording, a summary that is not a string or no
// conversation at all reads as not live, and then neither seeding nor an update starts hydration.
bool ConversationDetailState::isInProgress() const {
    if (!conversation)
        return false;
    const Json* summary = wire::find(*conversation, "TranscriptSummary");
    return summary && summary->is_string() && summary->get<std::string>() == "Conversation in progress...";
}

// The default state has loading true and no conversation; nothing is requested until one of the
// methods runs.
ConversationDetailNotifier::ConversationDetailNotifier(std::shared_ptr<ApiClient> api, QString conversationId)
    : StateNotifier<ConversationDetailState>({}), api_(std::move(api)),
      conversationId_(std::move(conversationId)) {}

// Only the first conversation is taken; once one is held, from here or from an update, later calls
// return without touching the state.
QCoro::Task<void> ConversationDetailNotifier::fetchIfNeeded(Json conversation) {
    if (state().conversation)
        co_return;
    const TaskScope::Guard guard = tasks().guard();
    try {
        ConversationDetailState next = state();
        next.loading = true;
        next.error = nullptr;
        setState(next);
        next.conversation = std::move(conversation);
        next.loading = false;
        // A summary of another kind is a malformed conversation.
        (void)wire::optTextAt(*next.conversation, "TranscriptSummary");
        setState(next);
        // The conversation was published with loading false before this wait, so it can be shown
        // while the live turns are still being read. A malformed summary throws before that
        // publication, which leaves conversation empty and lets a later call seed it.
        if (state().isInProgress())
            co_await hydrateLiveBuffer(0);
    } catch (...) {
        devError(QStringLiteral("ConversationDetail fetch failed"), kTag,
                 LogError::of(std::current_exception()));
        // The catch can run after a suspension, so the notifier is checked again before its state
        // is touched.
        if (!guard || !mounted())
            co_return;
        ConversationDetailState next = state();
        next.loading = false;
        next.error = std::current_exception();
        setState(std::move(next));
    }
}

// Replaces the whole object, unlike applyConversationUpdated: members missing from the new one are
// lost. The live buffer is left alone.
void ConversationDetailNotifier::applyFetchedConversation(Json conversation) {
    ConversationDetailState next = state();
    next.conversation = std::move(conversation);
    next.error = nullptr;
    setState(std::move(next));
}

// Every field is read before the first side effect, so a malformed chunk throws with no hydration
// started and no state changed.
void ConversationDetailNotifier::applyTranscriptChunk(const Json& chunk) {
    wire::requireObject(chunk, "transcript chunk");
    const qint64 seq = integerOf(chunk, "seq");
    const qint64 latest = state().latestSeq;
    // A seq of 0, or none, skips the order check and the gap check below, so such a chunk applies
    // whenever it comes.
    if (seq != 0 && seq <= latest)
        return; // a repeat, or late
    const bool isFinal = wire::optBooleanAt(chunk, "is_final").value_or(false);
    const QString text = wire::optTextAt(chunk, "text").value_or(QString());
    const int turnOrder = turnOrderOf(chunk).value_or(0);
    const QString speaker = wire::optTextAt(chunk, "speaker").value_or(QString());
    const qint64 startMs = integerOf(chunk, "start_ms");
    const QDateTime now = QDateTime::currentDateTime();

    // With 7 held, 8 is the next chunk and 9 is a gap, which asks for what follows 7. While latest
    // is 0 there is nothing to compare with, so a first chunk numbered 5 is no gap.
    if (seq != 0 && latest != 0 && seq > latest + 1) {
        // Chunks were missed: fill them in from the service.
        tasks().start([this, latest](TaskScope::Guard) { return hydrateLiveBuffer(latest); });
    }
    ConversationDetailState next = state();
    if (!isFinal) {
        next.pendingPartial = text;
        next.pendingSpeaker = speaker;
        next.pendingArrivedAt = now;
    } else {
        // A later final text for the same turn_order replaces the earlier one. An empty final
        // stores no turn but still clears the partial below.
        if (!text.isEmpty())
            next.liveChunks[turnOrder] = LiveTurn{text, speaker, startMs, now};
        next.pendingPartial.clear();
        next.pendingSpeaker.clear();
    }
    // The maximum keeps a chunk without a number from resetting latestSeq: 7 stays 7.
    next.latestSeq = std::max(next.latestSeq, seq);
    next.error = nullptr;
    setState(std::move(next));
}

QCoro::Task<void> ConversationDetailNotifier::hydrateLiveBuffer(qint64 since) {
    const TaskScope::Guard guard = tasks().guard();
    // This copy keeps the client alive across the suspension, even if the notifier goes away
    // meanwhile.
    std::shared_ptr<ApiClient> api = api_;
    try {
        const Json answer = co_await api->getLiveTranscript(conversationId_, since, guard.token());
        if (!guard || !mounted())
            co_return;
        wire::requireObject(answer, "live transcript");
        if (!wire::optBooleanAt(answer, "active").value_or(false))
            co_return; // the final transcript comes with the conversation
        // Copied after the wait, not before, so chunks the stream applied during the request are
        // kept.
        ConversationDetailState next = state();
        qint64 latest = next.latestSeq;
        const QDateTime now = QDateTime::currentDateTime();
        if (const std::optional<Json> chunks = wire::optListAt(answer, "chunks")) {
            for (const Json& chunk : *chunks) {
                wire::requireObject(chunk, "live transcript chunk");
                // Partial text belongs to the stream; hydration leaves pendingPartial as it is.
                if (!wire::optBooleanAt(chunk, "is_final").value_or(false))
                    continue;
                const QString text = wire::optTextAt(chunk, "text").value_or(QString());
                // Without a turn_order the key is the number of turns in next at this point, those
                // added earlier in this loop included.
                const int order = turnOrderOf(chunk).value_or(static_cast<int>(next.liveChunks.size()));
                const qint64 seq = integerOf(chunk, "seq");
                const QString speaker = wire::optTextAt(chunk, "speaker").value_or(QString());
                const qint64 startMs = integerOf(chunk, "start_ms");
                if (!text.isEmpty())
                    next.liveChunks[order] = LiveTurn{text, speaker, startMs, now};
                latest = std::max(latest, seq);
            }
        }
        // A reported latest_seq replaces the running maximum, even when it is lower; without one,
        // the highest seq held or read stands.
        const Json* reported = wire::find(answer, "latest_seq");
        if (reported && !reported->is_null())
            latest = integerOf(answer, "latest_seq");
        next.latestSeq = latest;
        setState(std::move(next));
    } catch (...) {
        devError(QStringLiteral("live-transcript hydrate failed"), kTag,
                 LogError::of(std::current_exception()));
    }
}

void ConversationDetailNotifier::applyToolActivity(const Json& activity) {
    if (state().conversation && hasTranscript(*state().conversation))
        return; // the final transcript carries its own activities
    // The map is ordered, so its last key is the highest turn so far: with turns 0 and 2 the
    // activity is merged after 2, and with no turns after -1.
    const int after = state().liveChunks.empty() ? -1 : state().liveChunks.rbegin()->first;
    ToolActivityList merged = TranscriptToolActivity::merge(state().liveActivities, activity, after);
    if (merged == state().liveActivities)
        return;
    ConversationDetailState next = state();
    next.liveActivities = std::move(merged);
    setState(std::move(next));
}

void ConversationDetailNotifier::applyConversationUpdated(const Json& update) {
    wire::requireObject(update, "conversation update");
    // Read before setState below, after which a conversation is always held.
    const bool wasNew = !state().conversation;
    Json merged =
        state().conversation && state().conversation->is_object() ? *state().conversation : Json::object();
    // The merge is shallow: a nested object in the update replaces the held one whole, and members
    // the update does not name stay.
    for (auto it = update.begin(); it != update.end(); ++it)
        merged[it.key()] = it.value();
    ConversationDetailState next = state();
    if (hasTranscript(update)) {
        // The final transcript has arrived: the live buffer ends.
        next.liveChunks.clear();
        next.liveActivities = std::make_shared<const std::vector<TranscriptToolActivity>>();
        next.pendingPartial.clear();
        next.pendingSpeaker.clear();
    } else if (next.conversation && wire::find(*next.conversation, "Transcript")) {
        // An update never wipes a transcript already held.
        merged["Transcript"] = (*next.conversation)["Transcript"];
    }
    next.conversation = std::move(merged);
    next.error = nullptr;
    setState(std::move(next));
    // A member the stream made still fetches the turns spoken before it.
    if (wasNew && !hydratedOnUpdate_ && state().isInProgress()) {
        hydratedOnUpdate_ = true;
        tasks().start([this](TaskScope::Guard) { return hydrateLiveBuffer(0); });
    }
}

const ProviderFamily<QString, StateNotifierProvider<ConversationDetailNotifier>> conversationDetailProvider(
    QStringLiteral("conversationDetailProvider"), [](Ref& ref, const QString& conversationId) {
        return std::make_shared<ConversationDetailNotifier>(ref.watch(apiClientProvider), conversationId);
    });

namespace {
// Must stay below conversationDetailProvider: objects in one source file are initialised from top
// to bottom, and this one takes the provider in its constructor.
const UserScopedRegistration conversationDetailReset(QStringLiteral("conversationDetailProvider"),
                                                     conversationDetailProvider);
} // namespace

} // namespace velquin
