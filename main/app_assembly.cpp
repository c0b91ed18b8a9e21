#include "main/app_assembly.h"

#include "core/i18n/legal_link_launcher.h"
#include "core/navigation/adaptive_scaffold.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/router/router_view.h"
#include "core/services/contact_info.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/auth_hero_panel.h"
#include "core/widgets/chrome/nav_bar_footprint.h"
#include "features/auth/login_screen.h"
#include "features/auth/signup_routes.h"
#include "features/auth/splash_screen.h"
#include "features/build/ai_chat_screen.h"
#include "features/build/build_screen.h"
#include "features/build/meeting_recorder_launcher.h"
#include "features/build/workflow_return_banner.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/calendar/calendar_screen.h"
#include "features/connected_tools/connected_tools_picker_screen.h"
#include "features/consents/consent_screens.h"
#include "features/conversations/activity_screen.h"
#include "features/conversations/conversation_detail_screen.h"
#include "features/dashboard/action_item_detail_sheet.h"
#include "features/dashboard/actions_screen.h"
#include "features/data_export/data_export_screens.h"
#include "features/devices/device_screens.h"
#include "features/inbound_agents/inbound_agent_screens.h"
#include "features/inbound_agents/mcp_server_add_sheet.h"
#include "features/inbound_agents/mcp_server_tile.h"
#include "features/inbound_agents/sections/receptionist_sections.h"
#include "features/jobs/jobs_screens.h"
#include "features/numbers/number_actions.h"
#include "features/numbers/number_requirements_screen.h"
#include "features/numbers/numbers_block.h"
#include "features/numbers/select_number_screen.h"
#include "features/onboarding/first_run_outcome_screen.h"
#include "features/permissions/microphone_permission_page.h"
#include "features/phone/add_contact_screen.h"
#include "features/phone/messages_view.h"
#include "features/phone/phone_screen.h"
#include "features/phone/sms_conversation_screen.h"
#include "features/profile/plan_tab.h"
#include "features/profile/profile_screen.h"
#include "features/settings/integration_screens.h"
#include "features/settings/integrations_screen.h"
#include "features/settings/security_screens.h"
#include "features/settings/settings_screen.h"
#include "main/signed_in_chrome.h"

namespace velquin {

void installAppScreens(ProviderContainer& container, AppRouter& router) {
    AppBackButton::setDefaultBackHandler(
        [](QWidget* context, const std::optional<QString>& fallback, const QVariant& result) {
            BackNavigation::popOrGo(context, fallback, result);
        });
    installIdentityHooks(container);
    installLegalLinkHandler(container);
    installMicrophonePermissionCheck();
    registerSplashScreen();
    registerLoginScreen();
    registerSignupScreens();
    registerConsentScreens();
    registerDeviceScreens();
    registerDataExportScreens();
    registerSecurityScreens();
    registerPhoneScreen();
    // The messages tab and, in wide windows, the thread beside the keypad.
    setPhoneMessagesBuilder([](auto onConversation) { return new MessagesView(std::move(onConversation)); });
    setPhoneThreadBuilder([](const QString& phone, std::function<void()> onBack) {
        return new SmsConversationScreen(phone, std::move(onBack));
    });
    registerSmsConversationScreen();
    // "/contacts/add" and "/contacts/edit", from the contacts tab and a transcript's contact items.
    registerAddContactScreen();
    jobs::registerJobsScreens();
    registerProfileScreens();
    registerNumbersBlock();
    registerSelectNumberScreen();
    // A setup step begun from a workspace shows the way back above "Get a number".
    setSelectNumberReturnBanner([](ProviderContainer* c) -> QWidget* {
        auto* banner = new WorkflowReturnBanner;
        banner->setContainer(c);
        return banner;
    });
    registerNumberRequirementsScreen();
    PlanTab::install();
    // A plan chosen to restore a number asks the numbers feature whether it still needs a slot.
    setNumberNeedsSlotCheck([](QWidget* page, QString purchaseId, QString generation) {
        return numberNeedsSlot(page, std::move(purchaseId), std::move(generation));
    });
    // A restore that needs a slot opens the number plans in restore mode.
    setPhoneRentalRestoreOpener(PlanTab::openPhoneRentalRestore);
    registerActivityScreens();
    // "/conversation/:id", the list's detail pane and the call views' ask-AI side.
    registerConversationDetailScreen();
    // The actions page of the activity screen, and its category editor.
    registerActionsScreens();
    registerCalendarScreen();
    registerSettingsScreens();
    registerIntegrationScreens();
    registerCalendarEventSheets();
    registerBuildScreens();
    // The quick actions' recorder entry and the recording settings' meeting audio card.
    installMeetingRecorder();
    // "/chat", opened from the assistant workspace, the quick actions and the go-to search.
    registerAiChatScreen();
    registerFirstRunScreens();
    // Action items opened from elsewhere (a call's tool activity) open in the editor.
    registerActionItemEditor();
    registerInboundAgentScreens();
    registerConnectedToolsScreens();
    // The receptionist's tools section opens the one picker page.
    setReceptionistToolPickerOpener(pushConnectedToolsPicker);
    // The integrations page lists the tool servers with their own rows and add sheet.
    registerMcpServerTileBuilder([](const MCPServer& server, QWidget*) { return new McpServerTile(server); });
    ProviderContainer* c = &container;
    registerMcpServerAddOpener([c](QWidget* context) {
        detach(showMcpServerAddSheet(context, c), QStringLiteral("Tool server add sheet"));
    });
    // Wide windows show the product's promise beside the sign-in form.
    AuthShell::setHeroBuilder([] { return new AuthHeroPanel; });
    // The signed-in frame for the scaffold routes, and the island's estimate for everything else.
    installSignedInChrome();
    AppRouter* r = &router;
    RouterView::setScaffoldBuilder([r](const RouteState& s) { return new AdaptiveScaffold(*r, s); });
    IslandFootprint::registerWithDesignTokens();
}

} // namespace velquin
