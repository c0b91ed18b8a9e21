#pragma once

// The state behind the categories view: one flat list of every item, paged
// by cursor, or, for a chosen category or actor, four sections. It takes the
// event stream's live changes and the optimistic completion of to-dos.

#include "core/providers/provider_container.h"
#include "core/services/actions_service.h"
#include "core/shared/action_list.h"
#include "core/shared/actions_filter.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace velquin {

struct CategorizedActionsState;

// What a copy replaces; a field left out keeps its value, except error:
// a copy without one clears it.
struct CategorizedActionsChanges {
    std::optional<ActionList> futureEvents;
    std::optional<ActionList> pastEvents;
    std::optional<ActionList> pendingActions;
    std::optional<ActionList> completedActions;
    std::optional<CategorizedCursors> nextCursors;
    std::optional<ActionList> allItems;
    std::optional<QString> nextCursor;
    std::optional<bool> isLoading;
    std::optional<bool> hasMore;
    std::exception_ptr error;
    std::optional<bool> loadedOnce;
    bool clearCursors = false;
    bool clearNextCursor = false;
};

struct CategorizedActionsState {
    // Sectioned mode.
    ActionList futureEvents;
    ActionList pastEvents;
    ActionList pendingActions;
    ActionList completedActions;
    std::optional<CategorizedCursors> nextCursors;
    // Flat mode.
    ActionList allItems;
    std::optional<QString> nextCursor;
    bool isLoading = false;
    bool hasMore = true;
    std::exception_ptr error;
    bool loadedOnce = false;

    qsizetype singleCategoryCount() const;
    bool isEmpty() const { return singleCategoryCount() == 0 && allItems.isEmpty(); }
    CategorizedActionsState copyWith(CategorizedActionsChanges changes) const;

    static CategorizedActionsState initial() { return {}; }
    // The initial state, loading.
    static CategorizedActionsState reset();

    bool operator==(const CategorizedActionsState& other) const = default;
};

class CategorizedActionsNotifier : public StateNotifier<CategorizedActionsState> {
public:
    explicit CategorizedActionsNotifier(std::shared_ptr<ActionsService> service);

    // Reloads from the first page; a flat list keeps its depth (at least as
    // many items as were shown, all of them when it was read to the end).
    // Completes when the load ended.
    QCoro::Task<void> refresh(bool keepItems = true);
    // The next page of the flat list; nothing in sectioned mode.
    QCoro::Task<void> loadMore();
    QCoro::Task<void> setFilter(ActionsFilter filter);
    const ActionsFilter& filter() const { return filter_; }

    void addItem(const ActionResponse& item);
    // True when the id is on a list, or being completed (then nothing changes).
    bool updateItem(const ActionResponse& item);
    void upsertItem(const ActionResponse& item);
    // upsertItem for each in turn, with one change of state.
    void upsertItems(const std::vector<ActionResponse>& items);
    void removeItem(const QString& id);
    void removeItems(const QStringList& ids);

    // While marked, live updates of the item are ignored.
    void markCompleting(const QString& id) { completing_.insert(id); }
    void clearCompleting(const QString& id) { completing_.remove(id); }
    bool isCompleting(const QString& id) const { return completing_.contains(id); }
    // Moves a to-do between the sections (flat mode: changes it in place).
    void completeItemOptimistically(const QString& id);
    void uncompleteItemOptimistically(const QString& id);

    quint64 generation() const { return generation_; }

private:
    // False when the answer went stale (or the notifier went) on the way.
    QCoro::Task<bool> loadFlat(quint64 generation);
    QCoro::Task<bool> loadSectioned(quint64 generation);
    void moveOptimistically(const QString& id, bool complete);
    ActionList filtered(const std::vector<ActionResponse>& items) const;

    std::shared_ptr<ActionsService> service_;
    ActionsFilter filter_;
    quint64 generation_ = 0;
    QSet<QString> completing_;
};

// One per signed-in session; it starts loading when it is created.
extern const StateNotifierProvider<CategorizedActionsNotifier> categorizedActionsProvider;

} // namespace velquin
