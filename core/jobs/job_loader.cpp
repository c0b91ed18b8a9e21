#include "core/jobs/job_loader.h"

#include "core/api/api_client.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <exception>
#include <memory>
#include <optional>
#include <string_view>

namespace velquin::jobs {

namespace {

// Exceptions cross the thread as values: the UI thread rethrows them.
struct ReadOutcome {
    std::optional<JobResponse> job;
    std::exception_ptr error;
};

} // namespace

QCoro::Task<JobResponse> readJobOffThread(QByteArray text) {
    // The worker fills the outcome; the future only says when. Awaiting a
    // future of the record itself would copy it on this thread, twice.
    auto outcome = std::make_shared<ReadOutcome>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    // Only values cross: the text in, the record out.
    QThreadPool::globalInstance()->start([promise, outcome, text]() {
        try {
            outcome->job = JobResponse::fromJsonText(std::string_view(text.constData(), size_t(text.size())));
        } catch (...) {
            outcome->error = std::current_exception();
        }
        promise->finish();
    });
    co_await done;
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    co_return JobResponse(std::move(*outcome->job));
}

void releaseJobOffThread(JobResponse job) {
    auto held = std::make_shared<JobResponse>(std::move(job));
    QThreadPool::globalInstance()->start([held]() mutable { held.reset(); });
}

QCoro::Task<JobResponse> loadJob(std::shared_ptr<ApiClient> api, QString jobId, CancelTokenPtr cancelToken) {
    QByteArray text = co_await api->getJobText(std::move(jobId), std::move(cancelToken));
    co_return co_await readJobOffThread(std::move(text));
}

} // namespace velquin::jobs
