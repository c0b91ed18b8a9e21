#pragma once

#include "core/models/auth_token_response.h"
#include "features/auth/sign_in_checks.h"

#include <QMetaType>
#include <QString>

namespace velquin {

// The extra of "/device-challenge": the challenge a sign-in answered with, the
// e-mail that was used and the identity link still pending, if any.
struct DeviceChallengeArgs {
    DeviceChallengeResponse challenge;
    QString email;
    OAuthLinkHandle link;
};

} // namespace velquin

Q_DECLARE_METATYPE(velquin::DeviceChallengeArgs)
