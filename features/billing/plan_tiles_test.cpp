/*
 * Pins the plan tile decisions and the wallet rules to exact results. Small helpers turn JSON
 * fragments and short arguments into change options, current plans and subscriptions; the tests
 * pass those to the pure functions of PlanTiles and PlanChangePolicy. Whole decisions are compared
 * through their log text, so one expected string covers kind, mode, reason, store and note
 * together, and a change to that text format breaks these tests too. The tests share no mutable
 * state and can run in any order.
 */
#include "features/billing/plan_tiles.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Decisions here are requested as the web platform, so a plan billed by Apple or Google counts as
// a store plan seen from outside its store.
constexpr auto web = PlanChangePlatform::web;
constexpr auto monthly = BillingCadence::monthly;
constexpr auto yearly = BillingCadence::yearly;

// Puts the list into the envelope of a change options answer and reads it with fromJson, so the
// cases also depend on how the parser fills in fields an option leaves out, such as cadence,
// provider or available.
ChangeOptions options(const char* list) {
    return ChangeOptions::fromJson(Json::parse(std::string(R"({"group":"bundle","options":)") + list + "}"),
                                   web);
}

// The defaults describe a plan paid through Stripe whose manageable flag is unknown. Unknown is
// not the same as false: for an option refused with managed_on_other_platform, false turns the
// tile into managedOnWeb, while unknown leaves it unavailable and keeps the reason.
PlanTileCurrent current(const char* plan, std::optional<BillingCadence> cadence,
                        std::optional<BillingProvider> provider = BillingProvider::stripe,
                        std::optional<bool> manageable = std::nullopt) {
    PlanTileCurrent c;
    c.planId = QString::fromLatin1(plan);
    c.cadence = cadence;
    c.provider = provider;
    c.manageable = manageable;
    return c;
}

// PlanTarget is filled by position; the first and last fields stay empty, so a pending change is
// matched by plan id and cadence alone. An empty cadence stands for a change that does not name
// one.
std::optional<PlanTarget> target(const char* plan, std::optional<BillingCadence> cadence) {
    return PlanTarget{std::nullopt, QString::fromLatin1(plan), cadence, std::nullopt};
}

std::string text(const PlanTileDecision& d) {
    return planTileDecisionText(d).toStdString();
}
// Gives a missing decision a text of its own, so "no override" can be compared in the same way as
// a decision.
std::string text(const std::optional<PlanTileDecision>& d) {
    return d ? text(*d) : std::string("none");
}

