/*
 * Exercises the provider switch at two levels: the free rule functions with hand-made
 * preconditions and subscriptions, then the whole sheet opened in a modal against a fake service.
 * The sheet tests share one fixture, whose clock they move by hand, so a poll tick happens when a
 * test advances time. Each opens the sheet with one unmet Apple precondition for attempt "at1",
 * starts the wait, and lets either the attempt's state or a new subscriptions value move it on.
 * The outcome arrives through a shared nested optional that stays empty while the sheet is open.
 */
#include "features/billing/provider_switch_sheet.h"

#include "core/api/api_client.h"
#include "core/shared/shared_providers.h"
#include "features/auth/auth_action_button.h"
#include "tools/testing/plan_group_service.h"
#include "tools/testing/signed_in_modal_fixture.h"
#include "tools/testing/test_support.h"

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::waitUntil;

// The store can be named directly or through the manage route. The route is attached when
// routeProvider is given, so passing nullopt first and a store last builds a precondition that
// names its store by the route alone.
ChangePrecondition precondition(std::optional<BillingProvider> provider, bool satisfied = false,
                                std::optional<BillingProvider> routeProvider = std::nullopt) {
    ChangePrecondition p;
    p.kind = PreconditionKind::storeAutoRenewOff;
    p.provider = provider;
    p.satisfied = satisfied;
    if (routeProvider) {
        ManageRoute route;
        route.provider = routeProvider;
        p.manage = route;
    }
    return p;
}

// The attempt id is fixed to "at1". The subscription cases, the scripted attempt and the request
// paths below use the same id, so changing it here breaks the match in all of them.
ChangePreconditionRequired required(std::vector<ChangePrecondition> preconditions) {
    return ChangePreconditionRequired{QStringLiteral("at1"), std::move(preconditions)};
}

// Group and plan are written after parsing and so win over whatever the JSON text holds. A case
// spells out just the platform, the renewal flag and the change in progress.
SubscriptionsData bundle(const char* json) {
    Json entry = Json::parse(json);
    entry["group"] = "bundle";
    entry["plan_id"] = "pro";
    return SubscriptionsData::fromJson(Json{{"subscriptions", Json::array({entry})}});
}

TEST(ProviderSwitchRulesTest, StepsSentencesAndResume) {
    // An empty list leaves nothing to turn off, so the switch goes straight to checkout, just as
    // when its one precondition is already satisfied.
    EXPECT_EQ(providerSwitchStepOf(required({})), ProviderSwitchStep::checkout);
    EXPECT_EQ(providerSwitchStepOf(required({precondition(BillingProvider::apple, true)})),
              ProviderSwitchStep::checkout);
    EXPECT_EQ(providerSwitchStepOf(required({precondition(BillingProvider::apple)})),
              ProviderSwitchStep::renewal);
    EXPECT_EQ(providerSwitchStepText(ProviderSwitchStep::wait), QStringLiteral("ProviderSwitchStep.wait"));

    const AppLocalizations t(l10n::CatalogueLocale::En);
    // With no provider on the precondition itself, the sentence follows the provider of its manage
    // route.
    EXPECT_EQ(switchRenewalSentence(precondition(std::nullopt, false, BillingProvider::google), t),
              t.planChangeSwitchRenewalGoogle());
    EXPECT_EQ(switchRenewalSentence(precondition(std::nullopt, false, BillingProvider::apple), t),
              t.planChangeSwitchRenewalApple());
    // Neither the precondition nor a route names a store here, and the Apple wording is the
    // fallback.
    EXPECT_EQ(switchRenewalSentence(precondition(std::nullopt), t), t.planChangeSwitchRenewalApple());

    // Builds a subscription whose attempt "at9" still awaits its precondition. The platform
    // decides what the resumed switch has to wait for, and extra adds fields such as the renewal
    // flag.
    const auto waiting = [](const char* platform, const char* extra) {
        Json s = Json::parse(extra);
        s["plan_id"] = "pro";
        s["platform"] = platform;
        s["change_in_progress"] = {{"attempt_id", "at9"}, {"state", "awaiting_precondition"}};
        return ProfileSubscription::fromJson(s);
    };
    // A plan on Stripe has no store renewal to turn off, so it resumes with an empty precondition
    // list, which providerSwitchStepOf() maps to checkout.
    const auto web = resumableSwitchOf(waiting("stripe", "{}"));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->attemptId, QStringLiteral("at9"));
    EXPECT_TRUE(web->preconditions.empty());
    // A store plan gets one precondition rebuilt from the subscription: the platform becomes its
    // provider, and auto_renewing false makes it satisfied.
    const auto store = resumableSwitchOf(waiting("google", R"({"auto_renewing":false})"));
    ASSERT_TRUE(store);
    ASSERT_EQ(store->preconditions.size(), 1u);
    EXPECT_EQ(store->preconditions[0].provider, BillingProvider::google);
    EXPECT_TRUE(store->preconditions[0].satisfied);
    // Without a change in progress there is nothing to resume.
    EXPECT_FALSE(resumableSwitchOf(ProfileSubscription::fromJson(Json{{"plan_id", "pro"}})));
}

