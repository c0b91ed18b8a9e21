/*
 * Checks the remembered setup step against a store whose answers arrive only on demand, so races
 * between loading, remembering and clearing run the same way each time. The fixture puts the
 * deferred store and a fixed API address into a fresh container, from which the tests get the
 * memory of a given user. Asking for a user's memory the first time starts a read, remember and
 * clear lead to writes and removals in the same queue, and settling an operation resumes its
 * waiting coroutine on the spot. Tests can therefore look at the state both before and after the
 * store has answered.
 */
#include "features/build/workflow_setup_return.h"

#include "core/providers/app_providers.h"
#include "core/storage/journal_keys.h"
#include "core/storage/preferences.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <deque>

namespace velquin {
namespace {

using Cap = VelquinCapability;

// A store whose every operation completes only when the test settles it, in
// any order the test picks; reads see what was settled by then.
class DeferredSetupReturnStore final : public WorkflowSetupReturnStore {
public:
    struct Op {
        enum class Kind { read, write, remove } kind;
        QString key;
        QString value;
        std::optional<QString> result;
        bool done = false;
        bool fail = false;
        std::coroutine_handle<> waiter;
    };

    QCoro::Task<std::optional<QString>> read(QString key) override {
        // The coroutine keeps its own reference to the operation, since settle has already dropped
        // it from pending when the result is read below.
        auto op = enqueue(Op::Kind::read, key, {});
        Wait wait{op};
        co_await wait;
        co_return op->result;
    }
    QCoro::Task<void> write(QString key, QString value) override {
        Wait wait{enqueue(Op::Kind::write, key, value)};
        co_await wait;
    }
    QCoro::Task<void> remove(QString key) override {
        Wait wait{enqueue(Op::Kind::remove, key, {})};
        co_await wait;
    }

    // Settles the i-th waiting operation.
    void settle(size_t i = 0) {
        // Taken out of the queue before anything resumes, since the resumed coroutine may queue
        // its next operation while still inside this call. The local pointer keeps the operation
        // alive meanwhile. An index past the end makes at() throw.
        auto op = pending.at(i);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        // failAll counts at the moment of settling, not of queueing; a failed write or removal
        // leaves values as they were.
        if (!failAll) {
            switch (op->kind) {
            case Op::Kind::read:
                op->result =
                    values.count(op->key) ? std::optional<QString>(values.at(op->key)) : std::nullopt;
                break;
            case Op::Kind::write:
                values[op->key] = op->value;
                break;
            case Op::Kind::remove:
                values.erase(op->key);
                break;
            }
        }
        op->fail = failAll;
        op->done = true;
        // The result and both flags must be set by now: resume runs the coroutine straight on into
        // await_resume, which throws if fail is set.
        if (op->waiter) {
            std::exchange(op->waiter, nullptr).resume();
        }
    }
    // Also settles what resumed coroutines queue along the way, because the queue is looked at
    // again after each operation.
    void settleAll() {
        while (!pending.empty()) {
            settle();
        }
    }

    std::map<QString, QString> values;
    std::deque<std::shared_ptr<Op>> pending;
    bool failAll = false;

private:
    struct Wait {
        std::shared_ptr<Op> op;
        bool await_ready() const noexcept { return op->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { op->waiter = h; }
        void await_resume() const {
            if (op->fail) {
                throw std::runtime_error("preferences unavailable");
            }
        }
    };
    std::shared_ptr<Op> enqueue(Op::Kind kind, QString key, QString value) {
        auto op = std::make_shared<Op>();
        op->kind = kind;
        op->key = std::move(key);
        op->value = std::move(value);
        pending.push_back(op);
        return op;
    }
};

// SetUp overrides the API setting with the bare host, so entries stored under this base are found
// only if the provider adds /api/v1 before it builds the key.
const QString kBase = QStringLiteral("https://api.example.test/api/v1");

class WorkflowSetupReturnTest : public ::testing::Test {
protected:
    void SetUp() override {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            apiUrlSettingProvider.overrideWithValue(QStringLiteral("https://api.example.test")),
            workflowSetupReturnStoreProvider.overrideWithValue(store)});
    }
    std::shared_ptr<WorkflowSetupReturn> memory(const QString& userId = QStringLiteral("user-1")) {
        return workflowSetupReturnProvider(userId).notifier(*container);
    }
    std::optional<Cap> state(const QString& userId = QStringLiteral("user-1")) {
        return container->read(workflowSetupReturnProvider(userId));
    }
    QString key(const QString& userId = QStringLiteral("user-1")) {
        return workflowSetupReturnKey(kBase, userId);
    }