// Runs fromOptions over a table of options, current plan and tile. The first cases settle the tile
// from the current plan or a pending change; the later ones depend on which option is picked and
// how its action, availability and timing are read.
TEST(PlanTilesTest, DecisionsFromOptions) {
    struct Case {
        const char* name;
        const char* options;
        PlanTileCurrent current;
        const char* plan;
        BillingCadence cadence;
        const char* expected;
    };
    const auto proMonthly = current("pro", monthly);
    // Without a cadence the pending target claims the starter tile at both cadences, which is why
    // the yearly tile is expected as scheduled. The options of that case offer only max, so the
    // pending change has to be found without help from an option.
    auto pendingStarter = proMonthly;
    pendingStarter.pendingTarget = target("starter", std::nullopt);
    // With a yearly cadence the pending target claims only the yearly tile. The monthly starter
    // tile has no option either and ends as unavailable.
    auto pendingStarterYearly = proMonthly;
    pendingStarterYearly.pendingTarget = target("Starter", yearly);
    // Names neither provider, timing nor availability, so the cases using it rest on the defaults:
    // the option counts as enabled, and upgrade_now alone gives the mode now.
    const char* upgradeMax = R"([{"target":{"plan_id":"max","cadence":"monthly"},"action":"upgrade_now"}])";
    // Where two options fit a tile, an enabled one goes before a disabled one, Stripe before
    // Google, and the earlier before an equal later one. An exact cadence goes before all of this:
    // with a loose enabled schedule and a monthly upgrade marked unavailable, the monthly tile
    // takes the monthly option and is unavailable. The loose option serves the yearly tile only
    // when no option names that cadence. A refused option with an alternative at period_end still
    // becomes switchAtRenewal and keeps its reason mid_cycle.
    const Case cases[] = {
        {"the current plan at its cadence", "[]", proMonthly, "Pro", monthly,
         "PlanTileDecision(PlanTileKind.current, mode: null, reason: null, store: null, note: null)"},
        {"the current plan at the other cadence", "[]", proMonthly, "pro", yearly,
         "PlanTileDecision(PlanTileKind.unavailable, mode: null, reason: null, store: null, note: null)"},
        {"free is current at either cadence", "[]", current("free", std::nullopt, std::nullopt), "free",
         yearly, "PlanTileDecision(PlanTileKind.current, mode: null, reason: null, store: null, note: null)"},
        {"a current plan managed on the web is noted", "[]",
         current("pro", monthly, BillingProvider::stripe, false), "pro", monthly,
         "PlanTileDecision(PlanTileKind.current, mode: null, reason: null, store: stripe, "
         "note: PlanTileKind.managedOnWeb)"},
        {"a pending target without cadence, before the options", upgradeMax, pendingStarter, "starter",
         yearly,
         "PlanTileDecision(PlanTileKind.scheduled, mode: null, reason: null, store: null, note: null)"},
        {"a yearly pending target leaves the monthly tile", "[]", pendingStarterYearly, "starter", monthly,
         "PlanTileDecision(PlanTileKind.unavailable, mode: null, reason: null, store: null, note: null)"},
        {"an upgrade", upgradeMax, proMonthly, "max", monthly,
         "PlanTileDecision(PlanTileKind.upgradeNow, mode: now, reason: null, store: null, note: null)"},
        {"the enabled of two options wins",
         R"([{"target":{"plan_id":"max","cadence":"monthly"},"action":"upgrade_now","available":false,"reason":"x"},
             {"target":{"plan_id":"max","cadence":"monthly"},"action":"schedule"}])",
         proMonthly, "max", monthly,
         "PlanTileDecision(PlanTileKind.switchAtRenewal, mode: at_renewal, reason: null, store: null, note: "
         "null)"},
        {"stripe beats google",
         R"([{"target":{"plan_id":"max","cadence":"monthly","provider":"google"},"action":"upgrade_now"},
             {"target":{"plan_id":"max","cadence":"monthly","provider":"stripe"},"action":"schedule"}])",
         current("pro", monthly, BillingProvider::apple), "max", monthly,
         "PlanTileDecision(PlanTileKind.switchAtRenewal, mode: at_renewal, reason: null, store: null, note: "
         "null)"},
        {"equal scores: the earlier",
         R"([{"target":{"plan_id":"max","cadence":"monthly"},"action":"schedule"},
             {"target":{"plan_id":"max","cadence":"monthly"},"action":"upgrade_now"}])",
         proMonthly, "max", monthly,
         "PlanTileDecision(PlanTileKind.switchAtRenewal, mode: at_renewal, reason: null, store: null, note: "
         "null)"},
        {"an option without cadence only when none has the tile's",
         R"([{"target":{"plan_id":"max"},"action":"schedule"},
             {"target":{"plan_id":"max","cadence":"monthly"},"action":"upgrade_now","available":false}])",
         proMonthly, "max", monthly,
         "PlanTileDecision(PlanTileKind.unavailable, mode: null, reason: null, store: null, note: null)"},
        {"the loose option otherwise", R"([{"target":{"plan_id":"max"},"action":"schedule"}])", proMonthly,
         "max", yearly,
         "PlanTileDecision(PlanTileKind.switchAtRenewal, mode: at_renewal, reason: null, store: null, note: "
         "null)"},
        {"schedule not purchasable here",
         R"([{"target":{"plan_id":"max","cadence":"monthly"},"action":"schedule","purchasable_here":false,
              "reason":"store_only"}])",
         proMonthly, "max", monthly,
         "PlanTileDecision(PlanTileKind.unavailable, mode: null, reason: store_only, store: null, note: "
         "null)"},
        {"an unavailable option with a later alternative",
         R"([{"target":{"plan_id":"max","cadence":"monthly"},"action":"unavailable","reason":"mid_cycle",
              "alternative":{"timing":"period_end"}}])",
         proMonthly, "max", monthly,
         "PlanTileDecision(PlanTileKind.switchAtRenewal, mode: at_renewal, reason: mid_cycle, store: null, "
         "note: null)"},
        {"managed on another platform, not manageable here",
         R"([{"target":{"plan_id":"max","cadence":"monthly"},"action":"unavailable",
              "reason":"managed_on_other_platform"}])",
         current("pro", monthly, BillingProvider::stripe, false), "max", monthly,
         "PlanTileDecision(PlanTileKind.managedOnWeb, mode: null, reason: null, store: stripe, note: null)"},
        {"managed on another platform, manageable unknown",
         R"([{"target":{"plan_id":"max","cadence":"monthly"},"action":"unavailable",
              "reason":"managed_on_other_platform"}])",
         proMonthly, "max", monthly,
         "PlanTileDecision(PlanTileKind.unavailable, mode: null, reason: managed_on_other_platform, store: "
         "null, "
         "note: null)"},
        {"cancel of a store plan has no decision of its own",
         R"([{"target":{"plan_id":"free"},"action":"cancel","reason":"store"}])",
         current("pro", monthly, BillingProvider::apple), "free", monthly,
         "PlanTileDecision(PlanTileKind.unavailable, mode: null, reason: store, store: null, note: null)"},
        {"cancel of a web plan", R"([{"target":{"plan_id":"free"},"action":"cancel"}])", proMonthly, "free",
         yearly,
         "PlanTileDecision(PlanTileKind.cancel, mode: at_renewal, reason: null, store: null, note: null)"},
        {"store manage names the store",
         R"([{"target":{"plan_id":"max","cadence":"monthly","provider":"apple"},"action":"store_manage"}])",
         proMonthly, "max", monthly,
         "PlanTileDecision(PlanTileKind.managedInStore, mode: null, reason: null, store: apple, note: null)"},
        {"a provider switch now",
         R"([{"target":{"plan_id":"max","cadence":"monthly"},"action":"switch_provider","timing":"immediate"}])",
         proMonthly, "max", monthly,
         "PlanTileDecision(PlanTileKind.switchNow, mode: now, reason: null, store: null, note: null)"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the streamed name tells which row
    // failed, as the line number is the same for all of them.
    for (const Case& c : cases) {
        EXPECT_EQ(text(PlanTiles::fromOptions(options(c.options), c.cadence, c.current,
                                              QString::fromLatin1(c.plan), web)),
                  c.expected)
            << c.name;
    }
}

