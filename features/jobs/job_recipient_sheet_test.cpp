/*
 * Checks what a recipient's sheet offers, the time its picker opens on, the filter counts and
 * chips, and the estimate shown on request. Jobs are built from fixture JSON by one helper and go
 * through the real parser, so each test states just the statuses it cares about. The sheet and
 * chip tests build widgets directly, without a container. The estimate tests use a fixture with a
 * signed-in session and a scripted subscriptions answer, which has to be set before the widget is
 * made.
 */
#include "features/jobs/job_recipient_sheet.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/empty_state.h"
#include "features/auth/auth_action_button.h"
#include "features/jobs/job_target_estimate.h"
#include "l10n/localization_scope.h"
#include "tools/testing/job_fixtures.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>

#include <QWidget>

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

namespace fx = velquin::testing::job_fixtures;

// Builds a job whose recipients get the ids t0, t1 and so on, in the order of targetStatuses. Each
// starts as a completed fixture and then has its status overwritten, so the statuses can be
// combined freely with that of the job.
JobResponse jobOf(const std::string& status, const std::vector<std::string>& targetStatuses) {
    nlohmann::json body = fx::multiJob("j1", status);
    nlohmann::json targets = nlohmann::json::array();
    for (size_t i = 0; i < targetStatuses.size(); ++i) {
        nlohmann::json t =
            fx::completedTarget("t" + std::to_string(i), "+1415555010" + std::to_string(i), "A");
        t["status"] = targetStatuses[i];
        // A recipient that has neither completed nor failed must not keep the fixture's result and
        // attempts, or a pending one would look as if it had already been called.
        if (targetStatuses[i] != "completed" && targetStatuses[i] != "failed") {
            t.erase("result");
            t.erase("attempts");
        }
        targets.push_back(t);
    }
    body["targets"] = targets;
    return JobResponse::fromJson(body);
}

TEST(RecipientSheetTest, WhatTheSheetOffersFollowsTheRecipientAndTheJob) {
    struct Row {
        std::string job;
        std::string target;
        bool failed, reschedule, estimate, results;
    };
    // The same recipient status appears under different jobs on purpose: a pending recipient can
    // be moved while the job is scheduled but not once it is cancelled, and a failed one has an
    // estimate while the job runs.
    const std::vector<Row> rows = {
        {"in_progress", "failed", true, false, true, true},
        {"failed", "failed", true, false, false, true}, // finished job: no estimate
        {"scheduled", "pending", false, true, false, false},
        {"queued", "queued", false, true, false, false},
        {"in_progress", "in_progress", false, false, false, false},
        {"cancelled", "pending", false, false, false, false},
        {"completed", "completed", false, false, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.job + "/" + r.target);
        const RecipientSheetSnapshot s = recipientSheetSnapshot(jobOf(r.job, {r.target}), 0, 4);
        EXPECT_EQ(s.failed, r.failed);
        EXPECT_EQ(s.canReschedule, r.reschedule);
        EXPECT_EQ(s.canEstimate, r.estimate);
        EXPECT_EQ(s.hasResults, r.results);
        EXPECT_EQ(s.quoteRevision, 4);
    }
    // The job has one recipient, so number 3 is out of range and the snapshot keeps its default of
    // -1 rather than reading past the list.
    EXPECT_EQ(recipientSheetSnapshot(jobOf("queued", {"pending"}), 3, 0).targetNumber, -1);
}

TEST(RecipientSheetTest, TheSheetShowsItsButtonsAndTheEmptyStateAsASnapshot) {
    QWidget context;
    const RecipientSheetSnapshot running =
        recipientSheetSnapshot(jobOf("in_progress", {"in_progress"}), 0, 0);
    // The function hands over a widget without an owner, so the test holds it; context is declared
    // earlier and therefore outlives it.
    std::unique_ptr<QWidget> body(newRecipientSheetBody(&context, nullptr, running, false));
    QStringList names;
    // The whole list of names is compared, so an extra retry or reschedule button fails the test
    // as surely as a missing copy button.
    for (AuthActionButton* b : body->findChildren<AuthActionButton*>())
        names << b->objectName();
    EXPECT_EQ(names, QStringList{QStringLiteral("jobs.recipientSheet.copy")});
    auto* empty = body->findChild<EmptyState*>(QStringLiteral("jobs.recipientSheet.empty"));
    ASSERT_NE(empty, nullptr);

    const RecipientSheetSnapshot pending = recipientSheetSnapshot(jobOf("scheduled", {"pending"}), 0, 0);
    // The reset deletes the first body, and the pointers found inside it must not be used after
    // this. This body is built with saving set: the button is still there, but disabled.
    body.reset(newRecipientSheetBody(&context, nullptr, pending, true));
    auto* reschedule = body->findChild<AuthActionButton*>(QStringLiteral("jobs.recipientSheet.reschedule"));
    ASSERT_NE(reschedule, nullptr);
    EXPECT_FALSE(reschedule->isEnabled()); // a save runs
}

