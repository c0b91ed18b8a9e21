/*
 * Loads text conversations and their messages, sends new ones and follows each send until its
 * outcome is known. A send appears at once under a temporary id, and replaceMessage later folds
 * the service's receipt into it. Sends under way for a thread that is not open wait in held_,
 * until loadMessages hands them to mergedThread together with the page it fetched. Coroutines that
 * call the API take a guard before they wait and check it before they touch the state again;
 * threadGeneration_ also turns away answers meant for an earlier opening of a thread.
 */
#include "features/phone/messages_state.h"

#include "core/api/api_client.h"
#include "core/api/http_types.h"
#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"
#include "core/models/prepaid_refusal.h"
#include "core/providers/app_providers.h"
#include "core/utils/clock.h"
#include "core/utils/uuid.h"

#include <QHash>

#include <algorithm>
#include <set>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Messages");

// The form in which numbers are compared and by which held_ is keyed. Storing and looking up must
// both go through it, or held sends would not be found again.
QString threadKey(const QString& phone) {
    return SMSMessage::phoneDigits(phone);
}

bool samePhone(const std::optional<QString>& a, const QString& b) {
    return a && threadKey(*a) == threadKey(b);
}

// An error answer whose body is the receipt of this very request.
const Json* ownReceiptBody(const http::HttpFailure& failure, const QString& requestId) {
    const Json* body = failure.jsonObjectBody();
    // Both ids are required: a body with no message id, or with another request's id, says nothing
    // about this send and gives nullptr.
    if (!body || !wire::text(wire::find(*body, "message_id")) ||
        wire::text(wire::find(*body, "request_id")) != requestId) {
        return nullptr;
    }
    return body;
}

// Keeps the order of the answer; an answer with no list gives an empty page. mergedThread turns
// the order round.
std::vector<SMSMessage> readPage(const Json& answer) {
    std::vector<SMSMessage> page;
    if (const std::optional<Json> rows = wire::optListAt(answer, "messages")) {
        page.reserve(rows->size());
        for (const Json& row : *rows) {
            page.push_back(SMSMessage::fromJson(row));
        }
    }
    return page;
}

} // namespace

// A message counts as in flight while its billing is pending, even when its own status is already
// settled.
bool isInFlight(const SMSMessage& m) {
    return m.isSending() || m.isUnconfirmed() || m.billingStatus == QLatin1String("pending");
}

