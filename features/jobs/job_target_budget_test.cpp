// The live credit limit of a recipient's call: what it shows for each state,
// and how often it asks the stand-in service while hints arrive early, late
// or too high, on the manual clock.
#include "features/jobs/job_target_budget.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/providers/app_providers.h"
#include "core/shared/shared_providers.h"
#include "core/utils/uuid.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/lists_test_support.h"
#include "features/jobs/create_job_estimate.h"
#include "l10n/app_localizations.h"
#include "tools/testing/job_fixtures.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

using fake::ScriptedResponse;
using nlohmann::json;
using velquin::testing::waitUntil;
namespace fx = velquin::testing::job_fixtures;

// Made once and put into each status that budgetStatus() builds, so successive answers name the
// same reservation.
const QString kReservation = uuidV7();

// The answer of the scripted service: 4 credits charged and, with the default deadline, 600
// seconds left at the start of a test.
json budgetStatus(const std::string& execution = "ex1",
                  const std::string& deadline = "2026-01-15T12:10:00Z") {
    return fx::budgetStatus("job1", "t1", kReservation.toStdString(), 4, deadline, execution);
}

// A hint as the stream sends it: 1 started, 2 and 3 the 30 and 10 second
// warnings, 4 stopped.
json hint(int sequence, int remaining, const std::string& deadline = "2026-01-15T12:10:00Z") {
    // The budget part is cut from budgetStatus() with the same deadline, so a hint describes the
    // same budget as the answer before it.
    json h = {{"job_id", "job1"},
              {"target_id", "t1"},
              {"execution_id", "ex1"},
              {"sequence", sequence},
              {"remaining_seconds", remaining},
              {"budget", budgetStatus("ex1", deadline)["budget"]}};
    // The stage follows from the sequence. Only a warning carries warning_seconds, and only the
    // stopped hint a stop reason, one that isBudgetLimitStop() accepts.
    if (sequence == 1) {
        h["stage"] = "started";
    } else if (sequence == 4) {
        h["stage"] = "stopped";
        h["budget"]["stop_reason"] = "budget_expired";
    } else {
        h["stage"] = "warning";
        h["warning_seconds"] = sequence == 2 ? 30 : 10;
    }
    return h;
}

// The target handed in has the ids that budgetStatus() writes, as the answer to a request for it
// would.
JobBudgetStatus statusOf(const json& j) {
    return JobBudgetStatus::fromJson(j, JobBudgetTarget(QStringLiteral("job1"), QStringLiteral("t1")));
}

