#pragma once

// The item the detail pane of a wide actions or calendar page shows; reset
// with the signed-in user's providers.

#include "core/models/action_response.h"
#include "core/providers/provider_container.h"

#include <optional>

namespace velquin {

extern const StateProvider<std::optional<ActionResponse>> selectedActionProvider;

} // namespace velquin
