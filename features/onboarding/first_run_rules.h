#pragma once

// What the first run offers and how its answers read: the six capabilities
// in their offered order with their names, descriptions and icon tones, the
// primary capability a selection settles on, and the workspace each opens.
// Live call notes are never offered on their own; they read as calling.

#include "core/models/velquin_capability.h"
#include "core/navigation/app_destinations.h"
#include "core/theme/app_colors.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;

// aiReceptionist, aiAssistant, meetingRecorder, recruitingOutreach, calling, sms.
const std::vector<VelquinCapability>& firstRunOfferedCapabilities();

// The short names (firstRunCapabilityName) stand with the go-to destinations,
// which list every workflow by them.
QString firstRunCapabilityDescription(const AppLocalizations& catalogue, VelquinCapability capability);
AppIconTone firstRunCapabilityTone(VelquinCapability capability);
// The tone as a colour of the theme's roles (light or dark).
std::function<QColor(const AppColors&)> firstRunCapabilityColor(VelquinCapability capability);

// The chosen primary when it is selected, else the only selected capability,
// else none.
std::optional<VelquinCapability> effectiveFirstRunPrimary(const std::vector<VelquinCapability>& selected,
                                                          std::optional<VelquinCapability> primary);
// Two or more selected and no selected primary.
bool firstRunNeedsPrimaryChoice(const std::vector<VelquinCapability>& selected,
                                std::optional<VelquinCapability> primary);

// "/build/<id>"; live call notes open the calling workspace on its notes.
QString firstRunWorkspacePath(VelquinCapability capability);

} // namespace velquin