// Calls jobBudgetView() with snapshots made by hand, without a state or a service, so each row can
// pair a status with the remaining seconds it needs. The variants are copies of one running status
// with a few fields changed.
TEST(JobBudgetViewTest, LinesFollowTheStatusTheCountdownAndTheAccount) {
    const AppLocalizations t(l10n::CatalogueLocale::En);
    JobBudgetStatus running = statusOf(budgetStatus());
    JobBudgetStatus stopped = running;
    stopped.budget.stopReason = QStringLiteral("budget_exhausted");
    JobBudgetStatus refused = running;
    refused.budget.stopReason = QStringLiteral("dnc_suppressed");
    JobBudgetStatus unknownStop = running;
    // A reason without a message of its own, unlike the one above; it has to end in the general
    // stopped line.
    unknownStop.budget.stopReason = QStringLiteral("operator_stop");
    JobBudgetStatus cancelled = running;
    cancelled.accounting.state = QStringLiteral("cancelled");
    JobBudgetStatus ended = running;
    ended.workState = QStringLiteral("completed");
    // Two separate flags: terminationConfirmed selects the ended line, customerChargeFinal the
    // final charge with the release notice.
    ended.accounting.terminationConfirmed = true;
    ended.accounting.customerChargeFinal = true;
    struct Case {
        const char* name;
        // Filled by position in the rows: allowed, accountPending, inProgress, status, remaining
        // and, where given, checking and reservationUnavailable.
        JobBudgetSnapshot in;
        QString state;
        QString limit;
        QString refusal;
        QStringList charges;
    };
    // Most expected texts are written out rather than taken from the catalogue, so a changed
    // wording or a wrong number shows here.
    const QString charged = QStringLiteral("4 credits charged so far. The final charge isn’t ready yet.");
    // 31, 30, 10 and 0 stand at the edges of the countdown's branches. The stopped rows keep 20
    // seconds left, to show that a stop takes the countdown's place.
    const Case cases[] = {
        {"31 s: no warning", {true, false, true, running, 31}, "Up to 0:31 left", {}, {}, {charged}},
        {"30 s",
         {true, false, true, running, 30},
         "Up to 0:30 left At most 30 seconds remain. Adding credits will not extend this call.",
         {},
         {},
         {charged}},
        {"10 s",
         {true, false, true, running, 10},
         "Up to 0:10 left At most 10 seconds remain. Adding credits will not extend this call.",
         {},
         {},
         {charged}},
        {"0 s",
         {true, false, true, running, 0},
         "The reserved time is up. We’re still confirming that the call ended and its final charge.",
         {},
         {},
         {charged}},
        {"limit stop: the limit line, no refusal",
         {true, false, true, stopped, 20},
         "The call is ending. Waiting for confirmation.",
         "This call reached its credit limit. Adding credits won’t resume the call task automatically.",
         {},
         {charged}},
        {"another stop: its refusal",
         {true, false, true, refused, 20},
         "The call is ending. Waiting for confirmation.",
         {},
         t.jobRefusalDoNotCall(),
         {charged}},
        {"an unknown stop",
         {true, false, true, unknownStop, 20},
         "The call is ending. Waiting for confirmation.",
         {},
         "This call was stopped.",
         {charged}},
        {"cancelled",
         {true, false, false, cancelled, 0},
         "The reserved credits were released. No credits were charged for this attempt.",
         {},
         {},
         {charged}},
        {"ended and final",
         {true, false, false, ended, 0},
         "The call ended. Results and final charges may still be processing.",
         {},
         {},
         {"Final charge: 4 credits.", t.prepaidReservationReleaseNotice()}},
        {"a failed check hides the charges",
         {true, false, true, running, 40, false, true},
         "Up to 0:40 left",
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JobBudgetView v = jobBudgetView(t, c.in);
        EXPECT_TRUE(v.visible);
        EXPECT_TRUE(v.title);
        EXPECT_EQ(v.stateLine, c.state);
        EXPECT_EQ(v.limitLine, c.limit);
        EXPECT_EQ(v.refusalLine, c.refusal);
        EXPECT_EQ(v.chargeLines, c.charges);
        // Tests both directions: the line is there when the reservation is unavailable and absent
        // in the other rows.
        EXPECT_EQ(v.unavailableLine.isEmpty(), !c.in.reservationUnavailable);
    }

    // Without a prepaid wallet nothing; while the account loads, placeholders
    // for a running call and a disabled button.
    EXPECT_FALSE(jobBudgetView(t, {.allowed = false, .accountPending = false, .inProgress = true}).visible);
    const JobBudgetView pending =
        jobBudgetView(t, {.allowed = false, .accountPending = true, .inProgress = true});
    EXPECT_TRUE(pending.visible);
    EXPECT_TRUE(pending.chargePending);
    EXPECT_EQ(pending.stateLine, QStringLiteral("Up to 0:00 left"));
    EXPECT_FALSE(pending.checkEnabled);
    // A finished recipient that was never asked has no title, just a button that can be pressed.
    const JobBudgetView finished = jobBudgetView(t, {.allowed = true, .inProgress = false});
    EXPECT_TRUE(finished.visible);
    EXPECT_FALSE(finished.title);
    EXPECT_TRUE(finished.checkEnabled);
}

// Runs the state against the scripted service on a manual clock, so the 2 and 6 second rules are
// tested without waiting for them. startedAt gets one reading for each call of the request
// function, whether or not an answer follows.
class JobTargetBudgetTest : public velquin::testing::ServiceTest {
protected:
    std::vector<qint64> startedAt; // clock readings of each request's start
    std::shared_ptr<ApiClient> api;

    void SetUp() override {
        createContainer();
        storeSession();
        SessionPresence::instance().set(true);
        api = container->read(apiClientProvider);
        service.on("GET", "/api/v1/me/jobs/job1/targets/t1/budget",
                   ScriptedResponse::json(200, budgetStatus()));
    }
    void TearDown() override {
        service.releaseStalled();
        // The presence is one object for the whole process; left set, it would carry this test's
        // session into the next.
        SessionPresence::instance().resetForTests();
    }
    // For a running call the first check is already under way on return, because setAccount()
    // starts it; with false nothing has been asked.
    std::unique_ptr<JobTargetBudgetState> running(bool inProgress = true) {
        auto s = std::make_unique<JobTargetBudgetState>(
            QStringLiteral("job1"), QStringLiteral("t1"), inProgress,
            [this](JobBudgetTarget target, CancelTokenPtr token) -> QCoro::Task<JobBudgetStatus> {
                // Read before the request goes out, so the difference of two entries is from start
                // to start, the same measure that tick() and requestRefresh() use.
                startedAt.push_back(clock.elapsedMs());
                std::shared_ptr<ApiClient> held = api;
                auto asking = held->getJobBudget(std::move(target), std::move(token));
                co_return co_await std::move(asking);
            });
        s->setAccount(true, false);
        return s;
    }
    // True at once when no check was started, so the tests also count startedAt to know whether
    // one was.
    bool settled(JobTargetBudgetState& s) {
        return waitUntil([&] { return !s.snapshot().checking; });
    }
    // Moves the clock a second at a time, ticking as the shared ticker does.
    void tickFor(JobTargetBudgetState& s, int seconds) {
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1000);
            s.tick();
            // Each second is settled before the next, since a check still running would make
            // tick() pass over its turn and shift the counts.
            ASSERT_TRUE(settled(s));
        }
    }
};

