#include "features/billing/plan_change_runner.h"

#include "core/api/api_client_endpoint_test_support.h"
#include "core/shared/shared_providers.h"
#include "tools/testing/plan_group_service.h"

namespace velquin {
namespace {

using endpoint_testing::EndpointTest;
using fake::ScriptedResponse;
using velquin::testing::run;

TEST(StripeUrlForTest, OnlyPlainHttpsLinksToTheProvider) {
    struct Row {
        const char* link;
        bool accepted;
    };
    const Row rows[] = {
        {"https://checkout.stripe.com/c/1", true},
        {"https://checkout.stripe.com:443/c/1", true},
        {" https://billing.stripe.com/p ", true},
        {"http://checkout.stripe.com/c/1", false},
        {"https://user:pass@checkout.stripe.com/c/1", false},
        {"https://checkout.stripe.com:8443/c/1", false},
        {"https://checkout.stripe.com.evil.example/c/1", false},
        {"https://stripe-checkout.com/c/1", false},
        {"", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(stripeUrlFor(QString::fromLatin1(row.link), PlanChangePlatform::web).has_value(),
                  row.accepted)
            << row.link;
    }
    EXPECT_FALSE(stripeUrlFor(QStringLiteral("https://checkout.stripe.com/c/1"), PlanChangePlatform::ios));
    EXPECT_FALSE(stripeUrlFor(std::nullopt, PlanChangePlatform::web));
}

TEST(PlanChangeFinishedTest, WithNumberSlotsKeepsTheRest) {
    const OutcomeMessage m{QStringLiteral("M"), OutcomeTone::success};
    EXPECT_EQ((PlanChangeFinished{m, true, 0, true}).withNumberSlots(3),
              (PlanChangeFinished{m, true, 3, true}));
}

class PlanChangeRunnerTest : public EndpointTest {
protected:
    void SetUp() override {
        EndpointTest::SetUp();
        createContainer(
            {planChangeUrlLauncherProvider.overrideWithValue([this](QUrl url) -> QCoro::Task<bool> {
                opened.push_back(url);
                co_return browserWorks;
            })});
        setAppContainer(container.get());
    }
    PlanChangeRunner runner() {
        return PlanChangeRunner(*container, AppLocalizationsEn(), QStringLiteral("en"));
    }
    PlanChangeFinished follow(const Json& answer) {
        auto flow = run(runner().follow(changeResultFromJson(answer, PlanChangePlatform::web)));
        EXPECT_TRUE(flow && std::holds_alternative<PlanChangeFinished>(*flow));
        return flow ? std::get<PlanChangeFinished>(*flow) : PlanChangeFinished{};
    }

    std::vector<QUrl> opened;
    bool browserWorks = true;
};

TEST_F(PlanChangeRunnerTest, FollowsEachResult) {
    const QString failed = QStringLiteral("Couldn’t change your plan. Try again.");
    EXPECT_EQ(follow({{"state", "applied"}}),
              (PlanChangeFinished{OutcomeMessage{QStringLiteral("Plan changed"), OutcomeTone::success}, true,
                                  0, true}));
    EXPECT_EQ(follow({{"state", "Applied"}}),
              (PlanChangeFinished{OutcomeMessage{failed, OutcomeTone::error}, true, 0, false}));
    for (const char* link : {"http://checkout.stripe.com/x", "https://a:b@checkout.stripe.com/x",
                             "https://checkout.stripe.com:8443/x", "https://checkout.stripe.co/x"}) {
        EXPECT_EQ(follow({{"state", "checkout"}, {"url", link}}),
                  (PlanChangeFinished{OutcomeMessage{failed, OutcomeTone::error}, false, 0, false}))
            << link;
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(follow({{"state", "checkout"}, {"url", "https://checkout.stripe.com/x"}}).message->text,
              QStringLiteral("Checkout opens in your browser."));
    browserWorks = false;
    EXPECT_EQ(follow({{"state", "checkout"}, {"url", "https://checkout.stripe.com/x"}}),
              (PlanChangeFinished{OutcomeMessage{QStringLiteral("Couldn’t open the link on this device."),
                                                 OutcomeTone::error},
                                  true, 0, false}));
    EXPECT_EQ(opened.size(), 2u);

    const auto elsewhere =
        follow(Json::parse(R"({"state":"store_manage","manage":{"method":"managed_on_other_platform",
                                                  "url":"https://billing.stripe.com/p"}})"));
    EXPECT_EQ(elsewhere.message, std::nullopt);
    EXPECT_EQ(opened.size(), 2u) << "nothing opened for another platform's plan";

    const auto pending = run(runner().follow(ChangePendingConfirmation{QStringLiteral("at1")}));
    EXPECT_FALSE(pending.has_value());
    const auto needs = run(runner().follow(ChangePreconditionRequired{}));
    ASSERT_TRUE(needs);
    EXPECT_TRUE(std::holds_alternative<PlanChangeNeedsSwitch>(*needs));
}

TEST_F(PlanChangeRunnerTest, UndoNeverFails) {
    service.on("POST", "/api/v1/me/subscription/bundle/change/undo",
               ScriptedResponse::json(200, {{"state", "pending_confirmation"}, {"attempt_id", "a"}}));
    auto processing = std::get<PlanChangeFinished>(run(runner().undo("bundle", "Pro", false)));
    EXPECT_EQ(processing.message->text,
              QStringLiteral("Your plan change is processing. This can take a few minutes."));

    service.on("POST", "/api/v1/me/subscription/bundle/change/undo",
               ScriptedResponse::json(409, {{"code", "plan_change_settling"}}));
    auto settling = std::get<PlanChangeFinished>(run(runner().undo("bundle", "Pro", false)));
    EXPECT_TRUE(settling.changed);
    EXPECT_EQ(settling.message->text,
              QStringLiteral("Your last plan change is still being applied. Try again in a few minutes."));

    service.on("POST", "/api/v1/me/subscription/bundle/resume",
               ScriptedResponse::json(200, {{"state", "resumed"}}));
    EXPECT_EQ(std::get<PlanChangeFinished>(run(runner().undo("bundle", "Pro", true))).message->text,
              QStringLiteral("Subscription resumed"));

    service.on("POST", "/api/v1/me/subscription/bundle/change/undo", ScriptedResponse::text(200, "not json"));
    PlanChangeRunner failing = runner();
    auto broken = std::get<PlanChangeFinished>(run(failing.undo("bundle", "Pro", false)));
    EXPECT_EQ(broken.message->tone, OutcomeTone::error);
}

TEST_F(PlanChangeRunnerTest, ChangeOptionsFollowTheSubscriptions) {
    velquin::testing::PlanGroupService plans(service, "bundle");
    plans.setOptions({{"group", "bundle"}, {"options_version", 1}});
    service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, Json::object()));
    EXPECT_EQ(run(changeOptionsProvider(QStringLiteral("bundle")).future(*container)).optionsVersion, 1);
    plans.setOptions({{"group", "bundle"}, {"options_version", 2}});
    container->invalidate(subscriptionsProvider);
    EXPECT_EQ(run(changeOptionsProvider(QStringLiteral("bundle")).future(*container)).optionsVersion, 2);
}

} // namespace
} // namespace velquin
