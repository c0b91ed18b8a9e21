/*
 * Drives PlanChangeFlow against a scripted HTTP service and checks the requests it sends, the
 * state it shows and the result it closes with. The fixture joins a fake plan group, a provider
 * container and a list of results; makeFlow builds a flow whose finished signal fills that list. A
 * typical test starts the flow, waits for the preview and then presses buttons. Requests are
 * answered asynchronously, so the tests wait on a condition before they check what follows from
 * it. Tests of the polling pauses switch off the clock's auto-advance and move it by hand.
 */
#include "features/billing/plan_change_flow.h"

#include "core/api/api_client_endpoint_test_support.h"
#include "core/shared/shared_providers.h"
#include "tools/testing/plan_group_service.h"

namespace velquin {
namespace {

using endpoint_testing::EndpointTest;
using fake::ScriptedResponse;
using velquin::testing::PlanGroupService;
using velquin::testing::waitUntil;

// The option upgradeArgs uses by default. Its provider, plan id and cadence return in the preview
// body that the first test compares as text.
const Json kUpgrade = Json::parse(R"({"target":{"provider":"stripe","plan_id":"pro","cadence":"monthly"},
                                     "action":"upgrade_now","timing":"immediate","available":true})");

// GoogleTest builds a new fixture for each test, so both lists start empty; several flows made
// within one test share them.
class PlanChangeFlowTest : public EndpointTest {
protected:
    void SetUp() override {
        EndpointTest::SetUp();
        // Five lines here against the three slots in upgradeArgs give the 5 - 3 = 2 extra slots
        // the first test expects.
        plans.setPreview(Json::parse(R"({"action":"upgrade_now","timing":"immediate",
                                         "entitlement":{"did_line_limit":5}})"));
    }

    // Call it before makeFlow: a flow keeps a reference to the container it was built with and
    // would not follow a later one.
    void useLauncher() {
        // A recording launcher in place of the browser.
        createContainer(
            {planChangeUrlLauncherProvider.overrideWithValue([this](QUrl url) -> QCoro::Task<bool> {
                // The list grows with each launch, so it shows how often a link was opened as well
                // as which one.
                opened.push_back(url);
                co_return true;
            })});
        setAppContainer(container.get());
        api().httpClient().addInterceptor(recorder);
    }

    std::unique_ptr<PlanChangeFlow> makeFlow(PlanChangeSheetArgs args) {
        // The pauses run on the test's clock; the requests' own bounds would
        // set timers on it too and blur when a pause begins.
        api().httpClient().setDefaultTimeouts(std::nullopt, std::nullopt);
        auto flow = std::make_unique<PlanChangeFlow>(*container, std::move(args), AppLocalizationsEn(),
                                                     QStringLiteral("en"));
        // The handler appends instead of overwriting, so a second finished signal shows up as a
        // second entry. The connection ends with the flow, which the test body destroys before the
        // fixture goes.
        QObject::connect(flow.get(), &PlanChangeFlow::finished,
                         [this](const PlanChangeFlowResult& r) { results.push_back(r); });
        return flow;
    }
    // Replaces only the ChangeOption; the tile kind stays upgradeNow even for an option whose
    // action is cancel, so isCancellation() is false for these flows. Target slots, period end and
    // list price stay unset.
    static PlanChangeSheetArgs upgradeArgs(const Json& option = kUpgrade) {
        PlanChangeSheetArgs args;
        args.group = QStringLiteral("bundle");
        args.decision =
            PlanTileDecision{PlanTileKind::upgradeNow, ChangeOption::fromJson(option), PreviewMode::now};
        args.planName = QStringLiteral("Pro");
        args.currentPlanId = QStringLiteral("plus");
        args.currentCadence = BillingCadence::monthly;
        args.currentNumberSlots = 3;
        return args;
    }
    // Fits the first preview only. Right after a press that leads to a second one, the old preview
    // can still satisfy it, so those tests wait for the request count as well.
    bool previewed(PlanChangeFlow& flow) {
        return waitUntil([&] { return flow.state().preview && !flow.state().loading; });
    }
    // The suffix is relative to the plan group's path. The numbers endpoints lie outside it and
    // are counted through service directly.
    int count(const std::string& method, const std::string& suffix) {
        return service.count(method, plans.path(suffix));
    }
    // Wait for a result before calling this: at(0) throws on an empty list. std::get throws too if
    // the flow closed with another kind of result.
    const PlanChangeFinished& finishedResult() {
        EXPECT_EQ(results.size(), 1u);
        return std::get<PlanChangeFinished>(results.at(0));
    }

