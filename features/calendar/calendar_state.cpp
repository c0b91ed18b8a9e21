/*
 * Fills, edits and refreshes the calendar's cache of months. A load runs both searches, turns
 * their hits into items and sorts them under the local days of one month; between loads, live
 * records and removals edit the same day lists. Edits are made on a copy of the cache, which goes
 * back through withCache and setState as one new state. Changes that touch a recurring series also
 * arm timers that end in a quiet reload of the months on screen. Loads and timers finish later
 * than the call that began them, so they check that their result is still wanted before writing.
 */
#include "features/calendar/calendar_state.h"

#include "core/api/api_client.h"
#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"
#include "core/shared/actions_feed_state.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Calendar");

// Null means the month is not cached. The pointer leads into the vector, so adding another month
// may move the entries and leave it dangling; copy what is needed before that, as loadMonth does
// with the old items.
CalendarMonthData* entryOf(CalendarMonthCache& cache, const QString& key) {
    for (auto& [k, v] : cache) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

const CalendarMonthData* entryOf(const CalendarMonthCache& cache, const QString& key) {
    for (const auto& [k, v] : cache) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

// Replaces a known month where it stands and appends a new one, so a key occurs once and the order
// of first insertion holds.
void putEntry(CalendarMonthCache& cache, const QString& key, CalendarMonthData data) {
    if (CalendarMonthData* existing = entryOf(cache, key)) {
        *existing = std::move(data);
    } else {
        cache.emplace_back(key, std::move(data));
    }
}

bool anyLoading(const CalendarMonthCache& cache) {
    return std::any_of(cache.begin(), cache.end(), [](const auto& e) { return e.second.isLoading; });
}

// One of the four signs is enough. A missing text and an empty one both count as no sign.
bool inSeries(const ActionResponse& r) {
    return r.isRecurring || !r.recurrenceType.value_or(QString()).isEmpty() ||
           !r.recurrenceMasterId.value_or(QString()).isEmpty() || !r.recurrence.value_or(QString()).isEmpty();
}

// Takes the ids out in place. Months and days are read through const access
// first, so only the ones that hold an id are detached and copied.
bool removeIds(CalendarMonthCache& cache, const QSet<QString>& ids) {
    bool removed = false;
    for (auto& [key, month] : cache) {
        // The days are noted first and edited after the walk, because writing through the map in
        // mid-walk could detach it from the data the iterators point into.
        QList<int> hitDays;
        const auto& days = std::as_const(month.itemsByDay);
        for (auto it = days.constBegin(); it != days.constEnd(); ++it) {
            if (std::any_of(it->begin(), it->end(),
                            [&](const CalendarItem& i) { return ids.contains(i.id); })) {
                hitDays << it.key();
            }
        }
        for (int day : hitDays) {
            // A day that loses its last item stays in the map with an empty list. Comparing two
            // months tells that apart from a day with no entry.
            std::erase_if(month.itemsByDay[day], [&](const CalendarItem& i) { return ids.contains(i.id); });
            removed = true;
        }
    }
    return removed;
}

// The copy shares its day maps with the original until removeIds writes to one (QMap is implicitly
// shared), so months without a hit are not duplicated.
CalendarMonthCache withoutItems(const CalendarMonthCache& cache, const QSet<QString>& ids, bool* removed) {
    CalendarMonthCache out = cache;
    const bool any = removeIds(out, ids);
    if (removed) {
        *removed = any;
    }
    return out;
}

// Every page of one search, in answer order.
QCoro::Task<std::vector<Json>> searchAll(std::shared_ptr<ApiClient> api, bool events, QString category,
                                         QString from, QString to, CancelTokenPtr token) {
    // The parameters are values held in the coroutine's frame, so they last through every awaited
    // page even when the caller passed temporaries.
    std::vector<Json> hits;
    QString cursor;
    QSet<QString> seen;
    for (int page = 0;; ++page) {
        // Pages count from 0, so 500 can be fetched and a 501st throws instead. The hits gathered
        // so far go with the exception: a month fails as a whole and is not shown in part.
        if (page >= CalendarNotifier::kMaxPages) {
            throw std::runtime_error("calendar search did not end");
        }
        // One co_await per statement: GCC 12 mishandles co_await inside ?:.
        Json body;
        if (events) {
            body = co_await api->searchEvents(category, cursor, from, to, token);
        } else {
            body = co_await api->searchActions(category, cursor, from, to, token);
        }
        // A page without a list adds nothing, yet its cursor is still followed. Entries that are
        // not objects are skipped here, while an object that cannot be read as an item fails the
        // load later, in loadMonth.
        if (const auto items = wire::optListAt(body, "items")) {
            for (const Json& hit : *items) {
                if (hit.is_object()) {
                    hits.push_back(hit);
                }
            }
        }
        const QString next = wire::optTextAt(body, "next_cursor").value_or(QString());
        if (next.isEmpty()) {
            break;
        }
        // A service that hands back a cursor it gave before would page forever.
        if (seen.contains(next)) {
            throw std::runtime_error("calendar search repeated its cursor");
        }
        seen.insert(next);
        cursor = next;
    }
    co_return hits;
}

} // namespace

// Returns a reference, so a day without items needs a list that outlives the call: the static
// empty one. constFind leaves the map as it is, where operator[] would add the day.
const std::vector<CalendarItem>& CalendarMonthData::itemsForDay(int day) const {
    static const std::vector<CalendarItem> none;
    const auto it = itemsByDay.constFind(day);
    return it == itemsByDay.constEnd() ? none : *it;
}

// Pads with zeros, so March 2026 gives "2026-03". It takes a plain date: a moment in time has to
// be turned into local time first, as selectedMonthKey does, or items near midnight land in the
// wrong month.
QString calendarMonthKey(const QDate& date) {
    return QStringLiteral("%1-%2")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'));
}

QString CalendarState::selectedMonthKey() const {
    return calendarMonthKey(selectedDate.toLocalTime().date());
}

// Null until the selected month has an entry. A load that is not quiet adds one at its start, so
// an entry may still be loading or have failed, with no items in it.
const CalendarMonthData* CalendarState::currentMonthData() const {
    return entryOf(monthCache, selectedMonthKey());
}

const CalendarMonthData* CalendarState::monthDataFor(const QDate& date) const {
    return entryOf(monthCache, calendarMonthKey(date));
}

// Gives a copy. An empty result can mean a free day or a month that is not cached;
// currentMonthData tells them apart.
std::vector<CalendarItem> CalendarState::selectedDayItems() const {
    const CalendarMonthData* month = currentMonthData();
    return month ? month->itemsForDay(selectedDate.toLocalTime().date().day()) : std::vector<CalendarItem>{};
}

// Items with the same flag and start rank as equal, so a stable sort and upper_bound both leave
// them in arrival order. The day lists must stay sorted by this very function, since live inserts
// search them by bisection with it.
bool calendarDayOrder(const CalendarItem& a, const CalendarItem& b) {
    if (a.allDay != b.allDay) {
        return !a.allDay;
    }
    return a.startTime < b.startTime;
}

QMap<int, std::vector<CalendarItem>> placeInMonth(const std::vector<CalendarItem>& items,
                                                  const QDate& month) {
    // Each day's list is sized first: growing it would copy the items again.
    std::vector<int> dayOf(items.size(), 0);
    // Slot 0 stays unused, so a day of the month is its own index. In dayOf, 0 marks an item whose
    // local start lies outside the month, and the last pass leaves it out.
    std::array<size_t, 32> counts{};
    for (size_t i = 0; i < items.size(); ++i) {
        const QDate d = items[i].startTime.toLocalTime().date();
        if (d.year() == month.year() && d.month() == month.month()) {
            dayOf[i] = d.day();
            ++counts[size_t(d.day())];
        }
    }
    QMap<int, std::vector<CalendarItem>> days;
    // Touches just the days that have items; operator[] on the others would add empty lists.
    for (int day = 1; day <= 31; ++day) {
        if (counts[size_t(day)] > 0) {
            days[day].reserve(counts[size_t(day)]);
        }
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (dayOf[i] > 0) {
            days[dayOf[i]].push_back(items[i]);
        }
    }
    for (auto& list : days) {
        std::stable_sort(list.begin(), list.end(), calendarDayOrder);
    }
    return days;
}

QStringList shownMonthKeys(const QDate& date, CalendarViewMode mode) {
    QStringList keys{calendarMonthKey(date)};
    if (mode == CalendarViewMode::week) {
        // Whatever weekday a week starts on, it reaches at most 6 days to either side of a date in
        // it. For 30 April 2026 the probes are 24 April and 6 May, which gives "2026-04",
        // "2026-05".
        for (const QDate& d : {date.addDays(-6), date.addDays(6)}) {
            const QString key = calendarMonthKey(d);
            if (!keys.contains(key)) {
                keys << key;
            }
        }
    }
    return keys;
}

// Starts on the clock's today with an empty cache. No load begins here; a method such as
// reloadIfStale or selectDate has to ask for one.
CalendarNotifier::CalendarNotifier(std::shared_ptr<ApiClient> api)
    : StateNotifier<CalendarState>(CalendarState{.selectedDate = Clock::instance().now().toLocalTime()}),
      api_(std::move(api)) {}

CalendarNotifier::~CalendarNotifier() {
    cancelSeriesTimers();
}

// Works out the overall flag from the months, so it stays true while another month is still
// loading. Replacing monthCache without this would leave the flag out of step.
CalendarState CalendarNotifier::withCache(CalendarMonthCache cache) const {
    CalendarState next = state();
    next.isLoading = anyLoading(cache);
    next.monthCache = std::move(cache);
    return next;
}

// Loads the month that holds the given day. A load that is not quiet shows itself as loading and
// records its failure in the month. A quiet one changes the state when it succeeds, and on failure
// just when the month was still marked as loading.
QCoro::Task<void> CalendarNotifier::loadMonth(QDate date, bool quiet) {
    auto guard = tasks().guard();
    const QDate first(date.year(), date.month(), 1);
    // The range includes both ends: for February 2026, 1 March less a day gives the 28th.
    const QDate last = first.addMonths(1).addDays(-1);
    const QString key = calendarMonthKey(first);
    // Each load takes the next number for its month. Two maps are needed because
    // reloadAfterSeriesChange raises generations_ without starting a load, while inFlight_ holds
    // the number of the load now running.
    const quint64 generation = generations_.value(key, 0) + 1;
    generations_[key] = generation;
    inFlight_[key] = generation;
    const std::optional<QString> category = state().category;
    // The guard is tested first, since the other tests read members and the notifier may be gone
    // once it has lapsed. The category test is for months other than the selected one: setCategory
    // starts a load, and so a new generation, for the selected month alone.
    auto superseded = [this, guard, key, generation, category] {
        return !guard || disposed_ || generations_.value(key) != generation || state().category != category;
    };
    // A newer load of the month has put its own number here. Clearing that one would make the
    // month look idle, and reloadIfStale could start another load beside it.
    auto clearInFlight = [this, guard, key, generation] {
        if (guard && inFlight_.value(key) == generation) {
            inFlight_.remove(key);
        }
    };

    if (!quiet) {
        // The old items and load time are carried over, so the days stay filled while the answer
        // is awaited; an earlier error is cleared.
        CalendarMonthCache cache = state().monthCache;
        const CalendarMonthData* old = entryOf(cache, key);
        CalendarMonthData loading{.month = first,
                                  .itemsByDay =
                                      old ? old->itemsByDay : QMap<int, std::vector<CalendarItem>>{},
                                  .isLoading = true,
                                  .error = {},
                                  .loadedAt = old ? old->loadedAt : std::nullopt};
        putEntry(cache, key, std::move(loading));
        setState(withCache(std::move(cache)));
    }

    const QString from = first.toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = last.toString(QStringLiteral("yyyy-MM-dd"));
    const QString cat = category.value_or(QString());
    try {
        // Both searches run at once: a task starts on its call.
        auto events = searchAll(api_, true, cat, from, to, guard.token());
        auto actions = searchAll(api_, false, cat, from, to, guard.token());
        // Both tasks are awaited even when the first fails, so neither is left running behind a
        // finished load. If both fail, the events' error is the one reported.
        std::exception_ptr failure;
        std::vector<Json> eventHits;
        std::vector<Json> actionHits;
        try {
            eventHits = co_await events;
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            actionHits = co_await actions;
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        if (superseded()) {
            clearInFlight();
            co_return;
        }
        std::vector<CalendarItem> items;
        items.reserve(eventHits.size() + actionHits.size());
        for (const Json& hit : eventHits) {
            items.push_back(CalendarItem::fromEventSearchResult(hit));
        }
        for (const Json& hit : actionHits) {
            items.push_back(CalendarItem::fromActionSearchResult(hit));
        }
        // Read again after the awaits, as other months may have changed meanwhile; writing back a
        // copy from before them would undo those changes.
        CalendarMonthCache cache = state().monthCache;
        putEntry(cache, key,
                 CalendarMonthData{.month = first,
                                   .itemsByDay = placeInMonth(items, first),
                                   .isLoading = false,
                                   .error = {},
                                   .loadedAt = Clock::instance().now()});
        setState(withCache(std::move(cache)));
        // Counts the hits, including those placeInMonth left out because their local start falls
        // in another month.
        devLog(QStringLiteral("Calendar loaded month %1: %2 items%3")
                   .arg(key)
                   .arg(items.size())
                   .arg(quiet ? QStringLiteral(" (reload)") : QString()),
               kTag);
    } catch (...) {
        const auto error = std::current_exception();
        if (!superseded()) {
            devError(QStringLiteral("Calendar load error for ") + key + QStringLiteral(": ") +
                         LogError::of(error).text,
                     kTag, LogError::of(error));
            CalendarMonthCache cache = state().monthCache;
            const CalendarMonthData* old = entryOf(cache, key);
            // A quiet reload of a month on screen keeps it as it was.
            if (!quiet || (old && old->isLoading)) {
                // A loading month has to be settled even by a quiet load: if that load superseded
                // a louder one, the louder one ends without writing and the month would stay
                // loading. The load time is kept, not renewed, so the month remains due for
                // reloadIfStale.
                CalendarMonthData failed{.month = first,
                                         .itemsByDay =
                                             old ? old->itemsByDay : QMap<int, std::vector<CalendarItem>>{},
                                         .isLoading = false,
                                         .error = error,
                                         .loadedAt = old ? old->loadedAt : std::nullopt};
                putEntry(cache, key, std::move(failed));
                setState(withCache(std::move(cache)));
            }
        }
    }
    clearInFlight();
}

// For callers that do not wait: the notifier's task scope holds the task. loadMonth keeps its own
// errors, so none has to be handled here.
void CalendarNotifier::startLoad(QDate date, bool quiet) {
    tasks().start([this, date, quiet](TaskScope::Guard) { return loadMonth(date, quiet); });
}

void CalendarNotifier::reloadIfStale() {
    const QDate selected = state().selectedDate.toLocalTime().date();
    // With nothing cached to show, the load is not quiet, so the view can tell that it is loading.
    if (!state().currentMonthData()) {
        startLoad(selected, false);
        return;
    }
    const QDateTime now = Clock::instance().now();
    for (const QString& key : shownMonthKeys(selected, state().viewMode)) {
        const CalendarMonthData* month = entryOf(state().monthCache, key);
        // Neighbouring months that were not loaded before are left alone, and a month with a
        // running load gets no second one.
        if (!month || inFlight_.contains(key)) {
            continue;
        }
        // A month without a load time has not loaded successfully and is due at once. Otherwise it
        // is due at exactly 60,000 ms: at 59,999 it is left alone.
        if (!month->loadedAt || month->loadedAt->msecsTo(now) >= kStaleMs) {
            startLoad(month->month, true);
        }
    }
}

QCoro::Task<void> CalendarNotifier::refresh() {
    co_await loadMonth(state().selectedDate.toLocalTime().date(), false);
}

void CalendarNotifier::selectDate(const QDateTime& date) {
    CalendarState next = state();
    next.selectedDate = date;
    // The date is set before the load, so the selection moves at once. A cached month is not
    // loaded again here, whatever its age or error.
    setState(next);
    if (!state().monthDataFor(date.toLocalTime().date())) {
        startLoad(date.toLocalTime().date(), false);
    }
}

void CalendarNotifier::goToToday() {
    selectDate(Clock::instance().now().toLocalTime());
}

void CalendarNotifier::setViewMode(CalendarViewMode mode) {
    CalendarState next = state();
    next.viewMode = mode;
    setState(next);
}

void CalendarNotifier::setLayout(CalendarLayout layout) {
    CalendarState next = state();
    next.layout = layout;
    setState(next);
}

void CalendarNotifier::setCategory(std::optional<QString> category) {
    // An empty text means no filter, so it is folded into nullopt; otherwise going from none to ""
    // would count as a change and empty the cache.
    if (category && category->isEmpty()) {
        category.reset();
    }
    if (category == state().category) {
        return;
    }
    // The cached months were filtered by the old category, so all are dropped; date, view and
    // layout carry over. The loading flag is set by hand, because withCache would find no loading
    // month in an empty cache.
    CalendarState next{.selectedDate = state().selectedDate,
                       .viewMode = state().viewMode,
                       .layout = state().layout,
                       .monthCache = {},
                       .isLoading = true,
                       .category = category};
    setState(next);
    startLoad(state().selectedDate.toLocalTime().date(), false);
}

void CalendarNotifier::toggleItemStatus(const QString& id, const QString& status) {
    // Changes the first item with this id and stops. An unknown id sets no state.
    CalendarMonthCache cache = state().monthCache;
    for (auto& [key, month] : cache) {
        for (auto it = month.itemsByDay.begin(); it != month.itemsByDay.end(); ++it) {
            for (CalendarItem& item : it.value()) {
                if (item.id == id) {
                    item.status = status;
                    setState(withCache(std::move(cache)));
                    return;
                }
            }
        }
    }
}

namespace {

// Moves or adds the item inside the cache; false when nothing changed.
bool upsertInto(CalendarMonthCache& cache, const CalendarItem& item) {
    // Taking the id out first is what makes this a move: the old copy may sit on another day or in
    // another month. If the new day's month is not cached, the item just disappears, and the
    // result tells whether there was a copy to remove.
    const bool removed = removeIds(cache, {item.id});
    const QDate day = item.startTime.toLocalTime().date();
    if (CalendarMonthData* month = entryOf(cache, calendarMonthKey(day))) {
        auto& list = month->itemsByDay[day.day()];
        list.insert(std::upper_bound(list.begin(), list.end(), item, calendarDayOrder), item);
        return true;
    }
    return removed;
}

} // namespace

void CalendarNotifier::upsertItem(const CalendarItem& item) {
    CalendarMonthCache cache = state().monthCache;
    if (upsertInto(cache, item)) {
        setState(withCache(std::move(cache)));
    }
}

void CalendarNotifier::applyServerItem(const ActionResponse& record) {
    applyServerItems({record});
}

void CalendarNotifier::applyServerItems(const std::vector<ActionResponse>& records) {
    // The same as upserting the records one by one, in one walk of the cache:
    // every id the records name is taken out once, then each id's last item
    // goes in, in the order of those last records (a day list keeps its order
    // whatever was inserted and taken out before).
    std::vector<CalendarItem> items;
    items.reserve(records.size());
    QHash<QString, size_t> last;
    bool series = false;
    for (const ActionResponse& record : records) {
        if (auto item = CalendarItem::fromActionResponse(record)) {
            // A later record overwrites the index, so each id ends with its last one. The index
            // counts items, not records, as a record that yields no item is skipped.
            last.insert(item->id, items.size());
            items.push_back(std::move(*item));
        }
        // Looks at every record, also one that yields no item: it can still belong to a series.
        series = series || inSeries(record);
    }
    if (!items.empty()) {
        CalendarMonthCache cache = state().monthCache;
        QSet<QString> ids;
        ids.reserve(last.size());
        for (auto it = last.constBegin(); it != last.constEnd(); ++it) {
            ids.insert(it.key());
        }
        bool changed = removeIds(cache, ids);
        for (size_t i = 0; i < items.size(); ++i) {
            CalendarItem& item = items[i];
            const QDate day = item.startTime.toLocalTime().date();
            CalendarMonthData* month = entryOf(cache, calendarMonthKey(day));
            if (!month) {
                continue;
            }
            // One by one, an item put into a cached month is a change even
            // when a later record of its id takes it out again, and leaves
            // its day as an empty list.
            changed = true;
            auto& list = month->itemsByDay[day.day()];
            if (last.value(item.id) != i) {
                continue;
            }
            const auto at = std::upper_bound(list.begin(), list.end(), item, calendarDayOrder);
            // The item can be moved out because its slot is not read again: the id was compared
            // above, and each index is visited once.
            list.insert(at, std::move(item));
        }
        if (changed) {
            setState(withCache(std::move(cache)));
        }
    }
    if (series) {
        scheduleSeriesReload();
    }
}

void CalendarNotifier::applyServerRemoval(const QStringList& ids) {
    const QSet<QString> set(ids.begin(), ids.end());
    if (set.isEmpty()) {
        return;
    }
    bool seriesHit = false;
    // Has to run before removeItems, which takes away the items that tell whether a series is hit.
    // An id hits when it names a recurring item or the master of a cached one.
    for (const auto& [key, month] : state().monthCache) {
        for (const auto& list : month.itemsByDay) {
            for (const CalendarItem& item : list) {
                if ((set.contains(item.id) && (item.recurring || inSeries(item.source))) ||
                    set.contains(item.source.recurrenceMasterId.value_or(QString()))) {
                    seriesHit = true;
                }
            }
        }
    }
    removeItems(ids);
    if (seriesHit) {
        scheduleSeriesReload();
    }
}

void CalendarNotifier::removeItem(const QString& id) {
    removeItems({id});
}

void CalendarNotifier::removeItems(const QStringList& ids) {
    if (ids.isEmpty()) {
        return;
    }
    setState(withCache(withoutItems(state().monthCache, QSet<QString>(ids.begin(), ids.end()), nullptr)));
}

void CalendarNotifier::scheduleSeriesReload() {
    if (disposed_) {
        return;
    }
    Clock& clock = Clock::instance();
    if (seriesDebounce_) {
        clock.cancel(*seriesDebounce_);
    }
    // The timer holds a weak pointer, so a pending reload does not keep the notifier alive.
    // shared_from_this requires that a shared_ptr owns the notifier.
    std::weak_ptr<StateNotifier<CalendarState>> weak = shared_from_this();
    auto fire = [weak] {
        if (auto self = weak.lock()) {
            static_cast<CalendarNotifier*>(self.get())->reloadAfterSeriesChange();
        }
    };
    // Each change restarts the short timer, while the long one keeps running from the first
    // change. Changes every 3 seconds would put off the 5-second timer without end; the long one
    // forces a reload after 30.
    seriesDebounce_ = clock.schedule(kSeriesDebounceMs, fire);
    if (!seriesMaxWait_) {
        seriesMaxWait_ = clock.schedule(kSeriesMaxWaitMs, fire);
    }
}

void CalendarNotifier::cancelSeriesTimers() {
    Clock& clock = Clock::instance();
    if (seriesDebounce_) {
        clock.cancel(*seriesDebounce_);
    }
    if (seriesMaxWait_) {
        clock.cancel(*seriesMaxWait_);
    }
    seriesDebounce_.reset();
    seriesMaxWait_.reset();
}

void CalendarNotifier::reloadAfterSeriesChange() {
    // Whichever timer fired, both are cleared. A seriesMaxWait_ left set would keep the next run
    // of changes from getting a long timer of its own.
    cancelSeriesTimers();
    if (disposed_) {
        return;
    }
    const QStringList shown = shownMonthKeys(state().selectedDate.toLocalTime().date(), state().viewMode);
    CalendarMonthCache kept;
    for (const auto& [key, month] : state().monthCache) {
        if (shown.contains(key)) {
            kept.emplace_back(key, month);
        } else {
            // Months out of view are dropped and load again when selected. Raising the generation
            // makes a load still running for one of them end without putting the month back.
            generations_[key] = generations_.value(key, 0) + 1;
        }
    }
    QStringList keys;
    for (const auto& entry : kept) {
        keys << entry.first;
    }
    devLog(QStringLiteral("Calendar series changed: reloading ") + keys.join(QStringLiteral(", ")), kTag);
    // The dates are copied out because kept is moved into the state before the loads start.
    std::vector<QDate> months;
    for (const auto& entry : kept) {
        months.push_back(entry.second.month);
    }
    setState(withCache(std::move(kept)));
    for (const QDate& m : months) {
        startLoad(m, true);
    }
}

void CalendarNotifier::dispose() {
    // The timers go first, and the flag is set before the base class is torn down, so a load that
    // resumes later sees it and writes nothing.
    cancelSeriesTimers();
    disposed_ = true;
    StateNotifier<CalendarState>::dispose();
}

const StateNotifierProvider<CalendarNotifier>
    calendarProvider(QStringLiteral("calendarProvider"), [](Ref& ref) {
        return std::make_shared<CalendarNotifier>(ref.watch(apiClientProvider));
    });

const ProviderFamily<QString, Provider<std::optional<ActionResponse>>>
    liveCalendarEventProvider(QStringLiteral("liveCalendarEventProvider"),
                              [](Ref& ref, const QString& id) -> std::optional<ActionResponse> {
                                  if (id.isEmpty()) {
                                      return std::nullopt;
                                  }
                                  const ActionsFeedState& feed = ref.watch(actionsFeedProvider);
                                  // Found by the list's index: a long live feed is not walked on every
                                  // change.
                                  if (const qsizetype at = feed.items.indexOf(id); at >= 0) {
                                      return feed.items[at];
                                  }
                                  // Reached when the feed has no copy. The months are searched in
                                  // cache order and the first match wins.
                                  const CalendarState& calendar = ref.watch(calendarProvider);
                                  for (const auto& [key, month] : calendar.monthCache) {
                                      for (const auto& list : month.itemsByDay) {
                                          for (const CalendarItem& item : list) {
                                              if (item.id == id) {
                                                  return item.source;
                                              }
                                          }
                                      }
                                  }
                                  return std::nullopt;
                              });

namespace {
// Must stand below calendarProvider: objects in one source file are built from top to bottom, and
// this one takes the provider as its argument.
const UserScopedRegistration calendarReset(calendarProvider);
} // namespace

} // namespace velquin
