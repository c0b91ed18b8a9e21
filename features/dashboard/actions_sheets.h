#pragma once

// The sheets of the actions page: the filter (one criterion: a category, a
// contact or a due-date range), the jobs' status filter and the category a
// selection moves to.

#include "core/shared/actions_filter.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace velquin {

class ProviderContainer;

// The filter after a tap: only the tapped criterion, or none when it was the
// one already chosen.
ActionsFilter filterAfterCategory(const ActionsFilter& current, const QString& category);
ActionsFilter filterAfterActor(const ActionsFilter& current, const QString& actor);
ActionsFilter filterAfterDueDate(const ActionsFilter& current, DueDateFilter dueDate);

// Sets actionsFilterProvider and closes on a choice; "Clear" is offered only
// when a criterion was set at opening.
QWidget* buildActionsFilterSheetContent(QWidget* context, ProviderContainer& container);
void showActionsFilterSheet(QWidget* context, ProviderContainer& container);

// All, scheduled, calling, completed, failed.
void showJobsFilterSheet(QWidget* context, std::optional<QString> current,
                         std::function<void(std::optional<QString>)> choose);

// One check row per category in the list's order; current is checked.
void showMoveToCategorySheet(QWidget* context, const QStringList& categories, std::optional<QString> current,
                             int count, std::function<void(const QString&)> choose);

} // namespace velquin
