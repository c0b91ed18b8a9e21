/*
 * Checks the menu rules on plain job values, then runs JobActions against a scripted service. The
 * fixture fills each hook with a recorder: page effects go to a log in order, while questions,
 * notices, errors and exports are kept in lists. A test sets the job and the answers the user
 * would give, scripts the service, runs one action to its end and compares requests and records.
 * The hooks read the fixture's members when they are called, so a test can change the job or an
 * answer between two runs.
 */
#include "features/jobs/job_actions.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "tools/testing/job_fixtures.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <array>

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

using fake::ScriptedResponse;
using velquin::testing::run;
namespace fx = velquin::testing::job_fixtures;

// Builds a job of the given status with one target per entry, in that order, so a position in the
// list is the target number the actions send.
JobResponse jobWith(const std::string& status, std::vector<std::string> targetStatuses) {
    nlohmann::json body = fx::multiJob("j1", status);
    nlohmann::json targets = nlohmann::json::array();
    int i = 0;
    for (const std::string& s : targetStatuses) {
        nlohmann::json t =
            fx::completedTarget("t" + std::to_string(i), "+1415555010" + std::to_string(i), "A");
        t["status"] = s;
        // The fixture target is a completed one, so its result is taken out for each other status;
        // a pending call with a result would not be a realistic job.
        if (s != "completed")
            t.erase("result");
        targets.push_back(t);
        ++i;
    }
    // Replaces the targets that came with the fixture, so the listed statuses are all the job has.
    body["targets"] = targets;
    return JobResponse::fromJson(body);
}

using E = JobMenuEntry;

TEST(JobMenuTest, EntriesFollowTheStatusAndTheFinishedRecipients) {
    // One status with its targets, and the exact menu and button expected for them. The menu is
    // compared as a vector, so the order counts too.
    struct Row {
        std::string status;
        std::vector<std::string> targets;
        std::vector<E> menu;
        JobPrimaryAction primary;
    };
    const std::vector<Row> rows = {
        // Only a running job can be paused; a queued one can be cancelled.
        {"queued", {"pending"}, {E::edit, E::cancel, E::remove}, JobPrimaryAction::none},
        {"in_progress",
         {"completed", "pending"},
         {E::edit, E::pause, E::exportResults, E::cancel, E::remove},
         JobPrimaryAction::none},
        {"paused", {"pending"}, {E::edit, E::cancel, E::remove}, JobPrimaryAction::resume},
        {"scheduled", {"pending"}, {E::edit, E::cancel, E::remove}, JobPrimaryAction::none},
        {"draft", {"pending"}, {E::edit, E::remove}, JobPrimaryAction::none},
        // Terminal: no edit, no cancel, delete always; export once one finished.
        {"completed", {"completed"}, {E::exportResults, E::remove}, JobPrimaryAction::none},
        {"cancelled", {"cancelled", "skipped"}, {E::remove}, JobPrimaryAction::none},
        {"failed", {"failed"}, {E::exportResults, E::remove}, JobPrimaryAction::retryFailed},
        {"partially_completed",
         {"completed", "failed"},
         {E::exportResults, E::remove},
         JobPrimaryAction::retryFailed},
        // Retry needs a failed recipient, not just a failed job.
        {"failed", {"cancelled"}, {E::remove}, JobPrimaryAction::none},
        {"partially_completed", {"completed"}, {E::exportResults, E::remove}, JobPrimaryAction::none},
    };
    for (const Row& r : rows) {
        // Names the status in a failure message. Two statuses occur in two rows each, so the
        // targets may be needed to tell which row it was.
        SCOPED_TRACE(r.status);
        const JobResponse job = jobWith(r.status, r.targets);
        EXPECT_EQ(jobMenuEntries(job), r.menu);
        EXPECT_EQ(jobPrimaryAction(job, false), r.primary);
        // Edit mode hides the button in each row, also where resume or retry would otherwise be
        // offered.
        EXPECT_EQ(jobPrimaryAction(job, true), JobPrimaryAction::none);
    }
}

