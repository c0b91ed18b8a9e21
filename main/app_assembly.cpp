#include "main/app_assembly.h"

#include "core/i18n/legal_link_launcher.h"
#include "core/navigation/adaptive_scaffold.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/router/router_view.h"
#include "core/services/contact_info.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/auth_hero_panel.h"
#include "core/widgets/chrome/nav_bar_footprint.h"
#include "features/auth/login_screen.h"
#include "features/auth/signup_routes.h"
#include "features/auth/splash_screen.h"
#include "features/billing/plan_change_test_page.h"
#include "features/build/build_screen.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/calendar/calendar_screen.h"
#include "features/consents/consent_screens.h"
#include "features/conversations/activity_screen.h"
#include "features/dashboard/action_item_detail_sheet.h"
#include "features/data_export/data_export_screens.h"
#include "features/devices/device_screens.h"
#include "features/inbound_agents/inbound_agent_screens.h"
#include "features/jobs/jobs_screens.h"
#include "features/onboarding/first_run_outcome_screen.h"
#include "features/permissions/microphone_permission_page.h"
#include "features/phone/phone_screen.h"
#include "features/profile/profile_screen.h"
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
    jobs::registerJobsScreens();
    registerProfileScreens();
    registerActivityScreens();
    registerCalendarScreen();
    registerPlanChangeTestPage();
    registerSettingsScreens();
    registerCalendarEventSheets();
    registerBuildScreens();
    registerFirstRunScreens();
    // Action items opened from elsewhere (a call's tool activity) open in the editor.
    registerActionItemEditor();
    registerInboundAgentScreens();
    // Wide windows show the product's promise beside the sign-in form.
    AuthShell::setHeroBuilder([] { return new AuthHeroPanel; });
    // The signed-in frame for the scaffold routes, and the island's estimate for everything else.
    installSignedInChrome();
    AppRouter* r = &router;
    RouterView::setScaffoldBuilder([r](const RouteState& s) { return new AdaptiveScaffold(*r, s); });
    IslandFootprint::registerWithDesignTokens();
}

} // namespace velquin
