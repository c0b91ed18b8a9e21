/*
 * Exercises the sign-in flows end to end over real loopback connections, without a browser window
 * or an identity provider. An opener function records the authorization URL and plays the user by
 * requesting the redirect address, while FakeService answers the token exchange. Tests of time
 * limits install a manual clock first and advance it to one millisecond before the limit, or
 * straight to it. Work that must stay pending while the test acts is launched with start(); the
 * rest goes through run().
 */
#include "core/auth/desktop_oauth.h"

#include "core/auth/browser_loopback_server.h"
#include "core/errors/error_messages.h"
#include "core/errors/platform_failures.h"
#include "core/utils/clock.h"
#include "l10n/app_localizations.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/test_support.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::FakeService;
using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

// Plays the browser: requests a location and keeps what came back.
struct Browser {
    // The manager owns its replies, so it has to live as long as requests are in flight.
    QNetworkAccessManager nam;
    // A status of 0 means still pending, and -1 means finished without any HTTP status, as with a
    // refused connection.
    struct Answer {
        int status = 0;
        QByteArray body;
        QString contentType;
    };
    std::vector<std::shared_ptr<Answer>> answers;

    // Returns before anything is sent. The caller must let the event loop run, usually through
    // waitFor(), before it reads the answer.
    std::shared_ptr<Answer> visit(const QUrl& url) {
        auto answer = std::make_shared<Answer>();
        answers.push_back(answer);
        QNetworkReply* reply = nam.get(QNetworkRequest(url));
        // The lambda shares ownership of the answer, so it can be filled in even if the caller has
        // dropped its pointer.
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, answer]() {
            answer->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            answer->body = reply->readAll();
            answer->contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
            // Replaces 0 by -1, because 0 would leave waitFor() waiting on a request that has
            // already failed.
            answer->status = answer->status == 0 ? -1 : answer->status;
            reply->deleteLater();
        });
        return answer;
    }
    bool waitFor(const std::shared_ptr<Answer>& answer) {
        return waitUntil([&] { return answer->status != 0; });
    }
};

// The sentence the error display shows for what the work raised.
template <typename T> QString shownFailure(QCoro::Task<T>&& work) {
    try {
        run(std::move(work));
    } catch (...) {
        // Goes through the application's own error text, so the tests check the sentence a user
        // reads and not only the exception type.
        return getErrorMessage(std::current_exception(), AppLocalizationsEn());
    }
    // Work that succeeds gives a text that matches none of the expected sentences, so the
    // comparison fails visibly.
    return QStringLiteral("(no failure)");
}

