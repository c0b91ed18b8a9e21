/*
 * Runs the shared jobs list against a scripted service and a clock that the tests advance by hand.
 * The fixture answers each GET for the list from a page chosen by the status filter, and can hold
 * or fail the next answers so that a test controls which load ends first. Tests attach filter keys
 * through the notifier, wait on the event loop until the loads end, then compare the entries and
 * the number of requests sent. The upsert rule is also tested alone, with plain row lists and
 * neither service nor container.
 */
#include "features/jobs/jobs_list_state.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <atomic>
#include <functional>
#include <mutex>

namespace velquin::jobs {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

const std::string kJobs = "/api/v1/me/jobs";
const QString kQueued = QStringLiteral("queued");
const QString kRunning = QStringLiteral("in_progress");

// With counts set to false both count fields are absent rather than zero, and that absence is what
// makes a loaded list untrusted as fresh. The objective is derived from the id, so "a" gives
// "o-a", which lets a test check that an event left it alone.
Json row(const std::string& id, const std::string& status, qint64 createdAt, bool counts = true) {
    Json r{{"job_id", id}, {"status", status}, {"created_at", createdAt}, {"objective", "o-" + id}};
    if (counts) {
        r["total_targets"] = 2;
        r["finished_targets"] = 0;
    }
    return r;
}

// Null rows and an empty list both give an empty result, so a test that must tell them apart
// checks the entry's jobs pointer itself.
QStringList idsOf(const JobsListEntry& entry) {
    QStringList ids;
    if (entry.jobs) {
        for (const JobSummary& s : *entry.jobs) {
            ids.append(s.jobId);
        }
    }
    return ids;
}

class JobsListTest : public velquin::testing::ServiceTest {
protected:
    // Rows the service answers per status filter ("" for all jobs).
    std::map<std::string, Json> pages;
    // The request handler reads the pages while a test may replace one through setPage, so both
    // take this lock. The two counters below are set by tests without it and are atomic instead.
    std::mutex pagesMutex;
    // How many of the coming answers are held back until releaseStalled. Each request uses up one,
    // so set it before the call that sends the request.
    std::atomic<int> stallNext{0};
    std::atomic<int> failNext{0};

    void SetUp() override {
        createContainer();
        setAppContainer(container.get());
        storeSession();
        service.onHandler("GET", kJobs, [this](const RecordedRequest& request) {
            std::lock_guard lock(pagesMutex);
            // The rows are copied into the answer when the request is handled, so an answer that
            // is held keeps its old rows even if the test then sets another page. A status with no
            // page yet gets a null jobs value.
            ScriptedResponse answer =
                ScriptedResponse::json(200, {{"jobs", pages[request.queryValue("status").value_or("")]}});
            if (failNext > 0) {
                --failNext;
                answer = ScriptedResponse::json(500, {{"error", "down"}});
            }
            // Applied after the failure, because that step replaces the whole answer and would
            // lose the stall flag. With both counters set, one request gets a held 500.
            if (stallNext > 0) {
                --stallNext;
                answer.stall = true;
            }
            return answer;
        });
    }
    // Lets go of answers a test may have left held, and undoes the setAppContainer call of SetUp
    // so that it does not outlast this fixture's container.
    void TearDown() override {
        service.releaseStalled();
        setAppContainer(nullptr);
    }

