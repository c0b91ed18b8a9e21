/*
 * Works out what the first run shows and where it leads for a set of capabilities: description,
 * icon tone, primary and workspace path. The two primary functions normalize the selection and
 * fold live call notes into calling, so they agree: whenever a choice is still needed, no
 * effective primary is returned. The lookups by capability do not fold, so live call notes keep a
 * description, tone and path of their own.
 */
#include "features/onboarding/first_run_rules.h"

#include "l10n/app_localizations.h"

#include <algorithm>

namespace velquin {

namespace {

VelquinCapability asOffered(VelquinCapability capability) {
    return capability == VelquinCapability::liveCallNotes ? VelquinCapability::calling : capability;
}

bool holds(const std::vector<VelquinCapability>& set, VelquinCapability capability) {
    return std::find(set.begin(), set.end(), capability) != set.end();
}

} // namespace

const std::vector<VelquinCapability>& firstRunOfferedCapabilities() {
    // Built on the first call and shared from then on, so a caller may keep the reference.
    static const std::vector<VelquinCapability> offered{
        VelquinCapability::aiReceptionist,  VelquinCapability::aiAssistant,
        VelquinCapability::meetingRecorder, VelquinCapability::recruitingOutreach,
        VelquinCapability::calling,         VelquinCapability::sms,
    };
    return offered;
}

QString firstRunCapabilityDescription(const AppLocalizations& c, VelquinCapability capability) {
    switch (capability) {
    case VelquinCapability::aiReceptionist:
        return c.firstRunCapabilityAiReceptionistDescription();
    case VelquinCapability::aiAssistant:
        return c.firstRunCapabilityAiAssistantDescription();
    case VelquinCapability::liveCallNotes:
        return c.firstRunCapabilityLiveCallNotesDescription();
    case VelquinCapability::meetingRecorder:
        return c.firstRunCapabilityMeetingRecorderDescription();
    case VelquinCapability::recruitingOutreach:
        return c.firstRunCapabilityRecruitingOutreachDescription();
    case VelquinCapability::calling:
        return c.firstRunCapabilityCallingDescription();
    case VelquinCapability::sms:
        return c.workflowSmsDescription();
    }
    return c.firstRunCapabilityCallingDescription();
}

AppIconTone firstRunCapabilityTone(VelquinCapability capability) {
    switch (capability) {
    case VelquinCapability::aiReceptionist:
    case VelquinCapability::calling:
        return AppIconTone::blue;
    case VelquinCapability::aiAssistant:
        return AppIconTone::violet;
    case VelquinCapability::liveCallNotes:
    case VelquinCapability::sms:
        return AppIconTone::green;
    case VelquinCapability::meetingRecorder:
        return AppIconTone::rose;
    case VelquinCapability::recruitingOutreach:
        return AppIconTone::amber;
    }
    return AppIconTone::blue;
}

std::function<QColor(const AppColors&)> firstRunCapabilityColor(VelquinCapability capability) {
    const AppIconTone tone = firstRunCapabilityTone(capability);
    return [tone](const AppColors& roles) {
        // The theme is told by address, not by comparing colours: the caller must pass the very
        // object AppColors::dark() returns, as a copy of it would get the light tone.
        return &roles == &AppColors::dark() ? appIconToneDark(tone) : appIconToneLight(tone);
    };
}

std::optional<VelquinCapability> effectiveFirstRunPrimary(const std::vector<VelquinCapability>& selected,
                                                          std::optional<VelquinCapability> primary) {
    // Normalizing comes before the size is read: calling with live call notes counts as one here,
    // so calling becomes the primary without a question.
    const std::vector<VelquinCapability> set = velquin_capability::normalize(selected);
    if (primary && holds(set, asOffered(*primary))) {
        return asOffered(*primary);
    }
    // An empty selection gives no primary even when one is passed in: the lookup above finds
    // nothing and the size is not one.
    if (set.size() == 1) {
        return set.front();
    }
    return std::nullopt;
}

bool firstRunNeedsPrimaryChoice(const std::vector<VelquinCapability>& selected,
                                std::optional<VelquinCapability> primary) {
    const std::vector<VelquinCapability> set = velquin_capability::normalize(selected);
    // With one selected, a primary that is no longer among them raises no question, since
    // effectiveFirstRunPrimary falls back to the one left.
    if (set.size() < 2) {
        return false;
    }
    return !primary || !holds(set, asOffered(*primary));
}

QString firstRunWorkspacePath(VelquinCapability capability) {
    if (capability == VelquinCapability::liveCallNotes) {
        return QStringLiteral("/build/calling?notes=1");
    }
    return QStringLiteral("/build/") + velquin_capability::wireId(capability);
}

} // namespace velquin
