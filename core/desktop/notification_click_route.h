#pragma once

#include "core/logging/dev_log.h"

#include <QString>

#include <optional>

namespace velquin {

// What a click on a desktop notification asks for.
struct NotificationClickDecision {
    enum class Kind { acceptCall, rejectCall, navigate, none };
    Kind kind = Kind::none;
    QString location;   // for navigate
    QString logMessage; // the line the click writes
    LogPayload logPayload;
    LogLevel logLevel = LogLevel::info;

    bool operator==(const NotificationClickDecision&) const = default;
};

// The body of a notification was clicked, not one of its buttons.
bool isNotificationBodyAction(const QString& actionId);

// Decides a click: the action ids first, then the payload forms in order
// ("/" path, "sms:", "conversation:", "job:", "dashboard"). Ids are checked
// and percent-encoded as one path segment; a path must be a location the
// route table knows and not one for signed-out users only. Anything else
// navigates nowhere and says why in its log line.
NotificationClickDecision decideNotificationClick(const QString& actionId,
                                                  const std::optional<QString>& payload);

} // namespace velquin