// Joins a fetched page with the messages already held and returns them oldest first. With loadMore
// the current messages all stay, behind the older page. Without it the page replaces them, and a
// current message missing from the page survives only while in flight. Both arguments must stay
// unchanged until the end, because the work is done on pointers into them.
std::vector<SMSMessage> mergedThread(const std::vector<SMSMessage>& page, bool loadMore,
                                     const std::vector<SMSMessage>& current) {
    // The thread is put together from pointers into the page and the
    // current messages; each kept message is copied once, at the end.
    std::vector<const SMSMessage*> thread;
    thread.reserve(page.size() + (loadMore ? current.size() : 0) + 8);
    for (auto m = page.rbegin(); m != page.rend(); ++m)
        thread.push_back(&*m);
    if (loadMore) {
        for (const SMSMessage& m : current)
            thread.push_back(&m);
    }
    // First position of each id, so the merge stays linear for long threads.
    // Filled from the end, so the first position is the one left.
    QHash<QString, qsizetype> byId;
    QHash<QString, qsizetype> byRequest;
    byId.reserve(qsizetype(thread.size() + current.size()));
    for (qsizetype i = qsizetype(thread.size()) - 1; i >= 0; --i) {
        const SMSMessage& m = *thread[size_t(i)];
        byId.insert(m.messageId, i);
        if (m.requestId)
            byRequest.insert(*m.requestId, i);
    }
    // Records a position only for an id not seen yet, so the first position keeps its claim. It is
    // needed after a slot changes, because the record now chosen may carry an id the old one
    // lacked.
    const auto note = [&](const SMSMessage& m, qsizetype at) {
        if (byId.constFind(m.messageId) == byId.cend())
            byId.insert(m.messageId, at);
        if (m.requestId && byRequest.constFind(*m.requestId) == byRequest.cend())
            byRequest.insert(*m.requestId, at);
    };
    for (const SMSMessage& now : current) {
        qsizetype found = byId.value(now.messageId, -1);
        if (now.requestId) {
            // A page may hold the send under its real id while the current copy still has its
            // temporary one. With the page's copy at position 3 and the temporary one at 5, both
            // with the same request id, the lookup by message id gives 5 and by request id 3. The
            // earlier slot, 3, takes the merged record, and the copy at 5 falls out below.
            const qsizetype viaRequest = byRequest.value(*now.requestId, -1);
            if (viaRequest >= 0 && (found < 0 || viaRequest < found)) {
                found = viaRequest;
            }
        }
        if (found >= 0) {
            const SMSMessage*& entry = thread[size_t(found)];
            // preferKnownReceipt returns a reference, so the slot is only pointed at the chosen
            // record and nothing is copied here.
            entry = &entry->preferKnownReceipt(now);
            note(*entry, found);
        } else if (isInFlight(now)) {
            // Not in the page yet but still under way: dropping it would make a message the user
            // has just sent vanish on reload.
            thread.push_back(&now);
            note(now, qsizetype(thread.size()) - 1);
        }
    }
    // One record per send: by request id where there is one, else by
    // message id.
    QSet<QString> seenRequests;
    QSet<QString> seenMessages;
    seenMessages.reserve(qsizetype(thread.size()));
    std::vector<const SMSMessage*> unique;
    unique.reserve(thread.size());
    for (const SMSMessage* m : thread) {
        QSet<QString>& seen = m->requestId ? seenRequests : seenMessages;
        const QString& key = m->requestId ? *m->requestId : m->messageId;
        // QSet::insert does not say whether the key was new; comparing the size before and after
        // does, with a single lookup.
        const qsizetype before = seen.size();
        seen.insert(key);
        if (seen.size() != before)
            unique.push_back(m);
    }
    // The page and the current messages are each in order already: two
    // sorted runs merge in one pass, as a stable sort would order them.
    const auto earlier = [](const SMSMessage* a, const SMSMessage* b) { return a->createdAt < b->createdAt; };
    // Finds where the first ordered run ends. For times 1, 4, 7, 2, 5 it ends before 2; the rest,
    // 2, 5, is ordered too, so one merge gives 1, 2, 4, 5, 7. If the rest is not in order, the
    // whole is sorted. Either way messages with equal times keep their order.
    const auto runEnd = std::is_sorted_until(unique.begin(), unique.end(), earlier);
    if (runEnd != unique.end()) {
        if (std::is_sorted(runEnd, unique.end(), earlier))
            std::inplace_merge(unique.begin(), runEnd, unique.end(), earlier);
        else
            std::stable_sort(unique.begin(), unique.end(), earlier);
    }
    std::vector<SMSMessage> merged;
    merged.reserve(unique.size());
    for (const SMSMessage* m : unique)
        merged.push_back(*m);
    return merged;
}

// Turns a pushed event into a row for the conversation list and, when it has a message id, a
// message for the thread. Gives nothing for data that is no object or has no number for the other
// side.
std::optional<SmsEventRow> smsEventRow(const Json& data) {
    if (!data.is_object()) {
        return std::nullopt;
    }
    const auto text = [&data](const char* key) {
        return wire::text(wire::find(data, key)).value_or(QString());
    };
    const QString from = text("from");
    const QString to = text("to");
    QString direction = text("direction");
    // The helper turns a missing direction into an empty string, so the field is looked up again:
    // when it holds no text, the event counts as inbound.
    if (!wire::text(wire::find(data, "direction"))) {
        direction = QStringLiteral("inbound");
    }
    // The conversation is named after the other party: the sender of an inbound message, otherwise
    // the recipient.
    const QString phone = direction == QLatin1String("inbound") ? from : to;
    if (phone.isEmpty()) {
        return std::nullopt;
    }
    SmsEventRow row{phone, text("text"), std::nullopt};
    // Without an id the message could not be told from a copy of itself, so only the number and
    // the text are passed on.
    const QString messageId = text("message_id");
    if (!messageId.isEmpty()) {
        SMSMessage m;
        m.messageId = messageId;
        m.conversationPhone = phone;
        m.direction = direction;
        m.fromPhone = from;
        m.toPhone = to;
        m.body = row.text;
        m.status = QStringLiteral("received");
        // The time is that of arrival by the local clock; none is read from the event.
        m.createdAt = Clock::instance().now();
        row.message = std::move(m);
    }
    return row;
}

