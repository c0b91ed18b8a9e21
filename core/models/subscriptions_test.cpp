/*
 * Checks how the subscriptions answer is read, questioned and written back. The tests build small
 * JSON answers, pass them through the fromJson readers, and then look either at the resulting
 * fields or at the text toJson gives. Entitlement is judged against one fixed time, so those rows
 * do not depend on the day of the run. Two expectations depend on the machine's time zone, because
 * older-form dates are read as local midnight, and they compute their expected values in local
 * time. The tests share no changing state and can run in any order.
 */
#include "core/models/subscriptions.h"

#include "core/utils/format_exception.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Noon UTC on 1 March 2026 lies between the expiry dates used below: 1 February has passed and 1
// April is still ahead.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());

// Gives "group=plan" texts in stored order, so one list comparison checks which groups exist,
// where they stand and which plan each one holds.
QStringList groupsOf(const SubscriptionsData& d) {
    QStringList out;
    for (const auto& [group, subscription] : d.subscriptions) {
        out << group + QLatin1Char('=') + subscription.planId;
    }
    return out;
}

// In the object form the key supplies the group; in the list form each element carries its own
// "group". Both must end in the same entries.
TEST(SubscriptionsTest, GroupsFromAListOrAnObject) {
    const SubscriptionsData fromObject = SubscriptionsData::fromJson(
        Json{{"subscriptions",
              {{"bundle", {{"plan_id", "pro"}}}, {"phone_rental", {{"plan_id", "phone_rental"}}}}}});
    const SubscriptionsData fromList = SubscriptionsData::fromJson(
        Json{{"subscriptions", Json::array({Json{{"group", "bundle"}, {"plan_id", "pro"}},
                                            Json{{"group", "phone_rental"}, {"plan_id", "phone_rental"}}})}});
    EXPECT_EQ(groupsOf(fromObject), (QStringList{"bundle=pro", "phone_rental=phone_rental"}));
    EXPECT_EQ(groupsOf(fromList), groupsOf(fromObject));

    // Six elements leave three entries. "starter" takes the first place, the null and missing
    // groups are dropped, "phone_rental_2" comes second, and "plus" then replaces "starter"
    // without moving. The number 7 is read as the text "7" and has no plan id, hence "7=".
    const SubscriptionsData repeated = SubscriptionsData::fromJson(
        Json{{"subscriptions",
              Json::array({Json{{"group", "bundle"}, {"plan_id", "starter"}},
                           Json{{"group", nullptr}, {"plan_id", "lost"}}, Json{{"plan_id", "lost"}},
                           Json{{"group", "phone_rental"}, {"plan_id", "phone_rental_2"}},
                           Json{{"group", "bundle"}, {"plan_id", "plus"}}, Json{{"group", 7}}})}});
    EXPECT_EQ(groupsOf(repeated), (QStringList{"bundle=plus", "phone_rental=phone_rental_2", "7="}))
        << "the later bundle in the first one's place; no group, no entry";
    // In an object, a "group" that is present but null stays null, and the entry goes.
    EXPECT_TRUE(SubscriptionsData::fromJson(Json{{"subscriptions", {{"bundle", {{"group", nullptr}}}}}})
                    .subscriptions.empty());
}

TEST(SubscriptionsTest, TopLevelFieldsAndTheWallet) {
    // Numbers and flags may arrive as text: "3" reads as 3, "40" as 40, and "TRUE" as true
    // whatever its letter case.
    const SubscriptionsData d = SubscriptionsData::fromJson(
        Json{{"plan_change_api", "3"},
             {"account_review_required", "TRUE"},
             {"topup_credits_balance", "40"},
             {"billing_wallet", {{"available_credits", 12}, {"reserved_credits", 0}, {"revision", 9}}},
             {"plan_change_capabilities", {{"stripe", true}}}});
    EXPECT_EQ(d.planChangeApi, 3);
    EXPECT_TRUE(d.accountReviewRequired);
    EXPECT_EQ(d.topupCreditsBalance, 40);
    EXPECT_EQ(d.model, QStringLiteral("none"));
    ASSERT_TRUE(d.billingWallet);
    EXPECT_EQ(d.billingWallet->availableCredits, 12);
    EXPECT_EQ(d.billingWallet->revision, 9);
    EXPECT_TRUE(d.planChangeCapabilities.stripe);
    // A floating-point number with no fraction counts as an integer.
    EXPECT_EQ(SubscriptionsData::fromJson(Json{{"plan_change_api", 3.0}}).planChangeApi, 3);
    EXPECT_FALSE(SubscriptionsData::fromJson(Json{{"account_review_required", "yes"}}).accountReviewRequired);
    // A null wallet means no wallet and does not throw, unlike the text value below.
    EXPECT_FALSE(SubscriptionsData::fromJson(Json{{"billing_wallet", nullptr}}).billingWallet);

    EXPECT_THROW(SubscriptionsData::fromJson(Json{{"billing_wallet", "full"}}), JsonTypeError);
    // The exception is caught by hand because its message is checked too. Without the ADD_FAILURE,
    // a reader that accepted the negative credits would let the test pass unnoticed.
    try {
        SubscriptionsData::fromJson(Json{{"billing_wallet", {{"available_credits", -1}}}});
        ADD_FAILURE() << "a bad wallet snapshot reads";
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid authoritative wallet snapshot"));
    }
}