    // The group name has to match args.group in upgradeArgs, or the flow's requests would miss the
    // paths scripted here.
    PlanGroupService plans{service, "bundle"};
    std::vector<QUrl> opened;
    std::vector<PlanChangeFlowResult> results;
};

// The confirmation body holds nothing but the quote id from the preview, which is why the preview
// has to arrive before the first press.
TEST_F(PlanChangeFlowTest, UpgradePreviewsConfirmsOnceAndEndsInPlanChanged) {
    auto flow = makeFlow(upgradeArgs());
    flow->start();
    ASSERT_TRUE(previewed(*flow));
    EXPECT_EQ(service.requests("POST", plans.path("/change/preview")).at(0).body,
              R"({"target":{"provider":"stripe","plan_id":"pro","cadence":"monthly"},"mode":"now"})");

    // A double click and Enter in one event-loop turn.
    flow->confirm();
    flow->confirm();
    flow->confirm();
    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
    EXPECT_EQ(count("POST", "/change"), 1);
    EXPECT_EQ(service.requests("POST", plans.path("/change")).at(0).body, R"({"quote_id":"quote-1"})");
    const PlanChangeFinished& done = finishedResult();
    EXPECT_EQ(done.message, (OutcomeMessage{QStringLiteral("Plan changed"), OutcomeTone::success}));
    EXPECT_TRUE(done.appliedNow);
    EXPECT_EQ(done.extraNumberSlots, 2) << "5 slots against 3";
}

// The attempt stays pending through every read, so the flow ends only by running out of pauses.
TEST_F(PlanChangeFlowTest, AttemptWaitReadsOnTheClockAndEndsProcessing) {
    clock.setAutoAdvance(false);
    plans.scriptConfirms(
        {ScriptedResponse::json(200, {{"state", "pending_confirmation"}, {"attempt_id", "at1"}})});
    plans.setAttempt("at1", {{{"state", "pending_confirmation"}}});
    auto flow = makeFlow(upgradeArgs());
    flow->start();
    ASSERT_TRUE(previewed(*flow));
    flow->confirm();
    ASSERT_TRUE(waitUntil([&] { return flow->state().waiting; }));

    // Running totals of the pauses in planChangePollDelaysProvider: 1000, then 1000 + 2000 = 3000,
    // then 3000 + 4000 = 7000, up to 120000. A change to that list has to be repeated here.
    const qint64 marks[] = {1000, 3000, 7000, 15000, 30000, 60000, 90000, 120000};
    qint64 now = 0;
    int reads = 0;
    for (const qint64 mark : marks) {
        // Stops one unit short of the mark, then takes the last unit on its own. For the second
        // mark that is 3000 - 999 - 1 - 1 = 1999 from 1000, followed by 1.
        clock.advance(mark - now - 1);
        now = mark - 1;
        EXPECT_EQ(count("GET", "/change/at1"), reads) << "nothing before " << mark;
        clock.advance(1);
        now = mark;
        ++reads;
        // The next pause must have set its timer before the clock moves again, or it would start
        // late and shift the marks after it. No pause follows the eighth read, so the last term
        // accepts a wait that found no timer; the count is checked again after the loop.
        ASSERT_TRUE(
            waitUntil([&] { return count("GET", "/change/at1") == reads && clock.pendingTimers() > 0; }) ||
            reads == 8)
            << "read at " << mark;
    }
    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
    EXPECT_EQ(count("GET", "/change/at1"), 8);
    EXPECT_EQ(finishedResult().message->text,
              QStringLiteral("Your plan change is processing. This can take a few minutes."));
}

// Three reads, each with its own cause: the first pause runs out, a subscriptions event cuts the
// second short, and the clock ends the third. The confirmation and the first two reads all carry
// the invoice link, yet it may open only once.
TEST_F(PlanChangeFlowTest, SubscriptionEventEndsThePauseAndTheInvoiceOpensOnce) {
    useLauncher();
    clock.setAutoAdvance(false);
    plans.scriptConfirms(
        {ScriptedResponse::json(402, {{"state", "payment_action_required"},
                                      {"attempt_id", "at2"},
                                      {"hosted_invoice_url", "https://invoice.stripe.com/i/1"},
                                      {"confirmation_client_secret", "pi_secret"}})});
    plans.setAttempt(
        "at2", {{{"state", "pending_payment"}, {"hosted_invoice_url", "https://invoice.stripe.com/i/1"}},
                {{"state", "pending_payment"}, {"hosted_invoice_url", "https://invoice.stripe.com/i/1"}},
                {{"state", "applied"}}});
    service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, Json::object()));
    // Gives the provider a value before the flow exists, so the later invalidation is a change to
    // something already read.
    container->read(subscriptionsProvider);
    auto flow = makeFlow(upgradeArgs());
    flow->start();
    ASSERT_TRUE(previewed(*flow));
    flow->confirm();
    ASSERT_TRUE(waitUntil([&] { return flow->state().waiting; }));
    EXPECT_TRUE(flow->state().invoiceOpened);

    // A new subscriptions value mid-pause reads at once.
    clock.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/change/at2") == 1 && clock.pendingTimers() > 0; }));
    container->invalidate(subscriptionsProvider);
    container->read(subscriptionsProvider);
    // The clock has not moved since the first read, so the second can only come from the
    // subscriptions event.
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/change/at2") == 2 && clock.pendingTimers() > 0; }));
    // 4000 is the third entry in the list of pauses, enough to reach the read that answers
    // applied.
    clock.advance(4000);
    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://invoice.stripe.com/i/1"))});
    EXPECT_TRUE(finishedResult().appliedNow);
}