// Five ticks stay within the 6 s gap and the sixth reaches it, counted from the start of the first
// check.
TEST_F(JobTargetBudgetTest, ARunningCallIsAskedAtOnceThenEverySixSecondsAndCountsDown) {
    auto s = running();
    ASSERT_TRUE(settled(*s));
    ASSERT_EQ(startedAt.size(), 1u);
    ASSERT_TRUE(s->snapshot().status);
    EXPECT_EQ(s->remaining(), 600);
    tickFor(*s, 5);
    EXPECT_EQ(startedAt.size(), 1u);
    EXPECT_EQ(s->remaining(), 595);
    tickFor(*s, 1);
    ASSERT_EQ(startedAt.size(), 2u);
    EXPECT_EQ(startedAt[1] - startedAt[0], 6000);
    // The second answer (observed at the same moment: 600 s) never raises it.
    EXPECT_EQ(s->remaining(), 594);

    // A finished recipient is not asked until the button or a change.
    startedAt.clear();
    auto finished = running(false);
    // Seven ticks go past the 6 s gap, so an empty list shows that the finished state, not the
    // time, holds the request back.
    tickFor(*finished, 7);
    EXPECT_TRUE(startedAt.empty());
    // Unlike tick(), check() does not look at inProgress, so the button works for a finished
    // recipient.
    finished->check();
    ASSERT_TRUE(settled(*finished));
    EXPECT_EQ(startedAt.size(), 1u);
}

