/*
 * Signs a user in with Google or Apple through the system browser. Each flow makes its random
 * values, binds a loopback listener, opens the authorization page and waits for the redirect, then
 * checks the returned state before it uses anything else from a non-error answer. Google's code is
 * then exchanged for tokens over HTTP, while Apple's answer already carries the id token. An empty
 * optional means cancelled or nothing received, and other failures are exceptions. OAuthService
 * sits on top and turns time-outs into the empty result.
 */
#include "core/auth/desktop_oauth.h"

#include "core/api/api_client.h"
#include "core/api/http_client.h"
#include "core/auth/auth_exceptions.h"
#include "core/auth/browser_loopback_server.h"
#include "core/config/env.h"
#include "core/errors/platform_failures.h"
#include "core/logging/dev_log.h"
#include "core/utils/cancel_token.h"
#include "core/utils/clock.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <stdexcept>

namespace velquin {

namespace {

const QString kGoogleTag = QStringLiteral("GoogleDesktopAuth");
const QString kAppleTag = QStringLiteral("AppleDesktopAuth");
const QString kServiceTag = QStringLiteral("OAuthService");

// Unpadded output has a length fixed by the input: 32 bytes give 43 characters, 64 bytes give 86.
QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray formEncode(const QList<QPair<QString, QString>>& fields) {
    QByteArray out;
    for (const auto& [name, value] : fields) {
        if (!out.isEmpty()) {
            out += '&';
        }
        // Percent encoding covers the separators, so a "&" inside a value becomes "%26" and a
        // space becomes "%20". Fields keep the order of the list.
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

// Both flows close the listener on every way out.
struct ListenerCloser {
    // Not owned. Both flows declare the closer after the listener's unique_ptr, so it is destroyed
    // first and the pointer is still valid.
    BrowserLoopbackServer* server;
    ~ListenerCloser() {
        if (server) {
            // A QCoro task starts running when it is called, and close() never suspends, so its
            // work is done before this destructor returns even though nobody awaits the task.
            server->close();
        }
    }
};

} // namespace

QString randomUrlSafeToken(int lengthInBytes) {
    // The buffer starts uninitialized; the loop writes each byte before it is read.
    QByteArray bytes(lengthInBytes, Qt::Uninitialized);
    QRandomGenerator* secure = QRandomGenerator::system();
    for (int i = 0; i < lengthInBytes; ++i) {
        // bounded(256) yields 0 to 255, the full range of a byte, from the operating system's
        // random source.
        bytes[i] = static_cast<char>(secure->bounded(256));
    }
    return base64Url(bytes);
}

QString Pkce::challengeFor(const QString& verifier) {
    // The hash covers the verifier's text, not the bytes it was encoded from, because the token
    // endpoint receives only that text. The 32-byte digest gives 43 characters.
    return base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

Pkce Pkce::generate() {
    Pkce pkce;
    // 64 random bytes become 86 characters, within the 43 to 128 that RFC 7636 allows for a
    // verifier.
    pkce.codeVerifier = randomUrlSafeToken(64);
    pkce.codeChallenge = challengeFor(pkce.codeVerifier);
    return pkce;
}

GoogleDesktopConfig GoogleDesktopConfig::fromEnv() {
    // Both endpoints keep the defaults from their member initializers; only the client's identity
    // is read here.
    GoogleDesktopConfig config;
    config.clientId = Env::googleDesktopClientId();
    config.clientSecret = Env::googleDesktopClientSecret();
    return config;
}

AppleDesktopConfig AppleDesktopConfig::fromEnv() {
    AppleDesktopConfig config;
    config.clientId = Env::appleWebClientId();
    // Apple's answer goes to this address on the service, not to the loopback listener. The API
    // base URL is read when the configuration is built.
    config.callbackUri = ApiClient::apiBaseUrl() + QStringLiteral("/auth/apple/callback/desktop");
    return config;
}

GoogleDesktopAuth::GoogleDesktopAuth(GoogleDesktopConfig config, BrowserOpener opener)
    : config_(std::move(config)), opener_(std::move(opener)) {}

QCoro::Task<std::optional<GoogleCredentials>> GoogleDesktopAuth::signIn() {
    const Pkce pkce = Pkce::generate();
    const QString state = randomUrlSafeToken(32);
    // Binding comes before the URL is built, because the redirect address contains the port.
    std::unique_ptr<BrowserLoopbackServer> listener = co_await BrowserLoopbackServer::bind();
    ListenerCloser closer{listener.get()};
    const QString redirectUri = listener->redirectUri();

    QUrl url = config_.authorizationEndpoint;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), config_.clientId);
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("scope"), QStringLiteral("openid email profile"));
    // Only the challenge travels through the browser. The verifier stays in this coroutine until
    // the exchange.
    query.addQueryItem(QStringLiteral("code_challenge"), pkce.codeChallenge);
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("prompt"), QStringLiteral("select_account"));
    url.setQuery(query);

