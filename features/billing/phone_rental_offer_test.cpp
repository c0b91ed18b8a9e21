/*
 * Checks the number-plan rules with plain data, calling the free functions directly without
 * building the gate widget. Two helpers supply the inputs that vary most, an availability answer
 * and a set of held numbers, while the catalogue and the change options are parsed from inline
 * JSON. Several tests run a table or a range of counts through one function, so a changed rule
 * shows up as the case that no longer holds.
 */
#include "features/billing/phone_rental_offer.h"

#include "core/api/http_types.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Covers three states: available, unavailable and not named. The last returns a default object and
// not one with false, because the two lead to opposite answers in the tests below.
ServiceAvailability provisioning(std::optional<bool> available) {
    if (!available) {
        return ServiceAvailability();
    }
    return ServiceAvailability::fromJson(Json{{"number_provision", *available}, {"recording", true}});
}

// Both isPurchasedDid and the active status are set on each entry, and the tests below rely on
// such entries counting as held: holding(3) stands for three rented numbers.
RegisteredNumbersData holding(int rented) {
    RegisteredNumbersData data;
    for (int i = 0; i < rented; ++i) {
        ProfileRegisteredNumber n;
        n.isPurchasedDid = true;
        n.status = QStringLiteral("active");
        data.registeredNumbers.push_back(n);
    }
    return data;
}

TEST(PhoneRentalOfferTest, CountsOfPlanIds) {
    // trimmed is what phoneRentalCountOf returns and screen what phoneRentalCountFromPlanId
    // returns; they differ only for the id with spaces around it. A suffix too large for qint64
    // gives no count, just like one that is not a number.
    struct Row {
        const char* id;
        std::optional<qint64> trimmed;
        std::optional<qint64> screen;
    } rows[] = {
        {"phone_rental", 1, 1},
        {"PHONE_RENTAL_3", 3, 3},
        {"phone_rental_", std::nullopt, std::nullopt},
        {"phone_rental_x", std::nullopt, std::nullopt},
        {" phone_rental ", 1, std::nullopt},
        {"phone_rental_99999999999999999999", std::nullopt, std::nullopt},
        {"pro", std::nullopt, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(phoneRentalCountOf(QString::fromLatin1(r.id)), r.trimmed);
        EXPECT_EQ(phoneRentalCountFromPlanId(QString::fromLatin1(r.id)), r.screen);
    }
}

TEST(PhoneRentalOfferTest, WithoutProvisioningSlotsCanBeKeptOrLoweredButNotRaised) {
    const RegisteredNumbersData three = holding(3);
    // With 2 current slots and 3 held numbers the limit is max(2, 3) = 3, so with provisioning off
    // the counts 1 to 3 pass and 4 fails.
    for (qint64 wanted = 1; wanted <= 4; ++wanted) {
        SCOPED_TRACE(wanted);
        EXPECT_EQ(phoneRentalCountOffered(provisioning(false), &three, 2, wanted), wanted <= 3);
        EXPECT_TRUE(phoneRentalCountOffered(provisioning(true), &three, 2, wanted));
        EXPECT_TRUE(phoneRentalCountOffered(provisioning(std::nullopt), nullptr, 0, wanted))
            << "a service the answer does not name counts as available";
    }
    // Nothing held and no current slots make the limit 0, so even a single number is turned down.
    EXPECT_FALSE(phoneRentalCountOffered(provisioning(false), nullptr, 0, 1));
}

TEST(PhoneRentalOfferTest, ARefusalHidesTheOfferUntilProvisioningIsReportedAvailable) {
    const RegisteredNumbersData none = holding(0);
    const RegisteredNumbersData one = holding(1);
    // The last three rows follow a refusal: there a held number no longer helps, and neither does
    // an answer that leaves the service out. Without a refusal, the same held number is enough to
    // keep the offer while provisioning is off.
    struct Row {
        std::optional<bool> provision;
        const RegisteredNumbersData* numbers;
        bool refused;
        bool offered;
    } rows[] = {
        {std::nullopt, nullptr, false, true}, {true, nullptr, false, true}, {false, nullptr, false, false},
        {false, &none, false, false},         {false, &one, false, true},   {std::nullopt, &one, true, false},
        {false, &one, true, false},           {true, nullptr, true, true},
    };
    // The failure text prints provision as 1 or 0, and as -1 when the answer did not name it.
    for (const Row& r : rows) {
        EXPECT_EQ(phoneRentalOffered(provisioning(r.provision), r.numbers, r.refused), r.offered)
            << "provision " << (r.provision ? int(*r.provision) : -1) << " refused " << r.refused;
    }
}

TEST(PhoneRentalOfferTest, DecisionsThatRaiseTheCountBecomeUnavailableWithoutProvisioning) {
    // Both options arrive as upgrade_now, so a different outcome below can come only from the
    // count rule.
    const ChangeOptions options = ChangeOptions::fromJson(Json::parse(R"({"group":"phone_rental","options":[
            {"target":{"plan_id":"phone_rental_2","cadence":"monthly"},"action":"upgrade_now"},
            {"target":{"plan_id":"phone_rental_4","cadence":"monthly"},"action":"upgrade_now"}]})"),
                                                          PlanChangePlatform::web);
    PlanTileCurrent current;
    current.planId = QStringLiteral("phone_rental");
    current.cadence = BillingCadence::monthly;
    current.provider = BillingProvider::stripe;
    const RegisteredNumbersData two = holding(2);
    // The current count is 1 and two numbers are held, which makes the limit 2: the plan for 2
    // numbers keeps its decision with provisioning off, while the plan for 4 loses it.
    auto decide = [&](const char* id, std::optional<bool> provision) {
        return phoneRentalDecision(options, provisioning(provision), current, 1, &two,
                                   QString::fromLatin1(id), PlanChangePlatform::web)
            .kind;
    };
    EXPECT_EQ(decide("phone_rental_2", false), PlanTileKind::upgradeNow);
    EXPECT_EQ(decide("phone_rental_4", false), PlanTileKind::unavailable);
    EXPECT_EQ(decide("phone_rental_4", true), PlanTileKind::upgradeNow);
}

