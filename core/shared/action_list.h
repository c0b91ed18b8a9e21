#pragma once

// The item lists of the actions states. A list copies in constant time and
// every list that holds an item shares it, so a state change copies
// pointers, never items; equal lists hold the same items. An item added at
// either end, or found by id, costs the same in a long list as in a short one.

#include "core/models/action_response.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velquin {

using SharedAction = std::shared_ptr<const ActionResponse>;

class ActionList {
    // The items of a run of lists made from one another: a list is a stretch
    // of places in it. Growing at a free end adds places no list holds yet,
    // so a list grows at its front or back without a copy. Places are kept in
    // chunks that stores made from one another share: a store writes only to
    // a chunk it holds alone, so a copy that replaces one entry copies one
    // chunk, not the list. Chunk k holds places [base + k * kChunk, base +
    // (k + 1) * kChunk), base a multiple of kChunk in every store.
    struct Store {
        static constexpr qsizetype kChunk = 64;
        struct Chunk {
            std::array<SharedAction, kChunk> entries;
        };
        std::deque<std::shared_ptr<Chunk>> chunks;
        qsizetype base = 0;
        qsizetype front = 0;
        qsizetype back = 0; // one past the last place
        // Chunks given up for a copy while this store's lists may still
        // refer to their entries.
        std::vector<std::shared_ptr<Chunk>> retired;
        // Places by id, once looked up; lists of other stores made from this
        // one share it, so an entry may name another list's place: a look-up
        // checks the place. Lists live on one thread.
        std::shared_ptr<QHash<QString, QVarLengthArray<qsizetype, 1>>> index;
        // Made by replacing entries of a list of the store numbered origin:
        // the indexes replaced in that list's stretch.
        quint64 number = 0;
        quint64 origin = 0;
        QVarLengthArray<qsizetype, 4> replaced;
        // The chunk that holds place p.
        size_t chunkIndex(qsizetype p) const { return static_cast<size_t>((p - base) / kChunk); }
        const Chunk* chunkAt(qsizetype p) const { return chunks[chunkIndex(p)].get(); }
        const SharedAction& at(qsizetype p) const {
            return chunkAt(p)->entries[static_cast<size_t>((p - base) % kChunk)];
        }
        qsizetype end() const { return back; }
        // The place p to write, in a chunk of this store's own.
        SharedAction& slot(qsizetype p);
    };

public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ActionResponse;
        using difference_type = qsizetype;
        using pointer = const ActionResponse*;
        using reference = const ActionResponse&;

        const_iterator() = default;
        const_iterator(const Store* store, qsizetype place) : store_(store), place_(place) {}
        reference operator*() const { return *store_->at(place_); }
        pointer operator->() const { return store_->at(place_).get(); }
        const_iterator& operator++() {
            ++place_;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(store_, place_++); }
        difference_type operator-(const const_iterator& other) const { return place_ - other.place_; }
        bool operator==(const const_iterator& other) const = default;

    private:
        const Store* store_ = nullptr;
        qsizetype place_ = 0;
    };

    ActionList() = default;
    explicit ActionList(QList<SharedAction> items);
    static ActionList of(std::vector<ActionResponse> items);
    static SharedAction share(ActionResponse item) {
        return std::make_shared<const ActionResponse>(std::move(item));
    }

    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    const ActionResponse& operator[](qsizetype i) const { return *itemAt(i); }
    const ActionResponse& first() const { return *itemAt(0); }
    const SharedAction& itemAt(qsizetype i) const { return store_->at(begin_ + i); }
    QList<SharedAction> items() const;
    const_iterator begin() const { return const_iterator(store_.get(), begin_); }
    const_iterator end() const { return const_iterator(store_.get(), begin_ + size_); }

    // -1 when no entry has the id.
    qsizetype indexOf(const QString& id) const;
    bool contains(const QString& id) const { return indexOf(id) >= 0; }
    // Where entries with the id stand, in order.
    QVarLengthArray<qsizetype, 1> indexesOf(const QString& id) const;
    QStringList ids() const;

    // Same length and the same item at every place.
    bool operator==(const ActionList& other) const;
    // The very list: made from it with no change (then also equal).
    bool isSameAs(const ActionList& other) const {
        return store_ == other.store_ && begin_ == other.begin_ && size_ == other.size_;
    }
    // The indexes at which this list holds other items than before, when it
    // was made from before by replacing entries alone; none when not known.
    std::optional<QVarLengthArray<qsizetype, 4>> replacedSince(const ActionList& before) const;
    // Whether the last entries are tail's, the same items in the same order.
    bool endsWith(const ActionList& tail) const;

    // The count entries from the index from, sharing this list's store.
    ActionList sliced(qsizetype from, qsizetype count) const {
        return count == 0 ? ActionList() : ActionList(store_, begin_ + from, count);
    }
    // The item first, or last, as a new list.
    ActionList withFirst(const SharedAction& item) const;
    ActionList withLast(const ActionList& more) const;
    // The entries at the indexes given the items.
    ActionList withReplaced(const QVarLengthArray<qsizetype, 1>& at, const SharedAction& item) const;
    ActionList withReplaced(const std::vector<std::pair<qsizetype, SharedAction>>& changes) const;

private:
    ActionList(std::shared_ptr<Store> store, qsizetype begin, qsizetype size)
        : store_(std::move(store)), begin_(begin), size_(size) {}
    // A store of this list's entries alone, at the same places, sharing the index.
    std::shared_ptr<Store> ownStore() const;
    void ensureIndex() const;

    std::shared_ptr<Store> store_;
    qsizetype begin_ = 0;
    qsizetype size_ = 0;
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
