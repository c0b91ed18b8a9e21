#pragma once

// What the program's screens are made of: every route's screen, the sign-in
// shell's hero panel, the signed-in frame and the kit's defaults that reach
// the router. The program installs it once before the root is built; tests
// that assemble a root install the same.

namespace velquin {

class AppRouter;
class ProviderContainer;

void installAppScreens(ProviderContainer& container, AppRouter& router);

} // namespace velquin