TEST(SubscriptionsTest, EntitlementAndFreePlans) {
    struct Row {
        Json subscription;
        bool entitled;
    };
    // Expiry matters only for a cancelled plan, under either spelling. With kNow in March, the
    // February expiry ends the entitlement and the April one keeps it; an unreadable or missing
    // date also keeps it. "Active" fails because status is matched with its letter case.
    const Row rows[] = {
        {Json::object(), true}, // "active" by default
        {{{"status", "grace_period"}}, true},
        {{{"status", "Active"}}, false},
        {{{"status", "canceled"}, {"expires_at", "2026-02-01T00:00:00Z"}}, false},
        {{{"status", "cancelled"}, {"expires_at", "2026-04-01T00:00:00Z"}}, true},
        {{{"status", "canceled"}, {"expires_at", "next month"}}, true},
        {{{"status", "canceled"}}, true},
        {{{"status", "expired"}}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ProfileSubscription::fromJson(row.subscription).isEntitledAt(kNow), row.entitled)
            << row.subscription.dump();
    }
    for (const char* id : {" Free ", "", "ai_talk_free"}) {
        EXPECT_TRUE(ProfileSubscription::fromJson(Json{{"plan_id", id}}).isFreePlan()) << id;
    }
    EXPECT_FALSE(ProfileSubscription::fromJson(Json{{"plan_id", "pro"}}).isFreePlan());

    // A stored plan that is no longer entitled must not show through: the id falls back to "free"
    // although the entry still says "Pro".
    const SubscriptionsData none = SubscriptionsData::fromJson(
        Json{{"subscriptions", {{"bundle", {{"plan_id", "Pro"}, {"status", "expired"}}}}}});
    EXPECT_EQ(none.currentPlanId(kNow), QStringLiteral("free"));
    EXPECT_FALSE(none.entitled(QStringLiteral("bundle"), kNow));
    const SubscriptionsData pro =
        SubscriptionsData::fromJson(Json{{"subscriptions", {{"bundle", {{"plan_id", "Pro"}}}}}});
    EXPECT_EQ(pro.currentPlanId(kNow), QStringLiteral("pro"));
    // This call takes no time. The result is still stable, because a missing status reads as
    // "active", which does not depend on a date.
    EXPECT_TRUE(pro.hasEntitledPaidPlan());
    EXPECT_FALSE(SubscriptionsData::fromJson(Json{{"subscriptions", {{"bundle", {{"plan_id", "free"}}}}}})
                     .hasEntitledPaidPlan());
}

