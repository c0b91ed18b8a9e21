/*
 * Implements lists of shared actions that look immutable but share storage. An ActionList is a
 * stretch, a start place and a size, over a Store of fixed-size chunks, and several lists can look
 * at one store. Adding at a free end of the store writes in place; other changes take a new store
 * that shares the old chunks and copies one only when it is written. An id index is built on first
 * use and may name more places than a list has, so lookups check every hit. Batch gathers many
 * changes and builds one new list at the end.
 */
#include "core/shared/action_list.h"

#include "core/logging/dev_log.h"

#include <algorithm>
#include <atomic>

namespace velquin {

namespace {

quint64 nextStoreNumber() {
    // The first number given out is 1, which leaves 0 to mean that a store came from no other. The
    // counter is atomic, so stores made on different threads still get different numbers.
    static std::atomic<quint64> last{0};
    return ++last;
}

// The chunk boundary at or below p.
qsizetype chunkFloor(qsizetype p, qsizetype chunk) {
    // Integer division rounds towards zero, so places below zero need their own formula to round
    // down. With chunks of 4, place 5 gives 4, place -1 gives -4, -4 stays -4 and -5 gives -8.
    return p >= 0 ? p / chunk * chunk : -((-p + chunk - 1) / chunk) * chunk;
}

} // namespace

// Gives a writable entry for place p and adds chunks at either end until p is covered. Places keep
// their numbers for good, so growing never moves what other lists point at. It leaves front and
// back alone; callers set those.
SharedAction& ActionList::Store::slot(qsizetype p) {
    if (chunks.empty()) {
        base = chunkFloor(p, kChunk);
        chunks.push_back(std::make_shared<Chunk>());
    }
    // Each new chunk in front lowers base by a whole chunk, so base stays a multiple of kChunk and
    // chunk borders match between stores.
    while (p < base) {
        chunks.push_front(std::make_shared<Chunk>());
        base -= kChunk;
    }
    while (p >= base + kChunk * static_cast<qsizetype>(chunks.size())) {
        chunks.push_back(std::make_shared<Chunk>());
    }
    std::shared_ptr<Chunk>& chunk = chunks[chunkIndex(p)];
    // Another store uses this chunk too, so it is copied before the write. The old one is kept in
    // retired, because references into it handed out through this store must stay valid even if
    // the other store goes away.
    if (chunk.use_count() > 1) {
        retired.push_back(chunk);
        chunk = std::make_shared<Chunk>(*chunk);
    }
    return chunk->entries[static_cast<size_t>((p - base) % kChunk)];
}

ActionList::ActionList(QList<SharedAction> items) {
    // An empty list has no store, so the methods test size_ or store_ before they follow the
    // pointer.
    if (items.isEmpty()) {
        return;
    }
    store_ = std::make_shared<Store>();
    store_->number = nextStoreNumber();
    for (qsizetype i = 0; i < items.size(); ++i) {
        store_->slot(i) = items[i];
    }
    store_->back = items.size();
    size_ = items.size();
}

ActionList ActionList::of(std::vector<ActionResponse> items) {
    QList<SharedAction> shared;
    shared.reserve(static_cast<qsizetype>(items.size()));
    for (ActionResponse& item : items) {
        shared.append(share(std::move(item)));
    }
    return ActionList(std::move(shared));
}

QList<SharedAction> ActionList::items() const {
    QList<SharedAction> out;
    out.reserve(size_);
    for (qsizetype i = 0; i < size_; ++i) {
        out.append(itemAt(i));
    }
    return out;
}

void ActionList::ensureIndex() const {
    // The index covers the whole store and not only this stretch, because every list on the store
    // uses the same one.
    if (!store_ || store_->index) {
        return;
    }
    auto index = std::make_shared<QHash<QString, QVarLengthArray<qsizetype, 1>>>();
    index->reserve(store_->back - store_->front);
    for (qsizetype p = store_->front; p < store_->end(); ++p) {
        (*index)[store_->at(p)->id].append(p);
    }
    store_->index = std::move(index);
}

QVarLengthArray<qsizetype, 1> ActionList::indexesOf(const QString& id) const {
    QVarLengthArray<qsizetype, 1> out;
    if (size_ == 0) {
        return out;
    }
    ensureIndex();
    const auto found = store_->index->constFind(id);
    if (found == store_->index->cend()) {
        return out;
    }
    for (const qsizetype p : *found) {
        // The index can name places outside this stretch, and places where this store holds
        // another id, since stores share it. The bounds are tested first, so at() is only asked
        // for places the list has. The result counts from the start of the list: with begin_ at
        // -1, place 0 is position 1.
        if (p >= begin_ && p < begin_ + size_ && store_->at(p)->id == id) {
            out.append(p - begin_);
        }
    }
    // Two lists may have added the id at the same place.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

qsizetype ActionList::indexOf(const QString& id) const {
    const QVarLengthArray<qsizetype, 1> at = indexesOf(id);
    return at.isEmpty() ? -1 : at.front();
}

QStringList ActionList::ids() const {
    QStringList ids;
    ids.reserve(size_);
    for (const ActionResponse& item : *this) {
        ids.append(item.id);
    }
    return ids;
}

bool ActionList::operator==(const ActionList& other) const {
    if (size_ != other.size_) {
        return false;
    }
    if (size_ == 0 || (store_ == other.store_ && begin_ == other.begin_)) {
        return true;
    }
    // Places numbered alike fall in chunks alike: a shared chunk holds equal entries.
    const bool aligned = begin_ == other.begin_;
    constexpr qsizetype chunk = Store::kChunk;
    for (qsizetype i = 0; i < size_;) {
        const qsizetype p = begin_ + i;
        // A whole chunk can be skipped only when it starts here, ends within both lists and is the
        // same object in both stores. The partly covered chunks at the ends are compared entry by
        // entry.
        if (aligned && (p - store_->base) % chunk == 0 && i + chunk <= size_ &&
            store_->chunkAt(p) == other.store_->chunkAt(p)) {
            i += chunk;
            continue;
        }
        if (itemAt(i) != other.itemAt(i)) {
            return false;
        }
        ++i;
    }
    return true;
}

// An empty answer means nothing changed, a filled one names the replaced positions, and nullopt
// means that it cannot tell and the caller has to compare. Only one step back is known, since a
// store remembers just the store it was copied from.
std::optional<QVarLengthArray<qsizetype, 4>> ActionList::replacedSince(const ActionList& before) const {
    if (isSameAs(before)) {
        return QVarLengthArray<qsizetype, 4>();
    }
    // The stretch the replacing copy was made of: places keep their numbers.
    if (store_ && before.store_ && store_->origin == before.store_->number && begin_ == before.begin_ &&
        size_ == before.size_ && begin_ == store_->front) {
        return store_->replaced;
    }
    return std::nullopt;
}

bool ActionList::endsWith(const ActionList& tail) const {
    if (tail.size_ > size_) {
        return false;
    }
    // Two stretches that end at the same place of one store share their tail, so no entry needs a
    // look.
    if (tail.size_ == 0 || (store_ == tail.store_ && begin_ + size_ == tail.begin_ + tail.size_)) {
        return true;
    }
    const qsizetype from = size_ - tail.size_;
    for (qsizetype i = 0; i < tail.size_; ++i) {
        if (itemAt(from + i) != tail.itemAt(i)) {
            return false;
        }
    }
    return true;
}

// Makes a store for this stretch alone under the same place numbers, so begin_ stays valid in it.
// With chunks of 4, a list of 6 from place 5 takes the chunks that start at 4 and 8.
std::shared_ptr<ActionList::Store> ActionList::ownStore() const {
    auto store = std::make_shared<Store>();
    store->number = nextStoreNumber();
    if (store_ && size_ > 0) {
        // The chunks are shared, not copied: they are copied when written.
        store->base = chunkFloor(begin_, Store::kChunk);
        for (qsizetype p = store->base; p < begin_ + size_; p += Store::kChunk) {
            store->chunks.push_back(store_->chunks[store_->chunkIndex(p)]);
        }
    }
    if (store_) {
        // Both stores now add to the same index, so it can hold places that are true for only one
        // of them. indexesOf sorts those out by checking the id at each place.
        store->index = store_->index;
    }
    store->front = begin_;
    store->back = begin_ + size_;
    return store;
}

ActionList ActionList::withFirst(const SharedAction& item) const {
    // The place before this list is free while nothing took it.
    std::shared_ptr<Store> store = store_ && begin_ == store_->front ? store_ : ownStore();
    // The place lies before every list on this store, so writing it changes none of them. front
    // moves only afterwards, which marks the place as taken: a second withFirst on the same
    // original list then gets its own store.
    store->slot(store->front - 1) = item;
    --store->front;
    if (store->index) {
        (*store->index)[item->id].append(store->front);
    }
    return ActionList(std::move(store), begin_ - 1, size_ + 1);
}

ActionList ActionList::withLast(const ActionList& more) const {
    if (more.isEmpty()) {
        return *this;
    }
    // Copied out before the first write, because more may live in the very store that slot() is
    // about to change.
    const QList<SharedAction> added = more.items();
    std::shared_ptr<Store> store = store_ && begin_ + size_ == store_->end() ? store_ : ownStore();
    for (const SharedAction& item : added) {
        store->slot(store->back) = item;
        ++store->back;
        if (store->index) {
            (*store->index)[item->id].append(store->end() - 1);
        }
    }
    return ActionList(std::move(store), begin_, size_ + added.size());
}

// The new items keep the ids of the entries they replace, so the index holds.
ActionList ActionList::withReplaced(const QVarLengthArray<qsizetype, 1>& at, const SharedAction& item) const {
    // Always a new store, even when no one else uses the old one, so the list this is called on
    // keeps its entries.
    std::shared_ptr<Store> store = ownStore();
    for (const qsizetype i : at) {
        store->slot(begin_ + i) = item;
    }
    // No list holds the new store yet: nothing refers to the chunks it gave up.
    store->retired.clear();
    // Together with replaced this lets replacedSince name the changes without comparing. Zero
    // matches no store.
    store->origin = store_ ? store_->number : 0;
    store->replaced.append(at.constData(), at.size());
    return ActionList(std::move(store), begin_, size_);
}

// Each item must have the id of the entry it replaces. The shared index is not updated, so an item
// with a new id would not be found by it.
ActionList ActionList::withReplaced(const std::vector<std::pair<qsizetype, SharedAction>>& changes) const {
    std::shared_ptr<Store> store = ownStore();
    for (const auto& [i, item] : changes) {
        store->slot(begin_ + i) = item;
        store->replaced.append(i);
    }
    store->retired.clear();
    store->origin = store_ ? store_->number : 0;
    return ActionList(std::move(store), begin_, size_);
}

namespace action_lists {

// Replaces every entry with the item's id. Without one the same list comes back, which keeps later
// comparisons cheap.
ActionList replaced(const ActionList& list, const SharedAction& item, bool* found) {
    const QVarLengthArray<qsizetype, 1> at = list.indexesOf(item->id);
    if (found) {
        *found = !at.isEmpty();
    }
    return at.isEmpty() ? list : list.withReplaced(at, item);
}

ActionList without(const ActionList& list, const QSet<QString>& ids) {
    std::vector<qsizetype> gone;
    for (const QString& id : ids) {
        for (const qsizetype i : list.indexesOf(id)) {
            gone.push_back(i);
        }
    }
    if (gone.empty()) {
        return list;
    }
    // Each position has one id and ids has no repeats, so no position appears twice. The end
    // checks below depend on that and on the order.
    std::sort(gone.begin(), gone.end());
    // Entries gone from either end leave a shorter stretch of the same store.
    const auto count = static_cast<qsizetype>(gone.size());
    // Distinct sorted positions whose last is count - 1 must be exactly 0 to count - 1: {0, 1} has
    // count 2 and ends in 1. Removing everything ends up here as well, with a length of zero.
    if (gone.back() == count - 1) {
        return list.sliced(count, list.size() - count);
    }
    // The same test at the other end: of 5 entries, {3, 4} starts at 5 - 2.
    if (gone.front() == list.size() - count) {
        return list.sliced(0, list.size() - count);
    }
    QList<SharedAction> kept;
    kept.reserve(list.size() - static_cast<qsizetype>(gone.size()));
    auto next = gone.begin();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (next != gone.end() && *next == i) {
            ++next;
        } else {
            kept.append(list.itemAt(i));
        }
    }
    return ActionList(std::move(kept));
}

ActionList without(const ActionList& list, const QString& id) {
    return without(list, QSet<QString>{id});
}

ActionList prepended(const ActionList& list, const SharedAction& item) {
    // An item whose id is already in the list moves to the front, and all its old entries go: b
    // before [a, b, c] gives [b, a, c]. That needs a rebuilt list.
    if (!list.contains(item->id)) {
        return list.withFirst(item);
    }
    QList<SharedAction> items;
    items.reserve(list.size() + 1);
    items.append(item);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id != item->id) {
            items.append(list.itemAt(i));
        }
    }
    return ActionList(std::move(items));
}