// After done is set, exactly one of value and error is filled. For a flow that was cancelled,
// value holds an empty optional, which differs from having no value.
template <typename T> struct Started {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

// The work runs at once up to its first suspension, so effects such as the opened browser can be
// checked right after this returns.
template <typename T> std::shared_ptr<Started<T>> start(QCoro::Task<T>&& work) {
    auto state = std::make_shared<Started<T>>();
    // Detached: the coroutine keeps the state alive until it ends.
    [](std::shared_ptr<Started<T>> s, QCoro::Task<T> w) -> QCoro::Task<void> {
        // State and task are parameters, not captures: parameters live in the coroutine frame,
        // while captures would vanish with the temporary lambda.
        try {
            s->value = co_await std::move(w);
        } catch (...) {
            s->error = std::current_exception();
        }
        // Set last, so a test that sees done can read value or error.
        s->done = true;
    }(state, std::move(work));
    return state;
}

// One listener gets three requests: an icon, a real answer and a late refusal. Only the second may
// decide the result.
TEST(BrowserLoopbackServerTest, TheFirstAnswerBearingRedirectCompletesTheWait) {
    auto server = run(BrowserLoopbackServer::bind());
    EXPECT_GT(server->port(), 0);
    EXPECT_EQ(server->redirectUri(), QStringLiteral("http://127.0.0.1:%1").arg(server->port()));

    // The wait starts before any request, so the test shows a suspended coroutine being woken.
    auto wait = start(server->waitForRedirect());
    Browser browser;
    auto icon = browser.visit(QUrl(server->redirectUri() + QStringLiteral("/favicon.ico")));
    ASSERT_TRUE(browser.waitFor(icon));
    EXPECT_EQ(icon->status, 204);
    EXPECT_TRUE(icon->body.isEmpty());
    EXPECT_FALSE(wait->done) << "a request without an answer keeps the wait";

    // "%2B" is an escaped plus, expected back as "c+1"; decoding in the wrong order would give "c
    // 1".
    auto first = browser.visit(QUrl(server->redirectUri() + QStringLiteral("/?code=c%2B1&state=s1")));
    ASSERT_TRUE(browser.waitFor(first));
    ASSERT_TRUE(waitUntil([&] { return wait->done; }));
    EXPECT_EQ(first->status, 200);
    EXPECT_TRUE(first->contentType.startsWith(QStringLiteral("text/html")));
    EXPECT_TRUE(first->body.contains("You're signed in"));
    EXPECT_TRUE(first->body.contains("800"));
    ASSERT_TRUE(wait->value.has_value());
    EXPECT_EQ(wait->value->value(QStringLiteral("code")), QStringLiteral("c+1"));
    EXPECT_EQ(wait->value->value(QStringLiteral("state")), QStringLiteral("s1"));

    // The late request still gets a page of its own, chosen from its own parameters, although the
    // stored result no longer changes.
    auto second = browser.visit(QUrl(server->redirectUri() + QStringLiteral("/?error=access_denied&code=x")));
    ASSERT_TRUE(browser.waitFor(second));
    EXPECT_TRUE(second->body.contains("Sign-in cancelled"))
        << "an error gets the cancelled page even with a code";
    EXPECT_TRUE(second->body.contains("1200"));
    // This second wait finds the stored result and returns without waiting for a signal.
    EXPECT_EQ(run(server->waitForRedirect()).value(QStringLiteral("code")), QStringLiteral("c+1"))
        << "a later redirect does not change the result";
    run(server->close());
}

TEST(BrowserLoopbackServerTest, TheWaitEndsAfter180SecondsOnTheClock) {
    ManualClock clock;
    // Must be in place before waitForRedirect() runs, because the timer is scheduled on whichever
    // clock is current at that moment.
    ScopedClockOverride use(clock);
    auto server = run(BrowserLoopbackServer::bind());
    auto wait = start(server->waitForRedirect());
    // 179999 ms have passed here. The events are processed before the check, so a wait that ended
    // too early would have had its chance to show it.
    clock.advance(BrowserLoopbackServer::waitTimeoutMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(wait->done);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return wait->done; }));
    // The raw listener reports the limit as an exception; turning it into a cancel is the job of
    // OAuthService.
    EXPECT_THROW(std::rethrow_exception(wait->error), TimeoutException);
    EXPECT_EQ(BrowserLoopbackServer::waitTimeoutMs, 180000);
    run(server->close());
}

// Shares a fake token endpoint, a simulated browser and the record of what was opened. A test
// changes redirectQuery to choose how the user's visit ends.
class GoogleDesktopAuthTest : public ::testing::Test {
protected:
    FakeService provider;
    Browser browser;
    // The last URL handed to the opener, and below it the number of calls. A refused location
    // leaves both untouched.
    QUrl opened;
    int opens = 0;
    // What the browser adds to the redirect; the state is taken from the opened URL.
    std::function<QString(const QUrlQuery&)> redirectQuery = [](const QUrlQuery& q) {
        return QStringLiteral("code=auth-code&state=") + q.queryItemValue(QStringLiteral("state"));
    };

    GoogleDesktopConfig config() {
        GoogleDesktopConfig c;
        c.clientId = QStringLiteral("123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.example");
        c.clientSecret = QStringLiteral("test-client-secret");
        // It must be https to pass isAllowedBrowserUrl(). The address is never contacted, because
        // the opener only reads the URL.
        c.authorizationEndpoint = QUrl(QStringLiteral("https://accounts.example/o/oauth2/v2/auth"));
        // The exchange does not go through the browser check, so the local service's own origin
        // can be used here.
        c.tokenEndpoint = QUrl(QString::fromStdString(provider.origin() + "/token"));
        return c;
    }
    BrowserOpener opener() {
        // The function captures the fixture by pointer, so it must not be used after the test
        // ends.
        return [this](const QUrl& url) {
            ++opens;
            opened = url;
            const QUrlQuery query(url);
            // Fully decoded, because the redirect address is escaped inside the query and has to
            // become a usable URL again.
            const QString redirect = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
            // An empty redirectQuery stands for a user who never finishes: the browser counts as
            // opened, but no redirect follows.
            if (redirectQuery) {
                browser.visit(QUrl(redirect + QStringLiteral("/?") + redirectQuery(query)));
            }
            return true;
        };
    }
};

