#pragma once

// The item lists of the actions states. A list copies in constant time and
// every list that holds an item shares it, so a state change copies
// pointers, never items; equal lists hold the same items.

#include "core/models/action_response.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <memory>
#include <vector>

namespace velquin {

using SharedAction = std::shared_ptr<const ActionResponse>;

class ActionList {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ActionResponse;
        using difference_type = qsizetype;
        using pointer = const ActionResponse*;
        using reference = const ActionResponse&;

        const_iterator() = default;
        explicit const_iterator(QList<SharedAction>::const_iterator it) : it_(it) {}
        reference operator*() const { return **it_; }
        pointer operator->() const { return it_->get(); }
        const_iterator& operator++() {
            ++it_;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(it_++); }
        difference_type operator-(const const_iterator& other) const { return it_ - other.it_; }
        bool operator==(const const_iterator& other) const = default;

    private:
        QList<SharedAction>::const_iterator it_;
    };

    ActionList() = default;
    explicit ActionList(QList<SharedAction> items) : items_(std::move(items)) {}
    static ActionList of(std::vector<ActionResponse> items);
    static SharedAction share(ActionResponse item) {
        return std::make_shared<const ActionResponse>(std::move(item));
    }

    qsizetype size() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }
    const ActionResponse& operator[](qsizetype i) const { return *items_[i]; }
    const ActionResponse& first() const { return *items_.first(); }
    const SharedAction& itemAt(qsizetype i) const { return items_[i]; }
    const QList<SharedAction>& items() const { return items_; }
    const_iterator begin() const { return const_iterator(items_.cbegin()); }
    const_iterator end() const { return const_iterator(items_.cend()); }

    // -1 when no entry has the id.
    qsizetype indexOf(const QString& id) const;
    bool contains(const QString& id) const { return indexOf(id) >= 0; }
    QStringList ids() const;

    // Same length and the same item at every place.
    bool operator==(const ActionList& other) const;

private:
    QList<SharedAction> items_;
};

namespace action_lists {
// Every entry with the item's id replaced by it; found tells whether any was.
ActionList replaced(const ActionList& list, const SharedAction& item, bool* found = nullptr);
// The list without any entry whose id is in ids.
ActionList without(const ActionList& list, const QSet<QString>& ids);
ActionList without(const ActionList& list, const QString& id);
// The item first, every older entry with its id removed.
ActionList prepended(const ActionList& list, const SharedAction& item);
ActionList appended(const ActionList& list, const ActionList& more);

// A run of replaced, prepended and appended on one list (a live sync of
// hundreds of items), indexed once by id and copied once at the end, with
// the result the same run of single calls gives.
class Batch {
public:
    explicit Batch(ActionList list) : list_(std::move(list)) {}
    // Every entry with the item's id, earlier additions included, or only
    // the first one in the list's order; false when none has it.
    bool replace(const SharedAction& item, bool everyEntry = true);
    // The item first (before the earlier prepends) or last, every other
    // entry with its id removed.
    void prepend(const SharedAction& item);
    void append(const SharedAction& item);
    bool changed() const { return changed_; }
    ActionList result() const;

private:
    struct Place {
        int side; // 0 the list, 1 the prepends, 2 the appends
        qsizetype at;
    };
    std::vector<SharedAction>& side(int s);
    void index();
    void dropId(const QString& id);

    ActionList list_;
    std::vector<SharedAction> items_;
    std::vector<SharedAction> front_;
    std::vector<SharedAction> back_;
    QHash<QString, QVarLengthArray<Place, 1>> places_;
    bool indexed_ = false;
    bool changed_ = false;
};

// The one log line of a live sync into a notifier's lists.
void logItemsSynced(const QString& tag, int updated, int added);
} // namespace action_lists

} // namespace velquin
