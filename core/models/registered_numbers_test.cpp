/*
 * Checks the reading of the numbers answer and the rules built on it, using small JSON values made
 * in place. The first tests fix which bad values fail the whole answer and which drop only
 * themselves, along with the defaults and retention times. The later ones run tables of entries
 * and answers through fromJson and compare the predicates and slot counts. Each table row carries
 * a name or its JSON into the failure message.
 */
#include "core/models/registered_numbers.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Leaves out the status, so the number reads as verified and counts as held until a test adds
// something that says otherwise.
Json rented(const std::string& phone, const std::string& purchase) {
    return {{"number", phone}, {"phone_e164", phone}, {"purchase_id", purchase}, {"is_purchased_did", true}};
}

// The phone and purchase are parameters so that a test can attach a schedule to an entry with a
// different identity.
Json schedule(const std::string& phone, const std::string& purchase) {
    return {{"purchase_id", purchase},
            {"phone_e164", phone},
            {"status", "scheduled"},
            {"generation", "gen-1"},
            {"can_keep", true},
            {"preview_version", "pv1"},
            {"release_at", "2026-02-01T00:00:00Z"},
            {"slot_reusable_at", "2026-03-01T00:00:00Z"}};
}

TEST(RegisteredNumbersTest, AValueOfTheWrongTypeFailsTheWholeAnswer) {
    // One wrong type per key. The email is among them although it is not stored, because reading
    // it still checks its type.
    const std::pair<const char*, Json> top[] = {
        {"registered_numbers", Json::object()},
        {"user_id", 4},
        {"email", false},
        {"did_count", "1"},
        {"phone_limit", true},
    };
    for (const auto& [key, value] : top) {
        EXPECT_THROW(RegisteredNumbersData::fromJson(Json{{key, value}}), JsonTypeError) << key;
    }
    const std::pair<const char*, Json> entry[] = {
        {"label", 1}, {"is_primary", "true"}, {"status", Json::array()}, {"release_id", 9}, {"phone_e164", 1},
    };
    for (const auto& [key, value] : entry) {
        // A good entry comes first, to show that the numbers already read do not survive a later
        // bad one.
        const Json answer{
            {"registered_numbers", Json::array({Json{{"number", "+1555"}}, Json{{key, value}}})}};
        EXPECT_THROW(RegisteredNumbersData::fromJson(answer), JsonTypeError)
            << key << ": one bad entry fails the answer, it is not skipped";
    }
    // Entries that are not objects are skipped; bad optional parts drop only themselves.
    const Json lenient{
        {"registered_numbers", Json::array({7, Json{{"number", "+1555"},
                                                    {"release_schedule", {{"status", "scheduled"}}},
                                                    {"rental_retention", {{"state", "gone"}}},
                                                    {"prepaid_caller_eligible", "yes"}}})},
        {"did_next_slot_available_at", "soon"},
        {"did_purchase_availability_unavailable", "true"},
        {"did_count", 2.9}};
    // Of the two list elements the bare 7 is skipped, so the object is at index 0. Its schedule,
    // retention and eligibility are all unusable, yet it is kept.
    const RegisteredNumbersData d = RegisteredNumbersData::fromJson(lenient);
    ASSERT_EQ(d.registeredNumbers.size(), 1u);
    EXPECT_FALSE(d.registeredNumbers[0].releaseSchedule);
    EXPECT_FALSE(d.registeredNumbers[0].rentalRetention);
    EXPECT_FALSE(d.registeredNumbers[0].prepaidCallerEligible);
    EXPECT_FALSE(d.didNextSlotAvailableAt);
    EXPECT_FALSE(d.didPurchaseAvailabilityUnavailable) << "only the JSON value true";
    // The fraction 2.9 is truncated toward zero, not rounded to 3.
    EXPECT_EQ(d.didCount, 2);
}