// Follows one attempt from the opened URL to the tokens and then compares what the browser and the
// token endpoint each received.
TEST_F(GoogleDesktopAuthTest, TheCodeIsExchangedWithPkceForTheTokens) {
    provider.on("POST", "/token",
                ScriptedResponse::json(200, {{"id_token", "g-id"}, {"access_token", "g-acc"}}));
    OAuthService oauth(opener(), config());
    const auto credentials = run(oauth.getGoogleCredentials());
    ASSERT_TRUE(credentials.has_value());
    EXPECT_EQ(credentials->idToken, QStringLiteral("g-id"));
    EXPECT_EQ(credentials->accessToken, QStringLiteral("g-acc"));
    EXPECT_TRUE(credentials->hasAny());

    const QUrlQuery query(opened);
    EXPECT_EQ(opened.host(), QStringLiteral("accounts.example"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
              QStringLiteral("openid email profile"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("prompt")), QStringLiteral("select_account"));
    // 32 random bytes in unpadded base64url: 43 characters.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("state")).size(), 43);
    const QString redirect = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:\\d+$")).match(redirect).hasMatch());

    const auto sent = provider.requests("POST", "/token");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("content-type"), "application/x-www-form-urlencoded");
    const QUrlQuery form(QString::fromStdString(sent[0].body));
    const auto items = form.queryItems(QUrl::FullyDecoded);
    QStringList names;
    for (const auto& item : items) {
        names << item.first;
    }
    // The comparison includes the order, so it follows the list that exchangeCode() passes to
    // formEncode().
    EXPECT_EQ(names, (QStringList{QStringLiteral("client_id"), QStringLiteral("code"),
                                  QStringLiteral("code_verifier"), QStringLiteral("redirect_uri"),
                                  QStringLiteral("grant_type"), QStringLiteral("client_secret")}));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("code")), QStringLiteral("auth-code"));
    // The exchange must repeat the redirect address of the authorization request, port included.
    EXPECT_EQ(form.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), redirect);
    EXPECT_EQ(form.queryItemValue(QStringLiteral("client_secret")), QStringLiteral("test-client-secret"));
    const QString verifier = form.queryItemValue(QStringLiteral("code_verifier"));
    EXPECT_EQ(verifier.size(), 86);
    // Hashing the verifier from the form must give the challenge from the browser URL, which
    // proves both came from the same pair.
    EXPECT_EQ(Pkce::challengeFor(verifier), query.queryItemValue(QStringLiteral("code_challenge")));

    // The flow has returned, so its closer has shut the port and this visit ends without an HTTP
    // status.
    auto late = browser.visit(QUrl(redirect + QStringLiteral("/?code=again&state=x")));
    ASSERT_TRUE(browser.waitFor(late));
    EXPECT_EQ(late->status, -1) << "the listener is closed once the flow ends";
}

TEST_F(GoogleDesktopAuthTest, CancelMismatchAndRefusedExchange) {
    // The endpoint would refuse any exchange, but the first three attempts must end before they
    // reach it.
    provider.on("POST", "/token", ScriptedResponse::text(400, R"({"error":"invalid_grant"})"));
    OAuthService oauth(opener(), config());

    // No state is sent, which shows that a refusal is recognized before the state is compared.
    redirectQuery = [](const QUrlQuery&) { return QStringLiteral("error=access_denied"); };
    EXPECT_EQ(run(oauth.getGoogleCredentials()), std::nullopt);

    // A wrong state is an error the user sees, not a silent cancel, and the code is not exchanged.
    redirectQuery = [](const QUrlQuery&) { return QStringLiteral("code=c&state=forged"); };
    EXPECT_EQ(shownFailure(oauth.getGoogleCredentials()), QStringLiteral("Google Sign-In state mismatch"));
    redirectQuery = [](const QUrlQuery& q) {
        return QStringLiteral("code=&state=") + q.queryItemValue(QStringLiteral("state"));
    };
    EXPECT_EQ(run(oauth.getGoogleCredentials()), std::nullopt) << "an empty code";
    // Confirms that the refusal, the forged state and the empty code sent nothing to the token
    // endpoint.
    EXPECT_EQ(provider.count("POST", "/token"), 0);

    redirectQuery = [](const QUrlQuery& q) {
        return QStringLiteral("code=c&state=") + q.queryItemValue(QStringLiteral("state"));
    };
    // The status and the body of the endpoint both appear in the sentence, so the 400 took the
    // path of a failure with a response.
    EXPECT_EQ(shownFailure(oauth.getGoogleCredentials()),
              QStringLiteral(R"(Google token exchange failed (400): {"error":"invalid_grant"})"));
}

