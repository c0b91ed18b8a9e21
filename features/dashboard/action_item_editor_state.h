#pragma once

// The rules of the action item editor: its values and when they may be
// saved, the requests a save sends, the due-date picker's range and the
// rows of the category and contact pickers.

#include "core/models/action_response.h"
#include "core/services/actions_service.h"
#include "core/services/contacts_cache_models.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;

struct ActionItemEditorState {
    // The item edited; none while creating.
    std::optional<ActionResponse> action;
    QString title;
    std::optional<QString> category;
    QString actor;
    // Local wall-clock fields, as ActionResponse::dueDateDateTime reads them.
    std::optional<QDateTime> due;
    bool saving = false;
    bool dirty = false;

    static ActionItemEditorState start(std::optional<ActionResponse> action,
                                       const std::optional<QString>& defaultActor);

    bool isEditing() const { return action.has_value(); }
    bool hasTitle() const { return !title.trimmed().isEmpty(); }
    bool canSave() const { return !saving && dirty && hasTitle(); }
    // The edited item had a due date and the editor has none.
    bool dueCleared() const;

    // Every edit marks the editor dirty, even one back to the first value.
    ActionItemEditorState withTitle(QString text) const;
    ActionItemEditorState withCategory(QString name) const;
    ActionItemEditorState withActor(QString value) const;
    ActionItemEditorState withDue(std::optional<QDateTime> localDue) const;
    // A new item without a category takes the first cached one.
    ActionItemEditorState withCachedCategories(const QStringList& names) const;

    bool operator==(const ActionItemEditorState& other) const = default;
};

struct NewActionItem {
    QString actor;
    std::optional<QString> callSid;
    QString category;
    QString content;
    std::optional<qint64> dueDate;
    bool operator==(const NewActionItem& other) const = default;
};

// What a create sends: the trimmed title, "Uncategorized" without a category.
NewActionItem newActionItemOf(const ActionItemEditorState& state, const std::optional<QString>& callSid);
// What an edit sends; the status is never part of it.
ActionChanges actionChangesOf(const ActionItemEditorState& state);

struct DuePickerRange {
    QDateTime initial;
    QDateTime minimum;
    QDateTime maximum;
};
// Starts at the due date or today at 23:59; a year back to five years ahead of now.
DuePickerRange duePickerRange(const std::optional<QDateTime>& due, const QDateTime& now);

struct EditorPickerRow {
    // What a tap chooses.
    QString value;
    QString title;
    std::optional<QString> subtitle;
    bool current = false;
    bool personal = false;
    bool operator==(const EditorPickerRow& other) const = default;
};

// One row per name in list order; a blank or "Uncategorized" name reads as
// the localised label. Current compares the untrimmed name.
std::vector<EditorPickerRow> categoryPickerRows(const QStringList& names,
                                                const std::optional<QString>& current,
                                                const AppLocalizations& catalogue);

// The contacts cache's answer for a number; null without a cache.
using ActorLookupFn = std::function<ContactLookupResult(const QString& number)>;

// A personal actor reads "Personal", a phone number as the contacts cache
// names it, anything else as written.
QString editorActorDisplayName(const QString& actor, const QString& personalLabel,
                               const ActorLookupFn& lookup);

// A "Personal" row first when no entry is personal, then one row per entry;
// the subtitle is the number of a known contact.
std::vector<EditorPickerRow> actorPickerRows(const QStringList& actors, const QString& current,
                                             const QString& personalLabel, const ActorLookupFn& lookup);

} // namespace velquin
