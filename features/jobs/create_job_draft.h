#pragma once

// The values of one call task being composed in the wizard, and the rules
// that read them. Plain values: the screen and the controller keep one
// draft and change it by the functions below; nothing here touches a widget
// or the service.

#include "core/jobs/job_requests.h"
#include "core/jobs/job_template.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velquin::jobs {

// Pages of the wizard; the order picks the title and the body.
enum class TaskSection {
    draft,
    templates,
    people,
    details,
    plan,
    timing,
    style,
    questions,
    outcomes,
    data,
    limits,
    review
};

// Values per recipient phone; the empty phone holds values typed while no
// recipient exists.
using RecipientValues = QMap<QString, VariableMap>;

struct CreateJobDraft {
    QString objective;
    QString context;
    QString tone = QStringLiteral("professional");
    QString persona;
    std::optional<QDateTime> scheduledAt;
    std::optional<QString> callerId;
    QString aiModel;
    QString aiVoice;
    std::vector<MCPServerSelection> toolSelections;
    std::vector<CreateJobTarget> targets;
    std::optional<JobTemplate> jobTemplate;
    std::vector<JobQuestion> questions;
    std::vector<JobOutcome> outcomes;
    std::vector<JobDataField> dataFields;
    JobConstraints constraints;
    QStringList variableKeys;
    VariableMap variableValues;
    RecipientValues recipientValues;
    QString bulkText;
    std::optional<QString> focusKey;
    std::optional<QString> focusRecipient;
    std::optional<QString> missingKey;

    bool operator==(const CreateJobDraft&) const = default;
};

// What the wizard needs to know about the signed-in account.
struct DraftAccount {
    // The loaded profile's trimmed name; none when not loaded or blank.
    std::optional<QString> profileName;
    // The loaded profile's country.
    std::optional<QString> profileCountry;
};

// The largest number of recipients, 1..50.
int targetLimit(const CreateJobDraft& draft);
// The template's min_targets, 1 without one.
int minimumTargets(const CreateJobDraft& draft);
// Where typed and pasted numbers are read: a two-letter profile country wins
// over the locale.
QString phoneRegion(const std::optional<QString>& profileCountry, const QString& locale);
// The schema's fields other than the phone, in order.
std::vector<TargetField> targetFields(const CreateJobDraft& draft);
QSet<QString> targetFieldKeys(const CreateJobDraft& draft);
// The variable's label, else the schema field's label, else the key in words.
QString labelIn(const std::optional<JobTemplate>& jobTemplate, const QString& key);
inline QString fieldLabel(const CreateJobDraft& draft, const QString& key) {
    return labelIn(draft.jobTemplate, key);
}
// The focused recipient, else the first; none without recipients.
const CreateJobTarget* previewTarget(const CreateJobDraft& draft);
// "_name" fields take the recipient's name; stored values win over it.
VariableMap targetValues(const CreateJobDraft& draft, const CreateJobTarget& target);
// The base with the preview recipient's values over it (with no recipient,
// the values kept under the empty phone).
VariableMap withRecipientValues(const CreateJobDraft& draft, const VariableMap& base);
inline VariableMap previewValues(const CreateJobDraft& draft) {
    return withRecipientValues(draft, draft.variableValues);
}
// The name and the number, or the number alone.
QString recipientLabel(const CreateJobTarget& target);
std::optional<JobSuccessCriteriaRequest> successCriteria(const CreateJobDraft& draft);
bool hasConstraints(const JobConstraints& constraints);

// Every text in which variable tokens may stand, one per line.
QString missionSearchableText(const CreateJobDraft& draft);
// The job-wide keys: the listed keys, then the keys the mission names,
// without the recipient fields.
QStringList sharedKeys(const CreateJobDraft& draft);
// Optional variables and those filled from the profile need no value.
bool needsValue(const CreateJobDraft& draft, const QString& key);
VariableMap sharedVariables(const CreateJobDraft& draft, const DraftAccount& account);
CreateJobRequest currentJobRequest(const CreateJobDraft& draft, const QString& requestId,
                                   const DraftAccount& account);
// The rehearsal of the draft: its mission and settings, with the preview
// recipient's values merged into the job variables (no recipients, no schedule).
JobTestCallRequest testCallRequest(const CreateJobDraft& draft, const DraftAccount& account);

// Where a problem is shown.
enum class DraftAnchor { recipients, objective, details };
enum class RecipientsProblem { overLimit, pendingNumbers, none, belowMinimum };
struct DraftProblem {
    DraftAnchor anchor;
    // Recipients: which message.
    RecipientsProblem recipients = RecipientsProblem::none;
    // Details: the key without a value and, for a recipient field, the
    // recipient's phone (empty for values typed before any recipient).
    QString key;
    std::optional<QString> recipient;
    bool operator==(const DraftProblem&) const = default;
};
// The first reason the recipients block a send.
std::optional<DraftProblem> recipientsProblem(const CreateJobDraft& draft);
// The first objective or value missing; rehearsal checks the preview recipient only.
std::optional<DraftProblem> objectiveOrValueProblem(const CreateJobDraft& draft, bool rehearsal = false);
// Puts the problem's markers into the draft (a missing shared key joins the keys).
void markProblem(CreateJobDraft& draft, const DraftProblem& problem);

// Targets join at the end; the first ones take the values typed before.
void addTargets(CreateJobDraft& draft, const std::vector<CreateJobTarget>& targets);
void removeTarget(CreateJobDraft& draft, int index);
// A key that is not a recipient field joins the job-wide keys once.
void editDetail(CreateJobDraft& draft, const QString& key);
// True when a target already has the number's digits.
bool hasTargetDigits(const CreateJobDraft& draft, const QString& number);

QString targetsSignature(const CreateJobDraft& draft);
QString extrasSignature(const CreateJobDraft& draft);
QString fullSignature(const CreateJobDraft& draft);

// The template's mission in place of the draft's (blank: the extras reset,
// objective, context and tone stay). Recipients, schedule, caller id and the
// pasted numbers stay.
void applyTemplate(CreateJobDraft& draft, const std::optional<JobTemplate>& jobTemplate,
                   const DraftAccount& account);

// Seeds of the unsaved-change test.
struct DraftSeeds {
    QString signature;
    QString extras;
    QString targets;
};
DraftSeeds seedsOf(const CreateJobDraft& draft);
// Whether choosing blank (or a template) would replace something typed.
bool changedSinceSeed(const CreateJobDraft& draft, const DraftSeeds& seeds, bool blank);
bool isDraftDirty(const CreateJobDraft& draft, const DraftSeeds& seeds);

} // namespace velquin::jobs
