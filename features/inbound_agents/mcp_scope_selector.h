#pragma once

#include "features/inbound_agents/mcp_catalog.h"

#include <QWidget>

#include <functional>

namespace velquin {

class AppListTile;
class AppLocalizations;

// The permissions on offer as switches with two presets. It keeps no
// selection of its own: every change reports a whole new list, and the owner
// shows it with setSelected.
class McpScopeSelector : public QWidget {
    Q_OBJECT
public:
    McpScopeSelector(std::vector<McpScopeOption> options, QStringList selected,
                     std::function<void(QStringList)> onChanged, const AppLocalizations& l10n,
                     QWidget* parent = nullptr);

    void setSelected(const QStringList& selected);
    const QStringList& selected() const { return selected_; }
    QList<AppListTile*> rows() const { return rows_; }

private:
    std::vector<McpScopeOption> options_;
    QStringList selected_;
    std::function<void(QStringList)> onChanged_;
    QList<AppListTile*> rows_;
};

// The switch row's second line: "Read" or "Write", with the description after it.
QString mcpScopeSubtitle(const McpScopeOption& option, const AppLocalizations& l10n);

} // namespace velquin
