#pragma once

#include "features/dashboard/actions_rows.h"

#include <QSet>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

namespace velquin {

// What the row builders of the actions page share.
namespace actions_rows_parts {

QString categoryKey(const QString& category);
bool isPastEvent(const ActionResponse& item, qint64 now, const QDateTime& at);
bool isDone(const ActionResponse& item, const QSet<QString>& completing);
std::vector<TimelineEntry> asEntries(std::vector<ActionResponse> items);
const ActionResponse& leadOf(const TimelineEntry& entry);
void closeCard(std::vector<ActionsRow>& rows, size_t cardStart);
ActionsRow gapRow(const QString& id, int height);
ActionsRow sectionRow(ActionsRow::Kind kind, const QString& id, const QString& key, qint64 count,
                      bool expanded);
void append(std::vector<ActionsRow>& rows, std::vector<ActionsRow> more);
// An action whose status alone changed: a tick, its undo, a failed tick's restore.
bool onlyStatusChanged(const ActionResponse& was, const ActionResponse& item);
// The ids held on one side only.
QSet<QString> differing(const QSet<QString>& a, const QSet<QString>& b);

// The rows that carry items of now differing from before where keepsRows
// allows, given the new versions, when every item of now still has the place
// recorded for it; none where anything else changed.
// timeStill: no time passed that could move an event to the past; an item
// whose mark (in marked) changed but that did not change itself is checked
// anyway.
// carrying, when given, names the rows that show an id, so the others are
// not looked at.
template <typename Place, typename PlaceOf, typename KeepsRows>
std::optional<std::vector<RowChange>>
changeInPlace(const ActionList& before, const ActionList& now, const std::vector<Place>& places,
              PlaceOf placeOf, KeepsRows keepsRows, const ShownRows& rows, bool timeStill,
              const QSet<QString>& marked, const RowsCarrying& carrying) {
    if (now.size() != before.size() || places.size() != static_cast<size_t>(now.size()))
        return std::nullopt;
    QHash<QString, const ActionResponse*> changed;
    const auto take = [&](qsizetype i) {
        const ActionResponse& item = now[i];
        if (now.itemAt(i).get() == before.itemAt(i).get())
            return true;
        if (!keepsRows(before[i], item))
            return false;
        if (const auto found = changed.constFind(item.id); found != changed.cend() && !(**found == item))
            return false;
        changed.insert(item.id, &item);
        return placeOf(item) == places[static_cast<size_t>(i)];
    };
    // A list made by replacing entries names them; any other is compared whole.
    if (const auto replaced = now.replacedSince(before)) {
        for (const qsizetype i : *replaced) {
            if (!take(i))
                return std::nullopt;
        }
    } else {
        for (qsizetype i = 0; i < now.size(); ++i) {
            if (!take(i))
                return std::nullopt;
        }
    }
    const bool othersStill = timeStill && std::all_of(marked.begin(), marked.end(), [&](const QString& id) {
                                 return changed.contains(id);
                             });
    for (qsizetype i = 0; i < now.size() && !othersStill; ++i) {
        if (placeOf(now[i]) != places[static_cast<size_t>(i)])
            return std::nullopt;
    }
    std::vector<RowChange> out;
    if (changed.isEmpty())
        return out;
    // Asked for every item and row: a few changes are compared in turn, which
    // costs less than hashing each id of a long list.
    std::vector<std::pair<QString, const ActionResponse*>> few;
    if (changed.size() <= 4) {
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            few.emplace_back(it.key(), it.value());
    }
    const auto versionOf = [&changed, &few](const QString& id) -> const ActionResponse* {
        if (few.empty())
            return changed.value(id, nullptr);
        for (const auto& [key, version] : few) {
            if (key == id)
                return version;
        }
        return nullptr;
    };
    // An entry left as it was under a changed id: its rows could be either.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        for (const qsizetype i : now.indexesOf(it.key())) {
            if (now.itemAt(i).get() == before.itemAt(i).get())
                return std::nullopt;
        }
    }
    // Ids of one length mostly differ in their last letter: most rows are
    // told apart without comparing the whole id.
    const auto rowVersion = [&](const QString& id) -> const ActionResponse* {
        if (!few.empty()) {
            const bool maybe = std::any_of(few.begin(), few.end(), [&id](const auto& entry) {
                return entry.first.size() == id.size() && (id.isEmpty() || entry.first.back() == id.back());
            });
            if (!maybe)
                return nullptr;
        }
        return versionOf(id);
    };
    // False where a changed id stands in a series.
    const auto look = [&](size_t r) {
        const ActionsRow& row = rows[r];
        if (row.group) {
            for (const ActionResponse& instance : row.group->instances) {
                if (rowVersion(instance.id))
                    return false;
            }
        }
        if (!row.item)
            return true;
        if (const ActionResponse* version = rowVersion(row.item->id)) {
            RowChange change{r, row};
            change.value.item = *version;
            out.push_back(std::move(change));
        }
        return true;
    };
    std::optional<std::vector<size_t>> named;
    if (carrying) {
        named.emplace();
        for (auto it = changed.cbegin(); it != changed.cend() && named; ++it) {
            if (const std::optional<std::vector<int>> at = carrying(it.key())) {
                for (const int r : *at) {
                    if (r >= 0 && static_cast<size_t>(r) < rows.size())
                        named->push_back(static_cast<size_t>(r));
                }
            } else {
                named.reset();
            }
        }
    }
    if (named) {
        std::sort(named->begin(), named->end());
        named->erase(std::unique(named->begin(), named->end()), named->end());
        for (const size_t r : *named) {
            if (!look(r))
                return std::nullopt;
        }
        return out;
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!look(r))
            return std::nullopt;
    }
    return out;
}

} // namespace actions_rows_parts

} // namespace velquin
