#pragma once

// Catalogue texts for the machine values of jobs and templates (icons, tones,
// categories, data-field types) and for refusal, failure and pause codes.
// Values compare exactly: no case folding, no trimming.

#include "core/jobs/job_response.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velquin {
class AppLocalizations;
}

namespace velquin::jobs {

// The offered values, in the order the pickers show them.
const QStringList& jobTemplateIconKeys();
const QStringList& jobToneValues();
const QStringList& jobTemplateCategoryValues();
const QStringList& jobDataFieldTypeValues();

// An unknown icon reads "Icon"; other unknown values come back unchanged.
QString jobTemplateIconLabel(const AppLocalizations& l10n, const QString& icon);
QString jobToneLabel(const AppLocalizations& l10n, const QString& tone);
QString jobTemplateCategoryLabel(const AppLocalizations& l10n, const QString& category);
QString jobDataFieldTypeLabel(const AppLocalizations& l10n, const QString& type);

// The sentence of one of the 25 refusal codes; nullopt for any other.
std::optional<QString> jobRefusalMessage(const AppLocalizations& l10n, const std::optional<QString>& code);
// "Not called" or "Calling paused" for a refusal disposition; nullopt otherwise.
std::optional<QString> jobRefusalDispositionLabel(const AppLocalizations& l10n, const QString& disposition);
// Refusal or dial-failure text of the failure code, else the trimmed failure reason.
std::optional<QString> jobAttemptFailureMessage(const AppLocalizations& l10n, const JobAttempt& attempt);
// The pause banner's body, or nullopt when the job is not paused or the pause needs no words.
std::optional<QString> jobPauseMessage(const AppLocalizations& l10n, const JobResponse& job);
bool jobPauseOffersPlans(const JobResponse& job);

} // namespace velquin::jobs
