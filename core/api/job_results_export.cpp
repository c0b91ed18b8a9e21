/*
 * Names the temporary CSV file for a job and downloads the export bytes; the two functions do not
 * call each other, and neither writes the file.
 */
#include "core/api/job_results_export.h"

#include "core/api/api_client_support.h"
#include "core/api/api_path.h"

#include <QDir>

namespace velquin {

QString jobResultsExportPath(const QString& jobId) {
    QString safe;
    // Cuts before replacing, one character for one: "../x" becomes "___x".
    for (const QChar c : jobId.left(64)) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                           c == QLatin1Char('_');
        safe.append(plain ? c : QLatin1Char('_'));
    }
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("call-task-") + safe + QStringLiteral("-results.csv"));
}

// The id and token are taken by value and so survive suspension, but the client is a reference and
// must outlive the task.
QCoro::Task<QByteArray> fetchJobResultsExport(http::HttpClient& client, QString jobId,
                                              CancelTokenPtr cancelToken) {
    http::Request r = api_detail::request("GET", apiPath(u"/me/jobs/{}/export", jobId),
                                          {{QStringLiteral("format"), QStringLiteral("csv")}});
    r.responseType = http::ResponseType::Bytes;
    auto fetching = client.fetch(std::move(r), std::move(cancelToken));
    const http::Response response = co_await fetching;
    co_return QByteArray(response.bytes);
}

} // namespace velquin
