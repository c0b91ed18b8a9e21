#pragma once

// The text messages of the signed-in user: the conversation list, the open
// thread with its older pages, and every text sent from this device until
// the service has confirmed it. A send carries a fresh request id that is
// also its idempotency key; no send is ever repeated by this code.

#include "core/providers/provider_container.h"
#include "core/utils/json.h"
#include "features/phone/sms_models.h"

#include <QSet>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

class ApiClient;

enum class SMSSendOutcome { sent, failed, unknown };

struct MessagesState {
    std::vector<SMSConversation> conversations;
    bool isLoading = false;
    // Set only when a send ended "failed" through an error answer.
    std::exception_ptr error;
    std::exception_ptr conversationsError;
    std::exception_ptr messagesError;
    std::optional<QString> selectedPhone;
    // The open thread, oldest first, with this device's own sends.
    std::vector<SMSMessage> messages;
    std::optional<QString> messagesCursor;
    bool hasMoreMessages = true;
    bool isLoadingMessages = false;

    bool operator==(const MessagesState&) const = default;
};

// Whether a message must stay in a thread that a page does not hold: its
// send is not settled yet.
bool isInFlight(const SMSMessage& message);

// The new thread of a loaded page (newest first, as the service gives it):
// an older page goes before the current messages, which are matched
// by message id or request id and the better-known record kept, unmatched
// in-flight messages stay, then one per send, oldest first.
std::vector<SMSMessage> mergedThread(const std::vector<SMSMessage>& page, bool loadMore,
                                     const std::vector<SMSMessage>& current);

// The row an "sms_received" or "sms_sent" event stands for.
struct SmsEventRow {
    QString phone;
    QString text;
    std::optional<SMSMessage> message;
};
std::optional<SmsEventRow> smsEventRow(const Json& data);

class MessagesNotifier : public StateNotifier<MessagesState> {
public:
    explicit MessagesNotifier(std::shared_ptr<ApiClient> api);

    QCoro::Task<void> loadConversations();
    QCoro::Task<void> refresh();
    QCoro::Task<void> selectConversation(QString phone);
    QCoro::Task<void> loadMessages(QString phone, bool loadMore = false);
    QCoro::Task<SMSSendOutcome> sendMessage(QString to, QString body, QString from);
    QCoro::Task<void> checkMessageStatus(SMSMessage message);
    void closeConversation();
    void upsertConversation(const QString& lastMessage, const QString& phone);
    void addReceivedMessage(const SMSMessage& message);

    // Local sends of a thread that is not open, kept until it opens again.
    const std::map<QString, std::vector<SMSMessage>>& heldSends() const { return held_; }

private:
    void replaceMessage(const QString& messageId, const SMSMessage& message);
    static SMSMessage safeReceipt(const SMSMessage& message, const Json& receipt);
    static SMSSendOutcome outcomeOf(const SMSMessage& message);
    // Keeps the in-flight sends of the thread being left.
    void holdInFlight();
    void setMessages(MessagesState next);

    std::shared_ptr<ApiClient> api_;
    QSet<QString> receiptChecksInFlight_;
    quint64 threadGeneration_ = 0;
    // Unsettled local sends per conversation phone, by comparison digits.
    std::map<QString, std::vector<SMSMessage>> held_;
};

// Shared by the messages tab, the conversation screen and the recipient
// field; created with a conversation-list load under way.
extern const StateNotifierProvider<MessagesNotifier> messagesProvider;

} // namespace velquin
