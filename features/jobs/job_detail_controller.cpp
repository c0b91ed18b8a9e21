/*
 * Holds the state behind a job detail page and keeps it current. Each load goes through loadJob():
 * it publishes a loading state, fetches the job, writes its signature on a worker thread, and
 * publishes the result with revision counters that tell the page what changed. A new load raises
 * generation_, and an older one gives up when it resumes and finds the number changed. After a
 * successful load syncPolling() decides from the published job and the foreground flag whether a
 * timer keeps calling loadJob().
 */
#include "features/jobs/job_detail_controller.h"

#include "core/errors/error_utils.h"
#include "core/jobs/job_loader.h"
#include "core/utils/clock.h"
#include "core/utils/format_exception.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace velquin::jobs {

namespace {

Json optionalText(const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json(nullptr);
}

// Written in UTC so that one instant gives one text: 10:00 at +02:00 and 08:00 UTC both end in
// T08:00:00.000Z. An invalid time counts as absent.
Json optionalTime(const std::optional<QDateTime>& time) {
    return time && time->isValid() ? Json(time->toUTC().toString(Qt::ISODateWithMs).toStdString())
                                   : Json(nullptr);
}

// An absent map is null and an empty one is {}, so the signature tells them apart, unlike
// jsonList(), where both give [].
Json variables(const std::optional<VariableMap>& map) {
    if (!map)
        return nullptr;
    Json out = Json::object();
    for (auto it = map->cbegin(); it != map->cend(); ++it)
        out[it.key().toStdString()] = it.value().toStdString();
    return out;
}

template <typename T> Json jsonList(const std::optional<std::vector<T>>& items) {
    Json out = Json::array();
    if (items) {
        for (const T& item : *items)
            out.push_back(Json::parse(item.toJson().dump()));
    }
    return out;
}

} // namespace

bool jobCostPending(const JobResponse& job) {
    if (job.aggregateResults && job.aggregateResults->costPending)
        return true;
    for (const JobTarget& target : job.targets) {
        if (!target.attempts)
            continue;
        for (const JobAttempt& attempt : *target.attempts) {
            if (attempt.costPending)
                return true;
        }
    }
    return false;
}

// Covers what the job asks for, not how it is going: job status, attempts and costs are left out,
// so a poll that brings only progress leaves the text unchanged. List order counts, so swapping
// two targets changes it.
QString jobQuoteSignature(const JobResponse& job) {
    // nlohmann's ordered form keeps the keys in the order written here.
    nlohmann::ordered_json s;
    const std::optional<JobMission>& m = job.mission;
    s["objective"] = m ? optionalText(m->objective) : Json(nullptr);
    s["context"] = m ? optionalText(m->context) : Json(nullptr);
    s["tone"] = m ? optionalText(m->tone) : Json(nullptr);
    s["persona"] = m ? optionalText(m->persona) : Json(nullptr);
    s["share"] = m ? variables(m->userInfoToShare) : Json(nullptr);
    s["questions"] = m ? jsonList(m->questions) : Json::array();
    s["data"] = m ? jsonList(m->dataToCollect) : Json::array();
    s["outcomes"] = job.successCriteria ? jsonList(job.successCriteria->possibleOutcomes) : Json::array();
    s["constraints"] = job.constraints ? Json::parse(job.constraints->toJson().dump()) : Json(nullptr);
    s["variables"] = variables(job.jobVariables);
    s["model"] = optionalText(job.aiModel);
    s["voice"] = optionalText(job.aiVoice);
    s["callerId"] = optionalText(job.callerId);
    s["startAt"] = job.scheduling ? optionalTime(job.scheduling->startAt) : Json(nullptr);
    s["ignoreWindow"] = job.scheduling ? Json(job.scheduling->ignoreCallingWindow) : Json(nullptr);
    Json targets = Json::array();
    for (const JobTarget& t : job.targets) {
        targets.push_back(
            Json::array({t.targetId.toStdString(), t.phone.toStdString(), variables(t.targetVariables),
                         optionalTime(t.scheduledAt), t.ignoreCallingWindow}));
    }
    s["targets"] = std::move(targets);
    return QString::fromStdString(s.dump());
}

