#pragma once

namespace velquin {

// Binds the consent screens to their routes.
void registerConsentScreens();

} // namespace velquin
