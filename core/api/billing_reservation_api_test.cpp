/*
 * Tests the reading and merging of credit reservation snapshots, then the request that fetches
 * them. The fixture supplies a target and two valid bodies for it; the tests change a few fields
 * and compare the resulting error text. In the valid bodies the reserved, charged and released
 * credits add up to the authorised ones, and changes often keep that balance so that a refusal can
 * be tied to another rule. Merging goes through accept, called on the held snapshot with the
 * incoming one.
 */
#include "core/api/billing_reservation_api.h"

#include "core/api/verified_client_test_support.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::testing;
using nlohmann::json;

namespace {

// gtest builds a new fixture for each test, so each gets its own reservation id. errorOf and read
// both parse against target, which means that a body must carry the same id, session and service
// to pass.
class BillingReservationTest : public ::testing::Test {
protected:
    const QString reservationId = uuidV7();
    // Declared after reservationId because it is built from it. The 100 is the initial hold that
    // snapshots are compared with.
    BillingReservationTarget target{100, reservationId, "job_exec1", QStringLiteral("job_call")};

    // Authorised 100, charged 30, reserved 70, running.
    json active() const {
        return {{"reservation_id", reservationId.toStdString()},
                {"session_id", "job_exec1"},
                {"service", "job_call"},
                {"state", "active"},
                {"wallet_revision", 5},
                {"authorized_credits", 100},
                {"reserved_credits", 70},
                {"credits_charged", 30},
                {"released_credits", 0},
                {"customer_charge_final", false},
                {"termination_confirmed", false},
                {"price_version", "p1"},
                {"deadline", "2026-01-15T12:10:00Z"}};
    }
    json settled() const {
        // Ends the active reservation: nothing stays reserved and the unused 70 is released, so 0
        // + 30 + 70 still makes 100. The revision rises from 5 to 9, which lets accept take it as
        // newer.
        json s = active();
        s["state"] = "settled";
        s["reserved_credits"] = 0;
        s["released_credits"] = 70;
        s["customer_charge_final"] = true;
        s["termination_confirmed"] = true;
        s["wallet_revision"] = 9;
        return s;
    }
    QString errorOf(const json& body) const {
        return formatErrorOf([&] { BillingReservationStatus::fromJson(body, target); });
    }
    BillingReservationStatus read(const json& body) const {
        return BillingReservationStatus::fromJson(body, target);
    }
};

TEST_F(BillingReservationTest, TargetRules) {
    const QString msg = "Original billing authorization unavailable";
    // Zero credits pass with the service "sms" but are refused with no service or with "job_call".
    EXPECT_NO_THROW(BillingReservationTarget(0, reservationId, "s", QStringLiteral("sms")));
    EXPECT_EQ(formatErrorOf([&] { BillingReservationTarget(0, reservationId, "s"); }), msg);
    EXPECT_EQ(
        formatErrorOf([&] { BillingReservationTarget(0, reservationId, "s", QStringLiteral("job_call")); }),
        msg);
    // From here the credits are above zero, so the refusals come from the version 4 UUID, the
    // 513-character session and an amount one past the largest safe integer.
    EXPECT_EQ(formatErrorOf([&] { BillingReservationTarget(1, uuidV4(), "s"); }), msg);
    EXPECT_EQ(formatErrorOf([&] { BillingReservationTarget(1, reservationId, QString(513, 'a')); }), msg);
    EXPECT_EQ(formatErrorOf([&] { BillingReservationTarget(wire::kMaxSafeInteger + 1, reservationId, "s"); }),
              msg);
    EXPECT_EQ(target.path(), "/me/billing/reservations/" + reservationId);
}

TEST_F(BillingReservationTest, ValidSnapshotsAreRead) {
    const auto s = read(active());
    EXPECT_EQ(s.initialAuthorizedCredits, 100) << "defaults to the authorised credits";
    EXPECT_FALSE(s.holdCeilingCredits);
    EXPECT_EQ(s.holdCharge(), 30);
    EXPECT_NO_THROW(read(settled()));

    // A hold that has grown: the authorised 200 splits into 170 reserved and 30 charged, the
    // initial 100 still equals the target's, and 200 stays under the ceiling of 300.
    json grown = active();
    grown["initial_authorized_credits"] = 100;
    grown["hold_ceiling_credits"] = 300;
    grown["authorized_credits"] = 200;
    grown["reserved_credits"] = 170;
    EXPECT_EQ(read(grown).holdCeilingCredits, std::optional<qint64>(300));
}

TEST_F(BillingReservationTest, RefusedSnapshots) {
    const QString unverified = "Unverified billing status";
    const QString inconsistent = "Inconsistent billing accounting";
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        QString message;
    };
    // The JSON type counts as well as the value: 70.0 is stored as a floating-point number and
    // refused. 9007199254740992 is 2^53, one above the limit. The case that adds
    // initial_authorized_credits leaves out hold_ceiling_credits, which the grown hold in the test
    // before sends along with it.
    const std::vector<Case> cases = {
        {"other reservation", [&](json& b) { b["reservation_id"] = uuidV7().toStdString(); }, unverified},
        {"other session", [](json& b) { b["session_id"] = "job_other"; }, unverified},
        {"other service", [](json& b) { b["service"] = "sms"; }, unverified},
        {"unknown state", [](json& b) { b["state"] = "paused"; }, unverified},
        {"revision 0", [](json& b) { b["wallet_revision"] = 0; }, unverified},
        {"real amount", [](json& b) { b["reserved_credits"] = 70.0; }, unverified},
        {"text amount", [](json& b) { b["credits_charged"] = "30"; }, unverified},
        {"negative amount", [](json& b) { b["released_credits"] = -1; }, unverified},
        {"beyond 2^53-1", [](json& b) { b["authorized_credits"] = 9007199254740992LL; }, unverified},
        {"null stop reason", [](json& b) { b["stop_reason"] = nullptr; }, unverified},
        {"local deadline", [](json& b) { b["deadline"] = "2026-01-15T12:10:00"; }, unverified},
        {"ceiling without value", [](json& b) { b["initial_authorized_credits"] = 100; }, unverified},
        {"initial differs from target",
         [](json& b) {
             // 60 reserved and 30 charged make 90, so the sum holds. The refusal comes from the
             // initial credits, which default to 90 while the target says 100.
             b["authorized_credits"] = 90;
             b["reserved_credits"] = 60;
         },
         inconsistent},
        {"analysis outside settled", [](json& b) { b["analysis_charged"] = 10; }, inconsistent},
        {"released while not final", [](json& b) { b["released_credits"] = 5; }, inconsistent},
        {"no deadline while active", [](json& b) { b.erase("deadline"); }, inconsistent},
        {"final while active", [](json& b) { b["customer_charge_final"] = true; }, inconsistent},
        {"reserved with a charge",
         [](json& b) {
             // With the deadline gone, the 30 already charged is what is at odds with the reserved
             // state.
             b["state"] = "reserved";
             b.erase("deadline");
         },
         inconsistent},
    };
    for (const auto& c : cases) {
        // A new copy for each case keeps one change from reaching the next.
        json body = active();
        c.change(body);
        EXPECT_EQ(errorOf(body), c.message) << c.name;
    }
    json unconfirmed = settled();
    unconfirmed["termination_confirmed"] = false;
    EXPECT_EQ(errorOf(unconfirmed), inconsistent) << "settled needs a confirmed termination";
}

