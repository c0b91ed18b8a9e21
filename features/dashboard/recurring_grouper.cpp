#include "features/dashboard/recurring_grouper.h"

#include <algorithm>
#include <unordered_map>

namespace velquin::RecurringGrouper {

namespace {

qint64 sortKey(const ActionResponse& item) {
    return item.eventTime.value_or(0);
}

// The groups in the order their keys first appear, each sorted; stable, so
// instances with equal times keep their input order.
std::vector<RecurringEventGroup> buildGroups(const std::vector<ActionResponse>& items) {
    std::vector<RecurringEventGroup> groups;
    std::unordered_map<QString, size_t> index;
    for (const ActionResponse& item : items) {
        if (!item.isRecurring) {
            continue;
        }
        const QString key = seriesKeyOf(item);
        auto [it, added] = index.try_emplace(key, groups.size());
        if (added) {
            groups.push_back(RecurringEventGroup{.seriesId = key});
        }
        groups[it->second].instances.push_back(item);
    }
    for (RecurringEventGroup& group : groups) {
        std::stable_sort(
            group.instances.begin(), group.instances.end(),
            [](const ActionResponse& a, const ActionResponse& b) { return sortKey(a) < sortKey(b); });
        group.title = group.instances.front().title;
        for (const ActionResponse& instance : group.instances) {
            if (instance.recurrenceDisplay && !instance.recurrenceDisplay->isEmpty()) {
                group.recurrenceDisplay = instance.recurrenceDisplay;
                break;
            }
        }
    }
    return groups;
}

} // namespace

QString seriesKeyOf(const ActionResponse& item) {
    return item.recurrenceMasterId ? *item.recurrenceMasterId : item.id;
}

std::vector<RecurringEventGroup> groupRecurringEvents(const std::vector<ActionResponse>& items) {
    std::vector<RecurringEventGroup> groups = buildGroups(items);
    std::stable_sort(groups.begin(), groups.end(),
                     [](const RecurringEventGroup& a, const RecurringEventGroup& b) {
                         return sortKey(a.firstInstance()) < sortKey(b.firstInstance());
                     });
    return groups;
}

std::vector<ActionResponse> getNonRecurringEvents(const std::vector<ActionResponse>& items) {
    std::vector<ActionResponse> singles;
    std::copy_if(items.begin(), items.end(), std::back_inserter(singles),
                 [](const ActionResponse& item) { return !item.isRecurring; });
    return singles;
}

std::vector<TimelineEntry> createMixedTimeline(const std::vector<ActionResponse>& items) {
    std::vector<std::pair<qint64, TimelineEntry>> sortable;
    for (RecurringEventGroup& group : groupRecurringEvents(items)) {
        const qint64 key = sortKey(group.firstInstance());
        sortable.emplace_back(key, std::move(group));
    }
    for (ActionResponse& item : getNonRecurringEvents(items)) {
        const qint64 key = sortKey(item);
        sortable.emplace_back(key, std::move(item));
    }
    std::stable_sort(sortable.begin(), sortable.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TimelineEntry> timeline;
    timeline.reserve(sortable.size());
    for (auto& [key, entry] : sortable) {
        timeline.push_back(std::move(entry));
    }
    return timeline;
}

std::vector<TimelineEntry> collapseRecurringPreserveOrder(const std::vector<ActionResponse>& items) {
    std::vector<RecurringEventGroup> groups = buildGroups(items);
    std::unordered_map<QString, size_t> index;
    for (size_t i = 0; i < groups.size(); ++i) {
        index.emplace(groups[i].seriesId, i);
    }
    std::vector<bool> emitted(groups.size(), false);
    std::vector<TimelineEntry> timeline;
    for (const ActionResponse& item : items) {
        if (!item.isRecurring) {
            timeline.emplace_back(item);
            continue;
        }
        const size_t at = index.at(seriesKeyOf(item));
        if (!emitted[at]) {
            emitted[at] = true;
            timeline.emplace_back(std::move(groups[at]));
        }
    }
    return timeline;
}

} // namespace velquin::RecurringGrouper