// A Google subscription gets a more helpful reason when the wanted tile differs in both plan and
// cadence. From pro monthly, max yearly changes two things; if one of the single steps is on
// offer, the reason becomes one_change_at_a_time.
TEST(PlanTilesTest, OneChangeAtATimeOnGoogle) {
    const char* maxYearly = R"({"target":{"plan_id":"max","cadence":"yearly"},"action":"unavailable",
                                "reason":"plan_change_unavailable"})";
    const std::string alone = std::string("[") + maxYearly + "]";
    // Offers the step that changes only the plan: pro monthly to max monthly.
    const std::string withMaxMonthly =
        std::string("[") + maxYearly +
        R"(,{"target":{"plan_id":"max","cadence":"monthly"},"action":"schedule"}])";
    // Offers the step that changes only the cadence: pro monthly to pro yearly.
    const std::string withProYearly =
        std::string("[") + maxYearly +
        R"(,{"target":{"plan_id":"pro","cadence":"yearly"},"action":"schedule"}])";
    const auto google = current("pro", monthly, BillingProvider::google);
    const auto stripe = current("pro", monthly, BillingProvider::stripe);
    // Asks for the yearly max tile each time and returns just its reason, so the four checks
    // differ only in the options and the provider.
    const auto reasonOf = [](const std::string& list, const PlanTileCurrent& c) {
        return PlanTiles::fromOptions(options(list.c_str()), yearly, c, QStringLiteral("max"), web).reason;
    };
    EXPECT_EQ(reasonOf(withMaxMonthly, google), QStringLiteral("one_change_at_a_time"));
    EXPECT_EQ(reasonOf(withProYearly, google), QStringLiteral("one_change_at_a_time"));
    // With no single step on offer the advice would lead nowhere, so the reason sent with the
    // option stays.
    EXPECT_EQ(reasonOf(alone, google), QStringLiteral("plan_change_unavailable"));
    // The same options under Stripe keep the original reason, which ties the rewording to Google
    // and not to the options.
    EXPECT_EQ(reasonOf(withMaxMonthly, stripe), QStringLiteral("plan_change_unavailable"));
}

