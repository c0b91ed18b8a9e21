/*
 * Moves a job template into editable form values and back. fromTemplate() replaces absent
 * optionals with plain defaults, signature() turns the values into text that can be compared for
 * changes, and toTemplate() builds the template to save, turning blank texts and empty lists into
 * absent values again. toTemplate() also takes the edited template, because some of its contents
 * have no field in the form and would be lost without it.
 */
#include "features/jobs/job_template_form.h"

#include "core/jobs/template_variables.h"
#include "core/utils/json.h"
#include "features/jobs/create_job_draft.h"

namespace velquin::jobs {

namespace {

// Text of spaces alone counts as absent; " a " gives "a".
std::optional<QString> nonEmpty(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

template <typename T> OrderedJson listJson(const std::vector<T>& items) {
    OrderedJson out = OrderedJson::array();
    for (const T& item : items)
        out.push_back(item.toJson());
    return out;
}

std::string text(const QString& s) {
    return s.trimmed().toStdString();
}

} // namespace

// No template gives the defaults of a new form. An absent section leaves the matching form fields
// at their defaults too.
JobTemplateForm JobTemplateForm::fromTemplate(const std::optional<JobTemplate>& jobTemplate) {
    JobTemplateForm form;
    if (!jobTemplate)
        return form;
    const JobTemplate& t = *jobTemplate;
    form.name = t.name.value_or(QString());
    form.description = t.description.value_or(QString());
    form.icon = t.icon;
    form.category = t.category;
    form.aiModel = t.aiModel.value_or(QString());
    form.aiVoice = t.aiVoice.value_or(QString());
    form.toolSelections = t.mcpServerSelections;
    if (const auto& m = t.missionTemplate) {
        form.objective = m->objective.value_or(QString());
        form.context = m->context.value_or(QString());
        // The same fallback as the field's own default, so a mission without a tone opens like a
        // new form.
        form.tone = m->tone.value_or(QStringLiteral("professional"));
        form.persona = m->persona.value_or(QString());
        form.questions = m->questions.value_or(std::vector<JobQuestion>{});
        form.dataFields = m->dataToCollect.value_or(std::vector<JobDataField>{});
        form.initialDeclaredKeys = m->dynamicInfoKeys.value_or(QStringList{});
    }
    if (t.successCriteriaTemplate)
        form.outcomes = t.successCriteriaTemplate->possibleOutcomes.value_or(std::vector<JobOutcome>{});
    if (t.constraintsTemplate)
        form.constraints = *t.constraintsTemplate;
    return form;
}

// Two forms are compared through this text. Category and the declared keys are not part of it, so
// a difference in those alone does not show. Tone, model, voice and the texts inside list items
// are written untrimmed, so an added space there does count as a change.
QString JobTemplateForm::signature() const {
    OrderedJson tools = OrderedJson::array();
    for (const MCPServerSelection& s : toolSelections)
        tools.push_back(s.toOrderedJson());
    OrderedJson doc;
    doc["name"] = text(name);
    doc["description"] = text(description);
    // A missing icon is written as null, which keeps it distinct from an empty icon name.
    doc["icon"] = icon ? OrderedJson(icon->toStdString()) : OrderedJson(nullptr);
    doc["objective"] = text(objective);
    doc["context"] = text(context);
    doc["tone"] = tone.toStdString();
    doc["persona"] = text(persona);
    doc["model"] = aiModel.toStdString();
    doc["voice"] = aiVoice.toStdString();
    doc["tools"] = std::move(tools);
    doc["questions"] = listJson(questions);
    doc["outcomes"] = listJson(outcomes);
    doc["data"] = listJson(dataFields);
    doc["constraints"] = constraints.toJson();
    return QString::fromStdString(doc.dump());
}

// Starts from the declared keys, so a key stays even when no text mentions it any longer. With
// "old_key" declared and "Call {{name}}" as the objective the result is old_key, name. The order
// of the collect() calls below decides the order of the result.
QStringList JobTemplateForm::derivedKeys() const {
    QStringList keys = initialDeclaredKeys;
    const auto collect = [&keys](const std::optional<QString>& source) {
        if (!source || source->isEmpty())
            return;
        for (const QString& key : referencedVariableKeys(*source)) {
            if (!keys.contains(key))
                keys << key;
        }
    };
    collect(objective);
    collect(context);
    collect(persona);
    for (const JobQuestion& q : questions) {
        collect(q.question);
        collect(q.purpose);
        collect(q.followUp);
    }
    for (const JobDataField& f : dataFields)
        collect(f.description);
    for (const JobOutcome& o : outcomes) {
        collect(o.description);
        collect(o.nextAction);
    }
    return keys;
}

JobTemplate JobTemplateForm::toTemplate(const std::optional<JobTemplate>& edited,
                                        const QDateTime& now) const {
    JobTemplate t;
    t.templateId = edited ? edited->templateId : QString();
    t.name = name.trimmed();
    t.description = nonEmpty(description);
    t.icon = icon;
    t.category = category;
    // A saved template is a user template, also when the edited one was built in.
    t.isSystem = false;

    const std::optional<MissionTemplate> oldMission = edited ? edited->missionTemplate : std::nullopt;
    MissionTemplate mission;
    mission.objective = nonEmpty(objective);
    mission.context = nonEmpty(context);
    mission.tone = tone;
    mission.persona = nonEmpty(persona);
    // The form has no field for this; without the copy a save would drop it.
    if (oldMission)
        mission.staticInfo = oldMission->staticInfo;
    const QStringList keys = derivedKeys();
    if (!keys.isEmpty())
        mission.dynamicInfoKeys = keys;
    if (!dataFields.empty())
        mission.dataToCollect = dataFields;
    if (!questions.empty())
        mission.questions = questions;
    t.missionTemplate = mission;

    // Outcomes are edited here; the primary criterion and the required data
    // the form has no control for come from the edited template.
    const std::optional<SuccessCriteriaTemplate> oldCriteria =
        edited ? edited->successCriteriaTemplate : std::nullopt;
    SuccessCriteriaTemplate criteria;
    if (oldCriteria) {
        criteria.primary = oldCriteria->primary;
        // A required key survives only while a data field still has it. Required "slot" and
        // "missing" with the single field "slot" leave "slot"; if nothing is left, the list stays
        // absent.
        if (oldCriteria->requiredData) {
            QStringList kept;
            for (const QString& key : *oldCriteria->requiredData) {
                for (const JobDataField& f : dataFields) {
                    if (f.key == key) {
                        kept << key;
                        break;
                    }
                }
            }
            if (!kept.isEmpty())
                criteria.requiredData = kept;
        }
    }
    if (!outcomes.empty())
        criteria.possibleOutcomes = outcomes;
    // The section is set only when it has content. The mission above differs: it is set even for a
    // blank form, as it carries the tone.
    if (criteria.primary || criteria.requiredData || criteria.possibleOutcomes)
        t.successCriteriaTemplate = criteria;

    if (hasConstraints(constraints))
        t.constraintsTemplate = constraints;
    // An edit keeps the first creation time; now is used only without an edited template.
    t.createdAt = edited ? edited->createdAt : now;
    t.aiModel = nonEmpty(aiModel);
    t.aiVoice = nonEmpty(aiVoice);
    t.mcpServerSelections = toolSelections;
    return t;
}

bool templateFormIsUpdate(const std::optional<JobTemplate>& edited) {
    return edited && !edited->isSystem;
}

} // namespace velquin::jobs