ActionList appended(const ActionList& list, const ActionList& more) {
    return list.withLast(more);
}

void Batch::index() {
    // Runs at the first change only, so a batch that changes nothing never copies the list.
    if (indexed_) {
        return;
    }
    indexed_ = true;
    items_.reserve(static_cast<size_t>(list_.size()));
    for (qsizetype i = 0; i < list_.size(); ++i) {
        items_.push_back(list_.itemAt(i));
    }
    places_.reserve(static_cast<qsizetype>(items_.size()));
    for (qsizetype i = 0; i < static_cast<qsizetype>(items_.size()); ++i) {
        places_[items_[static_cast<size_t>(i)]->id].append({0, i});
    }
}

// Side 0 holds the entries of the original list, 1 the prepended items in call order, 2 the
// appended ones.
std::vector<SharedAction>& Batch::side(int s) {
    return s == 0 ? items_ : s == 1 ? front_ : back_;
}

bool Batch::replace(const SharedAction& item, bool everyEntry) {
    index();
    const auto found = places_.constFind(item->id);
    // dropId leaves an id behind with no places, so an empty entry counts as not found too.
    if (found == places_.cend() || found->isEmpty()) {
        return false;
    }
    if (everyEntry) {
        for (const Place& place : *found) {
            side(place.side)[static_cast<size_t>(place.at)] = item;
        }
    } else {
        // The first in reading order: prepends, then the list, then appends.
        const Place* first = nullptr;
        for (const Place& place : *found) {
            const auto rank = [](const Place& p) {
                // front_ is read backwards, so within it the later position comes first; the
                // negated position gives that order.
                return std::pair<int, qsizetype>(p.side == 1   ? 0
                                                 : p.side == 0 ? 1
                                                               : 2,
                                                 p.side == 1 ? -p.at : p.at);
            };
            if (!first || rank(place) < rank(*first)) {
                first = &place;
            }
        }
        side(first->side)[static_cast<size_t>(first->at)] = item;
    }
    changed_ = true;
    return true;
}

