#pragma once

// The browser half of a Google or Apple sign-in, shared by every screen that
// offers those ways in.

#include "core/auth/auth_service.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velquin {

class OAuthService;

// What the provider's browser sign-in handed back, as the service's
// external sign-in takes it.
struct ExternalCredentials {
    std::optional<QString> idToken;
    OAuthSignInOptions options;
};

// Opens the browser sign-in of provider ("google", otherwise Apple) and reads
// its answer: Google's tokens (when it gave any) or Apple's token, nonce and
// name. Nothing when the user cancelled or the browser timed out.
QCoro::Task<std::optional<ExternalCredentials>> askExternalCredentials(OAuthService& oauth, QString provider);

} // namespace velquin
