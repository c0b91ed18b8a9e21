/*
 * Builds text messages and conversation summaries from JSON rows, then folds later delivery and
 * billing receipts into a message. A message starts in fromJson; withReceipt checks a receipt
 * against it and gives back an updated copy, and preferKnownReceipt picks between two records of
 * the same message. Both lean on isFinal, which holds once billing is settled with a known charge.
 * Refused receipts throw FormatException, while an unreadable timestamp throws JsonTypeError.
 */
#include "features/phone/sms_models.h"

#include "core/utils/clock.h"
#include "core/utils/format_exception.h"

#include <algorithm>

namespace velquin {

namespace {

const QString kSettled = QStringLiteral("settled");
const QString kTempPrefix = QStringLiteral("temp_");

QString textOr(const Json& row, const char* key) {
    return wire::optTextAt(row, key).value_or(QString());
}

// A present date-time must be ISO-8601 text; absent, the local clock.
QDateTime createdAtOf(const Json& row, const char* key) {
    if (!wire::optTextAt(row, key)) {
        return Clock::instance().now();
    }
    // Text is known to exist here, so an empty result means it could not be parsed, not that it
    // was missing.
    std::optional<QDateTime> parsed = wire::dateTimeAt(row, key);
    if (!parsed) {
        throw JsonTypeError(std::string("sms: unreadable ") + key);
    }
    return *parsed;
}

// Callers that must reject a bad amount pair this with present(), since an empty result alone does
// not tell a missing key from an unusable value.
std::optional<qint64> credits(const Json& row, const char* key) {
    return wire::integerAt(row, key, 0, wire::kMaxInteger);
}

// JSON null counts as absent, so a null receipt field is not refused as malformed.
bool present(const Json& receipt, const char* key) {
    const Json* v = wire::find(receipt, key);
    return v && !v->is_null();
}

[[noreturn]] void refuse(const QString& message) {
    throw FormatException(message);
}

// "pending" and "unknown" are left out on purpose of the comparison: withReceipt accepts them but
// does not let them replace one of these three.
bool isKnownStatus(const QString& status) {
    return status == QLatin1String("sent") || status == QLatin1String("delivered") ||
           status == QLatin1String("failed");
}

} // namespace

SMSMessage SMSMessage::fromJson(const Json& row) {
    wire::requireObject(row, "sms message");
    SMSMessage m;
    m.messageId = textOr(row, "message_id");
    m.conversationPhone = textOr(row, "conversation_phone");
    m.direction = textOr(row, "direction");
    m.fromPhone = textOr(row, "from_phone");
    m.toPhone = textOr(row, "to_phone");
    m.body = textOr(row, "body");
    m.status = textOr(row, "status");
    m.requestId = wire::optTextAt(row, "request_id");
    m.reservationId = wire::optTextAt(row, "reservation_id");
    m.billingStatus = wire::optTextAt(row, "billing_status");
    (void)wire::optTextAt(row, "code");
    m.reservedCredits = credits(row, "reserved_credits");
    m.maximumChargeCredits = credits(row, "maximum_charge_credits");
    // A charge on an unsettled row is ignored. An empty billingStatus compares unequal to the
    // text, so it needs no separate check.
    if (m.billingStatus == kSettled) {
        m.creditsCharged = credits(row, "credits_charged");
    }
    m.createdAt = createdAtOf(row, "created_at");
    return m;
}

bool SMSMessage::isFinal() const {
    // A charge of 0 still counts as final; settled without an amount does not, and canCheckReceipt
    // lets such a message be looked up again.
    return billingStatus == kSettled && creditsCharged.has_value();
}

bool SMSMessage::canCheckReceipt() const {
    if (!requestId || requestId->isEmpty()) {
        return false;
    }
    return isUnconfirmed() || billingStatus == QLatin1String("pending") ||
           (billingStatus == kSettled && !creditsCharged);
}

// Reduces a number to ASCII digits so that formatting does not affect comparison. Ten digits gain
// a leading 1: "(202) 555-0143" and "+1 202 555 0143" both give 12025550143.
QString SMSMessage::phoneDigits(const QString& phone) {
    QString digits;
    digits.reserve(phone.size() + 1);
    for (QChar c : phone) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
        }
    }
    if (digits.size() == 10) {
        digits.prepend(QLatin1Char('1'));
    }
    return digits;
}

