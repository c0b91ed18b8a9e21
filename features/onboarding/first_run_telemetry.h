#pragma once

// The first-run events and the payload each logs: the event's wire id, the
// process's first-run variant and attempt id, and the selection in the
// offered order. FirstRunTelemetry::record writes it to the developer log.

#include "core/logging/dev_log.h"
#include "core/models/velquin_capability.h"
#include "core/router/post_auth_resolver.h"

#include <QString>

#include <optional>
#include <vector>

namespace velquin {

enum class FirstRunEvent : int {
    outcomesViewed,
    outcomesSubmitted,
    outcomesSkipped,
    primaryViewed,
    startViewed,
    tryNow,
    setupLater,
    firstResultStarted,
    firstResultFailed,
    firstResultShown,
    preferenceSaveFailed,
    completionSaveFailed,
    notificationsPrompted,
    notificationsGranted,
    notificationsDeclined,
};

// "first_run.outcomes_viewed" ...
QString firstRunEventId(FirstRunEvent event);

// "flow_version", "selected_count", "capability_ids" (a list, only when not
// empty) and "primary_capability_id" (only with a primary), in that order.
LogPayload buildFirstRunTelemetryPayload(std::optional<VelquinCapability> primary,
                                         const std::vector<VelquinCapability>& selected);
// "event", "first_run_variant" (null when unset), "first_run_attempt_id"
// (once set), then the selection payload with its list joined by ",".
LogPayload flattenFirstRunTelemetryPayload(FirstRunEvent event, std::optional<VelquinCapability> primary,
                                           const std::vector<VelquinCapability>& selected);

} // namespace velquin
