/*
 * Reads, edits and writes the choice of tools for one tool server. fromJson drops tool names and
 * instructions of the wrong type, and copyWith derives an edited value while the original stays as
 * it was. The writer leaves out empty members other than the server id, and fromJson reads an
 * absent member as empty, so a round trip gives an equal value.
 */
#include "core/models/mcp_server_selection.h"

#include "core/models/auth_token_response.h"

namespace velquin {

MCPServerSelection MCPServerSelection::fromJson(const Json& json) {
    wire::requireObject(json, "tool-server selection");
    MCPServerSelection s;
    s.serverId = wire::optTextAt(json, "server_id").value_or(QString());
    s.aliasPrefix = wire::optTextAt(json, "alias_prefix").value_or(QString());
    // A missing or non-array list leaves no tool enabled, and entries that are not strings are
    // skipped.
    if (const auto it = json.find("enabled_tool_names"); it != json.end() && it->is_array()) {
        for (const auto& name : *it) {
            if (name.is_string()) {
                s.enabledToolNames.append(qstr(name.get<std::string>()));
            }
        }
    }
    if (const auto it = json.find("tool_instructions"); it != json.end() && it->is_object()) {
        for (const auto& [key, value] : it->items()) {
            if (value.is_string()) {
                s.toolInstructions.insert(qstr(key), qstr(value.get<std::string>()));
            }
        }
    }
    return s;
}

MCPServerSelection MCPServerSelection::copyWith(const Changes& c) const {
    MCPServerSelection s = *this;
    // An optional that holds an empty value still replaces the old one, so passing an empty alias
    // prefix clears it.
    s.serverId = c.serverId.value_or(s.serverId);
    s.enabledToolNames = c.enabledToolNames.value_or(s.enabledToolNames);
    s.aliasPrefix = c.aliasPrefix.value_or(s.aliasPrefix);
    s.toolInstructions = c.toolInstructions.value_or(s.toolInstructions);
    return s;
}

bool MCPServerSelection::enables(const QString& toolName) const {
    // Only an entry that is exactly "*" is a wildcard: "search*" enables just a tool with that
    // literal name, and an empty list enables nothing.
    return enabledToolNames.contains(QStringLiteral("*")) || enabledToolNames.contains(toolName);
}

Json MCPServerSelection::toJson() const {
    return Json(toOrderedJson());
}

nlohmann::ordered_json MCPServerSelection::toOrderedJson() const {
    nlohmann::ordered_json json{{"server_id", sstr(serverId)}};
    if (!enabledToolNames.isEmpty()) {
        nlohmann::ordered_json names = nlohmann::ordered_json::array();
        for (const QString& name : enabledToolNames) {
            names.push_back(sstr(name));
        }
        json["enabled_tool_names"] = std::move(names);
    }
    if (!aliasPrefix.isEmpty()) {
        json["alias_prefix"] = sstr(aliasPrefix);
    }
    if (!toolInstructions.isEmpty()) {
        nlohmann::ordered_json instructions = nlohmann::ordered_json::object();
        // QMap iterates in key order, so equal instructions are written in the same order however
        // they were inserted.
        for (auto it = toolInstructions.begin(); it != toolInstructions.end(); ++it) {
            instructions[sstr(it.key())] = sstr(it.value());
        }
        json["tool_instructions"] = std::move(instructions);
    }
    return json;
}

} // namespace velquin
