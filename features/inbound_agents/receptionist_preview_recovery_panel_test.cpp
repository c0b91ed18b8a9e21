/*
 * Runs the recovery controller and its panel against a real record store that is seeded afresh for
 * each test. Loading is asynchronous, so a test starts an action and then pumps events until
 * loading is false before it reads the list or the selection. The fixture owns the store and hands
 * out a raw pointer, so a controller or panel has to be gone before the fixture is; here they are
 * locals of the test body. The signed-in state is shared by the whole process, which is why it is
 * reset before and after each test.
 */
#include "features/inbound_agents/receptionist_preview_recovery_panel.h"

#include "core/auth/session_presence.h"
#include "core/storage/record_storage.h"
#include "core/storage/record_storage_test_support.h"
#include "core/widgets/app_dropdown_field.h"
#include "tools/testing/test_support.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::run;
using velquin::testing::waitUntil;

const QString kUser = QStringLiteral("user-a");

// A larger created value means a newer record, and the expected orders below rest on that alone.
// The user is fixed to kUser, so records differ by agent, id and time.
ReceptionistPreviewReference ref(const QString& requestId, const QString& agent, qint64 created,
                                 bool attempted = false) {
    return ReceptionistPreviewReference(kUser, agent, requestId, created, attempted);
}

// The request id ties a result to a record through its target, while the agent travels in the
// snapshot. The state is plain text, and the tests use it to tell a pending call from a completed
// one.
ReceptionistCallResult result(const QString& requestId, const QString& state, const QString& agent) {
    ReceptionistResultSnapshot snapshot;
    snapshot.agentId = agent;
    snapshot.service = QStringLiteral("receptionist_preview");
    return ReceptionistCallResult{ReceptionistResultTarget::preview(requestId), QStringLiteral("call1"), 1,
                                  state, snapshot};
}

class PreviewRecoveryControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One test sets the shared presence to false, and that value would otherwise carry over to
        // the next test in the process.
        SessionPresence::instance().resetForTests();
        // A temporary store of its own.
        store = std::make_unique<ReceptionistPreviewRecoveryStore>(
            std::shared_ptr<TransactionalRecordStorage>(
                createRecordStorage(ReceptionistPreviewRecoveryStore::storeName)),
            QStringLiteral("https://api.example.test/api/v1"));
        // Three records belong to agent-1 and r2 to agent-2, with rising times. Filtering by
        // agent-1 and sorting newest first therefore gives r4, r3, r1, and a missing filter or a
        // reversed order would show at once.
        for (const ReceptionistPreviewReference& r :
             {ref("r1", "agent-1", 1700000001000), ref("r2", "agent-2", 1700000002000),
              ref("r3", "agent-1", 1700000003000), ref("r4", "agent-1", 1700000004000)}) {
            run(store->prepare(r));
            // r3 is the one record marked as attempted. It contrasts with r4, which was never sent
            // and can be forgotten without any result.
            if (r.requestId() == QLatin1String("r3")) {
                run(store->markAttempted(r));
            }
        }
    }
    void TearDown() override { SessionPresence::instance().resetForTests(); }
    // Pumps until the first load has ended, so the caller starts from a settled state. Passing
    // std::nullopt makes the user lookup come back empty.
    std::unique_ptr<PreviewRecoveryController> controller(std::optional<QString> user = kUser) {
        auto c = std::make_unique<PreviewRecoveryController>(
            store.get(), [user]() -> QCoro::Task<std::optional<QString>> { co_return user; },
            QStringLiteral("agent-1"));
        waitUntil([&] { return !c->state().loading; });
        return c;
    }
    static QStringList ids(const PreviewRecoveryState& s) {
        QStringList out;
        for (const auto& e : s.entries) {
            out << e.requestId();
        }
        return out;
    }
    // Declared before the store, so it is constructed first and destroyed last, and the store
    // never outlives the data folder set up for the test.
    velquin::testing::ScopedAppDataHome home;
    std::unique_ptr<ReceptionistPreviewRecoveryStore> store;
};

TEST_F(PreviewRecoveryControllerTest, NewestFirstForThisReceptionistOnly) {
    auto c = controller();
    EXPECT_EQ(ids(c->state()), (QStringList{"r4", "r3", "r1"}));
    ASSERT_TRUE(c->state().selection);
    EXPECT_EQ(c->state().selection->requestId(), "r4");
    EXPECT_TRUE(c->state().canForget());

    // A sent record waits for a final result before it can be removed.
    c->select("r3");
    EXPECT_FALSE(c->state().canForget());
    c->setResult(result("r3", "pending", "agent-1"));
    EXPECT_FALSE(c->state().canForget());
    c->setResult(result("r3", "completed", "agent-1"));
    EXPECT_TRUE(c->state().canForget());

    // Leaving the foreground drops the result; coming back keeps the selection.
    c->leftForeground();
    EXPECT_FALSE(c->state().latestResult);
    EXPECT_EQ(c->state().checkKey, 1);
    c->resumed();
    ASSERT_TRUE(waitUntil([&] { return !c->state().loading; }));
    // r4 is newer than r3, so finding r3 here proves that the reload kept the selection instead of
    // falling back to the first entry.
    EXPECT_EQ(c->state().selection->requestId(), "r3");
}