TEST_F(BillingReservationTest, MergeMovesOnlyForward) {
    const auto current = read(active());
    // 90 + 10 still makes 100, so read accepts the body and the lower revision decides. accept
    // does not throw for it but gives back the current snapshot.
    json older = active();
    older["wallet_revision"] = 4;
    older["credits_charged"] = 10;
    older["reserved_credits"] = 90;
    EXPECT_EQ(current.accept(read(older)).walletRevision, 5) << "a lower revision is stale";

    // Balanced as well, at 60 + 40, but revision 5 now stands for two different sets of amounts,
    // which is a conflict and not an update.
    json sameRevision = active();
    sameRevision["reserved_credits"] = 60;
    sameRevision["released_credits"] = 0;
    sameRevision["credits_charged"] = 40;
    EXPECT_EQ(formatErrorOf([&] { current.accept(read(sameRevision)); }), "Conflicting billing snapshot");
    EXPECT_EQ(current.accept(read(active())).walletRevision, 5) << "an equal snapshot is taken";

    // Authorised credits shrinking is a regression (same initial hold, so read with a ceiling).
    json a = active();
    a["initial_authorized_credits"] = 100;
    a["hold_ceiling_credits"] = 300;
    a["authorized_credits"] = 200;
    a["reserved_credits"] = 170;
    // Revision 6 is newer and 120 + 30 makes 150, so the drop from 200 to 150 is what gets
    // refused.
    json b = a;
    b["wallet_revision"] = 6;
    b["authorized_credits"] = 150;
    b["reserved_credits"] = 120;
    EXPECT_EQ(formatErrorOf([&] { read(a).accept(read(b)); }), "Billing status regressed");

    EXPECT_EQ(current.accept(read(settled())).state, "settled");
    // Revision 10 is above the settled 9, so this snapshot is not stale; it fails because a
    // settled reservation may not become active again.
    json reopened = active();
    reopened["wallet_revision"] = 10;
    EXPECT_EQ(formatErrorOf([&] { read(settled()).accept(read(reopened)); }), "Billing status regressed");

    // Even a newer revision may not push the deadline back, here from 12:10 to 12:20.
    json later = active();
    later["wallet_revision"] = 6;
    later["deadline"] = "2026-01-15T12:20:00Z";
    EXPECT_EQ(formatErrorOf([&] { current.accept(read(later)); }), "Billing status regressed");

    // The revision is 5 again, yet the error speaks of identity and not of a conflict:
    // price_version has to stay the same from one snapshot to the next.
    json otherPrice = active();
    otherPrice["price_version"] = "p2";
    EXPECT_EQ(formatErrorOf([&] { current.accept(read(otherPrice)); }), "Billing response identity changed");
}

