#pragma once

// What keeps one job's detail page current: the first load, quiet reloads,
// the 6 s poll while the job runs (or its cost is still pending) and the app
// is in front, and the generations that let only the newest answer change
// the state. No widgets: the page renders the state it publishes.

#include "core/jobs/job_response.h"
#include "core/utils/json.h"
#include "core/utils/task_scope.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace velquin {
class ClockTimer;
}

namespace velquin::jobs {

struct JobDetailState {
    // The last good answer for this page's job.
    std::optional<JobResponse> job;
    // A foreground load runs: the page shows its loading view.
    bool loading = true;
    // A quiet reload runs: the content stays.
    bool refreshing = false;
    // The last foreground load's failure: the page shows its error view.
    std::exception_ptr loadError;
    // The last failed reload the user asked for: shown above the content.
    std::exception_ptr refreshError;
    // Handed to the per-recipient estimates; a new value resets them.
    int quoteRevision = 0;
    // Raised whenever job is replaced by another record or cleared: an
    // answer equal to the shown job keeps both.
    quint64 jobRevision = 0;
};

// Aggregate results or any attempt still waiting for its cost.
bool jobCostPending(const JobResponse& job);
// The text that identifies everything that prices a call of the job.
QString jobQuoteSignature(const JobResponse& job);

class JobDetailController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPollMs = 6000;
    // The job as read; a large answer is read off the UI thread (jobs::loadJob).
    using Fetch = std::function<QCoro::Task<JobResponse>(QString jobId, CancelTokenPtr token)>;
    using Loaded = std::function<void(const JobResponse&)>;

    // loaded runs after every good answer (the shared jobs list takes the row).
    JobDetailController(QString jobId, Fetch fetch, Loaded loaded = {}, QObject* parent = nullptr);
    ~JobDetailController() override;

    const JobDetailState& state() const { return state_; }
    const QString& jobId() const { return jobId_; }

    // A foreground load, also for another id of a reused page.
    void start();
    void setJobId(QString jobId);
    QCoro::Task<void> loadJob(bool background = false, bool userInitiated = false);
    // Pull to refresh and the inline retry.
    QCoro::Task<void> refresh();
    // After the service accepted a change: the next finished load resets the estimates.
    QCoro::Task<void> reloadAfterChange();
    // Forgets the job (sign-out, 401): running loads are dropped, the poll stops.
    void clearLoadedJob();

    // Only the active app polls; coming back reloads a job that needs it.
    void setInForeground(bool inForeground);
    bool inForeground() const { return inForeground_; }
    // No poll tick loads while editing.
    void setEditing(bool editing) { editing_ = editing; }
    // A "job_status" event named this job.
    void statusChanged();

    bool needsPolling() const;
    bool isPolling() const;

Q_SIGNALS:
    void changed();

private:
    void syncPolling();
    void tick();
    void publish(JobDetailState next);

    QString jobId_;
    Fetch fetch_;
    Loaded loaded_;
    JobDetailState state_;
    quint64 generation_ = 0;
    std::optional<QString> signature_;
    bool forceQuoteRefresh_ = false;
    bool inForeground_ = true;
    bool editing_ = false;
    ClockTimer* poll_ = nullptr;
    TaskScope tasks_{QStringLiteral("JobDetail")};
};

} // namespace velquin::jobs