    void setPage(const std::string& status, Json rows) {
        std::lock_guard lock(pagesMutex);
        pages[status] = std::move(rows);
    }
    // Asks the provider each time, so after a reset it returns the new notifier. A test that needs
    // the old one must keep its own pointer.
    std::shared_ptr<JobsListNotifier> notifier() { return jobsListProvider.notifier(*container); }
    const JobsListState& state() { return container->read(jobsListProvider); }
    // Without an argument this counts only the requests that carry no status parameter, which are
    // the loads of all jobs, and not the total over all filters.
    int requests(const std::optional<std::string>& status = std::nullopt) {
        int n = 0;
        for (const RecordedRequest& r : service.requests("GET", kJobs)) {
            n += r.queryValue("status") == status ? 1 : 0;
        }
        return n;
    }
    // Needs rows as well as a finished load, so it stays false after a first load that failed.
    bool loaded(const JobsFilterKey& key) {
        const JobsListEntry& e = state()[key];
        return e.jobs && !e.isLoading;
    }
    // Releases held answers until pred holds. A release can come before the
    // service starts holding an answer it has already recorded, so repeat it.
    bool releaseUntil(const std::function<bool()>& pred, int realMs = 5000) {
        // The limit is in real milliseconds, not time of the test clock. A predicate that is
        // always false makes this a fixed wait that keeps releasing, which gives a held answer
        // time to arrive before a test checks that nothing changed.
        return waitUntil(
            [&] {
                service.releaseStalled();
                return pred();
            },
            realMs);
    }
    // Waits for the loading flag to drop, not for rows, so it also returns after a failed load or
    // when the entry was fresh and none started. It relies on attach setting the flag before it
    // returns. The key stays attached, so the caller detaches it when the count matters.
    void attachAndWait(const JobsFilterKey& key) {
        notifier()->attach(key);
        ASSERT_TRUE(waitUntil([&] { return !state()[key].isLoading; })) << "load of the key ended";
    }
};

TEST_F(JobsListTest, LoadsOnePagePerFilterAndSkipsUnreadableRows) {
    EXPECT_TRUE(state()[std::nullopt].asAsyncValue().isLoading()) << "never loaded: the empty entry";
    std::vector<QString> logged;
    setLocalDevLogWriter([&](const LocalLogEntry& e) {
        if (e.loggerName == QLatin1String("JobsList")) {
            logged.push_back(e.line);
        }
    });
    setPage("", Json::array(
                    {row("a", "queued", 300), Json{{"status", "queued"}}, 7, row("b", "completed", 200)}));
    setPage("queued", Json::array({row("a", "queued", 300)}));

    attachAndWait(std::nullopt);
    attachAndWait(kQueued);
    // The writer refers to the local list of lines, so it is removed once both loads have ended.
    setLocalDevLogWriter({});

    EXPECT_EQ(idsOf(state()[std::nullopt]), (QStringList{"a", "b"}));
    EXPECT_EQ(idsOf(state()[kQueued]), QStringList{"a"});
    EXPECT_EQ(state().entries().size(), 2u);
    ASSERT_EQ(logged.size(), 1u) << "the item without a job id; the number is not an object and is dropped";
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Skipped an unreadable campaign row")));

    const auto sent = service.requests("GET", kJobs);
    ASSERT_EQ(sent.size(), 2u);
    // The maps are compared whole: for all jobs the status parameter must be absent, not empty,
    // and any extra parameter fails the test. The order is certain because the first load ended
    // before the second began.
    EXPECT_EQ(sent[0].query, (std::multimap<std::string, std::string>{{"limit", "50"}, {"view", "summary"}}));
    EXPECT_EQ(sent[1].query, (std::multimap<std::string, std::string>{
                                 {"limit", "50"}, {"status", "queued"}, {"view", "summary"}}));
    const auto value = state()[kQueued].asAsyncValue();
    ASSERT_TRUE(value.hasData());
    EXPECT_EQ(value.value->size(), 1u);
}

TEST_F(JobsListTest, FreshEntriesAreNotLoadedAgainWithin30Seconds) {
    setPage("", Json::array({row("a", "queued", 300)}));
    attachAndWait(std::nullopt);
    notifier()->detach(std::nullopt);
    // Now 29000 ms after the load, below kFreshMs (30000), so attaching again must send nothing.
    clock.advance(29000);
    notifier()->attach(std::nullopt);
    EXPECT_FALSE(state()[std::nullopt].isLoading) << "fresh: no request";
    EXPECT_EQ(requests(), 1);
    notifier()->detach(std::nullopt);

    // Brings the age to exactly 30000 ms. The limit itself already counts as stale.
    clock.advance(1000);
    attachAndWait(std::nullopt);
    EXPECT_EQ(requests(), 2) << "30 s after the load it is stale";
    notifier()->detach(std::nullopt);

    // An event without counts makes the counts untrusted, whatever the load said.
    notifier()->applyJobStatusEvent(Json{{"job_id", "a"}, {"status", "queued"}});
    // No time has passed since the second load, so only the missing counts of the event can cause
    // this third request.
    attachAndWait(std::nullopt);
    EXPECT_EQ(requests(), 3);
}

TEST_F(JobsListTest, RowsWithoutServiceCountsAreNeverFresh) {
    setPage("", Json::array({row("a", "queued", 300, false)}));
    attachAndWait(std::nullopt);
    notifier()->detach(std::nullopt);
    // The clock has not moved since the first load, so age cannot be the reason for the second
    // request.
    attachAndWait(std::nullopt);
    EXPECT_EQ(requests(), 2);
}

TEST_F(JobsListTest, RefreshReloadsOnlyAttachedKeys) {
    setPage("queued", Json::array({row("a", "queued", 300)}));
    attachAndWait(kQueued);
    // The key is now attached twice and the entry is still fresh, so this sends nothing. Of the
    // two requests expected below, one is the first load and the other the refresh.
    notifier()->attach(kQueued);
    notifier()->detach(kQueued);
    EXPECT_EQ(notifier()->attachedCount(kQueued), 1);
    run(notifier()->refresh());
    EXPECT_EQ(requests("queued"), 2) << "one view still shows the key";
    notifier()->detach(kQueued);
    run(notifier()->refresh());
    EXPECT_EQ(requests("queued"), 2);
    EXPECT_EQ(idsOf(state()[kQueued]), QStringList{"a"}) << "a detached key keeps its entry";
}

TEST_F(JobsListTest, MutationsDuringARunningLoadSurviveItsResult) {
    setPage("", Json::array({row("a", "queued", 300), row("b", "queued", 100)}));
    stallNext = 1;
    notifier()->attach(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return requests() == 1; }));
    EXPECT_TRUE(state()[std::nullopt].isLoading);

    // Replayed in order on the page (a at 300, b at 100): the new row at 200 goes between them,
    // then b is removed, which leaves a and new.
    JobSummary created = JobSummary::fromJson(row("new", "draft", 200));
    notifier()->upsert(created);
    notifier()->remove(QStringLiteral("b"));
    EXPECT_FALSE(state()[std::nullopt].jobs) << "no rows yet: the load replays the journal";
    ASSERT_TRUE(releaseUntil([&] { return loaded(std::nullopt); }));
    EXPECT_EQ(idsOf(state()[std::nullopt]), (QStringList{"a", "new"}))
        << "inserted by creation time although the page lacked it; the removal replayed too";

    // A later load that starts after the mutations does not replay them.
    run(notifier()->reload(std::nullopt));
    // The page still has b and still lacks the new row, so seeing it unaltered shows that nothing
    // was replayed.
    EXPECT_EQ(idsOf(state()[std::nullopt]), (QStringList{"a", "b"}));
}

