/*
 * Keeps the picker's working choice as a value: an edit copies the state, changes the copy and
 * returns it. A server's mode is not stored but worked out from its selected names and the
 * choosing set. Edits of a selection go through put(), which keeps one entry per server, and
 * drop() clears a server from both containers. The two must move together, because a name list
 * that has become empty means "choose" or "off" depending on the set alone.
 */
#include "features/connected_tools/tool_picker_state.h"

namespace velquin {

namespace {
const QString kAll = QStringLiteral("*");
}

ToolPickerState ToolPickerState::start(std::vector<MCPServerSelection> choice) {
    ToolPickerState s;
    s.choice = std::move(choice);
    for (const MCPServerSelection& sel : s.choice) {
        // Named servers join the set at the start, so unticking the last tool later leaves the
        // card open in "choose" instead of switching it off.
        if (!sel.enabledToolNames.isEmpty() && !sel.enabledToolNames.contains(kAll)) {
            s.choosing.insert(sel.serverId);
        }
    }
    return s;
}

// The pointer goes into choice and is valid until that vector changes; the edits below copy the
// selection before they alter it.
const MCPServerSelection* ToolPickerState::selection(const QString& serverId) const {
    for (const MCPServerSelection& sel : choice) {
        if (sel.serverId == serverId) {
            return &sel;
        }
    }
    return nullptr;
}

ToolPickerMode ToolPickerState::mode(const QString& serverId) const {
    const MCPServerSelection* sel = selection(serverId);
    if (!sel) {
        return ToolPickerMode::off;
    }
    // "*" wins even if the server is still in the set. With no names, membership in the set
    // separates "choose" from "off".
    if (sel->enabledToolNames.contains(kAll)) {
        return ToolPickerMode::all;
    }
    if (!sel->enabledToolNames.isEmpty() || choosing.contains(serverId)) {
        return ToolPickerMode::choose;
    }
    return ToolPickerMode::off;
}

// A new selection is only built here; it joins the choice when the caller passes it to put().
MCPServerSelection ToolPickerState::selectionOrNew(const QString& serverId) const {
    if (const MCPServerSelection* sel = selection(serverId)) {
        return *sel;
    }
    MCPServerSelection fresh;
    fresh.serverId = serverId;
    return fresh;
}

ToolPickerState ToolPickerState::put(MCPServerSelection sel) const {
    ToolPickerState next = *this;
    for (MCPServerSelection& existing : next.choice) {
        if (existing.serverId == sel.serverId) {
            // Replaced in place, so an edit does not move the server within the choice. The return
            // must follow at once, since sel has been moved from.
            existing = std::move(sel);
            return next;
        }
    }
    next.choice.push_back(std::move(sel));
    return next;
}

ToolPickerState ToolPickerState::drop(const QString& serverId) const {
    ToolPickerState next = *this;
    std::erase_if(next.choice, [&](const MCPServerSelection& s) { return s.serverId == serverId; });
    next.choosing.remove(serverId);
    return next;
}

ToolPickerState ToolPickerState::setMode(const ConnectedToolsAccount& account, ToolPickerMode mode) const {
    MCPServerSelection sel = selectionOrNew(account.serverId);
    switch (mode) {
    case ToolPickerMode::off:
        // Switching off discards the whole selection, with its prefix and instructions. The other
        // two modes edit a copy of it and keep them.
        return drop(account.serverId);
    case ToolPickerMode::all: {
        sel.enabledToolNames = {kAll};
        ToolPickerState next = put(std::move(sel));
        next.choosing.remove(account.serverId);
        return next;
    }
    case ToolPickerMode::choose: {
        if (sel.enabledToolNames.contains(kAll)) {
            // From "all": today's tools become the ticked ones.
            sel.enabledToolNames.clear();
            for (const ConnectedTool& tool : account.tools) {
                sel.enabledToolNames << tool.name;
            }
        }
        // Coming from "off" this stores a selection without names, and the insert below is what
        // makes it read as "choose".
        ToolPickerState next = put(std::move(sel));
        next.choosing.insert(account.serverId);
        return next;
    }
    }
    return *this;
}

ToolPickerState ToolPickerState::toggleTool(const QString& serverId, const QString& tool, bool on) const {
    MCPServerSelection sel = selectionOrNew(serverId);
    // Removed first in both cases, so ticking a tool that is already on does not list it twice; it
    // moves to the end instead.
    sel.enabledToolNames.removeOne(tool);
    if (on) {
        sel.enabledToolNames << tool;
    }
    return put(std::move(sel));
}

ToolPickerState ToolPickerState::removeTool(const QString& serverId, const QString& tool) const {
    const MCPServerSelection* existing = selection(serverId);
    if (!existing) {
        return *this;
    }
    MCPServerSelection sel = *existing;
    // Goes further than unticking: the tool's instruction is dropped as well, whereas toggleTool()
    // keeps it for the next tick.
    sel.enabledToolNames.removeAll(tool);
    sel.toolInstructions.remove(tool);
    return put(std::move(sel));
}

ToolPickerState ToolPickerState::setInstruction(const QString& serverId, const QString& tool,
                                                const QString& text) const {
    const MCPServerSelection* existing = selection(serverId);
    if (!existing) {
        return *this;
    }
    MCPServerSelection sel = *existing;
    // Blank text removes the entry rather than storing spaces. Other text is kept as typed,
    // untrimmed, so a space at the end survives while typing.
    if (text.trimmed().isEmpty()) {
        sel.toolInstructions.remove(tool);
    } else {
        sel.toolInstructions.insert(tool, text);
    }
    return put(std::move(sel));
}

ToolPickerState ToolPickerState::setPrefix(const QString& serverId, const QString& prefix) const {
    const MCPServerSelection* existing = selection(serverId);
    if (!existing) {
        return *this;
    }
    MCPServerSelection sel = *existing;
    sel.aliasPrefix = prefix;
    return put(std::move(sel));
}

int offeredChosenCount(const MCPServerSelection& selection, const ConnectedToolsAccount& account) {
    int n = 0;
    QSet<QString> seen;
    for (const QString& name : selection.enabledToolNames) {
        // Repeated names count once: "a", "a", "gone" with only "a" offered gives 1.
        if (!seen.contains(name) && account.offers(name)) {
            ++n;
        }
        seen.insert(name);
    }
    return n;
}

QString limitCodePoints(const QString& text, int limit) {
    // A limit of 0 or less means no limit. size() counts UTF-16 units, which are never fewer than
    // the code points, so a short text needs no conversion. Three emoji are 6 units but 3 points,
    // and pass a limit of 4 below.
    if (limit <= 0 || text.size() <= limit) {
        return text;
    }
    const QList<uint> points = text.toUcs4();
    if (points.size() <= limit) {
        return text;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), limit);
}

} // namespace velquin
