#include "core/shared/action_list.h"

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

} // namespace action_lists

} // namespace velquin
