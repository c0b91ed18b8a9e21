/*
 * Pins what the next step shows for given stages, capabilities and snapshots, comparing it with
 * texts taken from the same catalogue the code under test reads. Since wording is looked up on
 * both sides, rewording a text breaks nothing here, while picking the wrong text does, as long as
 * the two differ. The readiness helper builds the snapshots, and each test varies the few inputs
 * its rule depends on. Only the country names are spelled out, as their order and language are the
 * point there.
 */
#include "features/build/workflow_step_content.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using Cap = VelquinCapability;
using Stage = WorkflowStage;
using Action = WorkflowStepContent::Action;

// Builds a snapshot with exactly one number and no pending order. The tests rely on two effects:
// active false with capacity 0 leaves the number row open, and caller false leaves the caller row
// open. The first three arguments are plain integers in the order available, reserved, capacity,
// so a swap would still compile.
WorkflowReadiness readiness(qint64 available, qint64 reserved, qint64 capacity, bool active, bool caller) {
    WorkflowReadiness r;
    r.userId = QStringLiteral("user-1");
    r.availableCredits = available;
    r.reservedCredits = reserved;
    r.didCapacity = capacity;
    r.numbers.push_back(
        WorkflowNumber{QStringLiteral("+15550100"), QString(), true, caller, active, QString()});
    r.hasPendingOrder = false;
    return r;
}

TEST(WorkflowStepContentTest, EachStageTitleBodyActionAndRoute) {
    const AppLocalizations c(l10n::CatalogueLocale::En);
    // One snapshot serves all stages, though it has credits, capacity and an active number. That
    // works because the stage is an input of its own: asked for coverage, the content describes
    // coverage even with capacity 1. The reserved amount of 0 selects the plain credits body.
    const std::optional<WorkflowReadiness> snapshot = readiness(5, 0, 1, true, true);
    struct Row {
        Stage stage;
        QString title;
        std::optional<QString> body;
        QString label;
        Action action;
        // An empty string stands for no route, the value content.route keeps when the stage has
        // none.
        const char* route;
    } rows[] = {
        {Stage::unavailable, c.workflowUnavailable(), c.workflowUnavailableBody(), c.commonRetry(),
         Action::retry, ""},
        {Stage::checking, c.workflowNotConfirmedTitle(), c.workflowCheckingBody(), c.commonRetry(),
         Action::retry, ""},
        {Stage::coverage, c.workflowCoverageTitle(), c.workflowCoverageBody(), c.workflowChoosePlan(),
         Action::route, "/profile?tab=1"},
        {Stage::number, c.workflowNumberTitle(), c.workflowNumberBody(), c.workflowGetNumber(), Action::route,
         "/profile/select-number"},
        {Stage::numberPending, c.workflowNumberPendingTitle(), c.workflowNumberPendingBody(),
         c.workflowViewOrder(), Action::route, "/profile/select-number"},
        {Stage::numberReview, c.workflowNumberReviewTitle(), c.workflowNumberReviewBody(),
         c.workflowManageNumber(), Action::route, "/profile?tab=2"},
        {Stage::callerId, c.workflowCallerTitle(), c.workflowCallerBody(), c.workflowVerifyNumber(),
         Action::route, "/profile?tab=2"},
        {Stage::subscription, c.workflowSubscriptionTitle(), c.workflowSubscriptionBody(),
         c.workflowChoosePlan(), Action::route, "/profile?tab=1"},
        {Stage::credits, c.workflowCreditsTitle(), c.workflowCreditsBody(), c.workflowAddCredits(),
         Action::route, "/profile?tab=1&buy=credits"},
        {Stage::configure, c.workflowConfigureReceptionistTitle(), c.workflowConfigureReceptionistBody(),
         c.workflowConfigureReceptionistTitle(), Action::route, "/inbound-agent-templates"},
        {Stage::ready, c.workflowReady(), c.workflowReadyBody(), c.workflowSendMessage(), Action::ready, ""},
    };
    for (const Row& row : rows) {
        const WorkflowStepContent content = workflowStepContent(c, Cap::sms, row.stage, snapshot, false);
        // Names the row in any failure below, since all rows share the same expectations.
        SCOPED_TRACE(row.title.toStdString());
        EXPECT_EQ(content.title, row.title);
        // Called without the failed flag, which also covers its default of false.
        EXPECT_EQ(workflowStageTitle(row.stage, c), row.title);
        EXPECT_EQ(content.body, row.body);
        EXPECT_EQ(content.actionLabel, row.label);
        EXPECT_EQ(content.action, row.action);
        // A route never set is a null QString, which compares equal to an empty one, so the rows
        // with "" match.
        EXPECT_EQ(content.route, QLatin1String(row.route));
        // For sms the list holds at least the credits row once it is built, so an empty list here
        // can only come from the stage.
        EXPECT_EQ(content.checklist.empty(), row.stage == Stage::unavailable || row.stage == Stage::checking);
    }
}

TEST(WorkflowStepContentTest, ReadyLabelsByCapabilityAndTheReceptionistHasNoReadyBody) {
    const AppLocalizations c(l10n::CatalogueLocale::En);
    struct Row {
        Cap capability;
        QString label;
    } rows[] = {{Cap::aiReceptionist, c.workflowManageReceptionists()},
                {Cap::aiAssistant, c.workflowSpeak()},
                {Cap::liveCallNotes, c.workflowMakeCall()},
                {Cap::calling, c.workflowMakeCall()},
                {Cap::meetingRecorder, c.actionsEmptyGuideRecord()},
                {Cap::recruitingOutreach, c.workflowCreateCampaign()},
                {Cap::sms, c.workflowSendMessage()}};
    for (const Row& row : rows) {
        // Passing no snapshot shows that the ready label and body need none; the checklist would
        // be empty here, so it is not checked.
        const WorkflowStepContent ready =
            workflowStepContent(c, row.capability, Stage::ready, std::nullopt, false);
        EXPECT_EQ(ready.actionLabel, row.label);
        EXPECT_EQ(ready.body.has_value(), row.capability != Cap::aiReceptionist);
    }
}