TEST(BillingWallet, StrictReader) {
    const auto w =
        BillingWallet::fromJson({{"available_credits", 12}, {"reserved_credits", 0}, {"revision", 3}});
    EXPECT_EQ(w.availableCredits, 12);
    EXPECT_EQ(w.revision, 3);
    // Each body breaks one rule. 12.0 is refused although it is whole, because it is not a JSON
    // integer, and the last body lacks reserved_credits.
    for (const json& bad : {json{{"available_credits", 12}, {"reserved_credits", 0}, {"revision", 0}},
                            json{{"available_credits", -1}, {"reserved_credits", 0}, {"revision", 1}},
                            json{{"available_credits", "12"}, {"reserved_credits", 0}, {"revision", 1}},
                            json{{"available_credits", 1.5}, {"reserved_credits", 0}, {"revision", 1}},
                            json{{"available_credits", 12.0}, {"reserved_credits", 0}, {"revision", 1}},
                            json{{"available_credits", 12}, {"revision", 1}}}) {
        EXPECT_EQ(formatErrorOf([&] { BillingWallet::fromJson(bad); }),
                  "Invalid authoritative wallet snapshot")
            << bad.dump();
    }
}

TEST(BillingReservationApi, ReadsWithNoCacheAndRefusesOtherAnswers) {
    ServiceFixture fx;
    BillingReservationApi api(*fx.client);
    const QString id = uuidV7();
    // With no service given in the target, the answer may name its own, here "ai_live".
    BillingReservationTarget target{10, id, "sess", std::nullopt};
    const std::string path = "/api/v1/me/billing/reservations/" + id.toStdString();
    const json body = {{"reservation_id", id.toStdString()},
                       {"session_id", "sess"},
                       {"service", "ai_live"},
                       {"state", "reserved"},
                       {"wallet_revision", 1},
                       {"authorized_credits", 10},
                       {"reserved_credits", 10},
                       {"credits_charged", 0},
                       {"released_credits", 0},
                       {"customer_charge_final", false},
                       {"termination_confirmed", false},
                       {"price_version", "p"}};
    fx.service.on("GET", path, jsonAnswer(200, body));
    EXPECT_EQ(run(api.status(target)).service, "ai_live");
    EXPECT_EQ(fx.service.requests("GET", path).at(0).header("cache-control"), "no-cache");

    // The body is the one accepted above, so the 202 alone causes the refusal. A 200 with empty
    // text has no JSON object and ends in the same message, whereas a 404 fails inside fetch and
    // surfaces as HttpFailure.
    fx.service.on("GET", path, jsonAnswer(202, body));
    EXPECT_EQ(formatErrorOf([&] { run(api.status(target)); }), "Missing verified billing status");
    fx.service.on("GET", path, fake::ScriptedResponse::text(200, ""));
    EXPECT_EQ(formatErrorOf([&] { run(api.status(target)); }), "Missing verified billing status");
    fx.service.on("GET", path, jsonAnswer(404, {{"code", "not_found"}}));
    EXPECT_THROW(run(api.status(target)), http::HttpFailure);
}

} // namespace