TEST_F(JobTargetBudgetTest, TwoQuickHintsMakeOneRequestTwoSecondsAfterThePrevious) {
    // Counted from the first check: the hint at 500 ms sets the timer for the remaining 1500 ms,
    // the one at 600 ms finds it waiting and leaves it alone, at 1900 ms nothing has been asked
    // yet, and at 2000 ms the single request goes out.
    const std::string deadline = "2026-01-15T12:00:20Z"; // 20 s left when observed
    service.on("GET", "/api/v1/me/jobs/job1/targets/t1/budget",
               ScriptedResponse::json(200, budgetStatus("ex1", deadline)));
    auto s = running();
    ASSERT_TRUE(settled(*s));
    ASSERT_EQ(s->remaining(), 20);
    clock.advance(500);
    s->event(hint(2, 30, deadline));
    EXPECT_EQ(s->remaining(), 20); // a higher hint does not raise it
    clock.advance(100);
    s->event(hint(3, 8, deadline));
    EXPECT_EQ(s->remaining(), 8); // a lower one lowers it at once
    s->event(json{{"job_id", "job1"}, {"target_id", "t1"}, {"sequence", "bad"}}); // dropped
    clock.advance(1300);
    QApplication::processEvents();
    EXPECT_EQ(startedAt.size(), 1u);
    clock.advance(100);
    ASSERT_TRUE(waitUntil([&] { return startedAt.size() == 2u; }));
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(startedAt[1] - startedAt[0], 2000);
    // The 8 was set at 600 ms, 1.4 s earlier, of which one whole second counts: 8 - 1 = 7, and the
    // lower of 7 and 20 is kept.
    EXPECT_EQ(s->remaining(), 7); // the answer's 20 does not raise it either
    // The same hint again is ignored: no request follows.
    s->event(hint(3, 8, deadline));
    // Longer than the 2 s a refresh can wait, so a request queued by the repeated hint would have
    // gone out by now.
    clock.advance(3000);
    QApplication::processEvents();
    EXPECT_EQ(startedAt.size(), 2u);
    // A reconnection asks again; for a target neither running nor held nothing.
    s->event(json{{"reconnected", true}});
    // The last check began more than 2 s ago, so the delay is 0 and one millisecond on the manual
    // clock is enough for the timer.
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return startedAt.size() == 3u; }));
    ASSERT_TRUE(settled(*s));
    startedAt.clear();
    auto idle = running(false);
    idle->event(json{{"reconnected", true}});
    clock.advance(3000);
    QApplication::processEvents();
    EXPECT_TRUE(startedAt.empty());
}

TEST_F(JobTargetBudgetTest, AFailedCheckKeepsTheStatusAndALateAnswerIsDropped) {
    auto s = running();
    ASSERT_TRUE(settled(*s));
    service.on("GET", "/api/v1/me/jobs/job1/targets/t1/budget",
               ScriptedResponse::json(404, {{"detail", "x"}}));
    // Called directly, check() has no 2 s wait, so the clock need not move.
    s->check();
    ASSERT_TRUE(settled(*s));
    EXPECT_TRUE(s->snapshot().reservationUnavailable);
    // A failure sets only the flag; the status and with it the countdown stay.
    EXPECT_TRUE(s->snapshot().status);
    // Another target's answer fails the same way.
    json foreign = budgetStatus();
    // The request asks for t1 and the answer names t2, which must end like a failed request and
    // not as t1's status.
    foreign["target_id"] = "t2";
    service.on("GET", "/api/v1/me/jobs/job1/targets/t1/budget", ScriptedResponse::json(200, foreign));
    s->check();
    ASSERT_TRUE(settled(*s));
    EXPECT_TRUE(s->snapshot().reservationUnavailable);

    // A slow answer that lands after the window went to the background is dropped.
    ScriptedResponse slow = ScriptedResponse::json(200, budgetStatus());
    // The answer is held back until releaseStalled(), which leaves room to change the foreground
    // while the request is under way.
    slow.stall = true;
    service.on("GET", "/api/v1/me/jobs/job1/targets/t1/budget", slow);
    s->check();
    // The fourth read, after the first check, the 404 and the foreign answer: the request has
    // arrived before the window leaves the front.
    ASSERT_TRUE(
        waitUntil([&] { return service.count("GET", "/api/v1/me/jobs/job1/targets/t1/budget") >= 4; }));
    s->setForeground(false);
    // Falls at once, without waiting for the cancelled request to end.
    EXPECT_FALSE(s->snapshot().checking);
    service.releaseStalled();
    QApplication::processEvents();
    // The answer just released was a good one. Had it been taken in, runCheck() would have reset
    // this flag.
    EXPECT_TRUE(s->snapshot().reservationUnavailable);
    // Back in front: one debounced check.
    const size_t asked = startedAt.size();
    service.on("GET", "/api/v1/me/jobs/job1/targets/t1/budget", ScriptedResponse::json(200, budgetStatus()));
    s->setForeground(true);
    // The test has not moved the clock since the last check began, so requestRefresh() waits its
    // full 2000 ms.
    clock.advance(2000);
    ASSERT_TRUE(waitUntil([&] { return startedAt.size() == asked + 1; }));
    ASSERT_TRUE(settled(*s));
    EXPECT_FALSE(s->snapshot().reservationUnavailable);
}

