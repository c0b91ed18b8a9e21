#pragma once

#include "core/logging/dev_log.h"

#include <functional>

namespace velquin {

// The batched upload of log records. This form only accepts records and
// offers them to an observer; queueing and upload live with the upload itself.
class RemoteLogService {
public:
    static RemoteLogService& instance();

    void log(LogLevel level, const QString& message, const std::optional<LogError>& error, const QString& tag,
             const LogPayload& payload, const QString& stackTrace);

    struct Record {
        LogLevel level;
        QString message;
        std::optional<LogError> error;
        QString tag;
        LogPayload payload;
        QString stackTrace;
    };
    // Sees every record handed over (tests).
    void setObserver(std::function<void(const Record&)> observer) { observer_ = std::move(observer); }

private:
    std::function<void(const Record&)> observer_;
};

} // namespace velquin