TEST_F(GoogleDesktopAuthTest, ABrowserThatNeverComesBackIsACancelAfter180Seconds) {
    ManualClock clock;
    ScopedClockOverride use(clock);
    // The opener still reports success, so the flow goes on to the wait and stays there.
    redirectQuery = nullptr;
    OAuthService oauth(opener(), config());
    auto attempt = start(oauth.getGoogleCredentials());
    // Holds without running the event loop, because the coroutine does not suspend before it has
    // opened the browser.
    ASSERT_EQ(opens, 1);
    clock.advance(BrowserLoopbackServer::waitTimeoutMs);
    ASSERT_TRUE(waitUntil([&] { return attempt->done; }));
    // The time-out must have been absorbed: no error, and a value that is an empty optional.
    EXPECT_FALSE(attempt->error);
    EXPECT_EQ(*attempt->value, std::nullopt);
}

TEST_F(GoogleDesktopAuthTest, AStalledCodeExchangeIsACancelAfter30Seconds) {
    ManualClock clock;
    ScopedClockOverride use(clock);
    ScriptedResponse stalled = ScriptedResponse::json(200, {{"id_token", "late"}});
    // The service receives the request but holds its answer back, so only the deadline can end the
    // exchange.
    stalled.stall = true;
    provider.on("POST", "/token", stalled);
    OAuthService oauth(opener(), config());
    auto attempt = start(oauth.getGoogleCredentials());
    // Once the request has arrived, the deadline is already scheduled, since exchangeCode() sets
    // it before fetching.
    ASSERT_TRUE(waitUntil([&] { return provider.count("POST", "/token") == 1; }));
    // Let the client see its request sent, so the 15 s connection limit is over.
    waitUntil([] { return false; }, 50);
    // 29999 ms on the manual clock, one short of the limit; the next step reaches exactly 30000.
    clock.advance(30000 - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(attempt->done);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return attempt->done; }));
    EXPECT_FALSE(attempt->error);
    EXPECT_EQ(*attempt->value, std::nullopt);
    provider.releaseStalled();
}

