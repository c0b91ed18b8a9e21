#pragma once

#include "core/auth/auth_exceptions.h"
#include "core/models/auth_token_response.h"

#include <QMetaType>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QWidget;

namespace velquin {

class AuthService;

// A pending link of an external identity, shared by the screens it passes
// through: its token is taken once, by whichever step uses or drops it.
using OAuthLinkHandle = std::shared_ptr<OAuthLinkRequest>;

// "Google" for the provider "google", else "Apple".
QString oauthProviderName(const QString& provider);

// Runs after every sign-in that stored a session. Settles a pending account
// deletion, the pending identity link and a session limited to device
// management; true when it navigated (the caller must not), false when the
// caller goes on.
QCoro::Task<bool> finishSignInChecks(QWidget* context, AuthService& auth, OAuthLinkHandle link,
                                     AuthTokenResponse response);

} // namespace velquin

Q_DECLARE_METATYPE(velquin::OAuthLinkHandle)
