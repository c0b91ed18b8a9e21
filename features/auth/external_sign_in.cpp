/*
 * Runs one provider's browser sign-in and maps the answer to a common form, with the identity
 * token on its own and the rest in the options. An exception from the OAuth service passes through
 * to the awaiting caller.
 */
#include "features/auth/external_sign_in.h"

#include "core/auth/desktop_oauth.h"

namespace velquin {

// The provider name is the coroutine's own copy, but oauth is a reference and has to outlive the
// task.
QCoro::Task<std::optional<ExternalCredentials>> askExternalCredentials(OAuthService& oauth,
                                                                       QString provider) {
    if (provider == QLatin1String("google")) {
        QCoro::Task<std::optional<GoogleCredentials>> asking = oauth.getGoogleCredentials();
        const std::optional<GoogleCredentials> google = co_await std::move(asking);
        // An answer that holds no token at all is treated like a cancelled sign-in.
        if (!google || !google->hasAny()) {
            co_return std::nullopt;
        }
        ExternalCredentials credentials;
        credentials.idToken = google->idToken;
        credentials.options.accessToken = google->accessToken;
        co_return credentials;
    }
    QCoro::Task<std::optional<AppleCredentials>> asking = oauth.getAppleCredentials();
    const std::optional<AppleCredentials> apple = co_await std::move(asking);
    if (!apple) {
        co_return std::nullopt;
    }
    ExternalCredentials credentials;
    credentials.idToken = apple->idToken;
    credentials.options.nonce = apple->rawNonce;
    credentials.options.name = apple->name;
    co_return credentials;
}

} // namespace velquin