TEST_F(JobTargetBudgetTest, SigningOutHidesItAndCancelsTheRequestInFlight) {
    ScriptedResponse slow = ScriptedResponse::json(200, budgetStatus());
    slow.stall = true;
    service.on("GET", "/api/v1/me/jobs/job1/targets/t1/budget", slow);
    auto s = running();
    // No wait is needed before this: running() returns with the check started, and the stalled
    // answer keeps it open.
    ASSERT_TRUE(s->snapshot().checking);
    s->sessionChanged(false);
    // These hold right after sessionChanged(), before any event is processed, so nothing of the
    // old session is shown in between.
    EXPECT_FALSE(s->snapshot().checking);
    EXPECT_FALSE(s->snapshot().allowed);
    EXPECT_FALSE(jobBudgetView(AppLocalizations(l10n::CatalogueLocale::En), s->snapshot()).visible);
    service.releaseStalled();
    QApplication::processEvents();
    // The released answer carries an outdated generation and must not bring a status back after
    // signing out.
    EXPECT_FALSE(s->snapshot().status);
    // Signed in again: starts over with a check of the running call.
    service.on("GET", "/api/v1/me/jobs/job1/targets/t1/budget", ScriptedResponse::json(200, budgetStatus()));
    // The same two steps as in the page: the hub reports the session, which clears the state, then
    // the widget sends the account, which starts the check.
    s->sessionChanged(true);
    s->setAccount(true, false);
    ASSERT_TRUE(settled(*s));
    EXPECT_TRUE(s->snapshot().status);
}

// The credit limit and the draft estimate as drawn in light and dark,
// compact and wide, German and Arabic: nothing past the edge, every text in
// the window's language. With VELQUIN_RENDER_DIR set the frames are saved.
// Pressed, the check button shows its request under way and then the new
// status, and stays the same widget all along: the keyboard on it is not
// lost to a rebuilt block.
TEST_F(JobTargetBudgetTest, TheCheckButtonStaysUnderTheKeyboardAsTheStatusChanges) {
    setAppContainer(container.get());
    service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, fx::prepaidSubscriptions()));
    ASSERT_TRUE(waitUntil([&] { return container->read(subscriptionsProvider).hasData(); }));
    // Without a stream no hint can arrive; the ticker and the button are what is left to ask.
    JobBudgetHub hub(nullptr, api);
    lists_testing::ThemedWindow w(Brightness::light, QSize(600, 400));
    auto* column = new QVBoxLayout(&w.window);
    // Not in progress, so the block asks nothing by itself and the read counted below comes from
    // the key press.
    auto* budget =
        new JobTargetBudget(container.get(), &hub, QStringLiteral("job1"), QStringLiteral("t1"), false);
    column->addWidget(budget);
    w.window.show();
    // A weak pointer turns null if a redraw deletes the button, which the test looks for after the
    // check.
    QPointer<QPushButton> button;
    // The button is visible and enabled only once the account has loaded and no check is running,
    // so the key press cannot be swallowed.
    ASSERT_TRUE(waitUntil([&] {
        button = budget->findChild<QPushButton*>(QStringLiteral("jobs.budget.check"));
        return button && button->isVisible() && button->isEnabled() && !budget->state()->snapshot().checking;
    }));
    QApplication::setActiveWindow(&w.window);
    button->setFocus(Qt::TabFocusReason);
    const int reads = service.count("GET", "/api/v1/me/jobs/job1/targets/t1/budget");
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] {
        return service.count("GET", "/api/v1/me/jobs/job1/targets/t1/budget") > reads &&
               !budget->state()->snapshot().checking;
    }));
    QApplication::processEvents();
    ASSERT_FALSE(button.isNull()) << "the block was built anew";
    EXPECT_EQ(budget->findChild<QPushButton*>(QStringLiteral("jobs.budget.check")), button.data());
    // During the check the view disables the button and then enables it again; afterwards the
    // focus has to be on it.
    EXPECT_TRUE(waitUntil([&] { return button->hasFocus(); })) << "the keyboard left the button";
    // The hub is still there and holds only a weak pointer to the state, so it drops the entry on
    // its next round.
    delete budget;
    setAppContainer(nullptr);
}

