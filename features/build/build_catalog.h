#pragma once

// What the Build home shows for each workflow: the catalogue order, the
// workspace's description, task and history routes, its links, and the
// one-line status of a catalogue row. Live call notes read as calling.

#include "core/models/velquin_capability.h"
#include "features/build/workflow_readiness.h"

#include <QString>

#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;
struct BasicProfile;

// The preferred capabilities in the offered order, then the rest; always
// the six offered ones, never live call notes.
std::vector<VelquinCapability> orderedBuildCapabilities(const std::vector<VelquinCapability>& preferred);

QString buildWorkspaceDescription(const AppLocalizations& catalogue, VelquinCapability capability);

// Where the ready action goes; none where it starts a conversation.
std::optional<QString> buildTaskPath(VelquinCapability capability);
// The last link of every workspace.
QString buildHistoryPath(VelquinCapability capability);

// Locations that replace the current one instead of being pushed (they are
// destinations of the scaffold, so nothing returns from them).
bool buildLinkReplacesLocation(const QString& route);

enum class BuildCatalogStatus { pending, failed, unavailable, checking, ready, needsSetup };

// The readiness snapshot and, for the receptionist, the size of its list;
// a value stays while it is read again.
struct BuildStatusInputs {
    std::optional<WorkflowReadiness> readiness;
    bool readinessFailed = false;
    std::optional<int> receptionists;
    bool receptionistsFailed = false;
};
BuildCatalogStatus buildCatalogStatus(VelquinCapability capability, const BuildStatusInputs& inputs);
// None for pending (the row shows its loading line).
std::optional<QString> buildCatalogStatusText(const AppLocalizations& catalogue, BuildCatalogStatus status);

enum class BuildLink {
    preview,
    manageReceptionists,
    recordingOptOuts,
    integrations,
    numbers,
    history,
    chat,
    jobs,
    jobTemplates,
    recording,
    smsConnect,
};

// The links card of a workspace in order. stage is none while it is not
// known; a failed read shows the receptionist management link.
std::vector<BuildLink> buildWorkspaceLinks(VelquinCapability capability, bool liveNotes,
                                           std::optional<WorkflowStage> stage, bool readinessFailed);
// The link's route; none for the actions that check first (chat, text messages).
std::optional<QString> buildLinkRoute(VelquinCapability capability, BuildLink link);

// The recording link's subtitle from the two automatic-recording switches.
QString buildRecordingStatus(const AppLocalizations& catalogue, bool inbound, bool outbound);

} // namespace velquin
