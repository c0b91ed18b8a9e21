#pragma once

// The values of the template editor and its rules: taken from a template,
// the unsaved-changes signature, the variable keys the texts use, and the
// template a save sends.

#include "core/jobs/job_template.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velquin::jobs {

struct JobTemplateForm {
    QString name;
    QString description;
    std::optional<QString> icon;
    std::optional<QString> category;
    QString objective;
    QString context;
    QString tone = QStringLiteral("professional");
    QString persona;
    QString aiModel;
    QString aiVoice;
    std::vector<MCPServerSelection> toolSelections;
    std::vector<JobQuestion> questions;
    std::vector<JobOutcome> outcomes;
    std::vector<JobDataField> dataFields;
    JobConstraints constraints;
    // What the template declared when it was opened; kept on save.
    QStringList initialDeclaredKeys;

    static JobTemplateForm fromTemplate(const std::optional<JobTemplate>& jobTemplate);

    // The trimmed values in a fixed key order, as JSON text.
    QString signature() const;
    // The declared keys, then each key the texts reference, first occurrence first.
    QStringList derivedKeys() const;
    // The template a save sends. The mission's static information, the
    // success criteria's primary text and the required data still among the
    // data fields are carried over from the edited template.
    JobTemplate toTemplate(const std::optional<JobTemplate>& edited, const QDateTime& now) const;

    bool operator==(const JobTemplateForm&) const = default;
};

// An update only for a user template; a built-in one is saved as a new one.
bool templateFormIsUpdate(const std::optional<JobTemplate>& edited);

} // namespace velquin::jobs
