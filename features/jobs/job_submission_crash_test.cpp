// Kills a journaled job creation at each step and restarts it: the journal
// record survives, every request carries the one journaled key, and the job
// is created exactly once.
#include "core/api/api_client.h"
#include "core/storage/record_storage_test_support.h"
#include "core/utils/canonical_json.h"
#include "core/utils/uuid.h"
#include "features/jobs/job_submission_store.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/test_support.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <mutex>
#include <set>

namespace velquin::jobs {
namespace {

using velquin::testing::run;

const std::string kJobs = "/api/v1/me/jobs";
const std::string kLookups = "/api/v1/me/jobs/requests/";

// The job service: a request is unknown until it is posted, then it is the one job.
class JobService {
public:
    JobService() {
        service.onUnmatched([this](const fake::RecordedRequest& r) { return answer(r); });
    }

    fake::ScriptedResponse answer(const fake::RecordedRequest& r) {
        std::lock_guard lock(mutex);
        const std::string key = r.header("idempotency-key").value_or("");
        if (r.method == "POST" && r.path == kJobs) {
            if (!jobs.count(key)) {
                jobs[key] = "job-" + std::to_string(jobs.size() + 1);
                ++creations;
            }
        } else if (r.method != "GET" || r.path != kLookups + key) {
            return fake::ScriptedResponse::json(404, {{"code", "unexpected"}});
        } else if (!jobs.count(key)) {
            return fake::ScriptedResponse::json(404, {{"code", "job_request_not_found"}});
        }
        return fake::ScriptedResponse::json(
            201, {{"job_id", jobs[key]}, {"request_id", key}, {"status", "queued"}});
    }

    std::mutex mutex;
    std::map<std::string, std::string> jobs;
    int creations = 0;
    // Last, so it stops answering before the state its handler reads goes away.
    fake::FakeService service;
};

using velquin::testing::ProbeRun;

ProbeRun runProbe(const QString& api, const QString& dataHome, const QString& abortAt = {}) {
    return velquin::testing::runProbe(QStringLiteral("job_probe"), api, dataHome, abortAt);
}

class JobSubmissionCrashTest : public ::testing::TestWithParam<const char*> {
protected:
    velquin::testing::ScopedAppDataHome home;

