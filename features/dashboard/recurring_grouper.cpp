/*
 * Gathers the instances of recurring events into one group per series and builds lists that mix
 * those groups with single items. buildGroups does the grouping for all callers: seriesKeyOf
 * decides which items belong together, and a group's instances are ordered by time.
 * createMixedTimeline then sorts groups and singles together by time, while
 * collapseRecurringPreserveOrder keeps the input order and puts each group where its first member
 * stood.
 */
#include "features/dashboard/recurring_grouper.h"

#include <algorithm>
#include <type_traits>
#include <unordered_map>

namespace velquin::RecurringGrouper {

namespace {

// An item without a time counts as 0, so it sorts ahead of items with a positive time.
qint64 sortKey(const ActionResponse& item) {
    return item.eventTime.value_or(0);
}

// The groups in the order their keys first appear, each sorted; stable, so
// instances with equal times keep their input order. Each instance is copied
// once: the sorting works on indices.
std::vector<RecurringEventGroup> buildGroups(const std::vector<ActionResponse>& items) {
    std::vector<RecurringEventGroup> groups;
    std::vector<std::vector<size_t>> members;
    // Maps a series key to its position, which is the same in groups and members, so the two
    // vectors must grow together.
    std::unordered_map<QString, size_t> index;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].isRecurring) {
            continue;
        }
        QString key = seriesKeyOf(items[i]);
        // For a new key the stored value is groups.size() before the push below, which is exactly
        // the new group's position. The map takes its own copy of the key, so it can be moved into
        // the group afterwards.
        auto [it, added] = index.try_emplace(key, groups.size());
        if (added) {
            groups.push_back(RecurringEventGroup{.seriesId = std::move(key)});
            members.emplace_back();
        }
        members[it->second].push_back(i);
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        std::vector<size_t>& order = members[g];
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return sortKey(items[a]) < sortKey(items[b]); });
        RecurringEventGroup& group = groups[g];
        group.instances.reserve(order.size());
        for (size_t i : order) {
            group.instances.push_back(items[i]);
        }
        // A group is created only together with its first member, so instances is not empty here.
        // After the sort the title comes from the earliest instance.
        group.title = group.instances.front().title;
        for (const ActionResponse& instance : group.instances) {
            // Takes the first text present in time order; if no instance has a non-empty one, the
            // group's field is left unset.
            if (instance.recurrenceDisplay && !instance.recurrenceDisplay->isEmpty()) {
                group.recurrenceDisplay = instance.recurrenceDisplay;
                break;
            }
        }
    }
    return groups;
}

} // namespace

// An item without a master id uses its own id. A master with id m1 and instances that refer to m1
// therefore share one key and land in the same group.
QString seriesKeyOf(const ActionResponse& item) {
    return item.recurrenceMasterId ? *item.recurrenceMasterId : item.id;
}

std::vector<RecurringEventGroup> groupRecurringEvents(const std::vector<ActionResponse>& items) {
    std::vector<RecurringEventGroup> groups = buildGroups(items);
    // Orders the groups by their first instance; groups with equal times stay in the order their
    // keys appeared in the input.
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

namespace {

// Sorts light references instead of whole events and groups, then builds each entry once. Items
// deduces whether the caller passed a const list, which is copied from, or a temporary, whose
// single items can be moved.
template <typename Items> std::vector<TimelineEntry> mixedTimeline(Items&& items) {
    // The named parameter is an lvalue, so the groups receive copies and items stays intact for
    // the loops below.
    std::vector<RecurringEventGroup> groups = groupRecurringEvents(items);
    // Groups first, then the single items in input order; a stable sort of
    // these references keeps that order among equal times.
    struct Ref {
        qint64 key;
        bool group;
        size_t at;
    };
    std::vector<Ref> refs;
    refs.reserve(items.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        refs.push_back({sortKey(groups[g].firstInstance()), true, g});
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].isRecurring) {
            refs.push_back({sortKey(items[i]), false, i});
        }
    }
    // With a group and a single both at 100 the group comes first, because its reference was added
    // first.
    std::stable_sort(refs.begin(), refs.end(), [](const Ref& a, const Ref& b) { return a.key < b.key; });
    std::vector<TimelineEntry> timeline;
    timeline.reserve(refs.size());
    for (const Ref& ref : refs) {
        if (ref.group) {
            // Each group has exactly one reference, so it is moved from only once.
            timeline.emplace_back(std::in_place_type<RecurringEventGroup>, std::move(groups[ref.at]));
        } else {
            if constexpr (std::is_rvalue_reference_v<Items&&>)
                timeline.emplace_back(std::in_place_type<ActionResponse>, std::move(items[ref.at]));
            else
                timeline.emplace_back(std::in_place_type<ActionResponse>, items[ref.at]);
        }
    }
    return timeline;
}

} // namespace

std::vector<TimelineEntry> createMixedTimeline(const std::vector<ActionResponse>& items) {
    return mixedTimeline(items);
}

std::vector<TimelineEntry> createMixedTimeline(std::vector<ActionResponse>&& items) {
    return mixedTimeline(std::move(items));
}

// A group's place depends on the input, but its instances are still in time order. For A at 5,
// single B, then A at 3, the result is group A holding 3 and 5, followed by B.
std::vector<TimelineEntry> collapseRecurringPreserveOrder(const std::vector<ActionResponse>& items) {
    std::vector<RecurringEventGroup> groups = buildGroups(items);
    std::unordered_map<QString, size_t> index;
    for (size_t i = 0; i < groups.size(); ++i) {
        index.emplace(groups[i].seriesId, i);
    }
    // Marks groups already placed. They are moved out on first use, so a later member of the
    // series must not emit its group again.
    std::vector<bool> emitted(groups.size(), false);
    std::vector<TimelineEntry> timeline;
    timeline.reserve(groups.size() + static_cast<size_t>(std::count_if(
                                         items.begin(), items.end(),
                                         [](const ActionResponse& item) { return !item.isRecurring; })));
    for (const ActionResponse& item : items) {
        if (!item.isRecurring) {
            timeline.emplace_back(std::in_place_type<ActionResponse>, item);
            continue;
        }
        // The lookup always finds an entry, because buildGroups made a group for each recurring
        // item using the same seriesKeyOf.
        const size_t at = index.at(seriesKeyOf(item));
        if (!emitted[at]) {
            emitted[at] = true;
            timeline.emplace_back(std::in_place_type<RecurringEventGroup>, std::move(groups[at]));
        }
    }
    return timeline;
}

} // namespace velquin::RecurringGrouper