TEST_F(PreviewRecoveryControllerTest, ForgettingMovesToTheNewestRemaining) {
    auto c = controller();
    // The default selection is r4, which was never sent, so it can go at once and r3 becomes the
    // newest one left.
    c->forget();
    ASSERT_TRUE(waitUntil([&] { return !c->state().loading; }));
    EXPECT_EQ(ids(c->state()), (QStringList{"r3", "r1"}));
    EXPECT_EQ(c->state().selection->requestId(), "r3");
    // Not removable yet: nothing happens.
    c->forget();
    // Read without waiting: r3 was sent and has no result, so the refused call must not even start
    // a load.
    EXPECT_FALSE(c->state().loading);
    c->setResult(result("r3", "completed", "agent-1"));
    c->forget();
    ASSERT_TRUE(waitUntil([&] { return !c->state().loading; }));
    EXPECT_EQ(ids(c->state()), QStringList{"r1"});
}

TEST_F(PreviewRecoveryControllerTest, MissingUserFailsAndSignOutMakesItInert) {
    auto failed = controller(std::nullopt);
    // A lookup without a user ends as a failure with an empty list, not as a list that merely has
    // no records.
    EXPECT_TRUE(failed->state().failed);
    EXPECT_TRUE(failed->state().entries.isEmpty());

    auto c = controller();
    // A load in flight when the account signs out is dropped.
    c->load();
    SessionPresence::instance().set(false);
    // No events are pumped between the sign-out and these checks, so the controller has to clear
    // its state within the presence change itself.
    EXPECT_TRUE(c->state().signedOut);
    EXPECT_TRUE(c->state().entries.isEmpty());
    // The condition is never true, so this pumps events for the full limit and gives the abandoned
    // load time to finish. If its answer were still applied, the entries would fill again.
    waitUntil([] { return false; }, 50);
    EXPECT_TRUE(c->state().entries.isEmpty());
    c->load();
    EXPECT_FALSE(c->state().loading);
}

TEST_F(PreviewRecoveryControllerTest, TheCounterReloadsAndTheNewRecordIsSelected) {
    auto c = controller();
    // Written straight to the store, so the controller cannot know of r5 until something makes it
    // load again.
    run(store->prepare(ref("r5", "agent-1", 1700000005000)));
    // The agent stays the same and only the counter changes, which must be enough to reload. The
    // wait that follows means something only because loading is already true when this call
    // returns.
    c->setArguments(QStringLiteral("agent-1"), 1);
    ASSERT_TRUE(waitUntil([&] { return !c->state().loading; }));
    EXPECT_EQ(c->state().selection->requestId(), "r5");
    // The reverse case: the counter stays at 1 and only the agent changes, so the list switches to
    // the single agent-2 record.
    c->setArguments(QStringLiteral("agent-2"), 1);
    ASSERT_TRUE(waitUntil([&] { return !c->state().loading; }));
    EXPECT_EQ(ids(c->state()), QStringList{"r2"});
}

TEST_F(PreviewRecoveryControllerTest, ThePanelTakesNoSpaceWithoutRecords) {
    ReceptionistPreviewRecoveryPanel none(
        store.get(), []() -> QCoro::Task<std::optional<QString>> { co_return kUser; },
        QStringLiteral("agent-9"));
    ASSERT_TRUE(waitUntil([&] { return !none.controller()->state().loading; }));
    // No record was stored for agent-9, so the load succeeds with nothing to show.
    EXPECT_TRUE(none.isHidden());
    ReceptionistPreviewRecoveryPanel some(
        store.get(), []() -> QCoro::Task<std::optional<QString>> { co_return kUser; },
        QStringLiteral("agent-1"));
    ASSERT_TRUE(waitUntil([&] { return !some.controller()->state().loading; }));
    // A widget without a parent starts out hidden in Qt, so this passes only if the panel made
    // itself visible after finding records.
    EXPECT_FALSE(some.isHidden());
    EXPECT_NE(some.findChild<QWidget*>("receptionistPreviewRecovery.forget"), nullptr);
}

// The picker of test calls is named for a screen reader, and so is its open list.
TEST_F(PreviewRecoveryControllerTest, TheTestCallPickerAndItsListHaveNames) {
    ReceptionistPreviewRecoveryPanel panel(
        store.get(), []() -> QCoro::Task<std::optional<QString>> { co_return kUser; },
        QStringLiteral("agent-1"));
    ASSERT_TRUE(waitUntil([&] { return !panel.controller()->state().loading; }));
    auto* choice = panel.findChild<AppDropdownField*>(QStringLiteral("receptionistPreviewRecovery.choice"));
    ASSERT_NE(choice, nullptr);
    // The combo box and the view of its popup are separate widgets with separate accessible
    // interfaces, so a name set on one does not reach the other. Trimming rejects a name made only
    // of spaces.
    for (QWidget* w :
         {static_cast<QWidget*>(choice->comboBox()), static_cast<QWidget*>(choice->comboBox()->view())}) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(node, nullptr);
        EXPECT_FALSE(node->text(QAccessible::Name).trimmed().isEmpty()) << w->metaObject()->className();
    }
}

} // namespace
} // namespace velquin