TEST(PhoneRentalOfferTest, EntriesSortByCountThenPriceAndRestoreModeKeepsOnlyMoreNumbers) {
    // Of the seven elements, the plain string and phone_rental_x must be skipped, the second
    // because its id has no count. The other five stay, among them the plan without a price, and
    // Phone_Rental comes back in lower case.
    const Json plans = Json::parse(R"([
        {"plan_id":"phone_rental_2","monthly_price":9},
        {"plan_id":"Phone_Rental","monthly_price":3},
        "not an object",
        {"plan_id":"phone_rental_x","monthly_price":1},
        {"plan_id":"phone_rental_2"},
        {"plan_id":"phone_rental_3","monthly_price":12,"phone_limit":3},
        {"plan_id":"phone_rental_2","monthly_price":7}])");
    std::vector<std::pair<QString, double>> seen;
    for (const PhoneRentalEntry& e : phoneRentalEntries(plans, std::nullopt)) {
        seen.emplace_back(e.planId, e.monthlyPrice);
    }
    const std::vector<std::pair<QString, double>> sorted = {{"phone_rental", 3},
                                                            {"phone_rental_2", 0},
                                                            {"phone_rental_2", 7},
                                                            {"phone_rental_2", 9},
                                                            {"phone_rental_3", 12}};
    EXPECT_EQ(seen, sorted) << "a missing price counts as 0 and sorts first among its count";

    // The bound is exclusive, so the three plans for exactly 2 numbers drop out along with the one
    // for a single number.
    const auto restore = phoneRentalEntries(plans, 2);
    ASSERT_EQ(restore.size(), 1u);
    EXPECT_EQ(restore.front().planId, QStringLiteral("phone_rental_3"));
    // The id matches despite its capitals, and the price of 3 is returned. In the next check a
    // price of 0 counts as no price at all.
    EXPECT_EQ(phoneRentalFromPrice(plans), 3.0);
    EXPECT_EQ(phoneRentalFromPrice(Json::parse(R"([{"plan_id":"phone_rental","monthly_price":0}])")),
              std::nullopt);
}