TEST(ProviderSwitchRulesTest, PreconditionsMetInSubscriptions) {
    struct Case {
        const char* name;
        const char* subscription;
        std::vector<ChangePrecondition> open;
        bool met;
    };
    // The two ways to be met are kept apart. A renewal counts as off when the flag is explicitly
    // false in the store the precondition names; a missing flag does not count. An attempt that
    // moved on counts even with auto_renewing true, but its id must be the awaited one: "at1" in
    // pending_confirmation passes, "at2" in the same state does not. An empty open list is not met
    // by a renewal that is off, although providerSwitchStepOf() sends an empty list to checkout.
    const Case cases[] = {
        {"renewal off in the same store",
         R"({"platform":"apple","auto_renewing":false})",
         {precondition(BillingProvider::apple)},
         true},
        {"renewal off in another store",
         R"({"platform":"apple","auto_renewing":false})",
         {precondition(BillingProvider::google)},
         false},
        {"renewal unknown", R"({"platform":"apple"})", {precondition(BillingProvider::apple)}, false},
        {"the attempt moved on",
         R"({"platform":"apple","auto_renewing":true,
             "change_in_progress":{"attempt_id":"at1","state":"pending_confirmation"}})",
         {precondition(BillingProvider::apple)},
         true},
        {"another attempt moved on",
         R"({"platform":"apple",
             "change_in_progress":{"attempt_id":"at2","state":"pending_confirmation"}})",
         {precondition(BillingProvider::apple)},
         false},
        {"nothing open", R"({"platform":"apple","auto_renewing":false})", {}, false},
    };
    for (const Case& c : cases) {
        const SubscriptionsData data = bundle(c.subscription);
        EXPECT_EQ(switchPreconditionsMetIn(&data, QStringLiteral("bundle"), required(c.open)), c.met)
            << c.name;
    }
    // Null means no subscriptions are at hand, which must not be read as the renewal being off.
    EXPECT_FALSE(switchPreconditionsMetIn(nullptr, QStringLiteral("bundle"),
                                          required({precondition(BillingProvider::apple)})));
}