// The same kind of error lands in different places. A passing failure sets previewFailed during
// the load but only a notice at confirmation, where the button stays usable; a refusal about the
// account or the plan sets refusal and blocks the button in both.
TEST_F(PlanChangeFlowTest, RefusalsByLoadAndConfirmation) {
    // status and code form the scripted answer and atConfirm picks the request that gets it. The
    // fields after code are the state expected afterwards, with confirmable compared to
    // canConfirm().
    struct Row {
        const char* name;
        bool atConfirm;
        int status;
        const char* code;
        bool previewFailed;
        std::optional<QString> refusal;
        std::optional<QString> notice;
        bool confirmable;
    };
    const QString failed = QStringLiteral("Couldn’t change your plan. Try again.");
    // The row with preview_expired uses status 400 and counts as an ordinary failure. With 409 the
    // same code starts a new preview, as the next test shows, so the code alone does not decide.
    const Row rows[] = {
        {"load retry", false, 503, "retry", true, std::nullopt, std::nullopt, false},
        {"load rate limit", false, 429, "billing_rate_limited", true, std::nullopt, std::nullopt, false},
        {"load review", false, 403, "account_review_required", false,
         QStringLiteral("account_review_required"), std::nullopt, false},
        {"confirm retry", true, 503, "retry", false, std::nullopt, failed, true},
        {"confirm unknown 400", true, 400, "preview_expired", false, std::nullopt, failed, true},
        {"confirm review", true, 403, "account_review_required", false,
         QStringLiteral("account_review_required"), std::nullopt, false},
        {"confirm at renewal only", true, 409, "upgrade_at_renewal_only", false,
         QStringLiteral("upgrade_at_renewal_only"), std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Scripted before the flow starts, since start() sends the preview at once. Each row must
        // use up its answer, because the service is shared by all rows.
        const ScriptedResponse refusal = ScriptedResponse::json(row.status, {{"code", row.code}});
        if (row.atConfirm) {
            plans.scriptConfirms({refusal});
        } else {
            plans.refuseNextPreview(refusal);
        }
        auto flow = makeFlow(upgradeArgs());
        flow->start();
        if (row.atConfirm) {
            ASSERT_TRUE(previewed(*flow));
            flow->confirm();
            // Works only because confirm() sets busy before it returns; otherwise the wait would
            // pass before the answer came. The wait on loading below relies on start() in the same
            // way.
            ASSERT_TRUE(waitUntil([&] { return !flow->state().busy; }));
            EXPECT_TRUE(flow->state().preview) << "the preview stays";
        } else {
            ASSERT_TRUE(waitUntil([&] { return !flow->state().loading; }));
        }
        EXPECT_EQ(flow->state().previewFailed, row.previewFailed);
        EXPECT_EQ(flow->state().refusal, row.refusal);
        EXPECT_EQ(flow->state().notice, row.notice);
        EXPECT_EQ(flow->canConfirm(), row.confirmable);
        // Converted to std::string so that the text is compared and not two pointers.
        if (std::string(row.code) == "billing_rate_limited") {
            EXPECT_EQ(flow->state().failureText,
                      QStringLiteral("Too many billing requests. Try again shortly."));
        }
    }
    // Checked once for all rows: none of these refusals closes the sheet.
    EXPECT_TRUE(results.empty());
}

// Two 409 answers with opposite effects: an expired quote keeps the sheet open with a new preview,
// while a changed subscription ends it.
TEST_F(PlanChangeFlowTest, ExpiredQuotePreviewsAgainAndAChangedSubscriptionCloses) {
    plans.scriptConfirms({ScriptedResponse::json(409, {{"code", "preview_expired"}}),
                          ScriptedResponse::json(409, {{"code", "subscription_changed"}})});
    auto flow = makeFlow(upgradeArgs());
    flow->start();
    ASSERT_TRUE(previewed(*flow));
    flow->confirm();
    // The request count is needed because the first preview is still in the state when confirm()
    // returns.
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/change/preview") == 2 && !flow->state().loading; }));
    EXPECT_EQ(flow->state().preview->quoteId, QStringLiteral("quote-2"));
    EXPECT_EQ(flow->state().notice, QStringLiteral("The price or credits changed. Check the new details."));
    flow->confirm();
    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
    EXPECT_EQ(service.requests("POST", plans.path("/change")).at(1).body, R"({"quote_id":"quote-2"})");
    // The quote promised two more slots, but this confirmation changed nothing, so the result has
    // 0 extra slots and appliedNow false. The message has the info tone, not the error tone.
    EXPECT_EQ(
        finishedResult(),
        (PlanChangeFinished{OutcomeMessage{QStringLiteral("Your plan changed. Check the updated options."),
                                           OutcomeTone::info},
                            true, 0, false}));
}

// Status 200 with broken JSON may mean that the change went through. Pressing again repeats the
// very same request, while a new preview would bring another quote id and so a different one.
TEST_F(PlanChangeFlowTest, AfterAnUnreadableAnswerTheNextPressSendsTheSameQuote) {
    // An answer that cannot be read leaves the outcome unknown.
    plans.scriptConfirms({ScriptedResponse::text(200, "{")});
    auto flow = makeFlow(upgradeArgs());
    flow->start();
    ASSERT_TRUE(previewed(*flow));
    flow->confirm();
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/change") == 1 && !flow->state().busy; }));
    EXPECT_EQ(flow->state().notice, QStringLiteral("Couldn’t change your plan. Try again."));
    EXPECT_EQ(flow->state().preview->quoteId, QStringLiteral("quote-1"));
    EXPECT_EQ(count("POST", "/change/preview"), 1) << "nothing previews again by itself";
    ASSERT_TRUE(flow->canConfirm());
    flow->confirm();
    // Only the first confirmation was scripted to break, so the second gets a readable answer and
    // the flow can end.
    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
    const auto sent = service.requests("POST", plans.path("/change"));
    // Has to be an ASSERT: the next line indexes sent[1], which would be out of range with a
    // single request.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].body, sent[0].body);
}

// The service refuses nothing here. The flow itself derives the refusal from a successful preview
// that has a spill in the now mode.
TEST_F(PlanChangeFlowTest, SpillOffersOnlyTheSwitchAtRenewal) {
    plans.setPreview(Json::parse(R"({"credits":{"spill":5}})"));
    auto flow = makeFlow(upgradeArgs());
    flow->start();
    ASSERT_TRUE(previewed(*flow));
    EXPECT_EQ(flow->state().refusal, QStringLiteral("interval_change_would_clip"));
    EXPECT_TRUE(flow->state().offerAtRenewal);
    EXPECT_FALSE(flow->canConfirm());
    // Pressed although canConfirm() is false; the count of 0 at the end shows that it was ignored.
    flow->confirm();
    // The second preview has the same spill, so the refusal disappears because of the mode and not
    // because of other data.
    plans.setPreview(Json::parse(R"({"credits":{"spill":5}})"));
    flow->switchAtRenewal();
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/change/preview") == 2 && !flow->state().loading; }));
    EXPECT_EQ(service.requests("POST", plans.path("/change/preview")).at(1).json().at("mode"), "at_renewal");
    EXPECT_EQ(flow->state().refusal, std::nullopt) << "a spill matters only now";
    EXPECT_EQ(flow->confirmLabel(), QStringLiteral("Schedule change"));
    EXPECT_EQ(count("POST", "/change"), 0);
}

// Walks through the choice twice. The first picker is closed and must leave everything as it was;
// the second keeps two numbers, which go to the keep endpoint and then into the preview request.
TEST_F(PlanChangeFlowTest, KeepTwoOfThreeNumbersThenPreviewWithThem) {
    const Json option = Json::parse(R"({"target":{"plan_id":"starter"},"action":"schedule",
                                        "requires_number_selection":{"keep":2,"owned":3}})");
    plans.setNumbers(Json::parse(R"({"registered_numbers":[
        {"is_purchased_did":true,"purchase_id":"n1","phone_e164":"+15550001"},
        {"is_purchased_did":true,"purchase_id":"n2","phone_e164":"+15550002"},
        {"is_purchased_did":true,"purchase_id":"n3","phone_e164":"+15550003"}]})"));
    auto flow = makeFlow(upgradeArgs(option));
    std::vector<std::pair<size_t, std::optional<qint64>>> asked;
    bool closeFirst = true;
    // Returns nothing on the first call, then the first and third candidates. Skipping the middle
    // one shows that the chosen ids are sent, not simply the first two.
    flow->setNumberPicker([&](std::vector<NumberKeepCandidate> candidates,
                              std::optional<qint64> keep) -> QCoro::Task<std::optional<QStringList>> {
        asked.emplace_back(candidates.size(), keep);
        if (closeFirst) {
            closeFirst = false;
            co_return std::nullopt;
        }
        co_return QStringList{candidates[0].id, candidates[2].id};
    });
    flow->start();
    // Checked without a wait: start() enters the choosing state before it returns, and no preview
    // is sent until the numbers are known.
    EXPECT_TRUE(flow->state().choosingNumbers);
    EXPECT_EQ(flow->state().keepLimit, 2);
    EXPECT_EQ(count("POST", "/change/preview"), 0);

    flow->chooseNumbers();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/numbers") == 1; }));
    EXPECT_TRUE(flow->state().choosingNumbers) << "closing the picker keeps the state";
    EXPECT_EQ(service.count("POST", "/api/v1/me/numbers/keep"), 0);

    flow->chooseNumbers();
    // Comes while the first press is still at work, so it must not open a second picker or send a
    // second keep request.
    flow->chooseNumbers();
    ASSERT_TRUE(previewed(*flow));
    EXPECT_EQ(service.count("POST", "/api/v1/me/numbers/keep"), 1) << "keep pressed twice sends one";
    // Three candidates were offered with a limit of 2, the keep value of the option.
    EXPECT_EQ(asked.at(1), (std::pair<size_t, std::optional<qint64>>{3, 2}));
    EXPECT_EQ(service.requests("POST", "/api/v1/me/numbers/keep").at(0).body,
              R"({"assignment_ids":["n1","n3"],"group":"bundle"})");
    EXPECT_EQ(service.requests("POST", plans.path("/change/preview")).at(0).json().at("keep_numbers"),
              Json::array({"n1", "n3"}));
}