TEST_F(JobTargetBudgetTest, RendersInEveryThemeWidthAndLanguage) {
    setAppContainer(container.get());
    service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, fx::prepaidSubscriptions()));
    ASSERT_TRUE(waitUntil([&] { return container->read(subscriptionsProvider).hasData(); }));
    const QString dir = qEnvironmentVariable("VELQUIN_RENDER_DIR");
    struct Frame {
        Brightness brightness;
        int width;
        const char* locale;
        // Null where the test only asks that the title differs from the English one.
        const char* title;
    };
    // Each language is drawn in both themes and at both widths, though not in each combination of
    // the two.
    const Frame frames[] = {{Brightness::light, 390, "de", "Credit-Limit"},
                            {Brightness::dark, 1280, "de", "Credit-Limit"},
                            {Brightness::light, 1280, "ar", nullptr},
                            {Brightness::dark, 390, "ar", nullptr}};
    // One hub serves the frames in turn. A block goes with its window at the end of a round, and
    // its entry then drops out of live().
    JobBudgetHub hub(nullptr, api);
    for (const Frame& f : frames) {
        SCOPED_TRACE(std::string(f.locale) + " " + std::to_string(f.width));
        AppLocale locale;
        locale.language = QString::fromLatin1(f.locale);
        lists_testing::ThemedWindow w(f.brightness, QSize(f.width, 600), locale);
        if (QLatin1String(f.locale) == QLatin1String("ar"))
            w.window.setLayoutDirection(Qt::RightToLeft);
        auto* column = new QVBoxLayout(&w.window);
        column->setContentsMargins(16, 16, 16, 16);
        auto* budget =
            new JobTargetBudget(container.get(), &hub, QStringLiteral("job1"), QStringLiteral("t1"), true);
        column->addWidget(budget);
        auto* estimate = new DraftCostEstimate(container.get(), {}, &w.window);
        estimate->setInput({.hasInput = false});
        column->addWidget(estimate);
        column->addStretch(1);
        w.window.show();
        // The placeholders of a running call already have a title, so the end of the check is
        // awaited as well.
        ASSERT_TRUE(waitUntil([&] { return budget->view().title && !budget->state()->snapshot().checking; }));
        QApplication::processEvents();
        const QImage shot = w.shot();
        // Covers children at any depth, so the parts of the estimate are measured along with the
        // budget block.
        for (QWidget* child : w.window.findChildren<QWidget*>()) {
            if (!child->isVisible() || child->width() == 0)
                continue;
            // The right edge in the window's coordinates, with one pixel allowed: at a width of
            // 390 an edge at 391 passes and one at 392 fails.
            const QPoint right = child->mapTo(&w.window, QPoint(child->width(), 0));
            EXPECT_LE(right.x(), f.width + 1) << child->objectName().toStdString();
            if (auto* label = qobject_cast<ElidedLabel*>(child)) {
                // A label can lie within the window and still have its text cut short, so this is
                // tested on its own.
                EXPECT_FALSE(label->isElided()) << label->text().toStdString();
            }
        }
        auto* title = budget->findChild<ElidedLabel*>(QStringLiteral("jobs.budget.title"));
        ASSERT_NE(title, nullptr);
        // The English title would mean that the window's language did not reach the block, as
        // localizationsOrEnglish() can fall back to English.
        EXPECT_NE(title->text(), QStringLiteral("Credit limit"));
        if (f.title) {
            EXPECT_EQ(title->text(), QString::fromUtf8(f.title));
        }
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            // Language, width and theme are in the name, as in budget-de-390-light.png, so the
            // frames of one run do not overwrite each other.
            shot.save(dir + QStringLiteral("/budget-%1-%2-%3.png")
                                .arg(QLatin1String(f.locale))
                                .arg(f.width)
                                .arg(f.brightness == Brightness::dark ? QStringLiteral("dark")
                                                                      : QStringLiteral("light")));
        }
    }
    // The fixture's container was handed over as a raw pointer, so it is withdrawn before the
    // fixture goes.
    setAppContainer(nullptr);
}

} // namespace
} // namespace velquin::jobs
