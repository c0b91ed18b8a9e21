/*
 * Ties six settings paths to the screens they open. Each builder makes a new screen without a
 * parent when its route is built, so the caller has to take it over.
 */
#include "features/settings/integration_screens.h"

#include "core/router/route_extra_codec.h"
#include "core/router/route_table.h"
#include "features/settings/calendar_selection_screen.h"
#include "features/settings/developer_screen.h"
#include "features/settings/integrations_screen.h"
#include "features/settings/new_api_key_screen.h"
#include "features/settings/reminders_screen.h"

namespace velquin {

void registerIntegrationScreens() {
    bindRouteBuilder(QStringLiteral("/settings/developer"),
                     [](const RouteState&) { return new DeveloperScreen; });
    // The longer path has its own binding, and its builder is the one here that reads the route's
    // state: the "sms" query flag and the extra.
    bindRouteBuilder(QStringLiteral("/settings/developer/new-key"), [](const RouteState& state) {
        // A key to edit comes as the route's extra.
        return new NewAPIKeyScreen(state.queryFlag(QStringLiteral("sms")), routeExtraOf<APIKey>(state.extra));
    });
    bindRouteBuilder(QStringLiteral("/settings/reminders"),
                     [](const RouteState&) { return new RemindersScreen; });
    bindRouteBuilder(QStringLiteral("/settings/integrations"),
                     [](const RouteState&) { return new IntegrationsScreen; });
    // Both calendar paths open the same class and differ in the account alone.
    // integrationCalendarsRoute returns these same two strings, so change them together.
    bindRouteBuilder(QStringLiteral("/settings/calendars"),
                     [](const RouteState&) { return new CalendarSelectionScreen(CalendarAccount::google); });
    bindRouteBuilder(QStringLiteral("/settings/outlook-calendars"),
                     [](const RouteState&) { return new CalendarSelectionScreen(CalendarAccount::outlook); });
}

} // namespace velquin
