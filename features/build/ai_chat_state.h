#pragma once

// The assistant chat's shown messages and the rules that change them: a
// restored or older page of turns, a reply, a failed request, a retry and a
// clear. Kept apart from the screen so each rule is checked without a window.

#include "core/models/chat_turn.h"
#include "core/utils/json.h"
#include "features/onboarding/ai_text_failure.h"

#include <QString>

#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;

struct ChatMessage {
    // Stable within one screen, so a list keeps its rows as pages arrive.
    quint64 id = 0;
    QString text;
    // Shown above the text (a partial or funded result).
    std::optional<QString> fundingNotice;
    bool fromUser = false;
    // A failure or notice row rather than a reply.
    bool notice = false;
    bool offersPlans = false;
    bool offersRetry = false;
    bool offersCredits = false;
    std::optional<QString> retryNote;
    bool operator==(const ChatMessage&) const = default;
};

struct AiChatState {
    std::vector<ChatMessage> messages; // oldest first
    bool replying = false;
    bool restoring = true;
    bool clearing = false;
    bool loadingOlder = false;
    std::optional<QString> chatId;
    std::optional<QString> nextCursor;
    bool loadFailed = false;
    std::optional<QString> pendingText;
    std::optional<QString> repeatKey;
    bool promptsShown = false;
    quint64 lastId = 0;

    bool busy() const { return replying || restoring || clearing; }
    bool hasOlder() const { return chatId && nextCursor; }
    bool operator==(const AiChatState&) const = default;
};

// The rows of a page of turns, in the page's order, numbered from state.
std::vector<ChatMessage> chatMessagesOfTurns(AiChatState& state, const std::vector<ChatTurn>& turns,
                                             const AppLocalizations& t);

// Whether a message may be sent now: trimmed, not empty, within the limit,
// nothing running and the chat available.
bool canSendChatMessage(const AiChatState& state, const QString& text, bool available);

// The latest chat came back (page absent: no chat yet).
AiChatState chatRestored(AiChatState state, std::optional<QString> chatId, std::optional<ChatTurnsPage> page,
                         const AppLocalizations& t);
AiChatState chatRestoreFailed(AiChatState state);
// The user's message goes on screen; the reply is awaited.
AiChatState chatSent(AiChatState state, const QString& text);

struct ChatAnswerEffects {
    AiChatState state;
    // A "reservation_id" came with the answer: the plan's figures moved.
    bool invalidateSubscriptions = false;
};
ChatAnswerEffects chatAnswered(AiChatState state, const Json& answer, const QString& sentText,
                               const AppLocalizations& t);

struct ChatFailureEffects {
    AiChatState state;
    // The text goes back into the (empty) composer.
    std::optional<QString> composerText;
};
// composerEmpty: whether the user has not typed anew meanwhile.
ChatFailureEffects chatFailed(AiChatState state, const AiTextFailure& failure, const QString& sentText,
                              const QString& key, bool composerEmpty, const AppLocalizations& t);

// Retry starts: the notices at the end go.
AiChatState chatRetrying(AiChatState state);
// An older page for askedChatId: dropped when the chat changed meanwhile.
AiChatState chatOlderLoaded(AiChatState state, const QString& askedChatId, const ChatTurnsPage& page,
                            const AppLocalizations& t);
AiChatState chatOlderFailed(AiChatState state, const QString& askedChatId);
AiChatState chatCleared(AiChatState state);

} // namespace velquin
