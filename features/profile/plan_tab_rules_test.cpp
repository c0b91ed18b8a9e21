// The plan tab's rules as tables: the grid, dates, dollar prices, the best
// value pack, the credits figures and both roads of a plan card's button.
#include "features/profile/plan_tab_rules.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "tools/testing/time_zone_override.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using namespace plan_tab;

// A default AppLocale resolves to English here, which the literal labels in the tests below rely
// on.
AppLocalizations en() {
    return lookupAppLocalizations(AppLocale{});
}

// The id doubles as the display name, and sort becomes the rank that cards are compared by. The
// yearly price is ten monthly ones, so a plan priced 0 is free in both cadences.
Bundle plan(const QString& id, double monthly, qint64 sort) {
    Bundle b;
    b.id = id;
    b.displayName = id;
    b.monthlyPrice = monthly;
    b.yearlyPrice = monthly * 10;
    b.sortOrder = sort;
    return b;
}

// Covers the empty grid, the limits of three and four cards, the even spread over rows and the
// padding of the last row.
TEST(PlanTabGridTest, RowsFollowTheWidth) {
    struct Case {
        int plans;
        int width;
        std::vector<std::vector<int>> rows;
    };
    // With four plans, width 800 has room for three cards but is balanced to two rows of two,
    // while 1000 fits all four. Six plans at 1300 would have room for five in a row and still stop
    // at three.
    const std::vector<Case> cases = {
        {0, 1000, {}},
        {5, 1000, {{0, 1, 2}, {3, 4, -1}}},
        {4, 800, {{0, 1}, {2, 3}}},
        {4, 1000, {{0, 1, 2, 3}}},
        {6, 1300, {{0, 1, 2}, {3, 4, 5}}},
        {3, 200, {{0}, {1}, {2}}},
        {2, 240, {{0}, {1}}},
        {2, 492, {{0, 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bundleGridRows(c.plans, c.width), c.rows) << c.plans << " plans in " << c.width;
    }
    // Both sides of the step to two cards are tested: 2 * 240 + 12 = 492 is the first width that
    // holds two. Width 0 still yields one column.
    EXPECT_EQ(plansPerRow(0), 1);
    EXPECT_EQ(plansPerRow(491), 1);
    EXPECT_EQ(plansPerRow(492), 2);
    EXPECT_EQ(plansPerRow(1000), 4);
}

TEST(PlanTabFormatTest, ExpiresDatesNeedAYearFrom2000) {
    // Honolulu is ten hours behind UTC, so a date wrongly read as midnight UTC would show as the
    // day before.
    testing::ScopedTimeZone zone("Pacific/Honolulu");
    EXPECT_EQ(formatExpiresDate(QStringLiteral("2024-05-01"), "en"), QStringLiteral("May 1, 2024"))
        << "a date alone is that day in any time zone";
    // 06:00 UTC on May 1 is 20:00 on April 30 in Honolulu, so a full date-time does follow the
    // local zone.
    EXPECT_EQ(formatExpiresDate(QStringLiteral("2024-05-01T06:00:00Z"), "en"),
              QStringLiteral("Apr 30, 2024"));
    // The year limit is checked on both paths, the date alone and the date-time.
    EXPECT_EQ(formatExpiresDate(QStringLiteral("1999-12-31"), "en"), std::nullopt);
    EXPECT_EQ(formatExpiresDate(QStringLiteral("1999-12-31T23:00:00Z"), "en"), std::nullopt);
    EXPECT_EQ(formatExpiresDate(QStringLiteral("soon"), "en"), std::nullopt);
    // An empty text and a missing one are separate inputs, and both yield no date.
    EXPECT_EQ(formatExpiresDate(QString(), "en"), std::nullopt);
    EXPECT_EQ(formatExpiresDate(std::nullopt, "en"), std::nullopt);
}

// Whole and two-decimal amounts alternate within one locale, which also checks that the cached
// formatter does not keep the digits of an earlier call.
TEST(PlanTabFormatTest, DollarsUseThePlainSignAndLatinDigits) {
    struct Case {
        const char* tag;
        double amount;
        bool whole;
        QString text;
    };
    // German puts the sign after the number with a no-break space, U+00A0, between them. The
    // unknown tag "xx" falls back to the English pattern.
    const std::vector<Case> cases = {
        {"en", 9.5, false, QStringLiteral("$9.50")},        {"en", 1, true, QStringLiteral("$1")},
        {"en", 1234.5, false, QStringLiteral("$1,234.50")}, {"de", 9.5, false, QStringLiteral("9,50\u00a0$")},
        {"de", 1, true, QStringLiteral("1\u00a0$")},        {"xx", 9.5, false, QStringLiteral("$9.50")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatUsd(c.amount, c.tag, c.whole), c.text) << c.tag << " " << c.amount;
    }
    // Only pieces of the Arabic text are checked, so the place of the sign and any direction marks
    // are left open.
    const QString ar = formatUsd(9.5, "ar");
    EXPECT_TRUE(ar.contains(u'$')) << ar.toStdString();
    EXPECT_FALSE(ar.contains(QStringLiteral("US"))) << ar.toStdString();
    EXPECT_TRUE(ar.contains(u'9') && ar.contains(QStringLiteral("50")))
        << "Latin digits: " << ar.toStdString();
}

TEST(PlanTabPacksTest, BestValueIsStrictlyTheMostCreditsPerDollar) {
    // Rows are price first, then credits; the ids p0, p1 and so on follow the position.
    auto packs = [](std::vector<std::pair<double, qint64>> rows) {
        std::vector<CreditPack> out;
        for (auto [price, credits] : rows) {
            out.push_back(CreditPack{QStringLiteral("p%1").arg(out.size()), price, credits, 0});
        }
        return out;
    };
    // The rates are 100, 110 and 110 credits per dollar, so the second pack wins over the equal
    // third. In the next line both rates are 100 and the first stays.
    EXPECT_EQ(bestValuePack(packs({{5, 500}, {10, 1100}, {20, 2200}})), 1u) << "a tie keeps the earlier";
    EXPECT_EQ(bestValuePack(packs({{5, 500}, {10, 1000}})), 0u);
    EXPECT_EQ(bestValuePack(packs({{5, 500}})), std::nullopt);
    EXPECT_EQ(bestValuePack(packs({{0, 900}, {5, 500}})), std::nullopt) << "only priced packs count";
    // The unpriced pack is skipped but still counts as a position: 500 / 4 = 125 beats 500 / 5 =
    // 100, and the answer is index 2 of the full list, not 1 of the priced ones.
    EXPECT_EQ(bestValuePack(packs({{0, 9000}, {5, 500}, {4, 500}})), 2u);
    // 500 / 3 is 166.67, which rounds up to 167; cutting off the fraction would give 166.
    EXPECT_EQ(creditsPerDollar(CreditPack{"a", 3, 500, 0}), 167);
    EXPECT_EQ(creditsPerDollar(CreditPack{"a", 0, 500, 0}), std::nullopt);
}

TEST(PlanTabCreditsTest, FiguresComeFromTheWalletOrTheAllowance) {
    // Builds one active bundle with a limit of 1000. The wallet is attached after parsing, so the
    // rest of the data is the same with and without it.
    auto data = [](qint64 used, qint64 topUp, std::optional<qint64> wallet) {
        Json j = {{"subscriptions",
                   {{{"group", "bundle"},
                     {"plan_id", "plus"},
                     {"status", "active"},
                     {"monthly_credits_limit", 1000},
                     {"monthly_credits_used", used}}}},
                  {"topup_credits_balance", topUp}};
        SubscriptionsData d = SubscriptionsData::fromJson(j);
        if (wallet) {
            d.billingWallet = BillingWallet{};
            d.billingWallet->availableCredits = *wallet;
        }
        return CreditsFigures::of(d);
    };
    // The fields are hasWallet, monthlyLimit, remaining, topUp and available. Using 250 leaves
    // 750, and a top-up of 40 raises only the available figure, to 790.
    EXPECT_EQ(data(250, 0, {}), (CreditsFigures{false, 1000, 750, 0, 750}));
    EXPECT_EQ(data(250, 40, {}), (CreditsFigures{false, 1000, 750, 40, 790}));
    // Use of 1200 against 1000 stops at 0 instead of turning into -200.
    EXPECT_EQ(data(1200, 0, {}), (CreditsFigures{false, 1000, 0, 0, 0}));
    // The wallet's 55 replaces the 790 that the allowance and top-up would give; the figures are
    // not added together.
    EXPECT_EQ(data(250, 40, 55).available, 55);
}

// Runs subscriptions through PlanTabAccount::of and then catalogueButton, so the rank and period
// are derived from JSON and not set by hand.
TEST(PlanTabCardsTest, CatalogueRoadLabelsAndActions) {
    const AppLocalizations t = en();
    // The plan column of the cases indexes this list, and here index and sort order agree: free is
    // 0 and pro is 3.
    const std::vector<Bundle> catalogue = {plan("free", 0, 0), plan("starter", 9, 1), plan("plus", 19, 2),
                                           plan("pro", 39, 3)};
    // The platform is "stripe" for paid plans because the cancel branch asks for it; the free
    // account gets an empty one.
    auto account = [&](const QString& id, const QString& period, std::optional<QString> pending = {}) {
        Json sub = {{"group", "bundle"},
                    {"plan_id", sstr(id)},
                    {"status", "active"},
                    {"billing_period", sstr(period)},
                    {"platform", id == "free" ? "" : "stripe"}};
        if (pending) {
            sub["pending_plan_id"] = sstr(*pending);
        }
        return PlanTabAccount::of(SubscriptionsData::fromJson({{"subscriptions", {sub}}}), catalogue,
                                  QDateTime::currentDateTime());
    };
    struct Case {
        const char* name;
        PlanTabAccount account;
        int plan;
        bool yearly;
        bool intro;
        QString label;
        PlanCardAction action;
        bool enabled;
        bool filled;
    };
    // For the plus account the rank is 2: pro with 3 is an upgrade, starter with 1 a downgrade
    // that is enabled but not filled. The free card offers the cancellation in both views, yet
    // only the monthly one is enabled. The pending id "PRO" must match the plan "pro" despite its
    // case.
    const std::vector<Case> cases = {
        {"free account, free card", account("free", "monthly"), 0, false, false, "Current plan",
         PlanCardAction::current, false, false},
        {"free account, paid card", account("free", "monthly"), 2, false, false, "Upgrade",
         PlanCardAction::buy, true, true},
        {"free account, intro price", account("free", "monthly"), 2, false, true, "Subscribe",
         PlanCardAction::buy, true, true},
        {"plus, higher", account("plus", "monthly"), 3, false, false, "Upgrade", PlanCardAction::upgrade,
         true, true},
        {"plus, lower", account("plus", "monthly"), 1, false, false, "Downgrade", PlanCardAction::downgrade,
         true, false},
        {"plus, own card other cadence", account("plus", "monthly"), 2, true, false, "Switch to Yearly",
         PlanCardAction::switchCadence, true, true},
        {"plus, free card", account("plus", "monthly"), 0, false, false, "Cancel subscription",
         PlanCardAction::cancel, true, false},
        {"plus, free card yearly", account("plus", "monthly"), 0, true, false, "Cancel subscription",
         PlanCardAction::cancel, false, false},
        {"plus, scheduled", account("plus", "monthly", QStringLiteral("PRO")), 3, false, false,
         "Scheduled change", PlanCardAction::scheduled, false, false},
    };
    for (const Case& c : cases) {
        const CardButton b = catalogueButton(catalogue[c.plan], c.account, c.yearly, c.intro, t);
        // Labels are compared as std::string so that a failure prints readable text.
        EXPECT_EQ(b.label.toStdString(), c.label.toStdString()) << c.name;
        EXPECT_EQ(b.action, c.action) << c.name;
        EXPECT_EQ(b.enabled, c.enabled) << c.name;
        EXPECT_EQ(b.filled, c.filled) << c.name;
    }
}

// Has at least one row per kind in tileButton's table, so a changed label, action or style of a
// kind shows up here.
TEST(PlanTabCardsTest, TileRoadLabelsAndActions) {
    const AppLocalizations t = en();
    struct Case {
        PlanTileKind kind;
        std::optional<BillingProvider> store;
        QString label;
        PlanCardAction action;
        bool enabled;
        bool filled;
        bool plain;
    };
    // The last three columns are enabled, filled and plain. Of the enabled kinds only upgradeNow
    // and switchNow are filled, and the managed kinds are plain text and never enabled. The store
    // kind appears twice because its label depends on the store.
    const std::vector<Case> cases = {
        {PlanTileKind::current, {}, "Current plan", PlanCardAction::current, false, false, false},
        {PlanTileKind::scheduled, {}, "Scheduled change", PlanCardAction::scheduled, false, false, false},
        {PlanTileKind::upgradeNow, {}, "Upgrade now", PlanCardAction::upgradeNow, true, true, false},
        {PlanTileKind::switchAtRenewal,
         {},
         "Switch at renewal",
         PlanCardAction::switchAtRenewal,
         true,
         false,
         false},
        {PlanTileKind::switchNow, {}, "Switch now", PlanCardAction::switchNow, true, true, false},
        {PlanTileKind::cancel, {}, "Cancel subscription", PlanCardAction::cancel, true, false, false},
        {PlanTileKind::managedInStore, BillingProvider::google, "Managed in Google Play",
         PlanCardAction::managedInStore, false, false, true},
        {PlanTileKind::managedInStore, BillingProvider::apple, "Managed in the App Store",
         PlanCardAction::managedInStore, false, false, true},
        {PlanTileKind::managedOnWeb,
         {},
         "Managed on the web",
         PlanCardAction::managedOnWeb,
         false,
         false,
         true},
        {PlanTileKind::unavailable, {}, "Not available", PlanCardAction::unavailable, false, false, false},
    };
    for (const Case& c : cases) {
        PlanTileDecision d;
        d.kind = c.kind;
        d.store = c.store;
        const CardButton b = tileButton(d, t);
        EXPECT_EQ(b.label.toStdString(), c.label.toStdString());
        EXPECT_EQ(b.action, c.action) << b.label.toStdString();
        EXPECT_EQ(b.enabled, c.enabled) << b.label.toStdString();
        EXPECT_EQ(b.filled, c.filled) << b.label.toStdString();
        EXPECT_EQ(b.plainText, c.plain) << b.label.toStdString();
    }
    // The decision has a note kind and no reason, so the note is the label of that other kind
    // while the button keeps its own.
    PlanTileDecision current;
    current.kind = PlanTileKind::current;
    current.note = PlanTileKind::managedOnWeb;
    EXPECT_EQ(tileButton(current, t).note, QStringLiteral("Managed on the web"));
}

// Expected lines are built with the same localization calls, so the test fixes their choice, order
// and numbers, not their wording.
TEST(PlanTabCardsTest, FeatureLinesAndNames) {
    const AppLocalizations t = en();
    Bundle b = plan("pro", 39, 3);
    // These limits are not in minutes: 90 comes out as 2, and 20 as 0, which drops the recording
    // line from the expected list.
    b.aiMinutesLimit = 90;
    b.recordingMinutesLimit = 20;
    b.monthlyCreditsLimit = 3000;
    b.yearlyMonthlyCreditsLimit = 3500;
    b.phoneLimit = 1;
    b.didLineLimit = 2;
    b.deviceLimit = 1;
    EXPECT_EQ(planFeatures(b, false, false, t),
              (QStringList{t.profileBundleAiMinutes(2), t.profileBundleMonthlyCredits(3000),
                           t.profileBundlePhoneNumbers(1), t.profilePhoneRentalPlanTitle(2),
                           t.profileBundleDevices(1)}));
    // Index 1 is the credits line because the recording line is absent. The yearly view takes 3500
    // in place of 3000.
    EXPECT_EQ(planFeatures(b, true, true, t).at(1), t.profileBundleMonthlyCredits(3500));
    // aiChatEnabled is not set on this plan, so the chat line comes from the wallet flag alone.
    EXPECT_EQ(planFeatures(b, true, true, t).last(), t.developerScopeAiChatShort());
    // An id outside the six known ones is named by its trimmed display name, and by the general
    // subscription text once that name is empty.
    Bundle custom = plan("team_x", 5, 1);
    custom.displayName = QStringLiteral("  Team  ");
    EXPECT_EQ(localizedBundleName(custom, t), QStringLiteral("Team"));
    custom.displayName.clear();
    EXPECT_EQ(localizedBundleName(custom, t), t.profileBundleSubscription());
    // The helper also sets the display name to "PRO_MAX", so getting "Pro Max" shows that the
    // known id took precedence.
    EXPECT_EQ(localizedBundleName(plan("PRO_MAX", 0, 0), t), QStringLiteral("Pro Max"));
    EXPECT_EQ(
        planChangeOutcomeMessage(t, QStringLiteral("cancelled"), "x"),
        QStringLiteral("Your plan is cancelled. You’ll keep access until the end of your billing period."));
    EXPECT_EQ(planChangeOutcomeMessage(t, std::nullopt, "x"), QStringLiteral("x"));
}

// Each state is checked against both functions, since the flag must be true exactly where the
// banner is scheduledChange.
TEST(StripeBannerTest, StatesAreDecidedInOrder) {
    auto sub = [](const char* platform, bool manageable) {
        ProfileSubscription s;
        s.planId = QStringLiteral("pro");
        s.platform = QString::fromLatin1(platform);
        s.manageable = manageable;
        return s;
    };
    // A pending plan id without a pendingChange object is enough to count as a scheduled change.
    ProfileSubscription scheduled = sub("stripe", true);
    scheduled.pendingPlanId = QStringLiteral("starter");
    // Copied from the scheduled one, so the object is the only difference and must be what
    // silences the banner.
    ProfileSubscription scheduledWithChange = scheduled;
    scheduledWithChange.pendingChange = PendingChange{};
    ProfileSubscription cancelled = sub("stripe", true);
    // Spelled with one l here and with two for the store plan below, as a status may come in
    // either form.
    cancelled.status = QStringLiteral("canceled");
    ProfileSubscription cancelledAndScheduled = cancelled;
    cancelledAndScheduled.pendingPlanId = QStringLiteral("starter");
    // Manageable and cancelled like the Stripe case, so only the platform keeps the banner away.
    ProfileSubscription storeCancelled = sub("apple", true);
    storeCancelled.status = QStringLiteral("cancelled");
    ProfileSubscription elsewhere = sub("apple", false);
    ProfileSubscription overlapping = elsewhere;
    // Two entries are the smallest number that suppresses the managed-elsewhere note; their
    // content is not looked at.
    overlapping.overlappingPlans.resize(2);
    const ProfileSubscription plain = sub("stripe", true);
    // Differs from the scheduled case only in manageable, which is tested first and so hides the
    // pending plan.
    ProfileSubscription notManageableScheduled = sub("stripe", false);
    notManageableScheduled.pendingPlanId = QStringLiteral("starter");
    struct Row {
        const char* what;
        const ProfileSubscription* sub;
        StripeBanner banner;
        bool showsPending;
    } rows[] = {
        {"no plan", nullptr, StripeBanner::none, false},
        {"scheduled change", &scheduled, StripeBanner::scheduledChange, true},
        {"a pending change object has its own card", &scheduledWithChange, StripeBanner::none, false},
        {"cancelled", &cancelled, StripeBanner::cancelled, false},
        {"a scheduled change wins over the cancellation", &cancelledAndScheduled,
         StripeBanner::scheduledChange, true},
        {"a store plan never shows a Stripe banner", &storeCancelled, StripeBanner::none, false},
        {"managed elsewhere", &elsewhere, StripeBanner::managedElsewhere, false},
        {"the overlap notice speaks instead", &overlapping, StripeBanner::none, false},
        {"not manageable here", &notManageableScheduled, StripeBanner::managedElsewhere, false},
        {"a plain Stripe plan", &plain, StripeBanner::none, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(stripeBannerOf(r.sub), r.banner) << r.what;
        // The flag function takes a reference, so the row without a plan can only be checked
        // through the banner.
        if (r.sub) {
            EXPECT_EQ(stripeBannerShowsPendingChange(*r.sub), r.showsPending) << r.what;
        }
    }
    const AppLocalizations t = en();
    EXPECT_EQ(humanPlanLabel(QStringLiteral("starter"), t), QStringLiteral("Starter"));
    // An unknown id comes back unchanged, with no attempt to tidy it into a name.
    EXPECT_EQ(humanPlanLabel(QStringLiteral("team_2026"), t), QStringLiteral("team_2026"));
}

} // namespace
} // namespace velquin