MessagesNotifier::MessagesNotifier(std::shared_ptr<ApiClient> api)
    : StateNotifier(MessagesState{}), api_(std::move(api)) {}

void MessagesNotifier::setMessages(MessagesState next) {
    setState(std::move(next));
}

// Only one load runs at a time: a call made during another returns at once, without waiting for
// the first to finish. A failure keeps the conversations already shown and sets conversationsError
// beside them.
QCoro::Task<void> MessagesNotifier::loadConversations() {
    if (state().isLoading) {
        co_return;
    }
    TaskScope::Guard guard = tasks().guard();
    MessagesState loading = state();
    loading.isLoading = true;
    loading.error = nullptr;
    loading.conversationsError = nullptr;
    setState(std::move(loading));
    devLog(QStringLiteral("Loading conversations"), kTag);
    // The local copy keeps the client alive while the coroutine waits, whatever becomes of the
    // notifier.
    std::shared_ptr<ApiClient> api = api_;
    try {
        auto request = api->getSMSConversations(tasks().token());
        const Json answer = co_await request;
        if (!guard) {
            co_return;
        }
        std::vector<SMSConversation> list;
        if (const std::optional<Json> rows = wire::optListAt(answer, "conversations")) {
            list.reserve(rows->size());
            for (const Json& row : *rows) {
                list.push_back(SMSConversation::fromJson(row));
            }
        }
        // Newest first; conversations with equal times keep the order of the answer.
        std::stable_sort(list.begin(), list.end(), [](const SMSConversation& a, const SMSConversation& b) {
            return a.lastMessageAt > b.lastMessageAt;
        });
        // The state is read afresh after the wait. Building on the copy made before it would undo
        // whatever changed in the meantime, such as a message sent or a thread opened.
        MessagesState next = state();
        next.conversations = std::move(list);
        next.isLoading = false;
        const int count = int(next.conversations.size());
        setState(std::move(next));
        devLog(QStringLiteral("Loaded conversations"), kTag, {.payload = {{QStringLiteral("count"), count}}});
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!guard) {
            co_return;
        }
        devError(QStringLiteral("Error loading conversations"), kTag, LogError::of(failure));
        MessagesState next = state();
        next.isLoading = false;
        next.conversationsError = failure;
        setState(std::move(next));
    }
}

QCoro::Task<void> MessagesNotifier::refresh() {
    co_await loadConversations();
}

// Copies the open thread's unfinished sends into held_ and must run before the messages are
// cleared. A send without a request id is left out, since that id is what tells whether it is held
// already.
void MessagesNotifier::holdInFlight() {
    for (const SMSMessage& m : state().messages) {
        if (!m.requestId || !isInFlight(m)) {
            continue;
        }
        std::vector<SMSMessage>& kept = held_[threadKey(m.conversationPhone)];
        const bool known = std::any_of(kept.begin(), kept.end(),
                                       [&m](const SMSMessage& k) { return k.requestId == m.requestId; });
        if (!known) {
            kept.push_back(m);
        }
    }
}

// Opening the thread that is already open does nothing unless it is empty, in which case it loads
// again. The number is taken by value because the coroutine still uses it after the caller has
// gone on.
QCoro::Task<void> MessagesNotifier::selectConversation(QString phone) {
    if (state().selectedPhone == phone && !state().messages.empty()) {
        co_return;
    }
    holdInFlight();
    MessagesState next = state();
    next.selectedPhone = phone;
    next.messages.clear();
    next.messagesCursor.reset();
    next.messagesError = nullptr;
    next.hasMoreMessages = true;
    // The flag may still be set by the previous thread's load, and loadMessages would then return
    // without loading this one.
    next.isLoadingMessages = false;
    setState(std::move(next));
    co_await loadMessages(phone);
}