TEST(SubscriptionsTest, LenientFieldsPendingDatesAndEnumerations) {
    // One record mixes good and bad values to show that a bad one affects only its own field. "no"
    // turns manageable off even though its default is true, and the number 1 counts as true.
    const ProfileSubscription s = ProfileSubscription::fromJson(Json{
        {"manageable", "no"},
        {"ai_chat_enabled", 1},
        {"pending_plan_id", "starter"},
        {"pending_effective_date", "5 Mar 2026"},
        {"platform", "stripe"},
        {"pending_change", {{"kind", "Plan"}, {"target", {{"cadence", "yearly"}, {"provider", "paypal"}}}}},
        {"change_in_progress", "pending"},
        {"payment_issue", {{"kind", "past_due"}}},
        {"credit_pace", Json::object()}});
    EXPECT_FALSE(s.manageable);
    EXPECT_TRUE(s.aiChatEnabled);
    EXPECT_TRUE(s.hasPendingChange());
    EXPECT_EQ(s.pendingEffectiveDate, QStringLiteral("2026-03-05"));
    // The older form carries no zone and stands for local midnight, so the expected instant is
    // built in local time; a UTC one would fail on machines in other zones.
    EXPECT_EQ(s.pendingEffectiveAt(),
              Instant::fromDateTime(QDateTime(QDate(2026, 3, 5), QTime(0, 0), Qt::LocalTime)));
    ASSERT_TRUE(s.pendingChange);
    EXPECT_FALSE(s.pendingChange->kind) << "wire values match exactly";
    ASSERT_TRUE(s.pendingChange->target);
    EXPECT_EQ(s.pendingChange->target->cadence, BillingCadence::yearly);
    // An unknown provider reads as absent while the cadence beside it survives, so callers must
    // check each field of a target separately.
    EXPECT_FALSE(s.pendingChange->target->provider);
    EXPECT_FALSE(s.changeInProgress) << "a record that is not an object";
    EXPECT_EQ(s.paymentIssue->kind, PaymentIssueKind::pastDue);
    // An empty object still gives a record. Its paced flag is a plain bool and is written even
    // when false; the two optional fields are left out when absent.
    EXPECT_EQ(s.creditPace->toJson().dump(), R"({"paced":false})");
    EXPECT_TRUE(ProfileSubscription::fromJson(Json::object()).manageable);
    // A date already in ISO form is held exactly as sent, time included.
    EXPECT_EQ(ProfileSubscription::fromJson(Json{{"pending_effective_date", "2026-03-05T10:00:00Z"}})
                  .pendingEffectiveDate,
              QStringLiteral("2026-03-05T10:00:00Z"));
    // toString gives the type and the C++ member name, not the wire value: "awaitingPrecondition"
    // here, "awaiting_precondition" in JSON.
    EXPECT_EQ(toString(BillingCadence::monthly), QStringLiteral("BillingCadence.monthly"));
    EXPECT_EQ(toString(ChangeAttemptState::awaitingPrecondition),
              QStringLiteral("ChangeAttemptState.awaitingPrecondition"));
    EXPECT_EQ(fromWire<ManageMethod>("managed_on_other_platform"), ManageMethod::managedOnOtherPlatform);
    EXPECT_EQ(fromWire<OverlapAction>(""), std::nullopt);
}

TEST(SubscriptionsTest, HighestCoveringPlan) {
    // The list goes through the whole subscription reader, so the rule that fewer than two plans
    // are no overlap applies before any choice is made.
    const auto plans = [](Json list) {
        return ProfileSubscription::fromJson(Json{{"overlapping_plans", std::move(list)}});
    };
    const auto any = [](const OverlappingPlan&) { return true; };
    const ProfileSubscription one = plans(Json::array({Json{{"plan_id", "pro"}}}));
    EXPECT_TRUE(one.overlappingPlans.empty()) << "one plan is no overlap";
    EXPECT_FALSE(one.highestCoveringPlan(any));

    // The bare 4 is skipped, and two objects remain, enough for an overlap. Neither has monthly
    // credits, so the count of numbers decides, 3 against 1. The id is matched in any case but
    // returned as sent.
    const ProfileSubscription numbers =
        plans(Json::array({Json{{"plan_id", "phone_rental"}}, Json{{"plan_id", "PHONE_RENTAL_3"}}, 4}));
    EXPECT_EQ(numbers.highestCoveringPlan(any)->planId, QStringLiteral("PHONE_RENTAL_3"));
    // Credits are compared before numbers: 5000 credits win over a plan with three numbers and no
    // credits.
    const ProfileSubscription credits = plans(
        Json::array({Json{{"plan_id", "phone_rental_3"}}, Json{{"plan_id", "pro"}, {"monthly_credits", 5000}},
                     Json{{"plan_id", "phone_rental"}}}));
    EXPECT_EQ(credits.highestCoveringPlan(any)->planId, QStringLiteral("pro"));
    // Neither plan has credits or numbers, so this is a full tie and the earlier one stays.
    const ProfileSubscription tie = plans(Json::array(
        {Json{{"plan_id", "a"}, {"chain_id", "first"}}, Json{{"plan_id", "b"}, {"chain_id", "second"}}}));
    EXPECT_EQ(tie.highestCoveringPlan(any)->chainId, QStringLiteral("first"));
    // With "pro" filtered out, the choice falls to the number plans, where 3 beats 1. The test
    // therefore limits the candidates before they are compared.
    const auto notPro = [](const OverlappingPlan& p) { return p.planId != QLatin1String("pro"); };
    EXPECT_EQ(credits.highestCoveringPlan(notPro)->planId, QStringLiteral("phone_rental_3"));
    EXPECT_FALSE(credits.highestCoveringPlan([](const OverlappingPlan&) { return false; }));
    // A count too long for 64 bits is held at the largest integer instead of wrapping round or
    // reading as 0.
    EXPECT_EQ(numberPlanCount(QStringLiteral("phone_rental_99999999999999999999")), wire::kMaxInteger);
    // Sharing the "phone_rental" prefix is not enough; a count must follow an underscore.
    EXPECT_EQ(numberPlanCount(QStringLiteral("phone_rentals")), 0);
}