TEST_F(GoogleDesktopAuthTest, OnlyHttpsLocationsAreOpened) {
    GoogleDesktopConfig plain = config();
    // Only the scheme and path differ from the working setup, so the refusal comes from the URL
    // check.
    plain.authorizationEndpoint = QUrl(QStringLiteral("http://accounts.example/auth"));
    OAuthService oauth(opener(), plain);
    EXPECT_EQ(shownFailure(oauth.getGoogleCredentials()),
              QStringLiteral("Could not open the system browser for Google Sign-In"));
    // The opener was not called at all, so the location was stopped before it and not by its
    // return value.
    EXPECT_EQ(opens, 0);

    struct Case {
        const char* url;
        bool allowed;
    };
    // Plain http passes only with a literal loopback address, in IPv4 or IPv6. "localhost.example"
    // is a name and fails, file and javascript locations have no host, and user information is
    // refused even with https.
    const Case cases[] = {
        {"https://files.example/export.zip", true},
        {"http://files.example/export.zip", false},
        {"http://127.0.0.1:8080/cb", true},
        {"http://[::1]:8080/cb", true},
        {"http://localhost.example/cb", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://user:pw@files.example/x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isAllowedBrowserUrl(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
    }
}

// The opener plays Apple and the service together: it takes the port out of the state and sends
// the answer to the loopback listener.
TEST(AppleDesktopAuthTest, TheAnswerArrivesThroughTheServiceWithTheNameOnFirstConsent) {
    Browser browser;
    QUrl opened;
    // Captured by reference, so setting it later changes what the same opener sends in the second
    // attempt.
    bool forged = false;
    AppleDesktopConfig config;
    config.clientId = QStringLiteral("com.velquin.web");
    config.callbackUri = QStringLiteral("https://api.velquin.example/api/v1/auth/apple/callback/desktop");
    auto opener = [&](const QUrl& url) {
        opened = url;
        const QUrlQuery q(url);
        const QString state = q.queryItemValue(QStringLiteral("state"));
        // Field 1 between the dots: "dt.50123.abc" gives "50123".
        const QString port = state.section(QLatin1Char('.'), 1, 1);
        // The service forwards Apple's form post as a form-encoded query: spaces are "+".
        const auto form = [](const QString& value) {
            // Spaces are exempt from escaping and then become "+", while a real plus is already
            // "%2B", so the two stay distinct.
            return QUrl::toPercentEncoding(value, " ").replace(' ', '+');
        };
        const QByteArray query =
            "state=" + form(forged ? state + QStringLiteral("x") : state) + "&id_token=apple-id&user=" +
            form(QStringLiteral(R"({"name": {"firstName": "Mary Ann", "lastName": "Smith"}})"));
        // Parsed as already encoded text, so the escapes and plus signs prepared above are not
        // encoded a second time.
        browser.visit(QUrl::fromEncoded("http://127.0.0.1:" + port.toLatin1() + "/?" + query));
        return true;
    };
    OAuthService oauth(opener, GoogleDesktopConfig{}, config);
    const auto credentials = run(oauth.getAppleCredentials());
    ASSERT_TRUE(credentials.has_value());
    EXPECT_EQ(credentials->idToken, QStringLiteral("apple-id"));
    // The first name contains a space sent as "+", so this also covers the form decoding in the
    // listener.
    EXPECT_EQ(credentials->name, QStringLiteral("Mary Ann Smith"));
    EXPECT_EQ(credentials->rawNonce.size(), 43);

    const QUrlQuery q(opened);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("response_type"), QUrl::FullyDecoded),
              QStringLiteral("code id_token"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("response_mode")), QStringLiteral("form_post"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), config.callbackUri);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^dt\\.\\d+\\.[A-Za-z0-9_-]{43}$"))
                    .match(q.queryItemValue(QStringLiteral("state")))
                    .hasMatch());
    // The URL carried the hash and the credentials carry the raw nonce; hashing one must give the
    // other.
    EXPECT_EQ(
        q.queryItemValue(QStringLiteral("nonce")),
        QString::fromLatin1(
            QCryptographicHash::hash(credentials->rawNonce.toUtf8(), QCryptographicHash::Sha256).toHex()));

    forged = true;
    // One extra character at the end of the state is enough for a mismatch. The port in it is
    // still right, so the answer does arrive.
    EXPECT_EQ(shownFailure(oauth.getAppleCredentials()), QStringLiteral("Apple Sign-In state mismatch"));
}

TEST(AppleDesktopAuthTest, NameFromTheUserText) {
    struct Case {
        QString user;
        std::optional<QString> name;
    };
    // Covers both parts, one empty part, two empty parts, a name that is not an object, text that
    // is not JSON, no text at all, and a number where a string belongs. The number is skipped and
    // the last name kept.
    const Case cases[] = {
        {QStringLiteral(R"({"name":{"firstName":"Ada","lastName":"Lovelace"}})"),
         QStringLiteral("Ada Lovelace")},
        {QStringLiteral(R"({"name":{"firstName":"","lastName":"Lovelace"}})"), QStringLiteral("Lovelace")},
        {QStringLiteral(R"({"name":{"firstName":"","lastName":""}})"), std::nullopt},
        {QStringLiteral(R"({"name":"Ada"})"), std::nullopt},
        {QStringLiteral("not json"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral(R"({"name":{"firstName":7,"lastName":"Lovelace"}})"), QStringLiteral("Lovelace")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppleDesktopAuth::nameFromUser(c.user), c.name) << c.user.toStdString();
    }
}

TEST(RandomTokenTest, LengthsAndAlphabet) {
    const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]+$"));
    EXPECT_EQ(randomUrlSafeToken().size(), 43);
    EXPECT_EQ(randomUrlSafeToken(64).size(), 86);
    // Two calls must differ; with 32 random bytes each, an accidental match is practically
    // impossible.
    EXPECT_NE(randomUrlSafeToken(), randomUrlSafeToken());
    // One token may happen to lack "-" and "_", so several are tried against the alphabet.
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(alphabet.match(randomUrlSafeToken()).hasMatch());
    }
    const Pkce pkce = Pkce::generate();
    EXPECT_EQ(pkce.codeVerifier.size(), 86);
    // The challenge encodes a 32-byte digest, so it has 43 characters however long the verifier
    // is.
    EXPECT_EQ(pkce.codeChallenge.size(), 43);
    // RFC 7636 appendix B.
    EXPECT_EQ(Pkce::challengeFor(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

} // namespace
} // namespace velquin
