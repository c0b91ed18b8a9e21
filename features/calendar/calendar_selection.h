#pragma once

// The item shown in the calendar page's detail pane on wide windows.

#include "core/models/action_response.h"
#include "core/providers/provider_container.h"

#include <optional>

namespace velquin {

// Reset at a change of user.
extern const StateProvider<std::optional<ActionResponse>> selectedCalendarItemProvider;

} // namespace velquin
