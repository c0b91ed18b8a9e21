/*
 * Connects six auth paths to the functions that create their screens. Each builder but the one for
 * "/signup" turns the route's loosely typed extra into what the screen's constructor takes, with
 * an empty or default value when the extra does not fit, so a builder returns a new screen either
 * way.
 */
#include "features/auth/signup_routes.h"

#include "core/router/route_extra_codec.h"
#include "core/router/route_table.h"
#include "features/auth/device_challenge_screen.h"
#include "features/auth/password_reset_screens.h"
#include "features/auth/second_factor_screen.h"
#include "features/auth/signup_screen.h"
#include "features/auth/verification_screen.h"

namespace velquin {

namespace {

// The stored type is compared first because toString alone would also convert numbers: an extra of
// 5 gives an empty string here, not "5".
QString textExtra(const QVariant& extra) {
    return extra.metaType().id() == QMetaType::QString ? extra.toString() : QString();
}

} // namespace

void registerSignupScreens() {
    // The routes' redirects turn away a missing or wrong extra before these run.
    bindRouteBuilder(QStringLiteral("/signup"),
                     [](const RouteState&) -> QWidget* { return new SignupScreen; });
    bindRouteBuilder(QStringLiteral("/verify"), [](const RouteState& state) -> QWidget* {
        return new VerificationScreen(textExtra(state.extra));
    });
    bindRouteBuilder(QStringLiteral("/mfa-verify"), [](const RouteState& state) -> QWidget* {
        // This extra goes through a parser of its own, which accepts a plain map, while
        // "/device-challenge" expects the typed struct.
        return new MFAVerificationScreen(secondFactorArgsFromExtra(state.extra).value_or(SecondFactorArgs{}));
    });
    bindRouteBuilder(QStringLiteral("/device-challenge"), [](const RouteState& state) -> QWidget* {
        return new DeviceChallengeScreen(
            routeExtraOf<DeviceChallengeArgs>(state.extra).value_or(DeviceChallengeArgs{}));
    });
    bindRouteBuilder(QStringLiteral("/forgot-password"), [](const RouteState& state) -> QWidget* {
        return new ForgotPasswordScreen(textExtra(state.extra));
    });
    bindRouteBuilder(QStringLiteral("/reset-password"), [](const RouteState& state) -> QWidget* {
        return new ResetPasswordScreen(textExtra(state.extra));
    });
}

} // namespace velquin
