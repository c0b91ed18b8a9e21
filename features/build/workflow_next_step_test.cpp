/*
 * Exercises the next-step widget on a test page through what a user meets: texts, accessible
 * states, the button and the route it leads to. The tests pass the stage in directly or take it
 * from the followed readiness provider, then act by click, key, tap or setParams. The read counter
 * shows whether readiness was fetched again, and builds() shows whether the widget was laid out
 * again.
 */
#include "features/build/workflow_next_step.h"

#include "core/widgets/app_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_test_support.h"
#include "features/build/workflow_readiness_provider.h"
#include "features/build/workflow_setup_return.h"
#include "features/build/workflow_step_parts.h"
#include "features/build/workflow_test_support.h"
#include "l10n/app_localizations.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {
namespace {

using Cap = VelquinCapability;
using Stage = WorkflowStage;

// An account with one number that can both call and receive, and no order pending. Service
// eligibility stays empty, so stage() would answer checking for it; the tests that use it name the
// stage themselves.
WorkflowReadiness snapshot(qint64 credits, qint64 reserved = 0) {
    WorkflowReadiness r;
    r.userId = QStringLiteral("user-1");
    r.availableCredits = credits;
    r.reservedCredits = reserved;
    r.didCapacity = 1;
    // The values stand in the order phone, label, purchased, caller ready, did ready, reason.
    r.numbers.push_back(WorkflowNumber{QStringLiteral("+15550100"), QString(), true, true, true, QString()});
    r.hasPendingOrder = false;
    return r;
}

class WorkflowNextStepTest : public testing::WorkflowScreenTest {
protected:
    // Can be called more than once in a test: the page's layout is reused, so a second widget
    // lands below the first. The container is set before the widget joins the page, and pending
    // events are handled so that positions can be read on return.
    WorkflowNextStep* place(WorkflowNextStepParams params) {
        auto* step = new WorkflowNextStep(std::move(params));
        step->setContainer(container.get());
        auto* layout =
            page()->layout() ? static_cast<QVBoxLayout*>(page()->layout()) : new QVBoxLayout(page());
        layout->addWidget(step);
        layout->addStretch(1);
        QApplication::processEvents();
        return step;
    }
    // Gives an empty string for a missing label and for a hidden one alike. Text inside a closed
    // fold therefore reads as empty until the fold is opened.
    static QString textOf(QWidget* step, const char* name) {
        auto* label = step->findChild<ElidedLabel*>(QString::fromLatin1(name));
        return label && label->isVisibleTo(step) ? label->text() : QString();
    }
    static QList<WorkflowChecklistRowView*> rows(WorkflowNextStep* step) {
        return step->findChildren<WorkflowChecklistRowView*>();
    }
    const AppLocalizations en{l10n::CatalogueLocale::En};
};

TEST_F(WorkflowNextStepTest, ACardSaysWhatIsMissingAndOffersTheOneStepWithItsChecklistFolded) {
    WorkflowNextStep* step =
        place({.capability = Cap::aiReceptionist, .stage = Stage::credits, .readiness = snapshot(0, 2)});
    EXPECT_EQ(textOf(step, "workflow.nextStep.title"), en.workflowCreditsTitle());
    EXPECT_EQ(textOf(step, "workflow.nextStep.body"), en.workflowCreditsReservedBody());
    ASSERT_NE(step->actionButton(), nullptr);
    EXPECT_EQ(step->actionButton()->text(), en.workflowAddCredits());
    EXPECT_TRUE(step->actionButton()->isEnabled());
    EXPECT_NE(step->findChild<AppCard*>(QStringLiteral("workflow.nextStep.card")), nullptr);

    WorkflowExpandableSection* checklist = step->checklistSection();
    ASSERT_NE(checklist, nullptr);
    EXPECT_FALSE(checklist->content()->isVisible()) << "collapsed at first";
    QAccessibleInterface* header = kit_testing::accessibleOf(checklist->header());
    EXPECT_TRUE(header->state().collapsed);
    // Opens the fold by keyboard alone, so the header must take focus and answer to Return.
    checklist->header()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(checklist->header(), Qt::Key_Return);
    EXPECT_TRUE(checklist->content()->isVisible());
    EXPECT_TRUE(header->state().expanded);

    const QList<WorkflowChecklistRowView*> shown = rows(step);
    ASSERT_EQ(shown.size(), 4);
    // Capacity 1 and the active number tick the first two rows; 0 available credits leave the
    // third open.
    const bool done[] = {true, true, false, false}; // slot, number, credits, configuration
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface* row = kit_testing::accessibleOf(shown[i]);
        EXPECT_EQ(row->role(), QAccessible::CheckBox);
        EXPECT_TRUE(row->state().checkable);
        EXPECT_EQ(bool(row->state().checked), done[i]) << i;
        EXPECT_FALSE(row->state().disabled);
    }
    EXPECT_EQ(kit_testing::accessibleOf(shown[2])->text(QAccessible::Name), en.workflowCreditsStep());
}

