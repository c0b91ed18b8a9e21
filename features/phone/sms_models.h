#pragma once

// Text-message records: one message, one conversation summary, the checks a
// send receipt must pass before it is folded into a message, and one row of
// the recipient picker. A changed message is a new record.

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace velquin {

struct SMSMessage {
    // "temp_" + request id while this client is still sending it.
    QString messageId;
    QString conversationPhone;
    // "outbound" for a message the user sent; anything else was received.
    QString direction;
    QString fromPhone;
    QString toPhone;
    QString body;
    // "sending", "sent", "delivered", "failed", "pending", "unknown",
    // "received"; any other text from a page is kept as it is.
    QString status;
    QDateTime createdAt;
    // Also the send's idempotency key.
    std::optional<QString> requestId;
    std::optional<QString> reservationId;
    std::optional<qint64> reservedCredits;
    std::optional<qint64> maximumChargeCredits;
    // Only together with billing status "settled".
    std::optional<qint64> creditsCharged;
    std::optional<QString> billingStatus;

    bool operator==(const SMSMessage&) const = default;

    // One message of a thread page; a wrong kind of text fails the read.
    static SMSMessage fromJson(const Json& row);

    bool isSending() const { return status == QLatin1String("sending"); }
    bool isSent() const { return status == QLatin1String("sent"); }
    bool isDelivered() const { return status == QLatin1String("delivered"); }
    bool isFailed() const { return status == QLatin1String("failed"); }
    bool isUnconfirmed() const {
        return status == QLatin1String("unknown") || status == QLatin1String("pending");
    }
    bool isOutbound() const { return direction == QLatin1String("outbound"); }
    // Billing settled with a known charge: nothing can change it any more.
    bool isFinal() const;
    bool canCheckReceipt() const;

    // The message with a receipt applied; FormatException naming the rule a
    // receipt breaks, and then nothing is applied.
    SMSMessage withReceipt(const Json& receipt) const;
    // Of two records of one send, the one whose state is better known.
    const SMSMessage& preferKnownReceipt(const SMSMessage& other) const;

    // The comparison form of a number: digits only, a ten-digit national
    // number with "1" in front.
    static QString phoneDigits(const QString& phone);
};

struct SMSConversation {
    QString phone;
    QString lastMessage;
    QDateTime lastMessageAt;
    int unreadCount = 0;

    bool operator==(const SMSConversation&) const = default;

    static SMSConversation fromJson(const Json& row);
};

enum class RecipientMatchType { phone, name, directNumber, recent };

struct RecipientSuggestion {
    QString name;
    QString phone;
    // The number handed on when the row is chosen.
    QString displayPhone;
    // A contact's numbers as entered; empty for rows not from the contact book.
    QStringList phones;
    std::optional<QString> contactId;
    RecipientMatchType matchType = RecipientMatchType::recent;
    std::optional<QString> subtitle;

    bool operator==(const RecipientSuggestion&) const = default;
};

} // namespace velquin