TEST_F(JobsListTest, ASupersededLoadChangesNothing) {
    setPage("", Json::array({row("old", "queued", 300)}));
    stallNext = 1;
    notifier()->attach(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return requests() == 1; }));
    setPage("", Json::array({row("new", "queued", 300)}));
    // Ends while the first load is still held. From here on the first load is no longer the newest
    // for the key and may not write its result.
    run(notifier()->reload(std::nullopt));
    EXPECT_EQ(idsOf(state()[std::nullopt]), QStringList{"new"});
    // Let the held answer arrive; it must be dropped.
    releaseUntil([] { return false; }, 300);
    EXPECT_EQ(idsOf(state()[std::nullopt]), QStringList{"new"});
    EXPECT_FALSE(state()[std::nullopt].isLoading);
}

TEST_F(JobsListTest, ASupersededFailureChangesNothing) {
    setPage("", Json::array({row("a", "queued", 300)}));
    attachAndWait(std::nullopt);
    // Both counters hit the same request, so the refresh gets a failure that is held. The reload
    // after it finds both used up and succeeds.
    failNext = 1;
    stallNext = 1;
    // Not awaited, because its answer is held and the test still has to start the reload that
    // overtakes it.
    notifier()->refresh();
    ASSERT_TRUE(waitUntil([&] { return requests() == 2; }));
    run(notifier()->reload(std::nullopt));
    releaseUntil([] { return false; }, 300);
    EXPECT_FALSE(state()[std::nullopt].error);
    EXPECT_EQ(idsOf(state()[std::nullopt]), QStringList{"a"});
}

