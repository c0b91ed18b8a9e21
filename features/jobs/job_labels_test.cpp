/*
 * Checks the label functions against the English catalogue, partly by literal wording and partly
 * by the catalogue method whose text they should return. Option labels come first, then refusal
 * codes, then the attempt and pause messages, which have rules of their own for when a code's text
 * is used. Attempts are filled in by hand, while jobs are parsed from JSON, so the pause cases
 * also depend on the field names the parser reads. An absent optional means there is nothing to
 * show, and the tests keep that apart from a fallback text.
 */
#include "features/jobs/job_labels.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

const AppLocalizationsEn en;

// Jobs go through the real parser, so a key left out of the text tests what the parser makes of a
// missing field.
JobResponse job(const std::string& text) {
    return JobResponse::fromJson(Json::parse(text));
}

TEST(JobLabels, OptionLabels) {
    EXPECT_EQ(jobTemplateIconKeys().size(), 30);
    EXPECT_EQ(jobTemplateIconLabel(en, QStringLiteral("calendar-check")),
              QStringLiteral("Calendar with check mark"));
    EXPECT_EQ(jobTemplateIconLabel(en, QStringLiteral("utensils")), QStringLiteral("Fork and knife"));
    EXPECT_EQ(jobTemplateIconLabel(en, QStringLiteral("rocket")), QStringLiteral("Icon"));
    EXPECT_EQ(jobTemplateIconLabel(en, QString()), QStringLiteral("Icon"));
    // "Icon" is also the fallback, so an offered key that lacks its own label would show up here
    // by name.
    for (const QString& key : jobTemplateIconKeys()) {
        EXPECT_NE(jobTemplateIconLabel(en, key), QStringLiteral("Icon")) << key.toStdString();
    }

    // List equality includes the order, which is the order the tone picker shows.
    EXPECT_EQ(jobToneValues(),
              (QStringList{"professional", "friendly", "formal", "casual", "empathetic", "warm"}));
    EXPECT_EQ(jobToneLabel(en, QStringLiteral("empathetic")), QStringLiteral("Empathetic"));
    EXPECT_EQ(jobToneLabel(en, QStringLiteral("WARM")), QStringLiteral("WARM")) << "compared exactly";
    // An unknown tone comes back as it was given, empty included; only icons have a fallback word.
    EXPECT_EQ(jobToneLabel(en, QString()), QString());
    EXPECT_EQ(jobTemplateCategoryLabel(en, QStringLiteral("hr")), QStringLiteral("HR"));
    EXPECT_EQ(jobTemplateCategoryLabel(en, QStringLiteral(" hr")), QStringLiteral(" hr"));
    EXPECT_EQ(jobDataFieldTypeLabel(en, QStringLiteral("boolean")), QStringLiteral("Yes or no"));
    EXPECT_EQ(jobDataFieldTypeLabel(en, QStringLiteral("money")), QStringLiteral("money"));
}

TEST(JobLabels, RefusalCodes) {
    // These codes have a text whose name differs from the code or that serves several codes. The
    // first two rows are easy to swap: credits_held reads as funds reserved, while funds_reserved
    // reads as busy.
    const std::vector<std::pair<QString, QString (AppLocalizations::*)() const>> rows = {
        {"credits_held", &AppLocalizations::jobRefusalFundsReserved},
        {"funds_reserved", &AppLocalizations::jobRefusalBusy},
        {"billing_capacity_exceeded", &AppLocalizations::jobRefusalBillingUnavailable},
        {"no_outbound_number", &AppLocalizations::jobRefusalNoVerifiedCaller},
        {"dnc_unavailable", &AppLocalizations::jobRefusalCallingUnavailable},
        {"invalid_schedule", &AppLocalizations::jobRefusalScheduleEnded},
        {"dnc_suppressed", &AppLocalizations::jobRefusalDoNotCall},
        {"did_reconciliation_required", &AppLocalizations::jobRefusalNumberReview},
    };
    for (const auto& [code, text] : rows) {
        // The comparison is between an optional and a string, so a code without a text fails here
        // rather than matching an empty one.
        EXPECT_EQ(jobRefusalMessage(en, code), (en.*text)()) << code.toStdString();
    }
    const QStringList all = {"subscription_required",
                             "insufficient_credits",
                             "credits_held",
                             "funds_reserved",
                             "concurrency_limit",
                             "pricing_unavailable",
                             "billing_unavailable",
                             "billing_capacity_exceeded",
                             "budget_expired",
                             "did_reconciliation_required",
                             "payment_review_required",
                             "destination_unsupported",
                             "no_verified_caller",
                             "no_caller_id",
                             "no_outbound_number",
                             "calling_unavailable",
                             "dnc_unavailable",
                             "account_unavailable",
                             "reconciliation_required",
                             "outside_calling_window",
                             "schedule_expired",
                             "invalid_schedule",
                             "dnc_suppressed",
                             "account_inactive",
                             "dependency_unavailable"};
    // Guards the list itself: a code dropped from it would otherwise go untested by the loop
    // below.
    EXPECT_EQ(all.size(), 25);
    for (const QString& code : all) {
        // Only the presence of a sentence is checked here; the wording is pinned for the codes in
        // the table above.
        EXPECT_TRUE(jobRefusalMessage(en, code)) << code.toStdString();
    }
    // A dial failure is no refusal: "busy" has a text for attempts, but none here.
    EXPECT_FALSE(jobRefusalMessage(en, QStringLiteral("busy")));
    EXPECT_FALSE(jobRefusalMessage(en, QStringLiteral("Funds_reserved")));
    EXPECT_FALSE(jobRefusalMessage(en, std::nullopt));

    // Both are refusal codes, yet a concurrency limit only pauses calling, while an unsupported
    // destination means the call is not made. An outcome such as no_answer is neither and gets no
    // label.
    EXPECT_EQ(jobRefusalDispositionLabel(en, QStringLiteral("concurrency_limit")),
              QStringLiteral("Calling paused"));
    EXPECT_EQ(jobRefusalDispositionLabel(en, QStringLiteral("destination_unsupported")),
              QStringLiteral("Not called"));
    EXPECT_FALSE(jobRefusalDispositionLabel(en, QStringLiteral("no_answer")));
}