// Contrasts a limit of zero with an unknown one. Zero needs no question, so the flow goes straight
// to the preview; an unknown limit still asks the user.
TEST_F(PlanChangeFlowTest, KeepingNoneSkipsTheNumbersAndAnUnknownLimitNeverOffersIt) {
    const Json none = Json::parse(R"({"target":{"plan_id":"free"},"action":"cancel",
                                      "requires_number_selection":{"keep":-1,"owned":2}})");
    auto flow = makeFlow(upgradeArgs(none));
    flow->start();
    // A keep of -1 becomes a limit of 0, so a negative number never reaches the picker.
    EXPECT_EQ(flow->state().keepLimit, 0);
    flow->chooseNumbers();
    ASSERT_TRUE(previewed(*flow));
    EXPECT_EQ(service.count("GET", "/api/v1/me/numbers"), 0);
    // Expects an empty array and not a missing field: the request says that no numbers are kept.
    EXPECT_EQ(service.requests("POST", plans.path("/change/preview")).at(0).json().at("keep_numbers"),
              Json::array());

    // Refused for numbers without a known limit, and the numbers cannot be read.
    plans.refuseNextPreview(ScriptedResponse::json(409, {{"code", "choose_numbers_to_keep"}}));
    service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(500, Json::object()));
    // This option asks for no number selection, so start() previews first, and the 409 answer then
    // moves the flow into the choosing state.
    auto unknown = makeFlow(upgradeArgs(Json::parse(R"({"target":{"plan_id":"plus"}})")));
    std::optional<std::pair<size_t, std::optional<qint64>>> asked;
    unknown->setNumberPicker([&](std::vector<NumberKeepCandidate> candidates,
                                 std::optional<qint64> keep) -> QCoro::Task<std::optional<QStringList>> {
        asked.emplace(candidates.size(), keep);
        co_return std::nullopt;
    });
    PlanChangeSheetArgs args = unknown->args();
    unknown->start();
    ASSERT_TRUE(waitUntil([&] { return unknown->state().choosingNumbers; }));
    EXPECT_EQ(unknown->state().keepLimit, std::nullopt);
    unknown->chooseNumbers();
    ASSERT_TRUE(waitUntil([&] { return asked.has_value(); }));
    // The picker is asked even though the numbers failed to load: it gets 0 candidates and no
    // limit, which is not the same as a limit of 0.
    EXPECT_EQ(*asked, (std::pair<size_t, std::optional<qint64>>{0, std::nullopt}));
}

