/*
 * Checks the release models on their own first, then the API against a scripted service. The JSON
 * builders give an accepted body for the available and the scheduled state, and tests copy one and
 * alter it to provoke a single refusal. In the API test the order of steps matters: a route is
 * scripted again before each new answer, and the preview read there feeds the later schedule
 * calls.
 */
#include "core/api/number_release_api.h"

#include "core/api/verified_client_test_support.h"
#include "core/utils/uuid.h"

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::testing;
using nlohmann::json;

namespace {

const NumberReleaseTarget kTarget{"+4915123", "pur_1"};
// The stand-in service records paths decoded.
const std::string kSchedulePath = "/api/v1/me/numbers/+4915123/release-schedule";

json preview() {
    return {{"purchase_id", "pur_1"},
            {"phone_e164", "+4915123"},
            {"status", "available"},
            {"can_keep", false},
            {"preview_version", "pv1"},
            {"release_at", "2026-02-01T00:00:00.000Z"},
            {"slot_reusable_at", "2026-03-01T00:00:00Z"}};
}

// Differs from the preview in status and generation alone; release_at and slot_reusable_at must
// stay equal for a confirmation to be accepted.
json scheduled() {
    json s = preview();
    s["status"] = "scheduled";
    s["generation"] = "gen-7";
    return s;
}

TEST(NumberRelease, TargetsPathsAndSmallHelpers) {
    EXPECT_EQ(kTarget.path(), "/me/numbers/%2B4915123/releases") << "the plus sign is encoded, never bare";
    // A zero right after the plus and a dot in the purchase id are both refused at construction,
    // so no request can be built for such a target.
    EXPECT_EQ(formatErrorOf([] { NumberReleaseTarget("+0915123", "p"); }),
              "Original number purchase unavailable");
    EXPECT_EQ(formatErrorOf([] { NumberReleaseTarget("+4915123", "p.1"); }),
              "Original number purchase unavailable");

    // 128 characters is the longest accepted id; 129, an empty text, a number, a dot and an absent
    // value are refused.
    EXPECT_TRUE(validNumberPurchaseId(json(std::string(128, 'a'))));
    EXPECT_FALSE(validNumberPurchaseId(json(std::string(129, 'a'))));
    EXPECT_FALSE(validNumberPurchaseId(json("")));
    EXPECT_FALSE(validNumberPurchaseId(json(12)));
    EXPECT_FALSE(validNumberPurchaseId(json("a.b")));
    EXPECT_FALSE(validNumberPurchaseId(std::optional<QString>()));

    EXPECT_EQ(numberPurchaseLocation("pur_A-1"), "/profile?tab=2&purchase_id=pur_A-1");
    // The literal pins the derivation: one purchase and generation must give this key on every
    // run. The next line shows that a new generation gives a new key.
    EXPECT_EQ(numberRestoreKey("pur_1", "gen-7"), "12dbb3cf-c1c1-51d3-9c13-805876d579ff");
    EXPECT_NE(numberRestoreKey("pur_1", "gen-8"), numberRestoreKey("pur_1", "gen-7"));
    EXPECT_EQ(toString(NumberRestoreStatus::slotRequired), "NumberRestoreStatus.slotRequired");
    EXPECT_EQ(wireName(RentalRetentionState::awaitingActivation), "awaiting_activation");
    EXPECT_EQ(rentalRetentionStateFromWire("awaiting_activation"), RentalRetentionState::awaitingActivation);
    EXPECT_EQ(toString(NumberReleasePhase::draining), "NumberReleasePhase.draining");
}

TEST(NumberRelease, ScheduleReader) {
    const auto p = NumberReleaseSchedule::fromJson(preview(), kTarget);
    EXPECT_FALSE(p.isScheduled());
    EXPECT_EQ(p.releaseAtText, "2026-02-01T00:00:00.000Z");
    EXPECT_TRUE(NumberReleaseSchedule::fromJson(scheduled(), kTarget).isScheduled());

    const QString msg = "Unverified number release schedule";
    // Each refused body differs from an accepted one in a single field, so the message can be
    // traced to that field.
    json keepable = preview();
    keepable["can_keep"] = true;
    EXPECT_EQ(formatErrorOf([&] { NumberReleaseSchedule::fromJson(keepable, kTarget); }), msg);
    json withGeneration = preview();
    withGeneration["generation"] = "g";
    EXPECT_EQ(formatErrorOf([&] { NumberReleaseSchedule::fromJson(withGeneration, kTarget); }), msg);
    json otherPhone = preview();
    otherPhone["phone_e164"] = "+4915124";
    EXPECT_EQ(formatErrorOf([&] { NumberReleaseSchedule::fromJson(otherPhone, kTarget); }), msg);
    // With the case above of a generation on an available schedule, this fixes the rule both ways:
    // generation is present exactly when the status is scheduled.
    json noGeneration = scheduled();
    noGeneration.erase("generation");
    EXPECT_EQ(formatErrorOf([&] { NumberReleaseSchedule::fromJson(noGeneration, kTarget); }), msg);

    // forProfile takes unchecked JSON for phone and purchase id and gives an empty result where
    // fromJson throws, as the keepable body shows.
    EXPECT_TRUE(NumberReleaseSchedule::forProfile(preview(), json("+4915123"), json("pur_1")));
    EXPECT_FALSE(NumberReleaseSchedule::forProfile(preview(), json("+4915123"), json(1)));
    EXPECT_FALSE(NumberReleaseSchedule::forProfile(preview(), json("bad"), json("pur_1")));
    EXPECT_FALSE(NumberReleaseSchedule::forProfile(keepable, json("+4915123"), json("pur_1")));
}

TEST(NumberReleaseApi, StatusPreviewAndSchedule) {
    ServiceFixture fx;
    NumberReleaseApi api(*fx.client);
    const std::string releases = "/api/v1/me/numbers/+4915123/releases";
    const QString releaseId = uuidV7();

    fx.service.on("GET", releases, jsonAnswer(404, {{"code", "NUMBER_RELEASE_NOT_FOUND"}}));
    EXPECT_FALSE(run(api.status(kTarget)));
    EXPECT_EQ(fx.service.requests().at(0).queryValue("purchase_id"), "pur_1");
    // Same status and same words as before, but in lower case, so the call throws instead of
    // returning nullopt.
    fx.service.on("GET", releases, jsonAnswer(404, {{"code", "number_release_not_found"}}));
    EXPECT_THROW(run(api.status(kTarget)), http::HttpFailure);
    fx.service.on("GET", releases,
                  jsonAnswer(200, {{"purchase_id", "pur_1"},
                                   {"release_id", releaseId.toStdString()},
                                   {"status", "dispatched"}}));
    EXPECT_EQ(run(api.status(kTarget))->phase, NumberReleasePhase::dispatched);
    fx.service.on("GET", releases,
                  jsonAnswer(200, {{"purchase_id", "pur_2"},
                                   {"release_id", releaseId.toStdString()},
                                   {"status", "dispatched"}}));
    EXPECT_EQ(formatErrorOf([&] { run(api.status(kTarget)); }), "Unverified number release response");
    // 202 arrives as a response, not as a failure, and is refused by its status before the empty
    // object is read.
    fx.service.on("GET", releases, jsonAnswer(202, json::object()));
    EXPECT_EQ(formatErrorOf([&] { run(api.status(kTarget)); }), "Unverified number release status");

    fx.service.on("GET", kSchedulePath, jsonAnswer(200, preview()));
    const auto p = run(api.preview(kTarget));

    fx.service.on("POST", kSchedulePath, jsonAnswer(200, scheduled()));
    const auto confirmed = run(api.schedule(kTarget, p, "key 1"));
    EXPECT_EQ(confirmed.generation, std::optional<QString>("gen-7"));
    const auto post = fx.service.requests("POST", kSchedulePath).at(0);
    EXPECT_EQ(post.header("idempotency-key"), "key 1");
    EXPECT_EQ(post.json(), json({{"purchase_id", "pur_1"},
                                 {"release_at", "2026-02-01T00:00:00.000Z"},
                                 {"preview_version", "pv1"}}));

    // The same instant written another way is another schedule.
    json rewritten = scheduled();
    rewritten["release_at"] = "2026-02-01T01:00:00+01:00";
    fx.service.on("POST", kSchedulePath, jsonAnswer(200, rewritten));
    EXPECT_EQ(formatErrorOf([&] { run(api.schedule(kTarget, p, "k")); }),
              "Release schedule confirmation changed");
    // The body alone would confirm the preview; the status 202 is what refuses it.
    fx.service.on("POST", kSchedulePath, jsonAnswer(202, scheduled()));
    EXPECT_EQ(formatErrorOf([&] { run(api.schedule(kTarget, p, "k")); }),
              "Missing release schedule confirmation");

    // Clearing the log lets the last check prove that an already scheduled value is refused before
    // a request goes out.
    fx.service.clearRequests();
    EXPECT_EQ(formatErrorOf([&] { run(api.schedule(kTarget, confirmed, "k")); }), "Release preview changed");
    EXPECT_TRUE(fx.service.requests().empty());
}

} // namespace
