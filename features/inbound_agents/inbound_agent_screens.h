#pragma once

namespace velquin {

// Binds the receptionist routes to their screens.
void registerInboundAgentScreens();

} // namespace velquin
