/*
 * Loads a user's calendars from the service into a sorted list and applies colour and visibility
 * changes to that list before the service has answered. Coroutines that wait on the service take a
 * guard first and leave state() alone if it has gone false by the time they resume. Toggling one
 * calendar and showing all both come down to a set of keys, which setVisibleKeys compares with the
 * list so that requests go out for the differences alone. A refused change passes through undo and
 * is rethrown, while a failed load is kept in the state's error instead.
 */
#include "features/calendar/calendars_state.h"

#include "core/api/api_client.h"
#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"

#include <algorithm>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Calendars");

} // namespace

QSet<QString> CalendarsState::hiddenKeys() const {
    QSet<QString> keys;
    for (const Calendar& c : calendars) {
        if (!c.visible) {
            keys.insert(c.key());
        }
    }
    return keys;
}

QHash<QString, QColor> CalendarsState::colorByKey() const {
    QHash<QString, QColor> colors;
    for (const Calendar& c : calendars) {
        colors.insert(c.key(), c.color);
    }
    return colors;
}

void sortCalendars(std::vector<Calendar>& calendars) {
    // Calendars equal in both sortOrder and lower-cased name keep the order they came in, which a
    // plain sort would not promise.
    std::stable_sort(calendars.begin(), calendars.end(), [](const Calendar& a, const Calendar& b) {
        if (a.sortOrder != b.sortOrder) {
            return a.sortOrder < b.sortOrder;
        }
        return a.name.toLower() < b.name.toLower();
    });
}

// Toggling a listed key never hides everything: hiding the last visible one shows all instead. A
// key that is not listed has no sensible answer here, so toggleVisibility filters it out first.
QSet<QString> visibleKeysAfterToggle(const std::vector<Calendar>& calendars, const QString& key) {
    QSet<QString> all;
    QSet<QString> visible;
    bool hidden = false;
    for (const Calendar& c : calendars) {
        all.insert(c.key());
        if (c.visible) {
            visible.insert(c.key());
        } else if (c.key() == key) {
            hidden = true;
        }
    }
    // Equal set sizes are not enough: two calendars sharing a key, one shown and one hidden, put
    // that key in both sets, so the flags are checked as well. An empty list also passes and gives
    // an empty set.
    if (visible.size() == static_cast<qsizetype>(all.size()) &&
        std::all_of(calendars.begin(), calendars.end(), [](const Calendar& c) { return c.visible; })) {
        return calendars.size() > 1 ? QSet<QString>{key} : all;
    }
    // Has to come before the removal at the end, which would turn {B} into an empty set.
    if (visible == QSet<QString>{key}) {
        return all;
    }
    if (hidden) {
        visible.insert(key);
        return visible;
    }
    visible.remove(key);
    return visible;
}

CalendarsNotifier::CalendarsNotifier(std::shared_ptr<ApiClient> api)
    : StateNotifier<CalendarsState>(CalendarsState{}), api_(std::move(api)) {}

QCoro::Task<void> CalendarsNotifier::load() {
    auto guard = tasks().guard();
    // The old list stays in place while the request runs; only the previous error is dropped.
    setState({.calendars = state().calendars, .isLoading = true, .error = {}});
    try {
        const Json list = co_await api_->getCalendars(guard.token());
        if (!guard) {
            co_return;
        }
        std::vector<Calendar> calendars;
        for (const Json& entry : list) {
            // Entries that are not objects are skipped, so one stray value does not fail the whole
            // load.
            if (entry.is_object()) {
                calendars.push_back(Calendar::fromJson(entry));
            }
        }
        sortCalendars(calendars);
        setState({.calendars = std::move(calendars), .isLoading = false, .error = {}});
    } catch (...) {
        if (!guard) {
            co_return;
        }
        const auto error = std::current_exception();
        devError(QStringLiteral("Calendars load error: ") + LogError::of(error).text, kTag,
                 LogError::of(error));
        // The failure ends here and is not rethrown; callers find it in error, next to the list
        // from before the load.
        setState({.calendars = state().calendars, .isLoading = false, .error = error});
    }
}

QCoro::Task<void> CalendarsNotifier::createCalendar(QString name) {
    auto guard = tasks().guard();
    const Json answer = co_await api_->createCalendar(name, guard.token());
    if (!guard) {
        co_return;
    }
    const Calendar created = Calendar::fromJson(answer);
    // Read after the await, so changes made to the list while the request was under way are kept.
    std::vector<Calendar> calendars = state().calendars;
    bool replaced = false;
    for (Calendar& c : calendars) {
        if (c.key() == created.key()) {
            c = created;
            replaced = true;
        }
    }
    if (!replaced) {
        calendars.push_back(created);
        sortCalendars(calendars);
    }
    setState({.calendars = std::move(calendars), .isLoading = state().isLoading, .error = {}});
}

