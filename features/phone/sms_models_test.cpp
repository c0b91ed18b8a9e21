/*
 * Pins down how a message record is read from JSON, how a receipt is folded into it or refused,
 * and which of two records of one send is kept. Receipt cases start from localSend(), and with()
 * hands back a changed copy, so a case spells out only what differs. Refusals are compared as
 * exact text through refusalOf(), so rewording an exception in the model breaks the table here.
 * Reads that fall back to the current time run under a manual clock.
 */
#include "features/phone/sms_models.h"

#include "core/utils/clock.h"
#include "core/utils/format_exception.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// A message still being sent, under the temporary id for request r1. It has no reservation, limit,
// billing status or charge, so a case has to bring those in itself. The recipient has ten digits
// and no country code, which the phone cases rely on.
SMSMessage localSend() {
    SMSMessage m;
    m.messageId = QStringLiteral("temp_r1");
    m.conversationPhone = QStringLiteral("5550100123");
    m.direction = QStringLiteral("outbound");
    m.fromPhone = QStringLiteral("+15550100999");
    m.toPhone = QStringLiteral("5550100123");
    m.body = QStringLiteral("Hi");
    m.status = QStringLiteral("sending");
    m.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    m.requestId = QStringLiteral("r1");
    return m;
}

// Takes the message by value, so the caller's record stays as it was and one base, such as
// accepted, can serve several variants.
SMSMessage with(SMSMessage m, const std::function<void(SMSMessage&)>& change) {
    change(m);
    return m;
}

// Turns only a FormatException into text; another exception escapes and fails the test. A null
// string means the receipt was applied, and the resulting message is dropped because only the
// refusal counts here.
QString refusalOf(const SMSMessage& m, const Json& receipt) {
    try {
        (void)m.withReceipt(receipt);
    } catch (const FormatException& e) {
        return e.message();
    }
    return QString();
}

