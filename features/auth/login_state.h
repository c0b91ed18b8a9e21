#pragma once

// What the login screen decides without a window: its arguments as the
// route hands them over, the texts its link and recent-sign-in modes show,
// the content of the sign-in button and the extras of the screens it leads to.

#include "core/auth/auth_exceptions.h"
#include "features/auth/sign_in_checks.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace velquin {

class AppLocalizations;

struct LoginArguments {
    QString email;
    OAuthLinkHandle link;
    bool recentAuthentication = false;
};

// An identity link becomes link mode, the recent-authentication reason sets
// that flag, a text is the e-mail to pre-fill; anything else is ignored.
LoginArguments loginArgumentsFromExtra(const QVariant& extra);

// The link's e-mail, else the route's, trimmed.
QString loginInitialEmail(const LoginArguments& arguments);

// The heading and, for the two special modes, the text under it.
QString loginHeading(const AppLocalizations& l10n, const LoginArguments& arguments);
std::optional<QString> loginModeBody(const AppLocalizations& l10n, const LoginArguments& arguments);

// Whether each external way is offered: not the provider being linked.
bool loginOffersProvider(const LoginArguments& arguments, const QString& provider);

// What the sign-in button shows, in this order of precedence.
struct LoginSubmitContent {
    enum class Kind { spinner, countdown, label };
    Kind kind = Kind::label;
    QString text; // the countdown or the label; empty for the spinner
    bool operator==(const LoginSubmitContent&) const = default;
};
LoginSubmitContent loginSubmitContent(const AppLocalizations& l10n, bool passwordSignInRunning,
                                      int lockoutRemaining);

// The extra of "/mfa-verify".
QVariantMap mfaVerifyExtra(const MFARequiredResponse& challenge, const OAuthLinkHandle& link);

} // namespace velquin