// The refused keys each stop at a different point: no digits, a sign, a trailing letter, a space,
// a number too large for an int, and another prefix.
TEST(JobMenuTest, RetryKeysNeedADecimalNumber) {
    const std::vector<std::pair<QString, std::optional<int>>> rows = {
        {"retry:0", 0},
        {"retry:12", 12},
        {"retry:", std::nullopt},
        {"retry:-1", std::nullopt},
        {"retry:1a", std::nullopt},
        {"retry: 1", std::nullopt},
        {"retry:99999999999", std::nullopt},
        {"pause", std::nullopt},
    };
    for (const auto& [key, expected] : rows) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(retryActionTarget(key), expected);
    }
    // A key built for a target must read back as the same target, since the page passes it on as
    // text.
    EXPECT_EQ(retryActionTarget(retryActionKey(7)), 7);
    // The completed target in the middle keeps its position, so the failures are 0 and 2 rather
    // than 0 and 1.
    const JobResponse job = jobWith("failed", {"failed", "completed", "failed"});
    EXPECT_EQ(failedTargetNumbers(job), (std::vector<int>{0, 2}));
}

// The actions against the stand-in, with the page's effects recorded in order.
class JobActionsTest : public velquin::testing::ServiceTest {
protected:
    // Read by the job hook on each call; left empty, the actions find no job and do nothing.
    std::optional<JobResponse> job;
    // Reloads, removal and leaving share one log, which is what makes their order testable.
    std::vector<std::string> log;
    std::vector<JobConfirmRequest> asked;
    bool answerYes = true;
    std::vector<std::pair<QString, bool>> notices;
    // Holds the prefix of each shown error, not the exception. An empty optional is an error shown
    // without a prefix.
    std::vector<std::optional<QString>> errors;
    std::vector<JobExportFile> saved;
    // Bytes and directory permissions are taken while the save hook runs, because the directory is
    // gone once exportResults has returned.
    QByteArray savedBytes;
    QFile::Permissions savedDirPermissions;
    bool saveAnswer = true;
    std::vector<std::array<QDateTime, 3>> picked;
    // Empty stands for a dismissed picker, which is how each test starts.
    std::optional<QDateTime> pickAnswer;
    std::vector<QString> callingWindowAsked;
    bool callingWindowYes = true;
    QWidget page;
    // Declared last and so destroyed first, while the page and the records its hooks point to
    // still exist.
    std::unique_ptr<JobActions> actions;

    void SetUp() override {
        // The container has to exist before the API client can be read from it below.
        createContainer();
        storeSession();
        JobActions::Hooks h;
        h.api = container->read(apiClientProvider);
        h.job = [this] { return job; };
        // Keeps the whole request, so tests can check the wording as well as the number of
        // questions.
        h.confirm = [this](JobConfirmRequest r) -> QCoro::Task<bool> {
            asked.push_back(r);
            co_return answerYes;
        };
        h.reloadAfterChange = [this]() -> QCoro::Task<void> {
            log.push_back("reload");
            co_return;
        };
        h.reloadShared = [this] { log.push_back("shared"); };
        h.removeFromList = [this](const QString& id) { log.push_back("remove " + id.toStdString()); };
        h.goBack = [this] { log.push_back("back"); };
        h.notify = [this](const QString& m, bool isError) { notices.emplace_back(m, isError); };
        h.showError = [this](std::exception_ptr, std::optional<QString> prefix) { errors.push_back(prefix); };
        // Plays the save dialog: reads the file while it exists, then answers with saveAnswer.
        // True and false both count as an export without error.
        h.saveExport = [this](JobExportFile f) -> QCoro::Task<bool> {
            QFile in(f.path);
            if (in.open(QIODevice::ReadOnly))
                savedBytes = in.readAll();
            // The permissions of the directory around the file, not of the file itself.
            savedDirPermissions = QFileInfo(QFileInfo(f.path).absolutePath()).permissions();
            saved.push_back(f);
            co_return saveAnswer;
        };
        h.pickTime = [this](QDateTime initial, QDateTime earliest,
                            QDateTime latest) -> QCoro::Task<std::optional<QDateTime>> {
            picked.push_back({initial, earliest, latest});
            co_return pickAnswer;
        };
        h.confirmCallingWindow = [this](QString localTime) -> QCoro::Task<bool> {
            callingWindowAsked.push_back(localTime);
            co_return callingWindowYes;
        };
        // The calling-window question needs a page to ask on.
        h.context = &page;
        actions = std::make_unique<JobActions>(std::move(h));
    }
    // One line per request, as method, path and body. An empty body adds nothing, so a retry reads
    // "POST /api/v1/me/jobs/j1/targets/2/retry".
    std::vector<std::string> sent() const {
        std::vector<std::string> out;
        for (const fake::RecordedRequest& r : service.requests())
            out.push_back(r.method + " " + r.path + (r.body.empty() ? "" : " " + r.body));
        return out;
    }
};