// Closes one flow during a pause and another while its confirmation is on the way. Neither may
// emit a result.
TEST_F(PlanChangeFlowTest, ClosingMidWaitReadsNoMoreAndAHeldAnswerChangesNothing) {
    clock.setAutoAdvance(false);
    plans.scriptConfirms(
        {ScriptedResponse::json(200, {{"state", "pending_confirmation"}, {"attempt_id", "at3"}})});
    plans.setAttempt("at3", {{{"state", "pending_confirmation"}}});
    auto flow = makeFlow(upgradeArgs());
    flow->start();
    ASSERT_TRUE(previewed(*flow));
    flow->confirm();
    ASSERT_TRUE(waitUntil([&] { return flow->state().waiting; }));
    clock.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/change/at3") == 1 && clock.pendingTimers() > 0; }));
    flow->close();
    // Longer than all pauses together, 120000, so any read still planned would come due.
    clock.advance(200000);
    // The condition is never true; the call just lets the event loop run for a while, so that a
    // late request or signal could show itself.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(count("GET", "/change/at3"), 1);
    EXPECT_TRUE(results.empty());

    // A confirmation whose answer is held until after the close.
    plans.scriptConfirms({[] {
        ScriptedResponse held = ScriptedResponse::json(200, {{"state", "applied"}});
        // Holds the answer back until releaseStalled(), which lets close() run between the request
        // and its answer.
        held.stall = true;
        return held;
    }()});
    auto second = makeFlow(upgradeArgs());
    second->start();
    ASSERT_TRUE(previewed(*second));
    second->confirm();
    // Two, because the service also counted the confirmation of the first flow.
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/change") == 2; }));
    second->close();
    service.releaseStalled();
    waitUntil([] { return false; }, 50);
    EXPECT_TRUE(results.empty());
    // Still busy because the late answer no longer touches the state of a closed flow.
    EXPECT_TRUE(second->state().busy);
}

