#pragma once

// What the actions lists are narrowed to: a category, an actor and a
// due-date criterion, each optional. Screens build a new filter per choice.

#include "core/models/action_response.h"
#include "core/shared/action_list.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velquin {

enum class DueDateFilter { overdue, dueToday, dueThisWeek, hasDueDate, noDueDate };

struct ActionsFilter {
    std::optional<QString> category;
    std::optional<QString> actor;
    std::optional<DueDateFilter> dueDate;

    bool isEmpty() const { return !category && !actor && !dueDate; }
    // A category or an actor: the categorised state shows sections.
    bool isSectioned() const { return category || actor; }
    bool operator==(const ActionsFilter& other) const = default;
};

// The due-date criterion alone (none holds for every item).
bool matchesDueDate(const ActionResponse& item, std::optional<DueDateFilter> criterion, const QDateTime& now);
// Category and actor compared exactly, and the due-date criterion.
bool matchesFilter(const ActionResponse& item, const ActionsFilter& filter, const QDateTime& now);

} // namespace velquin
