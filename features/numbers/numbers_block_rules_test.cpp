/*
 * Checks the rules of the numbers block, the add-number sheet and the release dialogs without
 * creating a widget. The JSON builders give a baseline number or schedule; the tests change a few
 * fields and parse the result with fromJson, so the model parsing takes part in what is checked.
 * Tests with many cases loop over a table and stream the row's name or typed input into the
 * failure, and EXPECT lets the remaining rows run. The status texts are compared in English,
 * obtained with a null widget context.
 */
#include "features/numbers/numbers_block_rules.h"

#include "features/numbers/add_number_sheet.h"
#include "features/numbers/number_release_dialogs.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Carries no is_purchased_did, purchase_id or phone_e164, and the expected actions treat such a
// number as personal. The default outbound status is neither "verified" nor "pending", so it
// yields the verify action.
Json personal(const std::string& number, const std::string& outbound = "none") {
    return {{"label", "Mobile"}, {"number", number}, {"status", "verified"}, {"outbound_status", outbound}};
}

// The outbound status is already "verified", which keeps verify and enterCode out of every rented
// row. prepaid_caller_eligible is left out, and the retained rows expect its absence to count as
// eligible.
Json rented(const std::string& phone, const std::string& purchaseId) {
    return {{"label", "Office"},
            {"number", phone},
            {"phone_e164", phone},
            {"status", "verified"},
            {"outbound_status", "verified"},
            {"is_purchased_did", true},
            {"purchase_id", purchaseId}};
}

// Callers pass the same phone and purchase id as the number or target the schedule belongs to. The
// generation is added only to a scheduled one.
Json schedule(const std::string& phone, const std::string& purchaseId, bool scheduled, bool canKeep) {
    Json s = {{"purchase_id", purchaseId},
              {"phone_e164", phone},
              {"status", scheduled ? "scheduled" : "available"},
              {"can_keep", canKeep},
              {"preview_version", "v1"},
              {"release_at", "2026-03-01T00:00:00Z"},
              {"slot_reusable_at", "2026-03-31T00:00:00Z"}};
    if (scheduled) {
        s["generation"] = "g1";
    }
    return s;
}

ProfileRegisteredNumber numberOf(const Json& json) {
    return ProfileRegisteredNumber::fromJson(json);
}

