/*
 * Checks how recoverySummary treats malformed JSON and how the panel's buttons and notices follow
 * its parameters. Panels are built under a window that carries a localization scope, found again
 * by object name or accessor, and clicked to prove which callback is wired.
 */
#include "features/jobs/job_submission_recovery_panel.h"

#include "core/widgets/elided_label.h"
#include "features/auth/auth_action_button.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

const QString kRequest = QStringLiteral("01890a5d-ac96-774b-bcce-b302099a8057");

PendingJobSubmission record(const Json& extra) {
    Json body{{"request_id", sstr(kRequest)}};
    // record({}) passes a null Json rather than an empty object, and update() throws on null, so
    // the merge is skipped and the body holds the request id alone.
    if (extra.is_object())
        body.update(extra);
    return PendingJobSubmission::create(body, kRequest, QStringLiteral("u1"));
}

TEST(RecoverySummary, ShowsOnlyWellFormedParts) {
    // Of four targets two remain: "junk" is not an object, and the last entry has a numeric name
    // and an empty phone.
    const auto [objective, recipients] =
        recoverySummary(Json{{"mission", {{"objective", "Confirm"}}},
                             {"targets", Json::array({Json{{"name", "Ana"}}, Json{{"phone", "+14155550100"}},
                                                      "junk", Json{{"name", 3}, {"phone", ""}}})}});
    EXPECT_EQ(objective, QStringLiteral("Confirm"));
    ASSERT_EQ(recipients.size(), 2u);
    EXPECT_EQ(recipients[0], (RecoveryRecipient{QStringLiteral("Ana"), std::nullopt}));
    EXPECT_EQ(recipients[1], (RecoveryRecipient{std::nullopt, QStringLiteral("+14155550100")}));
    EXPECT_FALSE(recoverySummary(Json{{"mission", "text"}, {"targets", "x"}}).first);
    EXPECT_TRUE(recoverySummary(Json{{"mission", "text"}, {"targets", "x"}}).second.empty());
}

class RecoveryPanelTest : public ::testing::Test {
protected:
    QWidget window;
    void SetUp() override { installLocalizationScope(&window, lookupAppLocalizations(AppLocale{})); }
    // The window owns the panels, so the raw pointers stay valid until the fixture is destroyed.
    JobSubmissionRecoveryPanel* panel(RecoveryPanelParams p) {
        return new JobSubmissionRecoveryPanel(std::move(p), &window);
    }
};

TEST_F(RecoveryPanelTest, ActionsFollowTheJournalState) {
    // The panels outlive these counters, which their callbacks capture by reference, so clicks
    // must stay inside the test body.
    int checks = 0;
    int retries = 0;
    auto* shown = panel({.submission = record({{"mission", {{"objective", "Confirm"}}}}),
                         .notFound = true,
                         .errorText = QStringLiteral("Offline"),
                         .onCheck = [&] { ++checks; },
                         .onRetry = [&] { ++retries; }});
    EXPECT_EQ(shown->primaryButton()->label(), QStringLiteral("Check status"));
    ASSERT_NE(shown->retryButton(), nullptr);
    EXPECT_EQ(shown->retryButton()->label(), QStringLiteral("Retry original request"));
    EXPECT_NE(shown->findChild<ElidedLabel*>(QStringLiteral("jobs.recovery.notFound")), nullptr);
    EXPECT_NE(shown->findChild<ElidedLabel*>(QStringLiteral("jobs.recovery.error")), nullptr)
        << "not found and the error both show";
    shown->primaryButton()->click();
    shown->retryButton()->click();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(retries, 1);

    // A record is present, so both buttons exist, and busy has to disable both of them.
    auto* busy = panel({.submission = record({}), .busy = true});
    EXPECT_FALSE(busy->primaryButton()->isEnabled());
    EXPECT_TRUE(busy->primaryButton()->isBusy());
    EXPECT_FALSE(busy->retryButton()->isEnabled());

    int loads = 0;
    // Without a record the primary button switches to onLoadAgain, the only callback given here,
    // so the counter proves the choice.
    auto* unreadable = panel({.errorText = QStringLiteral("Couldn’t read"), .onLoadAgain = [&] { ++loads; }});
    EXPECT_EQ(unreadable->primaryButton()->label(), QStringLiteral("Load saved request"));
    EXPECT_EQ(unreadable->retryButton(), nullptr) << "with no record only loading again is offered";
    unreadable->primaryButton()->click();
    EXPECT_EQ(loads, 1);
}

} // namespace
} // namespace velquin::jobs
