#pragma once

#include "core/auth/browser_opener.h"
#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velquin {

// Random text for state, nonce and verifier: base64url without padding.
QString randomUrlSafeToken(int lengthInBytes = 32);

// RFC 7636 with S256.
struct Pkce {
    QString codeVerifier;
    QString codeChallenge;

    static Pkce generate();
    static QString challengeFor(const QString& verifier);
};

struct GoogleCredentials {
    std::optional<QString> idToken;
    std::optional<QString> accessToken;

    bool hasAny() const {
        return (idToken && !idToken->isEmpty()) || (accessToken && !accessToken->isEmpty());
    }
};

struct AppleCredentials {
    QString idToken;
    std::optional<QString> name;
    QString rawNonce;
};

struct GoogleDesktopConfig {
    QString clientId;
    // Sent only in the code exchange; never logged.
    QString clientSecret;
    QUrl authorizationEndpoint = QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"));
    QUrl tokenEndpoint = QUrl(QStringLiteral("https://oauth2.googleapis.com/token"));

    static GoogleDesktopConfig fromEnv();
};

struct AppleDesktopConfig {
    QString clientId;
    QUrl authorizationEndpoint = QUrl(QStringLiteral("https://appleid.apple.com/auth/authorize"));
    // The service's callback, which forwards the answer to the loopback listener.
    QString callbackUri;

    static AppleDesktopConfig fromEnv();
};

// Google's installed-application flow: the browser signs in, the loopback
// listener gets the code, the client exchanges it with PKCE.
class GoogleDesktopAuth {
public:
    static constexpr qint64 exchangeConnectTimeoutMs = 15000;
    static constexpr qint64 exchangeTimeoutMs = 30000;

    GoogleDesktopAuth(GoogleDesktopConfig config, BrowserOpener opener);
    // Nothing when the user cancelled or no code came back.
    QCoro::Task<std::optional<GoogleCredentials>> signIn();

private:
    QCoro::Task<Json> exchangeCode(QString code, QString verifier, QString redirectUri);

    GoogleDesktopConfig config_;
    BrowserOpener opener_;
};

// Sign in with Apple: Apple posts to the service, which sends the browser on
// to the loopback listener with the answer in the query.
class AppleDesktopAuth {
public:
    AppleDesktopAuth(AppleDesktopConfig config, BrowserOpener opener);
    QCoro::Task<std::optional<AppleCredentials>> signIn();

    // The name Apple releases on first consent, from the "user" JSON text.
    static std::optional<QString> nameFromUser(const QString& userJson);

private:
    AppleDesktopConfig config_;
    BrowserOpener opener_;
};

// Runs the desktop flows; a time-out counts as a cancel.
class OAuthService {
public:
    explicit OAuthService(BrowserOpener opener = systemBrowserOpener(),
                          GoogleDesktopConfig google = GoogleDesktopConfig::fromEnv(),
                          AppleDesktopConfig apple = AppleDesktopConfig::fromEnv());

    QCoro::Task<std::optional<GoogleCredentials>> getGoogleCredentials();
    QCoro::Task<std::optional<AppleCredentials>> getAppleCredentials();

    // Whether the build configures the provider ("google", "apple"): a
    // provider without its client id cannot sign anyone in.
    bool isConfigured(const QString& provider) const;

private:
    BrowserOpener opener_;
    GoogleDesktopConfig google_;
    AppleDesktopConfig apple_;
};

extern const Provider<std::shared_ptr<OAuthService>> oauthServiceProvider;

} // namespace velquin