TEST(WorkflowStepContentTest, CreditsBodyFollowsReservedCredits) {
    const AppLocalizations c(l10n::CatalogueLocale::En);
    // The available credits are 0 in both snapshots, so the change from 0 to 1 reserved is the
    // only thing that can switch the text.
    EXPECT_EQ(
        workflowStepContent(c, Cap::calling, Stage::credits, readiness(0, 0, 1, true, true), false).body,
        c.workflowCreditsBody());
    EXPECT_EQ(
        workflowStepContent(c, Cap::calling, Stage::credits, readiness(0, 1, 1, true, true), false).body,
        c.workflowCreditsReservedBody());
    // Without a snapshot nothing is known about reserved credits, and the plain body is used.
    EXPECT_EQ(workflowStepContent(c, Cap::calling, Stage::credits, std::nullopt, false).body,
              c.workflowCreditsBody());
}

// The same stage without the failed flag has its own title and body, so this covers both effects
// of the flag. The action remains retry because checking has no route, and that lets the user
// start the read again.
TEST(WorkflowStepContentTest, AFailedReadIsAFailedCheckWithoutBodyOrChecklist) {
    const AppLocalizations c(l10n::CatalogueLocale::En);
    const WorkflowStepContent failed =
        workflowStepContent(c, Cap::aiReceptionist, Stage::checking, std::nullopt, true);
    EXPECT_EQ(failed.title, c.workflowCheckFailedTitle());
    EXPECT_EQ(failed.body, std::nullopt);
    EXPECT_TRUE(failed.checklist.empty());
    EXPECT_EQ(failed.action, Action::retry);
    EXPECT_EQ(failed.actionLabel, c.commonRetry());
}

TEST(WorkflowStepContentTest, ChecklistRowsPerCapability) {
    const AppLocalizations c(l10n::CatalogueLocale::En);
    // 3 credits but no capacity and an inactive number: for the receptionist only the credits row
    // can be done.
    const WorkflowReadiness noSlot = readiness(3, 0, 0, false, true);
    using Rows = std::vector<WorkflowChecklistRow>;
    // Comparing whole vectors checks the number of rows and their order as well as each text and
    // mark.
    EXPECT_EQ(workflowSetupChecklist(c, Cap::aiReceptionist, Stage::coverage, noSlot),
              (Rows{{c.workflowCoverageStep(), false},
                    {c.workflowNumberStep(), false},
                    {c.workflowCreditsStep(), true},
                    {c.workflowConfigurationStep(), false}}));
    const WorkflowReadiness all = readiness(3, 0, 1, true, true);
    // The configuration row is added last, so back() picks it; ready is the stage that marks it
    // done.
    EXPECT_EQ(workflowSetupChecklist(c, Cap::aiReceptionist, Stage::ready, all).back(),
              (WorkflowChecklistRow{c.workflowConfigurationStep(), true}));
    // The same snapshot and stage without a configuration row, which belongs to the receptionist
    // alone.
    EXPECT_EQ(workflowSetupChecklist(c, Cap::sms, Stage::ready, all),
              (Rows{{c.workflowCoverageStep(), true},
                    {c.workflowNumberStep(), true},
                    {c.workflowCreditsStep(), true}}));
    const WorkflowReadiness noCaller = readiness(0, 0, 1, true, false);
    EXPECT_EQ(workflowSetupChecklist(c, Cap::recruitingOutreach, Stage::callerId, noCaller),
              (Rows{{c.workflowCallerStep(), false}, {c.workflowCreditsStep(), false}}));
    // The snapshot still has no caller, yet no caller row appears: the capability decides which
    // rows exist, the snapshot only whether they are done.
    EXPECT_EQ(workflowSetupChecklist(c, Cap::aiAssistant, Stage::credits, noCaller),
              (Rows{{c.workflowCreditsStep(), false}}));
}

TEST(WorkflowStepContentTest, CoverageNamesTheRentalCountriesInAnswerOrder) {
    const AppLocalizations c(l10n::CatalogueLocale::De);
    WorkflowReadiness r = readiness(3, 0, 0, false, true);
    // Sorted by name, Deutschland would come first, so the expected text also proves that the
    // given order is kept.
    r.numberCountries = {QStringLiteral("US"), QStringLiteral("DE")};
    const WorkflowStepContent coverage = workflowStepContent(c, Cap::sms, Stage::coverage, r, false);
    // Has to be an ASSERT, as the next line dereferences the value.
    ASSERT_TRUE(coverage.countries);
    EXPECT_EQ(*coverage.countries, QStringLiteral("Vereinigte Staaten, Deutschland"));
    // The snapshot still lists both countries; the stage alone takes the names away.
    EXPECT_EQ(workflowStepContent(c, Cap::sms, Stage::number, r, false).countries, std::nullopt);
    r.numberCountries.clear();
    EXPECT_EQ(workflowStepContent(c, Cap::sms, Stage::coverage, r, false).countries, std::nullopt);
}

} // namespace
} // namespace velquin
