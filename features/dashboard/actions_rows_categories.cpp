// The actions page's rows by category: the groups, their order and the rows of each, and the basis that lets
// a change apply in place.

#include "features/dashboard/actions_rows.h"

#include "core/shared/categorized_actions_state.h"
#include "features/dashboard/action_display.h"
#include "features/dashboard/actions_rows_parts.h"
#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace velquin {

using namespace actions_rows_parts;

// Groups stand in the order their category first appears, and each keeps the list's order inside.
// The hash holds positions in out, not pointers, because out moves its elements when it grows. For
// work, Admin, work the result is work with two items, then Admin with one.
std::vector<std::pair<QString, std::vector<ActionResponse>>> groupItemsByCategory(const ActionList& items) {
    std::vector<std::pair<QString, std::vector<ActionResponse>>> out;
    QHash<QString, size_t> at;
    for (const ActionResponse& item : items) {
        const QString key = categoryKey(item.category);
        auto found = at.constFind(key);
        if (found == at.constEnd()) {
            at.insert(key, out.size());
            out.push_back({key, {item}});
        } else {
            out[*found].second.push_back(item);
        }
    }
    return out;
}

QStringList sortedCategories(const ActionList& items) {
    QStringList names;
    QSet<QString> seen;
    for (const ActionResponse& item : items) {
        const QString key = categoryKey(item.category);
        if (!seen.contains(key)) {
            seen.insert(key);
            names.push_back(key);
        }
    }
    // The sort must be stable: work and Work compare equal here and keep the order in which they
    // were first seen, as in the flat form of categorizedRows.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return names;
}

// The builder, the basis and the change check all ask this one function, so they agree on which
// form is shown. A sectioned filter still gets the flat form while the single-category count is 0.
bool showsFlatCategories(const CategorizedActionsState& state, const ActionsFilter& filter) {
    return !filter.isSectioned() || state.singleCategoryCount() == 0;
}

