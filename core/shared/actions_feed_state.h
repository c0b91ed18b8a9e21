#pragma once

// The chronological feed of every activity item, paged by cursor: the list
// other features update after they change an item, and the second consumer
// of the event stream's live changes.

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

// What a copy replaces; a field left out keeps its value, except error.
struct ActionsFeedChanges {
    std::optional<ActionList> items;
    std::optional<QString> nextCursor;
    std::optional<bool> isLoading;
    std::optional<bool> hasMore;
    std::exception_ptr error;
    std::optional<bool> loadedOnce;
    std::optional<bool> isRefreshing;
    bool clearNextCursor = false;
};

struct ActionsFeedState {
    ActionList items;
    std::optional<QString> nextCursor;
    bool isLoading = false;
    bool hasMore = true;
    std::exception_ptr error;
    bool loadedOnce = false;
    // A refresh runs while earlier items stay on screen.
    bool isRefreshing = false;

    ActionsFeedState copyWith(ActionsFeedChanges changes) const;
    static ActionsFeedState initial() { return {}; }
    static ActionsFeedState reset();
    bool operator==(const ActionsFeedState& other) const = default;
};

class ActionsFeedNotifier : public StateNotifier<ActionsFeedState> {
public:
    explicit ActionsFeedNotifier(std::shared_ptr<ActionsService> service);

    // Reloads from the first page, keeping at least as many items as were
    // shown (all of them when the feed was read to its end).
    QCoro::Task<void> refresh(bool keepItems = true);
    QCoro::Task<void> loadMore();
    QCoro::Task<void> setFilter(ActionsFilter filter);
    const ActionsFilter& filter() const { return filter_; }

    void addItem(const ActionResponse& item);
    bool updateItem(const ActionResponse& item);
    void upsertItem(const ActionResponse& item);
    // upsertItem for each in turn, with one change of state.
    void upsertItems(const std::vector<ActionResponse>& items);
    void removeItem(const QString& id);
    void removeItems(const QStringList& ids);
    // Every entry with the id takes the status (an optimistic change or its undo).
    void toggleItemStatus(const QString& id, const QString& status);

    void markCompleting(const QString& id) { completing_.insert(id); }
    void clearCompleting(const QString& id) { completing_.remove(id); }
    bool isCompleting(const QString& id) const { return completing_.contains(id); }

    quint64 generation() const { return generation_; }

private:
    QCoro::Task<void> loadPage(quint64 generation, bool cover, std::optional<QString> cursor);

    std::shared_ptr<ActionsService> service_;
    ActionsFilter filter_;
    quint64 generation_ = 0;
    QSet<QString> completing_;
};

// One per signed-in session; it starts loading when it is created.
extern const StateNotifierProvider<ActionsFeedNotifier> actionsFeedProvider;
// The filter the actions screen chose; it hands each new one to both states.
extern const StateProvider<ActionsFilter> actionsFilterProvider;

} // namespace velquin