TEST_F(JobActionsTest, StatusChangesSendTheirStatusThenReloadTheListsAndTheJob) {
    // The job stays in progress for all three keys: handleAction sends what it is told and leaves
    // it to the menu to offer what suits the status.
    job = jobWith("in_progress", {"pending"});
    for (const auto& [key, status] : std::vector<std::pair<QString, std::string>>{
             {"pause", "paused"}, {"resume", "queued"}, {"cancel", "cancelled"}}) {
        SCOPED_TRACE(key.toStdString());
        // Requests and log are emptied each round, so the counts below belong to one key.
        service.clearRequests();
        log.clear();
        service.on("PATCH", "/api/v1/me/jobs/j1/status",
                   ScriptedResponse::json(200, nlohmann::json::object()));
        run(actions->handleAction(key));
        ASSERT_EQ(service.requests().size(), 1u);
        EXPECT_EQ(service.requests()[0].json(), (nlohmann::json{{"status", status}}));
        // The shared lists come before the job's own reload, and each is reloaded once.
        EXPECT_EQ(log, (std::vector<std::string>{"shared", "reload"}));
        // The flag has to be down once the action has ended, or the page would stay busy.
        EXPECT_FALSE(actions->actionInProgress());
    }
}

TEST_F(JobActionsTest, ARetryKeySendsItsTargetAndABadOneSendsNothing) {
    job = jobWith("failed", {"failed", "failed", "failed"});
    service.on("POST", "/api/v1/me/jobs/j1/targets/2/retry",
               ScriptedResponse::json(200, nlohmann::json::object()));
    // The malformed keys run first, so the empty request list below covers both of them.
    run(actions->handleAction(QStringLiteral("retry:x")));
    run(actions->handleAction(QStringLiteral("retry:")));
    EXPECT_TRUE(service.requests().empty());
    EXPECT_TRUE(log.empty());
    // The number in the key goes into the path unchanged, and a retry reloads in the same way as a
    // status change.
    run(actions->handleAction(QStringLiteral("retry:2")));
    EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/v1/me/jobs/j1/targets/2/retry"});
    EXPECT_EQ(log, (std::vector<std::string>{"shared", "reload"}));
}

TEST_F(JobActionsTest, ARefusedChangeShowsOneErrorAndReloadsNothing) {
    job = jobWith("in_progress", {"pending"});
    // A server error with no special code takes the general route: showError without a prefix, no
    // notice and no reload.
    service.on("PATCH", "/api/v1/me/jobs/j1/status", ScriptedResponse::json(500, {{"detail", "boom"}}));
    run(actions->handleAction(QStringLiteral("pause")));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(errors, std::vector<std::optional<QString>>{std::nullopt});
    EXPECT_FALSE(actions->actionInProgress());
}

TEST_F(JobActionsTest, DeletingAsksInTheWordingOfTheStatusThenRemovesTheRowAndLeaves) {
    const AppLocalizations t = localizationsOrEnglish(nullptr);
    service.on("DELETE", "/api/v1/me/jobs/j1", ScriptedResponse::text(204, ""));
    job = jobWith("paused", {"pending"});
    // A no must send nothing; the question itself is still recorded, and its wording is checked
    // for an active job.
    answerYes = false;
    run(actions->confirmDelete());
    EXPECT_TRUE(service.requests().empty());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message, t.jobsDetailDeleteActiveConfirmBody());
    EXPECT_TRUE(asked[0].destructive);

    // The same hook now returns a finished job, so the second question has to use the ordinary
    // message.
    job = jobWith("completed", {"completed"});
    answerYes = true;
    run(actions->confirmDelete());
    EXPECT_EQ(asked[1].message, t.jobsDetailDeleteConfirmBody());
    EXPECT_EQ(asked[1].title, t.jobsJobdetailscreenDeleteJob());
    EXPECT_EQ(sent(), std::vector<std::string>{"DELETE /api/v1/me/jobs/j1"});
    // No "reload" in the log: a deleted job has nothing to load. Leaving comes after the list has
    // been updated.
    EXPECT_EQ(log, (std::vector<std::string>{"remove j1", "shared", "back"}));
}

