/*
 * Checks the login decisions as plain function calls, with no window created. Route extras are
 * wrapped in QVariant and read back through loginArgumentsFromExtra, while the text tests compare
 * against the wording that a default AppLocale yields. The tests share only the link() helper and
 * can run in any order.
 */
#include "features/auth/login_state.h"

#include "core/auth/auth_service.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// The address is padded on purpose, two spaces before and one after, so a test can tell a trimmed
// result from an untouched one.
OAuthLinkHandle link(const QString& provider) {
    return std::make_shared<OAuthLinkRequest>(provider, QStringLiteral("  me@example.com "),
                                              QStringLiteral("u1"), QStringLiteral("lt"));
}

TEST(LoginStateTest, TheRouteExtraBecomesTheArguments) {
    const OAuthLinkHandle google = link(QStringLiteral("google"));
    const LoginArguments linked = loginArgumentsFromExtra(QVariant::fromValue(google));
    // Compares handles, so the very request that went into the QVariant has to come out, not an
    // equal copy.
    EXPECT_EQ(linked.link, google);
    EXPECT_EQ(loginInitialEmail(linked), QStringLiteral("me@example.com")) << "the link's address wins";

    EXPECT_TRUE(
        loginArgumentsFromExtra(QVariant::fromValue(LoginReason::recentAuthentication)).recentAuthentication);
    EXPECT_TRUE(loginArgumentsFromExtra(QVariant(static_cast<int>(LoginReason::recentAuthentication)))
                    .recentAuthentication);
    // An int is accepted as a type, but 7 is not the number of recentAuthentication, so the flag
    // stays false.
    EXPECT_FALSE(loginArgumentsFromExtra(QVariant(7)).recentAuthentication);
    EXPECT_EQ(loginInitialEmail(loginArgumentsFromExtra(QStringLiteral(" a@b.c "))), QStringLiteral("a@b.c"));
    // An invalid variant, a map and a double each match no branch. The map has an "email" key to
    // show that only a bare string fills the address.
    for (const QVariant& ignored :
         {QVariant(), QVariant(QVariantMap{{QStringLiteral("email"), QStringLiteral("x")}}), QVariant(3.5)}) {
        const LoginArguments plain = loginArgumentsFromExtra(ignored);
        EXPECT_TRUE(plain.email.isEmpty());
        EXPECT_FALSE(plain.link);
        EXPECT_FALSE(plain.recentAuthentication);
    }
}

TEST(LoginStateTest, ModeTextsAndOfferedProviders) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    const LoginArguments plain;
    EXPECT_EQ(loginHeading(en, plain), QStringLiteral("Sign in to Velquin"));
    EXPECT_EQ(loginModeBody(en, plain), std::nullopt);
    const LoginArguments apple{QString(), link(QStringLiteral("apple")), false};
    EXPECT_EQ(loginHeading(en, apple), QStringLiteral("Confirm it’s you"));
    // The prompt takes the link's address as it stands; trimming happens only in
    // loginInitialEmail. One space of the sentence plus two of the padding make the three before
    // "me", and one plus one make the two after "com".
    EXPECT_EQ(loginModeBody(en, apple),
              QStringLiteral("Sign in to   me@example.com  with an existing method to add Apple sign-in."));
    EXPECT_TRUE(loginOffersProvider(apple, QStringLiteral("google")));
    EXPECT_FALSE(loginOffersProvider(apple, QStringLiteral("apple")));
    EXPECT_TRUE(loginOffersProvider(plain, QStringLiteral("apple")));
    const LoginArguments recent{QString(), nullptr, true};
    EXPECT_EQ(loginHeading(en, recent), QStringLiteral("Confirm it’s you"));
    // Only the start of the sentence is pinned, so the rest of the wording can change without
    // touching this test.
    EXPECT_TRUE(loginModeBody(en, recent)->startsWith(QStringLiteral("Sign in again")));
}

TEST(LoginStateTest, TheSignInButtonContent) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    using Kind = LoginSubmitContent::Kind;
    // Each row holds the running flag, the seconds left and the expected content. The first sets
    // both inputs to prove that the spinner wins. The others cover the timer format at its edges:
    // 60 rolls over to 1:00, 1 is padded to 0:01, and 3661 is one hour, one minute and one second.
    const std::tuple<bool, int, LoginSubmitContent> rows[] = {
        {true, 30, {Kind::spinner, QString()}},
        {false, 60, {Kind::countdown, QStringLiteral("Try again in 1:00")}},
        {false, 1, {Kind::countdown, QStringLiteral("Try again in 0:01")}},
        {false, 3661, {Kind::countdown, QStringLiteral("Try again in 1:01:01")}},
        {false, 0, {Kind::label, QStringLiteral("Sign in")}},
    };
    for (const auto& [running, lockout, expected] : rows) {
        // The streamed flag and seconds identify the failing row, since all rows share this one
        // line.
        EXPECT_EQ(loginSubmitContent(en, running, lockout), expected) << running << " " << lockout;
    }
}

TEST(LoginStateTest, TheSecondFactorExtraCarriesTheLinkOnlyWhenThereIsOne) {
    MFARequiredResponse challenge;
    challenge.challengeToken = QStringLiteral("ch");
    challenge.hasPasskey = true;
    const QVariantMap plain = mfaVerifyExtra(challenge, nullptr);
    // QMap returns its keys in ascending order, so the list can be compared directly; comparing
    // the whole list also proves that "link" is absent.
    EXPECT_EQ(plain.keys(), (QStringList{QStringLiteral("challenge_token"), QStringLiteral("has_passkey")}));
    const OAuthLinkHandle google = link(QStringLiteral("google"));
    EXPECT_EQ(mfaVerifyExtra(challenge, google).value(QStringLiteral("link")).value<OAuthLinkHandle>(),
              google);
}

} // namespace
} // namespace velquin
