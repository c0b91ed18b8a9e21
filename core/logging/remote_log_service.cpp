/*
 * Wraps each log call in one Record and hands it to the observer before returning; with no
 * observer set, the record goes nowhere.
 */
#include "core/logging/remote_log_service.h"

namespace velquin {

RemoteLogService& RemoteLogService::instance() {
    static RemoteLogService service;
    return service;
}

void RemoteLogService::log(LogLevel level, const QString& message, const std::optional<LogError>& error,
                           const QString& tag, const LogPayload& payload, const QString& stackTrace) {
    if (observer_) {
        observer_(Record{level, message, error, tag, payload, stackTrace});
    }
}

} // namespace velquin
