/*
 * Keeps one job list per filter key and merges three sources into them: fetched pages, local
 * changes and status events. Lists are immutable and shared, so a change builds a new one and
 * publishes it through setState(). Status events of one event loop turn collect in pending_ and
 * are flushed together; loads and local mutations flush them first to keep the order of arrival.
 * Changes made while a fetch is under way are also written to a journal and replayed on the
 * fetched rows, so that an older answer does not undo them. A generation number per key discards
 * the answers of loads that a later one has overtaken.
 */
#include "features/jobs/jobs_list_state.h"

#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"

#include <QGuiApplication>
#include <QPointer>

#include <algorithm>

namespace velquin::jobs {

namespace {

const QString kTag = QStringLiteral("JobsList");

const JobsListEntry& emptyEntry() {
    static const JobsListEntry entry;
    return entry;
}

// The second spelling is tried when the first is missing or null. An empty id counts as none, so
// such an event is dropped.
std::optional<QString> eventJobId(const Json& data) {
    const Json* id = wire::find(data, "job_id");
    if (!id || id->is_null()) {
        id = wire::find(data, "JobId");
    }
    auto text = wire::text(id);
    return text && !text->isEmpty() ? text : std::nullopt;
}

const JobSummary* findRow(const JobSummaryList& rows, const QString& jobId) {
    for (const JobSummary& row : rows) {
        if (row.jobId == jobId) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

// ---- JobsListEntry / JobsListState -------------------------------------

JobsListEntry JobsListEntry::copyWith(JobSummaryRows newJobs, std::optional<bool> loading,
                                      std::exception_ptr newError) const {
    // Null and empty arguments mean "keep", so this can set an error but not clear one. Clearing
    // takes a new entry, as a successful load makes.
    JobsListEntry copy = *this;
    if (newJobs) {
        copy.jobs = std::move(newJobs);
    }
    if (loading) {
        copy.isLoading = *loading;
    }
    if (newError) {
        copy.error = std::move(newError);
    }
    return copy;
}

AsyncValue<JobSummaryList> JobsListEntry::asAsyncValue() const {
    if (error) {
        AsyncValue<JobSummaryList> value = AsyncValue<JobSummaryList>::failure(error);
        // The rows stay attached to the failure, so a reader can show the error and the last known
        // list together.
        if (jobs) {
            value.value = *jobs;
        }
        return value;
    }
    if (!jobs) {
        return AsyncValue<JobSummaryList>::loading();
    }
    return AsyncValue<JobSummaryList>::data(*jobs);
}

bool JobsListEntry::operator==(const JobsListEntry& other) const {
    // Rows are compared by identity: every change builds a new list, and a
    // mutation that changes nothing keeps the old one.
    return jobs == other.jobs && isLoading == other.isLoading && error == other.error;
}

// An unknown key yields a shared empty entry and adds nothing to the state, so a reference can be
// returned in either case.
const JobsListEntry& JobsListState::operator[](const JobsFilterKey& key) const {
    for (const auto& [k, entry] : entries_) {
        if (k == key) {
            return entry;
        }
    }
    return emptyEntry();
}

bool JobsListState::contains(const JobsFilterKey& key) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; });
}

// Returns a changed copy and leaves this state alone, which lets callers loop over the current
// entries while building the next state.
JobsListState JobsListState::with(const JobsFilterKey& key, JobsListEntry entry) const {
    JobsListState next = *this;
    for (auto& [k, e] : next.entries_) {
        if (k == key) {
            e = std::move(entry);
            return next;
        }
    }
    next.entries_.emplace_back(key, std::move(entry));
    return next;
}

// ---- JobsListNotifier ----------------------------------------------------

JobsListNotifier::JobsListNotifier(Fetch fetch) : StateNotifier(JobsListState{}), fetch_(std::move(fetch)) {
    coalesceTimer_ = new ClockTimer(scope());
    coalesceTimer_->setSingleShot(true);
    coalesceTimer_->setInterval(kCoalesceMs);
    QObject::connect(coalesceTimer_, &ClockTimer::timeout, scope(), [this]() {
        if (!disposed_) {
            refresh();
        }
    });
}

JobsListNotifier::~JobsListNotifier() = default;

// Loads still waiting see the flag, or the destroyed scope, and stop without touching the state.
// Pending events are dropped unpublished.
void JobsListNotifier::dispose() {
    disposed_ = true;
    pending_.reset();
    // The timer is a child of the scope, which the base class destroys.
    coalesceTimer_ = nullptr;
    StateNotifier::dispose();
}

int JobsListNotifier::attachedCount(const JobsFilterKey& key) const {
    const auto it = attached_.find(key);
    return it == attached_.end() ? 0 : it->second;
}

void JobsListNotifier::setEntry(const JobsFilterKey& key, JobsListEntry entry) {
    setState(state().with(key, std::move(entry)));
}

// Counts users per key, so that two views of one filter share an entry. A load starts only if none
// is running for the key and the rows are not fresh.
void JobsListNotifier::attach(const JobsFilterKey& key) {
    if (disposed_) {
        return;
    }
    ++attached_[key];
    if (readsInFlight_.count(key) || isFresh(key)) {
        return;
    }
    load(key, false);
}

// The entry stays in the state after the last user leaves, so a later attach() can show or reuse
// it; refresh() just no longer loads it.
void JobsListNotifier::detach(const JobsFilterKey& key) {
    auto it = attached_.find(key);
    if (it == attached_.end()) {
        return;
    }
    if (--it->second <= 0) {
        attached_.erase(it);
    }
}

bool JobsListNotifier::isFresh(const JobsFilterKey& key) const {
    // The latest event decides if there was one, otherwise the latest load that had rows. If the
    // last event came without counts, rows loaded a moment ago are still not fresh and attach()
    // fetches them again.
    const bool countsTrusted =
        (lastEventHadCounts_ ? lastEventHadCounts_ : lastLoadHadCounts_).value_or(false);
    if (!countsTrusted) {
        return false;
    }
    const JobsListEntry& entry = state()[key];
    if (!entry.jobs || entry.error) {
        return false;
    }
    const auto loaded = loadTimesMs_.find(key);
    return loaded != loadTimesMs_.end() && Clock::instance().elapsedMs() - loaded->second < kFreshMs;
}

QCoro::Task<void> JobsListNotifier::reload(JobsFilterKey key) {
    auto running = load(std::move(key), true);
    co_await std::move(running);
}

// Forgets the load times first, so a list that is not attached now is fetched when it is next
// attached. The loads are started together and then awaited in turn, so they overlap. Stopping the
// timer spares a second refresh for the same burst.
QCoro::Task<void> JobsListNotifier::refresh() {
    if (disposed_) {
        co_return;
    }
    if (coalesceTimer_) {
        coalesceTimer_->stop();
    }
    loadTimesMs_.clear();
    std::vector<QCoro::Task<void>> loads;
    for (const auto& [key, count] : attached_) {
        loads.push_back(load(key, false));
    }
    for (auto& running : loads) {
        co_await std::move(running);
    }
}

QCoro::Task<void> JobsListNotifier::load(JobsFilterKey key, bool userAsked) {
    if (disposed_) {
        co_return;
    }
    // Publishes waiting events before the read is registered, as they belong to the time before
    // it. Later ones find the key in readsInFlight_ and go to the journal.
    flushJobStatusEvents();
    const quint64 generation = ++generations_[key];
    // Remembers the last change made before the fetch. If the counter stands at 5, change 6 is
    // replayed on the answer and change 5 is not.
    readsInFlight_[key] = mutationCounter_;
    setEntry(key, state()[key].copyWith(nullptr, true));

    // The scope dies with dispose() and with the notifier: check it before touching this.
    QPointer<QObject> guard(scope());
    std::optional<JobSummaryList> rows;
    std::exception_ptr failure;
    try {
        auto fetching = fetch_(key);
        rows = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    // The guard is tested first because the other two conditions read members of an object that
    // may be gone. An overtaken load leaves readsInFlight_ alone, as that mark now belongs to the
    // later one.
    if (!guard || disposed_ || generations_[key] != generation) {
        co_return;
    }
    // Waiting events hold copies of the old rows. Flushed after the new rows were set, they would
    // put the old list back.
    flushJobStatusEvents();
    const quint64 startedAt = readsInFlight_[key];
    readsInFlight_.erase(key);
    if (failure) {
        trimJournal();
        const JobsListEntry& entry = state()[key];
        if (userAsked || !entry.jobs) {
            setEntry(key, entry.copyWith(nullptr, false, failure));
        } else {
            // A background failure never hides rows already shown.
            setEntry(key, entry.copyWith(nullptr, false));
        }
        co_return;
    }
    // An empty answer says nothing about counts, so the earlier finding stands.
    if (!rows->empty()) {
        lastLoadHadCounts_ =
            std::all_of(rows->begin(), rows->end(), [](const JobSummary& s) { return s.countsKnown; });
    }
    // Replays in order the changes made since this fetch began. A mutation that returns nothing
    // leaves the rows as they are.
    for (const auto& [sequence, mutation] : journal_) {
        if (sequence > startedAt) {
            if (auto changed = mutation(*rows, key)) {
                rows = std::move(changed);
            }
        }
    }
    trimJournal();
    loadTimesMs_[key] = Clock::instance().elapsedMs();
    // A fresh entry and not a copy, so an earlier error goes away with the old one.
    JobsListEntry loaded;
    loaded.jobs = std::make_shared<const JobSummaryList>(std::move(*rows));
    setEntry(key, std::move(loaded));
}

// Keeps what the oldest running read still needs. With reads begun at 4 and 7, changes up to 4 go,
// while 5 stays for the first read. With no read running the journal is emptied.
void JobsListNotifier::trimJournal() {
    if (readsInFlight_.empty()) {
        journal_.clear();
        return;
    }
    quint64 oldest = std::numeric_limits<quint64>::max();
    for (const auto& [key, counter] : readsInFlight_) {
        oldest = std::min(oldest, counter);
    }
    std::erase_if(journal_, [oldest](const auto& entry) { return entry.first <= oldest; });
}

void JobsListNotifier::applyMutation(const Mutation& mutation) {
    if (disposed_) {
        return;
    }
    // Events of this turn come first, as they came first.
    flushJobStatusEvents();
    // Recorded even when no list changes now, since the rows on their way may contain the job.
    if (!readsInFlight_.empty()) {
        journal_.emplace_back(++mutationCounter_, mutation);
    }
    // The mutations work on a copy and the result is published once, so listeners do not see some
    // lists changed and others not yet.
    JobsListState next = state();
    bool changed = false;
    for (const auto& [key, entry] : state().entries()) {
        if (!entry.jobs) {
            continue;
        }
        if (auto rows = mutation(*entry.jobs, key)) {
            next = next.with(key, entry.copyWith(std::make_shared<const JobSummaryList>(std::move(*rows))));
            changed = true;
        }
    }
    if (changed) {
        setState(std::move(next));
    }
}

// Brings one row in line with the summary and tells whether the list changed. A summary that no
// longer fits the filter removes its row, a known job is replaced where it stands, and a new one
// goes in by creation time, newest first.
bool JobsListNotifier::upsertInPlace(JobSummaryList& rows, const JobsFilterKey& key,
                                     const JobSummary& summary) {
    const auto existing = std::find_if(rows.begin(), rows.end(),
                                       [&](const JobSummary& row) { return row.jobId == summary.jobId; });
    if (!summary.matches(key)) {
        if (existing == rows.end()) {
            return false;
        }
        rows.erase(existing);
        return true;
    }
    if (existing != rows.end()) {
        if (*existing == summary) {
            return false;
        }
        *existing = summary;
        return true;
    }
    const auto older = std::find_if(rows.begin(), rows.end(),
                                    [&](const JobSummary& row) { return row.createdAt < summary.createdAt; });
    // The job is older than everything in a full page, so it belongs to a later page and is left
    // out. In a shorter list it goes to the end.
    if (older == rows.end() && static_cast<int>(rows.size()) >= kPageSize) {
        return false;
    }
    rows.insert(older, summary);
    return true;
}

std::optional<JobSummaryList> JobsListNotifier::upsertInto(const JobSummaryList& rows,
                                                           const JobsFilterKey& key,
                                                           const JobSummary& summary) {
    JobSummaryList next = rows;
    if (!upsertInPlace(next, key, summary)) {
        return std::nullopt;
    }
    return next;
}

void JobsListNotifier::upsert(const JobSummary& summary) {
    applyMutation([summary](const JobSummaryList& rows, const JobsFilterKey& key) {
        return upsertInto(rows, key, summary);
    });
}

// Lists without the job return nothing and keep their shared rows, so they still compare equal.
void JobsListNotifier::remove(const QString& jobId) {
    applyMutation([jobId](const JobSummaryList& rows, const JobsFilterKey&) -> std::optional<JobSummaryList> {
        if (!findRow(rows, jobId)) {
            return std::nullopt;
        }
        JobSummaryList next;
        next.reserve(rows.size());
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(next),
                     [&](const JobSummary& row) { return row.jobId != jobId; });
        return next;
    });
}

void JobsListNotifier::applyJobStatusEvent(const Json& data) {
    if (disposed_) {
        return;
    }
    const auto jobId = eventJobId(data);
    if (!jobId) {
        return;
    }
    // Noted before the early return below, because isFresh() relies on it even when no list has
    // rows yet.
    lastEventHadCounts_ = JobSummary::eventHasCounts(data);
    const auto& entries = state().entries();
    if (std::none_of(entries.begin(), entries.end(),
                     [](const auto& e) { return e.second.jobs != nullptr; })) {
        return;
    }
    if (!pending_) {
        // The events of one turn of the event loop (a burst read from the
        // stream at once) change one copy of the rows, published once.
        pending_.emplace();
        for (const auto& [key, entry] : entries) {
            if (entry.jobs) {
                pending_->push_back({key, *entry.jobs, false});
            }
        }
        // Queued on the scope, so it runs once the current turn is over. A flush forced earlier
        // leaves pending_ empty, and this call then finds nothing to do or publishes a newer batch
        // early.
        QMetaObject::invokeMethod(
            scope(), [this] { flushJobStatusEvents(); }, Qt::QueuedConnection);
    }
    const QDateTime now = Clock::instance().now();
    // Looks through all pending lists, so that a job can enter a list it was not in. When an event
    // changes a job's status, the row found under one filter supplies the data to insert it under
    // another.
    std::optional<JobSummary> known;
    for (const PendingRows& p : *pending_) {
        if (const JobSummary* row = findRow(p.rows, *jobId)) {
            known = *row;
            break;
        }
    }
    const std::optional<JobSummary> fresh = known ? std::nullopt : JobSummary::fromEvent(data, now);
    if (!known && !fresh) {
        // A burst about jobs the list lacks ends in one refresh, 2 s after the last event.
        startCoalescing();
        return;
    }
    const QString id = *jobId;
    // Captures by value, as the journal may run it long after this event. The list's own row comes
    // first because a replay meets freshly fetched rows, which can differ from the one known here.
    auto patch = [data, now, known, fresh, id](JobSummaryList& rows, const JobsFilterKey& key) {
        const JobSummary* own = findRow(rows, id);
        const JobSummary patched = own     ? own->withEvent(data, now)
                                   : known ? known->withEvent(data, now)
                                           : *fresh;
        return upsertInPlace(rows, key, patched);
    };
    if (!readsInFlight_.empty()) {
        // Loads that started earlier replay the event on their rows.
        journal_.emplace_back(
            ++mutationCounter_,
            [patch](const JobSummaryList& rows, const JobsFilterKey& key) -> std::optional<JobSummaryList> {
                JobSummaryList next = rows;
                if (!patch(next, key)) {
                    return std::nullopt;
                }
                return next;
            });
    }
    for (PendingRows& p : *pending_) {
        if (patch(p.rows, p.key)) {
            p.changed = true;
        }
    }
}

void JobsListNotifier::flushJobStatusEvents() {
    if (!pending_) {
        return;
    }
    std::vector<PendingRows> batch = std::move(*pending_);
    pending_.reset();
    if (disposed_) {
        return;
    }
    JobsListState next = state();
    bool changed = false;
    for (PendingRows& p : batch) {
        // Untouched lists keep their old pointer. Entries are compared by that pointer, so
        // replacing it would report a change that did not happen.
        if (p.changed) {
            next = next.with(
                p.key, state()[p.key].copyWith(std::make_shared<const JobSummaryList>(std::move(p.rows))));
            changed = true;
        }
    }
    if (changed) {
        setState(std::move(next));
    }
}

void JobsListNotifier::startCoalescing() {
    if (coalesceTimer_) {
        coalesceTimer_->start();
    }
}

// ---- fetching and the provider ------------------------------------------

QCoro::Task<JobSummaryList> fetchJobSummaries(std::shared_ptr<ApiClient> api, JobsFilterKey key) {
    auto request = api->listJobSummaries(key);
    const Json body = co_await std::move(request);
    const Json* jobs = wire::find(body, "jobs");
    if (!jobs || jobs->is_null()) {
        jobs = wire::find(body, "Jobs");
    }
    JobSummaryList rows;
    if (!jobs || !jobs->is_array()) {
        co_return rows;
    }
    rows.reserve(jobs->size());
    for (const Json& item : *jobs) {
        if (!item.is_object()) {
            continue;
        }
        // Caught per row, so one that cannot be read is logged and skipped while the rest of the
        // page is kept.
        try {
            rows.push_back(JobSummary::fromJson(item));
        } catch (const std::exception& e) {
            devLog(QStringLiteral("Skipped an unreadable campaign row"), kTag,
                   LogOptions{{}, LogError::of(e), {}, LogLevel::error, true});
        }
    }
    co_return rows;
}

const StateNotifierProvider<JobsListNotifier>
    jobsListProvider(QStringLiteral("jobsListProvider"), [](Ref& ref) {
        std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
        auto notifier = std::make_shared<JobsListNotifier>(
            [api](JobsFilterKey key) { return fetchJobSummaries(api, std::move(key)); });
        // Back in the foreground: bring every shown list up to date.
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            // Held weakly: the connection lives as long as the notifier's scope, and a strong
            // pointer in it would keep the notifier alive through its own connection.
            std::weak_ptr<JobsListNotifier> weak = notifier;
            QObject::connect(app, &QGuiApplication::applicationStateChanged, notifier->scope(),
                             [weak](Qt::ApplicationState state) {
                                 auto n = weak.lock();
                                 if (n && state == Qt::ApplicationActive && !n->disposed()) {
                                     n->refresh();
                                 }
                             });
        }
        return notifier;
    });

namespace {
const UserScopedRegistration jobsListReset(jobsListProvider);
} // namespace

} // namespace velquin::jobs