void CalendarsNotifier::undo(const std::vector<Calendar>& before, const QSet<QString>& keys) {
    std::vector<Calendar> calendars = state().calendars;
    for (Calendar& c : calendars) {
        if (!keys.contains(c.key())) {
            continue;
        }
        // keys decides which entries are restored, and the name finds the old record, since
        // calendars with one key may differ in spelling. An entry whose name is not in before
        // stays as it is.
        const auto old =
            std::find_if(before.begin(), before.end(), [&](const Calendar& b) { return b.name == c.name; });
        if (old != before.end()) {
            c = *old;
        }
    }
    setState({.calendars = std::move(calendars), .isLoading = state().isLoading, .error = {}});
}

QCoro::Task<void> CalendarsNotifier::updateColor(QString nameOrKey, QColor color) {
    auto guard = tasks().guard();
    const QString key = normalizeCalendarName(nameOrKey);
    const std::vector<Calendar> before = state().calendars;
    const auto found =
        std::find_if(before.begin(), before.end(), [&](const Calendar& c) { return c.key() == key; });
    // An unknown calendar ends the call quietly, with no request and no change of state.
    if (found == before.end()) {
        co_return;
    }
    const QString name = found->name;
    std::vector<Calendar> changed = before;
    for (Calendar& c : changed) {
        if (c.key() == key) {
            c = c.copyWith(color);
        }
    }
    setState({.calendars = std::move(changed), .isLoading = state().isLoading, .error = {}});
    try {
        // The request carries the listed name rather than the caller's spelling. Nothing after a
        // successful answer touches the state, so the guard matters only on failure.
        co_await api_->updateCalendar(name, Calendar::colorToHex(color), std::nullopt, guard.token());
    } catch (...) {
        const auto error = std::current_exception();
        if (guard) {
            undo(before, {key});
            devError(QStringLiteral("updateColor failed for ") + nameOrKey + QStringLiteral(": ") +
                         LogError::of(error).text,
                     kTag, LogError::of(error));
        }
        // Rethrown even when the guard is gone, so the caller learns of the failure although
        // nothing was undone.
        std::rethrow_exception(error);
    }
}

QCoro::Task<void> CalendarsNotifier::toggleVisibility(QString nameOrKey) {
    const QString key = normalizeCalendarName(nameOrKey);
    const auto& calendars = state().calendars;
    if (std::none_of(calendars.begin(), calendars.end(), [&](const Calendar& c) { return c.key() == key; })) {
        co_return;
    }
    // The new set is complete before setVisibleKeys starts and replaces the state that calendars
    // refers to.
    co_await setVisibleKeys(visibleKeysAfterToggle(calendars, key));
}

QCoro::Task<void> CalendarsNotifier::showAll() {
    QSet<QString> keys;
    for (const Calendar& c : state().calendars) {
        keys.insert(c.key());
    }
    co_await setVisibleKeys(std::move(keys));
}

QCoro::Task<void> CalendarsNotifier::setVisibleKeys(QSet<QString> keys) {
    auto guard = tasks().guard();
    const std::vector<Calendar> before = state().calendars;
    std::vector<Calendar> next;
    std::vector<Calendar> changed;
    for (const Calendar& c : before) {
        next.push_back(c.copyWith(std::nullopt, keys.contains(c.key())));
        // Only calendars whose flag really flips are sent; with none, the call ends without a
        // request or a state change.
        if (next.back().visible != c.visible) {
            changed.push_back(next.back());
        }
    }
    if (changed.empty()) {
        co_return;
    }
    setState({.calendars = std::move(next), .isLoading = state().isLoading, .error = {}});
    // Tasks run eagerly: every request is on the wire before the first await.
    std::vector<QCoro::Task<Json>> requests;
    requests.reserve(changed.size());
    for (const Calendar& c : changed) {
        requests.push_back(api_->updateCalendar(c.name, std::nullopt, c.visible, guard.token()));
    }
    std::exception_ptr failure;
    // Each request is awaited even after one has failed, so undo runs once all have finished. The
    // first failure is the one reported.
    for (auto& request : requests) {
        try {
            co_await request;
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (!failure) {
        co_return;
    }
    if (guard) {
        // Covers all changed calendars, also those the service accepted, so the list returns to
        // its earlier visibility as a whole.
        QSet<QString> touched;
        for (const Calendar& c : changed) {
            touched.insert(c.key());
        }
        undo(before, touched);
        devError(QStringLiteral("set calendar visibility failed: ") + LogError::of(failure).text, kTag,
                 LogError::of(failure));
    }
    std::rethrow_exception(failure);
}

const StateNotifierProvider<CalendarsNotifier>
    calendarsProvider(QStringLiteral("calendarsProvider"), [](Ref& ref) {
        auto notifier = std::make_shared<CalendarsNotifier>(ref.watch(apiClientProvider));
        // The task runs in the notifier's own scope, so it captures a plain pointer; a shared_ptr
        // kept there would let the notifier hold itself alive.
        CalendarsNotifier* raw = notifier.get();
        notifier->tasks().start([raw](TaskScope::Guard) { return raw->load(); });
        return notifier;
    });

namespace {
// Stands after calendarsProvider because objects at namespace scope in one source file are
// initialised in the order they are defined.
const UserScopedRegistration calendarsReset(calendarsProvider);
} // namespace

} // namespace velquin