// The sheet over a router view on the test's clock, against the stand-in.
class ProviderSwitchSheetTest : public velquin::testing::SignedInModalFixture {
protected:
    void SetUp() override {
        SignedInModalFixture::SetUp();
        createContainer(
            {planChangeUrlLauncherProvider.overrideWithValue([this](QUrl url) -> QCoro::Task<bool> {
                // Records the address instead of opening a browser. Returning true reports a
                // successful launch to the flow.
                opened.push_back(url);
                co_return true;
            })});
        // Only the poll may set timers on the test clock.
        container->read(apiClientProvider)->httpClient().setDefaultTimeouts(std::nullopt, std::nullopt);
        // The list starts out empty, so it cannot meet the Apple precondition. Until a test
        // replaces this answer, the attempt's state alone can move the sheet on.
        service.on("GET", "/api/v1/me/subscriptions",
                   ScriptedResponse::json(200, Json{{"subscriptions", Json::array()}}));
    }
    // The result lives as long as the sheet: a test may end with it open.
    QCoro::Task<void> open(std::shared_ptr<std::optional<std::optional<PlanChangeFlowResult>>> out) {
        ProviderSwitchArgs args;
        // One unmet precondition makes the sheet open on the renewal step.
        args.required = required({precondition(BillingProvider::apple)});
        args.cadence = BillingCadence::monthly;
        args.listPrice = QStringLiteral("$20.00");
        args.planName = QStringLiteral("Pro");
        auto shown = showProviderSwitchSheet(page(), std::move(args));
        *out = co_await shown;
    }
    // Looked up afresh on each call and null once no modal is open, so no test holds a sheet
    // pointer across its closing.
    ProviderSwitchSheet* sheet() const {
        QWidget* modal = view->currentModal();
        return modal ? modal->findChild<ProviderSwitchSheet*>() : nullptr;
    }
    // Null while there is no sheet or its current step has no such button, which lets waitUntil()
    // poll it until the sheet is built.
    AuthActionButton* button(const char* name) const {
        return sheet() ? sheet()->findChild<AuthActionButton*>(QString::fromLatin1(name)) : nullptr;
    }
    // Counts the reads of attempt "at1" since the test began, so the expected numbers are totals
    // and not differences.
    int reads() const { return service.count("GET", plans.path("/change/at1")); }

    velquin::testing::PlanGroupService plans{service, "bundle"};
    std::vector<QUrl> opened;
};

TEST_P(ProviderSwitchSheetTest, WaitsForTheStoreThenReachesCheckout) {
    // The attempt stays at awaiting_precondition, which leaves the subscriptions value as the way
    // forward in this test.
    plans.setAttempt("at1", {{{"state", "awaiting_precondition"}}});
    auto result = std::make_shared<std::optional<std::optional<PlanChangeFlowResult>>>();
    auto task = open(result);
    ASSERT_TRUE(waitUntil([&] { return button("billing.switch_sheet.renewal_done"); }));
    EXPECT_EQ(sheet()->step(), ProviderSwitchStep::renewal);

    QTest::mouseClick(button("billing.switch_sheet.renewal_done"), Qt::LeftButton);
    EXPECT_EQ(sheet()->step(), ProviderSwitchStep::wait);
    // One read at once, then one per 10 s, never two at a time.
    ASSERT_TRUE(waitUntil([&] { return reads() == 1 && !sheet()->isChecking(); }));
    // The first read has to be over before time moves, because check() does nothing while one is
    // in flight and the tick would be lost. At 9999 ms no second read may show; one more
    // millisecond completes the 10 s interval.
    clock.advance(9999);
    QApplication::processEvents();
    EXPECT_EQ(reads(), 1);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return reads() == 2 && !sheet()->isChecking(); }));
    EXPECT_TRUE(sheet()->isPolling());

    // The store's renewal turns off: the next subscriptions value meets it.
    service.on(
        "GET", "/api/v1/me/subscriptions",
        ScriptedResponse::json(200, Json{{"subscriptions", Json::array({Json{{"group", "bundle"},
                                                                             {"plan_id", "pro"},
                                                                             {"platform", "apple"},
                                                                             {"auto_renewing", false}}})}}));
    // The new answer is registered before the provider is invalidated, so the next fetch finds the
    // renewal off. The clock stands still from here on, so the step changes through the
    // subscriptions and not through another poll.
    container->invalidate(subscriptionsProvider);
    container->read(subscriptionsProvider);
    ASSERT_TRUE(waitUntil([&] { return sheet()->step() == ProviderSwitchStep::checkout; }));
    EXPECT_FALSE(sheet()->isPolling());

    AuthActionButton* go = button("billing.switch_sheet.checkout");
    ASSERT_NE(go, nullptr);
    QTest::mouseClick(go, Qt::LeftButton);
    sheet()->checkout(); // a second press in the same turn sends nothing more
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    // One request for two presses shows that the busy state set by the first press holds back the
    // second.
    EXPECT_EQ(service.count("POST", plans.path("/change/at1/continue")), 1);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://checkout.stripe.com/c/pay"))});
    ASSERT_TRUE((*result)->has_value());
}

