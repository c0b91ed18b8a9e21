/*
 * Converts call templates between JSON and structs through constexpr field tables that pair a
 * member with its key and its kind of value. readFields and writeFields walk the same table, so
 * the row order also fixes the order of the written keys. Variables are the exception: they are
 * read by hand and not written back. The create body comes straight from the template table, and
 * the update body starts from it and then forces three keys in at the end.
 */
#include "core/jobs/job_template.h"

#include <algorithm>

namespace velquin::jobs {

using F = JsonReader::Fallback;
using wire::field;
using wire::readFields;
using wire::writeFields;

namespace {

// Blank text becomes absent: "  " gives nullopt and " Your name " gives "Your name". The explicit
// optional gives both branches of the conditional a common type.
std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    const QString t = text->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

// A missing key becomes an empty string here instead of an error; the list reader then drops the
// variable. A value of the wrong kind, such as a text for "optional", still throws.
JobTemplateVariable JobTemplateVariable::fromJson(const Json& json) {
    const JsonReader r(json, "template variable", F::snakeOnly);
    JobTemplateVariable v;
    v.key = r.text("key").value_or(QString()).trimmed();
    v.label = trimmedOrNone(r.text("label"));
    v.description = trimmedOrNone(r.text("description"));
    v.example = trimmedOrNone(r.text("example"));
    // Trimming comes before the default, so a source of " " also ends up as "job".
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

// allowMultiple uses OptFlag because Flag leaves a false value out when writing, which would make
// a stored false look absent after a round trip.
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
    // Comparing the optional with true treats absent and false alike, and maxTargets is then
    // ignored.
    if (allowMultiple != true) {
        return 1;
    }
    // A maximum of 500 gives 50, 0 gives 1 and 7 stays 7. The explicit type is needed because the
    // int literals would not match the qint64 argument.
    return std::clamp<qint64>(maxTargets.value_or(50), 1, 50);
}

namespace {

// Gives an empty array, not null, for an empty list; the update body relies on that to clear the
// selections.
OrderedJson selectionList(const std::vector<MCPServerSelection>& items) {
    OrderedJson list = OrderedJson::array();
    for (const MCPServerSelection& s : items) {
        list.push_back(s.toOrderedJson());
    }
    return list;
}

// Under its key alone; items that are not objects are skipped, not refused.
struct Selections : kind::Reading {
    static void read(const JsonReader& r, const wire::Keys& k, std::vector<MCPServerSelection>& v) {
        // The null second key turns off the fallback spelling. A value that is present but not an
        // array still throws, unlike a stray item inside the array.
        if (const Json* selections = r.array(k.first, nullptr)) {
            for (const Json& item : *selections) {
                if (item.is_object()) {
                    v.push_back(MCPServerSelection::fromJson(item));
                }
            }
        }
    }
    static void write(OrderedJson& out, const char* key, const std::vector<MCPServerSelection>& v) {
        // An empty list writes no key at all, so the create body omits it; toUpdateJson adds the
        // key itself.
        if (!v.empty()) {
            out[key] = selectionList(v);
        }
    }
};

// Read only, under its key alone: objects with a key, the rest skipped.
struct Variables : kind::Reading {
    static void read(const JsonReader& r, const wire::Keys& k, std::vector<JobTemplateVariable>& v) {
        if (const Json* variables = r.array(k.first, nullptr)) {
            for (const Json& item : *variables) {
                if (item.is_object()) {
                    JobTemplateVariable variable = JobTemplateVariable::fromJson(item);
                    // The key is already trimmed, so "   " is dropped here. The check follows the
                    // full read, so a wrong kind in another field throws even when the key is
                    // blank.
                    if (!variable.key.isEmpty()) {
                        v.push_back(std::move(variable));
                    }
                }
            }
        }
    }
};

} // namespace

using T = JobTemplate;

// Rows marked readOnly are read but left out of the bodies, and orElse names a fallback key whose
// spelling is given by hand. The AI model, AI voice and selections must stay the last written
// rows: toUpdateJson appends them at the end, and a written row placed after them would make the
// two bodies differ in order.
constexpr std::array kJobTemplate{
    field<&T::templateId, kind::TextAlways>("template_id").readOnly(),
    field<&T::name, kind::Text>("name"),
    field<&T::description, kind::Text>("description"),
    field<&T::icon, kind::Text>("icon"),
    field<&T::category, kind::Text>("category"),
    field<&T::isSystem, kind::Flag>("is_system").readOnly(),
    field<&T::targetSchema, kind::Record<TargetSchema>>("target_schema"),
    field<&T::missionTemplate, kind::Record<MissionTemplate>>("mission_template"),
    field<&T::successCriteriaTemplate, kind::Record<SuccessCriteriaTemplate>>("success_criteria_template"),
    field<&T::constraintsTemplate, kind::Record<ConstraintsTemplate>>("constraints_template"),
    field<&T::schedulingDefaults, kind::Record<SchedulingDefaults>>("scheduling_defaults"),
    field<&T::postCallActionsTemplate, kind::Record<PostCallActionsTemplate>>("post_call_actions_template"),
    field<&T::chainConfig, kind::Record<ChainConfigTemplate>>("chain_config").orElse("ChainConfig"),
    field<&T::usageCount, kind::Integer>("usage_count").readOnly(),
    field<&T::createdAt, kind::TimeOrNow>("created_at"),
    field<&T::updatedAt, kind::Time>("updated_at"),
    field<&T::tags, kind::Texts>("tags"),
    field<&T::aiModel, kind::NonEmptyText>("ai_model").orElse("AIModel"),
    field<&T::aiVoice, kind::NonEmptyText>("ai_voice").orElse("AIVoice"),
    field<&T::mcpServerSelections, Selections>("mcp_server_selections"),
    field<&T::variables, Variables>("variables"),
};

JobTemplate JobTemplate::fromJson(const Json& json) {
    return readFields(kJobTemplate, JsonReader(json, "job template"));
}

OrderedJson JobTemplate::toJson() const {
    return writeFields(kJobTemplate, *this);
}

OrderedJson JobTemplate::toUpdateJson() const {
    // Any of the three keys may be missing from the create body; erasing a missing key does
    // nothing.
    OrderedJson out = toJson();
    // Re-added at the end so the three keys keep their order whichever were written.
    out.erase("ai_model");
    out.erase("ai_voice");
    out.erase("mcp_server_selections");
    // An absent model or voice goes out as an empty string, so a template with just the name N
    // gives name, "ai_model":"", "ai_voice":"" and an empty selection array.
    out["ai_model"] = sstr(aiModel.value_or(QString()));
    out["ai_voice"] = sstr(aiVoice.value_or(QString()));
    out["mcp_server_selections"] = selectionList(mcpServerSelections);
    return out;
}

// The id, usage count and times are copied too. Sending the copy as a new template still works
// from toJson, which leaves those out.
JobTemplate JobTemplate::copyWith(const QString& newName) const {
    JobTemplate copy = *this;
    copy.name = newName;
    copy.isSystem = false;
    return copy;
}

// Compares keys exactly, including case, and returns a copy. Reading does not remove duplicate
// keys, so the first one in the list wins.
std::optional<JobTemplateVariable> JobTemplate::variable(const QString& key) const {
    for (const JobTemplateVariable& v : variables) {
        if (v.key == key) {
            return v;
        }
    }
    return std::nullopt;
}

} // namespace velquin::jobs
