/*
 * Turns the untyped extra of the login route into LoginArguments and derives from them what the
 * screen shows. loginArgumentsFromExtra runs first, and its result feeds the e-mail, heading, body
 * and provider functions; a link outranks the recent-sign-in flag in the body text. The button
 * content and the second-factor extra depend on their own parameters alone. Nothing here keeps
 * state between calls.
 */
#include "features/auth/login_state.h"

#include "core/auth/auth_service.h"
#include "core/i18n/formats.h"
#include "l10n/app_localizations.h"

namespace velquin {

LoginArguments loginArgumentsFromExtra(const QVariant& extra) {
    LoginArguments arguments;
    if (!extra.isValid()) {
        return arguments;
    }
    // Types are compared exactly because QVariant converts freely: a double such as 3.5 could be
    // read as an int, but here it matches no branch and leaves the defaults.
    if (extra.metaType() == QMetaType::fromType<OAuthLinkHandle>()) {
        arguments.link = extra.value<OAuthLinkHandle>();
    } else if (extra.metaType() == QMetaType::fromType<LoginReason>()) {
        arguments.recentAuthentication = extra.value<LoginReason>() == LoginReason::recentAuthentication;
    } else if (extra.metaType().id() == QMetaType::Int) {
        // The session layer sends the reason as its number.
        arguments.recentAuthentication = extra.toInt() == static_cast<int>(LoginReason::recentAuthentication);
    } else if (extra.metaType().id() == QMetaType::QString) {
        arguments.email = extra.toString();
    }
    return arguments;
}

QString loginInitialEmail(const LoginArguments& arguments) {
    // The choice depends on whether a link exists, not on its address, so a link with an empty
    // e-mail gives an empty field and arguments.email is not consulted.
    return (arguments.link ? arguments.link->email : arguments.email).trimmed();
}

QString loginHeading(const AppLocalizations& l10n, const LoginArguments& arguments) {
    return arguments.link || arguments.recentAuthentication ? l10n.authDeviceChallengeTitle()
                                                            : l10n.authLoginWelcome();
}

std::optional<QString> loginModeBody(const AppLocalizations& l10n, const LoginArguments& arguments) {
    if (arguments.link) {
        return l10n.authProviderLinkPrompt(arguments.link->email,
                                           oauthProviderName(arguments.link->provider));
    }
    if (arguments.recentAuthentication) {
        return l10n.authRecentSignIn();
    }
    return std::nullopt;
}

bool loginOffersProvider(const LoginArguments& arguments, const QString& provider) {
    return !arguments.link || arguments.link->provider != provider;
}

LoginSubmitContent loginSubmitContent(const AppLocalizations& l10n, bool passwordSignInRunning,
                                      int lockoutRemaining) {
    // A running sign-in hides a lockout: with 30 seconds left it still gives the spinner.
    if (passwordSignInRunning) {
        return {LoginSubmitContent::Kind::spinner, QString()};
    }
    // Zero and negative values fall through to the label.
    if (lockoutRemaining > 0) {
        return {LoginSubmitContent::Kind::countdown,
                l10n.authLoginLockoutCountdown(formatTimer(lockoutRemaining))};
    }
    return {LoginSubmitContent::Kind::label, l10n.authLoginSubmit()};
}

QVariantMap mfaVerifyExtra(const MFARequiredResponse& challenge, const OAuthLinkHandle& link) {
    QVariantMap extra{{QStringLiteral("challenge_token"), challenge.challengeToken},
                      {QStringLiteral("has_passkey"), challenge.hasPasskey}};
    // Without a link the key is left out instead of holding a null handle, so its presence alone
    // tells the two cases apart.
    if (link) {
        extra.insert(QStringLiteral("link"), QVariant::fromValue(link));
    }
    return extra;
}

} // namespace velquin