// Covers the tiles shown before change options exist. An override appears only for a pending
// target or for a paid plan managed elsewhere; otherwise none is returned and the catalogue
// decides.
TEST(PlanTilesTest, FallbackWithoutOptions) {
    // manageable is false here, which makes the other tiles point to the Apple store.
    const auto apple = current("pro", monthly, BillingProvider::apple, false);
    EXPECT_EQ(
        text(PlanTiles::fallbackOverride(apple, false, QStringLiteral("max"), web)),
        "PlanTileDecision(PlanTileKind.managedInStore, mode: null, reason: null, store: apple, note: null)");
    // The tile of the current plan is left alone even when the plan is managed in a store, so it
    // can still show as current.
    EXPECT_EQ(text(PlanTiles::fallbackOverride(apple, true, QStringLiteral("pro"), web)), "none");
    EXPECT_EQ(
        text(PlanTiles::fallbackOverride(current("free", std::nullopt), false, QStringLiteral("max"), web)),
        "none");
    auto pending = current("pro", monthly);
    // The capital letter is deliberate input: plan ids must match without regard to case, so "Max"
    // schedules the tile "max". The yearly cadence plays no part, since fallbackOverride is given
    // no cadence to compare.
    pending.pendingTarget = target("Max", yearly);
    EXPECT_EQ(text(PlanTiles::fallbackOverride(pending, false, QStringLiteral("max"), web)),
              "PlanTileDecision(PlanTileKind.scheduled, mode: null, reason: null, store: null, note: null)");
    // A pending change marks only its own target; starter stays with the catalogue.
    EXPECT_EQ(text(PlanTiles::fallbackOverride(pending, false, QStringLiteral("starter"), web)), "none");
}

