/*
 * Builds the actions page's row lists from action, event and job items, and patches the shown rows
 * when those items change a little. A full build sorts items into open, past and completed,
 * collapses open series, cuts the open entries into runs by call and lays each run out in cards. A
 * TimelineBasis remembers the input behind the shown rows; the incremental functions compare new
 * input with it and return row changes, or nullopt when a full build is needed. The basis takes
 * over the new items only along with returned changes, so those must be applied before the next
 * call. The rest serves search, dragging, selection and scrolling.
 */
#include "features/dashboard/actions_rows.h"

#include "features/dashboard/actions_rows_parts.h"

#include "core/shared/categorized_actions_state.h"
#include "features/dashboard/action_display.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace velquin {

namespace {

const QString kUncategorized = QStringLiteral("Uncategorized");

} // namespace

namespace actions_rows_parts {

// An empty category and the literal "Uncategorized" give the same key, so sharedCategory takes
// items with either as one category.
QString categoryKey(const QString& category) {
    return category.isEmpty() ? kUncategorized : category;
}

// now and at must be the same moment, once in seconds and once as a date-time. The test is strict:
// an event at 1000 is still open when now is 1000 and past at 1001. An event without a time counts
// as time 0, so it is past unless its series is active.
bool isPastEvent(const ActionResponse& item, qint64 now, const QDateTime& at) {
    return item.isEvent() && item.eventTime.value_or(0) < now && !item.isSeriesActive(at);
}

// An action listed in completing is not done yet although its status says completed, so its row
// stays in its open run until the id leaves the set.
bool isDone(const ActionResponse& item, const QSet<QString>& completing) {
    return item.isAction() && item.isCompleted() && !completing.contains(item.id);
}

// Wraps the items singly, without grouping: in an expanded past or completed section the instances
// of a series show as separate item rows.
std::vector<TimelineEntry> asEntries(std::vector<ActionResponse> items) {
    std::vector<TimelineEntry> out;
    out.reserve(items.size());
    for (ActionResponse& item : items)
        out.emplace_back(std::in_place_type<ActionResponse>, std::move(item));
    return out;
}

// The reference points into the entry, so whatever is needed from it has to be copied before the
// entry is moved from.
const ActionResponse& leadOf(const TimelineEntry& entry) {
    if (const auto* group = std::get_if<RecurringEventGroup>(&entry))
        return group->firstInstance();
    return std::get<ActionResponse>(entry);
}

// The card is the rows from cardStart to the end of the list. A single row gets both flags; an
// empty range, as right after a job's gap, is left alone.
void closeCard(std::vector<ActionsRow>& rows, size_t cardStart) {
    if (cardStart >= rows.size())
        return;
    rows[cardStart].cardTop = true;
    rows.back().cardBottom = true;
}

// isSectionGap recognises the gaps above the closed sections by this "gap_" prefix and the id
// given, so the two must change together.
ActionsRow gapRow(const QString& id, int height) {
    ActionsRow row;
    row.kind = ActionsRow::Kind::gap;
    row.id = QStringLiteral("gap_") + id;
    row.height = height;
    return row;
}

ActionsRow sectionRow(ActionsRow::Kind kind, const QString& id, const QString& key, qint64 count,
                      bool expanded) {
    ActionsRow row;
    row.kind = kind;
    row.id = id;
    row.key = key;
    row.count = count;
    row.expanded = expanded;
    return row;
}

void append(std::vector<ActionsRow>& rows, std::vector<ActionsRow> more) {
    rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// The ids in exactly one of the sets: {1, 2} and {2, 3} give {1, 3}. The union and the
// intersection are made on copies because both calls change the set they are called on.
QSet<QString> differing(const QSet<QString>& a, const QSet<QString>& b) {
    QSet<QString> out = a;
    out.unite(b);
    return out.subtract(QSet<QString>(a).intersect(b));
}

} // namespace actions_rows_parts

using namespace actions_rows_parts;

ActionsViewMode nextViewMode(ActionsViewMode mode) {
    switch (mode) {
    case ActionsViewMode::chronological:
        return ActionsViewMode::categorized;
    case ActionsViewMode::categorized:
        return ActionsViewMode::jobs;
    case ActionsViewMode::jobs:
        return ActionsViewMode::chronological;
    }
    return ActionsViewMode::chronological;
}

QString viewModeName(ActionsViewMode mode) {
    switch (mode) {
    case ActionsViewMode::chronological:
        return QStringLiteral("chronological");
    case ActionsViewMode::categorized:
        return QStringLiteral("categorized");
    case ActionsViewMode::jobs:
        return QStringLiteral("jobs");
    }
    return {};
}

// Looks the name up through viewModeName, so the two directions cannot drift apart. An unknown
// name, the empty one included, gives nullopt.
std::optional<ActionsViewMode> viewModeFromName(const QString& name) {
    for (ActionsViewMode mode :
         {ActionsViewMode::chronological, ActionsViewMode::categorized, ActionsViewMode::jobs}) {
        if (viewModeName(mode) == name)
            return mode;
    }
    return std::nullopt;
}

qint64 nowSeconds(const QDateTime& now) {
    return now.toSecsSinceEpoch();
}

// A contact is hidden only where it would repeat the header: under a header for contact A, A's
// rows hide it and B's rows show it. Without a header contact, or under a personal one, the rows
// show theirs.
bool rowShowsContact(bool showContact, const std::optional<QString>& headerActor,
                     const std::optional<QString>& rowActor) {
    if (!showContact)
        return false;
    if (!headerActor || isPersonalActor(headerActor))
        return true;
    return rowActor != headerActor;
}

// Lays entries out as cards. Items and series share one card until a job comes, which stands alone
// in a card of its own. Item, job, B: the first item is one card, the job with its gap follows,
// and B starts a new card. The section key prefixes the row ids, so one item's id differs between
// sections.
std::vector<ActionsRow> groupedCardRows(std::vector<TimelineEntry> entries, const QString& sectionKey,
                                        const std::optional<QString>& headerActor, bool showCategory,
                                        bool showContact, const ExpansionState& expansion) {
    std::vector<ActionsRow> rows;
    rows.reserve(entries.size());
    size_t cardStart = 0;
    const QString prefix = sectionKey + QLatin1Char('/');
    // The entries are this call's own: their items move into the rows.
    for (TimelineEntry& entry : entries) {
        if (auto* group = std::get_if<RecurringEventGroup>(&entry)) {
            ActionsRow header;
            header.kind = ActionsRow::Kind::seriesHeader;
            header.id = prefix + QStringLiteral("recurring_") + group->seriesId;
            header.item = group->firstInstance();
            header.count = group->instanceCount();
            // A series with a single instance stays closed even if its id is marked as expanded,
            // as its header already shows that instance.
            header.expanded = group->hasMultipleInstances() && expansion.isSeriesExpanded(group->seriesId);
            header.showContact = rowShowsContact(showContact, headerActor, group->firstInstance().actor);
            header.showCategory = showCategory;
            std::vector<ActionsRow> instances;
            if (header.expanded) {
                for (const ActionResponse& instance : group->instances) {
                    ActionsRow row;
                    row.kind = ActionsRow::Kind::seriesInstance;
                    row.id = prefix + QStringLiteral("recurring_instance_") + instance.id;
                    row.item = instance;
                    instances.push_back(std::move(row));
                }
            }
            // The group moves last, since the header's fields and the instance rows are read from
            // it above.
            header.group = std::move(*group);
            rows.push_back(std::move(header));
            append(rows, std::move(instances));
            continue;
        }
        ActionResponse& item = std::get<ActionResponse>(entry);
        if (item.type == QLatin1String("job")) {
            // Ends the card before the job; when two jobs follow each other there is no open card
            // and this does nothing.
            closeCard(rows, cardStart);
            ActionsRow job;
            job.kind = ActionsRow::Kind::job;
            job.id = prefix + item.id;
            job.cardTop = job.cardBottom = true;
            // The gap takes its id from the job's row, so it is made before that row is moved into
            // the list.
            ActionsRow gap = gapRow(job.id, 8);
            job.item = std::move(item);
            rows.push_back(std::move(job));
            rows.push_back(std::move(gap));
            // The next card starts after the gap. If nothing follows, this equals the list's size
            // and the final closeCard leaves the gap unmarked.
            cardStart = rows.size();
            continue;
        }
        ActionsRow row;
        row.kind = ActionsRow::Kind::item;
        row.id = prefix + item.id;
        row.showCategory = showCategory;
        row.showContact = rowShowsContact(showContact, headerActor, item.actor);
        row.item = std::move(item);
        rows.push_back(std::move(row));
    }
    closeCard(rows, cardStart);
    return rows;
}

// The single rule for where an item stands, used by the full build and the incremental updates
// alike, so both agree. Whatever is neither a past event nor a finished action is open.
TimelinePlace timelinePlace(const ActionResponse& item, const QDateTime& now,
                            const QSet<QString>& completing) {
    if (isPastEvent(item, nowSeconds(now), now))
        return TimelinePlace::past;
    if (isDone(item, completing))
        return TimelinePlace::completed;
    return TimelinePlace::open;
}

namespace {

// The run key of an entry: its call, else what kind of entry it is.
QString runKey(const QString& callSid, bool series) {
    if (!callSid.isEmpty())
        return callSid;
    // Entries without a call still form runs: neighbouring single items share "General",
    // neighbouring series share "Recurring", and the two kinds do not mix.
    return series ? QStringLiteral("Recurring") : QStringLiteral("General");
}

QString runKeyOf(const TimelineEntry& entry) {
    return runKey(leadOf(entry).callSid, std::holds_alternative<RecurringEventGroup>(entry));
}

// Runs of neighbours from one call, each under its call header.
void appendRuns(std::vector<ActionsRow>& rows, std::vector<TimelineEntry> entries,
                const ExpansionState& expansion) {
    // Only neighbours join, as the order is kept: calls C1, C1, C2, C1 make three runs, the last
    // under a second C1 header. Two adjacent runs therefore have different keys, which
    // timelineRunSplice relies on.
    size_t i = 0;
    while (i < entries.size()) {
        const QString key = runKeyOf(entries[i]);
        size_t end = i + 1;
        while (end < entries.size() && runKeyOf(entries[end]) == key)
            ++end;
        const ActionResponse& first = leadOf(entries[i]);
        ActionsRow header;
        header.kind = ActionsRow::Kind::callHeader;
        header.id = QStringLiteral("group_") + first.id;
        header.item = first;
        // Copied out because both the header and the run's entries are moved before
        // groupedCardRows reads the contact.
        const std::optional<QString> actor = first.actor;
        rows.push_back(std::move(header));
        std::vector<TimelineEntry> run(
            std::make_move_iterator(entries.begin() + static_cast<std::ptrdiff_t>(i)),
            std::make_move_iterator(entries.begin() + static_cast<std::ptrdiff_t>(end)));
        // The "open" key gives these rows ids such as "open/a5"; timelineRunSplice looks an item's
        // row up by that form.
        append(rows, groupedCardRows(std::move(run), QStringLiteral("open"), actor, true, true, expansion));
        i = end;
    }
}

// The gap under a job also has kind gap but belongs to its run, so the kind alone cannot tell
// where the runs end.
bool isSectionGap(const ActionsRow& row) {
    return row.kind == ActionsRow::Kind::gap &&
           (row.id == QLatin1String("gap_past") || row.id == QLatin1String("gap_completed"));
}

// Where the rows of the run's entry at r end: an item's one row, a job's row
// and the gap under it. None for any other row (a series).
std::optional<size_t> entryRowsEnd(const ShownRows& rows, size_t r, size_t runEnd) {
    // The caller may ask at the end of the run. A row without an item is refused too, so rows
    // accepted here can be read through row.item.
    if (r >= runEnd || !rows[r].item)
        return std::nullopt;
    if (rows[r].kind == ActionsRow::Kind::item)
        return r + 1;
    if (rows[r].kind != ActionsRow::Kind::job)
        return std::nullopt;
    if (r + 1 < runEnd && rows[r + 1].kind == ActionsRow::Kind::gap)
        return r + 2;
    return std::nullopt;
}

// Whether a run's rows show their contacts alike under headers of these two actors.
bool showsContactsAlike(const std::optional<QString>& one, const std::optional<QString>& other) {
    // Under two personal headers the contacts all show; under two others the same rows hide theirs
    // only if both name the same contact.
    const bool personal = isPersonalActor(one);
    return personal == isPersonalActor(other) && (personal || one == other);
}

} // namespace

std::vector<TimelinePlace> timelinePlaces(const TimelineInput& input) {
    std::vector<TimelinePlace> places;
    if (!input.items)
        return places;
    // One place for each item, at the item's own index; the functions below read the two lists
    // side by side.
    places.reserve(static_cast<size_t>(input.items->size()));
    for (const ActionResponse& item : *input.items)
        places.push_back(timelinePlace(item, input.now, input.completingIds));
    return places;
}

std::vector<ActionsRow> timelineRows(const TimelineInput& input) {
    return timelineRows(input, timelinePlaces(input));
}

std::vector<ActionsRow> timelineRows(const TimelineInput& input, const std::vector<TimelinePlace>& places) {
    std::vector<ActionsRow> rows;
    if (!input.items)
        return rows;
    // The places are known, so each list is made once at its size; a closed
    // section shows only its count, so its items are not copied.
    const ActionList& items = *input.items;
    // places must have come from these very items: it is indexed below by item without a length
    // check.
    const qint64 pastCount = std::count(places.begin(), places.end(), TimelinePlace::past);
    const qint64 completedCount = std::count(places.begin(), places.end(), TimelinePlace::completed);
    // The flags repeat the conditions under which a section's items are laid out further down, so
    // a list that is needed there has been filled here.
    const bool keepPast = !input.hasMore && input.expansion.pastEventsExpanded;
    const bool keepCompleted = !input.hasMore && input.expansion.completedActionsExpanded;
    std::vector<ActionResponse> past, completed, open;
    open.reserve(static_cast<size_t>(items.size() - pastCount - completedCount));
    past.reserve(keepPast ? static_cast<size_t>(pastCount) : 0);
    completed.reserve(keepCompleted ? static_cast<size_t>(completedCount) : 0);
    for (qsizetype i = 0; i < items.size(); ++i) {
        switch (places[static_cast<size_t>(i)]) {
        case TimelinePlace::past:
            if (keepPast)
                past.push_back(items[i]);
            break;
        case TimelinePlace::completed:
            if (keepCompleted)
                completed.push_back(items[i]);
            break;
        case TimelinePlace::open:
            open.push_back(items[i]);
            break;
        }
    }

    // Only open items are collapsed into series, so an instance already past or completed is not
    // gathered into an open group.
    appendRuns(rows, RecurringGrouper::collapseRecurringPreserveOrder(open), input.expansion);

    // While more pages remain, the past and completed counts could still grow, so neither section
    // shows.
    if (input.hasMore)
        return rows;
    if (pastCount > 0) {
        // This gap also marks the end of the last run for the functions that walk runs in the
        // shown rows.
        rows.push_back(gapRow(QStringLiteral("past"), 16));
        const bool open = input.expansion.pastEventsExpanded;
        rows.push_back(
            sectionRow(ActionsRow::Kind::pastSection, QStringLiteral("section_past"), {}, pastCount, open));
        if (open)
            append(rows, groupedCardRows(asEntries(std::move(past)), QStringLiteral("past"), std::nullopt,
                                         true, true, input.expansion));
    }
    if (completedCount > 0) {
        rows.push_back(gapRow(QStringLiteral("completed"), 16));
        const bool open = input.expansion.completedActionsExpanded;
        rows.push_back(sectionRow(ActionsRow::Kind::completedSection, QStringLiteral("section_completed"), {},
                                  completedCount, open));
        // A closed section stops at its heading and count. In an open one, showContact is true
        // with no header contact, so its rows show theirs.
        if (open)
            append(rows, groupedCardRows(asEntries(std::move(completed)), QStringLiteral("completed"),
                                         std::nullopt, true, true, input.expansion));
    }
    return rows;
}

namespace {

// The earliest event time of the open events. A past event stays past as
// time goes on (a series only ever ends), and an open one becomes past only
// once its time has gone.
qint64 firstOpenEventAt(const ActionList& items, const std::vector<TimelinePlace>& places) {
    // With no open event this stays at the maximum, so the clock can never pass it. An active
    // series whose own time has gone gives a time already passed, which makes the callers treat
    // time as moved on every call.
    qint64 first = std::numeric_limits<qint64>::max();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (places[static_cast<size_t>(i)] == TimelinePlace::open && items[i].isEvent())
            first = std::min(first, items[i].eventTime.value_or(0));
    }
    return first;
}

} // namespace