TEST(NumbersBlockRulesTest, RowActionsFollowKindAndState) {
    const std::string phone = "+15550100";
    Json releasing = rented(phone, "p1");
    releasing["status"] = "releasing";
    Json preview = rented(phone, "p1");
    preview["release_schedule"] = schedule(phone, "p1", false, false);
    Json scheduledKeep = rented(phone, "p1");
    scheduledKeep["release_schedule"] = schedule(phone, "p1", true, true);
    Json scheduledFixed = rented(phone, "p1");
    scheduledFixed["release_schedule"] = schedule(phone, "p1", true, false);
    Json retained = rented(phone, "p1");
    retained["rental_retention"] = {{"state", "reserved"}, {"can_restore", true}, {"generation", "g2"}};
    Json retainedBlocked = retained;
    retainedBlocked["prepaid_caller_eligible"] = false;
    // Every other condition of restore still holds, so the missing button in this row comes from
    // validNumberPurchaseId rejecting the id.
    Json retainedBadId = retained;
    retainedBadId["purchase_id"] = "bad id";
    // Retention alone would allow restore, but the scheduled release blocks it, and can_keep false
    // holds back keepScheduled as well. Only the receptionist line is left.
    Json retainedScheduled = retained;
    retainedScheduled["release_schedule"] = schedule(phone, "p1", true, false);
    // The state alone closes callerIdLineAllowed, which takes the receptionist line away although
    // the status is "verified".
    Json awaiting = rented(phone, "p1");
    awaiting["rental_retention"] = {{"state", "awaiting_activation"}, {"generation", "g2"}};
    // A status of "pending" closes callerIdLineAllowed, while remove depends only on the number
    // not being rented and so remains.
    Json pendingNumber = personal("+15550101", "verified");
    pendingNumber["status"] = "pending";

    struct Row {
        const char* name;
        Json number;
        // Flags not named in a row stay false, and the comparison covers every flag, so a row also
        // fails when an action appears that it does not list.
        NumberRowActions actions;
    };
    const Row rows[] = {
        {"personal, not verified for caller id", personal("+15550101"), {.remove = true, .verify = true}},
        {"personal, code pending", personal("+15550101", "pending"), {.remove = true, .enterCode = true}},
        {"personal, caller id verified", personal("+15550101", "verified"), {.remove = true}},
        {"personal, number still pending", pendingNumber, {.remove = true}},
        {"rented, plain", rented(phone, "p1"), {.receptionist = true}},
        {"rented, releasing", releasing, {.checkStatus = true}},
        {"rented, release possible", preview, {.scheduleRelease = true, .receptionist = true}},
        {"rented, scheduled and keepable", scheduledKeep, {.keepScheduled = true, .receptionist = true}},
        {"rented, scheduled for good", scheduledFixed, {.receptionist = true}},
        {"retained, keep", retained, {.restore = true, .restoreSaysKeep = true, .receptionist = true}},
        // Not usable as caller id: no caller-id line and no receptionist.
        {"retained, restore", retainedBlocked, {.restore = true}},
        {"retained, bad purchase id", retainedBadId, {.receptionist = true}},
        {"retained with a scheduled release", retainedScheduled, {.receptionist = true}},
        {"awaiting activation", awaiting, {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(numberRowActions(numberOf(row.number)), row.actions) << row.name;
    }
}

TEST(NumbersBlockRulesTest, StatusLine) {
    struct Row {
        const char* name;
        Json answer;
        QString text;
    };
    // A limit left out of the answer is expected to act as zero and add no part. An outbound limit
    // of 2 with one personal number leaves 1, which takes the singular text. In the last row 1 - 1
    // = 0 gives the limit text, and a did_limit of 1 with no rented number adds the rental part
    // after it.
    const Row rows[] = {
        {"nothing on the plan",
         {{"outbound_limit", 0}, {"did_limit", 0}},
         QStringLiteral("Upgrade your plan to add more numbers.")},
        {"one more of two",
         {{"outbound_limit", 2}, {"registered_numbers", {personal("+15550101")}}},
         QStringLiteral("You can add 1 more number")},
        {"three free", {{"outbound_limit", 3}}, QStringLiteral("You can add 3 more numbers")},
        {"limit reached",
         {{"outbound_limit", 1}, {"registered_numbers", {personal("+15550101")}}},
         QStringLiteral("Number limit reached")},
        {"limit reached and a rental slot",
         {{"outbound_limit", 1}, {"did_limit", 1}, {"registered_numbers", {personal("+15550101")}}},
         QStringLiteral("Number limit reached · You can get 1 more Velquin number")},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(numbersStatusText(nullptr, RegisteredNumbersData::fromJson(row.answer)), row.text)
            << row.name;
    }
}

TEST(NumbersBlockRulesTest, PurchaseIdListsItsNumberFirst) {
    // The id "c" sits at index 2, so moving it to the front is visible, and the personal numbers
    // in between show that the rest keep their order.
    const RegisteredNumbersData data =
        RegisteredNumbersData::fromJson({{"registered_numbers",
                                          {rented("+15550100", "a"), personal("+15550101"),
                                           rented("+15550102", "c"), personal("+15550103")}}});
    // Joining the numbers into one string lets a single comparison check order, count and
    // duplicates.
    const auto order = [](const std::vector<ProfileRegisteredNumber>& numbers) {
        QStringList out;
        for (const auto& n : numbers) {
            out << n.number;
        }
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(order(numbersInOrder(data, QStringLiteral("c"))),
              QStringLiteral("+15550102,+15550100,+15550101,+15550103"));
    EXPECT_EQ(order(numbersInOrder(data, std::nullopt)),
              QStringLiteral("+15550100,+15550101,+15550102,+15550103"));
    EXPECT_FALSE(purchaseIdMissing(data, QStringLiteral("c")));
    EXPECT_TRUE(purchaseIdMissing(data, QStringLiteral("gone")));
    // Asking for no id is different from asking for one that is not found, so nothing is reported
    // missing.
    EXPECT_FALSE(purchaseIdMissing(data, std::nullopt));
    // An unknown id still returns the whole list in its given order; only purchaseIdMissing tells
    // the two cases apart.
    EXPECT_EQ(order(numbersInOrder(data, QStringLiteral("gone"))),
              QStringLiteral("+15550100,+15550101,+15550102,+15550103"));
}

TEST(NumbersBlockRulesTest, RentTileNeedsASlotAndProvisioning) {
    // There are no registered numbers here, so did_limit itself is the count of free slots.
    const RegisteredNumbersData free = RegisteredNumbersData::fromJson({{"did_limit", 1}});
    const RegisteredNumbersData full = RegisteredNumbersData::fromJson({{"did_limit", 0}});
    // Availability without any entries counts as available; the tile goes away only when
    // number_provision itself is false, not when another service is.
    EXPECT_TRUE(showsRentTile(free, ServiceAvailability()));
    EXPECT_TRUE(showsRentTile(free, ServiceAvailability::fromJson({{"calls", false}})));
    EXPECT_FALSE(showsRentTile(free, ServiceAvailability::fromJson({{"number_provision", false}})));
    EXPECT_FALSE(showsRentTile(full, ServiceAvailability()));
}

TEST(NumbersBlockRulesTest, ShownNumberAndReceptionistLocations) {
    // The E.164 field is present but empty, so the raw text must come back with its space and
    // leading zero intact.
    Json raw = personal("0401 555");
    raw["phone_e164"] = "";
    EXPECT_EQ(displayNumber(numberOf(raw)), QStringLiteral("0401 555"));
    // An id is one path segment, whatever it holds.
    EXPECT_EQ(receptionistLocation(QStringLiteral("ag/1?x")), QStringLiteral("/inbound-agents/ag%2F1%3Fx"));
    EXPECT_EQ(receptionistSetUpLocation(QStringLiteral("+15550100")),
              QStringLiteral("/inbound-agent-templates?did=%2B15550100"));
}

TEST(AddNumberRulesTest, DialCodeRule) {
    struct Row {
        const char* typed;
        const char* dialCode;
        const char* e164;
    };
    // Only digits count: "(555) 010-0123" becomes 5550100123 and gains +1. Digits that already
    // begin with the dial code do not get it twice, so "1 555 010 0123" gives the same result. A
    // leading national zero is kept, as in +610412345678, and input without digits leaves just the
    // dial code.
    const Row rows[] = {
        {"(555) 010-0123", "+1", "+15550100123"},   {"1 555 010 0123", "+1", "+15550100123"},
        {" 0412 345 678 ", "+61", "+610412345678"}, {"61 412 345 678", "+61", "+61412345678"},
        {"+61 412 345 678", "+61", "+61412345678"}, {"abc", "+1", "+1"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(addNumberE164(QString::fromUtf8(row.typed), QString::fromLatin1(row.dialCode)),
                  QString::fromLatin1(row.e164))
            << row.typed;
    }
}

// Lower case is accepted. A country that is not offered, such as DE, and an empty value both fall
// back to US.
TEST(AddNumberRulesTest, ProfileCountryPreselects) {
    EXPECT_EQ(initialAddNumberCountry(QStringLiteral("ca")), QStringLiteral("CA"));
    EXPECT_EQ(initialAddNumberCountry(QStringLiteral("AU")), QStringLiteral("AU"));
    EXPECT_EQ(initialAddNumberCountry(QStringLiteral("DE")), QStringLiteral("US"));
    EXPECT_EQ(initialAddNumberCountry(QString()), QStringLiteral("US"));
}

TEST(ReleaseDialogRulesTest, ConfirmKeyFollowsTheProposal) {
    const NumberReleaseTarget target(QStringLiteral("+15550100"), QStringLiteral("p1"));
    const NumberReleaseSchedule a =
        NumberReleaseSchedule::fromJson(schedule("+15550100", "p1", false, false), target);
    NumberReleaseSchedule sameAgain = a;
    NumberReleaseSchedule otherVersion = a;
    otherVersion.previewVersion = QStringLiteral("v2");
    // Copied from a, not from otherVersion, so it carries version v1 together with the new time.
    NumberReleaseSchedule otherTime = a;
    otherTime.releaseAtText = QStringLiteral("2026-03-02T00:00:00Z");
    // One key object serves all the calls. An equal proposal must get the same key again, while a
    // changed version or release time must get a new one.
    ScheduleConfirmKey key;
    const QString first = key.keyFor(a);
    EXPECT_EQ(key.keyFor(sameAgain), first);
    const QString second = key.keyFor(otherVersion);
    EXPECT_NE(second, first);
    EXPECT_NE(key.keyFor(otherTime), second);
}

// The first argument is the release seen before, the second the latest answer. Nothing seen
// accepts either outcome, and the same release id in a later phase replaces the earlier value.
TEST(ReleaseDialogRulesTest, AReleaseOnceSeenMustStay) {
    const NumberRelease r1{QStringLiteral("p1"), QStringLiteral("r1"), NumberReleasePhase::draining};
    NumberRelease r1Later = r1;
    r1Later.phase = NumberReleasePhase::completed;
    const NumberRelease r2{QStringLiteral("p1"), QStringLiteral("r2"), NumberReleasePhase::draining};
    EXPECT_FALSE(continuedRelease(std::nullopt, std::nullopt).has_value());
    EXPECT_EQ(continuedRelease(std::nullopt, r1)->releaseId, QStringLiteral("r1"));
    EXPECT_EQ(continuedRelease(r1, r1Later)->phase, NumberReleasePhase::completed);
    // Both releases share purchase id p1, so it is the different release id that must throw. A
    // release that disappears after being seen must throw too.
    EXPECT_ANY_THROW(continuedRelease(r1, r2));
    EXPECT_ANY_THROW(continuedRelease(r1, std::nullopt));
}

} // namespace
} // namespace velquin
