/*
 * Computes each next state of a chat as a plain function: a step takes the current AiChatState by
 * value, changes that copy and hands it back, alone or with effects for the caller to carry out. A
 * send puts the user's row last and raises replying; the answer or failure that follows lowers it
 * again and appends its own rows. Stored turns go through one shared conversion, added at the end
 * on restore and at the front for older pages.
 */
#include "features/build/ai_chat_state.h"

#include "core/i18n/countries.h"
#include "features/onboarding/chat_input_limit.h"
#include "l10n/app_localizations.h"

#include <QJsonDocument>
#include <QVariantMap>

#include <algorithm>

namespace velquin {

namespace {

constexpr const char* kTokenBudget = "token_budget_exceeded";

// Counts up before handing out, so the first row gets 1 and 0 stays the mark of an unnumbered row.
// The counter lives in the passed state, and that state must be the one kept, or ids repeat.
ChatMessage numbered(AiChatState& state, ChatMessage m) {
    m.id = ++state.lastId;
    return m;
}

// Goes through JSON text to turn the wire value into Qt's types; a body that is not an object ends
// as an empty map.
QVariantMap variantMapOf(const Json& body) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body.dump())).toVariant().toMap();
}

// The cursor goes with the chat it pages through. loadingOlder is lowered here because a page that
// arrives later no longer matches chatId, and chatOlderLoaded returns before it could lower the
// flag.
void forgetChat(AiChatState& state) {
    state.chatId.reset();
    state.nextCursor.reset();
    state.loadingOlder = false;
}

} // namespace

std::vector<ChatMessage> chatMessagesOfTurns(AiChatState& state, const std::vector<ChatTurn>& turns,
                                             const AppLocalizations& t) {
    std::vector<ChatMessage> out;
    out.reserve(turns.size() * 2);
    for (const ChatTurn& turn : turns) {
        const bool stopped = turn.partial && turn.stopReason == QLatin1String(kTokenBudget);
        out.push_back(numbered(state, {.text = turn.message, .fromUser = true}));
        if (!turn.reply.isEmpty()) {
            ChatMessage reply{.text = turn.reply};
            if (turn.partial && !stopped)
                reply.fundingNotice = t.prepaidResultPartial();
            out.push_back(numbered(state, std::move(reply)));
        }
        if (stopped)
            out.push_back(numbered(state, {.text = t.aiChatStoppedAtLimit(), .notice = true}));
    }
    return out;
}

bool canSendChatMessage(const AiChatState& state, const QString& text, bool available) {
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && chatInputLength(trimmed) <= kChatInputLimit && !state.busy() && available;
}

AiChatState chatRestored(AiChatState state, std::optional<QString> chatId, std::optional<ChatTurnsPage> page,
                         const AppLocalizations& t) {
    state.restoring = false;
    state.loadFailed = false;
    if (page) {
        // Without a page the chatId argument is ignored, and the chat stays unknown until an
        // answer brings an id.
        state.chatId = std::move(chatId);
        state.nextCursor = page->nextCursor;
        std::vector<ChatMessage> rows = chatMessagesOfTurns(state, page->turns, t);
        state.messages.insert(state.messages.end(), rows.begin(), rows.end());
    }
    return state;
}

AiChatState chatRestoreFailed(AiChatState state) {
    state.restoring = false;
    state.loadFailed = true;
    return state;
}

AiChatState chatSent(AiChatState state, const QString& text) {
    state.loadFailed = false;
    state.messages.push_back(numbered(state, {.text = text, .fromUser = true}));
    state.replying = true;
    return state;
}