TEST(PhoneRentalOfferTest, LosingSlots) {
    // lines matters only for bundles, which are compared by didLineLimit; number plans are judged
    // by the count in their id, so they leave it at 0.
    auto sub = [](const char* plan, qint64 lines = 0) {
        ProfileSubscription s;
        s.planId = QString::fromLatin1(plan);
        s.didLineLimit = lines;
        s.platform = QStringLiteral("stripe");
        return s;
    };
    std::vector<Bundle> bundles(2);
    bundles[0].id = QStringLiteral("plus");
    bundles[0].didLineLimit = 1;
    bundles[1].id = QStringLiteral("pro");
    bundles[1].didLineLimit = 3;

    ProfileSubscription keeping = sub("phone_rental_3");
    EXPECT_FALSE(isLosingSlots(QStringLiteral("phone_rental"), keeping, bundles));
    ProfileSubscription lowering = sub("phone_rental_3");
    // Only pendingPlanId is set here, so the target comes from the fallback, and the count falls
    // from 3 to 1.
    lowering.pendingPlanId = QStringLiteral("phone_rental");
    EXPECT_TRUE(isLosingSlots(QStringLiteral("phone_rental"), lowering, bundles));
    ProfileSubscription notRenewing = sub("phone_rental");
    // There is no target plan in this case: not renewing is enough to lose the slot.
    notRenewing.autoRenewing = false;
    EXPECT_TRUE(isLosingSlots(QStringLiteral("phone_rental"), notRenewing, bundles));

    ProfileSubscription toPlus = sub("pro", 3);
    // The subscription has 3 lines and the catalogue gives plus 1, so this move loses lines. The
    // next case names a bundle the list does not hold, which leaves nothing to compare.
    toPlus.pendingPlanId = QStringLiteral("plus");
    EXPECT_TRUE(isLosingSlots(QStringLiteral("bundle"), toPlus, bundles));
    ProfileSubscription toUnknown = sub("pro", 3);
    toUnknown.pendingPlanId = QStringLiteral("max");
    EXPECT_FALSE(isLosingSlots(QStringLiteral("bundle"), toUnknown, bundles))
        << "a target outside the catalogue does not count";
}

TEST(PhoneRentalOfferTest, OnlyThe409WithItsCodeIsTheUnavailableRefusal) {
    auto failure = [](int status, Json body) {
        http::Response response;
        response.statusCode = status;
        response.body = std::move(body);
        return std::make_exception_ptr(http::HttpFailure(
            http::Request{}, response, http::FailureKind::BadResponse, QStringLiteral("x")));
    };
    // Each failing case departs from this one in a single respect: the status, the code, a body
    // that is a string and not an object, or an exception of another type.
    EXPECT_TRUE(isPhoneRentalUnavailable(failure(409, {{"code", "phone_rental_unavailable"}})));
    EXPECT_FALSE(isPhoneRentalUnavailable(failure(400, {{"code", "phone_rental_unavailable"}})));
    EXPECT_FALSE(isPhoneRentalUnavailable(failure(409, {{"code", "checkout_already_paid"}})));
    EXPECT_FALSE(isPhoneRentalUnavailable(failure(409, "phone_rental_unavailable")));
    EXPECT_FALSE(isPhoneRentalUnavailable(std::make_exception_ptr(std::runtime_error("x"))));
}

} // namespace
} // namespace velquin
