#pragma once

#include <QString>

namespace velquin {

// Where the CSV export of a job's results is written: "call-task-<id>-results.csv"
// in the temporary folder. The id comes from the service, so it is reduced to
// [A-Za-z0-9_-] (others become "_", at most 64 kept) and can never leave that folder.
QString jobResultsExportPath(const QString& jobId);

} // namespace velquin
