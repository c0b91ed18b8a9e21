// The billing notices' rules as tables: the scheduled-change wording and its
// undo, the change-in-progress forms, the overlapping plans' row ids, date
// lines and refusals, and the double-billing alert shown once at a time.
#include "features/billing/billing_notices.h"

#include <gtest/gtest.h>

#include "core/api/plan_change_error.h"
#include "features/billing/billing_outcomes.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/themed_window.h"
#include "tools/testing/time_zone_override.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

namespace velquin {
namespace {

AppLocalizations en() {
    return lookupAppLocalizations(AppLocale{});
}

ProfileSubscription subscription(const Json& extra) {
    Json j = {
        {"plan_id", "plus"}, {"status", "active"}, {"billing_period", "monthly"}, {"platform", "stripe"}};
    if (extra.is_object()) {
        j.update(extra);
    }
    return ProfileSubscription::fromJson(j);
}

TEST(BillingNoticesTest, PendingChangeWordsAndUndo) {
    testing::ScopedTimeZone zone("UTC");
    struct Case {
        const char* name;
        Json extra;
        QString part;
        QString body;
        std::optional<QString> undo;
    };
    const std::vector<Case> cases = {
        {"pending id only",
         {{"pending_plan_id", "pro"}},
         "plan",
         "Switching to Pro at the end of your billing period.",
         "Cancel scheduled change"},
        {"target free is a cancellation",
         {{"pending_change", {{"kind", "plan"}, {"target", {{"plan_id", "free"}}}}}},
         "cancel",
         "Your plan is cancelled. You’ll keep access until the end of your billing period.",
         "Resume subscription"},
        {"same plan yearly is a cadence change",
         {{"pending_change",
           {{"kind", "plan"},
            {"target", {{"plan_id", "PLUS"}, {"cadence", "yearly"}}},
            {"effective_at", "2026-03-05T12:00:00Z"}}}},
         "cadence",
         "Switching to yearly billing on Mar 5, 2026.",
         "Cancel scheduled change"},
        {"same plan same cadence is a plan change",
         {{"pending_change", {{"kind", "plan"}, {"target", {{"plan_id", "plus"}, {"cadence", "monthly"}}}}}},
         "plan",
         "Switching to Plus at the end of your billing period.",
         "Cancel scheduled change"},
        {"another store has no undo",
         {{"pending_plan_id", "pro"}, {"platform", "apple"}},
         "plan",
         "Switching to Pro at the end of your billing period.",
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto words = pendingChangeWords(subscription(c.extra), PlanChangePlatform::web, en(), "en");
        ASSERT_TRUE(words) << c.name;
        EXPECT_EQ(words->part, c.part) << c.name;
        EXPECT_EQ(words->body.toStdString(), c.body.toStdString()) << c.name;
        EXPECT_EQ(words->undoLabel, c.undo) << c.name;
    }
    EXPECT_EQ(pendingChangeWords(subscription({}), PlanChangePlatform::web, en(), "en"), std::nullopt);
}

TEST(BillingNoticesTest, ChangeInProgressShowsOnlyProcessorInvoices) {
    struct Case {
        const char* name;
        Json change;
        ChangeNoticeForm form;
    };
    const std::vector<Case> cases = {
        {"applied", {{"state", "applied"}}, ChangeNoticeForm::none},
        {"scheduled", {{"state", "scheduled"}}, ChangeNoticeForm::none},
        {"no state", Json::object(), ChangeNoticeForm::processing},
        {"waiting with attempt",
         {{"state", "awaiting_precondition"}, {"attempt_id", "a1"}},
         ChangeNoticeForm::switchWaiting},
        {"waiting without attempt", {{"state", "awaiting_precondition"}}, ChangeNoticeForm::processing},
        {"payment on the processor",
         {{"state", "pending_payment"}, {"hosted_invoice_url", "https://invoice.stripe.com/i/1"}},
         ChangeNoticeForm::paymentRequired},
        {"payment elsewhere",
         {{"state", "pending_payment"}, {"hosted_invoice_url", "https://evil.example/i/1"}},
         ChangeNoticeForm::processing},
        {"payment over http",
         {{"state", "pending_payment"}, {"hosted_invoice_url", "http://invoice.stripe.com/i"}},
         ChangeNoticeForm::processing},
        {"look-alike host",
         {{"state", "pending_payment"}, {"hosted_invoice_url", "https://stripe.com.evil.example/i"}},
         ChangeNoticeForm::processing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(changeNoticeForm(ChangeInProgress::fromJson(c.change), PlanChangePlatform::web), c.form)
            << c.name;
    }
    EXPECT_EQ(changeNoticeForm(std::nullopt, PlanChangePlatform::web), ChangeNoticeForm::none);
}

TEST(BillingNoticesTest, OverlappingPlanRowsDatesAndControls) {
    testing::ScopedTimeZone zone("UTC");
    auto plans = [](const Json& list) {
        std::vector<OverlappingPlan> out;
        for (const Json& j : list) {
            out.push_back(OverlappingPlan::fromJson(j));
        }
        return out;
    };
    const auto twoStripe = plans(Json::array(
        {{{"provider", "stripe"}, {"chain_id", "c1"}}, {{"provider", "stripe"}, {"chain_id", "c2"}}}));
    EXPECT_EQ(overlapRowId(twoStripe, 0, false), QStringLiteral("billing.overlapping_plans.stripe.c1"));
    EXPECT_EQ(overlapRowId(twoStripe, 1, true),
              QStringLiteral("billing.number_plan.overlapping_plans.stripe.c2"));
    const auto mixed =
        plans(Json::array({{{"provider", "stripe"}, {"chain_id", "c1"}}, {{"chain_id", "c9"}}}));
    EXPECT_EQ(overlapRowId(mixed, 0, false), QStringLiteral("billing.overlapping_plans.stripe"));
    EXPECT_EQ(overlapRowId(mixed, 1, false), QStringLiteral("billing.overlapping_plans._"));

    const AppLocalizations t = en();
    struct Case {
        Json plan;
        std::optional<QString> line;
        bool cancel;
    };
    const std::vector<Case> cases = {
        {{{"renews_at", "2026-04-01T00:00:00Z"}, {"provider", "stripe"}, {"action", "cancel"}},
         QStringLiteral("Renews Apr 1, 2026"),
         true},
        {{{"status", "grace_period"}, {"auto_renewing", false}, {"ends_at", "2026-04-01T00:00:00Z"}},
         t.overlapPlanEndsUnlessPaid(QStringLiteral("Apr 1, 2026")),
         false},
        {{{"auto_renewing", false},
          {"renews_at", "2026-04-01T00:00:00Z"},
          {"ends_at", "2026-05-01T00:00:00Z"}},
         t.overlapPlanEnds(QStringLiteral("May 1, 2026")),
         false},
        {{{"provider", "apple"}, {"action", "cancel"}}, std::nullopt, false},
        {{{"provider", "stripe"}, {"action", "store_manage"}}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const OverlappingPlan p = OverlappingPlan::fromJson(c.plan);
        EXPECT_EQ(overlapDateLine(p, t, "en"), c.line) << c.plan.dump();
        EXPECT_EQ(overlapOffersCancel(p), c.cancel) << c.plan.dump();
    }

    auto refusal = [](int status, const char* code) {
        return PlanChangeApiException::fromResponse(status, Json{{"code", code}});
    };
    EXPECT_EQ(overlapCancelErrorMessage(refusal(409, "plan_change_in_progress"), t).text,
              t.planChangeReasonInProgress());
    EXPECT_EQ(overlapCancelErrorMessage(refusal(429, "billing_rate_limited"), t).text,
              t.billingRateLimited());
    EXPECT_EQ(overlapCancelErrorMessage(refusal(400, "anything"), t).tone, OutcomeTone::info);
    EXPECT_EQ(overlapCancelErrorMessage(refusal(409, "subscription_changed"), t).text,
              t.planChangeSubscriptionChanged());
    EXPECT_EQ(overlapCancelErrorMessage(refusal(409, "something_else"), t).text, t.overlapCancelFailed());
}

TEST(BillingNoticesTest, DoubleBillingShowsOneAlertAtATime) {
    AppRouter& router = AppRouter::instance();
    router.resetForTests();
    QWidget window;
    RouterView* view = testing::showRouterWindow(window, router, QSize(800, 600));
    const Json warning = {{"action", "double_billing_warning"}};
    EXPECT_FALSE(reportsOverlappingPlans({{"action", "change_applied"}}));
    EXPECT_TRUE(reportsOverlappingPlans(warning));
    QStringList went;
    announceOverlappingPlans(&window, {{"action", "change_applied"}}, [&](QString l) { went << l; });
    EXPECT_FALSE(overlappingPlansAnnounced());
    announceOverlappingPlans(&window, warning, [&](QString l) { went << l; });
    EXPECT_TRUE(overlappingPlansAnnounced());
    announceOverlappingPlans(&window, warning, [&](QString l) { went << l; });
    QApplication::processEvents();
    const auto dialogs = window.findChildren<QWidget*>(QStringLiteral("appDialogConfirm"));
    ASSERT_EQ(dialogs.size(), 1) << "the second warning is dropped";
    QTest::mouseClick(static_cast<QAbstractButton*>(dialogs.front()), Qt::LeftButton);
    for (int i = 0; i < 10 && overlappingPlansAnnounced(); ++i) {
        QTest::qWait(10);
    }
    EXPECT_FALSE(overlappingPlansAnnounced());
    EXPECT_EQ(went, QStringList{QStringLiteral("/profile?tab=1")});
    testing::closeRouterWindow(router, view);
}

} // namespace
} // namespace velquin
