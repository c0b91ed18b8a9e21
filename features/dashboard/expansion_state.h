#pragma once

// Which collapsible parts of the actions lists are open: the past events,
// the completed actions, each category section and each recurring series.
// It outlives a change of user within one run; nothing is stored.

#include "core/providers/provider_container.h"

#include <QSet>
#include <QString>

#include <optional>

namespace velquin {

struct ExpansionState {
    // Series keys (the master event's id, else the instance's own).
    QSet<QString> expandedRecurringSeries;
    bool pastEventsExpanded = false;
    bool completedActionsExpanded = false;
    QSet<QString> expandedCategorySections;

    bool isSeriesExpanded(const QString& key) const { return expandedRecurringSeries.contains(key); }
    bool operator==(const ExpansionState& other) const = default;
};

class ExpansionStateNotifier : public StateNotifier<ExpansionState> {
public:
    ExpansionStateNotifier() : StateNotifier(ExpansionState{}) {}

    void toggleCompletedActions();
    void togglePastEvents();
    void toggleCategorySection(const QString& name);
    void toggleRecurringSeries(const QString& key);
};

// Not user-scoped: open sections stay open across a change of user.
extern const StateNotifierProvider<ExpansionStateNotifier> expansionStateProvider;

} // namespace velquin