TEST(JobLabels, AttemptFailureMessages) {
    auto attempt = [](std::optional<QString> code, std::optional<QString> reason) {
        JobAttempt a;
        a.failureCode = std::move(code);
        a.failureReason = std::move(reason);
        return a;
    };
    // A known code wins over the reason, so "x" is not shown.
    EXPECT_EQ(jobAttemptFailureMessage(en, attempt(QStringLiteral("busy"), QStringLiteral("x"))),
              QStringLiteral("Line was busy"));
    // Refusal codes keep their refusal sentence when they arrive as an attempt's failure code.
    EXPECT_EQ(jobAttemptFailureMessage(en, attempt(QStringLiteral("funds_reserved"), std::nullopt)),
              en.jobRefusalBusy());
    EXPECT_EQ(jobAttemptFailureMessage(en, attempt(QStringLiteral("sip_resolve"), std::nullopt)),
              en.jobAttemptServiceProblem());
    // The code "unknown" has a text of its own, so a failed attempt without a reason still says
    // something.
    EXPECT_EQ(jobAttemptFailureMessage(en, attempt(QStringLiteral("unknown"), std::nullopt)),
              en.jobsResultFailedNoReason());
    // A reason of blanks only counts as no reason once trimmed.
    EXPECT_FALSE(jobAttemptFailureMessage(en, attempt(std::nullopt, QStringLiteral("   "))));
    EXPECT_EQ(jobAttemptFailureMessage(en, attempt(std::nullopt, QStringLiteral("  Carrier down "))),
              QStringLiteral("Carrier down"));
    EXPECT_EQ(jobAttemptFailureMessage(en, attempt(QStringLiteral("weird"), QStringLiteral("why"))),
              QStringLiteral("why"))
        << "an unknown code falls back to the reason";
    EXPECT_FALSE(jobAttemptFailureMessage(en, attempt(std::nullopt, std::nullopt)));
}

TEST(JobLabels, PauseMessages) {
    // The code has a refusal sentence, but as a pause reason it gives no banner body and no plans
    // offer. Pause texts are therefore not a plain lookup of the refusal texts.
    const JobResponse credits =
        job(R"({"job_id":"j","status":"paused","pause_reason":"insufficient_credits"})");
    EXPECT_FALSE(jobPauseMessage(en, credits));
    EXPECT_FALSE(jobPauseOffersPlans(credits));

    const JobResponse plan =
        job(R"({"job_id":"j","status":"paused","pause_reason":"subscription_required"})");
    EXPECT_EQ(jobPauseMessage(en, plan), en.jobRefusalSubscriptionRequired());
    EXPECT_TRUE(jobPauseOffersPlans(plan));

    // The reconciliation flag outranks the pause reason: it replaces the subscription sentence and
    // withdraws the plans offer that the same reason gave above.
    const JobResponse reconcile = job(
        R"({"job_id":"j","status":"paused","pause_reason":"subscription_required","reconciliation_required":true})");
    EXPECT_EQ(jobPauseMessage(en, reconcile), en.jobRefusalReconciliationRequired());
    EXPECT_FALSE(jobPauseOffersPlans(reconcile));
    EXPECT_EQ(jobPauseMessage(en, job(R"({"job_id":"j","status":"paused","reconciliation_required":true})")),
              en.jobRefusalReconciliationRequired())
        << "whatever the pause reason";

    // An unrecognised reason still gets the general sentence, so a paused job is not left
    // unexplained.
    EXPECT_EQ(jobPauseMessage(en, job(R"({"job_id":"j","status":"paused","pause_reason":"maintenance"})")),
              QStringLiteral("Calling is paused. Resume the call task to continue."));
    for (const char* silent : {"", "user_paused", "credits_paced", "budget_exhausted"}) {
        // The reason is spliced into the JSON unescaped, so entries of this list must not contain
        // quotes or backslashes.
        EXPECT_FALSE(jobPauseMessage(
            en, job(std::string(R"({"job_id":"j","status":"paused","pause_reason":")") + silent + "\"}")))
            << silent;
    }
    EXPECT_FALSE(jobPauseMessage(en, job(R"({"job_id":"j","status":"paused"})")));
    // The status decides first: a queued job has no pause text or plans offer, even if a pause
    // reason is still set.
    EXPECT_FALSE(
        jobPauseMessage(en, job(R"({"job_id":"j","status":"queued","pause_reason":"maintenance"})")));
    EXPECT_FALSE(jobPauseOffersPlans(
        job(R"({"job_id":"j","status":"queued","pause_reason":"subscription_required"})")));
}

} // namespace
} // namespace velquin::jobs
