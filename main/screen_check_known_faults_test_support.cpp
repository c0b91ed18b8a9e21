#include "main/screen_check_known_faults.h"

#include <QRegularExpression>

namespace velquin::testing {

namespace {

// What a screen's own description asks for.
constexpr const char* kContactEdit =
    "the contact form: the first-name field takes the focus when adding, not when editing";

// The keyboard's way through the window, mended on the focus115 branch.
constexpr const char* kEscapeInTitleBar =
    "focus115: Escape is handled for the whole window; pressed in the title bar it never reaches the page";
constexpr const char* kEscapeAfterGo = "focus115: Escape leaves a page reached by location (a link, a "
                                       "notice, a settings row) as it leaves a pushed one";
constexpr const char* kEscapeOutsidePage =
    "focus115: the page opens with the keyboard left in the title bar, so Escape pressed there goes nowhere";
constexpr const char* kKeyboardIntoPage = "focus115: the router moves the keyboard into the page it opens";
constexpr const char* kNoticeTakesKeyboard =
    "focus115: a notice shown as the page opens takes the keyboard from it";
constexpr const char* kKeyboardBackToOpener =
    "focus115: a surface hands the keyboard back to the control that opened it, on every way it closes";
constexpr const char* kTabWrapsAtTitleBar = "focus115: with the title bar's stops in the window, the page's "
                                            "own Tab order comes round before its header";
constexpr const char* kRebuildLosesKeyboard =
    "focus115: a call task's page rebuilds its filters and rows under the keyboard, which is lost on the way";
// What is painted, mended on the paint118 branch.
constexpr const char* kRowsAt1024 =
    "paint118: row titles, badges and times cut to a stub at 1024 px (elide the name, never the time)";
constexpr const char* kSearchField =
    "paint118: the go-to search's field stands at the window's edge without its box";
// Seen by the stronger check, on no branch yet.
constexpr const char* kShownBelowFold =
    "the kit: widgets below a scroll area's fold report themselves shown to a screen reader";
constexpr const char* kWheelColumn = "the kit: the wheel picker's columns have no name and no focus ring";
constexpr const char* kRowMetaContrast = "the conversation rows' time meta below 4.5:1";
constexpr const char* kUrlLabel = "the SMS connect sheet's address label lays out left to right in Arabic";

} // namespace

const std::vector<KnownScreenFault>& knownScreenFaults() {
    static const std::vector<KnownScreenFault> rows = {
        {"/contacts/edit", "first-field", "QLineEdit #appTextFieldEditor", kContactEdit},
        {"*", "escape", "velquin::TitleBarButton #titleBar.sidebar", kEscapeInTitleBar},
        {"*", "escape-go", "velquin::TitleBarButton #titleBar.sidebar", kEscapeInTitleBar},
        {"/account-deletion", "escape-go", "velquin::AccountDeletionScreen #screen.accountDeletion",
         kEscapeAfterGo},
        {"/actions/edit-categories", "escape-go", "velquin::EditCategoriesScreen #EditCategoriesScreen",
         kEscapeAfterGo},
        {"/device-management", "escape-go", "velquin::DeviceManagementScreen #screen.deviceManagement",
         kEscapeAfterGo},
        {"/inbound-agent-templates", "escape-go",
         "velquin::InboundAgentTemplatesScreen #screen.inboundAgentTemplates", kEscapeAfterGo},
        {"/inbound-agents", "escape-go", "velquin::InboundAgentsListScreen #screen.inboundAgents",
         kEscapeAfterGo},
        {"/inbound-agents/:id", "escape-go", "velquin::InboundAgentDetailScreen #screen.inboundAgentDetail",
         kEscapeAfterGo},
        {"/inbound-agents/recording-optouts", "escape-go",
         "velquin::RecordingOptOutsScreen #screen.recordingOptOuts", kEscapeAfterGo},
        {"/legal/consent", "escape-go", "velquin::LegalConsentScreen #screen.legalConsent", kEscapeAfterGo},
        {"/legal/data-export", "escape-go", "velquin::DataExportScreen #screen.dataExport", kEscapeAfterGo},
        {"/legal/manage-consents", "escape-go", "velquin::ManageConsentsScreen #screen.manageConsents",
         kEscapeAfterGo},
        {"/mcp-marketplace", "escape-go", "velquin::MCPMarketplaceScreen #screen.mcpMarketplace",
         kEscapeAfterGo},
        {"/onboarding/notifications", "escape-go",
         "velquin::NotificationsPermissionScreen #onboarding.notifications", kEscapeAfterGo},
        {"/onboarding/outcomes", "escape-go", "velquin::FirstRunOutcomeScreen #onboarding.outcomes",
         kEscapeAfterGo},
        {"/onboarding/start", "escape-go", "velquin::FirstRunStartScreen #onboarding.start", kEscapeAfterGo},
        {"/profile/select-number", "escape-go", "velquin::SelectNumberScreen #screen.selectNumber",
         kEscapeAfterGo},
        {"/settings", "escape-go", "velquin::SettingsScreen #screen.settings", kEscapeAfterGo},
        {"/settings/about", "escape-go", "velquin::AboutScreen #screen.about", kEscapeAfterGo},
        {"/settings/about/licenses", "escape-go", "velquin::LicensesScreen #screen.licenses", kEscapeAfterGo},
        {"/settings/billing", "escape-go", "velquin::BillingScreen #screen.billing", kEscapeAfterGo},
        {"/settings/calendars", "escape-go", "velquin::CalendarSelectionScreen #screen.calendarSelection",
         kEscapeAfterGo},
        {"/settings/change-email", "escape-go", "velquin::ChangeEmailScreen #screen.changeEmail",
         kEscapeAfterGo},
        {"/settings/change-password", "escape-go", "velquin::ChangePasswordScreen #screen.changePassword",
         kEscapeAfterGo},
        {"/settings/confirm-email-change", "escape-go",
         "velquin::ConfirmEmailChangeScreen #screen.confirmEmailChange", kEscapeAfterGo},
        {"/settings/developer", "escape-go", "velquin::DeveloperScreen #screen.developer", kEscapeAfterGo},
        {"/settings/developer/new-key", "escape-go", "velquin::NewAPIKeyScreen #screen.newApiKey",
         kEscapeAfterGo},
        {"/settings/device-notifications", "escape-go",
         "velquin::DeviceNotificationSettingsScreen #screen.deviceNotificationSettings", kEscapeAfterGo},
        {"/settings/devices", "escape-go", "velquin::DevicesScreen #screen.devices", kEscapeAfterGo},
        {"/settings/integrations", "escape-go", "velquin::IntegrationsScreen #screen.integrations",
         kEscapeAfterGo},
        {"/settings/language", "escape-go", "velquin::LanguageSettingsScreen #screen.languageSettings",
         kEscapeAfterGo},
        {"/settings/mfa", "escape-go", "velquin::MFASettingsScreen #screen.mfaSettings", kEscapeAfterGo},
        {"/settings/mfa/setup", "escape-go", "velquin::MFASetupScreen #screen.mfaSetup", kEscapeAfterGo},
        {"/settings/notifications", "escape-go",
         "velquin::NotificationSettingsScreen #screen.notificationSettings", kEscapeAfterGo},
        {"/settings/outlook-calendars", "escape-go",
         "velquin::CalendarSelectionScreen #screen.outlookCalendarSelection", kEscapeAfterGo},
        {"/settings/passkeys", "escape-go", "velquin::PasskeysScreen #screen.passkeys", kEscapeAfterGo},
        {"/settings/recording", "escape-go", "velquin::RecordingSettingsScreen #screen.recordingSettings",
         kEscapeAfterGo},
        {"/settings/reminders", "escape-go", "velquin::RemindersScreen #screen.reminders", kEscapeAfterGo},
        {"/settings/restore", "escape-go", "velquin::RestoreAccountScreen #screen.restoreAccount",
         kEscapeAfterGo},
        {"/settings/security", "escape-go", "velquin::SecurityHubScreen #screen.securityHub", kEscapeAfterGo},
        {"/connected-tools", "escape", "velquin::ConnectedToolsPickerScreen #screen.connectedToolsPicker",
         kEscapeOutsidePage},
        {"/inbound-agent-templates", "escape",
         "velquin::InboundAgentTemplatesScreen #screen.inboundAgentTemplates", kEscapeOutsidePage},
        {"/inbound-agents/:id", "escape", "velquin::InboundAgentDetailScreen #screen.inboundAgentDetail",
         kEscapeOutsidePage},
        {"/inbound-agents/recording-optouts", "escape",
         "velquin::RecordingOptOutsScreen #screen.recordingOptOuts", kEscapeOutsidePage},
        {"/job/:id", "escape", "velquin::jobs::JobDetailScreen #screen.jobDetail", kEscapeOutsidePage},
        {"/legal/data-export", "escape", "velquin::DataExportScreen #screen.dataExport", kEscapeOutsidePage},
        {"/onboarding/notifications", "escape",
         "velquin::NotificationsPermissionScreen #onboarding.notifications", kEscapeOutsidePage},
        {"/profile/select-number/requirements/:country", "escape",
         "velquin::NumberRequirementsScreen #screen.numberRequirements", kEscapeOutsidePage},
        {"/settings/ai-voice", "escape", "velquin::AIVoiceSettingsScreen #screen.aiVoiceSettings",
         kEscapeOutsidePage},
        {"/settings/assistant-tools", "escape",
         "velquin::AssistantConnectedToolsScreen #screen.assistantConnectedTools", kEscapeOutsidePage},
        {"/settings/billing", "escape", "velquin::BillingScreen #screen.billing", kEscapeOutsidePage},
        {"/settings/calendars", "escape", "velquin::CalendarSelectionScreen #screen.calendarSelection",
         kEscapeOutsidePage},
        {"/settings/change-email", "escape", "velquin::ChangeEmailScreen #screen.changeEmail",
         kEscapeOutsidePage},
        {"/settings/confirm-email-change", "escape",
         "velquin::ConfirmEmailChangeScreen #screen.confirmEmailChange", kEscapeOutsidePage},
        {"/settings/device-notifications", "escape",
         "velquin::DeviceNotificationSettingsScreen #screen.deviceNotificationSettings", kEscapeOutsidePage},
        {"/settings/devices", "escape", "velquin::DevicesScreen #screen.devices", kEscapeOutsidePage},
        {"/settings/mfa", "escape", "velquin::MFASettingsScreen #screen.mfaSettings", kEscapeOutsidePage},
        {"/settings/mfa/setup", "escape", "velquin::MFASetupScreen #screen.mfaSetup", kEscapeOutsidePage},
        {"/settings/outlook-calendars", "escape",
         "velquin::CalendarSelectionScreen #screen.outlookCalendarSelection", kEscapeOutsidePage},
        {"/settings/passkeys", "escape", "velquin::PasskeysScreen #screen.passkeys", kEscapeOutsidePage},
        {"/settings/restore", "escape", "velquin::RestoreAccountScreen #screen.restoreAccount",
         kEscapeOutsidePage},
        {"/settings/security/activity", "escape", "velquin::SecurityActivityScreen #screen.securityActivity",
         kEscapeOutsidePage},
        {"/connected-tools", "focus-on-open", "velquin::TitleBarButton #titleBar.sidebar", kKeyboardIntoPage},
        {"/inbound-agent-templates", "focus-on-open", "velquin::TitleBarButton #titleBar.sidebar",
         kKeyboardIntoPage},
        {"/inbound-agents/:id", "focus-on-open", "velquin::TitleBarButton #titleBar.sidebar",
         kKeyboardIntoPage},
        {"/inbound-agents/recording-optouts", "focus-on-open", "velquin::TitleBarButton #titleBar.sidebar",
         kKeyboardIntoPage},
        {"/job/:id", "focus-on-open", "velquin::TitleBarButton #titleBar.sidebar", kKeyboardIntoPage},
        {"/legal/data-export", "focus-on-open", "velquin::TitleBarButton #titleBar.sidebar",
         kKeyboardIntoPage},
        {"/onboarding/notifications", "focus-on-open", "velquin::TitleBarButton #titleBar.sidebar",
         kKeyboardIntoPage},
        {"/profile", "focus-on-open", "velquin::RailEntry #nav.build", kKeyboardIntoPage},
        {"/profile/select-number/requirements/:country", "focus-on-open",
         "velquin::TitleBarButton #titleBar.sidebar", kKeyboardIntoPage},
        {"/settings/assistant-tools", "focus-on-open", "velquin::TitleBarButton #titleBar.sidebar",
         kKeyboardIntoPage},
        {"/settings/security/activity", "f5", "velquin::TitleBarButton #titleBar.sidebar", kKeyboardIntoPage},
        {"/legal/data-export", "focus-on-open", "QToolButton #appNotificationClose", kNoticeTakesKeyboard},
        {"/build/:capability", "focus-after-close", "velquin::ActionsFab #actions-fab",
         kKeyboardBackToOpener},
        {"/conversation/:id", "focus-after-close", "velquin::InteractiveSurface #header.more",
         kKeyboardBackToOpener},
        {"/dashboard", "focus-after-close", "velquin::InteractiveSurface #header.more",
         kKeyboardBackToOpener},
        {"/job/:id", "focus-after-close", "velquin::InteractiveSurface #header.more", kKeyboardBackToOpener},
        {"/settings/integrations", "focus-after-close", "velquin::InteractiveSurface #header.more",
         kKeyboardBackToOpener},
        {"/inbound-agents/:id", "tab-order", "velquin::PaintedSwitch #inboundAgentDetail.enabled.switch",
         kTabWrapsAtTitleBar},
        {"/inbound-agents/:id", "tab-reach", "QPushButton #inboundAgentDetail.test", kTabWrapsAtTitleBar},
        {"/inbound-agents/:id", "tab-reach", "velquin::InteractiveSurface #header.more", kTabWrapsAtTitleBar},
        {"/job/:id", "focus-ring", "velquin::AppChip #jobs.filter.all", kRebuildLosesKeyboard},
        {"/job/:id", "focus-ring", "velquin::AppChip #jobs.filter.success", kRebuildLosesKeyboard},
        {"/job/:id", "focus-ring", "velquin::AppChip #jobs.filter.failed", kRebuildLosesKeyboard},
        {"/job/:id", "focus-ring", "velquin::AppChip #jobs.filter.pending", kRebuildLosesKeyboard},
        {"/job/:id", "tab-reach", "velquin::InteractiveSurface #header.more", kRebuildLosesKeyboard},
        {"/job/:id", "tab-reach", "velquin::InteractiveSurface in velquin::AppChip #jobs.filter.all",
         kRebuildLosesKeyboard},
        {"/job/:id", "tab-reach", "velquin::InteractiveSurface in velquin::AppChip #jobs.filter.success",
         kRebuildLosesKeyboard},
        {"/job/:id", "tab-reach", "velquin::InteractiveSurface in velquin::AppChip #jobs.filter.failed",
         kRebuildLosesKeyboard},
        {"/job/:id", "tab-reach", "velquin::InteractiveSurface in velquin::AppChip #jobs.filter.pending",
         kRebuildLosesKeyboard},
        {"/job/:id", "tab-reach", "QListView #jobs.detail.recipients.list", kRebuildLosesKeyboard},
        {"/job/:id", "tab-reach", "velquin::jobs::JobRecipientExtras #jobs.detail.recipients.extras",
         kRebuildLosesKeyboard},
        {"/job/:id", "tab-reach", "velquin::AuthActionButton #jobs.budget.check", kRebuildLosesKeyboard},
        {"/job/:id", "tab-reach", "velquin::AuthActionButton #jobs.estimate.check", kRebuildLosesKeyboard},
        {"/build", "a11y-fold", "QScrollArea #search.results", kShownBelowFold},
        {"/job-templates/edit/:id", "a11y-fold",
         "QScrollArea in velquin::jobs::EditJobTemplateScreen #screen.editJobTemplate", kShownBelowFold},
        {"/job-templates/edit/:id", "a11y-fold", "QScrollArea in velquin::jobs::TemplateIconPicker",
         kShownBelowFold},
        {"/job-templates/new", "a11y-fold",
         "QScrollArea in velquin::jobs::EditJobTemplateScreen #screen.editJobTemplate", kShownBelowFold},
        {"/job-templates/new", "a11y-fold", "QScrollArea in velquin::jobs::TemplateIconPicker",
         kShownBelowFold},
        {"/job/:id", "a11y-fold", "QScrollArea in velquin::SettingsPage", kShownBelowFold},
        {"*", "a11y-fold", "QScrollArea #appSheetScroll", kShownBelowFold},
        {"/profile", "a11y-fold", "QScrollArea in QWidget #glassHeaderPage", kShownBelowFold},
        {"/settings", "a11y-fold", "QScrollArea in velquin::SettingsPage", kShownBelowFold},
        {"/settings/about/licenses", "a11y-fold", "QScrollArea in velquin::SettingsPage", kShownBelowFold},
        {"/settings/ai-voice", "a11y-fold", "QScrollArea in velquin::SettingsPage", kShownBelowFold},
        {"/settings/developer/new-key", "a11y-fold", "QScrollArea in velquin::SettingsPage", kShownBelowFold},
        {"/settings/language", "a11y-fold", "QScrollArea in velquin::SettingsPage", kShownBelowFold},
        {"/settings/notifications", "a11y-fold", "QScrollArea in velquin::SettingsPage", kShownBelowFold},
        {"/calendar", "a11y-name", "velquin::WheelColumn #picker.wheel.0", kWheelColumn},
        {"/calendar", "a11y-name", "velquin::WheelColumn #picker.wheel.1", kWheelColumn},
        {"/calendar", "focus-ring", "velquin::WheelColumn #picker.wheel.0", kWheelColumn},
        {"/calendar", "focus-ring", "velquin::WheelColumn #picker.wheel.1", kWheelColumn},
        {"/job/create", "a11y-name", "velquin::WheelColumn #picker.wheel.3", kWheelColumn},
        {"/job/create", "a11y-name", "velquin::WheelColumn #picker.wheel.4", kWheelColumn},
        {"/job/create", "a11y-name", "velquin::WheelColumn #picker.wheel.5", kWheelColumn},
        {"/job/create", "a11y-name", "velquin::WheelColumn #picker.wheel.6", kWheelColumn},
        {"/job/create", "focus-ring", "velquin::WheelColumn #picker.wheel.3", kWheelColumn},
        {"/job/create", "focus-ring", "velquin::WheelColumn #picker.wheel.4", kWheelColumn},
        {"/job/create", "focus-ring", "velquin::WheelColumn #picker.wheel.5", kWheelColumn},
        {"/job/create", "focus-ring", "velquin::WheelColumn #picker.wheel.6", kWheelColumn},
        {"/build", "focus-ring", "QLineEdit #search.query", kSearchField},
        {"/actions", "cut", "QListView in velquin::PaginatedListView #actions.list row text", kRowsAt1024},
        {"/dashboard", "contrast", "QListView in velquin::PaginatedListView #dashboard.list row text",
         kRowMetaContrast},
        {"/dashboard", "cut", "QListView in velquin::PaginatedListView #dashboard.list row text",
         kRowsAt1024},
        {"/build/:capability", "mirrored", "QLabel #workflow.sms.url", kUrlLabel},
    };
    return rows;
}

bool knownScreenFault(const QString& route, const Finding& finding) {
    return knownScreenFault(knownScreenFaults(), route, finding);
}

QString elementKey(const QString& element) {
    // "<class> #<name> '<text>' in <kind> #<name>" (a painted row's with
    // " row '<text>' text '<run>'"): the quoted texts go.
    static const QRegularExpression text(QStringLiteral(" '.*?'(?= in | row| text|$)"));
    return QString(element).remove(text);
}

bool knownScreenFault(const std::vector<KnownScreenFault>& rows, const QString& route,
                      const Finding& finding) {
    for (const KnownScreenFault& row : rows) {
        // A row names the element it excuses: an empty one excuses nothing.
        const QString element = QString::fromUtf8(row.element);
        if (element.isEmpty())
            continue;
        if ((QLatin1String(row.route) == QLatin1String("*") || route == QLatin1String(row.route)) &&
            finding.rule == QLatin1String(row.rule) && elementKey(finding.element) == element)
            return true;
    }
    return false;
}

} // namespace velquin::testing
