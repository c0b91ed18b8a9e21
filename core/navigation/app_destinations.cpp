/*
 * Builds the list of places in the app that can be found by name, filters it by typed text and
 * decides how a chosen one is opened. appDestinations makes the list from the localized strings it
 * is given, matchDestinations narrows it by label, and destinationOpeningFor looks only at the
 * route text. Nothing is cached between calls except the fixed route list of
 * destinationOpeningFor, so a list has to be built again to show another language.
 */
#include "core/navigation/app_destinations.h"

#include "l10n/app_localizations.h"

namespace velquin {

// Calling and live call notes share one name. The switch has no default, so a compiler can warn
// when a new enumerator is not handled.
QString firstRunCapabilityName(const AppLocalizations& c, VelquinCapability capability) {
    switch (capability) {
    case VelquinCapability::aiReceptionist:
        return c.firstRunCapabilityAiReceptionist();
    case VelquinCapability::aiAssistant:
        return c.firstRunCapabilityAiAssistant();
    case VelquinCapability::meetingRecorder:
        return c.firstRunCapabilityMeetingRecorder();
    case VelquinCapability::recruitingOutreach:
        return c.firstRunCapabilityRecruitingOutreach();
    case VelquinCapability::calling:
    case VelquinCapability::liveCallNotes:
        return c.firstRunCapabilityCalling();
    case VelquinCapability::sms:
        return c.firstRunCapabilitySms();
    }
    // Reached only by a value outside the cases above; it keeps the function from ending without a
    // return.
    return c.firstRunCapabilityCalling();
}

// Each entry holds its own label, the label of the place it sits under, and its route. The order
// here is also the order in which matches are returned.
std::vector<AppDestination> appDestinations(const AppLocalizations& c) {
    // Read once because these serve as parents of several entries, and some are labels of their
    // own as well.
    const QString activity = c.navigationActivity();
    const QString build = c.navigationBuild();
    const QString you = c.navigationYou();
    const QString settings = c.settingsTitle();
    const QString outreach = c.navigationLocationBuildOutreach();
    const QString receptionist = c.navigationLocationBuildReceptionist();
    const QString security = c.navigationLocationSettingsSecurity();

    // A top-level place names itself as its parent, as Phone does. The three Activity pages all
    // sit under Activity.
    std::vector<AppDestination> d{
        {activity, activity, QStringLiteral("/dashboard")},
        {c.activityOutcomes(), activity, QStringLiteral("/actions")},
        {c.navigationDestinationCalendar(), activity, QStringLiteral("/calendar")},
        {c.glassNavigationRailPhone(), c.glassNavigationRailPhone(), QStringLiteral("/phone")},
        {build, build, QStringLiteral("/build")},
        {you, you, QStringLiteral("/profile")},
    };
    // liveCallNotes is left out of the list: it has the same name as calling and would add a
    // second entry with an equal label.
    for (VelquinCapability capability :
         {VelquinCapability::aiReceptionist, VelquinCapability::aiAssistant,
          VelquinCapability::meetingRecorder, VelquinCapability::recruitingOutreach,
          VelquinCapability::calling, VelquinCapability::sms}) {
        // The last path segment comes from wireId, not from the translated name, so the route does
        // not change with the language.
        d.push_back({firstRunCapabilityName(c, capability), build,
                     QStringLiteral("/build/") + velquin_capability::wireId(capability)});
    }
    // Parents may be deeper than a top-level place: devices and passkeys sit under security, and
    // job pages under outreach. A route may carry a query, as "/profile?tab=1" does for the plan.
    const std::vector<AppDestination> rest{
        {c.actionsViewModeJobs(), outreach, QStringLiteral("/jobs")},
        {c.jobsHomeNewButton(), outreach, QStringLiteral("/job/create")},
        {c.jobsManageTemplates(), outreach, QStringLiteral("/job-templates")},
        {c.inboundAgentsTitle(), build, QStringLiteral("/inbound-agents")},
        {c.inboundAgentTemplatesDestination(), receptionist, QStringLiteral("/inbound-agent-templates")},
        {c.inboundAgentsManageRecordingOptOuts(), receptionist,
         QStringLiteral("/inbound-agents/recording-optouts")},
        {c.integrationsAddIntegration(), c.inboundAgentsManageMcpServers(),
         QStringLiteral("/mcp-marketplace")},
        {c.developerScopeAiChatShort(), c.navigationLocationBuildAssistant(), QStringLiteral("/chat")},
        {c.profileTabPlan(), you, QStringLiteral("/profile?tab=1")},
        {c.profileSelectnumberscreenSelectNewNumber(), you, QStringLiteral("/profile/select-number")},
        {settings, you, QStringLiteral("/settings")},
        {c.settingsRowFirstRunPreferences(), settings, QStringLiteral("/onboarding/outcomes?edit=1")},
        {c.onboardingNotifTitle(), settings, QStringLiteral("/settings/notifications")},
        {c.settingsVoicemailsettingsscreenEnableVoicemail(), settings, QStringLiteral("/settings/voicemail")},
        {c.settingsRemindersscreenEnableReminders(), settings, QStringLiteral("/settings/reminders")},
        {c.settingsRecordingsettingsscreenCallRecording(), settings, QStringLiteral("/settings/recording")},
        {c.settingsAivoicesettingsscreenAiVoice(), settings, QStringLiteral("/settings/ai-voice")},
        {c.integrationToolsAssistantRow(), settings, QStringLiteral("/settings/assistant-tools")},
        {c.inboundAgentsManageMcpServers(), settings, QStringLiteral("/settings/integrations")},
        {c.settingsRowSecurity(), settings, QStringLiteral("/settings/security")},
        {c.devicesScreenTitle(), security, QStringLiteral("/settings/devices")},
        {c.settingsRowPasskeys(), security, QStringLiteral("/settings/passkeys")},
        {c.settingsMfasettingsscreenTwoFactorAuthentication(), security, QStringLiteral("/settings/mfa")},
        {c.profileCustomPasswordChangeAction(), security, QStringLiteral("/settings/change-password")},
        {c.settingsChangeemailscreenChangeEmail(), security, QStringLiteral("/settings/change-email")},
        {c.settingsLanguageTitle(), settings, QStringLiteral("/settings/language")},
        {c.settingsRowAbout(), settings, QStringLiteral("/settings/about")},
    };
    d.insert(d.end(), rest.begin(), rest.end());
    return d;
}

// Returns copies in list order, with no ranking. Only the label is searched, so typing a parent's
// name does not bring up its children unless their labels contain it too.
std::vector<AppDestination> matchDestinations(const std::vector<AppDestination>& destinations,
                                              const QString& query) {
    // "  Phone " becomes "phone". A query of nothing but spaces becomes empty, and since every
    // string contains the empty string, the whole list is returned.
    const QString q = query.trimmed().toLower();
    std::vector<AppDestination> matches;
    for (const AppDestination& d : destinations) {
        if (d.label.toLower().contains(q)) {
            matches.push_back(d);
        }
    }
    return matches;
}

// Routes shown by the scaffold replace the location; the rest are pushed on top, so going back
// returns to where the user was.
DestinationOpening destinationOpeningFor(const QString& path) {
    static const QStringList destinations = {QStringLiteral("/dashboard"), QStringLiteral("/actions"),
                                             QStringLiteral("/calendar"), QStringLiteral("/phone"),
                                             QStringLiteral("/profile")};
    // "/build/" routes pass by prefix and "/profile?tab=1" by the last test.
    // "/profile/select-number" meets none of the three and is pushed, as are "/jobs" and
    // "/settings".
    if (path.startsWith(QLatin1String("/build")) || destinations.contains(path) ||
        path.startsWith(QLatin1String("/profile?"))) {
        return DestinationOpening::go;
    }
    return DestinationOpening::push;
}

} // namespace velquin
