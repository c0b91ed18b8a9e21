/*
 * Keeps the values of one editing session and turns them into what a save sends and what the
 * pickers list. start fills the state from an item or from defaults; the with functions return a
 * copy, so a caller that drops the result loses the edit. newActionItemOf and actionChangesOf do
 * not test canSave, so that check belongs before them. The picker functions work from their
 * arguments alone.
 */
#include "features/dashboard/action_item_editor_state.h"

#include "core/services/phone_number_service.h"
#include "core/widgets/contact_avatar.h"
#include "features/dashboard/action_display.h"
#include "l10n/app_localizations.h"

namespace velquin {

namespace {

// Stored values, the same in any interface language; the shown text comes from the catalogue or a
// personalLabel argument.
const QString kUncategorized = QStringLiteral("Uncategorized");
const QString kPersonal = QStringLiteral("Personal");

constexpr qint64 kPickerPastSeconds = 31536000;    // 365 days
constexpr qint64 kPickerFutureSeconds = 157680000; // 1,825 days

} // namespace

ActionItemEditorState ActionItemEditorState::start(std::optional<ActionResponse> action,
                                                   const std::optional<QString>& defaultActor) {
    ActionItemEditorState s;
    if (action) {
        s.title = action->title;
        s.category = action->category;
        s.due = action->dueDateDateTime();
    }
    // An edited item without an actor gets the same fallback as a new one, and a later save sends
    // that actor.
    if (action && action->actor) {
        s.actor = *action->actor;
    } else {
        s.actor = defaultActor.value_or(kPersonal);
    }
    // Moved last, because the lines above still read from it.
    s.action = std::move(action);
    return s;
}

bool ActionItemEditorState::dueCleared() const {
    // False for a new item and for one that came without a date, so a save asks to clear only a
    // date that was there.
    return action && action->dueDate && !due;
}

ActionItemEditorState ActionItemEditorState::withTitle(QString text) const {
    ActionItemEditorState s = *this;
    s.title = std::move(text);
    s.dirty = true;
    return s;
}

ActionItemEditorState ActionItemEditorState::withCategory(QString name) const {
    ActionItemEditorState s = *this;
    s.category = std::move(name);
    s.dirty = true;
    return s;
}

ActionItemEditorState ActionItemEditorState::withActor(QString value) const {
    ActionItemEditorState s = *this;
    s.actor = std::move(value);
    s.dirty = true;
    return s;
}

ActionItemEditorState ActionItemEditorState::withDue(std::optional<QDateTime> localDue) const {
    ActionItemEditorState s = *this;
    s.due = std::move(localDue);
    s.dirty = true;
    return s;
}

ActionItemEditorState ActionItemEditorState::withCachedCategories(const QStringList& names) const {
    if (isEditing() || category || names.isEmpty()) {
        return *this;
    }
    ActionItemEditorState s = *this;
    // dirty stays as it was: a preselected category alone must not make canSave true.
    s.category = names.first();
    return s;
}

NewActionItem newActionItemOf(const ActionItemEditorState& state, const std::optional<QString>& callSid) {
    NewActionItem item;
    // An empty defaultActor passes through start as it is, so emptiness is caught here.
    item.actor = state.actor.isEmpty() ? kPersonal : state.actor;
    item.callSid = callSid;
    item.category = state.category.value_or(kUncategorized);
    item.content = state.title.trimmed();
    if (state.due) {
        item.dueDate = dueDateSecondsOf(*state.due);
    }
    return item;
}

// Sends the current values, changed or not. dueDate and clearDueDate exclude each other, because
// dueCleared needs an empty due.
ActionChanges actionChangesOf(const ActionItemEditorState& state) {
    ActionChanges changes;
    changes.category = state.category;
    changes.content = state.title.trimmed();
    changes.actor = state.actor;
    if (state.due) {
        changes.dueDate = dueDateSecondsOf(*state.due);
    }
    changes.clearDueDate = state.dueCleared();
    return changes;
}

DuePickerRange duePickerRange(const std::optional<QDateTime>& due, const QDateTime& now) {
    // Today means the local day: 20:00 UTC on 1 June is already 2 June in Tokyo, so the picker
    // starts at 23:59 on the 2nd.
    const QDateTime local = now.toLocalTime();
    DuePickerRange range;
    range.initial = due ? *due : QDateTime(local.date(), QTime(23, 59), Qt::LocalTime);
    // The span is counted in seconds, not calendar years: from 1 June 2025 the 1,825 days end on
    // 31 May 2030, since 29 February 2028 uses one up.
    range.minimum = local.addSecs(-kPickerPastSeconds);
    range.maximum = local.addSecs(kPickerFutureSeconds);
    return range;
}

std::vector<EditorPickerRow> categoryPickerRows(const QStringList& names,
                                                const std::optional<QString>& current,
                                                const AppLocalizations& catalogue) {
    std::vector<EditorPickerRow> rows;
    rows.reserve(names.size());
    for (const QString& name : names) {
        EditorPickerRow row;
        row.value = name;
        row.title = categoryDisplayName(name, catalogue);
        row.current = current && *current == name;
        rows.push_back(std::move(row));
    }
    return rows;
}

QString editorActorDisplayName(const QString& actor, const QString& personalLabel,
                               const ActorLookupFn& lookup) {
    if (isPersonalActor(actor)) {
        return personalLabel;
    }
    // Calling an empty std::function throws, so lookup is tested before use; without it a number
    // is shown as written.
    if (lookup && isE164Like(actor)) {
        return lookup(actor).displayName;
    }
    return actor;
}

std::vector<EditorPickerRow> actorPickerRows(const QStringList& actors, const QString& current,
                                             const QString& personalLabel, const ActorLookupFn& lookup) {
    std::vector<EditorPickerRow> rows;
    const bool listHasPersonal =
        std::any_of(actors.begin(), actors.end(), [](const QString& a) { return isPersonalActor(a); });
    if (!listHasPersonal) {
        // Any spelling of a personal actor marks this added row as current, while the listed
        // entries below must match exactly.
        rows.push_back({kPersonal, personalLabel, std::nullopt, isPersonalActor(current), true});
    }
    for (const QString& actor : actors) {
        EditorPickerRow row;
        row.value = actor;
        row.personal = isPersonalActor(actor);
        row.title =
            PhoneNumberService::ltrIsolateIfNumber(editorActorDisplayName(actor, personalLabel, lookup));
        // Looked up again because the title step returns only the name; the contactId decides
        // whether there is a subtitle.
        if (!row.personal && lookup && isE164Like(actor)) {
            const ContactLookupResult found = lookup(actor);
            if (found.contactId) {
                row.subtitle = PhoneNumberService::ltrIsolate(found.number.value_or(actor));
            }
        }
        row.current = actor == current;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace velquin