TEST(SMSMessageTest, PageRowsKeepOddValuesAndRefuseWrongKinds) {
    // Installed before the first read, because a row without created_at takes its time from this
    // clock. A running clock could move on between the read and the comparison.
    ManualClock clock;
    ScopedClockOverride use(clock);
    const SMSMessage m = SMSMessage::fromJson(Json{{"message_id", "m1"},
                                                   {"status", "queued_at_carrier"},
                                                   {"request_id", "r1"},
                                                   {"reserved_credits", -1},
                                                   {"maximum_charge_credits", 2.5},
                                                   {"credits_charged", 1},
                                                   {"billing_status", "pending"},
                                                   {"created_at", "2026-03-01T09:00:00Z"}});
    EXPECT_EQ(m.status, QStringLiteral("queued_at_carrier")) << "another status is kept";
    EXPECT_FALSE(m.isSent() || m.isDelivered() || m.isFailed() || m.isUnconfirmed() || m.isSending());
    EXPECT_FALSE(m.reservedCredits) << "a negative number is dropped";
    EXPECT_FALSE(m.maximumChargeCredits) << "a real is dropped";
    EXPECT_FALSE(m.creditsCharged) << "a charge counts only once settled";
    EXPECT_EQ(m.createdAt, QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    EXPECT_EQ(SMSMessage::fromJson(Json::object()).createdAt, clock.now());
    EXPECT_EQ(
        SMSMessage::fromJson(Json{{"billing_status", "settled"}, {"credits_charged", 3}}).creditsCharged, 3);

    // Each row has a single bad field, so nothing else in it can cause the throw. The code field
    // is checked although the record does not store it, and a created_at that is present but
    // unreadable is refused while a missing one is not.
    for (const Json& bad :
         {Json{{"body", 5}}, Json{{"status", Json::array()}}, Json{{"request_id", 1}}, Json{{"code", true}},
          Json{{"created_at", "yesterday"}}, Json{{"created_at", 17}}}) {
        EXPECT_ANY_THROW(SMSMessage::fromJson(bad)) << bad.dump();
    }
    EXPECT_ANY_THROW(SMSConversation::fromJson(Json{{"direction", 1}}));
    const SMSConversation c = SMSConversation::fromJson(Json{{"phone", "+1555"}, {"unread_count", 2}});
    EXPECT_EQ(c.unreadCount, 2);
    EXPECT_EQ(c.lastMessageAt, clock.now());
}

TEST(SMSMessageTest, DerivedFlagsAndPhoneDigits) {
    // The direction is still outbound here. Only the missing request id makes the answer false:
    // the next check has the same status with the id kept and expects true.
    const SMSMessage received = with(localSend(), [](SMSMessage& m) {
        m.requestId.reset();
        m.status = QStringLiteral("unknown");
    });
    EXPECT_FALSE(received.canCheckReceipt()) << "nothing to ask without a request id";
    EXPECT_TRUE(
        with(localSend(), [](SMSMessage& m) { m.status = QStringLiteral("unknown"); }).canCheckReceipt());
    EXPECT_TRUE(with(localSend(),
                     [](SMSMessage& m) {
                         m.status = QStringLiteral("sent");
                         m.billingStatus = QStringLiteral("settled");
                     })
                    .canCheckReceipt())
        << "settled without a charge still owes its charge";
    EXPECT_FALSE(with(localSend(), [](SMSMessage& m) {
                     m.status = QStringLiteral("sent");
                     m.billingStatus = QStringLiteral("settled");
                     m.creditsCharged = 1;
                 }).canCheckReceipt());
    EXPECT_EQ(SMSMessage::phoneDigits(QStringLiteral("+1 (555) 010-0123")), QStringLiteral("15550100123"));
    EXPECT_EQ(SMSMessage::phoneDigits(QStringLiteral("555 010 0123")), QStringLiteral("15550100123"));
    // +44 5550100123 has twelve digits and stays 445550100123, while the ten-digit form becomes
    // 15550100123. Comparing just the last ten digits would take them for one number.
    EXPECT_NE(SMSMessage::phoneDigits(QStringLiteral("+44 5550100123")),
              SMSMessage::phoneDigits(QStringLiteral("5550100123")));
}

// A receipt is refused with the first rule it breaks, so the order of the checks is part of what
// is tested. One with code 1 and reserved_credits -1 breaks two rules and must name code.
TEST(SMSMessageTest, ReceiptRulesInOrder) {
    const SMSMessage sending = localSend();
    const SMSMessage accepted = with(localSend(), [](SMSMessage& m) {
        m.messageId = QStringLiteral("m1");
        m.status = QStringLiteral("sent");
    });
    // With a limit of 5, a settled charge of 5 is applied and one of 6 is refused. A receipt
    // naming a limit of 6 is refused too, since it contradicts the one already known.
    const SMSMessage limited = with(accepted, [](SMSMessage& m) { m.maximumChargeCredits = 5; });
    const SMSMessage final = with(accepted, [](SMSMessage& m) {
        m.status = QStringLiteral("delivered");
        m.billingStatus = QStringLiteral("settled");
        m.creditsCharged = 2;
    });
    // The reserved credits cap a charge as well: with 1 reserved and no other limit, a charge of 2
    // is refused. With neither figure known, a charge of 6 goes through. The row with another
    // reservation also sends its request id, because a reservation id without one falls under a
    // different rule.
    const struct {
        const char* name;
        SMSMessage message;
        Json receipt;
        const char* refusal;
    } cases[] = {
        {"another request", sending, {{"request_id", "r2"}}, "SMS receipt request mismatch"},
        {"a request id for a message without one",
         with(sending, [](SMSMessage& m) { m.requestId.reset(); }),
         {{"request_id", "r1"}},
         "SMS receipt request mismatch"},
        {"number for a text", sending, {{"message_id", 7}}, "Invalid SMS receipt message_id"},
        {"text before number in key order",
         sending,
         {{"code", 1}, {"reserved_credits", -1}},
         "Invalid SMS receipt code"},
        {"negative credits", sending, {{"reserved_credits", -1}}, "Invalid SMS receipt reserved_credits"},
        {"real charge", sending, {{"credits_charged", 1.5}}, "Invalid SMS receipt credits_charged"},
        {"empty message id on a temp message",
         sending,
         {{"message_id", ""}},
         "SMS receipt identity mismatch"},
        {"another service id", accepted, {{"message_id", "m2"}}, "SMS receipt identity mismatch"},
        {"another reservation",
         with(sending, [](SMSMessage& m) { m.reservationId = QStringLiteral("res1"); }),
         {{"request_id", "r1"}, {"reservation_id", "res2"}},
         "SMS receipt identity mismatch"},
        {"another country with the same ten digits",
         sending,
         {{"to", "+44 5550100123"}},
         "SMS receipt identity mismatch"},
        {"a funded receipt without its request",
         sending,
         {{"reservation_id", "res1"}},
         "Funded SMS receipt missing request identity"},
        {"accepted without a message id",
         sending,
         {{"status", "sent"}},
         "SMS acceptance missing message identity"},
        {"another charge limit", limited, {{"maximum_charge_credits", 6}}, "Conflicting SMS charge limit"},
        {"a charge above the limit",
         limited,
         {{"billing_status", "settled"}, {"credits_charged", 6}},
         "SMS charge exceeds authorization"},
        {"a charge above the reserved credits",
         with(sending, [](SMSMessage& m) { m.reservedCredits = 1; }),
         {{"billing_status", "settled"}, {"credits_charged", 2}, {"status", "pending"}},
         "SMS charge exceeds authorization"},
        {"another final charge",
         final,
         {{"billing_status", "settled"}, {"credits_charged", 3}, {"status", "delivered"}},
         "Conflicting final SMS receipt"},
        {"accepted, national number written with +1",
         sending,
         {{"message_id", "m1"}, {"status", "sent"}, {"to", "+1 (555) 010-0123"}},
         ""},
        {"a plain status on a service id", accepted, {{"status", "sent"}}, ""},
        {"a charge without any limit", accepted, {{"billing_status", "settled"}, {"credits_charged", 6}}, ""},
        {"a charge within the limit", limited, {{"billing_status", "settled"}, {"credits_charged", 5}}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusalOf(c.message, c.receipt), QString::fromUtf8(c.refusal)) << c.name;
    }
}

TEST(SMSMessageTest, ReceiptResults) {
    const SMSMessage sending = localSend();
    const SMSMessage sent = with(localSend(), [](SMSMessage& m) {
        m.messageId = QStringLiteral("m1");
        m.status = QStringLiteral("sent");
    });
    EXPECT_EQ(sending.withReceipt({{"status", "unknown"}}).status, QStringLiteral("unknown"));
    EXPECT_EQ(sent.withReceipt({{"status", "unknown"}}).status, QStringLiteral("sent")) << "never taken back";
    EXPECT_EQ(sent.withReceipt({{"status", "pending"}}).status, QStringLiteral("sent"));
    // A receipt is stricter than a thread page: it does not pass on the word queued, so the
    // sending message becomes unknown. A receipt without a status ends the same way.
    EXPECT_EQ(sending.withReceipt({{"status", "queued"}}).status, QStringLiteral("unknown"));
    EXPECT_EQ(sending.withReceipt(Json::object()).status, QStringLiteral("unknown"));

    // A full receipt shows which fields move over. Its from number ends in 998 and replaces the
    // message's 999, while the charge of 2 is dropped because the bill is still pending.
    const SMSMessage accepted = sending.withReceipt({{"message_id", "m1"},
                                                     {"request_id", "r1"},
                                                     {"reservation_id", "res1"},
                                                     {"from", "+15550100998"},
                                                     {"status", "delivered"},
                                                     {"reserved_credits", 3},
                                                     {"maximum_charge_credits", 4},
                                                     {"billing_status", "pending"},
                                                     {"credits_charged", 2}});
    EXPECT_EQ(accepted.messageId, QStringLiteral("m1"));
    EXPECT_EQ(accepted.fromPhone, QStringLiteral("+15550100998"));
    EXPECT_EQ(accepted.toPhone, sending.toPhone) << "the recipient stays the message's own";
    EXPECT_EQ(accepted.requestId, sending.requestId);
    EXPECT_EQ(accepted.reservationId, QStringLiteral("res1"));
    EXPECT_EQ(accepted.reservedCredits, 3);
    EXPECT_EQ(accepted.maximumChargeCredits, 4);
    EXPECT_FALSE(accepted.creditsCharged) << "a pending bill has no charge yet";
    EXPECT_TRUE(accepted.canCheckReceipt());

    const SMSMessage final = accepted.withReceipt({{"billing_status", "settled"},
                                                   {"credits_charged", 2},
                                                   {"status", "delivered"},
                                                   {"request_id", "r1"}});
    EXPECT_EQ(final.creditsCharged, 2);
    // Whole records are compared, so a change to any field, such as the time or an id, would show.
    EXPECT_EQ(
        final.withReceipt({{"billing_status", "settled"}, {"credits_charged", 2}, {"status", "delivered"}}),
        final)
        << "a repeated final receipt changes nothing";
    EXPECT_EQ(final.withReceipt({{"billing_status", "pending"}, {"status", "unknown"}}), final);
}

TEST(SMSMessageTest, PreferKnownReceipt) {
    const SMSMessage sending = localSend();
    // Keeps request id r1 from localSend(), which makes these the same send as the local record
    // even though the message ids m1 and temp_r1 differ.
    const auto page = [](const char* id, const char* status) {
        return with(localSend(), [&](SMSMessage& m) {
            m.messageId = QString::fromUtf8(id);
            m.status = QString::fromUtf8(status);
        });
    };
    const SMSMessage delivered = page("m1", "delivered");
    const SMSMessage pending = page("m1", "pending");
    const SMSMessage sentPage = page("m1", "sent");
    // Only sent, not delivered, so its win over the delivered record has to come from the settled
    // charge.
    const SMSMessage settled = with(page("m1", "sent"), [](SMSMessage& m) {
        m.billingStatus = QStringLiteral("settled");
        m.creditsCharged = 1;
    });
    // Better known than the sending record, but request id r9 marks another send, so it must not
    // be chosen.
    const SMSMessage otherSend =
        with(page("m9", "delivered"), [](SMSMessage& m) { m.requestId = QStringLiteral("r9"); });
    const struct {
        const char* name;
        SMSMessage self;
        SMSMessage other;
        bool expectOther;
    } cases[] = {
        {"page pending, local delivered", pending, delivered, true},
        {"page sent, local sending", sentPage, sending, false},
        {"a final record wins", delivered, settled, true},
        {"known beats unknown", sending, delivered, true},
        {"neither known", pending, sending, false},
        {"different sends", sending, otherSend, false},
    };
    for (const auto& c : cases) {
        const SMSMessage& chosen = c.self.preferKnownReceipt(c.other);
        // The method returns a reference to one of the two records, so the address tells which was
        // chosen whatever their contents. Both live in the table, which outlasts the reference.
        EXPECT_EQ(&chosen == &c.other, c.expectOther) << c.name;
    }
}

} // namespace
} // namespace velquin
