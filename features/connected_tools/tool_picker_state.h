#pragma once

// The working choice of the connected-tools picker and its edits; each edit
// returns a new state.

#include "features/connected_tools/connected_tools.h"

#include <QSet>

namespace velquin {

enum class ToolPickerMode { off, all, choose };

struct ToolPickerState {
    // At most one selection per server, in the order servers were first chosen.
    std::vector<MCPServerSelection> choice;
    // Servers in "choose" mode, kept while none of their tools is ticked.
    QSet<QString> choosing;

    // The choice to start from: "choose" for every selection of named tools.
    static ToolPickerState start(std::vector<MCPServerSelection> choice);
    const MCPServerSelection* selection(const QString& serverId) const;
    ToolPickerMode mode(const QString& serverId) const;

    ToolPickerState setMode(const ConnectedToolsAccount& account, ToolPickerMode mode) const;
    ToolPickerState toggleTool(const QString& serverId, const QString& tool, bool on) const;
    ToolPickerState removeTool(const QString& serverId, const QString& tool) const;
    ToolPickerState setInstruction(const QString& serverId, const QString& tool, const QString& text) const;
    ToolPickerState setPrefix(const QString& serverId, const QString& prefix) const;
    ToolPickerState drop(const QString& serverId) const;

    bool operator==(const ToolPickerState&) const = default;

private:
    ToolPickerState put(MCPServerSelection selection) const;
    MCPServerSelection selectionOrNew(const QString& serverId) const;
};

// The names a "choose" card counts: chosen names the account still offers.
int offeredChosenCount(const MCPServerSelection& selection, const ConnectedToolsAccount& account);

// The text cut to at most limit code points.
QString limitCodePoints(const QString& text, int limit);

} // namespace velquin