// Two paid plans overlap: pro billed by Apple is passed as the overlap, and max billed by Stripe
// as the plan shown as current. A tile may then offer a change only if it is billed by the
// provider of the overlap; other offers turn into overlapping_plans.
TEST(PlanTilesTest, WhileOverlapping) {
    OverlappingPlan first;
    first.planId = QStringLiteral("Pro");
    first.cadence = monthly;
    first.provider = BillingProvider::apple;
    OverlappingPlan shown;
    shown.planId = QStringLiteral("max");
    shown.provider = BillingProvider::stripe;
    // Builds the decision for starter from real options instead of by hand, so it carries whatever
    // fromOptions records about the option's provider, which the overlap rule needs.
    const auto decisionOf = [](const char* list) {
        return PlanTiles::fromOptions(options(list), monthly, current("max", monthly),
                                      QStringLiteral("starter"), web);
    };
    // Keeps the cadence, the overlap and the shown plan fixed, so each check varies only the
    // incoming decision and the tile's plan.
    const auto over = [&](std::optional<PlanTileDecision> d, const char* plan) {
        return text(PlanTiles::whileOverlapping(d, monthly, first, QString::fromLatin1(plan), web, shown));
    };
    const std::string overlapping = "PlanTileDecision(PlanTileKind.unavailable, mode: null, reason: "
                                    "overlapping_plans, store: null, note: null)";
    // The shown plan has no cadence, yet its monthly tile is current: the match rests on the plan
    // id.
    EXPECT_EQ(over(std::nullopt, "max"),
              "PlanTileDecision(PlanTileKind.current, mode: null, reason: null, store: null, note: null)");
    // The overlapping plan itself is not presented as current while another plan is shown in that
    // role.
    EXPECT_EQ(over(std::nullopt, "pro"), overlapping);
    EXPECT_EQ(over(std::nullopt, "starter"), overlapping); // the overlap is not billed here
    // A change that is already scheduled passes through unaltered, as hiding it would lose
    // information the user needs.
    PlanTileDecision scheduled;
    scheduled.kind = PlanTileKind::scheduled;
    EXPECT_EQ(over(scheduled, "starter"), text(scheduled));
    // Same tile and action as the Apple option below; only the provider differs. Stripe does not
    // bill the overlapping pro plan, so the offer is replaced.
    const auto byStripe = decisionOf(
        R"([{"target":{"plan_id":"starter","cadence":"monthly","provider":"stripe"},"action":"schedule"}])");
    EXPECT_EQ(over(byStripe, "starter"), overlapping);
    const auto byApple = decisionOf(
        R"([{"target":{"plan_id":"starter","cadence":"monthly","provider":"apple"},"action":"schedule"}])");
    EXPECT_EQ(over(byApple, "starter"), text(byApple));
    // A refusal because a change is in progress gives way to the overlap reason, while a refusal
    // for another reason, store_only below, is kept.
    PlanTileDecision inProgress;
    inProgress.reason = QStringLiteral("plan_change_in_progress");
    EXPECT_EQ(over(inProgress, "starter"), overlapping);
    PlanTileDecision otherReason;
    otherReason.reason = QStringLiteral("store_only");
    EXPECT_EQ(over(otherReason, "starter"), text(otherReason));
}

// An option that merely names the yearly cadence is not enough, and neither is an enabled monthly
// one: the middle check has one of each and still expects false.
TEST(PlanTilesTest, YearlyOffered) {
    const auto c = current("pro", monthly);
    EXPECT_FALSE(PlanTiles::yearlyOffered(options("[]"), c, web));
    EXPECT_FALSE(PlanTiles::yearlyOffered(
        options(R"([{"target":{"plan_id":"max","cadence":"monthly"},"action":"upgrade_now"},
                    {"target":{"plan_id":"max","cadence":"yearly"},"action":"unavailable"}])"),
        c, web));
    EXPECT_TRUE(PlanTiles::yearlyOffered(
        options(R"([{"target":{"plan_id":"max","cadence":"yearly"},"action":"schedule"}])"), c, web));
}

// Sets the group after parsing, so the fragments need not repeat it and restrictionFor finds the
// entry under "bundle". Without a wallet the billing_wallet key is left out altogether, not sent
// with zero credits.
SubscriptionsData subscriptions(const char* bundle, bool wallet = true) {
    Json entry = Json::parse(bundle);
    entry["group"] = "bundle";
    Json answer = {{"subscriptions", Json::array({entry})}};
    if (wallet) {
        answer["billing_wallet"] = {{"available_credits", 500}, {"reserved_credits", 0}, {"revision", 1}};
    }
    return SubscriptionsData::fromJson(answer);
}

