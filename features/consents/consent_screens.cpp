/*
 * Ties five consent routes to builders that make a new screen on each call. The route state is
 * ignored, so a screen gets nothing from the address. The screens are made without a parent, which
 * leaves it to the code that calls the builder to place them in the widget tree.
 */
#include "features/consents/consent_screens.h"

#include "core/router/route_table.h"
#include "features/consents/consent_actions.h"
#include "features/consents/feature_consent_screens.h"
#include "features/consents/legal_consent_screen.h"
#include "features/consents/manage_consents_screen.h"

namespace velquin {

void registerConsentScreens() {
    bindRouteBuilder(consent_routes::legalConsent, [](const RouteState&) { return new LegalConsentScreen; });
    bindRouteBuilder(consent_routes::jobCalling,
                     [](const RouteState&) { return new JobCallingConsentScreen; });
    bindRouteBuilder(consent_routes::recordingResponsibility,
                     [](const RouteState&) { return new RecordingResponsibilityScreen; });
    bindRouteBuilder(consent_routes::biometric, [](const RouteState&) { return new BiometricConsentScreen; });
    bindRouteBuilder(consent_routes::manageConsents,
                     [](const RouteState&) { return new ManageConsentsScreen; });
}

} // namespace velquin
