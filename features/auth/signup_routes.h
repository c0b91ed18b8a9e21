#pragma once

namespace velquin {

// Binds the builders of "/signup", "/verify", "/mfa-verify",
// "/device-challenge", "/forgot-password" and "/reset-password".
void registerSignupScreens();

} // namespace velquin
