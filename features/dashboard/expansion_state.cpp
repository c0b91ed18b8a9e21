/*
 * Flips one open or closed mark per call: each method copies the current state, changes the copy
 * and hands it to setState(), so the held state is never edited in place.
 */
#include "features/dashboard/expansion_state.h"

namespace velquin {

namespace {

// remove() returns false when the value was absent, and only then is it inserted. Toggling Work on
// an empty set gives {Work}; toggling it again gives an empty set.
QSet<QString> toggled(QSet<QString> set, const QString& value) {
    if (!set.remove(value)) {
        set.insert(value);
    }
    return set;
}

} // namespace

void ExpansionStateNotifier::toggleCompletedActions() {
    ExpansionState next = state();
    next.completedActionsExpanded = !next.completedActionsExpanded;
    setState(std::move(next));
}

void ExpansionStateNotifier::togglePastEvents() {
    ExpansionState next = state();
    next.pastEventsExpanded = !next.pastEventsExpanded;
    setState(std::move(next));
}

void ExpansionStateNotifier::toggleCategorySection(const QString& name) {
    ExpansionState next = state();
    // The set is moved out of the local copy and assigned straight back, so next is whole again
    // before setState().
    next.expandedCategorySections = toggled(std::move(next.expandedCategorySections), name);
    setState(std::move(next));
}

void ExpansionStateNotifier::toggleRecurringSeries(const QString& key) {
    ExpansionState next = state();
    next.expandedRecurringSeries = toggled(std::move(next.expandedRecurringSeries), key);
    setState(std::move(next));
}

const StateNotifierProvider<ExpansionStateNotifier>
    expansionStateProvider(QStringLiteral("expansionStateProvider"),
                           [](Ref&) { return std::make_shared<ExpansionStateNotifier>(); });

} // namespace velquin