    devLog(QStringLiteral("Google Desktop Sign-In: opening browser"), kGoogleTag);
    // False covers a location that is not allowed, an empty opener and a refusal by the platform.
    // The throw also runs the closer, so the port does not stay open.
    if (!openInBrowser(url, opener_)) {
        throw PlainException(QStringLiteral("Could not open the system browser for Google Sign-In"));
    }
    const QMap<QString, QString> params = co_await listener->waitForRedirect();
    // Checked before the state, so a refusal that comes back without a state still counts as a
    // cancel and not as a mismatch.
    if (params.contains(QStringLiteral("error"))) {
        devLog(QStringLiteral("Google Desktop Sign-In: ") + params.value(QStringLiteral("error")),
               kGoogleTag);
        co_return std::nullopt;
    }
    // Ties the answer to this attempt. A missing state reads as an empty string, which never
    // equals the 43-character token.
    if (params.value(QStringLiteral("state")) != state) {
        throw PlainException(QStringLiteral("Google Sign-In state mismatch"));
    }
    const QString code = params.value(QStringLiteral("code"));
    if (code.isEmpty()) {
        co_return std::nullopt;
    }
    // The token endpoint compares the redirect address with the one from the authorization
    // request, so the same string is passed on.
    const Json answer = co_await exchangeCode(code, pkce.codeVerifier, redirectUri);
    GoogleCredentials credentials{wire::textAt(answer, "id_token"), wire::textAt(answer, "access_token")};
    // Records whether each token is present, never its text.
    devLog(QStringLiteral("Google Desktop Sign-In: success"), kGoogleTag,
           {.payload = {{"hasIdToken", credentials.idToken.has_value()},
                        {"hasAccessToken", credentials.accessToken.has_value()}}});
    co_return credentials;
}

// The strings are taken by value, so the coroutine frame owns them while it is suspended.
QCoro::Task<Json> GoogleDesktopAuth::exchangeCode(QString code, QString verifier, QString redirectUri) {
    // A client of its own, gone (with its connections) when the exchange ends.
    auto client = std::make_unique<http::HttpClient>(QUrl());
    http::Request request;
    request.method = QStringLiteral("POST");
    // The client has an empty base URL, so the path carries the whole endpoint address.
    request.path = config_.tokenEndpoint.toString();
    request.rawBody = formEncode({{QStringLiteral("client_id"), config_.clientId},
                                  {QStringLiteral("code"), code},
                                  {QStringLiteral("code_verifier"), verifier},
                                  {QStringLiteral("redirect_uri"), redirectUri},
                                  {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                  {QStringLiteral("client_secret"), config_.clientSecret}});
    request.rawContentType = QStringLiteral("application/x-www-form-urlencoded");
    request.responseType = http::ResponseType::PlainText;
    request.connectTimeoutMs = exchangeConnectTimeoutMs;
    // The body holds the code and the client secret, so the post must not be repeated at another
    // address.
    request.followRedirects = false;
    auto cancel = CancelToken::create();
    request.cancelToken = cancel;
    // Shared with the timer callback. It tells a cancellation by the deadline from other failures
    // of the request.
    auto expired = std::make_shared<bool>(false);
    // Limits the whole exchange to 30 s; the connection limit of 15 s set above covers only its
    // first stage.
    const Clock::TimerId deadline = Clock::instance().schedule(exchangeTimeoutMs, [cancel, expired]() {
        *expired = true;
        cancel->cancel(QStringLiteral("Google token exchange timed out"));
    });

    // Answer and failure are kept and judged after the try block, so the deadline is cancelled in
    // one place for both.
    std::optional<http::Response> response;
    std::optional<http::HttpFailure> failure;
    try {
        response = co_await client->fetch(request);
    } catch (const http::HttpFailure& f) {
        failure = f;
    }
    Clock::instance().cancel(deadline);
    if (failure) {
        // The client's own time-outs and the deadline end as the same exception type, which
        // OAuthService treats as a cancel.
        if (*expired || failure->kind() == http::FailureKind::Timeout) {
            throw TimeoutException(QStringLiteral("Google token exchange timed out"));
        }
        if (!failure->response()) {
            throw *failure;
        }
        // A failure that carries a response continues to the status check, so the endpoint's own
        // error text reaches the message.
        response = failure->response();
    }
    const QString body = QString::fromUtf8(response->bytes);
    if (response->statusCode != 200) {
        throw PlainException(
            QStringLiteral("Google token exchange failed (%1): %2").arg(response->statusCode).arg(body));
    }
    // With exceptions turned off, bad JSON gives a discarded value. is_object() is false for it as
    // well as for an array or a number, so one test catches them.
    Json answer = Json::parse(response->bytes.toStdString(), nullptr, false);
    if (!answer.is_object()) {
        throw std::runtime_error("Google token exchange answer is not a JSON object");
    }
    co_return answer;
}

AppleDesktopAuth::AppleDesktopAuth(AppleDesktopConfig config, BrowserOpener opener)
    : config_(std::move(config)), opener_(std::move(opener)) {}

std::optional<QString> AppleDesktopAuth::nameFromUser(const QString& userJson) {
    if (userJson.isEmpty()) {
        return std::nullopt;
    }
    // Unreadable text gives no name instead of an error, so a sign-in does not fail over this
    // optional part.
    const Json user = Json::parse(userJson.toStdString(), nullptr, false);
    if (!user.is_object()) {
        return std::nullopt;
    }
    auto name = user.find("name");
    if (name == user.end() || !name->is_object()) {
        return std::nullopt;
    }
    QStringList parts;
    for (const char* key : {"firstName", "lastName"}) {
        // Missing and empty parts are skipped, so no stray space remains: an empty first name with
        // "Lovelace" gives "Lovelace".
        if (const auto part = wire::textAt(*name, key); part && !part->isEmpty()) {
            parts << *part;
        }
    }
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    return parts.join(QLatin1Char(' '));
}

QCoro::Task<std::optional<AppleCredentials>> AppleDesktopAuth::signIn() {
    const QString rawNonce = randomUrlSafeToken(32);
    std::unique_ptr<BrowserLoopbackServer> listener = co_await BrowserLoopbackServer::bind();
    ListenerCloser closer{listener.get()};
    // The port inside the state tells the service where to forward the answer.
    const QString state = QStringLiteral("dt.%1.%2").arg(listener->port()).arg(randomUrlSafeToken(32));
    // The browser sees only the hash, 64 hex digits. The raw nonce is returned with the
    // credentials, so whoever checks the id token can hash it and compare.
    const QString hashedNonce =
        QString::fromLatin1(QCryptographicHash::hash(rawNonce.toUtf8(), QCryptographicHash::Sha256).toHex());

    QUrl url = config_.authorizationEndpoint;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), config_.clientId);
    query.addQueryItem(QStringLiteral("redirect_uri"), config_.callbackUri);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code id_token"));
    // Apple requires this mode when name or email is requested, which is why the answer takes the
    // way through the service.
    query.addQueryItem(QStringLiteral("response_mode"), QStringLiteral("form_post"));
    query.addQueryItem(QStringLiteral("scope"), QStringLiteral("name email"));
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("nonce"), hashedNonce);
    url.setQuery(query);

    devLog(QStringLiteral("Apple Desktop Sign-In: opening browser"), kAppleTag);
    if (!openInBrowser(url, opener_)) {
        throw PlainException(QStringLiteral("Could not open the system browser for Apple Sign-In"));
    }
    const QMap<QString, QString> params = co_await listener->waitForRedirect();
    // As in the Google flow, an error ends the attempt before the state is compared.
    if (params.contains(QStringLiteral("error"))) {
        devLog(QStringLiteral("Apple Desktop Sign-In: ") + params.value(QStringLiteral("error")), kAppleTag);
        co_return std::nullopt;
    }
    if (params.value(QStringLiteral("state")) != state) {
        throw PlainException(QStringLiteral("Apple Sign-In state mismatch"));
    }
    // Only the id token is used; the code that was requested with it is not read.
    const QString idToken = params.value(QStringLiteral("id_token"));
    if (idToken.isEmpty()) {
        co_return std::nullopt;
    }
    // The name is optional and may be absent even when sign-in succeeds.
    AppleCredentials credentials{idToken, nameFromUser(params.value(QStringLiteral("user"))), rawNonce};
    devLog(QStringLiteral("Apple Desktop Sign-In: success"), kAppleTag,
           {.payload = {{"hasName", credentials.name.has_value()}}});
    co_return credentials;
}