TEST_P(ProviderSwitchSheetTest, AFinalStateClosesTheSheet) {
    // One state per read: the read at the start of the wait finds the attempt waiting, the one
    // after 10 s finds it applied.
    plans.setAttempt("at1", {{{"state", "awaiting_precondition"}}, {{"state", "applied"}}});
    auto result = std::make_shared<std::optional<std::optional<PlanChangeFlowResult>>>();
    auto task = open(result);
    ASSERT_TRUE(waitUntil([&] { return button("billing.switch_sheet.renewal_done"); }));
    sheet()->startWaiting();
    ASSERT_TRUE(waitUntil([&] { return reads() == 1 && !sheet()->isChecking(); }));
    clock.advance(10000);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    ASSERT_TRUE((*result)->has_value());
    // The three stars go through the shared pointer, the outer optional (the sheet has closed) and
    // the inner one (it closed with a result).
    const auto& done = std::get<PlanChangeFinished>(***result);
    EXPECT_TRUE(done.changed);
    EXPECT_FALSE(done.appliedNow);
    // Closing has to stop the poll timer. The check is exact because SetUp() turned off the HTTP
    // client's timeouts, which would otherwise sit on the same clock.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_P(ProviderSwitchSheetTest, RenewalStillOnReturnsToStepOne) {
    // The very first read already finds the attempt past its precondition, so checkout is reached
    // without moving the clock.
    plans.setAttempt("at1", {{{"state", "pending_confirmation"}}});
    // The service refuses to continue because the store still renews. The sheet must then stay
    // open, go back to the renewal step with an error, and not poll until the user starts the wait
    // again.
    service.onSequence("POST", plans.path("/change/at1/continue"),
                       {ScriptedResponse::json(409, {{"code", "store_auto_renew_on"}})});
    auto result = std::make_shared<std::optional<std::optional<PlanChangeFlowResult>>>();
    auto task = open(result);
    ASSERT_TRUE(waitUntil([&] { return button("billing.switch_sheet.renewal_done"); }));
    sheet()->startWaiting();
    ASSERT_TRUE(waitUntil([&] { return sheet()->step() == ProviderSwitchStep::checkout; }));
    sheet()->checkout();
    // Waiting for busy to end also matters for the Escape key below, since mayDismiss() refuses
    // while a continue runs.
    ASSERT_TRUE(waitUntil([&] { return !sheet()->isBusy() && sheet()->error().has_value(); }));
    EXPECT_EQ(sheet()->step(), ProviderSwitchStep::renewal);
    EXPECT_FALSE(sheet()->isPolling());
    EXPECT_FALSE(result->has_value());
    // Dismissed, it ends without a result.
    QTest::keyClick(sheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    // The outer optional is set and the inner one empty: the sheet is gone and the user left
    // without a result.
    EXPECT_FALSE((*result)->has_value());
}

// TEST_P bodies run through an instantiation. Another brightness in this list would repeat each
// sheet test under it.
INSTANTIATE_TEST_SUITE_P(Themes, ProviderSwitchSheetTest, ::testing::Values(Brightness::light));

} // namespace
} // namespace velquin