TEST_F(JobsListTest, BackgroundFailuresKeepRowsAndUserReloadsShowTheError) {
    failNext = 1;
    // Waiting for loaded would never end here, since the failed load leaves no rows.
    attachAndWait(kQueued);
    EXPECT_TRUE(state()[kQueued].error) << "a failure with no rows is shown";
    EXPECT_TRUE(state()[kQueued].asAsyncValue().hasError());

    setPage("", Json::array({row("a", "queued", 300)}));
    attachAndWait(std::nullopt);
    failNext = 1;
    run(notifier()->refresh());
    const JobsListEntry background = state()[std::nullopt];
    EXPECT_FALSE(background.error) << "a background failure never hides rows";
    EXPECT_FALSE(background.isLoading);
    EXPECT_EQ(idsOf(background), QStringList{"a"});

    failNext = 1;
    run(notifier()->reload(std::nullopt));
    const auto value = state()[std::nullopt].asAsyncValue();
    ASSERT_TRUE(value.hasError());
    ASSERT_TRUE(value.value) << "the rows travel with the error";
    EXPECT_EQ(value.value->size(), 1u);

    run(notifier()->reload(std::nullopt));
    EXPECT_FALSE(state()[std::nullopt].error) << "a successful load clears it";
}

TEST(JobsListUpsert, RuleForOneKey) {
    auto summary = [](const QString& id, const QString& status, qint64 created) {
        JobSummary s;
        s.jobId = id;
        s.status = status;
        s.createdAt = QDateTime::fromSecsSinceEpoch(created, Qt::UTC);
        s.updatedAt = s.createdAt;
        return s;
    };
    JobSummaryList rows;
    // A full page of kPageSize rows, newest first, with creation times from 1000 down to 951.
    for (int i = 0; i < 50; ++i) {
        rows.push_back(summary(QString::number(i), QStringLiteral("queued"), 1000 - i));
    }
    const JobsFilterKey all;
    EXPECT_FALSE(JobsListNotifier::upsertInto(rows, all, summary("x", "queued", 10)))
        << "older than a full page: nothing";
    // One row short of a full page, so there is room and the old row goes to the end.
    JobSummaryList fortyNine(rows.begin(), rows.end() - 1);
    auto appended = JobsListNotifier::upsertInto(fortyNine, all, summary("x", "queued", 10));
    ASSERT_TRUE(appended);
    EXPECT_EQ(appended->back().jobId, QStringLiteral("x"));

    // Row 5 was created at 995 too and row 6 at 994, so the new row lands at index 6. The list
    // grows to 51: an insertion does not cut the page back to its size.
    auto inserted = JobsListNotifier::upsertInto(rows, all, summary("x", "queued", 995));
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->at(6).jobId, QStringLiteral("x"))
        << "before the first older row (an equal time is not older)";
    EXPECT_EQ(inserted->size(), 51u);

    EXPECT_FALSE(JobsListNotifier::upsertInto(rows, all, rows[3])) << "an equal row: no change";
    JobSummary changed = rows[3];
    changed.finishedTargets = 1;
    auto replaced = JobsListNotifier::upsertInto(rows, all, changed);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->at(3).finishedTargets, 1);

    // Row 3 is in the list but its new status does not match the key, so the upsert removes it.
    // The completed row below matches neither the key nor a listed row, so it changes nothing
    // although it is the newest.
    changed.status = kRunning;
    auto removed = JobsListNotifier::upsertInto(rows, kQueued, changed);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->size(), 49u) << "no longer belongs to the key";
    EXPECT_FALSE(JobsListNotifier::upsertInto(rows, kQueued, summary("y", "completed", 2000)));
}