OAuthService::OAuthService(BrowserOpener opener, GoogleDesktopConfig google, AppleDesktopConfig apple)
    : opener_(std::move(opener)), google_(std::move(google)), apple_(std::move(apple)) {}

// Names are matched exactly, so "Google" is as unknown as any other text and gives false.
bool OAuthService::isConfigured(const QString& provider) const {
    if (provider == QLatin1String("google")) {
        return !google_.clientId.isEmpty();
    }
    if (provider == QLatin1String("apple")) {
        return !apple_.clientId.isEmpty();
    }
    return false;
}

QCoro::Task<std::optional<GoogleCredentials>> OAuthService::getGoogleCredentials() {
    // The flow object lives in this coroutine's frame and so outlasts the awaited signIn(), which
    // uses its members.
    GoogleDesktopAuth flow(google_, opener_);
    try {
        co_return co_await flow.signIn();
    } catch (const TimeoutException&) {
        devLog(QStringLiteral("Google Desktop Sign-In: timed out (treated as cancel)"), kServiceTag);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppleCredentials>> OAuthService::getAppleCredentials() {
    AppleDesktopAuth flow(apple_, opener_);
    // Here a time-out can come only from the wait for the redirect, since this flow makes no HTTP
    // request of its own.
    try {
        co_return co_await flow.signIn();
    } catch (const TimeoutException&) {
        devLog(QStringLiteral("Apple Desktop Sign-In: timed out (treated as cancel)"), kServiceTag);
    }
    co_return std::nullopt;
}

// The service is built with its default arguments, so the environment is read when the provider
// creates it, not at program start.
const Provider<std::shared_ptr<OAuthService>>
    oauthServiceProvider(QStringLiteral("oauthServiceProvider"),
                         [](Ref&) { return std::make_shared<OAuthService>(); });

} // namespace velquin