TEST(RecipientSheetTest, ThePickerOpensOnTheRecipientsTimeElseTheJobsElseAnHourAhead) {
    // A fixed time in UTC is passed in as now, so the expected times are exact and do not depend
    // on the clock or the time zone.
    const QDateTime now(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
    const QDateTime later = now.addDays(2);
    const QDateTime earlier = now.addSecs(-60);
    JobResponse job = jobOf("scheduled", {"pending"});
    JobTarget target = job.targets[0];
    struct Row {
        const char* name;
        std::optional<QDateTime> targetAt;
        std::optional<QDateTime> jobAt;
        QDateTime expected;
    };
    // A recipient's own time that has passed does not fall back to the job's later start: it goes
    // straight to an hour from now. A time equal to now counts as passed too.
    const std::vector<Row> rows = {
        {"own time", later, now.addDays(5), later},
        {"the job's start", std::nullopt, later, later},
        {"neither", std::nullopt, std::nullopt, now.addSecs(3600)},
        {"own time past", earlier, later, now.addSecs(3600)},
        {"job start past", std::nullopt, earlier, now.addSecs(3600)},
        {"exactly now", now, std::nullopt, now.addSecs(3600)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        target.scheduledAt = r.targetAt;
        job.scheduling = JobScheduling{.startAt = r.jobAt};
        EXPECT_EQ(rescheduleInitialTime(target, job, now), r.expected);
    }
}

TEST(RecipientSheetTest, FilterCountsAreOverAllRecipients) {
    const JobResponse job = jobOf(
        "in_progress", {"completed", "failed", "pending", "queued", "in_progress", "skipped", "cancelled"});
    // Pending covers the statuses pending, queued and in_progress, hence 3. Skipped and cancelled
    // recipients count under all alone, so the three narrower filters add up to 5 of the 7.
    EXPECT_EQ(targetFilterCounts(job),
              (TargetFilterCounts{.all = 7, .success = 1, .failed = 1, .pending = 3}));
    const struct {
        TargetFilter filter;
        int kept;
    } rows[] = {{TargetFilter::all, 7},
                {TargetFilter::success, 1},
                {TargetFilter::failed, 1},
                {TargetFilter::pending, 3}};
    // The predicate is run over the same recipients as the counts, so the number on a chip and the
    // rows its filter keeps cannot drift apart.
    for (const auto& r : rows) {
        int kept = 0;
        for (const JobTarget& t : job.targets)
            kept += matchesTargetFilter(r.filter, t) ? 1 : 0;
        EXPECT_EQ(kept, r.kept) << int(r.filter);
    }
}

// The chips name filters, not a recipient's status: in French "Réussis" beside "Échoués".
TEST(RecipientSheetTest, FilterChipsAreNamedByTheirFilterKeys) {
    QWidget window;
    const AppLocalizations fr = AppLocalizationsFr();
    // The scope goes on the window before the chips are built, since they are given the window as
    // the context for their texts.
    installLocalizationScope(&window, fr);
    const JobResponse job = jobOf("in_progress", {"completed", "failed", "pending"});
    QWidget* chips = newTargetFilterChips(&window, job, TargetFilter::all, {});
    // The window takes ownership of the row here and deletes it at the end of the test.
    chips->setParent(&window);
    const struct {
        const char* name;
        QString label;
    } rows[] = {{"jobs.filter.all", fr.jobsTargetFilterWithCount(fr.jobsFilterAll(), 3)},
                {"jobs.filter.success", fr.jobsTargetFilterWithCount(fr.jobsFilterSuccessful(), 1)},
                {"jobs.filter.failed", fr.jobsTargetFilterWithCount(fr.jobsFilterFailed(), 1)},
                {"jobs.filter.pending", fr.jobsTargetFilterWithCount(fr.jobsFilterPending(), 1)}};
    // The expected labels come from the same localization object, so what is tested is the choice
    // of key and count, not the wording of the translation.
    for (const auto& r : rows) {
        const auto* chip = chips->findChild<AppChip*>(QString::fromLatin1(r.name));
        ASSERT_NE(chip, nullptr) << r.name;
        EXPECT_EQ(chip->params().label, r.label) << r.name;
    }
}

// Gives the estimate tests a container, a stored session and a session marked as present.
class JobTargetEstimateTest : public velquin::testing::ServiceTest {
protected:
    void SetUp() override {
        createContainer();
        storeSession();
        SessionPresence::instance().set(true);
    }
    // The presence is one shared instance for the process, so it is reset to keep a signed-in
    // state from reaching the next test.
    void TearDown() override { SessionPresence::instance().resetForTests(); }
    // Scripts the subscriptions answer. Without a wallet the billing_wallet key is left out
    // altogether, rather than sent as null or with zero credits.
    void wallet(bool has) {
        nlohmann::json answer = {{"subscriptions", nlohmann::json::array()}};
        if (has)
            answer["billing_wallet"] = {{"available_credits", 500}, {"reserved_credits", 0}, {"revision", 1}};
        service.on("GET", "/api/v1/me/subscriptions", fake::ScriptedResponse::json(200, answer));
    }
    // Gives null when the button is absent, which the tests use to check for presence and absence
    // alike.
    static AuthActionButton* button(QWidget* w) {
        return w->findChild<AuthActionButton*>(QStringLiteral("jobs.estimate.check"));
    }
};

TEST_F(JobTargetEstimateTest, AskedForItShowsTheQuoteUntilTheJobChanges) {
    wallet(true);
    JobTargetEstimate estimate(container.get(), QStringLiteral("j1"), QStringLiteral("t0"), 0, true);
    ASSERT_TRUE(
        velquin::testing::waitUntil([&] { return container->read(subscriptionsProvider).hasData(); }));
    // Data in the provider does not mean the widget has caught up, so the queued events run before
    // the button is looked up.
    QApplication::processEvents();
    ASSERT_NE(button(&estimate), nullptr);
    // Nothing is quoted until the button is pressed, even though the wallet is known by now.
    EXPECT_EQ(estimate.preview(), nullptr);
    button(&estimate)->click();
    ASSERT_NE(estimate.preview(), nullptr);
    EXPECT_TRUE(estimate.showsQuote());
    // A new revision of the saved job hides it until asked again.
    estimate.setTarget(QStringLiteral("j1"), QStringLiteral("t0"), 1);
    // The job and recipient ids are the same as before; the revision going from 0 to 1 is enough
    // to drop the quote and bring the button back.
    EXPECT_EQ(estimate.preview(), nullptr);
    EXPECT_NE(button(&estimate), nullptr);

    // Ids the service could not have given: no button, a sentence.
    JobTargetEstimate bad(container.get(), QStringLiteral("j1"), QStringLiteral("t 0/.."), 0, true);
    ASSERT_TRUE(velquin::testing::waitUntil(
        [&] { return bad.findChild<QWidget*>(QStringLiteral("jobs.estimate.unavailable")) != nullptr; }));
    EXPECT_EQ(button(&bad), nullptr);
}

TEST_F(JobTargetEstimateTest, WithoutAWalletItShowsNothing) {
    wallet(false);
    JobTargetEstimate estimate(container.get(), QStringLiteral("j1"), QStringLiteral("t0"), 0, true);
    // Waiting for the answer matters here: before it arrives the button could be missing for that
    // reason alone, and the checks below would prove nothing.
    ASSERT_TRUE(
        velquin::testing::waitUntil([&] { return container->read(subscriptionsProvider).hasData(); }));
    QApplication::processEvents();
    EXPECT_EQ(button(&estimate), nullptr);
    EXPECT_EQ(estimate.preview(), nullptr);
}

} // namespace
} // namespace velquin::jobs
