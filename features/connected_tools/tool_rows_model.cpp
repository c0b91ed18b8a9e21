/*
 * Works out what each tool row shows and serves the rows as a flat list model. toolRowsOf() joins
 * the account's tools with the selection and the mode, and setRows() compares the result with the
 * current rows to keep change signals small. The views read the rows through data(), flags() or
 * rowAt(). A row's tickable and enabled flags decide which roles carry a value and which item
 * flags are set, so the two must agree with each other.
 */
#include "features/connected_tools/tool_rows_model.h"

#include <QSet>

namespace velquin {

namespace {
const QString kAll = QStringLiteral("*");
} // namespace

std::vector<ToolRow> toolRowsOf(const ConnectedToolsAccount& account, const MCPServerSelection* selection,
                                ToolPickerMode mode, const QMap<QString, QStringList>& named) {
    std::vector<ToolRow> rows;
    if (!selection || mode == ToolPickerMode::off) {
        return rows;
    }
    const bool all = selection->enabledToolNames.contains(kAll);
    // Looked up once per tool and once per named tool: a set, not the list.
    const QSet<QString> enabled(selection->enabledToolNames.cbegin(), selection->enabledToolNames.cend());
    rows.reserve(account.tools.size());
    for (const ConnectedTool& tool : account.tools) {
        ToolRow row;
        row.name = tool.name;
        row.description = tool.description;
        row.tickable = mode == ToolPickerMode::choose;
        row.enabled = all || enabled.contains(tool.name);
        if (row.enabled) {
            row.note = selection->toolInstructions.value(tool.name);
            if (row.tickable) {
                // With "a" on, "b" off and a's description naming "b", row a gets needs = {b}. A
                // tool missing from the map yields an empty list. In mode "all" nothing is off, so
                // the step is skipped.
                for (const QString& needed : named.value(tool.name)) {
                    if (!enabled.contains(needed)) {
                        row.needs << needed;
                    }
                }
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

ToolRowsModel::ToolRowsModel(QString serverId, int noteLimit, AppLocalizations texts, QObject* parent)
    : QAbstractListModel(parent), serverId_(std::move(serverId)), noteLimit_(noteLimit), texts_(texts) {}

void ToolRowsModel::setRows(std::vector<ToolRow> rows) {
    bool sameNames = rows.size() == rows_.size();
    // The loop stops at the first difference and does not start when the counts differ, so rows_
    // is not read past its end.
    for (size_t i = 0; sameNames && i < rows.size(); ++i) {
        sameNames = rows[i].name == rows_[i].name;
    }
    if (!sameNames) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    // Contiguous runs of changed rows, each reported once.
    int first = -1;
    // Runs one step past the last row so that a run reaching the end is still reported. With rows
    // 1, 2 and 4 of 5 changed, it emits 1 to 2, then 4 to 4 in the extra step.
    for (int i = 0; i <= static_cast<int>(rows.size()); ++i) {
        const bool changed = i < static_cast<int>(rows.size()) && !(rows[size_t(i)] == rows_[size_t(i)]);
        if (changed) {
            // Stored before the signal goes out, so whoever handles dataChanged reads the new row.
            rows_[size_t(i)] = std::move(rows[size_t(i)]);
            if (first < 0) {
                first = i;
            }
        } else if (first >= 0) {
            Q_EMIT dataChanged(index(first), index(i - 1));
            first = -1;
        }
    }
}

// Null outside the list, which includes the row -1 of an invalid index; callers rely on this
// instead of checking first.
const ToolRow* ToolRowsModel::rowAt(int row) const {
    return row >= 0 && size_t(row) < rows_.size() ? &rows_[size_t(row)] : nullptr;
}

QModelIndex ToolRowsModel::indexOf(const QString& tool) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].name == tool) {
            return index(static_cast<int>(i));
        }
    }
    return {};
}

int ToolRowsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a row has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Joins into one spoken line what sighted users see spread over the row: name, description, the
// tools that are off, then the note's label and text.
QString ToolRowsModel::accessibleText(const ToolRow& row) const {
    QStringList parts{row.name};
    if (!row.description.isEmpty()) {
        parts << row.description;
    }
    for (const QString& needed : row.needs) {
        parts << texts_.integrationToolsUsesOff(needed);
    }
    if (row.enabled) {
        parts << texts_.integrationToolsWhenToUse();
        if (!row.note.isEmpty()) {
            parts << row.note;
        }
    }
    return parts.join(QStringLiteral(", "));
}

QVariant ToolRowsModel::data(const QModelIndex& index, int role) const {
    const ToolRow* row = rowAt(index.row());
    if (!row || index.parent().isValid()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return row->name;
    case Qt::AccessibleTextRole:
        return accessibleText(*row);
    case Qt::CheckStateRole:
        // An invalid value means the row has no tick at all, which is different from an unticked
        // one.
        return row->tickable ? QVariant(row->enabled ? Qt::Checked : Qt::Unchecked) : QVariant();
    case DescriptionRole:
        return row->description;
    case NeedsRole:
        return row->needs;
    case NeedsTextRole: {
        QStringList texts;
        for (const QString& needed : row->needs) {
            texts << texts_.integrationToolsUsesOff(needed);
        }
        return texts;
    }
    case NoteRole:
        // A row that is on but has no text gives an empty string; a row that is off gives an
        // invalid value.
        return row->enabled ? QVariant(row->note) : QVariant();
    case KeyRole:
        return QStringLiteral("integration-tool-") + serverId_ + QLatin1Char('-') + row->name;
    default:
        return {};
    }
}

Qt::ItemFlags ToolRowsModel::flags(const QModelIndex& index) const {
    const ToolRow* row = rowAt(index.row());
    if (!row) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (row->tickable) {
        f |= Qt::ItemIsUserCheckable;
    }
    // The note's editor opens on the row.
    if (row->enabled) {
        // The view tests this flag before it opens an editor, and again after a change to decide
        // whether an open one must close.
        f |= Qt::ItemIsEditable;
    }
    return f;
}

} // namespace velquin