TEST_F(JobsListTest, AStatusEventMovesTheRowBetweenEntries) {
    setPage("", Json::array({row("a", "queued", 300), row("b", "queued", 200)}));
    setPage("queued", Json::array({row("a", "queued", 300), row("b", "queued", 200)}));
    setPage("in_progress", Json::array({row("c", "in_progress", 250)}));
    attachAndWait(std::nullopt);
    attachAndWait(kQueued);
    attachAndWait(kRunning);

    // The event carries no time of its own. Moving the clock off the load time shows that the
    // patched row takes its update time from the clock.
    clock.advance(5000);
    notifier()->applyJobStatusEvent(
        Json{{"job_id", "a"}, {"status", "in_progress"}, {"total_targets", 2}, {"finished_targets", 1}});
    QCoreApplication::processEvents(); // published at the end of the turn
    // One event changes three entries: a leaves the queued list, enters the running one ahead of c
    // because 300 is newer than 250, and keeps its place among all jobs.
    EXPECT_EQ(idsOf(state()[kQueued]), QStringList{"b"});
    EXPECT_EQ(idsOf(state()[kRunning]), (QStringList{"a", "c"}));
    EXPECT_EQ(idsOf(state()[std::nullopt]), (QStringList{"a", "b"}));
    const JobSummary& patched = state()[std::nullopt].jobs->front();
    EXPECT_EQ(patched.status, kRunning);
    EXPECT_EQ(patched.finishedTargets, 1);
    EXPECT_EQ(patched.updatedAt, clock.now());
    EXPECT_EQ(patched.objective, QStringLiteral("o-a")) << "the row's own fields are kept";

    // A job no list holds, with a status and a count: a new row where it belongs.
    notifier()->applyJobStatusEvent(Json{{"job_id", "d"}, {"status", "queued"}, {"total_targets", 1}});
    QCoreApplication::processEvents();
    EXPECT_EQ(idsOf(state()[kQueued]), (QStringList{"d", "b"})) << "created now: newest first";
    EXPECT_EQ(requests(), 1) << "no reload needed";
}

// A burst read from the stream at once is one change of the state, the same
// as the events applied one by one; a change made in the same turn after
// them sees them.
TEST_F(JobsListTest, EventsOfOneTurnAreOneStateChange) {
    setPage("", Json::array({row("a", "queued", 300), row("b", "queued", 200)}));
    setPage("queued", Json::array({row("a", "queued", 300), row("b", "queued", 200)}));
    attachAndWait(std::nullopt);
    attachAndWait(kQueued);
    int changes = 0;
    const quint64 listener = notifier()->addListener([&](const JobsListState&) { ++changes; });
    // Odd steps update a and even steps b. The last event for b is step 98, which sets it in
    // progress; the last for a is step 99, which leaves it queued with 99 finished targets.
    for (int i = 0; i < 100; ++i) {
        notifier()->applyJobStatusEvent(Json{{"job_id", i % 2 ? "a" : "b"},
                                             {"status", i == 98 ? "in_progress" : "queued"},
                                             {"total_targets", 100},
                                             {"finished_targets", i}});
    }
    notifier()->applyJobStatusEvent(Json{{"job_id", "n"}, {"status", "queued"}, {"total_targets", 1}});
    EXPECT_EQ(changes, 0) << "nothing published inside the turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(idsOf(state()[kQueued]), (QStringList{"n", "a"})) << "b left for in progress";
    EXPECT_EQ(idsOf(state()[std::nullopt]), (QStringList{"n", "a", "b"}));
    EXPECT_EQ(state()[std::nullopt].jobs->at(1).finishedTargets, 99);
    EXPECT_EQ(state()[std::nullopt].jobs->at(2).status, kRunning);

    notifier()->applyJobStatusEvent(Json{{"job_id", "a"}, {"status", "queued"}, {"finished_targets", 100}});
    // The removal first publishes the pending event and then its own change, which takes the count
    // from 1 to 3.
    notifier()->remove(QStringLiteral("n"));
    EXPECT_EQ(changes, 3) << "the event is published before the removal";
    EXPECT_EQ(idsOf(state()[kQueued]), QStringList{"a"});
    EXPECT_EQ(state()[kQueued].jobs->front().finishedTargets, 100);
    // The pending event has already gone out with the removal, so the end of the turn must not
    // publish it again.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 3);
    notifier()->removeListener(listener);
}