QCoro::Task<void> MessagesNotifier::loadMessages(QString phone, bool loadMore) {
    // A load runs only for the selected thread, one at a time, and a further page only while there
    // is one.
    if (state().selectedPhone != phone || state().isLoadingMessages ||
        (loadMore && !state().hasMoreMessages)) {
        co_return;
    }
    TaskScope::Guard guard = tasks().guard();
    MessagesState loading = state();
    loading.isLoadingMessages = true;
    loading.messagesError = nullptr;
    setState(std::move(loading));
    const quint64 generation = ++threadGeneration_;
    devLog(QStringLiteral("Loading messages"), kTag);
    // Without loadMore no cursor is sent, so the thread starts again from its first page.
    const std::optional<QString> cursor = loadMore ? state().messagesCursor : std::nullopt;
    std::shared_ptr<ApiClient> api = api_;
    // The guard is tested first, before any member is read. The number alone is not enough: a
    // thread closed and opened again has the same one. If a load got generation 4, closing makes
    // it 5 and the new load 6, so the answer to 4 is dropped. The newer load then owns the loading
    // flag, so a stale one leaves it alone.
    const auto stale = [&] {
        return !guard || generation != threadGeneration_ || state().selectedPhone != phone;
    };
    try {
        auto request = api->getSMSMessages(phone, cursor, tasks().token());
        const Json answer = co_await request;
        if (stale()) {
            co_return;
        }
        const std::vector<SMSMessage> page = readPage(answer);
        const std::optional<QString> nextCursor = wire::optTextAt(answer, "next_cursor");
        // Read after the wait, so that messages sent or received during the load take part in the
        // merge.
        std::vector<SMSMessage> current = state().messages;
        // Sends made while another thread was open come back with their thread.
        if (auto it = held_.find(threadKey(phone)); it != held_.end()) {
            current.insert(current.end(), it->second.begin(), it->second.end());
            held_.erase(it);
        }
        MessagesState next = state();
        next.messages = mergedThread(page, loadMore, current);
        next.messagesCursor = nextCursor;
        // A missing cursor and an empty one both mean that this was the last page.
        next.hasMoreMessages = nextCursor && !nextCursor->isEmpty();
        next.isLoadingMessages = false;
        setState(std::move(next));
        devLog(QStringLiteral("Loaded messages"), kTag,
               {.payload = {{QStringLiteral("count"), int(page.size())}}});
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (stale()) {
            co_return;
        }
        devError(QStringLiteral("Error loading messages"), kTag, LogError::of(failure));
        MessagesState next = state();
        next.isLoadingMessages = false;
        next.messagesError = failure;
        setState(std::move(next));
    }
}

