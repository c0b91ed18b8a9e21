#pragma once

#include "core/api/http_client.h"

#include <QByteArray>
#include <QString>

namespace velquin {

// Where the CSV export of a job's results is written: "call-task-<id>-results.csv"
// in the temporary folder. The id comes from the service, so it is reduced to
// [A-Za-z0-9_-] (others become "_", at most 64 kept) and can never leave that folder.
QString jobResultsExportPath(const QString& jobId);

// The CSV export of a job's results (GET "/me/jobs/{id}/export", format "csv")
// as the service sent its bytes: a large export is held once, never also as text.
QCoro::Task<QByteArray> fetchJobResultsExport(http::HttpClient& client, QString jobId,
                                              CancelTokenPtr cancelToken = {});

} // namespace velquin