TEST_F(JobsListTest, EventsForUnknownJobsCoalesceIntoOneRefresh) {
    setPage("", Json::array({row("a", "queued", 300)}));
    attachAndWait(std::nullopt);
    for (int second = 0; second < 10; ++second) {
        // No list holds this job and the event has no counts, so no row is made from it and a
        // reload is scheduled instead.
        notifier()->applyJobStatusEvent(Json{{"job_id", "zz"}, {"status", "queued"}});
        clock.advance(1000);
    }
    EXPECT_EQ(requests(), 1) << "each event restarts the 2 s wait";
    // The last event came at 9 s and the loop ended at 10 s, so 1000 ms of the wait are gone. This
    // makes it 1999 ms, and the next step reaches kCoalesceMs (2000).
    clock.advance(999);
    EXPECT_EQ(requests(), 1);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return requests() == 2 && loaded(std::nullopt); }));
    clock.advance(10000);
    EXPECT_EQ(requests(), 2) << "exactly one refresh";
}

TEST_F(JobsListTest, EventsWithoutRowsOnlyRecordWhetherTheyHadCounts) {
    notifier()->applyJobStatusEvent(Json{{"job_id", "a"}, {"status", "queued"}});
    // Well past the 2 s wait: with no rows loaded, an event for an unknown job schedules no
    // refresh.
    clock.advance(5000);
    EXPECT_EQ(requests(), 0);
    EXPECT_TRUE(state().entries().empty());
    notifier()->applyJobStatusEvent(Json{{"status", "queued"}});
    // An event with an empty job id must be ignored entirely. If its count were recorded, the list
    // loaded below would pass as fresh and the last attach would send no second request.
    notifier()->applyJobStatusEvent(Json{{"job_id", ""}, {"total_targets", 1}});

    // The last event lacked counts: even rows with counts are not trusted as fresh.
    setPage("", Json::array({row("a", "queued", 300)}));
    attachAndWait(std::nullopt);
    notifier()->detach(std::nullopt);
    attachAndWait(std::nullopt);
    EXPECT_EQ(requests(), 2);
}

TEST_F(JobsListTest, ComingBackToTheForegroundRefreshes) {
    setPage("", Json::array({row("a", "queued", 300)}));
    attachAndWait(std::nullopt);
    // The signal belongs to QGuiApplication. Under a plain QCoreApplication the cast gives null
    // and the test stops at the next line.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_TRUE(app);
    Q_EMIT app->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(requests(), 1);
    // The clock has not moved since the load, so the request also shows that this refresh reloads
    // entries that are still fresh.
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return requests() == 2 && loaded(std::nullopt); }));

    UserScopedProviders::resetAll(*container);
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    // Gives an unwanted request 100 ms of real time to reach the service before the count is
    // checked.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(requests(), 2) << "a disposed notifier no longer observes the application";
}

TEST_F(JobsListTest, ReplacedWhenTheSignedInUserChanges) {
    setPage("", Json::array({row("a", "queued", 300)}));
    attachAndWait(std::nullopt);
    const std::shared_ptr<JobsListNotifier> before = notifier();
    // Holds the queued load across the reset, so that its answer arrives when its notifier is
    // already disposed.
    stallNext = 1;
    before->attach(kQueued);
    ASSERT_TRUE(waitUntil([&] { return requests("queued") == 1; }));

    ASSERT_TRUE(UserScopedProviders::isRegistered(QStringLiteral("jobsListProvider")));
    UserScopedProviders::resetAll(*container);
    EXPECT_TRUE(before->disposed());
    const std::shared_ptr<JobsListNotifier> after = notifier();
    EXPECT_NE(before, after);
    EXPECT_TRUE(state().entries().empty()) << "the next reader starts afresh";
    // The local pointer keeps the disposed notifier alive, so these calls and the held load still
    // have an object to run on. None of them may reach the new notifier's state.
    before->upsert(JobSummary::fromJson(row("x", "queued", 1)));
    before->applyJobStatusEvent(Json{{"job_id", "x"}});
    releaseUntil([] { return false; }, 300);
    EXPECT_TRUE(state().entries().empty()) << "the old notifier's load is dropped";
}

} // namespace
} // namespace velquin::jobs
