/*
 * Decides whether an item belongs in a filtered list: category and actor are tested first, then
 * the due-date criterion against the time the caller passes in.
 */
#include "core/shared/actions_filter.h"

namespace velquin {

bool matchesDueDate(const ActionResponse& item, std::optional<DueDateFilter> criterion,
                    const QDateTime& now) {
    if (!criterion) {
        return true;
    }
    switch (*criterion) {
    case DueDateFilter::overdue:
        return item.isOverdue(now);
    case DueDateFilter::dueToday:
        return item.isDueToday(now);
    case DueDateFilter::dueThisWeek:
        return item.isDueThisWeek(now);
    case DueDateFilter::hasDueDate:
        return item.dueDate.has_value();
    case DueDateFilter::noDueDate:
        return !item.dueDate.has_value();
    }
    // Each enumerator returns above, so only a value outside the enum gets here, and it filters
    // nothing out.
    return true;
}

bool matchesFilter(const ActionResponse& item, const ActionsFilter& filter, const QDateTime& now) {
    if (filter.category && item.category != *filter.category) {
        return false;
    }
    if (filter.actor && item.actor != filter.actor) {
        return false;
    }
    return matchesDueDate(item, filter.dueDate, now);
}

} // namespace velquin
