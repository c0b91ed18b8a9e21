#pragma once

#include <QString>

namespace velquin {

// A request path with every identifier-like segment replaced by ":id", for
// log lines and metrics: no ids, e-mail addresses or numbers leave the process.
QString telemetryApiPath(const QString& path);

} // namespace velquin
