#include "features/jobs/job_detail_controller.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/jobs/job_loader.h"
#include "core/utils/format_exception.h"
#include "tools/testing/job_fixtures.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>

namespace velquin::jobs {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;
namespace fx = velquin::testing::job_fixtures;

// Shared by the scripted handler and reads(), so the counts cover reads of this one job.
const std::string kJob = "/api/v1/me/jobs/job-running";

// The stand-in answers the job's reads from a script, one answer per read;
// the last one repeats.
class JobDetailControllerTest : public velquin::testing::ServiceTest {
protected:
    // Guards script: the handler pops from it while a test may be replacing it.
    std::mutex mutex;
    // Must not be empty when a read arrives, because the handler calls front() unchecked.
    std::deque<ScriptedResponse> script;
    std::unique_ptr<JobDetailController> controller;
    // Raised by the loaded callback, so a dropped or failed answer leaves it alone.
    int loadedCalls = 0;
    // Raised when a fetch ends, whatever the controller then does with the result.
    std::atomic<int> answers{0};

    void SetUp() override {
        createContainer();
        storeSession();
        // The handler stays installed for the whole test and looks at the script on each read, so
        // answer() changes what later reads get without a new registration.
        service.onHandler("GET", kJob, [this](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            // A copy, so a held read keeps its own answer even when the script is replaced
            // meanwhile.
            ScriptedResponse answer = script.front();
            if (script.size() > 1)
                script.pop_front();
            return answer;
        });
    }
    void TearDown() override {
        // Lets go of held answers first, also when an assertion ended the test before its own
        // release.
        service.releaseStalled();
        // Destroyed by hand because loadedCalls and answers are declared after the controller:
        // left to the destructor, they would go before the controller whose callbacks write to
        // them.
        controller.reset();
    }
    void answer(std::vector<ScriptedResponse> answers) {
        std::lock_guard lock(mutex);
        script.assign(answers.begin(), answers.end());
    }
    // Without an objective the fixture's own mission stays, so two calls with equal arguments
    // stand for an unchanged job. Another id makes an answer that does not belong to the page's
    // job.
    static ScriptedResponse job(const std::string& status, bool costPending = false,
                                const std::string& objective = "", const std::string& id = "job-running") {
        nlohmann::json body = fx::runningJob(id, costPending);
        body["status"] = status;
        if (!objective.empty())
            body["mission"]["objective"] = objective;
        return ScriptedResponse::json(200, body);
    }
    // The request still counts in reads() while its answer waits for releaseStalled().
    static ScriptedResponse held(ScriptedResponse r) {
        r.stall = true;
        return r;
    }
    // Builds the controller without loading; the tests call start() themselves.
    void make(const QString& id = QStringLiteral("job-running")) {
        std::shared_ptr<ApiClient> api = container->read(apiClientProvider);
        controller = std::make_unique<JobDetailController>(
            id,
            [api, this](QString jobId, CancelTokenPtr token) -> QCoro::Task<JobResponse> {
                // Counts every answer that came back, also those the controller drops.
                struct Count {
                    // Bound before the first suspension, so the destructor needs nothing from the
                    // lambda's captures.
                    std::atomic<int>& n;
                    // Runs on return and on an exception alike, so failed loads are counted too.
                    ~Count() { ++n; }
                } count{answers};
                auto loading = loadJob(api, std::move(jobId), std::move(token));
                co_return co_await std::move(loading);
            },
            [this](const JobResponse&) { ++loadedCalls; });
    }
    int reads() { return service.count("GET", kJob); }
    // Foreground loads raise loading and quiet ones refreshing, so both must be down. It relies on
    // the trigger having raised its flag already; otherwise it would return before the load. A
    // timeout fails the test but returns only from this helper.
    void loaded() {
        ASSERT_TRUE(
            waitUntil([&] { return !controller->state().loading && !controller->state().refreshing; }));
    }
    // One poll period on the clock, then the load it started.
    void tick() {
        clock.advance(JobDetailController::kPollMs);
        loaded();
    }
};

TEST_F(JobDetailControllerTest, PollsEverySixSecondsWhileTheJobRunsOrItsCostIsPending) {
    // Queued, running and completed with a pending cost keep the poll alive; the fourth answer
    // ends it.
    answer({job("queued"), job("in_progress"), job("completed", /*costPending=*/true), job("completed")});
    make();
    controller->start();
    loaded();
    EXPECT_EQ(reads(), 1);
    EXPECT_EQ(loadedCalls, 1);
    EXPECT_TRUE(controller->isPolling());
    // At 5999 ms nothing is due; the next millisecond completes the period.
    clock.advance(JobDetailController::kPollMs - 1);
    EXPECT_EQ(reads(), 1);
    clock.advance(1);
    loaded();
    EXPECT_EQ(reads(), 2);
    tick(); // completed, cost still pending: the poll goes on
    EXPECT_EQ(reads(), 3);
    EXPECT_TRUE(controller->isPolling());
    tick(); // settled
    EXPECT_EQ(reads(), 4);
    EXPECT_FALSE(controller->isPolling());
    clock.advance(3 * JobDetailController::kPollMs);
    EXPECT_EQ(reads(), 4);
}

TEST_F(JobDetailControllerTest, ASettledJobLoadsOnceAndTheBackgroundStopsThePoll) {
    answer({job("scheduled")});
    make();
    controller->start();
    loaded();
    EXPECT_FALSE(controller->isPolling());
    clock.advance(2 * JobDetailController::kPollMs);
    EXPECT_EQ(reads(), 1);

    // The first load left the poll off; a refresh that finds the job running must switch it on
    // without another start().
    answer({job("in_progress")});
    run(controller->refresh());
    EXPECT_TRUE(controller->isPolling());
    controller->setInForeground(false);
    EXPECT_FALSE(controller->isPolling());
    clock.advance(2 * JobDetailController::kPollMs);
    EXPECT_EQ(reads(), 2);
    // Back in front: read at once, and the poll runs again.
    controller->setInForeground(true);
    loaded();
    // The clock has not moved since the return, so the third read is not a tick.
    EXPECT_EQ(reads(), 3);
    EXPECT_TRUE(controller->isPolling());
}

TEST_F(JobDetailControllerTest, TicksAreSkippedWhileALoadRunsOrWhileEditing) {
    answer({job("in_progress")});
    make();
    controller->start();
    loaded();
    controller->setEditing(true);
    clock.advance(2 * JobDetailController::kPollMs);
    EXPECT_EQ(reads(), 1);
    // Clears a flag and loads nothing: the read skipped while editing is made up by the next tick.
    controller->setEditing(false);
    answer({held(job("in_progress"))});
    clock.advance(JobDetailController::kPollMs);
    ASSERT_TRUE(waitUntil([&] { return reads() == 2; }));
    EXPECT_TRUE(controller->state().refreshing);
    // The held read is still out: the next tick starts nothing.
    clock.advance(JobDetailController::kPollMs);
    EXPECT_EQ(reads(), 2);
    // The held answer would otherwise repeat for later reads and stall them too.
    answer({job("in_progress")});
    service.releaseStalled();
    loaded();
}

TEST_F(JobDetailControllerTest, AHeldPollAnswerOvertakenByARefreshIsDropped) {
    answer({job("in_progress", false, "first")});
    make();
    controller->start();
    loaded();
    // The tick takes the held answer and the refresh the next one, so the older request finishes
    // last.
    answer({held(job("in_progress", false, "stale")), job("in_progress", false, "fresh")});
    clock.advance(JobDetailController::kPollMs);
    ASSERT_TRUE(waitUntil([&] { return reads() == 2; }));
    run(controller->refresh());
    EXPECT_EQ(controller->state().job->mission->objective, std::optional<QString>(QStringLiteral("fresh")));
    const int before = loadedCalls;
    // Taken while the stale read is out, so the wait below ends when that one fetch does.
    const int answered = answers;
    service.releaseStalled();
    // The stale answer lands and is dropped: no state change, no list update.
    ASSERT_TRUE(waitUntil([&] { return answers == answered + 1; }));
    EXPECT_EQ(controller->state().job->mission->objective, std::optional<QString>(QStringLiteral("fresh")));
    EXPECT_EQ(loadedCalls, before);
}

TEST_F(JobDetailControllerTest, AnAnswerForAnotherJobIsAFailureAndNeverReplacesTheJob) {
    answer({job("in_progress", false, "", "job-other")});
    make();
    controller->start();
    loaded();
    ASSERT_TRUE(controller->state().loadError);
    try {
        // An exception_ptr shows its type only when rethrown; a type other than FormatException
        // leaves the try block and fails the test.
        std::rethrow_exception(controller->state().loadError);
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Mismatched saved job"));
    }
    EXPECT_FALSE(controller->state().job);

    answer({job("in_progress")});
    // The defaults make this a foreground load, which recovers from the earlier error.
    run(controller->loadJob());
    ASSERT_TRUE(controller->state().job);
    // Quietly: no trace from a poll, the inline error for a refresh.
    answer({job("in_progress", false, "", "job-other")});
    tick();
    EXPECT_FALSE(controller->state().refreshError);
    EXPECT_FALSE(controller->state().loadError);
    run(controller->refresh());
    EXPECT_TRUE(controller->state().refreshError);
    EXPECT_EQ(controller->state().job->jobId, QStringLiteral("job-running"));
}

TEST_F(JobDetailControllerTest, Unauthorized401ForgetsTheJobWithoutAnError) {
    answer({job("in_progress")});
    make();
    controller->start();
    loaded();
    answer({ScriptedResponse::json(401, {{"error", "expired"}})});
    // The token refresh is refused as well, so the session cannot be renewed.
    service.on("POST", "/api/v1/auth/refresh", ScriptedResponse::json(401, {{"error", "expired"}}));
    // The session's own refresh attempt waits on the clock.
    clock.setAutoAdvance(true, 1000);
    run(controller->refresh());
    ASSERT_TRUE(waitUntil([&] { return !controller->state().job; }));
    EXPECT_FALSE(controller->state().loadError);
    EXPECT_FALSE(controller->state().refreshError);
    EXPECT_FALSE(controller->isPolling());
}

TEST_F(JobDetailControllerTest, TheQuoteRevisionMovesOnlyForChangesAndOnceAfterAnAction) {
    answer({job("in_progress")});
    make();
    controller->start();
    loaded();
    // The first answer has no earlier one to differ from and leaves the revision at 0.
    EXPECT_EQ(controller->state().quoteRevision, 0);
    run(controller->refresh()); // the same job: no new revision
    EXPECT_EQ(controller->state().quoteRevision, 0);
    answer({job("in_progress", false, "a changed mission")});
    run(controller->refresh());
    EXPECT_EQ(controller->state().quoteRevision, 1);
    // After an action, once, even when the reload fails.
    answer({ScriptedResponse::json(500, {{"error", "down"}})});
    // The mission did not change and the read fails, yet the revision goes from 1 to 2.
    run(controller->reloadAfterChange());
    EXPECT_EQ(controller->state().quoteRevision, 2);
    // The mission of revision 1 again: the raise owed to the action was spent on the failed
    // reload.
    answer({job("in_progress", false, "a changed mission")});
    run(controller->refresh());
    EXPECT_EQ(controller->state().quoteRevision, 2);
}

// A poll that brings the shown job again keeps the record (and so the page);
// any other answer replaces it, also one that changes nothing that prices a
// call (the status here).
TEST_F(JobDetailControllerTest, AnEqualAnswerKeepsTheShownRecordAndAnyChangeReplacesIt) {
    answer({job("in_progress")});
    make();
    controller->start();
    loaded();
    // The record's identity: its targets' storage, which moves with it.
    ASSERT_FALSE(controller->state().job->targets.empty());
    // Kept for comparing addresses; a replaced record may free this storage, so it must not be
    // read later.
    const JobTarget* shown = controller->state().job->targets.data();
    const quint64 revision = controller->state().jobRevision;
    run(controller->refresh());
    ASSERT_TRUE(controller->state().job);
    EXPECT_EQ(controller->state().job->targets.data(), shown);
    EXPECT_EQ(controller->state().jobRevision, revision);
    // An equal answer still reports to the loaded callback, although the record stays.
    EXPECT_EQ(loadedCalls, 2);

    answer({job("completed")});
    run(controller->refresh());
    ASSERT_TRUE(controller->state().job);
    EXPECT_EQ(controller->state().job->status, QStringLiteral("completed"));
    EXPECT_EQ(controller->state().jobRevision, revision + 1);
    // The status is no part of what prices a call, so the estimates are kept.
    EXPECT_EQ(controller->state().quoteRevision, 0);

    // Forgetting the job is a change too.
    controller->clearLoadedJob();
    EXPECT_FALSE(controller->state().job);
    EXPECT_EQ(controller->state().jobRevision, revision + 2);
}

TEST_F(JobDetailControllerTest, AStatusEventReloadsQuietly) {
    answer({job("scheduled")});
    make();
    controller->start();
    loaded();
    answer({job("in_progress")});
    controller->statusChanged();
    // The flag is up as soon as statusChanged() returns, and the page keeps its content.
    EXPECT_TRUE(controller->state().refreshing);
    EXPECT_FALSE(controller->state().loading);
    loaded();
    EXPECT_EQ(reads(), 2);
    EXPECT_EQ(controller->state().job->status, QStringLiteral("in_progress"));
    EXPECT_TRUE(controller->isPolling());
}

// The script stays empty here, so the test depends on no request going out.
TEST_F(JobDetailControllerTest, AMissingIdShowsTheErrorWithoutARequest) {
    make(QString());
    controller->start();
    loaded();
    EXPECT_TRUE(controller->state().loadError);
    EXPECT_EQ(reads(), 0);
}

} // namespace
} // namespace velquin::jobs
