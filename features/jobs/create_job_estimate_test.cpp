// The wizard's draft estimate: which body it shows, and against the stand-in
// that only a change of the request asks again, a refusal shows in place and
// a draft too large is never sent.
#include "features/jobs/create_job_estimate.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/server_kit/call_quote_preview.h"
#include "core/shared/shared_providers.h"
#include "features/auth/auth_action_button.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

using fake::ScriptedResponse;
using nlohmann::json;
using velquin::testing::waitUntil;

// The rows also set flags that belong to later bodies. The first one is pending, has a target and
// was requested, and still expects needsInput, so swapping two tests in the function makes a row
// fail.
TEST(DraftEstimateBodyTest, FirstMatchWins) {
    struct Case {
        bool hasInput, pending, hasTarget, requested;
        DraftEstimateBody body;
    };
    const Case cases[] = {
        {false, true, true, true, DraftEstimateBody::needsInput},
        {true, true, false, true, DraftEstimateBody::reserved},
        {true, false, false, true, DraftEstimateBody::unavailable},
        {true, false, true, false, DraftEstimateBody::button},
        {true, false, true, true, DraftEstimateBody::quote},
    };
    for (const Case& c : cases)
        EXPECT_EQ(draftEstimateBody(c.hasInput, c.pending, c.hasTarget, c.requested), c.body);
    // The same request shape with two sizes of objective: one character gives a target, 131,072
    // characters give none.
    EXPECT_TRUE(draftQuoteTarget(json{{"mission", {{"objective", "x"}}}}));
    EXPECT_FALSE(draftQuoteTarget(json{{"mission", {{"objective", std::string(131'072, 'x')}}}}));
}

// A complete answer for a draft. The two components add up to the estimate, 40 + 60 = 100, and the
// job and target ids are empty.
json draftQuote() {
    return {{"service", "job_call"},
            {"estimated_credits", 100},
            {"minimum_required_credits", 50},
            {"max_duration_seconds", 600},
            {"finalization_credits", 0},
            {"price_version", std::string(64, 'a')},
            {"expires_at", "2026-01-15T12:05:00Z"},
            {"components",
             json::array({{{"component", "carrier:primary"}, {"credits", 40}, {"price_version", "v1"}},
                          {{"component", "ai_live:voice"}, {"credits", 60}, {"price_version", "v1"}}})},
            {"job_id", ""},
            {"target_id", ""},
            {"job_updated_at", "1970-01-01T00:00:00Z"},
            {"draft", true},
            {"estimate_only", true},
            {"requires_execution_reservation", true}};
}

// Runs the widget against scripted answers. The tests play the owner's part: `request` is the
// current draft and `asked` is the flag the button callback sets. Neither reaches the widget until
// setInput() is called again.
class DraftCostEstimateTest : public velquin::testing::ServiceTest {
protected:
    json request = {{"mission", {{"objective", "Confirm the delivery"}}}, {"targets", json::array()}};
    bool asked = false;

    // The container is created first because the next lines publish and use it. The session is
    // stored and marked present before a widget exists, so the subscriptions are loaded as for a
    // signed-in user.
    void SetUp() override {
        createContainer();
        setAppContainer(container.get());
        storeSession();
        SessionPresence::instance().set(true);
        clock.setAutoAdvance(true, 1000);
    }
    // Stalled answers are let go first, as the last test leaves one open. The application's
    // container pointer is cleared because it refers to the fixture's own container.
    void TearDown() override {
        service.releaseStalled();
        SessionPresence::instance().resetForTests();
        setAppContainer(nullptr);
    }
    void wallet(bool has) {
        // json::array() is spelled out because empty braces would make a null, not an empty list.
        // Without a wallet the billing_wallet key is left out altogether.
        json answer = {{"subscriptions", json::array()}};
        if (has)
            answer["billing_wallet"] = {{"available_credits", 500}, {"reserved_credits", 0}, {"revision", 1}};
        service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, answer));
    }
    // `requested` is copied from `asked` at this moment, while the request callback reads
    // `request` whenever the widget calls it.
    DraftEstimateInput input(bool hasInput = true) {
        return {.hasInput = hasInput,
                .request = [this] { return request; },
                .firstRecipient = QStringLiteral("+14155550101"),
                .requested = asked};
    }
    // The subscriptions answer has to be scripted before this, since the widget's constructor
    // starts watching the provider. The events are processed after the data has arrived, so that
    // the body is settled when the test looks at it.
    std::unique_ptr<DraftCostEstimate> made() {
        auto e = std::make_unique<DraftCostEstimate>(container.get(), [this] { asked = true; });
        e->setInput(input());
        EXPECT_TRUE(waitUntil([&] { return container->read(subscriptionsProvider).hasData(); }));
        QApplication::processEvents();
        return e;
    }
    int quotes() { return service.count("POST", "/api/v1/me/jobs/quote"); }
};

TEST_F(DraftCostEstimateTest, AskedOnceItFollowsTheRequestAndNothingElse) {
    wallet(true);
    service.on("POST", "/api/v1/me/jobs/quote", ScriptedResponse::json(200, draftQuote()));
    auto e = made();
    ASSERT_EQ(e->body(), DraftEstimateBody::button);
    auto* button = e->findChild<AuthActionButton*>(QStringLiteral("jobs.review.estimate.check"));
    ASSERT_NE(button, nullptr);
    // The click only sets `asked`; the body becomes the quote with the next setInput(), which
    // carries the flag.
    button->click();
    ASSERT_TRUE(asked);
    e->setInput(input());
    ASSERT_EQ(e->body(), DraftEstimateBody::quote);
    // Two waits, because the request reaches the service before its answer is shown in the
    // preview.
    ASSERT_TRUE(waitUntil([&] { return quotes() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return e->preview()->shown() == CallQuotePreview::Shown::quote; }))
        << int(e->preview()->shown());
    // The draft is sent unchanged under the "job" key.
    EXPECT_EQ(service.requests("POST", "/api/v1/me/jobs/quote").at(0).json()["job"], request);
    CallQuotePreview* preview = e->preview();
    // A rebuild with the same request asks nothing; a typed objective asks again.
    e->setInput(input());
    QApplication::processEvents();
    // Moves the clock on so that a delayed fetch would have come due; the count staying at 1 then
    // means that none was waiting.
    clock.advance(1000);
    QApplication::processEvents();
    EXPECT_EQ(quotes(), 1);
    request["mission"]["objective"] = "Confirm the delivery window";
    e->setInput(input());
    EXPECT_EQ(e->preview(), preview); // the same preview, asked again
    ASSERT_TRUE(waitUntil([&] { return quotes() == 2; }));
    EXPECT_EQ(service.requests("POST", "/api/v1/me/jobs/quote").at(1).json()["job"]["mission"]["objective"],
              "Confirm the delivery window");

    // A refused quote shows in the preview; the section stays.
    service.on(
        "POST", "/api/v1/me/jobs/quote",
        ScriptedResponse::json(402, {{"code", "insufficient_credits"}, {"detail", "Not enough credits"}}));
    // The objective has to change again, or the preview would not ask and the scripted refusal
    // would never be fetched.
    request["mission"]["objective"] = "Confirm again";
    e->setInput(input());
    ASSERT_TRUE(waitUntil([&] { return quotes() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return e->preview()->shown() != CallQuotePreview::Shown::loading; }));
    EXPECT_NE(e->preview()->shown(), CallQuotePreview::Shown::quote);
    EXPECT_EQ(e->body(), DraftEstimateBody::quote);

    // A draft too large is never sent.
    request["mission"]["context"] = std::string(131'072, 'x');
    // The context alone is now 131,072 characters long, so draftQuoteTarget() gives no target and
    // the quote body is replaced. The count is checked after the clock has moved, to catch a late
    // request too.
    e->setInput(input());
    EXPECT_EQ(e->body(), DraftEstimateBody::unavailable);
    clock.advance(1000);
    QApplication::processEvents();
    EXPECT_EQ(quotes(), 3);
    // Without recipients or objective: the needs-input line, whatever the account.
    e->setInput(input(false));
    EXPECT_EQ(e->body(), DraftEstimateBody::needsInput);
}

// The account has loaded here but has no wallet, so no target is built even though there is input.
TEST_F(DraftCostEstimateTest, WithoutAWalletItIsUnavailableAndWhileLoadingAReservedSlot) {
    wallet(false);
    auto e = made();
    EXPECT_EQ(e->body(), DraftEstimateBody::unavailable);
    EXPECT_NE(e->findChild<QWidget*>(QStringLiteral("jobs.review.estimate.unavailable")), nullptr);
}

TEST_F(DraftCostEstimateTest, WhileTheAccountLoadsItKeepsTheButtonsPlaceUnseen) {
    ScriptedResponse slow = ScriptedResponse::json(200, {{"subscriptions", json::array()}});
    // The answer is held back until TearDown releases it, so the account stays pending for the
    // whole test.
    slow.stall = true;
    service.on("GET", "/api/v1/me/subscriptions", slow);
    // A local object, destroyed before TearDown lets the answer through; its destructor closes the
    // subscription by then. The empty callback is allowed, as it is checked before it is called.
    DraftCostEstimate loading(container.get(), {});
    loading.setInput(input());
    ASSERT_TRUE(waitUntil([&] { return loading.body() == DraftEstimateBody::reserved; }));
}

} // namespace
} // namespace velquin::jobs