// The flat form puts one header per category over allItems, followed by its open, past and
// completed rows. The sectioned form shows the state's four lists under common headings. A null
// state gives no rows.
std::vector<ActionsRow> categorizedRows(const CategoriesInput& input) {
    std::vector<ActionsRow> rows;
    if (!input.state)
        return rows;
    const CategorizedActionsState& s = *input.state;
    const qint64 now = nowSeconds(input.now);
    const QSet<QString>& completing = input.completingIds;
    const ExpansionState& expansion = input.expansion;

    if (showsFlatCategories(s, input.filter)) {
        // The items by category as pointers into the list: only those that
        // become rows are copied (a collapsed section only counts its items).
        std::vector<std::pair<QString, std::vector<const ActionResponse*>>> groups;
        QHash<QString, size_t> at;
        // The loop variable has to stay a reference: its address goes into the groups and is read
        // again after the loop, so it must point into the state's list.
        for (const ActionResponse& item : s.allItems) {
            QString key = categoryKey(item.category);
            auto found = at.constFind(key);
            if (found == at.constEnd()) {
                at.insert(key, groups.size());
                groups.push_back({std::move(key), {&item}});
            } else {
                groups[*found].second.push_back(&item);
            }
        }
        std::vector<size_t> order(groups.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&groups](size_t a, size_t b) {
            return groups[a].first.toLower() < groups[b].first.toLower();
        });
        const auto copies = [](const std::vector<const ActionResponse*>& items) {
            std::vector<ActionResponse> out;
            out.reserve(items.size());
            for (const ActionResponse* item : items)
                out.push_back(*item);
            return out;
        };
        for (size_t index : order) {
            const QString& category = groups[index].first;
            std::vector<const ActionResponse*> upcoming, past, pending, completed;
            // These tests must match categoryPlace below, which the recorded places are made with.
            // An item that is neither event nor action, such as a job, lands in none of the lists.
            for (const ActionResponse* item : groups[index].second) {
                if (item->isEvent()) {
                    (isPastEvent(*item, now, input.now) ? past : upcoming).push_back(item);
                } else if (item->isAction()) {
                    (isDone(*item, completing) ? completed : pending).push_back(item);
                }
            }
            // A category holding nothing but jobs ends here and gets no header.
            if (upcoming.empty() && past.empty() && pending.empty() && completed.empty())
                continue;
            ActionsRow header;
            header.kind = ActionsRow::Kind::categoryHeader;
            header.id = QStringLiteral("header_") + category;
            header.key = category;
            rows.push_back(std::move(header));
            // Only the upcoming events pass through the series grouper; the pending actions are
            // appended as plain entries, so they enter the card after the events whatever their
            // position in the list.
            std::vector<TimelineEntry> open = RecurringGrouper::createMixedTimeline(copies(upcoming));
            open.reserve(open.size() + pending.size());
            for (const ActionResponse* item : pending)
                open.emplace_back(std::in_place_type<ActionResponse>, *item);
            if (!open.empty())
                append(rows, groupedCardRows(std::move(open), QStringLiteral("open_") + category,
                                             std::nullopt, false, true, expansion));
            if (!past.empty()) {
                // One string serves as row id, as key in the expansion set and as prefix of the
                // rows inside. With past_Admin in the set, Admin's past events open while
                // completed_Admin stays shut.
                const QString key = QStringLiteral("past_") + category;
                const bool expanded = expansion.expandedCategorySections.contains(key);
                rows.push_back(sectionRow(ActionsRow::Kind::pastSection, key, key,
                                          static_cast<qint64>(past.size()), expanded));
                if (expanded)
                    append(rows, groupedCardRows(asEntries(copies(past)), key, std::nullopt, false, true,
                                                 expansion));
                rows.push_back(gapRow(key, 8));
            }
            if (!completed.empty()) {
                const QString key = QStringLiteral("completed_") + category;
                const bool expanded = expansion.expandedCategorySections.contains(key);
                rows.push_back(sectionRow(ActionsRow::Kind::completedSection, key, key,
                                          static_cast<qint64>(completed.size()), expanded));
                if (expanded)
                    append(rows, groupedCardRows(asEntries(copies(completed)), key, std::nullopt, false, true,
                                                 expansion));
                rows.push_back(gapRow(key, 8));
            }
        }
        return rows;
    }

    // A category or contact fixed by the filter would read the same on each row, so the rows leave
    // it out.
    const bool showCategory = !input.filter.category;
    const bool showContact = !input.filter.actor;
    auto heading = [&rows](const QString& key) {
        ActionsRow row;
        row.kind = ActionsRow::Kind::heading;
        row.id = QStringLiteral("section_") + key;
        row.key = key;
        rows.push_back(std::move(row));
    };
    std::vector<ActionResponse> future(s.futureEvents.begin(), s.futureEvents.end());
    if (!future.empty()) {
        heading(QStringLiteral("upcoming"));
        append(rows,
               groupedCardRows(RecurringGrouper::createMixedTimeline(future), QStringLiteral("upcoming"),
                               std::nullopt, showCategory, showContact, expansion));
    }
    std::vector<ActionResponse> todo(s.pendingActions.begin(), s.pendingActions.end());
    std::vector<ActionResponse> done;
    // A completed action whose id is still held goes after the pending ones and out of the
    // completed count: with c1 and c2 completed and c2 held, c2 ends the to-do list and the count
    // is 1.
    for (const ActionResponse& item : s.completedActions)
        (completing.contains(item.id) ? todo : done).push_back(item);
    if (!todo.empty()) {
        heading(QStringLiteral("todo"));
        append(rows, groupedCardRows(asEntries(std::move(todo)), QStringLiteral("todo"), std::nullopt,
                                     showCategory, showContact, expansion));
    }
    // Event times are not compared with the clock in this form; the split into future and past is
    // the state's own.
    if (!s.pastEvents.isEmpty()) {
        rows.push_back(gapRow(QStringLiteral("past"), 16));
        rows.push_back(sectionRow(ActionsRow::Kind::pastSection, QStringLiteral("section_past"), {},
                                  s.pastEvents.size(), expansion.pastEventsExpanded));
        if (expansion.pastEventsExpanded)
            append(rows, groupedCardRows(asEntries({s.pastEvents.begin(), s.pastEvents.end()}),
                                         QStringLiteral("past"), std::nullopt, showCategory, showContact,
                                         expansion));
    }
    if (!done.empty()) {
        rows.push_back(gapRow(QStringLiteral("completed"), 16));
        rows.push_back(sectionRow(ActionsRow::Kind::completedSection, QStringLiteral("section_completed"), {},
                                  static_cast<qint64>(done.size()), expansion.completedActionsExpanded));
        if (expansion.completedActionsExpanded)
            append(rows, groupedCardRows(asEntries(std::move(done)), QStringLiteral("completed"),
                                         std::nullopt, showCategory, showContact, expansion));
    }
    return rows;
}