TimelineBasis timelineBasis(const TimelineInput& input) {
    TimelineBasis basis;
    if (!input.items)
        return basis;
    basis.items = *input.items;
    basis.hasMore = input.hasMore;
    basis.completingIds = input.completingIds;
    basis.expansion = input.expansion;
    // The places are worked out here for the same input and moment as checkedAt; a basis whose
    // places and items differ in length is refused by the splices.
    basis.places = timelinePlaces(input);
    basis.checkedAt = input.now;
    basis.firstOpenEventAt = firstOpenEventAt(*input.items, basis.places);
    return basis;
}

// Handles newcomers at the front of the list without a full build. The result replaces the first
// splice.replaced rows by splice.rows; the indexes in splice.sections count in the rows as they
// were passed, before that replacement. On nullopt the basis keeps its items and places, though
// its time check may already have moved on.
std::optional<TimelineSplice> timelineFrontSplice(const TimelineInput& input, TimelineBasis& basis,
                                                  const ShownRows& rows) {
    // From 1 to 16 newcomers are taken. An unchanged or shorter list gives 0 or less, and neither
    // that nor a larger batch is handled here.
    constexpr qsizetype kMostArrived = 16;
    if (!input.items || input.hasMore != basis.hasMore || input.completingIds != basis.completingIds ||
        !(input.expansion == basis.expansion) ||
        basis.places.size() != static_cast<size_t>(basis.items.size()))
        return std::nullopt;
    const ActionList& now = *input.items;
    const qsizetype arrived = now.size() - basis.items.size();
    if (arrived < 1 || arrived > kMostArrived)
        return std::nullopt;
    // The old list must be the unbroken tail of the new one. An old item edited, moved or removed
    // in the same update ends the attempt.
    if (!now.endsWith(basis.items))
        return std::nullopt;
    // Time moves events into the past: every old item must stand where it stood.
    if (input.now < basis.checkedAt || nowSeconds(input.now) > basis.firstOpenEventAt) {
        // Without the clock going back or passing the earliest open event, no old item can have
        // changed place, so this walk is skipped for most arrivals.
        for (qsizetype i = 0; i < basis.items.size(); ++i) {
            if (timelinePlace(basis.items[i], input.now, input.completingIds) != basis.places[size_t(i)])
                return std::nullopt;
        }
        // The old items were found in place at this moment, so the next call can compare with it
        // and need not walk them again.
        basis.checkedAt = input.now;
        basis.firstOpenEventAt = firstOpenEventAt(basis.items, basis.places);
    }
    std::vector<TimelineEntry> entries;
    std::vector<TimelinePlace> places;
    places.reserve(static_cast<size_t>(arrived) + basis.places.size());
    qint64 toPast = 0, toCompleted = 0;
    qint64 arrivedFirst = std::numeric_limits<qint64>::max();
    for (qsizetype i = 0; i < arrived; ++i) {
        // A series gathers instances from the whole list: only a full build places one.
        if (now[i].isRecurring)
            return std::nullopt;
        const TimelinePlace place = timelinePlace(now[i], input.now, input.completingIds);
        // A newcomer's place is kept even if it is not open; follow puts these in front of the old
        // ones, matching the new list.
        places.push_back(place);
        if (place == TimelinePlace::open) {
            entries.emplace_back(std::in_place_type<ActionResponse>, now[i]);
            if (now[i].isEvent())
                arrivedFirst = std::min(arrivedFirst, now[i].eventTime.value_or(0));
        } else {
            ++(place == TimelinePlace::past ? toPast : toCompleted);
        }
    }
    TimelineSplice splice;
    // Below a feed read to its end, a closed section only counts the newcomers.
    if (!input.hasMore) {
        for (const auto& [id, added] : {std::pair{QLatin1String("section_past"), toPast},
                                        std::pair{QLatin1String("section_completed"), toCompleted}}) {
            if (added == 0)
                continue;
            // The sections stand at the end of the list, so searching from the back does not cross
            // the long runs.
            const auto at = std::find_if(rows.rbegin(), rows.rend(), [&id](const ActionsRow& row) {
                return (row.kind == ActionsRow::Kind::pastSection ||
                        row.kind == ActionsRow::Kind::completedSection) &&
                       row.id == id;
            });
            // A section without a row was empty until now and needs a new heading and gap; an
            // expanded one needs the item's row. Both take a full build.
            if (at == rows.rend() || at->expanded)
                return std::nullopt;
            // Turns the reverse iterator into an index: in 10 rows the last but one has
            // rows.rend() - at = 9, so its index is 8.
            RowChange change{static_cast<size_t>(rows.rend() - at) - 1, *at};
            change.value.count += added;
            splice.sections.push_back(std::move(change));
        }
    }
    // Brings the basis up to the new list. It runs only where a splice is returned, after the last
    // refusal, so the basis does not get ahead of the rows.
    const auto follow = [&] {
        places.insert(places.end(), basis.places.begin(), basis.places.end());
        basis.places = std::move(places);
        basis.items = now;
        basis.firstOpenEventAt = std::min(basis.firstOpenEventAt, arrivedFirst);
    };
    // Newcomers that are all past or completed touch no run; at most the section counts change.
    if (entries.empty()) {
        follow();
        return splice;
    }
    // The first run shown, which the newest arrival may join. Only its
    // first two entries are read (at most two rows each), unless the rows
    // below them change too: a run of thousands is not walked per arrival.
    const auto firstRunEnd = [&rows](size_t most) {
        // Starts below the call header at row 0, which would otherwise end the walk at once.
        size_t end = 1;
        while (end < rows.size() && end < most && rows[end].kind != ActionsRow::Kind::callHeader &&
               !isSectionGap(rows[end]))
            ++end;
        return end;
    };
    // The header and two entries of at most two rows each: 1 + 2 + 2 = 5. A job with its gap is
    // the two-row case.
    constexpr size_t kHeadRead = 5;
    size_t runEnd = 0;
    if (!rows.empty() && rows.front().kind == ActionsRow::Kind::callHeader) {
        runEnd = firstRunEnd(kHeadRead);
        const ActionsRow& header = rows.front();
        if (!header.item)
            return std::nullopt;
        // The header names the run's first entry: a series shows in the row below it.
        const bool series = rows.size() > 1 && rows[1].kind == ActionsRow::Kind::seriesHeader;
        // The last open newcomer is the one that touches the old first run. If their keys differ,
        // the newcomers get headers of their own above it and no old row is replaced.
        if (runKeyOf(entries.back()) != runKey(header.item->callSid, series))
            runEnd = 0;
    }
    // Joined, the run's rows below its first old entry stay: only the header,
    // the newcomers and that entry (whose card gains rows above it) are
    // built, with the next entry after it so that the card goes on past it.
    // Under a header of another contact, the rows below that hide or show
    // their contact anew change in place.
    size_t kept = runEnd;
    size_t lookahead = 0;
    if (runEnd > 0) {
        // Finds the first newcomer of the run that joins the old one. Its contact becomes the
        // header's and so decides which rows below hide theirs.
        size_t lead = entries.size() - 1;
        while (lead > 0 && runKeyOf(entries[lead - 1]) == runKeyOf(entries.back()))
            --lead;
        const std::optional<size_t> firstEnd = entryRowsEnd(rows, 1, runEnd);
        if (!firstEnd)
            return std::nullopt;
        // If the run has just one old entry, kept stays at runEnd and the whole run is built
        // again, with no next entry to look at.
        if (*firstEnd < runEnd) {
            const std::optional<size_t> nextEnd = entryRowsEnd(rows, *firstEnd, runEnd);
            if (!nextEnd)
                return std::nullopt;
            // With rows header, A, B and a newcomer N of the same call, kept is 2 and lookahead 1.
            // N, A and B are built into four rows, B's is dropped, and header, N, A replace the
            // first two rows while the old B stays.
            kept = *firstEnd;
            lookahead = *nextEnd - *firstEnd;
            const std::optional<QString>& actor = leadOf(entries[lead]).actor;
            if (!showsContactsAlike(rows.front().item->actor, actor)) {
                // As rowShowsContact under the new header, its test of the header made once.
                const bool showsAll = isPersonalActor(actor);
                // This walk goes on to the run's true end, past the few rows read above, because a
                // changed header contact bears on all its item rows.
                auto at = rows.begin() + static_cast<std::ptrdiff_t>(kept);
                for (size_t r = kept;
                     at != rows.end() && at->kind != ActionsRow::Kind::callHeader && !isSectionGap(*at);
                     ++r, ++at) {
                    const ActionsRow& row = *at;
                    // Under a header that names no one, only the rows that hid their contact change.
                    if (row.kind != ActionsRow::Kind::item || !row.item || (showsAll && row.showContact))
                        continue;
                    const bool shows = showsAll || row.item->actor != actor;
                    if (shows != row.showContact) {
                        RowChange change{r, row};
                        change.value.showContact = shows;
                        splice.sections.push_back(std::move(change));
                    }
                }
            }
        }
    }
    const size_t read = kept + lookahead;
    // The old entries go in after the newcomers, in their old order. Job gaps are skipped since
    // groupedCardRows makes them again.
    for (size_t r = 1; r < read; ++r) {
        const ActionsRow& row = rows[r];
        if (row.kind == ActionsRow::Kind::item || row.kind == ActionsRow::Kind::job)
            entries.emplace_back(std::in_place_type<ActionResponse>, *row.item);
        else if (row.kind != ActionsRow::Kind::gap)
            return std::nullopt;
    }
    // The old header at row 0 counts among the replaced rows: the new first entry gives the header
    // a new id and item.
    splice.replaced = kept;
    appendRuns(splice.rows, std::move(entries), input.expansion);
    // Drops the rows of the next entry, whose old ones stay in the list. It was there only so that
    // the entry above it did not get cardBottom wrongly.
    splice.rows.resize(splice.rows.size() - lookahead);
    follow();
    return splice;
}

