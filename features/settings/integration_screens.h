#pragma once

namespace velquin {

// The routes of the developer, integration, calendar and reminder pages.
void registerIntegrationScreens();

} // namespace velquin
