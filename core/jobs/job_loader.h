#pragma once

#include "core/jobs/job_response.h"
#include "core/utils/cancel_token.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace velquin {
class ApiClient;
}

namespace velquin::jobs {

// One job from the service. Its answer may hold thousands of targets: the
// text is read by the fast decoder on a worker thread, never on the UI
// thread. Failures: the HTTP client's, JsonTypeError and FormatException.
QCoro::Task<JobResponse> loadJob(std::shared_ptr<ApiClient> api, QString jobId,
                                 CancelTokenPtr cancelToken = {});

// A job answer's text read on a worker thread; the caller's thread only
// waits, and the record reaches it moved, not copied.
QCoro::Task<JobResponse> readJobOffThread(QByteArray text);

// Lets go of a job on a worker thread: freeing thousands of targets would
// hold the UI thread.
void releaseJobOffThread(JobResponse job);

} // namespace velquin::jobs