TEST(RegisteredNumbersTest, EntriesReadTheirDefaultsAndTheirSchedule) {
    Json withSchedule = rented("+4915123", "pur_1");
    withSchedule["release_schedule"] = schedule("+4915123", "pur_1");
    // The schedule put into this entry names the first rental's phone and purchase, so it is valid
    // in itself but not for this number.
    Json wrongIdentity = rented("+4915124", "pur_2");
    wrongIdentity["release_schedule"] = schedule("+4915123", "pur_1");
    const RegisteredNumbersData d = RegisteredNumbersData::fromJson(
        Json{{"registered_numbers", Json::array({Json::object(), withSchedule, wrongIdentity,
                                                 Json{{"prepaid_caller_eligible", nullptr}}})}});
    // The empty object is kept as a number with defaults; only elements that are not objects are
    // skipped. The indexes below rely on this order.
    ASSERT_EQ(d.registeredNumbers.size(), 4u);
    const ProfileRegisteredNumber& plain = d.registeredNumbers[0];
    EXPECT_EQ(plain.status, QStringLiteral("verified"));
    EXPECT_EQ(plain.outboundStatus, QStringLiteral("none"));
    EXPECT_TRUE(plain.prepaidCallerEligible) << "the key left out is eligible";
    EXPECT_FALSE(d.registeredNumbers[3].prepaidCallerEligible) << "null is not";
    ASSERT_TRUE(d.registeredNumbers[1].releaseSchedule);
    EXPECT_TRUE(d.registeredNumbers[1].releaseSchedule->isScheduled());
    EXPECT_FALSE(d.registeredNumbers[2].releaseSchedule) << "a schedule of another rental is dropped";

    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    // An empty label falls back to the catalogue text, here looked up with a default-constructed
    // locale.
    EXPECT_EQ(plain.displayLabel(en), QStringLiteral("Number"));
    ProfileRegisteredNumber office;
    office.label = QStringLiteral("Office");
    EXPECT_EQ(office.displayLabel(en), QStringLiteral("Office"));
}

TEST(RegisteredNumbersTest, RetentionTimesCountOnlyWithAZone) {
    const auto retention = [](Json fields) {
        // Fills in a state only when the fields lack one, since parse returns none without it and
        // the times could not be looked at.
        fields["state"] = fields.value("state", "reserved");
        return RentalRetention::parse(fields);
    };
    // Three spellings of time: without a zone, in UTC, and with an offset. Only the first is
    // dropped, and the rest of the retention stays.
    const auto r = retention({{"generation", "g2"},
                              {"can_restore", true},
                              {"coverage_ends_at", "2026-02-01T10:00:00"},
                              {"restore_by", "2026-02-01T10:00:00Z"},
                              {"activates_at", "2026-02-01T11:00:00+01:00"}});
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->coverageEndsAt) << "no zone, no instant";
    EXPECT_EQ(r->restoreBy, QDateTime(QDate(2026, 2, 1), QTime(10, 0), QTimeZone::utc()));
    // 11:00 at +01:00 is 10:00 UTC, so both fields hold the same instant.
    EXPECT_EQ(r->activatesAt, r->restoreBy);
    EXPECT_TRUE(r->canRestore);

    struct Row {
        Json fields;
        std::optional<RentalRetentionState> state;
        bool canRestore;
    };
    // In the first five rows one condition alone blocks the restore: the state in the first three,
    // an empty generation in the fourth, and text in place of a boolean in the fifth. The last row
    // shows that states are case-sensitive.
    const Row rows[] = {
        {{{"state", "awaiting_activation"}, {"generation", "g"}, {"can_restore", true}},
         RentalRetentionState::awaitingActivation,
         false},
        {{{"state", "awaitingActivation"}, {"generation", "g"}, {"can_restore", true}},
         RentalRetentionState::awaitingActivation,
         false},
        {{{"state", "releasing"}, {"generation", "g"}, {"can_restore", true}},
         RentalRetentionState::releasing,
         false},
        {{{"state", "scheduled"}, {"generation", ""}, {"can_restore", true}},
         RentalRetentionState::scheduled,
         false},
        {{{"state", "restoring"}, {"generation", "g"}, {"can_restore", "true"}},
         RentalRetentionState::restoring,
         false},
        {{{"state", "Reserved"}}, std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fields.dump());
        const auto parsed = RentalRetention::parse(row.fields);
        // An assertion, so that the state is not read from an empty optional in a row where
        // parsing went wrong.
        ASSERT_EQ(parsed.has_value(), row.state.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->state, *row.state);
            EXPECT_EQ(parsed->canRestore, row.canRestore);
        }
    }
    // Bare text is not an object, so even a known state name gives none.
    EXPECT_FALSE(RentalRetention::parse("reserved"));
}