bool actions_rows_parts::onlyStatusChanged(const ActionResponse& was, const ActionResponse& item) {
    // A series gathers its instances from the whole list.
    if (item.id != was.id || !item.isAction() || item.isRecurring)
        return false;
    // Compares whole items with the status set back, so a title edited together with the status
    // gives false. Two equal versions give true.
    ActionResponse probe = item;
    probe.status = was.status;
    return probe == was;
}

namespace {

// A new version of an item that its timeline rows show in place: the same
// kind, call, contact and time, and no series (which gathers its instances
// from the whole list). Whatever else changed shows in the rows that carry it.
bool keepsTimelineRows(const ActionResponse& was, const ActionResponse& item) {
    return item.id == was.id && item.type == was.type && !item.isRecurring && !was.isRecurring &&
           item.callSid == was.callSid && item.actor == was.actor && item.eventTime == was.eventTime;
}

} // namespace

// A series header carries an item as well as its group, so an id can be listed more than once. A
// gap or section heading gives an empty list.
QStringList idsShownBy(const ActionsRow& row) {
    QStringList ids;
    if (row.item)
        ids.push_back(row.item->id);
    if (row.group) {
        for (const ActionResponse& instance : row.group->instances)
            ids.push_back(instance.id);
    }
    return ids;
}