// A restriction needs a wallet together with a paid Stripe plan that is still running. A cancelled
// plan or a pending change tightens it from walletStripe to walletStripeLocked.
TEST(PlanChangePolicyTest, Restrictions) {
    // A fixed moment keeps the result independent of the clock. The cancelled plan with an end
    // expired a month earlier and restricts nothing; the one without an end counts as still
    // running and is locked.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2025-06-01T12:00:00Z"), Qt::ISODate);
    struct Case {
        const char* name;
        const char* bundle;
        bool wallet;
        PlanChangeRestriction expected;
    };
    const Case cases[] = {
        {"active web plan", R"({"plan_id":"pro","platform":"stripe","status":"active"})", true,
         PlanChangeRestriction::walletStripe},
        {"free plan", R"({"plan_id":"free","platform":"stripe","status":"active"})", true,
         PlanChangeRestriction::none},
        {"store plan", R"({"plan_id":"pro","platform":"apple","status":"active"})", true,
         PlanChangeRestriction::none},
        {"no wallet", R"({"plan_id":"pro","platform":"stripe","status":"active"})", false,
         PlanChangeRestriction::none},
        {"expired", R"({"plan_id":"pro","platform":"stripe","status":"expired"})", true,
         PlanChangeRestriction::none},
        {"cancelled and ended",
         R"({"plan_id":"pro","platform":"stripe","status":"cancelled","expires_at":"2025-05-01T00:00:00Z"})",
         true, PlanChangeRestriction::none},
        {"cancelled without an end", R"({"plan_id":"pro","platform":"stripe","status":"cancelled"})", true,
         PlanChangeRestriction::walletStripeLocked},
        {"a change pending",
         R"({"plan_id":"pro","platform":"stripe","status":"active","pending_plan_id":"max"})", true,
         PlanChangeRestriction::walletStripeLocked},
    };
    for (const Case& c : cases) {
        // Comparing the texts makes a failure print the restriction's name instead of a bare enum
        // value.
        EXPECT_EQ(planChangeRestrictionText(PlanChangePolicy::restrictionFor(
                      subscriptions(c.bundle, c.wallet), QStringLiteral("bundle"), now)),
                  planChangeRestrictionText(c.expected))
            << c.name;
    }
}

// The current plan is monthly with rank 2 throughout. Under walletStripe a free bundle is allowed
// at either cadence, and a paid one must rank lower and keep the cadence: order 1 passes monthly
// but not yearly, and order 2 fails because an equal rank is not lower. The locked state refuses
// even the free bundle.
TEST(PlanChangePolicyTest, AllowedBundles) {
    // Only price and sort order are set: price 0 makes the bundle free, and the order is compared
    // with the rank.
    const auto bundle = [](double price, qint64 order) {
        Bundle b;
        b.monthlyPrice = price;
        b.sortOrder = order;
        return b;
    };
    const QString m = QStringLiteral("monthly");
    const QString y = QStringLiteral("yearly");
    using R = PlanChangeRestriction;
    EXPECT_TRUE(PlanChangePolicy::allows(R::none, m, 2, bundle(30, 5), y));
    EXPECT_TRUE(PlanChangePolicy::allows(R::walletStripe, m, 2, bundle(0, 0), y));
    EXPECT_TRUE(PlanChangePolicy::allows(R::walletStripe, m, 2, bundle(10, 1), m));
    EXPECT_FALSE(PlanChangePolicy::allows(R::walletStripe, m, 2, bundle(10, 1), y));
    EXPECT_FALSE(PlanChangePolicy::allows(R::walletStripe, m, 2, bundle(20, 2), m));
    EXPECT_FALSE(PlanChangePolicy::allows(R::walletStripeLocked, m, 2, bundle(0, 0), m));

    const AppLocalizations t(l10n::CatalogueLocale::En);
    // The empty optional converts to false, so this demands no sentence at all, not an empty one.
    EXPECT_FALSE(PlanChangePolicy::phoneRentalExplanation(R::none, t));
    EXPECT_EQ(PlanChangePolicy::phoneRentalExplanation(R::walletStripeLocked, t),
              t.planChangePhoneRentalNotYet());
}

} // namespace
} // namespace velquin