ChatAnswerEffects chatAnswered(AiChatState state, const Json& answer, const QString& sentText,
                               const AppLocalizations& t) {
    ChatAnswerEffects out;
    const std::optional<QString> message = wire::textAt(answer, "message");
    const bool stopped = wire::valueAt(answer, "partial") == Json(true) &&
                         wire::textAt(answer, "stop_reason") == QLatin1String(kTokenBudget);
    QVariantMap result = variantMapOf(answer);
    // The stopped note says it already; the notice keeps only the funding.
    if (stopped)
        result.remove(QStringLiteral("partial"));
    const std::optional<QString> funding = fundedResultNotice(result, t);
    out.invalidateSubscriptions = wire::textAt(answer, "reservation_id").has_value();

    // An empty id counts as none, and either one drops the old chat together with its cursor.
    const std::optional<QString> chatId = wire::nonEmpty(wire::textAt(answer, "chat_id"));
    if (chatId)
        state.chatId = chatId;
    else
        forgetChat(state);
    const bool hasMessage = message && !message->isEmpty();
    // Kept for a retry only when the answer holds no message at all. A budget stop clears it even
    // without text, since the note then stands in for the retry offer.
    state.pendingText = !message && !stopped ? std::optional(sentText) : std::nullopt;
    state.repeatKey.reset();
    if (stopped) {
        if (hasMessage) {
            state.messages.push_back(numbered(state, {.text = *message, .fundingNotice = funding}));
            state.messages.push_back(numbered(state, {.text = t.aiChatStoppedAtLimit(), .notice = true}));
        } else {
            state.messages.push_back(numbered(
                state, {.text = t.aiChatStoppedAtLimit(), .fundingNotice = funding, .notice = true}));
        }
    } else if (message) {
        state.messages.push_back(numbered(state, {.text = *message, .fundingNotice = funding}));
    } else {
        state.messages.push_back(numbered(state, {.text = t.aiChatErrorFailedToGetResponse(),
                                                  .fundingNotice = funding,
                                                  .notice = true,
                                                  .offersRetry = true}));
    }
    state.replying = false;
    out.state = std::move(state);
    return out;
}

ChatFailureEffects chatFailed(AiChatState state, const AiTextFailure& failure, const QString& sentText,
                              const QString& key, bool composerEmpty, const AppLocalizations& t) {
    ChatFailureEffects out;
    state.pendingText = sentText;
    state.repeatKey = failure.keepRepeatKey ? std::optional(key) : std::nullopt;
    ChatMessage row{.text = failure.message, .notice = true};
    switch (failure.kind) {
    case AiTextFailureKind::planRequired:
        state.pendingText.reset();
        row.offersPlans = true;
        row.offersRetry = true;
        break;
    case AiTextFailureKind::tooLong:
        // Takes the last row to be the message chatSent added, and removes it because its text may
        // return to the composer.
        if (!state.messages.empty())
            state.messages.pop_back();
        if (composerEmpty)
            out.composerText = sentText;
        state.pendingText.reset();
        break;
    case AiTextFailureKind::chatNotFound:
        // The rows of the lost chat go, but the last one, the message just sent, stays for the
        // retry. With a single row there is nothing to erase.
        if (state.messages.size() > 1)
            state.messages.erase(state.messages.begin(), state.messages.end() - 1);
        forgetChat(state);
        [[fallthrough]];
    default:
        row.offersRetry = true;
        row.offersCredits = failure.needsFunding;
        if (failure.retryable)
            row.retryNote = t.aiChatRetryRepeatsNothing();
        break;
    }
    out.state = std::move(state);
    out.state.messages.push_back(numbered(out.state, std::move(row)));
    out.state.replying = false;
    return out;
}

AiChatState chatRetrying(AiChatState state) {
    // Stops at the first row that is no notice, so notes between earlier turns stay.
    while (!state.messages.empty() && state.messages.back().notice)
        state.messages.pop_back();
    return state;
}

AiChatState chatOlderLoaded(AiChatState state, const QString& askedChatId, const ChatTurnsPage& page,
                            const AppLocalizations& t) {
    // Must come before the rows are numbered: a page for another chat leaves the state equal to
    // what it was, lastId included. An unset chatId matches no id.
    if (state.chatId != askedChatId)
        return state;
    std::vector<ChatMessage> rows = chatMessagesOfTurns(state, page.turns, t);
    // Older rows land on top with higher ids than the rows below them, so ids tell rows apart but
    // give no order.
    state.messages.insert(state.messages.begin(), rows.begin(), rows.end());
    state.nextCursor = page.nextCursor;
    state.loadingOlder = false;
    return state;
}

AiChatState chatOlderFailed(AiChatState state, const QString& askedChatId) {
    if (state.chatId == askedChatId)
        state.loadingOlder = false;
    return state;
}

// lastId runs on, so rows of the next chat do not reuse an id from the cleared one.
AiChatState chatCleared(AiChatState state) {
    state.clearing = false;
    state.messages.clear();
    forgetChat(state);
    state.pendingText.reset();
    state.repeatKey.reset();
    state.promptsShown = false;
    return state;
}

} // namespace velquin
