/*
 * Runs the readiness check and the setup step against scripted service answers, and checks the
 * result, the sheet, the notices and the number of readiness reads. Calls that finish by
 * themselves are run to their end. Those that wait for a sheet or a route are started and left
 * pending, so that a test can look at the state in between, close the sheet or pop the route, and
 * then wait for the result.
 */
#include "features/build/workflow_setup_flow.h"

#include "core/widgets/app_dialog.h"
#include "features/build/workflow_next_step.h"
#include "features/build/workflow_readiness_provider.h"
#include "features/build/workflow_setup_return.h"
#include "features/build/workflow_test_support.h"
#include "l10n/app_localizations.h"

#include <QPushButton>

namespace velquin {
namespace {

using Cap = VelquinCapability;

class WorkflowSetupFlowTest : public testing::WorkflowScreenTest {
protected:
    WorkflowNextStep* sheetStep() const {
        // Null without a modal and also for a modal that holds something else, so tests can poll
        // this until the step appears.
        return modal() ? modal()->findChild<WorkflowNextStep*>(QStringLiteral("workflow.nextStep")) : nullptr;
    }
    // Differs from the ready answer in the credits alone, so the stage found below can only come
    // from them.
    Json noCredits() {
        Json answer = readyAnswer();
        answer["available_credits"] = 0;
        return answer;
    }
    const AppLocalizations en{l10n::CatalogueLocale::En};
};

TEST_F(WorkflowSetupFlowTest, AReadyWorkflowPassesOnAFreshReadAndTheReceptionistNeedsNoneConfigured) {
    // A value read before the check is not trusted.
    auto earlier = followReadiness();
    const int before = readinessReads();
    // Closed before the check, so that the check's own listener is the one keeping the provider
    // alive.
    earlier.close();

    EXPECT_TRUE(testing::run(checkWorkflowReady(page(), container.get(), Cap::aiReceptionist)));
    // Exactly one more read: the invalidation, the listener and the future inside the check share
    // it.
    EXPECT_EQ(readinessReads(), before + 1);
    EXPECT_EQ(modal(), nullptr);
    // Advancing by 0 lets work that is already due run, so the provider without listeners can be
    // disposed before exists() is asked.
    clock.advance(0);
    EXPECT_FALSE(container->exists(workflowReadinessProvider)) << "held only while the check ran";
}

TEST_F(WorkflowSetupFlowTest, TheRecorderGivesWayAtOnceOtherWorkflowsWaitForTheSheet) {
    serveReadiness(noCredits());
    // This run ends although the sheet has not been closed, because the recorder's sheet is
    // detached and not awaited.
    EXPECT_FALSE(testing::run(checkWorkflowReady(page(), container.get(), Cap::meetingRecorder)));
    ASSERT_TRUE(testing::waitUntil([&] { return sheetStep() != nullptr; }));
    EXPECT_EQ(sheetStep()->params().stage, WorkflowStage::credits);
    EXPECT_TRUE(sheetStep()->params().inSheet);
    EXPECT_EQ(modal()->accessibleName(), en.workflowCreditsTitle()) << "titled by the stage";
    closeAppModal(sheetStep());
    // The recorder's sheet must be gone first, or sheetStep() would find it and take it for the
    // one calling opens next.
    ASSERT_TRUE(testing::waitUntil([&] { return modal() == nullptr; }));

    // Started and not run to its end, since it cannot finish until the test closes the sheet.
    auto calling = startTask(checkWorkflowReady(page(), container.get(), Cap::calling));
    ASSERT_TRUE(testing::waitUntil([&] { return sheetStep() != nullptr; }));
    QApplication::processEvents();
    EXPECT_FALSE(calling.done()) << "answers once the sheet has closed";
    closeAppModal(sheetStep());
    ASSERT_TRUE(testing::waitUntil([&] { return calling.done(); }));
    EXPECT_FALSE(calling.value());
}

TEST_F(WorkflowSetupFlowTest, AnotherServiceOfTheCapabilityIsAskedAbout) {
    Json answer = readyAnswer();
    // Only ai_text is switched off. The first check names no service and passes; the second asks
    // for ai_text and gets the unavailable stage from the same answer.
    answer["service_availability"]["ai_text"] = false;
    serveReadiness(answer);
    EXPECT_TRUE(testing::run(checkWorkflowReady(page(), container.get(), Cap::aiAssistant)));
    auto chat =
        startTask(checkWorkflowReady(page(), container.get(), Cap::aiAssistant, QStringLiteral("ai_text")));
    ASSERT_TRUE(testing::waitUntil([&] { return sheetStep() != nullptr; }));
    EXPECT_EQ(sheetStep()->params().stage, WorkflowStage::unavailable);
    closeAppModal(sheetStep());
    ASSERT_TRUE(testing::waitUntil([&] { return chat.done(); }));
    EXPECT_FALSE(chat.value());
}

TEST_F(WorkflowSetupFlowTest, AFailedCheckShowsOneSentenceAndNeverTheFailure) {
    serveReadiness(readyAnswer(), 500);
    EXPECT_FALSE(testing::run(checkWorkflowReady(page(), container.get(), Cap::sms)));
    // A failed read has no stage to show, so there is a notice and no sheet.
    EXPECT_EQ(modal(), nullptr);
    EXPECT_EQ(notices(), QStringList{en.workflowCheckFailed()});

    // A stale answer is a failed check too.
    serveReadiness(readyAnswer());
    // Moves the test's time back by 121'000 ms, that is 121 s, which is enough for an otherwise
    // ready answer to be refused.
    nowMs = nowMs.load() - 121'000;
    EXPECT_FALSE(testing::run(checkWorkflowReady(page(), container.get(), Cap::sms)));
    // The bottom message shows one at a time: the second waits its turn.
    EXPECT_EQ(notices(), QStringList{en.workflowCheckFailed()});
    EXPECT_EQ(AppNotificationOverlay::queuedBars(), 1);
    EXPECT_FALSE(notices().join(' ').contains(QStringLiteral("secret")));
}

TEST_F(WorkflowSetupFlowTest, ASetupStepIsRememberedPushedAndReadAgainOnReturn) {
    auto held = followReadiness();
    const int before = readinessReads();

    auto step = startVoid(openWorkflowSetup(page(), container.get(), Cap::liveCallNotes,
                                            QStringLiteral("/profile/select-number")));
    ASSERT_TRUE(
        testing::waitUntil([&] { return router.currentPath() == QStringLiteral("/profile/select-number"); }));
    // liveCallNotes goes in and calling comes out, both in the state here and in the stored text
    // below.
    EXPECT_EQ(container->read(workflowSetupReturnProvider(QStringLiteral("user-1"))), Cap::calling);
    EXPECT_EQ(prefs->getString(workflowSetupReturnKey(QString::fromStdString(service.apiBase()), "user-1")),
              QStringLiteral("calling"));
    QApplication::processEvents();
    EXPECT_FALSE(step.done());
    // Nothing is read again while the step is open; the invalidation waits for the route to leave.
    EXPECT_EQ(readinessReads(), before);

    // Popping the route ends the wait inside openWorkflowSetup(), which then invalidates readiness
    // and completes the task.
    router.pop();
    ASSERT_TRUE(testing::waitUntil([&] { return step.done(); }));
    ASSERT_TRUE(readAgainSince(before));
    QApplication::processEvents();
    EXPECT_EQ(readinessReads(), before + 1) << "one read stands for the plan's change too";
    held.close();
}

TEST_F(WorkflowSetupFlowTest, AStepThatCannotReadTheProfileSaysSoAndRemembersNothing) {
    service.on("GET", "/api/v1/me/profile", fake::ScriptedResponse::json(500, {{"error", "profile-secret"}}));
    testing::run(openWorkflowStep(page(), container.get(), Cap::sms, QStringLiteral("/profile?tab=1")));
    // The profile is awaited before the push, so its failure leaves the user on the page where
    // they were.
    EXPECT_EQ(router.currentPath(), QStringLiteral("/settings"));
    EXPECT_EQ(notices(), QStringList{en.workflowOpenStepFailed()});
    EXPECT_EQ(container->read(workflowSetupReturnProvider(QStringLiteral("user-1"))), std::nullopt);
}

} // namespace
} // namespace velquin
