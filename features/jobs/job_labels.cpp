/*
 * Turns string codes into localized texts through tables that pair each code with a getter of
 * AppLocalizations. The tables hold getters and not texts, so they are built once and still follow
 * whichever localization is passed in. What happens to an unknown code depends on the function:
 * some give back the code itself, some a general text, and some nullopt so that the caller can
 * decide. The attempt and pause messages combine the lookups in a fixed order of precedence.
 */
#include "features/jobs/job_labels.h"

#include "l10n/app_localizations.h"

#include <utility>
#include <vector>

namespace velquin::jobs {

namespace {

using Text = QString (AppLocalizations::*)() const;
using Table = std::vector<std::pair<QString, Text>>;

// Scans in row order and compares exactly, including case. The getter runs only for the matching
// row, on the localization given here; an unknown value gives nullopt.
std::optional<QString> lookup(const Table& table, const AppLocalizations& l10n, const QString& value) {
    for (const auto& [key, text] : table) {
        if (key == value) {
            return (l10n.*text)();
        }
    }
    return std::nullopt;
}

// Keeps the row order, so moving a row in a table also moves its key in the public list.
QStringList keysOf(const Table& table) {
    QStringList keys;
    for (const auto& entry : table) {
        keys.append(entry.first);
    }
    return keys;
}

// The first argument must be a string literal and the second the name of a const getter without
// arguments. A misspelt getter fails to compile, while a misspelt code simply never matches.
#define ROW(value, key)                                                                                      \
    { QStringLiteral(value), &AppLocalizations::key }

// Built on the first call and shared afterwards. Its rows also feed jobTemplateIconKeys, so adding
// an icon here adds it to that list too.
const Table& iconTable() {
    static const Table table{
        ROW("briefcase", jobsTemplateIconBriefcase),
        ROW("phone", jobsTemplateIconPhone),
        ROW("calendar", jobsTemplateIconCalendar),
        ROW("calendar-check", jobsTemplateIconCalendarCheck),
        ROW("utensils", jobsTemplateIconUtensils),
        ROW("stethoscope", jobsTemplateIconStethoscope),
        ROW("pills", jobsTemplateIconPills),
        ROW("shield-check", jobsTemplateIconShieldCheck),
        ROW("school", jobsTemplateIconSchool),
        ROW("car", jobsTemplateIconCar),
        ROW("home", jobsTemplateIconHome),
        ROW("landmark", jobsTemplateIconLandmark),
        ROW("dollar-sign", jobsTemplateIconDollarSign),
        ROW("users", jobsTemplateIconUsers),
        ROW("user-check", jobsTemplateIconUserCheck),
        ROW("megaphone", jobsTemplateIconMegaphone),
        ROW("envelope", jobsTemplateIconEnvelope),
        ROW("clipboard", jobsTemplateIconClipboard),
        ROW("package", jobsTemplateIconPackage),
        ROW("star", jobsTemplateIconStar),
        ROW("heart", jobsTemplateIconHeart),
        ROW("handshake", jobsTemplateIconHandshake),
        ROW("gift", jobsTemplateIconGift),
        ROW("globe", jobsTemplateIconGlobe),
        ROW("lightbulb", jobsTemplateIconLightbulb),
        ROW("wrench", jobsTemplateIconWrench),
        ROW("note", jobsTemplateIconNote),
        ROW("tag", jobsTemplateIconTag),
        ROW("bell", jobsTemplateIconBell),
        ROW("check", jobsTemplateIconCheck),
    };
    return table;
}

// Also the source of jobToneValues, so a new row extends both the labels and the list of values.
const Table& toneTable() {
    static const Table table{
        ROW("professional", jobsToneProfessional),
        ROW("friendly", jobsToneFriendly),
        ROW("formal", jobsToneFormal),
        ROW("casual", jobsToneCasual),
        ROW("empathetic", jobsToneEmpathetic),
        ROW("warm", jobsToneWarm),
    };
    return table;
}

const Table& categoryTable() {
    static const Table table{
        ROW("reservations", jobsCategoryReservations),
        ROW("government", jobsCategoryGovernment),
        ROW("hr", jobsCategoryHr),
        ROW("medical", jobsCategoryMedical),
        ROW("business", jobsCategoryBusiness),
        ROW("personal", jobsCategoryPersonal),
    };
    return table;
}

// Rows run left to right, then down, so the key list starts with text, number, datetime.
const Table& dataTypeTable() {
    static const Table table{
        ROW("text", jobsDataTypeText),         ROW("number", jobsDataTypeNumber),
        ROW("datetime", jobsDataTypeDateTime), ROW("boolean", jobsDataTypeBoolean),
        ROW("enum", jobsDataTypeEnum),         ROW("list", jobsDataTypeList),
    };
    return table;
}

// "credits_held" means credits tied up by other calls; "funds_reserved" a busy account.
const Table& refusalTable() {
    // Several codes may share one text: "no_verified_caller", "no_caller_id" and
    // "no_outbound_number" all give the same message. Both jobRefusalMessage and, through it, the
    // attempt and pause messages read this table.
    static const Table table{
        ROW("subscription_required", jobRefusalSubscriptionRequired),
        ROW("insufficient_credits", jobRefusalInsufficientCredits),
        ROW("credits_held", jobRefusalFundsReserved),
        ROW("funds_reserved", jobRefusalBusy),
        ROW("concurrency_limit", jobRefusalConcurrencyLimit),
        ROW("pricing_unavailable", jobRefusalPricingUnavailable),
        ROW("billing_unavailable", jobRefusalBillingUnavailable),
        ROW("billing_capacity_exceeded", jobRefusalBillingUnavailable),
        ROW("budget_expired", jobRefusalBudgetExpired),
        ROW("did_reconciliation_required", jobRefusalNumberReview),
        ROW("payment_review_required", jobRefusalPaymentReview),
        ROW("destination_unsupported", jobRefusalDestinationUnsupported),
        ROW("no_verified_caller", jobRefusalNoVerifiedCaller),
        ROW("no_caller_id", jobRefusalNoVerifiedCaller),
        ROW("no_outbound_number", jobRefusalNoVerifiedCaller),
        ROW("calling_unavailable", jobRefusalCallingUnavailable),
        ROW("dnc_unavailable", jobRefusalCallingUnavailable),
        ROW("account_unavailable", jobRefusalCallingUnavailable),
        ROW("reconciliation_required", jobRefusalReconciliationRequired),
        ROW("outside_calling_window", jobRefusalOutsideCallingWindow),
        ROW("schedule_expired", jobRefusalScheduleEnded),
        ROW("invalid_schedule", jobRefusalScheduleEnded),
        ROW("dnc_suppressed", jobRefusalDoNotCall),
        ROW("account_inactive", jobRefusalAccountInactive),
        ROW("dependency_unavailable", jobRefusalDependencyUnavailable),
    };
    return table;
}

// Consulted for an attempt only after the refusal table has no row for the code. "failed" and
// "unknown" have rows with a general text, so for them the lookup succeeds as well.
const Table& dialFailureTable() {
    static const Table table{
        ROW("busy", jobDispositionBusy),
        ROW("no_answer", jobsJobdetailscreenQuestionNoAnswer),
        ROW("voicemail", jobDispositionVoicemail),
        ROW("rejected", jobDispositionRejected),
        ROW("call_rejected", jobAttemptCarrierRejected),
        ROW("timeout", jobAttemptTimeout),
        ROW("sip_resolve", jobAttemptServiceProblem),
        ROW("auth_rejected", jobAttemptServiceProblem),
        ROW("dialer_unavailable", jobAttemptServiceProblem),
        ROW("internal_error", jobAttemptServiceProblem),
        ROW("failed", jobsResultFailedNoReason),
        ROW("unknown", jobsResultFailedNoReason),
    };
    return table;
}

// Sorts refusal codes into just two short labels: the first three rows say that no call was made,
// the others that the job is paused. The longer explanation for the same codes is in refusalTable.
const Table& dispositionTable() {
    static const Table table{
        ROW("subscription_required", jobDispositionNotCalled),
        ROW("did_reconciliation_required", jobDispositionNotCalled),
        ROW("destination_unsupported", jobDispositionNotCalled),
        ROW("insufficient_credits", jobPausedTitle),
        ROW("funds_reserved", jobPausedTitle),
        ROW("credits_held", jobPausedTitle),
        ROW("concurrency_limit", jobPausedTitle),
        ROW("pricing_unavailable", jobPausedTitle),
        ROW("billing_unavailable", jobPausedTitle),
        ROW("billing_capacity_exceeded", jobPausedTitle),
        ROW("budget_expired", jobPausedTitle),
        ROW("payment_review_required", jobPausedTitle),
    };
    return table;
}

#undef ROW

std::optional<QString> dialFailureMessage(const AppLocalizations& l10n, const QString& code) {
    return lookup(dialFailureTable(), l10n, code);
}

} // namespace

// The list is built once and returned by reference, so callers can hold on to it without a copy.
const QStringList& jobTemplateIconKeys() {
    static const QStringList keys = keysOf(iconTable());
    return keys;
}

const QStringList& jobToneValues() {
    static const QStringList keys = keysOf(toneTable());
    return keys;
}

const QStringList& jobTemplateCategoryValues() {
    static const QStringList keys = keysOf(categoryTable());
    return keys;
}

const QStringList& jobDataFieldTypeValues() {
    static const QStringList keys = keysOf(dataTypeTable());
    return keys;
}

// An unknown icon gets the general icon label, unlike the functions below, which show the raw
// value.
QString jobTemplateIconLabel(const AppLocalizations& l10n, const QString& icon) {
    return lookup(iconTable(), l10n, icon).value_or(l10n.jobsTemplateLabelIcon());
}

// A tone without a row is returned unchanged, so "playful" would be shown as "playful".
QString jobToneLabel(const AppLocalizations& l10n, const QString& tone) {
    return lookup(toneTable(), l10n, tone).value_or(tone);
}

// An unknown category comes back as it was passed in, untranslated.
QString jobTemplateCategoryLabel(const AppLocalizations& l10n, const QString& category) {
    return lookup(categoryTable(), l10n, category).value_or(category);
}

QString jobDataFieldTypeLabel(const AppLocalizations& l10n, const QString& type) {
    return lookup(dataTypeTable(), l10n, type).value_or(type);
}

// No code and an unknown code both give nullopt, so a caller can't tell them apart from the
// result.
std::optional<QString> jobRefusalMessage(const AppLocalizations& l10n, const std::optional<QString>& code) {
    return code ? lookup(refusalTable(), l10n, *code) : std::nullopt;
}

// Returns nullopt for a disposition outside the table, which leaves its label to the caller.
std::optional<QString> jobRefusalDispositionLabel(const AppLocalizations& l10n, const QString& disposition) {
    return lookup(dispositionTable(), l10n, disposition);
}

// Tries the refusal text, then the dial failure text, then the attempt's own reason. "busy" has no
// refusal row and is found in the second table; an unlisted code with the reason " line down "
// gives "line down".
std::optional<QString> jobAttemptFailureMessage(const AppLocalizations& l10n, const JobAttempt& attempt) {
    if (attempt.failureCode) {
        if (auto text = jobRefusalMessage(l10n, attempt.failureCode)) {
            return text;
        }
        if (auto text = dialFailureMessage(l10n, *attempt.failureCode)) {
            return text;
        }
    }
    // Trimmed first, so a reason made only of spaces counts as none and the result is nullopt.
    const QString reason = attempt.failureReason.value_or(QString()).trimmed();
    return reason.isEmpty() ? std::nullopt : std::optional<QString>(reason);
}

// Gives a message only for a paused job, and the order of the checks decides which one wins.
std::optional<QString> jobPauseMessage(const AppLocalizations& l10n, const JobResponse& job) {
    if (!job.isPaused()) {
        return std::nullopt;
    }
    // Comes before the reason is read, so this message appears even when the pause reason is one
    // of the silent ones.
    if (job.reconciliationRequired) {
        return l10n.jobRefusalReconciliationRequired();
    }
    // Reasons that produce no message here. "insufficient_credits", "credits_held" and
    // "budget_expired" do have refusal texts, which this list holds back; the other three have no
    // row and would otherwise get the general pause text.
    static const QStringList silent{
        QStringLiteral("user_paused"),    QStringLiteral("insufficient_credits"),
        QStringLiteral("credits_held"),   QStringLiteral("credits_paced"),
        QStringLiteral("budget_expired"), QStringLiteral("budget_exhausted"),
    };
    const QString reason = job.pauseReason.value_or(QString());
    // A paused job without a reason stays silent too, so the general text is kept for reasons that
    // are given but not known.
    if (reason.isEmpty() || silent.contains(reason)) {
        return std::nullopt;
    }
    // "concurrency_limit" gets its refusal text, while a reason without a row gets the general
    // one.
    return jobRefusalMessage(l10n, reason).value_or(l10n.jobPausedGeneric());
}

bool jobPauseOffersPlans(const JobResponse& job) {
    // Follows the precedence of jobPauseMessage: when reconciliation is required, that message is
    // shown and no plans are offered. An absent pauseReason compares unequal to the literal, so it
    // gives false.
    return job.isPaused() && !job.reconciliationRequired &&
           job.pauseReason == QStringLiteral("subscription_required");
}

} // namespace velquin::jobs