// Shows the message first, then submits it and settles the shown copy by the answer. The outcome
// is failed only when the service clearly refused; whatever leaves doubt is unknown, because the
// message may have gone out.
QCoro::Task<SMSSendOutcome> MessagesNotifier::sendMessage(QString to, QString body, QString from) {
    TaskScope::Guard guard = tasks().guard();
    const QString requestId = uuidV4();
    SMSMessage local;
    // The request id ties the local copy to later receipts. The prefix marks an id made here, and
    // replaceMessage relies on it to tell such ids from the service's own.
    local.messageId = QStringLiteral("temp_") + requestId;
    local.conversationPhone = to;
    local.direction = QStringLiteral("outbound");
    local.fromPhone = from;
    local.toPhone = to;
    local.body = body;
    local.status = QStringLiteral("sending");
    local.createdAt = Clock::instance().now();
    local.requestId = requestId;
    {
        MessagesState next = state();
        // A send for a thread that is not open waits with that thread's other sends.
        if (!next.selectedPhone || samePhone(next.selectedPhone, to)) {
            next.messages.push_back(local);
        } else {
            held_[threadKey(to)].push_back(local);
        }
        next.error = nullptr;
        setState(std::move(next));
    }
    devLog(QStringLiteral("Sending message"), kTag);
    std::shared_ptr<ApiClient> api = api_;
    SMSMessage result;
    std::exception_ptr failure;
    try {
        auto request = api->sendSMS(body, from, requestId, to, tasks().token());
        const Json answer = co_await request;
        if (!guard) {
            co_return SMSSendOutcome::unknown;
        }
        devLog(QStringLiteral("SMS submission response"), kTag,
               {.payload = {{QStringLiteral("messageId"),
                             wire::text(wire::find(answer, "message_id")).value_or(QString())}}});
        result = local.withReceipt(answer);
        replaceMessage(local.messageId, result);
        // The list is reloaded in a task of its own, so the caller gets the outcome without
        // waiting for it.
        tasks().start([this](TaskScope::Guard) { return loadConversations(); });
        co_return outcomeOf(result);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) {
        co_return SMSSendOutcome::unknown;
    }
    devError(QStringLiteral("Error sending message"), kTag, LogError::of(failure));
    // Doubt is the starting point: the branches below replace it only when the answer proves
    // something.
    result = local.withReceipt(Json{{"status", "unknown"}});
    try {
        std::rethrow_exception(failure);
    } catch (const http::HttpFailure& failed) {
        const int status = failed.statusCode();
        // These statuses count as a refusal by themselves, so a 422 marks the message failed,
        // while a 500 without a receipt leaves it unknown.
        static const std::set<int> refusals{400, 401, 402, 403, 404, 413, 422};
        const Json* body = failed.jsonObjectBody();
        // The receipt is tried before the status: a 402 that carries this request's own receipt is
        // settled by what the receipt says.
        if (const Json* own = ownReceiptBody(failed, requestId)) {
            result = safeReceipt(result, *own);
        } else if (status > 0 && refusals.count(status)) {
            result = local.withReceipt(Json{{"status", "failed"}});
        } else if (status > 0 && body &&
                   isDefinitivePreAdmissionRefusal(status, *body,
                                                   {PrepaidRefusalKind::insufficientCredits,
                                                    PrepaidRefusalKind::fundsReserved,
                                                    PrepaidRefusalKind::pricingUnavailable})) {
            result = local.withReceipt(Json{{"status", "failed"}});
        }
    } catch (...) {
        // No answer, a time-out or a receipt that broke a rule: not known.
    }
    replaceMessage(local.messageId, result);
    // The error is set only for a known failure; an unknown outcome shows on the message alone.
    if (result.isFailed()) {
        MessagesState next = state();
        next.error = failure;
        setState(std::move(next));
    }
    co_return outcomeOf(result);
}

// Asks the service what became of one send and folds the receipt into the shown and held copies.
// It needs a request id, and a second check of the same send returns while the first is running.
QCoro::Task<void> MessagesNotifier::checkMessageStatus(SMSMessage message) {
    if (!message.requestId || message.requestId->isEmpty() ||
        receiptChecksInFlight_.contains(*message.requestId)) {
        co_return;
    }
    const QString requestId = *message.requestId;
    receiptChecksInFlight_.insert(requestId);
    TaskScope::Guard guard = tasks().guard();
    std::shared_ptr<ApiClient> api = api_;
    std::optional<Json> receipt;
    try {
        auto request = api->getSMSRequestResult(requestId, tasks().token());
        Json answer = co_await request;
        // An answer that names another request is ignored, as if the check had failed.
        if (wire::text(wire::find(answer, "request_id")) == requestId) {
            receipt = std::move(answer);
        }
    } catch (const http::HttpFailure& failure) {
        if (const Json* own = ownReceiptBody(failure, requestId)) {
            receipt = *own;
        }
    } catch (...) {
        // A failed check changes nothing; the user may check again.
    }
    if (!guard) {
        co_return;
    }
    // Reached after success and failure alike, since every exception is caught above; otherwise
    // this send could not be checked again.
    receiptChecksInFlight_.remove(requestId);
    if (receipt) {
        replaceMessage(message.messageId, safeReceipt(message, *receipt));
    }
}

void MessagesNotifier::closeConversation() {
    // Makes the answer to a load still waiting stale, even if the same thread is opened again
    // before it comes.
    ++threadGeneration_;
    holdInFlight();
    MessagesState next = state();
    next.selectedPhone.reset();
    next.messagesCursor.reset();
    next.messagesError = nullptr;
    next.messages.clear();
    next.isLoadingMessages = false;
    next.hasMoreMessages = true;
    setState(std::move(next));
}

