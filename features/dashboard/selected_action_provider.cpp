/*
 * Defines the shared selection, which starts out empty, and registers it for the reset of
 * user-scoped providers.
 */
#include "features/dashboard/selected_action_provider.h"

#include "core/auth/user_scoped_providers.h"

namespace velquin {

const StateProvider<std::optional<ActionResponse>>
    selectedActionProvider(QStringLiteral("selectedActionProvider"),
                           [](Ref&) { return std::optional<ActionResponse>(); });

namespace {
// Has to stay below the provider: objects in one source file are initialized in order of
// definition, and this one uses it.
const UserScopedRegistration selectedActionReset(selectedActionProvider);
} // namespace

} // namespace velquin