namespace {

// Gives the flat form's sorting of one item as a value. If the two drift apart, a change could be
// applied to a row that belongs in another section.
CategoryPlace categoryPlace(const ActionResponse& item, qint64 now, const QDateTime& at,
                            const QSet<QString>& completing) {
    if (item.isEvent())
        return isPastEvent(item, now, at) ? CategoryPlace::past : CategoryPlace::upcoming;
    if (item.isAction())
        return isDone(item, completing) ? CategoryPlace::completed : CategoryPlace::todo;
    return CategoryPlace::leftOut;
}

} // namespace

// categoriesStatusChange compares with this later, so it must be taken from the same input as the
// rows shown. The sectioned form has none.
std::optional<CategoriesBasis> categoriesBasis(const CategoriesInput& input) {
    if (!input.state || !showsFlatCategories(*input.state, input.filter))
        return std::nullopt;
    CategoriesBasis basis;
    basis.items = input.state->allItems;
    basis.filter = input.filter;
    basis.expansion = input.expansion;
    basis.completingIds = input.completingIds;
    basis.checkedAt = input.now;
    basis.places.reserve(static_cast<size_t>(basis.items.size()));
    const qint64 now = nowSeconds(input.now);
    for (const ActionResponse& item : basis.items) {
        basis.places.push_back(categoryPlace(item, now, input.now, input.completingIds));
        // This is the earliest moment at which an upcoming event could turn past. An upcoming
        // event without a time counts as 0, so the later clock test fails and the places are
        // checked again one by one.
        if (basis.places.back() == CategoryPlace::upcoming)
            basis.firstUpcomingAt = std::min(basis.firstUpcomingAt, item.eventTime.value_or(0));
    }
    return basis;
}

// Another filter, expansion or form changes which rows exist, so those return none at once. On
// none the basis is left untouched, still describing the rows shown.
std::optional<std::vector<RowChange>> categoriesStatusChange(const CategoriesInput& input,
                                                             CategoriesBasis& basis, const ShownRows& rows,
                                                             const RowsCarrying& carrying) {
    if (!input.state || !showsFlatCategories(*input.state, input.filter) || input.filter != basis.filter ||
        !(input.expansion == basis.expansion))
        return std::nullopt;
    const qint64 now = nowSeconds(input.now);
    // The clock test can spare a check of all places. With the first upcoming event 3600 seconds
    // ahead, a call 60 seconds later passes it; one 7200 seconds later does not, so each place is
    // worked out again, and the event that is now past makes the result none.
    std::optional<std::vector<RowChange>> changes = changeInPlace(
        basis.items, input.state->allItems, basis.places,
        [&](const ActionResponse& item) { return categoryPlace(item, now, input.now, input.completingIds); },
        onlyStatusChanged, rows, input.now >= basis.checkedAt && now <= basis.firstUpcomingAt,
        differing(input.completingIds, basis.completingIds), carrying);
    // Places, checkedAt and firstUpcomingAt need no update: success means that no item changed its
    // place and that statuses alone changed, not event times.
    if (changes) {
        basis.items = input.state->allItems;
        basis.completingIds = input.completingIds;
    }
    return changes;
}

} // namespace velquin
