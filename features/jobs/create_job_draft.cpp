/*
 * Turns a wizard draft into the requests for a real or rehearsal call, finds what still blocks
 * sending, and tells whether the user has changed anything. The functions are free and keep no
 * state of their own, so what they share is the draft passed in. Reading goes through small
 * helpers: the template's schema decides the recipient fields, those decide which keys are
 * job-wide, and the request builders and problem checks rest on both. Edits, markers and template
 * changes write straight into the draft. Signatures serialize it to text, which is compared with
 * seeds taken earlier.
 */
#include "features/jobs/create_job_draft.h"

#include "core/jobs/job_results.h"
#include "core/jobs/template_variables.h"
#include "core/services/phone_number_service.h"

#include <algorithm>

namespace velquin::jobs {

namespace {

// The result points into the draft's own template, so it must not be kept across applyTemplate,
// which replaces that template. Null covers both a draft without a template and a template without
// a schema.
const TargetSchema* schemaOf(const CreateJobDraft& draft) {
    if (!draft.jobTemplate || !draft.jobTemplate->targetSchema)
        return nullptr;
    return &*draft.jobTemplate->targetSchema;
}

// Starting from array() makes an empty list come out as [] and not as null, which a
// default-constructed value would give.
OrderedJson jsonList(const auto& items) {
    OrderedJson out = OrderedJson::array();
    for (const auto& item : items)
        out.push_back(item.toJson());
    return out;
}

OrderedJson stringList(const QStringList& list) {
    OrderedJson out = OrderedJson::array();
    for (const QString& s : list)
        out.push_back(sstr(s));
    return out;
}

OrderedJson valueMap(const VariableMap& map) {
    OrderedJson out = OrderedJson::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out[sstr(it.key())] = sstr(it.value());
    return out;
}

} // namespace

// Without a schema the limit is 50. With one, more than one recipient needs allowMultiple to be
// explicitly true; unset counts as false here.
int targetLimit(const CreateJobDraft& draft) {
    const TargetSchema* schema = schemaOf(draft);
    if (schema && schema->allowMultiple != true)
        return 1;
    const qint64 most = schema && schema->maxTargets ? *schema->maxTargets : 50;
    // A maxTargets of 200 gives 50, and 0 or a negative number gives 1, so the limit leaves room
    // for at least one recipient.
    return int(std::clamp<qint64>(most, 1, 50));
}

// A template may ask for 0, but recipientsProblem still refuses an empty list, so 0 and 1 act
// alike there.
int minimumTargets(const CreateJobDraft& draft) {
    const TargetSchema* schema = schemaOf(draft);
    if (!schema || !schema->minTargets)
        return 1;
    return int(std::clamp<qint64>(*schema->minTargets, 0, 1000));
}

QString phoneRegion(const std::optional<QString>& profileCountry, const QString& locale) {
    PhoneRegionOptions options;
    if (!locale.isEmpty())
        options.locale = locale;
    // Only the length is tested: an empty or three-letter country is passed over and the region is
    // then left to the locale, if there is one.
    if (profileCountry && profileCountry->size() == 2)
        options.override = *profileCountry;
    return PhoneNumberService::defaultRegion(options);
}

std::vector<TargetField> targetFields(const CreateJobDraft& draft) {
    std::vector<TargetField> out;
    const TargetSchema* schema = schemaOf(draft);
    if (!schema || !schema->fields)
        return out;
    for (const TargetField& f : *schema->fields) {
        // The phone is held by the target itself, so listing it here would make
        // objectiveOrValueProblem look for it among the typed values.
        if (!f.key.isEmpty() && f.key != QLatin1String("phone"))
            out.push_back(f);
    }
    return out;
}

QSet<QString> targetFieldKeys(const CreateJobDraft& draft) {
    QSet<QString> keys;
    for (const TargetField& f : targetFields(draft))
        keys.insert(f.key);
    return keys;
}

// An empty label counts as no label at each stage, so the search moves on to the next source and
// ends with the humanized key.
QString labelIn(const std::optional<JobTemplate>& jobTemplate, const QString& key) {
    if (jobTemplate) {
        if (auto v = jobTemplate->variable(key); v && v->label && !v->label->isEmpty())
            return *v->label;
        if (jobTemplate->targetSchema && jobTemplate->targetSchema->fields) {
            for (const TargetField& f : *jobTemplate->targetSchema->fields) {
                if (f.key == key && f.label && !f.label->isEmpty())
                    return *f.label;
            }
        }
    }
    return humanizeJobToken(key);
}

// The pointer leads into draft.targets and may dangle once a target is added or removed. A
// focusRecipient that matches no target, such as one since removed or the empty phone, falls back
// to the first target.
const CreateJobTarget* previewTarget(const CreateJobDraft& draft) {
    if (draft.targets.empty())
        return nullptr;
    if (draft.focusRecipient) {
        for (const CreateJobTarget& t : draft.targets) {
            if (t.phone == *draft.focusRecipient)
                return &t;
        }
    }
    return &draft.targets.front();
}

VariableMap targetValues(const CreateJobDraft& draft, const CreateJobTarget& target) {
    VariableMap values;
    // The name goes in first so that the stored values below can overwrite it. With the name "Ana"
    // and a field "guest_name", the result is "Ana" until something is stored under that key; a
    // stored empty string also replaces it.
    if (target.name && !target.name->isEmpty()) {
        for (const TargetField& f : targetFields(draft)) {
            if (f.key.endsWith(QLatin1String("_name")))
                values.insert(f.key, *target.name);
        }
    }
    // Values are looked up by the exact phone text, so a target whose phone is changed elsewhere
    // loses them unless the entry moves along with it. value() gives an empty map for an unknown
    // phone and adds no entry.
    const VariableMap stored = draft.recipientValues.value(target.phone);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

VariableMap withRecipientValues(const CreateJobDraft& draft, const VariableMap& base) {
    VariableMap out = base;
    if (const CreateJobTarget* t = previewTarget(draft)) {
        const VariableMap mine = targetValues(draft, *t);
        for (auto it = mine.cbegin(); it != mine.cend(); ++it)
            out.insert(it.key(), it.value());
    }
    // Early values apply only while the list is empty; addTargets hands them to the first
    // recipient.
    if (draft.targets.empty()) {
        const VariableMap early = draft.recipientValues.value(QString());
        for (auto it = early.cbegin(); it != early.cend(); ++it)
            out.insert(it.key(), it.value());
    }
    return out;
}

QString recipientLabel(const CreateJobTarget& target) {
    const QString number = PhoneNumberService::formatForDisplayLtr(target.phone);
    if (target.name && !target.name->isEmpty())
        return *target.name + QStringLiteral(" · ") + number;
    return number;
}

// Combines the template's goal and required data with the draft's outcomes. Returns nothing when
// all three are empty, so that the request leaves the criteria out.
std::optional<JobSuccessCriteriaRequest> successCriteria(const CreateJobDraft& draft) {
    const SuccessCriteriaTemplate* t = draft.jobTemplate && draft.jobTemplate->successCriteriaTemplate
                                           ? &*draft.jobTemplate->successCriteriaTemplate
                                           : nullptr;
    std::optional<QStringList> required;
    // Required keys are narrowed to data fields still in the draft. If the template requires
    // "date" and "price" and the user has deleted "price", only "date" is kept; otherwise the
    // request would require data it never asks to collect.
    if (t && t->requiredData) {
        QSet<QString> have;
        for (const JobDataField& f : draft.dataFields)
            have.insert(f.key);
        QStringList kept;
        for (const QString& key : *t->requiredData) {
            if (have.contains(key))
                kept << key;
        }
        required = kept;
    }
    const std::optional<QString> primary = t ? t->primary : std::nullopt;
    if (!primary && (!required || required->isEmpty()) && draft.outcomes.empty())
        return std::nullopt;
    return JobSuccessCriteriaRequest{primary, required, draft.outcomes};
}

// Decides whether the constraints are sent at all. An explicit false for verificationRequired
// counts, because it differs from unset, while empty lists and a duration below 1 do not.
bool hasConstraints(const JobConstraints& c) {
    return c.verificationRequired.has_value() || (c.doNotShare && !c.doNotShare->isEmpty()) ||
           (c.doNotDiscuss && !c.doNotDiscuss->isEmpty()) ||
           (c.maxDurationSeconds && *c.maxDurationSeconds >= 1);
}

// sharedKeys and objectiveOrValueProblem search this text for variable keys. A new mission text
// that may hold tokens has to be added here too, or a key named only there is neither asked for
// nor reported as missing.
QString missionSearchableText(const CreateJobDraft& draft) {
    QStringList lines{draft.objective, draft.context, draft.persona};
    const JobTemplate* t = draft.jobTemplate ? &*draft.jobTemplate : nullptr;
    lines << (t && t->successCriteriaTemplate ? t->successCriteriaTemplate->primary.value_or(QString())
                                              : QString());
    if (t && t->missionTemplate && t->missionTemplate->staticInfo) {
        for (const QString& v : *t->missionTemplate->staticInfo)
            lines << v;
    }
    for (const JobQuestion& q : draft.questions) {
        lines << q.question;
        if (q.purpose)
            lines << *q.purpose;
        if (q.followUp)
            lines << *q.followUp;
    }
    for (const JobDataField& f : draft.dataFields) {
        if (f.description)
            lines << *f.description;
    }
    for (const JobOutcome& o : draft.outcomes) {
        if (o.description)
            lines << *o.description;
        if (o.nextAction)
            lines << *o.nextAction;
    }
    return lines.join(QLatin1Char('\n'));
}

// With listed keys a and b, a text naming b and c, and c as a recipient field, the result is a, b.
// Recipient fields are left out because their values differ by target and travel in
// targetVariables.
QStringList sharedKeys(const CreateJobDraft& draft) {
    const QSet<QString> fields = targetFieldKeys(draft);
    QStringList out;
    const auto add = [&](const QString& key) {
        if (!fields.contains(key) && !out.contains(key))
            out << key;
    };
    for (const QString& k : draft.variableKeys)
        add(k);
    for (const QString& k : referencedVariableKeys(missionSearchableText(draft)))
        add(k);
    return out;
}

// A key the template doesn't define needs a value, since nothing else could supply one; the same
// holds for every key when there is no template.
bool needsValue(const CreateJobDraft& draft, const QString& key) {
    if (!draft.jobTemplate)
        return true;
    const auto v = draft.jobTemplate->variable(key);
    return !v || (!v->optional && v->source != QLatin1String("profile"));
}

// Starts from all typed values and fills gaps only for variables the template defines. A typed
// value is kept even when the variable's source is the profile.
VariableMap sharedVariables(const CreateJobDraft& draft, const DraftAccount& account) {
    VariableMap out = draft.variableValues;
    if (!draft.jobTemplate)
        return out;
    for (const QString& key : sharedKeys(draft)) {
        const auto v = draft.jobTemplate->variable(key);
        if (!v || !out.value(key).isEmpty())
            continue;
        if (v->source == QLatin1String("profile")) {
            if (account.profileName)
                out.insert(key, *account.profileName);
        } else if (v->optional) {
            // An optional variable is sent as an empty string, so its key is present among the job
            // variables even though nothing was typed.
            out.insert(key, QString());
        }
    }
    return out;
}

// Copies the draft as it stands and validates nothing: an empty objective or too many targets pass
// through. The checks are recipientsProblem and objectiveOrValueProblem, which a caller has to run
// beforehand.
CreateJobRequest currentJobRequest(const CreateJobDraft& draft, const QString& requestId,
                                   const DraftAccount& account) {
    CreateJobRequest r;
    r.requestId = requestId;
    const TargetSchema* schema = schemaOf(draft);
    const bool multiple = !schema || schema->allowMultiple != false;
    r.jobType =
        draft.targets.size() >= 2 && multiple ? QStringLiteral("parallel_batch") : QStringLiteral("single");
    if (draft.jobTemplate)
        r.templateId = draft.jobTemplate->templateId;
    for (const CreateJobTarget& t : draft.targets) {
        // Each target is built afresh, so only the members set here reach the request; a new
        // member of CreateJobTarget has to be copied explicitly.
        CreateJobTarget out;
        out.phone = t.phone;
        if (t.name && !t.name->isEmpty())
            out.name = t.name;
        // The target's own type wins, then the schema's default; with neither, the type stays
        // unset.
        out.type = t.type ? t.type : (schema ? schema->defaultTargetType : std::nullopt);
        const VariableMap values = targetValues(draft, t);
        if (!values.isEmpty())
            out.targetVariables = values;
        r.targets.push_back(std::move(out));
    }
    JobMissionRequest& m = r.mission;
    m.objective = draft.objective.trimmed();
    // Optional texts that are blank after trimming stay unset and are not sent as empty strings.
    if (!draft.context.trimmed().isEmpty())
        m.context = draft.context.trimmed();
    m.tone = draft.tone;
    if (!draft.persona.trimmed().isEmpty())
        m.persona = draft.persona.trimmed();
    if (!draft.questions.empty())
        m.questions = draft.questions;
    if (!draft.dataFields.empty())
        m.dataToCollect = draft.dataFields;
    // Only the listed keys go here. A key found solely in the mission text is not added until
    // markProblem or editDetail puts it on the list.
    if (!draft.variableKeys.isEmpty())
        m.dynamicInfoKeys = draft.variableKeys;
    if (draft.jobTemplate && draft.jobTemplate->missionTemplate &&
        draft.jobTemplate->missionTemplate->staticInfo &&
        !draft.jobTemplate->missionTemplate->staticInfo->isEmpty())
        m.userInfoToShare = draft.jobTemplate->missionTemplate->staticInfo;
    r.successCriteria = successCriteria(draft);
    if (hasConstraints(draft.constraints))
        r.constraints = draft.constraints;
    const VariableMap shared = sharedVariables(draft, account);
    if (!shared.isEmpty())
        r.jobVariables = shared;
    r.startAt = draft.scheduledAt;
    r.callerId = draft.callerId;
    r.aiModel = draft.aiModel;
    r.aiVoice = draft.aiVoice;
    r.mcpServerSelections = draft.toolSelections;
    return r;
}

// Builds the full request first, so that a rehearsal uses the same mission, criteria and
// constraints as the real call. The empty request id is harmless because it is not copied over.
JobTestCallRequest testCallRequest(const CreateJobDraft& draft, const DraftAccount& account) {
    const CreateJobRequest job = currentJobRequest(draft, QString(), account);
    JobTestCallRequest r;
    r.mission = job.mission;
    r.successCriteria = job.successCriteria;
    r.constraints = job.constraints;
    // A test call has no target list, so the preview recipient's values are laid over the shared
    // ones, and the recipient's win where keys collide.
    const VariableMap values = withRecipientValues(draft, sharedVariables(draft, account));
    if (!values.isEmpty())
        r.jobVariables = values;
    r.callerId = job.callerId;
    r.aiModel = job.aiModel;
    r.aiVoice = job.aiVoice;
    r.mcpServerSelections = job.mcpServerSelections;
    return r;
}

// Text still waiting in bulkText blocks a send even when the count is right, because those numbers
// are not targets yet.
std::optional<DraftProblem> recipientsProblem(const CreateJobDraft& draft) {
    const int n = int(draft.targets.size());
    const int limit = targetLimit(draft);
    const int min = minimumTargets(draft);
    const bool pending = !draft.bulkText.trimmed().isEmpty();
    if (n != 0 && n <= limit && n >= min && !pending)
        return std::nullopt;
    DraftProblem p{DraftAnchor::recipients};
    // The order sets which message wins: too many recipients comes before pending text, and
    // pending text before too few. With a minimum of 2, an empty list reports belowMinimum; with 0
    // or 1 it reports none.
    if (n > limit)
        p.recipients = RecipientsProblem::overLimit;
    else if (pending)
        p.recipients = RecipientsProblem::pendingNumbers;
    else if (min < 2)
        p.recipients = RecipientsProblem::none;
    else
        p.recipients = RecipientsProblem::belowMinimum;
    return p;
}

// Checks the objective, then the job-wide values, then the recipient fields, and stops at the
// first gap. With no targets and no rehearsal the last step has nothing to check, so the empty
// list is left to recipientsProblem.
std::optional<DraftProblem> objectiveOrValueProblem(const CreateJobDraft& draft, bool rehearsal) {
    if (draft.objective.trimmed().isEmpty())
        return DraftProblem{DraftAnchor::objective};
    for (const QString& key : sharedKeys(draft)) {
        if (needsValue(draft, key) && draft.variableValues.value(key).trimmed().isEmpty())
            return DraftProblem{DraftAnchor::details, RecipientsProblem::none, key};
    }
    const QStringList referenced = referencedVariableKeys(missionSearchableText(draft));
    const std::vector<TargetField> fields = targetFields(draft);
    const auto check = [&](const QString& phone, const VariableMap& values) -> std::optional<DraftProblem> {
        for (const TargetField& f : fields) {
            // An optional field must be filled as soon as a mission text names it, since the call
            // would otherwise refer to a value that isn't there.
            if (!f.required && !referenced.contains(f.key))
                continue;
            if (values.value(f.key).isEmpty())
                return DraftProblem{DraftAnchor::details, RecipientsProblem::none, f.key, phone};
        }
        return std::nullopt;
    };
    if (rehearsal) {
        if (const CreateJobTarget* t = previewTarget(draft))
            return check(t->phone, targetValues(draft, *t));
        // The problem then carries an empty phone, not an unset one, which is how markProblem
        // still recognizes it as a recipient field.
        return check(QString(), draft.recipientValues.value(QString()));
    }
    for (const CreateJobTarget& t : draft.targets) {
        if (auto p = check(t.phone, targetValues(draft, t)))
            return p;
    }
    return std::nullopt;
}

void markProblem(CreateJobDraft& draft, const DraftProblem& problem) {
    if (problem.anchor != DraftAnchor::details)
        return;
    // A recipient field must stay out of variableKeys, so only the focus moves. A shared key named
    // just in a text joins the list, which also alters extrasSignature and so makes the draft
    // count as changed.
    if (problem.recipient) {
        draft.focusRecipient = *problem.recipient;
    } else if (!draft.variableKeys.contains(problem.key)) {
        draft.variableKeys << problem.key;
    }
    draft.focusKey = problem.key;
    draft.missingKey = problem.key;
}

// Neither the limit nor duplicates are checked here; targetLimit and hasTargetDigits serve for
// that.
void addTargets(CreateJobDraft& draft, const std::vector<CreateJobTarget>& targets) {
    if (targets.empty())
        return;
    // Must be read before the insert, after which the list is no longer empty and the early values
    // would never be handed over.
    const bool wasEmpty = draft.targets.empty();
    draft.targets.insert(draft.targets.end(), targets.begin(), targets.end());
    if (wasEmpty && draft.recipientValues.contains(QString())) {
        // take() also removes the entry under the empty phone, so the values can't return if the
        // list is emptied later. They overwrite anything already stored for the first new phone.
        const VariableMap early = draft.recipientValues.take(QString());
        VariableMap& first = draft.recipientValues[targets.front().phone];
        for (auto it = early.cbegin(); it != early.cend(); ++it)
            first.insert(it.key(), it.value());
    }
}

void removeTarget(CreateJobDraft& draft, int index) {
    if (index < 0 || index >= int(draft.targets.size()))
        return;
    // The values go first because their key is read from the target that the next line erases. An
    // index out of range changes nothing.
    draft.recipientValues.remove(draft.targets[size_t(index)].phone);
    draft.targets.erase(draft.targets.begin() + index);
}

void editDetail(CreateJobDraft& draft, const QString& key) {
    if (!targetFieldKeys(draft).contains(key) && !draft.variableKeys.contains(key))
        draft.variableKeys << key;
    draft.focusKey = key;
}

// Compares digits only, so two spellings of a number that differ just in spaces or punctuation
// count as the same.
bool hasTargetDigits(const CreateJobDraft& draft, const QString& number) {
    const QString digits = PhoneNumberService::digitsOf(number);
    return std::any_of(draft.targets.begin(), draft.targets.end(), [&](const CreateJobTarget& t) {
        return PhoneNumberService::digitsOf(t.phone) == digits;
    });
}

// Depends on the phones and their order; a changed name or type leaves it the same.
QString targetsSignature(const CreateJobDraft& draft) {
    QStringList phones;
    for (const CreateJobTarget& t : draft.targets)
        phones << t.phone;
    return phones.join(QLatin1Char(','));
}

// Covers the parts of the draft that choosing blank resets. A new draft field of that kind has to
// be added here, or edits to it go unnoticed. Focus and missing-value markers stay out, so moving
// through the wizard is not a change.
QString extrasSignature(const CreateJobDraft& draft) {
    OrderedJson recipients = OrderedJson::object();
    // QMap iterates in key order, so the order in which recipients got their values doesn't affect
    // the text.
    for (auto it = draft.recipientValues.cbegin(); it != draft.recipientValues.cend(); ++it)
        recipients[sstr(it.key())] = valueMap(it.value());
    OrderedJson tools = OrderedJson::array();
    for (const MCPServerSelection& s : draft.toolSelections)
        tools.push_back(OrderedJson(s.toJson()));
    OrderedJson out = OrderedJson::object();
    out["persona"] = sstr(draft.persona.trimmed());
    out["questions"] = jsonList(draft.questions);
    out["outcomes"] = jsonList(draft.outcomes);
    out["data"] = jsonList(draft.dataFields);
    out["constraints"] = draft.constraints.toJson();
    out["keys"] = stringList(draft.variableKeys);
    out["values"] = valueMap(draft.variableValues);
    out["recipientValues"] = recipients;
    out["model"] = sstr(draft.aiModel);
    out["voice"] = sstr(draft.aiVoice);
    out["tools"] = tools;
    return QString::fromStdString(out.dump());
}

// The extras are embedded as one string, so any change in them changes this signature too.
QString fullSignature(const CreateJobDraft& draft) {
    OrderedJson out = OrderedJson::object();
    out["objective"] = sstr(draft.objective.trimmed());
    out["context"] = sstr(draft.context.trimmed());
    out["tone"] = sstr(draft.tone);
    out["extras"] = sstr(extrasSignature(draft));
    return QString::fromStdString(out.dump());
}

// Recipients stay, but their values are cleared, since they were entered for the previous
// template's fields.
void applyTemplate(CreateJobDraft& draft, const std::optional<JobTemplate>& jobTemplate,
                   const DraftAccount& account) {
    // Has to come before targetFieldKeys below, which reads the schema from the draft; otherwise
    // the keys would be sorted by the old template's fields.
    draft.jobTemplate = jobTemplate;
    draft.recipientValues.clear();
    draft.focusKey.reset();
    draft.focusRecipient.reset();
    draft.missingKey.reset();
    if (!jobTemplate) {
        draft.persona.clear();
        draft.questions.clear();
        draft.outcomes.clear();
        draft.dataFields.clear();
        draft.variableKeys.clear();
        draft.toolSelections.clear();
        draft.constraints = {};
        draft.variableValues.clear();
        draft.aiModel.clear();
        draft.aiVoice.clear();
        return;
    }
    const MissionTemplate mission = jobTemplate->missionTemplate.value_or(MissionTemplate{});
    draft.objective = mission.objective.value_or(QString());
    draft.context = mission.context.value_or(QString());
    // A missing or empty tone falls back to the same default a new draft has.
    draft.tone = mission.tone && !mission.tone->isEmpty() ? *mission.tone : QStringLiteral("professional");
    draft.persona = mission.persona.value_or(QString());
    draft.questions = mission.questions.value_or(std::vector<JobQuestion>{});
    draft.dataFields = mission.dataToCollect.value_or(std::vector<JobDataField>{});
    const QSet<QString> fields = targetFieldKeys(draft);
    draft.variableKeys.clear();
    draft.variableValues.clear();
    for (const QString& key : mission.dynamicInfoKeys.value_or(QStringList{})) {
        // Keeps recipient fields and repeated keys out of the job-wide list.
        if (fields.contains(key) || draft.variableKeys.contains(key))
            continue;
        draft.variableKeys << key;
        const auto v = jobTemplate->variable(key);
        // Puts the profile name in as an ordinary, editable value. If no name is known yet,
        // sharedVariables fills the gap when a request is built.
        if (v && v->source == QLatin1String("profile") && account.profileName)
            draft.variableValues.insert(key, *account.profileName);
    }
    draft.outcomes =
        jobTemplate->successCriteriaTemplate
            ? jobTemplate->successCriteriaTemplate->possibleOutcomes.value_or(std::vector<JobOutcome>{})
            : std::vector<JobOutcome>{};
    draft.constraints = jobTemplate->constraintsTemplate.value_or(JobConstraints{});
    draft.aiModel = jobTemplate->aiModel.value_or(QString());
    draft.aiVoice = jobTemplate->aiVoice.value_or(QString());
    draft.toolSelections = jobTemplate->mcpServerSelections;
}

// A snapshot of the draft at this moment; later edits are measured against it, so it has to be
// taken again whenever a new state becomes the starting point.
DraftSeeds seedsOf(const CreateJobDraft& draft) {
    return {fullSignature(draft), extrasSignature(draft), targetsSignature(draft)};
}

// Blank keeps objective, context and tone, so only the extras could be lost and only they are
// compared. A template replaces those three as well, hence the full signature.
bool changedSinceSeed(const CreateJobDraft& draft, const DraftSeeds& seeds, bool blank) {
    return blank ? extrasSignature(draft) != seeds.extras : fullSignature(draft) != seeds.signature;
}

bool isDraftDirty(const CreateJobDraft& draft, const DraftSeeds& seeds) {
    // Schedule, caller id and pending text have no seed: their mere presence makes the draft
    // dirty, even if they were set before the seeds were taken.
    return targetsSignature(draft) != seeds.targets || fullSignature(draft) != seeds.signature ||
           draft.scheduledAt.has_value() || !draft.bulkText.trimmed().isEmpty() || draft.callerId.has_value();
}

} // namespace velquin::jobs
