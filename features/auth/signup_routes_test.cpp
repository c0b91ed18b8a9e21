/*
 * Checks the sign-up routes from two sides: the builder bound to a path yields the right screen
 * class, and the router sends a location whose extra is missing or unfit elsewhere. The first test
 * calls builders straight from the route table and so skips the redirects; the second looks only
 * at the location that the router resolves.
 */
#include "features/auth/signup_routes.h"

#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "features/auth/device_challenge_screen.h"
#include "features/auth/password_reset_screens.h"
#include "features/auth/second_factor_screen.h"
#include "features/auth/signup_screen.h"
#include "features/auth/verification_screen.h"

#include <gtest/gtest.h>

#include <memory>

namespace velquin {
namespace {

// The caller owns the returned widget. Null means that no route has this exact pattern or that its
// builder is not bound; the dynamic_cast checks below then fail too.
QWidget* build(const QString& pattern, const QVariant& extra) {
    for (const RouteDefinition& route : routeTable()) {
        if (route.pattern == pattern) {
            RouteState state;
            state.location = pattern;
            state.path = pattern;
            state.matchedPattern = pattern;
            state.extra = extra;
            return route.builder ? route.builder(state) : nullptr;
        }
    }
    return nullptr;
}

TEST(SignupRoutesTest, EachRouteBuildsItsScreenFromItsExtra) {
    registerSignupScreens();
    DeviceChallengeArgs args;
    args.challenge.challengeToken = QStringLiteral("dc-1");
    const QVariantMap mfa{{QStringLiteral("challenge_token"), QStringLiteral("ch")}};
    std::unique_ptr<QWidget> w(build(QStringLiteral("/signup"), {}));
    EXPECT_NE(dynamic_cast<SignupScreen*>(w.get()), nullptr);
    w.reset(build(QStringLiteral("/verify"), QStringLiteral("a@b.c")));
    EXPECT_NE(dynamic_cast<VerificationScreen*>(w.get()), nullptr);
    w.reset(build(QStringLiteral("/mfa-verify"), mfa));
    EXPECT_NE(dynamic_cast<MFAVerificationScreen*>(w.get()), nullptr);
    w.reset(build(QStringLiteral("/device-challenge"), QVariant::fromValue(args)));
    // The class alone would also match a screen built from default arguments, so the token is read
    // back to prove that the extra arrived.
    auto* challenge = dynamic_cast<DeviceChallengeScreen*>(w.get());
    ASSERT_NE(challenge, nullptr);
    EXPECT_EQ(challenge->challengeToken(), QStringLiteral("dc-1"));
    w.reset(build(QStringLiteral("/forgot-password"), {}));
    EXPECT_NE(dynamic_cast<ForgotPasswordScreen*>(w.get()), nullptr);
    w.reset(build(QStringLiteral("/reset-password"), QStringLiteral("a@b.c")));
    EXPECT_NE(dynamic_cast<ResetPasswordScreen*>(w.get()), nullptr);
}

TEST(SignupRoutesTest, RoutesWithoutTheirExtraLeadElsewhere) {
    AppRouter& router = AppRouter::instance();
    router.resetForTests();
    struct Case {
        QString location;
        QVariant extra;
        QString reached;
    };
    DeviceChallengeArgs args;
    // Pairs of cases show that the extra decides: "/device-challenge" with a string ends at
    // "/splash", but with a DeviceChallengeArgs it stays, even a default one. The "/mfa-verify"
    // map has a key but no "challenge_token", so it does not count as an extra.
    const Case cases[] = {
        {QStringLiteral("/reset-password"), {}, QStringLiteral("/forgot-password")},
        {QStringLiteral("/reset-password"), QStringLiteral("a@b.c"), QStringLiteral("/reset-password")},
        {QStringLiteral("/verify"), {}, QStringLiteral("/splash")},
        {QStringLiteral("/device-challenge"), QStringLiteral("a@b.c"), QStringLiteral("/splash")},
        {QStringLiteral("/device-challenge"), QVariant::fromValue(args), QStringLiteral("/device-challenge")},
        {QStringLiteral("/mfa-verify"), QVariantMap{{QStringLiteral("has_passkey"), true}},
         QStringLiteral("/splash")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(router.resolve(c.location, c.extra).location, c.reached) << c.location.toStdString();
    }
    // The router is a singleton, so it is reset again to leave nothing for later tests.
    router.resetForTests();
}

} // namespace
} // namespace velquin