std::optional<std::vector<RowChange>> timelineChangeInPlace(const TimelineInput& input, TimelineBasis& basis,
                                                            const ShownRows& rows,
                                                            const RowsCarrying& carrying) {
    if (!input.items || input.hasMore != basis.hasMore || !(input.expansion == basis.expansion))
        return std::nullopt;
    // Both ends are inclusive: with the earliest open event at 1000, time stands still up to and
    // including 1000, because isPastEvent calls it past only from 1001.
    const bool timeStill = input.now >= basis.checkedAt && nowSeconds(input.now) <= basis.firstOpenEventAt;
    // Unlike the splices, this accepts changed completing ids: the ids in only one of the two sets
    // are handed on, as their items can change place without changing themselves.
    std::optional<std::vector<RowChange>> changes = changeInPlace(
        basis.items, *input.items, basis.places,
        [&input](const ActionResponse& item) { return timelinePlace(item, input.now, input.completingIds); },
        keepsTimelineRows, rows, timeStill, differing(input.completingIds, basis.completingIds), carrying);
    // On a refusal the basis keeps the old items and completing ids, so it can still be compared
    // with another attempt against the same rows.
    if (changes) {
        basis.items = *input.items;
        basis.completingIds = input.completingIds;
    }
    return changes;
}

std::optional<TimelineRunSplice> timelineRunSplice(const TimelineInput& input, TimelineBasis& basis,
                                                   const ShownRows& rows, const RowsCarrying& carrying) {
    if (!input.items || !carrying || input.hasMore != basis.hasMore ||
        input.completingIds != basis.completingIds || !(input.expansion == basis.expansion))
        return std::nullopt;
    const ActionList& now = *input.items;
    const ActionList& before = basis.items;
    if (now.size() != before.size() || basis.places.size() != static_cast<size_t>(now.size()))
        return std::nullopt;
    // Time moves events into the past: a full build places every item again.
    if (input.now < basis.checkedAt || nowSeconds(input.now) > basis.firstOpenEventAt)
        return std::nullopt;
    // Exactly one replaced position is accepted; with more, the changed items could lie in runs
    // far apart, which one splice of rows cannot cover.
    const std::optional<QVarLengthArray<qsizetype, 4>> replaced = now.replacedSince(before);
    if (!replaced || replaced->size() != 1)
        return std::nullopt;
    const qsizetype i = replaced->front();
    const ActionResponse& was = before[i];
    const ActionResponse& item = now[i];
    // The item must have been open, as only the open runs are searched for its row, and its id
    // must occur once, so that the row found is surely this item's.
    if (item.id != was.id || item.isRecurring || was.isRecurring ||
        basis.places[static_cast<size_t>(i)] != TimelinePlace::open || now.indexesOf(item.id).size() != 1)
        return std::nullopt;
    const TimelinePlace place = timelinePlace(item, input.now, input.completingIds);

    TimelineRunSplice splice;
    // Below a feed read to its end, an item that left the runs counts in its closed section.
    if (place != TimelinePlace::open && !input.hasMore) {
        const QLatin1String id(place == TimelinePlace::past ? "section_past" : "section_completed");
        const auto at = std::find_if(rows.rbegin(), rows.rend(), [&id](const ActionsRow& row) {
            return (row.kind == ActionsRow::Kind::pastSection ||
                    row.kind == ActionsRow::Kind::completedSection) &&
                   row.id == id;
        });
        // A missing section row would have to be created, and an expanded one would need the
        // item's own row, so only a closed one is counted up.
        if (at == rows.rend() || at->expanded)
            return std::nullopt;
        RowChange change{static_cast<size_t>(rows.rend() - at) - 1, *at};
        ++change.value.count;
        splice.sections.push_back(std::move(change));
    }

    // The item's own row among the open runs.
    const QString rowId = QStringLiteral("open/") + was.id;
    const std::optional<std::vector<int>> carriers = carrying(was.id);
    if (!carriers)
        return std::nullopt;
    std::optional<size_t> own;
    // The same item can also be carried by its run's header, whose id starts with "group_";
    // comparing the full row id picks out the item's row. Indexes outside the list are passed
    // over.
    for (const int r : *carriers) {
        if (r < 0 || static_cast<size_t>(r) >= rows.size())
            continue;
        const ActionsRow& row = rows[static_cast<size_t>(r)];
        if ((row.kind == ActionsRow::Kind::item || row.kind == ActionsRow::Kind::job) && row.id == rowId)
            own = static_cast<size_t>(r);
    }
    if (!own)
        return std::nullopt;
    // Walks up to the call header, which may be row r itself. Reaching row 0 without one means the
    // rows are not laid out as runs.
    const auto runStart = [&rows](size_t r) -> std::optional<size_t> {
        while (rows[r].kind != ActionsRow::Kind::callHeader) {
            if (r == 0)
                return std::nullopt;
            --r;
        }
        return r;
    };
    // Steps past r first, so it may be called on a header. The end is the next header, a closed
    // section's gap or the end of the list.
    const auto runEnd = [&rows](size_t r) {
        ++r;
        while (r < rows.size() && rows[r].kind != ActionsRow::Kind::callHeader && !isSectionGap(rows[r]))
            ++r;
        return r;
    };
    // The runs before and after may join the item's run, or part when it leaves.
    const std::optional<size_t> start = runStart(*own);
    if (!start)
        return std::nullopt;
    // One neighbour on each side is enough. Adjacent runs have different keys, so a join cannot
    // spread beyond them: with runs C1 (a), C2 (x), C1 (b), x leaving makes a and b one run, and
    // rows 0 to 5 become header, a, b.
    std::optional<size_t> first = start;
    if (*start > 0)
        first = runStart(*start - 1);
    if (!first)
        return std::nullopt;
    size_t end = runEnd(*own);
    if (end < rows.size() && rows[end].kind == ActionsRow::Kind::callHeader)
        end = runEnd(end);

    std::vector<TimelineEntry> entries;
    entries.reserve(end - *first);
    // Headers and job gaps are left out because appendRuns makes them anew. The changed item goes
    // in at its old position, or not at all once it is no longer open.
    for (size_t r = *first; r < end; ++r) {
        const ActionsRow& row = rows[r];
        switch (row.kind) {
        case ActionsRow::Kind::callHeader:
        case ActionsRow::Kind::gap:
            break;
        case ActionsRow::Kind::item:
        case ActionsRow::Kind::job:
            if (!row.item)
                return std::nullopt;
            if (r != *own)
                entries.emplace_back(std::in_place_type<ActionResponse>, *row.item);
            else if (place == TimelinePlace::open)
                entries.emplace_back(std::in_place_type<ActionResponse>, item);
            break;
        default:
            // A series gathers instances from the whole list: only a full build places one.
            return std::nullopt;
        }
    }
    splice.first = *first;
    splice.replaced = end - *first;
    // If the item was alone and has left, with no neighbouring runs, the entries are empty and no
    // rows come back, so its header goes too.
    appendRuns(splice.rows, std::move(entries), input.expansion);

    basis.items = now;
    basis.places[static_cast<size_t>(i)] = place;
    // The bound is only ever lowered here. If the earliest event has moved later or left, the old
    // bound stays, which can at worst cause an early recheck or full build.
    if (place == TimelinePlace::open && item.isEvent())
        basis.firstOpenEventAt = std::min(basis.firstOpenEventAt, item.eventTime.value_or(0));
    return splice;
}