namespace {

struct SignedJob {
    JobResponse job;
    QString signature;
    std::exception_ptr error;
};

// The signature of a job of thousands of targets is written on a worker
// thread; the job goes there and back by moving.
QCoro::Task<SignedJob> signOffThread(JobResponse job) {
    // Shared with the worker, which may still be writing after the awaiting coroutine is gone; a
    // plain local would leave it with a dangling reference.
    auto outcome = std::make_shared<SignedJob>();
    outcome->job = std::move(job);
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, outcome]() {
        try {
            outcome->signature = jobQuoteSignature(outcome->job);
        } catch (...) {
            outcome->error = std::current_exception();
        }
        // Comes last, after the signature or the error is in place, because the waiting coroutine
        // reads outcome once it wakes. The catch above makes sure this is reached.
        promise->finish();
    });
    co_await done;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return SignedJob{std::move(outcome->job), std::move(outcome->signature), nullptr};
}

} // namespace

JobDetailController::JobDetailController(QString jobId, Fetch fetch, Loaded loaded, QObject* parent)
    : QObject(parent), jobId_(std::move(jobId)), fetch_(std::move(fetch)), loaded_(std::move(loaded)) {}

JobDetailController::~JobDetailController() {
    // The QPointer in a load still points here while this body runs, so the raised number is what
    // stops a load that dispose() might resume right away.
    ++generation_;
    tasks_.dispose(QStringLiteral("Job detail closed"));
}

void JobDetailController::publish(JobDetailState next) {
    state_ = std::move(next);
    Q_EMIT changed();
}

void JobDetailController::start() {
    tasks_.start([this](TaskScope::Guard) { return loadJob(); });
}

void JobDetailController::setJobId(QString jobId) {
    if (jobId == jobId_)
        return;
    jobId_ = std::move(jobId);
    start();
}

bool JobDetailController::needsPolling() const {
    return state_.job && (state_.job->isActive() || jobCostPending(*state_.job));
}

bool JobDetailController::isPolling() const {
    return poll_ && poll_->isActive();
}

QCoro::Task<void> JobDetailController::loadJob(bool background, bool userInitiated) {
    QPointer<JobDetailController> self(this);
    // Quiet needs a job of this id on show. A refresh() before the first job has arrived therefore
    // counts as a full load: loading is set, and a failure goes to loadError.
    const bool quiet = background && state_.job && state_.job->jobId == jobId_;
    const quint64 generation = ++generation_;
    // Moved, not copied: a job of thousands of targets is not duplicated on each poll.
    JobDetailState next = std::move(state_);
    next.loading = !quiet;
    next.refreshing = quiet;
    next.loadError = nullptr;
    publish(std::move(next));
    const QString id = jobId_;
    try {
        if (id.isEmpty())
            throw FormatException(QStringLiteral("Job detail without a job id"));
        auto fetching = fetch_(id, tasks_.token());
        JobResponse job = co_await std::move(fetching);
        // Members may be touched only after this test, since the controller can be gone after the
        // wait. If load 4 is out when setJobId() starts load 5, load 4 finds 5 here and drops its
        // result.
        if (!self || generation != generation_)
            co_return;
        if (job.jobId != id)
            throw FormatException(QStringLiteral("Mismatched saved job"));
        auto signing = signOffThread(std::move(job));
        SignedJob read = co_await std::move(signing);
        if (!self || generation != generation_) {
            releaseJobOffThread(std::move(read.job));
            co_return;
        }
        const QString& signature = read.signature;
        const bool sameSignature = signature_ && *signature_ == signature;
        JobDetailState done = std::move(state_);
        if (forceQuoteRefresh_ || (signature_ && !sameSignature))
            ++done.quoteRevision;
        forceQuoteRefresh_ = false;
        signature_ = signature;
        // A poll mostly brings the same job: the page keeps its record, and
        // whichever record goes is freed off the UI thread.
        if (done.job && sameSignature && *done.job == read.job) {
            releaseJobOffThread(std::move(read.job));
        } else {
            if (done.job)
                releaseJobOffThread(std::move(*done.job));
            done.job = std::move(read.job);
            // Progress alone, such as a new status, gets here with the same signature: the job
            // revision goes up and the quote revision does not.
            ++done.jobRevision;
        }
        done.loading = false;
        done.refreshing = false;
        done.refreshError = nullptr;
        publish(std::move(done));
        if (loaded_)
            loaded_(*state_.job);
        syncPolling();
    } catch (...) {
        if (!self || generation != generation_)
            co_return;
        const std::exception_ptr error = std::current_exception();
        JobDetailState failed = state_;
        // A reload after a change counts for the quote even when it fails: the change may have
        // been saved, so the old quote may no longer hold.
        if (forceQuoteRefresh_) {
            ++failed.quoteRevision;
            forceQuoteRefresh_ = false;
        }
        if (isSessionUnauthorized(error)) {
            state_.quoteRevision = failed.quoteRevision;
            clearLoadedJob();
            co_return;
        }
        // A failed poll stays silent: the job remains on show, and a running timer tries again on
        // a later tick. On a quiet load, refreshError is set only when the user asked for it.
        if (!quiet)
            failed.loadError = error;
        else if (userInitiated)
            failed.refreshError = error;
        failed.loading = false;
        failed.refreshing = false;
        publish(std::move(failed));
    }
}

