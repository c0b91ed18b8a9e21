#pragma once

// The shared, filter-keyed lists of the user's jobs. Views attach the status
// filter they show; each key loads one page, live "job_status" events patch
// the rows, and local changes apply at once, also to loads still running
// (a journal of mutations is replayed onto their results).

#include "core/api/api_client.h"
#include "core/jobs/job_summary.h"
#include "core/providers/provider_container.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velquin {
class ClockTimer;
}

namespace velquin::jobs {

// A job status, or nullopt for all jobs.
using JobsFilterKey = std::optional<QString>;
using JobSummaryList = std::vector<JobSummary>;
using JobSummaryRows = std::shared_ptr<const JobSummaryList>;

struct JobsListEntry {
    // In the service's order (newest first); null until a load succeeded.
    JobSummaryRows jobs;
    bool isLoading = false;
    // The last reported load failure.
    std::exception_ptr error;

    // Replaces only what is given: rows and error can never be cleared this way.
    JobsListEntry copyWith(JobSummaryRows newJobs = nullptr, std::optional<bool> loading = std::nullopt,
                           std::exception_ptr newError = nullptr) const;
    // Loading without rows, else the rows; an error keeps the rows as previous data.
    AsyncValue<JobSummaryList> asAsyncValue() const;
    // The same row list (by identity), loading flag and error.
    bool operator==(const JobsListEntry& other) const;
};

class JobsListState {
public:
    // The key's entry, or the empty entry.
    const JobsListEntry& operator[](const JobsFilterKey& key) const;
    bool contains(const JobsFilterKey& key) const;
    // Keys in the order they were first set.
    const std::vector<std::pair<JobsFilterKey, JobsListEntry>>& entries() const { return entries_; }
    JobsListState with(const JobsFilterKey& key, JobsListEntry entry) const;
    bool operator==(const JobsListState&) const = default;

private:
    std::vector<std::pair<JobsFilterKey, JobsListEntry>> entries_;
};

class JobsListNotifier : public StateNotifier<JobsListState> {
public:
    using Fetch = std::function<QCoro::Task<JobSummaryList>(JobsFilterKey)>;
    // (rows, key) -> new rows, or nullopt when nothing changes.
    using Mutation =
        std::function<std::optional<JobSummaryList>(const JobSummaryList&, const JobsFilterKey&)>;

    static constexpr int kPageSize = 50;
    static constexpr qint64 kFreshMs = 30000;
    static constexpr qint64 kCoalesceMs = 2000;

    explicit JobsListNotifier(Fetch fetch);
    ~JobsListNotifier() override;

    void attach(const JobsFilterKey& key);
    void detach(const JobsFilterKey& key);
    // A load the user asked for: its failure is always shown.
    QCoro::Task<void> reload(JobsFilterKey key);
    // Reloads every attached key at once; completes when all loads end.
    QCoro::Task<void> refresh();
    void upsert(const JobSummary& summary);
    void remove(const QString& jobId);
    // Patches the rows at once; the events of one turn of the event loop are
    // published as one state change at its end (or before any other change).
    void applyJobStatusEvent(const Json& data);
    // Publishes the pending events of this turn now.
    void flushJobStatusEvents();

    void dispose() override;
    bool disposed() const { return disposed_; }
    int attachedCount(const JobsFilterKey& key) const;

    // The upsert rule for one key's rows (also used by the events).
    // The same in place; true when the rows changed.
    static bool upsertInPlace(JobSummaryList& rows, const JobsFilterKey& key, const JobSummary& summary);
    static std::optional<JobSummaryList> upsertInto(const JobSummaryList& rows, const JobsFilterKey& key,
                                                    const JobSummary& summary);

private:
    QCoro::Task<void> load(JobsFilterKey key, bool userAsked);
    bool isFresh(const JobsFilterKey& key) const;
    void applyMutation(const Mutation& mutation);
    void trimJournal();
    void startCoalescing();
    void setEntry(const JobsFilterKey& key, JobsListEntry entry);

    Fetch fetch_;
    bool disposed_ = false;
    std::map<JobsFilterKey, quint64> generations_;
    std::map<JobsFilterKey, qint64> loadTimesMs_;
    std::map<JobsFilterKey, int> attached_;
    quint64 mutationCounter_ = 0;
    std::vector<std::pair<quint64, Mutation>> journal_;
    std::map<JobsFilterKey, quint64> readsInFlight_;
    ClockTimer* coalesceTimer_ = nullptr;
    std::optional<bool> lastEventHadCounts_;
    // The rows this turn's events changed, per key in the state's order.
    struct PendingRows {
        JobsFilterKey key;
        JobSummaryList rows;
        bool changed = false;
    };
    std::optional<std::vector<PendingRows>> pending_;
    std::optional<bool> lastLoadHadCounts_;
};

// GET "/me/jobs" (view "summary") for the key; unreadable rows are skipped and logged.
QCoro::Task<JobSummaryList> fetchJobSummaries(std::shared_ptr<ApiClient> api, JobsFilterKey key);

// User-scoped: reset when the signed-in user changes.
extern const StateNotifierProvider<JobsListNotifier> jobsListProvider;

} // namespace velquin::jobs
