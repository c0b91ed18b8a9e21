/*
 * Stateless lookups that turn a capability, and whatever is known of its readiness, into the
 * order, wording, routes and links that the Build screen draws. The per-workspace lookups first
 * fold live call notes into calling through asWorkspace, so both get the same answers;
 * buildWorkspaceLinks looks at the unfolded value once more to leave out the recording link. A
 * row's status takes two steps: buildCatalogStatus reduces the inputs to one status and
 * buildCatalogStatusText words it. Links work the same way: buildWorkspaceLinks picks them and
 * buildLinkRoute resolves them, asking buildHistoryPath for the history link.
 */
#include "features/build/build_catalog.h"

#include "features/onboarding/first_run_rules.h"
#include "l10n/app_localizations.h"

#include <algorithm>

namespace velquin {

namespace {

// Returns the argument unchanged except for live call notes. The switches below still list that
// value beside calling, so that they cover the enum without a default.
VelquinCapability asWorkspace(VelquinCapability capability) {
    return capability == VelquinCapability::liveCallNotes ? VelquinCapability::calling : capability;
}

} // namespace

std::vector<VelquinCapability> orderedBuildCapabilities(const std::vector<VelquinCapability>& preferred) {
    // With text messages and the receptionist preferred, in that order, this gives the
    // receptionist first and text messages second.
    const std::vector<VelquinCapability> chosen = velquin_capability::normalize(preferred);
    std::vector<VelquinCapability> ordered = chosen;
    for (VelquinCapability c : firstRunOfferedCapabilities()) {
        // Searches the chosen list, not the growing result: a capability already placed at the
        // front is skipped, so the loop adds just the ones that were not chosen, in offered order.
        if (std::find(chosen.begin(), chosen.end(), c) == chosen.end()) {
            ordered.push_back(c);
        }
    }
    return ordered;
}

QString buildWorkspaceDescription(const AppLocalizations& t, VelquinCapability capability) {
    switch (asWorkspace(capability)) {
    case VelquinCapability::aiReceptionist:
        return t.buildWorkspaceDescriptionAiReceptionist();
    case VelquinCapability::aiAssistant:
        return t.buildWorkspaceDescriptionAiAssistant();
    case VelquinCapability::meetingRecorder:
        return t.buildWorkspaceDescriptionMeetingRecorder();
    case VelquinCapability::recruitingOutreach:
        return t.buildWorkspaceDescriptionRecruitingOutreach();
    case VelquinCapability::sms:
        return t.buildWorkspaceDescriptionSms();
    // Calling takes the return after the switch, which also gives the function a result for a
    // value outside the enum.
    case VelquinCapability::calling:
    case VelquinCapability::liveCallNotes:
        break;
    }
    return t.buildWorkspaceDescriptionCalling();
}

std::optional<QString> buildTaskPath(VelquinCapability capability) {
    switch (asWorkspace(capability)) {
    case VelquinCapability::aiReceptionist:
        return QStringLiteral("/inbound-agents");
    case VelquinCapability::recruitingOutreach:
        return QStringLiteral("/job/create");
    case VelquinCapability::sms:
        return QStringLiteral("/phone?tab=messages");
    case VelquinCapability::calling:
    case VelquinCapability::liveCallNotes:
        return QStringLiteral("/phone");
    // These two have no page to open. BuildScreen::use starts a conversation when it gets no
    // route.
    case VelquinCapability::aiAssistant:
    case VelquinCapability::meetingRecorder:
        break;
    }
    return std::nullopt;
}

QString buildHistoryPath(VelquinCapability capability) {
    switch (asWorkspace(capability)) {
    case VelquinCapability::aiReceptionist:
        return QStringLiteral("/dashboard?source=inbound_ai_answered");
    case VelquinCapability::aiAssistant:
        return QStringLiteral("/dashboard?source=ai_talk");
    case VelquinCapability::meetingRecorder:
        return QStringLiteral("/dashboard?source=voice_notes");
    case VelquinCapability::recruitingOutreach:
        return QStringLiteral("/dashboard?source=job_calls");
    case VelquinCapability::sms:
        // The same route as the task path, because the messages tab both starts and lists the
        // texts.
        return QStringLiteral("/phone?tab=messages");
    case VelquinCapability::calling:
    case VelquinCapability::liveCallNotes:
        break;
    }
    return QStringLiteral("/dashboard");
}

bool buildLinkReplacesLocation(const QString& route) {
    // A prefix match, so query strings do not matter for the first two. The profile needs its
    // question mark: "/profile?tab=2" replaces the location, a bare "/profile" does not.
    return route.startsWith(QLatin1String("/dashboard")) || route.startsWith(QLatin1String("/phone")) ||
           route.startsWith(QLatin1String("/profile?"));
}

BuildCatalogStatus buildCatalogStatus(VelquinCapability capability, const BuildStatusInputs& in) {
    const bool receptionist = asWorkspace(capability) == VelquinCapability::aiReceptionist;
    // A failure counts only while there is no value to show. The receptionist needs both its
    // readiness and its list, so either one missing with its failed flag set is enough; the other
    // workspaces ignore the list.
    if ((!in.readiness && in.readinessFailed) ||
        (receptionist && !in.receptionists && in.receptionistsFailed)) {
        return BuildCatalogStatus::failed;
    }
    // A re-read keeps showing the old value.
    if (!in.readiness || (receptionist && !in.receptionists)) {
        return BuildCatalogStatus::pending;
    }
    // For the receptionist the list size is present by now, so 0 means an empty list and not an
    // unread one.
    const bool configured = receptionist && in.receptionists.value_or(0) > 0;
    switch (in.readiness->stage(asWorkspace(capability), configured)) {
    case WorkflowStage::unavailable:
        return BuildCatalogStatus::unavailable;
    case WorkflowStage::checking:
        return BuildCatalogStatus::checking;
    case WorkflowStage::ready:
        return BuildCatalogStatus::ready;
    // The remaining stages are all steps left for the user, such as a missing number, and share
    // one status.
    default:
        return BuildCatalogStatus::needsSetup;
    }
}

std::optional<QString> buildCatalogStatusText(const AppLocalizations& t, BuildCatalogStatus status) {
    switch (status) {
    case BuildCatalogStatus::pending:
        return std::nullopt;
    case BuildCatalogStatus::failed:
        return t.workflowCheckFailedTitle();
    case BuildCatalogStatus::unavailable:
        return t.workflowUnavailable();
    case BuildCatalogStatus::checking:
        return t.workflowNotConfirmedTitle();
    case BuildCatalogStatus::ready:
        return t.workflowReady();
    case BuildCatalogStatus::needsSetup:
        break;
    }
    return t.workflowNeedsSetup();
}

std::vector<BuildLink> buildWorkspaceLinks(VelquinCapability capability, bool liveNotes,
                                           std::optional<WorkflowStage> stage, bool readinessFailed) {
    using L = BuildLink;
    switch (asWorkspace(capability)) {
    case VelquinCapability::aiReceptionist: {
        std::vector<L> links{L::preview};
        // An unknown stage adds nothing by itself, while a failed read adds the link even beside a
        // stage that is ready.
        if ((stage && *stage != WorkflowStage::ready) || readinessFailed) {
            links.push_back(L::manageReceptionists);
        }
        links.insert(links.end(), {L::recordingOptOuts, L::integrations, L::numbers, L::history});
        return links;
    }
    case VelquinCapability::aiAssistant:
        return {L::chat, L::integrations, L::history};
    case VelquinCapability::meetingRecorder:
        return {L::history};
    case VelquinCapability::recruitingOutreach:
        return {L::jobs, L::jobTemplates, L::integrations, L::history};
    case VelquinCapability::sms:
        return {L::smsConnect, L::numbers, L::history};
    case VelquinCapability::calling:
    case VelquinCapability::liveCallNotes:
        break;
    }
    // Tests the capability as passed, since the folded one can no longer tell live call notes from
    // calling. Either the flag or the capability drops the recording link.
    if (liveNotes || capability == VelquinCapability::liveCallNotes) {
        return {L::numbers, L::history};
    }
    return {L::recording, L::numbers, L::history};
}

std::optional<QString> buildLinkRoute(VelquinCapability capability, BuildLink link) {
    switch (link) {
    case BuildLink::preview:
        return QStringLiteral("/inbound-agent-templates?preview=1");
    case BuildLink::manageReceptionists:
        return QStringLiteral("/inbound-agents");
    case BuildLink::recordingOptOuts:
        return QStringLiteral("/inbound-agents/recording-optouts");
    case BuildLink::integrations:
        return QStringLiteral("/settings/integrations");
    case BuildLink::numbers:
        return QStringLiteral("/profile?tab=2");
    case BuildLink::history:
        // The one route that depends on the capability; the other links lead to the same place
        // from every workspace.
        return buildHistoryPath(capability);
    case BuildLink::jobs:
        return QStringLiteral("/jobs");
    case BuildLink::jobTemplates:
        return QStringLiteral("/job-templates");
    case BuildLink::recording:
        return QStringLiteral("/settings/recording");
    // BuildScreen::linkRow gives these two their own tap handlers before it asks for a route.
    case BuildLink::chat:
    case BuildLink::smsConnect:
        break;
    }
    return std::nullopt;
}

QString buildRecordingStatus(const AppLocalizations& t, bool inbound, bool outbound) {
    if (inbound && outbound) {
        return t.settingsSubtitleRecordingAll();
    }
    if (inbound) {
        return t.settingsSubtitleRecordingInbound();
    }
    return outbound ? t.settingsSubtitleRecordingOutbound() : t.workflowNotesOff();
}

} // namespace velquin
