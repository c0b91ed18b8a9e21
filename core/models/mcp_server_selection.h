#pragma once

#include "core/utils/json.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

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

    struct Changes {
        std::optional<QString> serverId;
        std::optional<QStringList> enabledToolNames;
        std::optional<QString> aliasPrefix;
        std::optional<QMap<QString, QString>> toolInstructions;
    };
    // Fields left out keep their value.
    MCPServerSelection copyWith(const Changes& changes) const;
    // "*" enables every tool; otherwise the exact, case-sensitive name.
    bool enables(const QString& toolName) const;

    bool operator==(const MCPServerSelection&) const = default;
};

} // namespace velquin
