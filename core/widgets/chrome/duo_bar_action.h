#pragma once

// The header actions a screen offers to the shell's bars, and the one menu
// entry record shared by the glass buttons, the pop-up menu and the island's
// tool tray.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velquin {

struct GlassMenuItem {
    QString id;
    QString title;
    char16_t icon = 0;
    bool enabled = true;
    bool destructive = false;
    int section = 0;
    // none: not a check entry; true: shown with a check mark and announced
    // as selected.
    std::optional<bool> checked;
};

struct DuoBarAction {
    char16_t icon = 0;
    QString label;
    // Object name and accessible identifier of the button; a menu entry's is
    // this id, a full stop and the entry's id.
    QString id;
    QString hint;
    std::function<void()> onPressed;
    bool active = false;
    int badgeCount = 0;
    // An active action without a badge counts as one filter on the island.
    bool countsAsFilter = false;
    // With entries, pressing shows the menu instead of running onPressed.
    std::optional<QList<GlassMenuItem>> menu;
    std::function<void(const QString& id)> onMenuSelected;
    // The island's tray closes before the action runs.
    bool closesTray = false;

    bool hasMenu() const { return menu.has_value(); }
};

using DuoBarActionList = QList<DuoBarAction>;

} // namespace velquin
