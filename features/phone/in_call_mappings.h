#pragma once

// The small mappings every in-call screen shares: an audio output's icon and
// short name, the kind of call and the workflow it belongs to, and the icon
// tone its visuals take.

#include "core/calling/voip_state.h"
#include "core/models/call_experience.h"
#include "core/models/velquin_capability.h"
#include "core/theme/app_colors.h"

#include <QString>

#include <optional>

namespace velquin {

class AINumbersCache;
class AppLocalizations;

char16_t inCallOutputIcon(AudioOutputType type);
// A label short enough for a control with little room.
QString inCallOutputShortName(const AppLocalizations& l10n, const AudioOutputDevice& device);

// The call's experience, with the user's AI numbers (none: not known).
VoIPCallExperience inCallExperience(const VoIPState& state, const AINumbersCache* aiNumbers);
std::optional<VelquinCapability> inCallCapability(const VoIPState& state, VoIPCallExperience experience);
AppIconTone inCallTone(std::optional<VelquinCapability> capability);

} // namespace velquin
