#include "core/jobs/job_loader.h"

#include "core/api/api_client.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <exception>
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
    auto promise = std::make_shared<QPromise<ReadOutcome>>();
    QFuture<ReadOutcome> future = promise->future();
    promise->start();
    // Only values cross: the text in, the record out.
    QThreadPool::globalInstance()->start([promise, text]() {
        ReadOutcome out;
        try {
            out.job = JobResponse::fromJsonText(std::string_view(text.constData(), size_t(text.size())));
        } catch (...) {
            out.error = std::current_exception();
        }
        promise->addResult(std::move(out));
        promise->finish();
    });
    const ReadOutcome out = co_await future;
    if (out.error) {
        std::rethrow_exception(out.error);
    }
    co_return JobResponse(*out.job);
}

QCoro::Task<JobResponse> loadJob(std::shared_ptr<ApiClient> api, QString jobId, CancelTokenPtr cancelToken) {
    QByteArray text = co_await api->getJobText(std::move(jobId), std::move(cancelToken));
    co_return co_await readJobOffThread(std::move(text));
}

} // namespace velquin::jobs