TEST(SubscriptionsTest, WritersKeepTheirKeyOrder) {
    // Several nested records list their keys in another order than the writer's, and "unknown_key"
    // and the undo's "extra" are known to no field. The output must follow toJson's order and drop
    // both.
    const Json answer = Json::parse(R"({
        "plan_id": "pro", "plan_name": "Pro", "status": "active", "ai_minutes_limit": 600,
        "monthly_credits_limit": 5000, "billing_period": "yearly", "platform": "stripe",
        "manageable_here": "true", "expires_at": "whenever", "auto_renewing": false,
        "renews_at": "2026-04-01T00:00:00.250000Z", "grace_until": "2026-04-08T10:00:00+02:00",
        "unknown_key": 1,
        "pending_change": {"undo": {"replacement_mode": 5, "method": "api", "extra": 1},
                           "effective_at": "2026-04-01T00:00:00Z", "target": {"plan_id": "free"},
                           "kind": "cancel", "state": "scheduled"},
        "cycle": {"settle": 1, "window_end": "2026-04-01T00:00:00Z", "limit": "5000"},
        "overlapping_plans": [
            {"manage": {"url": "https://billing.example/x", "method": "stripe_portal"}, "plan_id": "plus",
             "provider": "stripe", "monthly_credits": 2000.0, "action": "cancel", "renews_at": "1 Apr 2026"},
            {"plan_id": "pro", "status": "grace_period", "chain_id": "c2"}
        ],
        "credit_pace": {"unlocks_fully_at": "2026-03-15T00:00:00Z", "drawable_now": 10, "paced": "TRUE"},
        "manage": {"subscription_group_id": "g1", "provider": "stripe"}
    })");
    const ProfileSubscription s = ProfileSubscription::fromJson(answer);
    EXPECT_TRUE(s.pendingChange->target->isFree());
    // The first plan has no status, and an absent optional never equals "grace_period".
    EXPECT_FALSE(s.overlappingPlans[0].paymentRetried());
    EXPECT_TRUE(s.overlappingPlans[1].paymentRetried());
    // The first overlapping plan renews on "1 Apr 2026", read as local midnight. Its written form
    // varies with the machine's zone, so it is computed here and joined into the expected text.
    const QString renews = formatBillingDateTime(
        Instant::fromDateTime(QDateTime(QDate(2026, 4, 1), QTime(0, 0), Qt::LocalTime)));
    // Plain fields appear even when the answer lacked them, such as "ai_minutes_used" as 0, while
    // absent optional ones are omitted. Values come out normalised: "5000" as 5000, 2000.0 as
    // 2000, the replacement mode 5 as "5", ".250000Z" as ".25Z", and 10:00 at +02:00 as 08:00 UTC.
    const std::string expected =
        R"({"plan_id":"pro","plan_name":"Pro","renewal_date":"","status":"active","ai_minutes_limit":600,)"
        R"("ai_minutes_used":0,"recording_minutes_limit":0,"recording_minutes_used":0,)"
        R"("monthly_credits_limit":5000,"monthly_credits_used":0,"topup_credits_balance":0,"did_line_limit":0,)"
        R"("ai_chat_enabled":false,"billing_period":"yearly","platform":"stripe","manageable":true,)"
        R"("management_message":"","expires_at":"whenever","auto_renewing":false,)"
        R"("renews_at":"2026-04-01T00:00:00.25Z","grace_until":"2026-04-08T08:00:00Z",)"
        R"("pending_change":{"kind":"cancel","state":"scheduled","target":{"plan_id":"free"},)"
        R"("effective_at":"2026-04-01T00:00:00Z","undo":{"method":"api","replacement_mode":"5"}},)"
        R"("overlapping_plans":[{"provider":"stripe","plan_id":"plus","renews_at":")" +
        renews.toStdString() +
        R"(","monthly_credits":2000,"action":"cancel",)"
        R"("manage":{"method":"stripe_portal","url":"https://billing.example/x"}},)"
        R"({"chain_id":"c2","plan_id":"pro","status":"grace_period"}],)"
        R"("cycle":{"window_end":"2026-04-01T00:00:00Z","limit":5000,"settle":1},)"
        R"("credit_pace":{"paced":true,"drawable_now":10,"unlocks_fully_at":"2026-03-15T00:00:00Z"},)"
        R"("manage":{"provider":"stripe","subscription_group_id":"g1"},"manageable_here":true})";
    // Comparing the dumped text makes key order part of the check.
    EXPECT_EQ(s.toJson().dump(), expected);
    // What is written reads back the same.
    EXPECT_EQ(ProfileSubscription::fromJson(Json::parse(s.toJson().dump())), s);
}

} // namespace
} // namespace velquin
