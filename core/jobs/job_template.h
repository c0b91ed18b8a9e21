#pragma once

// A reusable call-task definition kept by the service: system templates and
// the user's own, with their sections, recipient schema and variables.

#include "core/jobs/template_sections.h"
#include "core/models/mcp_server_selection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velquin::jobs {

// Read only; every text trimmed, an empty label, description, example or
// source counts as absent.
struct JobTemplateVariable {
    QString key;
    std::optional<QString> label;
    std::optional<QString> description;
    std::optional<QString> example;
    // "profile": filled from the signed-in user's profile name; else asked per job.
    QString source = QStringLiteral("job");
    bool optional = false;

    static JobTemplateVariable fromJson(const Json& json);
    bool operator==(const JobTemplateVariable&) const = default;
};

struct TargetField {
    QString key;
    std::optional<QString> label;
    std::optional<QString> type;
    bool required = false;
    std::optional<QString> placeholder;
    std::optional<QString> validation;

    static TargetField fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const TargetField&) const = default;
};

struct TargetSchema {
    std::optional<std::vector<TargetField>> fields;
    // Absent stays absent; false is written back as false.
    std::optional<bool> allowMultiple;
    std::optional<qint64> minTargets;
    std::optional<qint64> maxTargets;
    std::optional<QString> defaultTargetType;

    static TargetSchema fromJson(const Json& json);
    OrderedJson toJson() const;

    // The recipient limits of a job from the template: one unless multiple
    // are allowed, else at most maxTargets (50 when absent) within 1..50.
    qint64 mostRecipients() const;
    qint64 fewestRecipients() const { return minTargets.value_or(1); }
    bool operator==(const TargetSchema&) const = default;
};

struct JobTemplate {
    QString templateId;
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> icon;
    std::optional<QString> category;
    bool isSystem = false;
    std::optional<TargetSchema> targetSchema;
    std::optional<MissionTemplate> missionTemplate;
    std::optional<SuccessCriteriaTemplate> successCriteriaTemplate;
    std::optional<ConstraintsTemplate> constraintsTemplate;
    std::optional<SchedulingDefaults> schedulingDefaults;
    std::optional<PostCallActionsTemplate> postCallActionsTemplate;
    std::optional<ChainConfigTemplate> chainConfig;
    std::optional<qint64> usageCount;
    QDateTime createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QStringList> tags;
    std::optional<QString> aiModel;
    std::optional<QString> aiVoice;
    std::vector<MCPServerSelection> mcpServerSelections;
    std::vector<JobTemplateVariable> variables;

    // Throws JsonTypeError, or FormatException for a time text that is not one.
    static JobTemplate fromJson(const Json& json);
    // The create body; never the id, system flag, usage, times or variables.
    OrderedJson toJson() const;
    // The create body plus "ai_model", "ai_voice" and "mcp_server_selections"
    // always, so an update clears a choice the user removed.
    OrderedJson toUpdateJson() const;
    // A user template with the new name; everything else kept.
    JobTemplate copyWith(const QString& newName) const;
    std::optional<JobTemplateVariable> variable(const QString& key) const;
    bool operator==(const JobTemplate&) const = default;
};

} // namespace velquin::jobs