// The rule needs a known current cadence, a different target cadence and the same plan on both
// sides; each later case breaks one of these.
TEST(PlanChangeFlowRulesTest, CadenceOnlyChanges) {
    const auto target = [](const char* json) { return PlanTarget::fromJson(Json::parse(json)); };
    const auto monthly = std::optional(BillingCadence::monthly);
    // Plan ids match without regard to case: Pro and pro are the same plan.
    EXPECT_EQ(
        cadenceOnlyChange(target(R"({"plan_id":"Pro","cadence":"yearly"})"), monthly, QStringLiteral("pro")),
        BillingCadence::yearly);
    EXPECT_EQ(
        cadenceOnlyChange(target(R"({"plan_id":"pro","cadence":"monthly"})"), monthly, QStringLiteral("pro")),
        std::nullopt);
    EXPECT_EQ(
        cadenceOnlyChange(target(R"({"plan_id":"plus","cadence":"yearly"})"), monthly, QStringLiteral("pro")),
        std::nullopt);
    // Two missing plan ids do not count as the same plan.
    EXPECT_EQ(cadenceOnlyChange(target(R"({"cadence":"yearly"})"), monthly, std::nullopt), std::nullopt);
    EXPECT_EQ(cadenceOnlyChange(target(R"({"plan_id":"pro","cadence":"yearly"})"), std::nullopt,
                                QStringLiteral("pro")),
              std::nullopt);
}

} // namespace
} // namespace velquin
