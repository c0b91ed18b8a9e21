#include "core/shared/action_list.h"

#include "core/logging/dev_log.h"

namespace velquin {

ActionList ActionList::of(std::vector<ActionResponse> items) {
    QList<SharedAction> shared;
    shared.reserve(static_cast<qsizetype>(items.size()));
    for (ActionResponse& item : items) {
        shared.append(share(std::move(item)));
    }
    return ActionList(std::move(shared));
}

qsizetype ActionList::indexOf(const QString& id) const {
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (items_[i]->id == id) {
            return i;
        }
    }
    return -1;
}

QStringList ActionList::ids() const {
    QStringList ids;
    ids.reserve(items_.size());
    for (const SharedAction& item : items_) {
        ids.append(item->id);
    }
    return ids;
}

bool ActionList::operator==(const ActionList& other) const {
    if (items_.size() != other.items_.size()) {
        return false;
    }
    if (items_.constData() == other.items_.constData()) {
        return true;
    }
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (items_[i] != other.items_[i]) {
            return false;
        }
    }
    return true;
}

namespace action_lists {

ActionList replaced(const ActionList& list, const SharedAction& item, bool* found) {
    QList<SharedAction> items;
    bool any = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == item->id) {
            if (!any) {
                items = list.items();
                any = true;
            }
            items[i] = item;
        }
    }
    if (found) {
        *found = any;
    }
    return any ? ActionList(std::move(items)) : list;
}

ActionList without(const ActionList& list, const QSet<QString>& ids) {
    QList<SharedAction> kept;
    kept.reserve(list.size());
    for (const SharedAction& entry : list.items()) {
        if (!ids.contains(entry->id)) {
            kept.append(entry);
        }
    }
    return kept.size() == list.size() ? list : ActionList(std::move(kept));
}

ActionList without(const ActionList& list, const QString& id) {
    return without(list, QSet<QString>{id});
}

ActionList prepended(const ActionList& list, const SharedAction& item) {
    QList<SharedAction> items;
    items.reserve(list.size() + 1);
    items.append(item);
    for (const SharedAction& entry : list.items()) {
        if (entry->id != item->id) {
            items.append(entry);
        }
    }
    return ActionList(std::move(items));
}

ActionList appended(const ActionList& list, const ActionList& more) {
    if (more.isEmpty()) {
        return list;
    }
    QList<SharedAction> items = list.items();
    items.append(more.items());
    return ActionList(std::move(items));
}

void Batch::index() {
    if (indexed_) {
        return;
    }
    indexed_ = true;
    items_.assign(list_.items().begin(), list_.items().end());
    places_.reserve(static_cast<qsizetype>(items_.size()));
    for (qsizetype i = 0; i < static_cast<qsizetype>(items_.size()); ++i) {
        places_[items_[static_cast<size_t>(i)]->id].append({0, i});
    }
}

std::vector<SharedAction>& Batch::side(int s) {
    return s == 0 ? items_ : s == 1 ? front_ : back_;
}

bool Batch::replace(const SharedAction& item, bool everyEntry) {
    index();
    const auto found = places_.constFind(item->id);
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
        side(place.side)[static_cast<size_t>(place.at)] = nullptr;
    }
    found->clear();
}

void Batch::prepend(const SharedAction& item) {
    index();
    dropId(item->id);
    places_[item->id].append({1, static_cast<qsizetype>(front_.size())});
    front_.push_back(item);
    changed_ = true;
}

void Batch::append(const SharedAction& item) {
    index();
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