    // The journal file in the probe's application data folder, read under the
    // process-wide environment as the probe writes it.
    QString journalFile() const {
        return home.home() + QStringLiteral("/VelquinJobProbe/VelquinJobProbe/job_submissions_v1.db");
    }
    std::optional<PendingJobSubmission> journal() {
        JobSubmissionStore store(std::make_shared<EnvironmentJobSubmissionStorage>(
            std::make_shared<SQLiteRecordStorage>(journalFile()), ApiClient::apiBaseUrl()));
        return run(store.read(QStringLiteral("user_1")));
    }
};

TEST_P(JobSubmissionCrashTest, KilledCreationResumesWithTheSameKeyAndCreatesOneJob) {
    ASSERT_TRUE(QFileInfo::exists(QCoreApplication::applicationDirPath() + "/job_probe"));
    JobService jobs;
    const QString api = QString::fromStdString(jobs.service.apiBase());
    const std::string step = GetParam();

    const ProbeRun killed = runProbe(api, home.home(), GetParam());
    EXPECT_TRUE(killed.crashed) << killed.output.toStdString();
    const size_t sentBeforeRestart = jobs.service.requests().size();
    ASSERT_TRUE(QFileInfo::exists(journalFile()));
    const auto survived = journal();
    if (step == "after-answer") {
        EXPECT_FALSE(survived.has_value()) << "the answer cleared the journal";
    } else {
        ASSERT_TRUE(survived.has_value()) << "the record survives the kill";
        EXPECT_EQ(survived->attempts(), 1) << "the send was counted before it went out";
    }

    const ProbeRun restarted = runProbe(api, home.home());
    EXPECT_FALSE(restarted.crashed);
    EXPECT_EQ(restarted.exitCode, 0) << restarted.output.toStdString();
    EXPECT_EQ(restarted.output.toStdString(), "result job-1");
    EXPECT_FALSE(journal().has_value());

    // Once settled, a further start sends nothing at all.
    const size_t sentAfterRestart = jobs.service.requests().size();
    EXPECT_EQ(runProbe(api, home.home()).exitCode, 0);
    EXPECT_EQ(jobs.service.requests().size(), sentAfterRestart);

    std::set<std::string> keys;
    std::set<std::string> bodies;
    for (const auto& r : jobs.service.requests()) {
        keys.insert(r.header("idempotency-key").value_or("<none>"));
        if (r.method == "POST") {
            bodies.insert(r.body);
            EXPECT_EQ(r.body, canonicalJson(Json::parse(r.body))) << "the canonical text as journaled";
        }
    }
    ASSERT_EQ(keys.size(), 1u) << "every request carries the one journaled key";
    EXPECT_TRUE(isLowerUuidV7(QString::fromStdString(*keys.begin())));
    EXPECT_EQ(bodies.size(), 1u) << "every send is the same journaled body";
    EXPECT_EQ(jobs.creations, 1) << "the job is created exactly once";
    EXPECT_EQ(jobs.service.count("POST", kJobs), 1);

    if (step == "before-send") {
        EXPECT_EQ(sentBeforeRestart, 0u) << "killed before sending: nothing reached the service";
        EXPECT_EQ(jobs.service.requests().at(0).method, "GET") << "the restart asks before it sends";
    } else if (step == "after-send") {
        EXPECT_EQ(sentBeforeRestart, 1u);
        EXPECT_EQ(jobs.service.requests().at(1).method, "GET")
            << "the restart finds the job instead of sending";
    } else {
        EXPECT_EQ(sentAfterRestart, sentBeforeRestart) << "a handled answer is not asked again";
    }
}

// Kills at more than one start in a row: a record prepared and never
// started, and a restart killed while the service's answer about the request
// is on its way. The last start settles it with one job.
TEST(JobSubmissionKillSequenceTest, EveryStartTakesUpTheSameRequestAndOneJobIsMade) {
    const std::vector<QStringList> rows = {
        {QStringLiteral("after-prepare")},
        {QStringLiteral("after-prepare"), QStringLiteral("during-lookup")},
        {QStringLiteral("after-send"), QStringLiteral("during-lookup")},
    };
    for (const auto& kills : rows) {
        SCOPED_TRACE(kills.join(QLatin1Char(',')).toStdString());
        velquin::testing::ScopedAppDataHome home;
        JobService jobs;
        const QString api = QString::fromStdString(jobs.service.apiBase());
        const QString file =
            home.home() + QStringLiteral("/VelquinJobProbe/VelquinJobProbe/job_submissions_v1.db");
        auto journal = [&] {
            JobSubmissionStore store(std::make_shared<EnvironmentJobSubmissionStorage>(
                std::make_shared<SQLiteRecordStorage>(file), ApiClient::apiBaseUrl()));
            return run(store.read(QStringLiteral("user_1")));
        };
        for (const QString& step : kills) {
            const ProbeRun killed = runProbe(api, home.home(), step);
            ASSERT_TRUE(killed.crashed) << step.toStdString() << ": " << killed.output.toStdString();
            const auto survived = journal();
            ASSERT_TRUE(survived.has_value()) << "the record survives the kill";
            if (step == QLatin1String("after-prepare")) {
                EXPECT_EQ(survived->attempts(), 0) << "prepared, not started";
                EXPECT_EQ(jobs.service.count("POST", kJobs), 0);
            }
        }
        const ProbeRun last = runProbe(api, home.home());
        EXPECT_EQ(last.exitCode, 0) << last.output.toStdString();
        EXPECT_EQ(last.output.toStdString(), "result job-1");
        EXPECT_FALSE(journal().has_value());
        std::set<std::string> keys;
        for (const auto& r : jobs.service.requests()) {
            keys.insert(r.header("idempotency-key").value_or("<none>"));
        }
        ASSERT_EQ(keys.size(), 1u) << "every request carries the one journaled key";
        EXPECT_EQ(jobs.creations, 1);
        EXPECT_LE(jobs.service.count("POST", kJobs), 1);
        EXPECT_GE(jobs.service.count("GET", kLookups + *keys.begin()), 1) << "the restarts ask first";
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, JobSubmissionCrashTest,
                         ::testing::Values("before-send", "after-send", "after-answer"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace velquin::jobs
