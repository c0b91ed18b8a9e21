/*
 * Connects the paths of the security and account deletion pages to the code that creates their
 * screens. Each path gets a small builder that runs when the router needs the page, not at
 * registration, so whatever it reads from the route state or the router's stack is current at that
 * moment. Most screens need nothing from the route; the setup, email confirmation and deletion
 * pages are handed a value drawn from it.
 */
#include "features/settings/security_screens.h"

#include "core/router/app_router.h"
#include "core/router/route_extra_codec.h"
#include "core/router/route_table.h"
#include "features/settings/account_deletion_screens.h"
#include "features/settings/account_form_rules.h"
#include "features/settings/change_email_screens.h"
#include "features/settings/change_password_screen.h"
#include "features/settings/devices_screen.h"
#include "features/settings/mfa_settings_screen.h"
#include "features/settings/mfa_setup_screen.h"
#include "features/settings/passkeys_screen.h"
#include "features/settings/security_activity_screen.h"
#include "features/settings/security_hub_screen.h"

namespace velquin {

void registerSecurityScreens() {
    bindRouteBuilder(QStringLiteral("/settings/security"),
                     [](const RouteState&) { return new SecurityHubScreen; });
    bindRouteBuilder(QStringLiteral("/settings/mfa"),
                     [](const RouteState&) { return new MFASettingsScreen; });
    bindRouteBuilder(QStringLiteral("/settings/mfa/setup"), [](const RouteState& state) {
        // The page being built is the router's newest entry for this location.
        quint64 entry = 0;
        // The loop runs on after a match so that the last one wins: with entries 3 and 7 at the
        // same location, the screen gets 7. Without a match it gets 0.
        for (const RouteEntry& e : AppRouter::instance().stack()) {
            if (e.state.location == state.location) {
                entry = e.id;
            }
        }
        return new MFASetupScreen(entry);
    });
    bindRouteBuilder(QStringLiteral("/settings/passkeys"),
                     [](const RouteState&) { return new PasskeysScreen; });
    bindRouteBuilder(QStringLiteral("/settings/devices"),
                     [](const RouteState&) { return new DevicesScreen; });
    bindRouteBuilder(QStringLiteral("/settings/security/activity"),
                     [](const RouteState&) { return new SecurityActivityScreen; });
    bindRouteBuilder(QStringLiteral("/settings/change-password"),
                     [](const RouteState&) { return new ChangePasswordScreen; });
    bindRouteBuilder(QStringLiteral("/settings/change-email"),
                     [](const RouteState&) { return new ChangeEmailScreen; });
    // When the extra is not a non-empty text, the screen is built without an address.
    bindRouteBuilder(QStringLiteral("/settings/confirm-email-change"), [](const RouteState& state) {
        return new ConfirmEmailChangeScreen(newEmailFromExtra(state.extra));
    });
    // Unlike the confirmation page's bare text, this value is looked up in the extra by its key.
    bindRouteBuilder(QStringLiteral("/account-deletion"), [](const RouteState& state) {
        return new AccountDeletionScreen(routeExtraText(state.extra, QStringLiteral("scheduled_for")));
    });
    bindRouteBuilder(QStringLiteral("/settings/restore"),
                     [](const RouteState&) { return new RestoreAccountScreen; });
}

} // namespace velquin
