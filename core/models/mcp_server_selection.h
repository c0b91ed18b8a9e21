#pragma once

#include "core/utils/json.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace velquin {

// The choice of one tool server's tools for an assistant.
struct MCPServerSelection {
    QString serverId;
    QStringList enabledToolNames;
    QString aliasPrefix;
    QMap<QString, QString> toolInstructions;

    // Throws JsonTypeError for a "server_id" or "alias_prefix" that is not a text.
    static MCPServerSelection fromJson(const Json& json);
    Json toJson() const;
    // The same members in their documented order: "server_id", "enabled_tool_names",
    // "alias_prefix", "tool_instructions" (for bodies compared as text).
    nlohmann::ordered_json toOrderedJson() const;

    bool operator==(const MCPServerSelection&) const = default;
};

} // namespace velquin