void Batch::dropId(const QString& id) {
    const auto found = places_.find(id);
    if (found == places_.end()) {
        return;
    }
    for (const Place& place : *found) {
        // The slot is set to null and not erased, because erasing would shift the positions stored
        // in places_ for all later entries.
        side(place.side)[static_cast<size_t>(place.at)] = nullptr;
    }
    found->clear();
}

void Batch::prepend(const SharedAction& item) {
    index();
    // Drops the old entries before the new place is recorded; the other way round it would remove
    // the new item as well.
    dropId(item->id);
    places_[item->id].append({1, static_cast<qsizetype>(front_.size())});
    front_.push_back(item);
    changed_ = true;
}

void Batch::append(const SharedAction& item) {
    index();
    // Unlike prepend, this keeps entries that already have the id, so the result can hold the id
    // more than once.
    places_[item->id].append({2, static_cast<qsizetype>(back_.size())});
    back_.push_back(item);
    changed_ = true;
}

ActionList Batch::result() const {
    if (!changed_) {
        return list_;
    }
    QList<SharedAction> out;
    out.reserve(static_cast<qsizetype>(front_.size() + items_.size() + back_.size()));
    // For the list [a, b], prepending b and then c and appending d leaves front_ as [b, c] and
    // items_ as [a, null]. Read backwards, then onwards without the nulls, that gives [c, b, a,
    // d].
    for (auto it = front_.rbegin(); it != front_.rend(); ++it) {
        if (*it) {
            out.append(*it);
        }
    }
    for (const auto* part : {&items_, &back_}) {
        for (const SharedAction& entry : *part) {
            if (entry) {
                out.append(entry);
            }
        }
    }
    return ActionList(std::move(out));
}

void logItemsSynced(const QString& tag, int updated, int added) {
    devLog(QStringLiteral("Synced items"), tag,
           {.payload = {{QStringLiteral("updated"), QString::number(updated)},
                        {QStringLiteral("added"), QString::number(added)}}});
}

} // namespace action_lists

} // namespace velquin