TEST_F(JobActionsTest, ADeleteRefusedForItsHistorySaysSoInTheWordingOfTheStatus) {
    const AppLocalizations t = localizationsOrEnglish(nullptr);
    service.on("DELETE", "/api/v1/me/jobs/j1",
               ScriptedResponse::json(409, {{"code", "job_history_retained"}, {"detail", "kept"}}));
    job = jobWith("completed", {"completed"});
    // The same refusal twice, first for a finished and then for a running job, to get both
    // wordings.
    run(actions->handleAction(QStringLiteral("delete")));
    job = jobWith("in_progress", {"completed"});
    run(actions->handleAction(QStringLiteral("delete")));
    // Both are marked as errors, yet they go through notify; the list of shown errors stays empty.
    EXPECT_EQ(notices, (std::vector<std::pair<QString, bool>>{{t.jobsDeleteNotAllowed(), true},
                                                              {t.jobsDeleteNotAllowedActive(), true}}));
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(log.empty());
    // Another code is a plain failure.
    service.on("DELETE", "/api/v1/me/jobs/j1", ScriptedResponse::json(409, {{"code", "other"}}));
    // The status code is the same as before and only the code in the body differs, so it is the
    // body that decides between the notice and the general error.
    run(actions->handleAction(QStringLiteral("delete")));
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(JobActionsTest, CancellingAsksToKeepOrCancel) {
    const AppLocalizations t = localizationsOrEnglish(nullptr);
    service.on("PATCH", "/api/v1/me/jobs/j1/status", ScriptedResponse::json(200, nlohmann::json::object()));
    job = jobWith("queued", {"pending"});
    run(actions->confirmCancel());
    ASSERT_EQ(asked.size(), 1u);
    // The way out has a label of its own, so the dialog does not offer two buttons that both read
    // as cancel.
    EXPECT_EQ(asked[0].cancelLabel, t.jobsDetailKeepCampaign());
    EXPECT_EQ(asked[0].confirmLabel, t.jobsDetailCancelCampaign());
    ASSERT_EQ(service.requests().size(), 1u);
    // After the yes, the confirmed cancel goes the same way as the plain key and sends the same
    // body.
    EXPECT_EQ(service.requests()[0].json(), (nlohmann::json{{"status", "cancelled"}}));
}

TEST_F(JobActionsTest, RetryingAllFailedGoesInListOrderAndSaysHowMany) {
    // A completed target sits between the failed ones, so the numbers to send are 0, 2 and 3, not
    // 0, 1 and 2.
    job = jobWith("partially_completed", {"failed", "completed", "failed", "failed"});
    for (int n : {0, 2, 3})
        service.on("POST", "/api/v1/me/jobs/j1/targets/" + std::to_string(n) + "/retry",
                   ScriptedResponse::json(200, nlohmann::json::object()));
    run(actions->retryFailedTargets());
    ASSERT_EQ(asked.size(), 1u);
    // The count in the title comes from the failed targets, not from all four.
    EXPECT_EQ(asked[0].title, QStringLiteral("Retry 3 failed calls?"));
    EXPECT_FALSE(asked[0].destructive);
    EXPECT_EQ(sent(), (std::vector<std::string>{"POST /api/v1/me/jobs/j1/targets/0/retry",
                                                "POST /api/v1/me/jobs/j1/targets/2/retry",
                                                "POST /api/v1/me/jobs/j1/targets/3/retry"}));
    // Three accepted retries lead to one reload at the end, not to one each.
    EXPECT_EQ(log, (std::vector<std::string>{"shared", "reload"}));
    EXPECT_EQ(notices,
              (std::vector<std::pair<QString, bool>>{{QStringLiteral("Retrying 3 failed calls"), false}}));
    EXPECT_FALSE(actions->retryingFailed());
}

// A part-way failure keeps the accepted retries, skips the rest and still
// reloads, so the next press does not call the retried recipients again.
TEST_F(JobActionsTest, RetryingAllStopsAtTheFirstFailureAndStillReloads) {
    job = jobWith("failed", {"failed", "failed", "failed"});
    service.on("POST", "/api/v1/me/jobs/j1/targets/0/retry",
               ScriptedResponse::json(200, nlohmann::json::object()));
    service.on("POST", "/api/v1/me/jobs/j1/targets/1/retry",
               ScriptedResponse::json(503, {{"detail", "busy"}}));
    // Target 2 would be accepted if it were asked for, so its absence from the requests shows that
    // the loop stopped.
    service.on("POST", "/api/v1/me/jobs/j1/targets/2/retry",
               ScriptedResponse::json(200, nlohmann::json::object()));
    run(actions->retryFailedTargets());
    EXPECT_EQ(sent(), (std::vector<std::string>{"POST /api/v1/me/jobs/j1/targets/0/retry",
                                                "POST /api/v1/me/jobs/j1/targets/1/retry"}));
    // One retry was accepted before the failure, which is enough for the reload.
    EXPECT_EQ(log, (std::vector<std::string>{"shared", "reload"}));
    EXPECT_EQ(errors.size(), 1u);
    // A partly accepted run shows its error and does not also claim success.
    EXPECT_TRUE(notices.empty());

    // A failure of the first one leaves everything as it was; a declined dialog sends nothing.
    service.clearRequests();
    log.clear();
    // The reload hook merely writes to the log, so the job still has all three targets failed and
    // the next run starts again with target 0.
    service.on("POST", "/api/v1/me/jobs/j1/targets/0/retry",
               ScriptedResponse::json(503, {{"detail", "busy"}}));
    run(actions->retryFailedTargets());
    EXPECT_EQ(sent().size(), 1u);
    // Nothing was accepted, so nothing changed on the service and no reload is due.
    EXPECT_TRUE(log.empty());
    service.clearRequests();
    // Declined after the list of failures was made, but before the first request.
    answerYes = false;
    run(actions->retryFailedTargets());
    EXPECT_TRUE(service.requests().empty());
}

// Rescheduling on the manual clock: the picker's range, the body as text,
// and a calling-window refusal asked about and sent again.
TEST_F(JobActionsTest, ReschedulingSendsTheChosenTimeAndConfirmsTheCallingWindow) {
    job = jobWith("scheduled", {"pending", "pending"});
    // Taken from the test clock in local time, as rescheduleTarget does, so the times below can be
    // compared exactly.
    const QDateTime now = clock.now().toLocalTime();
    const QDateTime chosen = now.addDays(1);
    const std::string path = "/api/v1/me/jobs/j1/targets/1/schedule";
    // The first answer asks for confirmation and the second accepts, so one reschedule needs two
    // requests.
    service.onSequence(
        "PATCH", path,
        {ScriptedResponse::json(409, {{"code", "calling_window_confirmation"}, {"local_time", "21:30"}}),
         ScriptedResponse::json(200, nlohmann::json::object())});
    // Dismissed: nothing is sent.
    run(actions->rescheduleTarget(1, job->targets[1]));
    ASSERT_EQ(picked.size(), 1u);
    // The picker opens an hour ahead for this job. The earliest time is now itself, and the latest
    // is 365 days of 86,400 seconds later.
    EXPECT_EQ(picked[0][0], now.addSecs(3600));
    EXPECT_EQ(picked[0][1], now);
    EXPECT_EQ(picked[0][2], now.addSecs(31'536'000));
    EXPECT_TRUE(service.requests().empty());

    pickAnswer = chosen;
    run(actions->rescheduleTarget(1, job->targets[1]));
    const auto sentBodies = service.requests("PATCH", path);
    ASSERT_EQ(sentBodies.size(), 2u);
    const std::string at = std::to_string(chosen.toSecsSinceEpoch());
    // Compared as text, so the field names, their order and the time in whole seconds are all
    // fixed. The repeated request differs by the added flag alone.
    EXPECT_EQ(sentBodies[0].body, "{\"scheduled_at\":" + at + "}");
    EXPECT_EQ(sentBodies[1].body, "{\"scheduled_at\":" + at + ",\"ignore_calling_window\":true}");
    // The local time from the refusal reaches the question as it was sent.
    EXPECT_EQ(callingWindowAsked, std::vector<QString>{QStringLiteral("21:30")});
    // Two requests for one change still end in a single reload.
    EXPECT_EQ(log, (std::vector<std::string>{"shared", "reload"}));
    EXPECT_FALSE(actions->saving());

    // Declining the question is silent; a refusal is one error; neither reloads.
    log.clear();
    service.clearRequests();
    callingWindowYes = false;
    // This refusal carries no local time, and one answer is enough, as a declined question must
    // not lead to a second request.
    service.onSequence("PATCH", path,
                       {ScriptedResponse::json(409, {{"code", "calling_window_confirmation"}})});
    run(actions->rescheduleTarget(1, job->targets[1]));
    EXPECT_EQ(service.requests().size(), 1u);
    // A refusal without the confirmation code is not asked about; it goes straight to the error.
    service.on("PATCH", path, ScriptedResponse::json(422, {{"detail", "too late"}}));
    run(actions->rescheduleTarget(1, job->targets[1]));
    EXPECT_TRUE(log.empty());
    // The single error belongs to the refused request; declining the question before it added
    // none.
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(actions->saving());
}

TEST_F(JobActionsTest, TheExportIsWrittenPrivatelyAndHandedToTheSaver) {
    // Bytes as the service sent them, also one that is no UTF-8 (a Latin-1 "é").
    const std::string csv =
        "name,phone,outcome\nAda,+14155550101,completed\n\xC3\xA9t\xC3\xA9,x,y\nRen\xE9\x65,x,y\n";
    // Answered as raw text, so that any decoding and encoding on the way would show up as changed
    // bytes.
    service.on("GET", "/api/v1/me/jobs/j1/export", ScriptedResponse::text(200, csv));
    job = jobWith("completed", {"completed"});
    // An empty objective must give the default subject, which is checked below.
    job->mission->objective = QString();
    // A link planted at the old predictable name is left alone.
    const QString planted = QDir(QDir::tempPath()).filePath(QStringLiteral("call-task-j1-results.csv"));
    QFile::remove(planted);
    QTemporaryDir victim;
    // The link points to a file that does not exist yet. A write that followed it would create
    // that file, so its absence after the export shows the link was not used.
    ASSERT_TRUE(QFile::link(victim.filePath(QStringLiteral("target")), planted));
    run(actions->exportResults());
    QFile::remove(planted);
    EXPECT_FALSE(QFile::exists(victim.filePath(QStringLiteral("target"))));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(service.requests()[0].queryValue("format"), std::optional<std::string>("csv"));
    // Byte for byte, including the one that is not valid UTF-8.
    EXPECT_EQ(savedBytes.toStdString(), csv);
    // The name offered to the user is still the plain predictable one; it is the directory around
    // the file that has the random name.
    EXPECT_EQ(saved[0].suggestedName, QStringLiteral("call-task-j1-results.csv"));
    EXPECT_EQ(saved[0].subject, localizationsOrEnglish(nullptr).jobsExportShareSubject());
    EXPECT_EQ(saved[0].mimeType, QStringLiteral("text/csv"));
    // Masks out the bits for group and others and expects none of them set.
    EXPECT_EQ(savedDirPermissions &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    // The file must sit in a directory of its own below the temporary folder, not in that folder
    // itself.
    EXPECT_NE(QFileInfo(saved[0].path).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    // The private copy goes once saved.
    EXPECT_FALSE(QFile::exists(saved[0].path));
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(actions->exporting());

    // The objective names it; a cancelled dialog is no error.
    job->mission->objective = QStringLiteral("Book visits");
    // The hook still receives the file, but answers as a dismissed dialog would.
    saveAnswer = false;
    run(actions->exportResults());
    EXPECT_EQ(saved.back().subject, QStringLiteral("Book visits"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(JobActionsTest, AFailedExportSaysSoAndASecondOneWaitsForTheFirst) {
    job = jobWith("completed", {"completed"});
    ScriptedResponse held = ScriptedResponse::text(500, "no");
    // Holds the answer back until it is released, which leaves the first export waiting for its
    // download.
    held.stall = true;
    service.on("GET", "/api/v1/me/jobs/j1/export", held);
    // Started without being awaited; run would wait for an end that cannot come while the answer
    // is held.
    actions->start([](JobActions* a) { return a->exportResults(); });
    // Waits for the request to arrive, so the flag is tested while the download is truly open.
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return service.requests().size() == 1; }));
    EXPECT_TRUE(actions->exporting());
    // The second export finds the flag up and returns at once, so the request count stays at one.
    run(actions->exportResults());
    EXPECT_EQ(service.requests().size(), 1u);
    // Lets the held failure through; the first export then ends and lowers its flag.
    service.releaseStalled();
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return !actions->exporting(); }));
    // One error with the export's own prefix: the second call, turned away, adds none.
    EXPECT_EQ(errors,
              std::vector<std::optional<QString>>{localizationsOrEnglish(nullptr).jobsExportFailed()});
    EXPECT_TRUE(saved.empty());
}

} // namespace
} // namespace velquin::jobs
