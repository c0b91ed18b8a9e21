#pragma once

// Other parts of the client bring the phone destination to its keypad by
// counting up one shared request; a shown phone screen follows each change.

#include "core/providers/provider_container.h"

namespace velquin {

class AppRouter;

extern const StateProvider<int> phoneKeypadRequestProvider;

// Adds one request, then goes to "/phone".
void openPhoneKeypad(ProviderContainer& container, AppRouter& router);
void openPhoneKeypad(ProviderContainer& container);

} // namespace velquin
