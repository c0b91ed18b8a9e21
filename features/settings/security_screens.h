#pragma once

namespace velquin {

// Binds the security hub, its pages and the account deletion pages to their
// routes. Until the settings home has a screen of its own, "/settings"
// shows the hub, so the rail's settings entry leads somewhere.
void registerSecurityScreens();

} // namespace velquin