QCoro::Task<void> JobDetailController::refresh() {
    return loadJob(true, true);
}

QCoro::Task<void> JobDetailController::reloadAfterChange() {
    // Kept on the controller, not passed along, so it outlives this load: if a newer one overtakes
    // it, the flag is still set and the newer one raises the quote revision.
    forceQuoteRefresh_ = true;
    return loadJob(true, true);
}

void JobDetailController::clearLoadedJob() {
    // Makes loads still under way give up, or one of them could bring the job back after it was
    // cleared.
    ++generation_;
    if (poll_) {
        poll_->stop();
        poll_->deleteLater();
        poll_ = nullptr;
    }
    signature_.reset();
    JobDetailState next;
    next.loading = false;
    // The counters carry on instead of starting at 0, so a job revision of 7 becomes 8 and anyone
    // comparing numbers sees a change.
    next.quoteRevision = state_.quoteRevision;
    next.jobRevision = state_.jobRevision + 1;
    editing_ = false;
    publish(std::move(next));
}

void JobDetailController::setInForeground(bool inForeground) {
    if (inForeground == inForeground_)
        return;
    inForeground_ = inForeground;
    if (inForeground) {
        if (needsPolling())
            tasks_.start([this](TaskScope::Guard) { return loadJob(true); });
        syncPolling();
    } else if (poll_) {
        poll_->stop();
        poll_->deleteLater();
        poll_ = nullptr;
    }
}

void JobDetailController::statusChanged() {
    tasks_.start([this](TaskScope::Guard) { return loadJob(true); });
}

void JobDetailController::syncPolling() {
    if (inForeground_ && needsPolling()) {
        // A running timer goes on: its phase is kept.
        if (!poll_) {
            poll_ = new ClockTimer(this);
            poll_->setInterval(kPollMs);
            connect(poll_, &ClockTimer::timeout, this, &JobDetailController::tick);
            poll_->start();
        }
    } else if (poll_) {
        poll_->stop();
        poll_->deleteLater();
        poll_ = nullptr;
    }
}

void JobDetailController::tick() {
    // A tick during a load would raise the generation and discard that load's answer; with answers
    // slower than the interval none would get through. While editing, the job is left as it is.
    if (state_.loading || state_.refreshing || editing_)
        return;
    tasks_.start([this](TaskScope::Guard) { return loadJob(true); });
}

} // namespace velquin::jobs
