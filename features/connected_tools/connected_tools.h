#pragma once

// What a tool choice can be made of (the user's connected tool servers and
// their tools) and the rules that clean and measure a choice before it is
// saved or counted.

#include "core/models/mcp_server_selection.h"
#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <QMap>
#include <QStringList>

#include <optional>
#include <vector>

namespace velquin {

struct ConnectedTool {
    QString name;
    QString description;

    static ConnectedTool fromJson(const Json& json);
    bool operator==(const ConnectedTool&) const = default;
};

struct ConnectedToolsAccount {
    QString serverId;
    QString name;
    // "reconnect", "unreachable" and "off" need the user; anything else is healthy.
    QString status = QStringLiteral("connected");
    std::vector<ConnectedTool> tools;
    bool refreshing = false;

    static ConnectedToolsAccount fromJson(const Json& json);
    QString label() const { return name.isEmpty() ? serverId : name; }
    bool offers(const QString& toolName) const;
    // For each tool by name: the other tools of this account that its
    // description names as a whole word (names shorter than 4 never count),
    // in account order. Each description is read once.
    QMap<QString, QStringList> toolsNamedByEach() const;
    bool operator==(const ConnectedToolsAccount&) const = default;
};

struct ConnectedToolsLimits {
    int accounts = 32;
    int instructionChars = 300;
    int instructionsTotalChars = 4000;
    int toolsPerCall = 256;

    // Null or absent gives every default.
    static ConnectedToolsLimits fromJson(const Json* json);
    bool operator==(const ConnectedToolsLimits&) const = default;
};

struct ConnectedToolsCatalog {
    std::vector<ConnectedToolsAccount> accounts;
    ConnectedToolsLimits limits;

    // Throws JsonTypeError for a value of the wrong kind.
    static ConnectedToolsCatalog fromJson(const Json& json);
    const ConnectedToolsAccount* account(const QString& serverId) const;
    bool operator==(const ConnectedToolsCatalog&) const = default;
};

enum class ConnectedToolsAudience { receptionist, callTask, assistant };

// The choice as it is saved: ids trimmed, each server once (the first wins),
// "*" alone, empty tool lists dropped, instructions trimmed and kept only for
// enabled tools.
std::vector<MCPServerSelection> cleanToolChoice(const std::vector<MCPServerSelection>& choice);
// All instructions' trimmed lengths in code points.
int toolInstructionChars(const std::vector<MCPServerSelection>& choice);

struct ToolChoiceCounts {
    int servers = 0;
    int allowingAll = 0;
    int namedTools = 0;
    bool operator==(const ToolChoiceCounts&) const = default;
};
ToolChoiceCounts toolChoiceCounts(const std::vector<MCPServerSelection>& choice);

// Whether description names name as a whole word: case-sensitive, not next to
// an ASCII letter, digit or underscore.
bool namesToolAsWord(const QString& description, const QString& name);

extern const AutoDisposing<FutureProvider<ConnectedToolsCatalog>> connectedToolsCatalogProvider;
extern const AutoDisposing<FutureProvider<std::vector<MCPServerSelection>>> assistantToolChoiceProvider;

} // namespace velquin
