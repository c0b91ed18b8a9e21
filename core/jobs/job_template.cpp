#include "core/jobs/job_template.h"

#include <algorithm>

namespace velquin::jobs {

using F = JsonReader::Fallback;
using wire::field;
using wire::readFields;
using wire::writeFields;

namespace {

std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    const QString t = text->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

JobTemplateVariable JobTemplateVariable::fromJson(const Json& json) {
    const JsonReader r(json, "template variable", F::snakeOnly);
    JobTemplateVariable v;
    v.key = r.text("key").value_or(QString()).trimmed();
    v.label = trimmedOrNone(r.text("label"));
    v.description = trimmedOrNone(r.text("description"));
    v.example = trimmedOrNone(r.text("example"));
    v.source = trimmedOrNone(r.text("source")).value_or(QStringLiteral("job"));
    v.optional = r.flag("optional").value_or(false);
    return v;
}

constexpr std::array kTargetField{
    field<&TargetField::key, kind::TextAlways>("key"),
    field<&TargetField::label, kind::Text>("label"),
    field<&TargetField::type, kind::Text>("type"),
    field<&TargetField::required, kind::Flag>("required"),
    field<&TargetField::placeholder, kind::Text>("placeholder"),
    field<&TargetField::validation, kind::Text>("validation"),
};

TargetField TargetField::fromJson(const Json& json) {
    return readFields(kTargetField, JsonReader(json, "target field"));
}

OrderedJson TargetField::toJson() const {
    return writeFields(kTargetField, *this);
}

constexpr std::array kTargetSchema{
    field<&TargetSchema::fields, kind::Records<TargetField>>("fields"),
    field<&TargetSchema::allowMultiple, kind::OptFlag>("allow_multiple"),
    field<&TargetSchema::minTargets, kind::Integer>("min_targets"),
    field<&TargetSchema::maxTargets, kind::Integer>("max_targets"),
    field<&TargetSchema::defaultTargetType, kind::Text>("default_target_type"),
};

TargetSchema TargetSchema::fromJson(const Json& json) {
    return readFields(kTargetSchema, JsonReader(json, "target schema"));
}

OrderedJson TargetSchema::toJson() const {
    return writeFields(kTargetSchema, *this);
}

qint64 TargetSchema::mostRecipients() const {
    if (allowMultiple != true) {
        return 1;
    }
    return std::clamp<qint64>(maxTargets.value_or(50), 1, 50);
}

JobTemplate JobTemplate::fromJson(const Json& json) {
    const JsonReader r(json, "job template");
    JobTemplate t;
    t.templateId = r.text("template_id").value_or(QString());
    t.name = r.text("name");
    t.description = r.text("description");
    t.icon = r.text("icon");
    t.category = r.text("category");
    t.isSystem = r.flag("is_system").value_or(false);
    t.targetSchema = r.record("target_schema", TargetSchema::fromJson);
    t.missionTemplate = r.record("mission_template", MissionTemplate::fromJson);
    t.successCriteriaTemplate = r.record("success_criteria_template", SuccessCriteriaTemplate::fromJson);
    t.constraintsTemplate = r.record("constraints_template", ConstraintsTemplate::fromJson);
    t.schedulingDefaults = r.record("scheduling_defaults", SchedulingDefaults::fromJson);
    t.postCallActionsTemplate = r.record("post_call_actions_template", PostCallActionsTemplate::fromJson);
    t.chainConfig = r.record("chain_config", "ChainConfig", ChainConfigTemplate::fromJson);
    t.usageCount = r.integer("usage_count");
    t.createdAt = orNow(r.time("created_at"));
    t.updatedAt = r.time("updated_at");
    t.tags = r.texts("tags");
    t.aiModel = r.text("ai_model", "AIModel");
    t.aiVoice = r.text("ai_voice", "AIVoice");
    // Items that are not objects are skipped here, not refused.
    if (const Json* selections = r.array("mcp_server_selections", nullptr)) {
        for (const Json& item : *selections) {
            if (item.is_object()) {
                t.mcpServerSelections.push_back(MCPServerSelection::fromJson(item));
            }
        }
    }
    if (const Json* variables = r.array("variables", nullptr)) {
        for (const Json& item : *variables) {
            if (item.is_object()) {
                JobTemplateVariable v = JobTemplateVariable::fromJson(item);
                if (!v.key.isEmpty()) {
                    t.variables.push_back(std::move(v));
                }
            }
        }
    }
    return t;
}

OrderedJson JobTemplate::toJson() const {
    OrderedJson out = OrderedJson::object();
    putIfSet(out, "name", name);
    putIfSet(out, "description", description);
    putIfSet(out, "icon", icon);
    putIfSet(out, "category", category);
    putRecordIfSet(out, "target_schema", targetSchema);
    putRecordIfSet(out, "mission_template", missionTemplate);
    putRecordIfSet(out, "success_criteria_template", successCriteriaTemplate);
    putRecordIfSet(out, "constraints_template", constraintsTemplate);
    putRecordIfSet(out, "scheduling_defaults", schedulingDefaults);
    putRecordIfSet(out, "post_call_actions_template", postCallActionsTemplate);
    putRecordIfSet(out, "chain_config", chainConfig);
    putIfNonEmpty(out, "tags", tags);
    putIfNonEmpty(out, "ai_model", aiModel);
    putIfNonEmpty(out, "ai_voice", aiVoice);
    if (!mcpServerSelections.empty()) {
        OrderedJson list = OrderedJson::array();
        for (const MCPServerSelection& s : mcpServerSelections) {
            list.push_back(s.toOrderedJson());
        }
        out["mcp_server_selections"] = std::move(list);
    }
    return out;
}

OrderedJson JobTemplate::toUpdateJson() const {
    OrderedJson out = toJson();
    // Re-added at the end so the three keys keep their order whichever were written.
    out.erase("ai_model");
    out.erase("ai_voice");
    out.erase("mcp_server_selections");
    out["ai_model"] = sstr(aiModel.value_or(QString()));
    out["ai_voice"] = sstr(aiVoice.value_or(QString()));
    OrderedJson list = OrderedJson::array();
    for (const MCPServerSelection& s : mcpServerSelections) {
        list.push_back(s.toOrderedJson());
    }
    out["mcp_server_selections"] = std::move(list);
    return out;
}

JobTemplate JobTemplate::copyWith(const QString& newName) const {
    JobTemplate copy = *this;
    copy.name = newName;
    copy.isSystem = false;
    return copy;
}

std::optional<JobTemplateVariable> JobTemplate::variable(const QString& key) const {
    for (const JobTemplateVariable& v : variables) {
        if (v.key == key) {
            return v;
        }
    }
    return std::nullopt;
}

} // namespace velquin::jobs
