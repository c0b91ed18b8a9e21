#pragma once

// Folds the occurrences of a recurring event, which the feed lists one by
// one, into one group per series. Pure functions; the input is left as it is.

#include "core/models/action_response.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace velquin {

struct RecurringEventGroup {
    // The instances' master id, else the first instance's own id.
    QString seriesId;
    QString title;
    // The first non-empty wording among the instances in time order.
    std::optional<QString> recurrenceDisplay;
    // Earliest first (an instance without a time first of all).
    std::vector<ActionResponse> instances;

    const ActionResponse& firstInstance() const { return instances.front(); }
    int instanceCount() const { return static_cast<int>(instances.size()); }
    bool hasMultipleInstances() const { return instances.size() > 1; }
    bool operator==(const RecurringEventGroup& other) const = default;
};

// A series or a single item of a timeline.
using TimelineEntry = std::variant<RecurringEventGroup, ActionResponse>;

namespace RecurringGrouper {

// The series key of an instance: its master id when present (an empty one
// too), else its own id.
QString seriesKeyOf(const ActionResponse& item);
// One group per series, ordered by their first instance.
std::vector<RecurringEventGroup> groupRecurringEvents(const std::vector<ActionResponse>& items);
// The items that are not recurring, in input order.
std::vector<ActionResponse> getNonRecurringEvents(const std::vector<ActionResponse>& items);
// Groups and single items in one list by time; among equal times groups come first.
std::vector<TimelineEntry> createMixedTimeline(const std::vector<ActionResponse>& items);
// The same, moving the single items out of the list rather than copying them.
std::vector<TimelineEntry> createMixedTimeline(std::vector<ActionResponse>&& items);
// Every series in the place of its first occurrence; everything else where it was.
std::vector<TimelineEntry> collapseRecurringPreserveOrder(const std::vector<ActionResponse>& items);

} // namespace RecurringGrouper

} // namespace velquin