// Every refusal comes before the copy is made, and this message is never modified, so a throw
// leaves the caller's record as it was.
SMSMessage SMSMessage::withReceipt(const Json& receipt) const {
    if (!receipt.is_object()) {
        refuse(QStringLiteral("Invalid SMS receipt"));
    }
    const auto textOf = [&receipt](const char* key) { return wire::text(wire::find(receipt, key)); };
    if (present(receipt, "request_id") && textOf("request_id") != requestId) {
        refuse(QStringLiteral("SMS receipt request mismatch"));
    }
    for (const char* key :
         {"message_id", "reservation_id", "request_id", "from", "to", "billing_status", "code"}) {
        if (present(receipt, key) && !textOf(key)) {
            refuse(QStringLiteral("Invalid SMS receipt ") + QLatin1String(key));
        }
    }
    for (const char* key : {"reserved_credits", "maximum_charge_credits", "credits_charged"}) {
        if (present(receipt, key) && !credits(receipt, key)) {
            refuse(QStringLiteral("Invalid SMS receipt ") + QLatin1String(key));
        }
    }
    const std::optional<QString> receiptId = textOf("message_id");
    const std::optional<QString> receiptReservation = textOf("reservation_id");
    const std::optional<QString> receiptTo = textOf("to");
    // A temporary id may be replaced by the receipt's id; any other id must match it exactly.
    const bool temporary = messageId.startsWith(kTempPrefix);
    if (receiptId && receiptId->isEmpty()) {
        refuse(QStringLiteral("SMS receipt identity mismatch"));
    }
    if (receiptId && !temporary && *receiptId != messageId) {
        refuse(QStringLiteral("SMS receipt identity mismatch"));
    }
    if (receiptReservation && reservationId && *receiptReservation != *reservationId) {
        refuse(QStringLiteral("SMS receipt identity mismatch"));
    }
    if (receiptTo && phoneDigits(*receiptTo) != phoneDigits(toPhone)) {
        refuse(QStringLiteral("SMS receipt identity mismatch"));
    }
    // A request_id that is present was matched above, so this catches a receipt that names a
    // reservation but omits the id this message holds.
    if (receiptReservation && textOf("request_id") != requestId) {
        refuse(QStringLiteral("Funded SMS receipt missing request identity"));
    }
    const QString receiptStatus = textOf("status").value_or(QString());
    // Without this, an accepted message would keep its temporary id.
    if ((receiptStatus == QLatin1String("sent") || receiptStatus == QLatin1String("delivered")) &&
        temporary && !receiptId) {
        refuse(QStringLiteral("SMS acceptance missing message identity"));
    }

    QString nextStatus = QStringLiteral("unknown");
    if (isKnownStatus(receiptStatus) || receiptStatus == QLatin1String("unknown") ||
        receiptStatus == QLatin1String("pending")) {
        nextStatus = receiptStatus;
    }
    const std::optional<QString> nextBilling =
        textOf("billing_status") ? textOf("billing_status") : billingStatus;
    const std::optional<qint64> receiptReserved = credits(receipt, "reserved_credits");
    const std::optional<qint64> nextReserved = receiptReserved ? receiptReserved : reservedCredits;
    const std::optional<qint64> receiptLimit = credits(receipt, "maximum_charge_credits");
    const std::optional<qint64> nextLimit = receiptLimit ? receiptLimit : maximumChargeCredits;
    // A limit can be filled in once but not changed afterwards, whereas the reserved amount may be
    // replaced.
    if (maximumChargeCredits && nextLimit != maximumChargeCredits) {
        refuse(QStringLiteral("Conflicting SMS charge limit"));
    }
    std::optional<qint64> nextCharge;
    if (nextBilling == kSettled) {
        const std::optional<qint64> receiptCharge = credits(receipt, "credits_charged");
        nextCharge = receiptCharge ? receiptCharge : creditsCharged;
    }
    // The limit takes precedence over the reservation. With 5 reserved and a limit of 8, a charge
    // of 7 passes; with no limit it is refused. A charge equal to the ceiling passes.
    const std::optional<qint64> ceiling = nextLimit ? nextLimit : nextReserved;
    if (nextCharge && ceiling && *ceiling < *nextCharge) {
        refuse(QStringLiteral("SMS charge exceeds authorization"));
    }
    // A final message ignores unsettled receipts and accepts an identical repeat; a settled
    // receipt with another charge or status throws.
    if (isFinal()) {
        if (nextBilling != kSettled) {
            return *this;
        }
        if (nextCharge == creditsCharged && nextStatus == status) {
            return *this;
        }
        refuse(QStringLiteral("Conflicting final SMS receipt"));
    }
    // A late "pending" cannot undo "sent", but one known status may replace another.
    if (isKnownStatus(status) && !isKnownStatus(nextStatus)) {
        nextStatus = status;
    }

    SMSMessage next = *this;
    if (receiptId) {
        next.messageId = *receiptId;
    }
    if (const std::optional<QString> from = textOf("from")) {
        next.fromPhone = *from;
    }
    next.status = nextStatus;
    if (receiptReservation) {
        next.reservationId = receiptReservation;
    }
    next.reservedCredits = nextReserved;
    next.maximumChargeCredits = nextLimit;
    next.creditsCharged = nextCharge;
    next.billingStatus = nextBilling;
    return next;
}

const SMSMessage& SMSMessage::preferKnownReceipt(const SMSMessage& other) const {
    // Two missing request ids would compare equal, hence the check that one exists.
    if (messageId != other.messageId && (!requestId || requestId != other.requestId)) {
        return *this;
    }
    // Returns a reference to one of the two messages, so both must outlive its use.
    if (other.isFinal()) {
        return other;
    }
    if (!isSending() && !isUnconfirmed()) {
        return *this;
    }
    if (isKnownStatus(other.status)) {
        return other;
    }
    return *this;
}

SMSConversation SMSConversation::fromJson(const Json& row) {
    wire::requireObject(row, "sms conversation");
    SMSConversation c;
    c.phone = textOr(row, "phone");
    c.lastMessage = textOr(row, "last_message");
    c.lastMessageAt = createdAtOf(row, "last_message_at");
    // Clamping in 64 bits first keeps the narrowing to int in range: -3 becomes 0, and huge counts
    // stop at 1073741824.
    c.unreadCount = int(std::clamp<qint64>(wire::optIntegerAt(row, "unread_count").value_or(0), 0, 1 << 30));
    (void)wire::optTextAt(row, "direction");
    return c;
}

} // namespace velquin