// Puts the conversation at the front with the current time and drops the older entry for the same
// number; the others keep their order.
void MessagesNotifier::upsertConversation(const QString& lastMessage, const QString& phone) {
    MessagesState next = state();
    std::vector<SMSConversation> list{SMSConversation{phone, lastMessage, Clock::instance().now(), 0}};
    list.reserve(next.conversations.size() + 1);
    for (const SMSConversation& c : next.conversations) {
        if (c.phone != phone) {
            list.push_back(c);
        }
    }
    next.conversations = std::move(list);
    setState(std::move(next));
}

// Adds to the open thread only, and only once per message id, so an event delivered twice shows
// one message.
void MessagesNotifier::addReceivedMessage(const SMSMessage& message) {
    if (state().selectedPhone != message.conversationPhone) {
        return;
    }
    const auto& thread = state().messages;
    if (std::any_of(thread.begin(), thread.end(),
                    [&message](const SMSMessage& m) { return m.messageId == message.messageId; })) {
        return;
    }
    MessagesState next = state();
    next.messages.push_back(message);
    setState(std::move(next));
}

// Puts the given message in place of every copy of the same send, in the open thread and in held_.
// Where there is no copy, nothing is added.
void MessagesNotifier::replaceMessage(const QString& messageId, const SMSMessage& message) {
    if (!mounted()) {
        return;
    }
    // The service's own event for this send may have come before its
    // receipt, as a copy under the receipt's message id: it is the same text.
    const auto matches = [&](const SMSMessage& entry) {
        return entry.messageId == messageId || (message.requestId && entry.requestId == message.requestId) ||
               (!message.messageId.isEmpty() && !message.messageId.startsWith(QLatin1String("temp_")) &&
                entry.messageId == message.messageId);
    };
    // Every copy of the send becomes one message, where the first stood.
    const auto merge = [&](std::vector<SMSMessage>& thread) {
        std::vector<SMSMessage> out;
        out.reserve(thread.size());
        std::optional<size_t> at;
        for (SMSMessage& entry : thread) {
            if (!matches(entry)) {
                out.push_back(std::move(entry));
            } else if (!at) {
                at = out.size();
                out.push_back(SMSMessage(message.preferKnownReceipt(entry)));
            } else {
                // The reference returned may be to out[*at] itself, so a full copy is made before
                // the assignment.
                out[*at] = SMSMessage(out[*at].preferKnownReceipt(entry));
            }
        }
        thread = std::move(out);
    };
    // Held copies are settled too, or a thread opened later would bring back the send in its old
    // state.
    for (auto& [phone, kept] : held_) {
        merge(kept);
    }
    MessagesState next = state();
    merge(next.messages);
    setState(std::move(next));
}

// Gives the message unchanged when the receipt cannot be applied. sendMessage calls it inside a
// catch block, where an exception would escape the catch (...) that follows and leave the message
// shown as sending.
SMSMessage MessagesNotifier::safeReceipt(const SMSMessage& message, const Json& receipt) {
    try {
        return message.withReceipt(receipt);
    } catch (const std::exception&) {
        return message;
    }
}

// Failure is tested first; a message that is neither failed, sent nor delivered is still open and
// counts as unknown.
SMSSendOutcome MessagesNotifier::outcomeOf(const SMSMessage& message) {
    if (message.isFailed()) {
        return SMSSendOutcome::failed;
    }
    if (message.isSent() || message.isDelivered()) {
        return SMSSendOutcome::sent;
    }
    return SMSSendOutcome::unknown;
}

// The first load of the conversations starts as soon as the notifier is created, so a screen need
// not ask for it.
const StateNotifierProvider<MessagesNotifier>
    messagesProvider(QStringLiteral("messagesProvider"), [](Ref& ref) {
        auto notifier = std::make_shared<MessagesNotifier>(ref.watch(apiClientProvider));
        notifier->tasks().start(
            [raw = notifier.get()](TaskScope::Guard) { return raw->loadConversations(); });
        return notifier;
    });

namespace {
// Must stay below messagesProvider: objects in one source file are initialised in the order they
// are written, and this one uses the provider.
const UserScopedRegistration messagesIsUserScoped(messagesProvider);
} // namespace

} // namespace velquin