// Only the digits are tested, so "+1 555 010 1234" is matched as 15550101234. It takes 7 to 15 of
// them with a first one that is not 0; a text without digits fails.
bool isE164(const QString& text) {
    QString digits;
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    static const QRegularExpression pattern(QStringLiteral("^\\+?[1-9]\\d{6,14}$"));
    return pattern.match(digits).hasMatch();
}

// Keeps the first of repeated categories in the given order, since the row id is made from the
// category and two rows would share it.
std::vector<ActionsRow> dragHeaderRows(const QStringList& categories) {
    std::vector<ActionsRow> rows;
    rows.reserve(static_cast<size_t>(categories.size()));
    QSet<QString> seen;
    for (const QString& category : categories) {
        if (seen.contains(category))
            continue;
        seen.insert(category);
        ActionsRow row;
        row.kind = ActionsRow::Kind::categoryHeader;
        row.id = QStringLiteral("header_") + category;
        row.key = category;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Fills only the fields a search result has. Without a category the item gets an empty one, and
// without a start time its eventTime stays unset.
ActionResponse searchResultItem(const ActionEventSearchResult& result) {
    ActionResponse item;
    item.type = result.isAction() ? QStringLiteral("action") : QStringLiteral("event");
    item.id = result.id;
    item.title = result.title;
    item.status = result.status;
    item.actor = result.actor;
    item.createdAt = result.createdAt;
    item.category = result.category.value_or(QString());
    if (result.startTime)
        item.eventTime = result.startTime->toSecsSinceEpoch();
    return item;
}

// Neighbouring results of one kind share a card. Action, action, event gives a card of rows 0 and
// 1, a gap as row 2 and a card from row 3.
std::vector<ActionsRow> searchRows(const std::vector<ActionEventSearchResult>& results) {
    std::vector<ActionsRow> rows;
    rows.reserve(results.size() + results.size() / 2);
    std::optional<bool> runIsAction;
    size_t cardStart = 0;
    for (const ActionEventSearchResult& result : results) {
        if (runIsAction && *runIsAction != result.isAction()) {
            closeCard(rows, cardStart);
            // The gap is named after the first result of the card just closed. That row exists and
            // has an item, as the kind can only change after at least one result.
            rows.push_back(gapRow(QStringLiteral("search_run_") + rows[cardStart].item->id, 12));
            cardStart = rows.size();
        }
        runIsAction = result.isAction();
        ActionsRow row;
        row.kind = ActionsRow::Kind::item;
        row.id = QStringLiteral("search_") + result.id;
        row.item = searchResultItem(result);
        rows.push_back(std::move(row));
    }
    closeCard(rows, cardStart);
    return rows;
}

// The pointers are borrowed from the lists' shared items and do not keep them alive, so the result
// must not be used after those items are released.
LoadedItems allLoadedItems(const CategorizedActionsState& categorized, const ActionList& feed) {
    LoadedItems out;
    for (const ActionList* list :
         {&categorized.futureEvents, &categorized.pastEvents, &categorized.pendingActions,
          &categorized.completedActions, &categorized.allItems, &feed}) {
        for (const SharedAction& item : list->items()) {
            out.items.push_back(item.get());
            // For an id in several lists the first one wins, so a categorized list goes before the
            // feed; items keeps the repeats.
            if (!out.byId.contains(item->id))
                out.byId.insert(item->id, item.get());
        }
    }
    return out;
}

// Keeps the order of the ids within both lists. Ids that are not loaded, and items that are
// neither action nor event, are left out.
SplitIds splitSelection(const QStringList& ids, const LoadedItems& loaded) {
    SplitIds out;
    for (const QString& id : ids) {
        const ActionResponse* item = loaded.find(id);
        if (!item)
            continue;
        if (item->isAction())
            out.actionIds.push_back(id);
        else if (item->isEvent())
            out.eventIds.push_back(id);
    }
    return out;
}

// Gives nullopt when two items differ and also when none of the ids is loaded. Ids not loaded have
// no say in the result.
std::optional<QString> sharedCategory(const QStringList& ids, const LoadedItems& loaded) {
    std::optional<QString> shared;
    for (const QString& id : ids) {
        const ActionResponse* item = loaded.find(id);
        if (!item)
            continue;
        const QString category = categoryKey(item->category);
        if (shared && *shared != category)
            return std::nullopt;
        shared = category;
    }
    return shared;
}

std::vector<VelquinCapability> emptyGuideOrder(const std::vector<VelquinCapability>& preferred) {
    const int n = static_cast<int>(preferred.size());
    // Preferred capabilities rank by position, the others from n on by enum value, so they come
    // after them. With one preferred, it gets 0 and the others 1 plus their value. A preferred one
    // outside the three below adds no entry.
    auto rank = [&preferred, n](VelquinCapability c) {
        const auto at = std::find(preferred.begin(), preferred.end(), c);
        if (at != preferred.end())
            return static_cast<int>(at - preferred.begin());
        return n + static_cast<int>(c);
    };
    std::vector<VelquinCapability> order = {VelquinCapability::aiAssistant,
                                            VelquinCapability::meetingRecorder,
                                            VelquinCapability::aiReceptionist};
    std::stable_sort(order.begin(), order.end(),
                     [&rank](VelquinCapability a, VelquinCapability b) { return rank(a) < rank(b); });
    return order;
}

// Negative scrolls up. Speed grows over 100 px to 20 at most: y = 106 gives -20 * 0.5 = -10, and
// from 56 upward it is -20. In a window 800 high, y = 750 gives 10. The top zone is tested first,
// so it wins where the zones overlap in a low window.
qreal autoScrollSpeed(qreal y, qreal windowHeight) {
    if (y < 156)
        return -20 * std::clamp((156 - y) / 100, 0.0, 1.0);
    if (y > windowHeight - 100)
        return 20 * std::clamp((y - (windowHeight - 100)) / 100, 0.0, 1.0);
    return 0;
}

// One step, kept within 0 and maximum: offset 95 with speed 10 and maximum 100 gives 100. At zero
// speed, or at the end it is heading for, the offset comes back unchanged. maximum must not be
// negative, as std::clamp needs ordered bounds.
qreal autoScrollStep(qreal offset, qreal speed, qreal maximum) {
    if ((speed > 0 && offset < maximum) || (speed < 0 && offset > 0))
        return std::clamp(offset + speed, 0.0, maximum);
    return offset;
}

} // namespace velquin
