#pragma once

// The tools of an open account card as one list model: what each row
// shows, worked out from the account, the working selection and the mode.
// An edit hands the model the rows again; only rows that differ change.

#include "features/connected_tools/connected_tools.h"
#include "features/connected_tools/tool_picker_state.h"
#include "l10n/app_localizations.h"

#include <QAbstractListModel>

#include <vector>

namespace velquin {

// One tool's row.
struct ToolRow {
    QString name;
    QString description;
    // Mode "choose": the row carries a tick.
    bool tickable = false;
    // In the selection ("*" or by name): the row carries the note.
    bool enabled = false;
    // Mode "choose", enabled: the tools its description names that are off.
    QStringList needs;
    // The "when to use" text, as typed.
    QString note;
    bool operator==(const ToolRow&) const = default;
};

// The rows of every tool the account offers, in its order; none in mode off
// or without a selection. named: the account's toolsNamedByEach.
std::vector<ToolRow> toolRowsOf(const ConnectedToolsAccount& account, const MCPServerSelection* selection,
                                ToolPickerMode mode, const QMap<QString, QStringList>& named);

class ToolRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        DescriptionRole = Qt::UserRole + 1,
        // QStringList: the names of the needed tools that are off.
        NeedsRole,
        // QStringList: the sentence shown for each of them.
        NeedsTextRole,
        // The note's text; invalid when the row has no note.
        NoteRole,
        // "integration-tool-" with the server id and the tool's name.
        KeyRole,
    };

    ToolRowsModel(QString serverId, int noteLimit, AppLocalizations texts, QObject* parent = nullptr);

    // Rows of other names or count reset the model; otherwise only the rows
    // that differ report dataChanged.
    void setRows(std::vector<ToolRow> rows);
    const std::vector<ToolRow>& rows() const { return rows_; }
    const ToolRow* rowAt(int row) const;
    QModelIndex indexOf(const QString& tool) const;

    const QString& serverId() const { return serverId_; }
    int noteLimit() const { return noteLimit_; }
    const AppLocalizations& texts() const { return texts_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString accessibleText(const ToolRow& row) const;

    QString serverId_;
    int noteLimit_;
    AppLocalizations texts_;
    std::vector<ToolRow> rows_;
};

} // namespace velquin