    // Declared before container, so the container is destroyed first.
    std::shared_ptr<DeferredSetupReturnStore> store = std::make_shared<DeferredSetupReturnStore>();
    std::unique_ptr<ProviderContainer> container;
};

TEST_F(WorkflowSetupReturnTest, TheKeyBelongsToOneAccountUnderOneService) {
    EXPECT_EQ(key(), QStringLiteral("workflow.setup.return.") + sha256Hex(kBase + QStringLiteral("|user-1")));
    // 22 characters of prefix and 64 hex digits make 86, however long the URL or the user id is.
    EXPECT_EQ(key().size(), QStringLiteral("workflow.setup.return.").size() + 64);
    EXPECT_NE(key(), workflowSetupReturnKey(QStringLiteral("https://other.example.test/api/v1"), "user-1"));
    EXPECT_NE(key(), key(QStringLiteral("user-2")));
}

TEST_F(WorkflowSetupReturnTest, TwoQuickRemembersBeatASlowLoad) {
    store->values[key()] = QStringLiteral("sms");
    auto notifier = memory();
    ASSERT_EQ(store->pending.size(), 1u) << "the load is under way";
    EXPECT_EQ(state(), std::nullopt);

    // Neither write has been settled when the state is checked, so meetingRecorder can only come
    // from the immediate change in remember.
    auto first = notifier->remember(Cap::aiReceptionist);
    auto second = notifier->remember(Cap::meetingRecorder);
    EXPECT_EQ(state(), Cap::meetingRecorder);
    // The load answers after both, with the entry as it was before them.
    store->settle(0);
    EXPECT_EQ(state(), Cap::meetingRecorder);
    store->settleAll();
    EXPECT_EQ(state(), Cap::meetingRecorder);
    EXPECT_EQ(store->values.at(key()), QStringLiteral("meeting_recorder"));
    // One step for each remember; the load itself adds none.
    EXPECT_EQ(notifier->generation(), 2u);
}

TEST_F(WorkflowSetupReturnTest, TheStoredEntryLoadsAndLiveNotesAreKeptAsCalling) {
    struct Row {
        std::optional<QString> stored;
        std::optional<Cap> loaded;
    } rows[] = {{QStringLiteral("ai_assistant"), Cap::aiAssistant},
                {QStringLiteral("live_call_notes"), Cap::calling},
                {QStringLiteral("Calling"), std::nullopt},
                {std::nullopt, std::nullopt}};
    // Each row needs its own user: a memory lives as long as the container and loads once, so a
    // second row under the same id would never read its entry.
    int n = 0;
    for (const Row& row : rows) {
        const QString user = QStringLiteral("user-%1").arg(++n);
        if (row.stored) {
            store->values[key(user)] = *row.stored;
        }
        (void)memory(user);
        store->settleAll();
        EXPECT_EQ(state(user), row.loaded) << user.toStdString();
    }

    // This is user-1 again, the first row's user, whose memory holds aiAssistant by now; both the
    // state and the stored id must be replaced.
    auto notifier = memory();
    auto remembered = notifier->remember(Cap::liveCallNotes);
    store->settleAll();
    EXPECT_EQ(state(), Cap::calling);
    EXPECT_EQ(store->values.at(key()), QStringLiteral("calling"));
}

TEST_F(WorkflowSetupReturnTest, StoreFailuresLeaveTheSessionsMemory) {
    store->failAll = true;
    auto notifier = memory();
    store->settleAll();
    EXPECT_EQ(state(), std::nullopt);
    auto remembered = notifier->remember(Cap::sms);
    store->settleAll();
    EXPECT_EQ(state(), Cap::sms);
    auto cleared = notifier->clear();
    EXPECT_EQ(state(), std::nullopt) << "forgotten before the removal ends";
    store->settleAll();
    EXPECT_EQ(state(), std::nullopt);
    // An exception that escaped clear would be kept in its task and thrown again when the task is
    // awaited, so this shows that the failed removal was swallowed.
    EXPECT_NO_THROW(testing::run(std::move(cleared)));
}

TEST_F(WorkflowSetupReturnTest, OneMemoryPerUserForTheLifeOfTheContainer) {
    auto notifier = memory();
    store->settleAll();
    auto remembered = notifier->remember(Cap::sms);
    store->settleAll();
    EXPECT_EQ(memory(), notifier);
    // Reading user-2 creates a second memory with its own load, which must not touch what user-1
    // remembers.
    EXPECT_EQ(state(QStringLiteral("user-2")), std::nullopt);
    store->settleAll();
    EXPECT_EQ(state(), Cap::sms);
}

} // namespace
} // namespace velquin