TEST(RegisteredNumbersTest, CallerIdAndHoldingRules) {
    // The expected values follow the order releasing, eligible, blocked, held; a row lists only
    // the fields that differ from the defaults.
    struct Row {
        const char* name;
        Json entry;
        bool releasing;
        bool eligible;
        bool blocked;
        bool held;
    };
    // Verified for outbound calls and not refused as a prepaid caller, so the pending activation
    // alone makes it blocked. It still counts as held.
    Json awaiting = rented("+4915123", "p1");
    awaiting["outbound_status"] = "verified";
    awaiting["rental_retention"] = {
        {"state", "awaiting_activation"}, {"generation", "g"}, {"can_restore", true}};
    // Released is not releasing: the number is no longer held, although no release is under way.
    Json released = rented("+4915124", "p2");
    released["status"] = "released";
    // The status stays verified here, so only the retention's state can mark the number as
    // releasing. That also ends eligibility and holding, and leaves blocked false.
    Json retentionReleasing = rented("+4915125", "p3");
    retentionReleasing["outbound_status"] = "verified";
    retentionReleasing["rental_retention"] = {{"state", "releasing"}};
    const Row rows[] = {
        {"verified personal", {{"outbound_status", "verified"}}, false, true, false, false},
        {"pending personal", {{"outbound_status", "pending"}}, false, false, false, false},
        {"refused as prepaid caller",
         {{"outbound_status", "verified"}, {"prepaid_caller_eligible", false}},
         false,
         false,
         true,
         false},
        {"release requested",
         {{"outbound_status", "verified"}, {"release_status", "queued"}},
         true,
         false,
         false,
         false},
        {"awaiting activation", awaiting, false, false, true, true},
        {"released rental", released, false, false, false, false},
        {"retention releasing", retentionReleasing, true, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProfileRegisteredNumber n = ProfileRegisteredNumber::fromJson(row.entry);
        EXPECT_EQ(n.isReleasing(), row.releasing);
        EXPECT_EQ(n.isOutboundEligible(), row.eligible);
        EXPECT_EQ(n.isPrepaidCallerBlocked(), row.blocked);
        EXPECT_EQ(n.isHeldRentedNumber(), row.held);
    }
}

TEST(RegisteredNumbersTest, SlotArithmetic) {
    struct Row {
        const char* name;
        Json answer;
        qint64 outbound;
        qint64 did;
        bool attemptLimited;
    };
    // Pending on purpose: any number that is not rented takes an outbound slot, so the default
    // limit of 1 leaves 0.
    const Json pendingPersonal = Json::array({Json{{"status", "pending"}}});
    // Two rented numbers and one empty object, which counts as personal. With an outbound limit of
    // 3 that leaves 2 slots.
    const Json twoHeld = Json::array({rented("+4915123", "p1"), rented("+4915124", "p2"), Json::object()});
    // Expected values are outbound slots, DID slots and whether failed attempts are the limit. In
    // the last row the smallest integer minus the largest stays at the smallest and clamps to 0;
    // plain wrapping would give 1 and offer a slot that does not exist.
    const Row rows[] = {
        {"defaults", Json::object(), 1, 0, false},
        {"a pending number takes its slot", {{"registered_numbers", pendingPersonal}}, 0, 0, false},
        {"rented numbers are not personal",
         {{"registered_numbers", twoHeld}, {"outbound_limit", 3}},
         2,
         0,
         false},
        {"stated orderable slots win",
         {{"did_limit", 5}, {"did_count", 1}, {"did_orderable_slots", 0}},
         1,
         0,
         false},
        {"stated slots are not clamped", {{"did_orderable_slots", 150}}, 1, 150, false},
        {"computed slots are clamped", {{"did_limit", 500}, {"outbound_limit", 250}}, 99, 99, false},
        {"negative computed slots are 0",
         {{"did_limit", 1}, {"did_count", 4}, {"outbound_limit", -3}},
         0,
         0,
         false},
        {"failed orders used the month's slots",
         {{"did_limit", 3}, {"did_count", 1}, {"failed_rental_attempts_this_month", 2}},
         1,
         0,
         true},
        {"limits at the ends of the range",
         {{"did_limit", wire::kMinInteger},
          {"did_count", wire::kMaxInteger},
          {"outbound_limit", wire::kMinInteger}},
         0,
         0,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RegisteredNumbersData d = RegisteredNumbersData::fromJson(row.answer);
        EXPECT_EQ(d.remainingOutboundSlots(), row.outbound);
        // The two yes-or-no answers are derived from the expected counts, so they cannot drift
        // from them in the table.
        EXPECT_EQ(d.canAddMore(), row.outbound > 0);
        EXPECT_EQ(d.remainingDIDSlots(), row.did);
        EXPECT_EQ(d.canBuyDID(), row.did > 0);
        EXPECT_EQ(d.attemptLimitedThisMonth(), row.attemptLimited);
    }
    // The same list again, to see the split: two held rentals, and the empty object as the one
    // number that is not rented.
    const RegisteredNumbersData held = RegisteredNumbersData::fromJson(Json{{"registered_numbers", twoHeld}});
    EXPECT_EQ(held.heldRentedNumberCount(), 2);
    EXPECT_TRUE(held.ownsNumber());
    EXPECT_EQ(held.nonDIDCount(), 1);
}

} // namespace
} // namespace velquin