TEST_F(WorkflowNextStepTest, AFailedCheckOffersOnlyARetryThatReadsAgain) {
    // Keeps the readiness provider followed for the whole test, so that invalidating it leads to a
    // new read that can be counted.
    auto held = followReadiness();
    const int before = readinessReads();
    WorkflowNextStep* step = place({.capability = Cap::sms, .stage = Stage::checking, .failed = true});
    EXPECT_EQ(textOf(step, "workflow.nextStep.title"), en.workflowCheckFailedTitle());
    EXPECT_EQ(textOf(step, "workflow.nextStep.body"), QString());
    EXPECT_EQ(step->checklistSection(), nullptr);
    EXPECT_EQ(step->actionButton()->text(), en.commonRetry());
    QTest::mouseClick(step->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(readAgainSince(before));
    EXPECT_EQ(readinessReads(), before + 1);
    held.close();
}

TEST_F(WorkflowNextStepTest, TheReadyArrangementLeadsWithTheCapabilitysAction) {
    int started = 0;
    WorkflowNextStep* step =
        place({.capability = Cap::calling, .stage = Stage::ready, .readiness = snapshot(5), .onReady = [&] {
                   ++started;
               }});
    EXPECT_EQ(step->findChild<AppCard*>(QStringLiteral("workflow.nextStep.card")), nullptr);
    EXPECT_EQ(textOf(step, "workflow.nextStep.title"), QString()) << "no title of its own";
    EXPECT_EQ(step->actionButton()->text(), en.workflowMakeCall());
    EXPECT_FALSE(step->actionButton()->icon().isNull()) << "the capability's icon";
    // Both widgets sit in the same column, so their y values can be compared directly.
    EXPECT_LT(step->actionButton()->y(), step->findChild<ElidedLabel*>("workflow.nextStep.body")->y());
    QTest::mouseClick(step->actionButton(), Qt::LeftButton);
    EXPECT_EQ(started, 1);

    // Busy: withdrawn until the start ends, without laying anything out again.
    const int builds = step->builds();
    // The copy keeps onReady, so when nothing starts below, busy alone is the cause.
    WorkflowNextStepParams busy = step->params();
    busy.busy = true;
    step->setParams(busy);
    EXPECT_FALSE(step->actionButton()->isEnabled());
    // Called directly, because a disabled button would swallow a click and leave the check inside
    // activate untested.
    step->activate();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(step->builds(), builds);

    // The recorder starts from its own card: only the checklist stays.
    WorkflowNextStep* recorder =
        place({.capability = Cap::meetingRecorder, .stage = Stage::ready, .readiness = snapshot(5)});
    EXPECT_EQ(recorder->actionButton(), nullptr);
    ASSERT_NE(recorder->checklistSection(), nullptr);
    EXPECT_EQ(rows(recorder).size(), 1);
}

TEST_F(WorkflowNextStepTest, ARouteGoesToTheOwnersStepOrOpensTheSetupStep) {
    QStringList asked;
    WorkflowNextStep* step = place({.capability = Cap::sms,
                                    .stage = Stage::number,
                                    .readiness = snapshot(5),
                                    .onStep = [&](const QString& route) { asked << route; }});
    QTest::mouseClick(step->actionButton(), Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{"/profile/select-number"});
    // The path has not moved: an owner's onStep replaces the navigation and does not add to it.
    EXPECT_EQ(router.currentPath(), QStringLiteral("/settings"));

    WorkflowNextStepParams own = step->params();
    // The content stays equal, so the button is not rebuilt. The next press still takes the other
    // way, because the callback is looked up at that moment.
    own.onStep = nullptr;
    step->setParams(own);
    QTest::mouseClick(step->actionButton(), Qt::LeftButton);
    // The route opens in a task, so the new path has to be waited for.
    ASSERT_TRUE(
        testing::waitUntil([&] { return router.currentPath() == QStringLiteral("/profile/select-number"); }));
    // Opening the step also records which capability to return to, under the user id taken from
    // the snapshot.
    EXPECT_EQ(container->read(workflowSetupReturnProvider(QStringLiteral("user-1"))), Cap::sms);
}

TEST_F(WorkflowNextStepTest, CoverageListsTheRentalCountriesUnderItsOwnFold) {
    WorkflowReadiness r = snapshot(5);
    r.didCapacity = 0;
    r.numberCountries = {QStringLiteral("US"), QStringLiteral("CA")};
    WorkflowNextStep* step = place({.capability = Cap::sms, .stage = Stage::coverage, .readiness = r});
    ASSERT_NE(step->countriesSection(), nullptr);
    EXPECT_FALSE(step->countriesSection()->content()->isVisible());
    // The names can be read only after this tap, and the codes US and CA then appear as country
    // names joined by a comma.
    step->countriesSection()->header()->tap();
    EXPECT_EQ(textOf(step, "workflow.nextStep.countries"), QStringLiteral("United States, Canada"));
    EXPECT_EQ(textOf(step, "workflow.nextStep.countryNote"), en.workflowNumberCountryNote());
}

TEST_F(WorkflowNextStepTest, AnUnchangedReReadRebuildsNothing) {
    auto held = followReadiness();
    WorkflowNextStep* step = place({.capability = Cap::sms, .stage = Stage::checking});
    // Plays the owner's part: each value that arrives is turned into a stage and handed to the
    // widget.
    auto follow =
        container->watch(workflowReadinessProvider, step, [step](const AsyncValue<WorkflowReadiness>& v) {
            // States without a value are skipped, so a reload in progress does not wipe the
            // snapshot already shown.
            if (!v.value) {
                return;
            }
            WorkflowNextStepParams next = step->params();
            next.readiness = v.value;
            next.stage = v.value->stage(Cap::sms);
            step->setParams(next);
        });
    ASSERT_TRUE(testing::waitUntil([&] { return step->params().readiness.has_value(); }));
    EXPECT_EQ(step->params().stage, Stage::ready);
    // Both counts are taken once the step is ready, so the change from checking to ready is not
    // mistaken for a needless rebuild.
    const int builds = step->builds();
    const int reads = readinessReads();
    // Moving the clock forward brings on the second read; nowMs is set to the same instant so that
    // both time sources agree.
    clock.advance(60'000);
    nowMs = clock.now().toMSecsSinceEpoch();
    ASSERT_TRUE(testing::waitUntil([&] { return readinessReads() == reads + 1; }));
    ASSERT_TRUE(testing::waitUntil([&] { return container->read(workflowReadinessProvider).hasData(); }));
    // The second answer gives equal content, so render returned early even though setParams may
    // have been called again.
    EXPECT_EQ(step->builds(), builds);
    follow.close();
    held.close();
}

} // namespace
} // namespace velquin
