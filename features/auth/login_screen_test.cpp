/*
 * Runs the sign-in screen against a scripted HTTP service, with the clock, storage, authenticator
 * and system browser replaced by doubles. In the fixture's tests, open() builds a screen from a
 * route extra, the test types or clicks, and the outcome is read from the router's path, the
 * notices on show, the recorded requests and the stores. Sign-in is asynchronous, so tests wait
 * for a path, a notice or the end of the busy state before they assert. The router, session
 * presence, log writer and clock override are process-wide, which is why SetUp and TearDown put
 * them back. Two tests do without the fixture and build their own container and window.
 */
#include "features/auth/login_screen.h"

#include "core/auth/auth_service.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/desktop_oauth.h"
#include "core/auth/passkey_service.h"
#include "core/auth/session_presence.h"
#include "core/auth/software_authenticator.h"
#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/storage/secure_storage.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/kit_test_support.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/text_action.h"
#include "features/auth/auth_action_button.h"
#include "features/auth/auth_prompt_link_button.h"
#include "features/auth/auth_text_blocks.h"
#include "features/auth/device_challenge_args.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/json_member.h"
#include "tools/testing/test_support.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::FakeService;
using fake::RecordedRequest;
using fake::ScriptedResponse;
using kit_testing::KitWindow;
using velquin::testing::run;
using velquin::testing::waitUntil;

// Builds the body of a successful sign-in. The refresh token is derived from the access token, so
// "acc-pw" brings "ref-acc-pw". Tests pass a different access token for each way of signing in,
// and reading it back from the token store shows which answer was kept.
Json tokenAnswer(const std::string& access, const std::string& user = "u1") {
    return {{"access_token", access},
            {"refresh_token", "ref-" + access},
            {"user_id", user},
            {"expires_in", 900},
            {"scope", "full"}};
}

// Preferences that remember every value ever written.
class RecordingPreferences final : public PreferencesStore {
public:
    QVariant value(const QString& key) const override { return values.value(key); }
    bool contains(const QString& key) const override { return values.contains(key); }
    void setValue(const QString& key, const QVariant& value) override {
        // An insert replaces the earlier value under the same key, so values holds the present
        // state while written keeps the whole history. Only the text of a value goes to written,
        // not its key.
        values.insert(key, value);
        written << value.toString();
    }
    // Leaves written alone, so a value that was stored and later removed can still be found by a
    // test.
    void remove(const QString& key) override { values.remove(key); }
    QHash<QString, QVariant> values;
    QStringList written;
};

// Plays the system browser: follows the sign-in page's redirect back to the
// loopback listener with what the test wants the provider to answer.
struct LoopbackBrowser {
    // Sends the redirects back to the listener. It works asynchronously, so a redirect makes
    // progress only while the event loop runs, as it does inside waitUntil.
    QNetworkAccessManager nam;
    // Turns the query of the authorization URL into the query of the redirect. While it is empty,
    // a redirect flow opens the browser and nothing comes back. The form_post branch doesn't use
    // it.
    std::function<QString(const QUrlQuery&)> answer;
    // Counts the times the browser was opened, whether or not an answer followed.
    int opens = 0;

    // The returned function captures this object, so it must not be called after the browser is
    // gone. The fixture declares the browser before the OAuth service and the container, and they
    // are therefore destroyed first.
    BrowserOpener opener() {
        return [this](const QUrl& url) {
            ++opens;
            const QUrlQuery query(url);
            if (query.queryItemValue(QStringLiteral("response_mode")) == QLatin1String("form_post")) {
                // Apple posts to the service, which sends the browser on to the
                // listener whose port the state names, with a form-encoded query.
                const QString state = query.queryItemValue(QStringLiteral("state"));
                // Takes the second part of the state between dots: "abc.5123.xyz" would give
                // "5123". Without the port there would be no listener to send the answer to.
                const QString port = state.section(QLatin1Char('.'), 1, 1);
                // Encodes one value the way an HTML form does. Spaces are exempted from
                // percent-encoding and then become "+", so "Mary Ann" turns into "Mary+Ann". A "+"
                // already in the value has become "%2B" by then, so the two can't be confused.
                const auto form = [](const QString& value) {
                    return QUrl::toPercentEncoding(value, " ").replace(' ', '+');
                };
                const QByteArray back =
                    "state=" + form(state) + "&id_token=apple-id&user=" +
                    form(QStringLiteral(R"({"name": {"firstName": "Mary Ann", "lastName": "Smith"}})"));
                // The query is already encoded, hence fromEncoded.
                QNetworkReply* reply = nam.get(
                    QNetworkRequest(QUrl::fromEncoded("http://127.0.0.1:" + port.toLatin1() + "/?" + back)));
                // The manager doesn't delete its replies when they finish. deleteLater is used
                // because a reply must not be deleted inside a slot connected to its own finished
                // signal.
                QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
                return true;
            }
            // The redirect address is itself percent-encoded inside the query. It is used as a URL
            // here, so it has to be decoded in full first.
            const QString redirect = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
            if (answer) {
                // Appends the test's answer as the query: "error=access_denied" requests the
                // redirect address followed by "/?error=access_denied". The call returns before
                // the listener has seen the request.
                QNetworkReply* reply =
                    nam.get(QNetworkRequest(QUrl(redirect + QStringLiteral("/?") + answer(query))));
                QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
            }
            return true;
        };
    }
};

// Shared set-up for the tests that need the scripted service. The order of the members matters:
// the clock comes before its override, and the service, stores and browser come before the OAuth
// service and container that use them, so each is destroyed after its users.
class LoginScreenTest : public ::testing::Test {
protected:
    FakeService service;
    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    // The stores and the authenticator are shared with the container, so a test can prepare them
    // before the screen opens and inspect them afterwards.
    std::shared_ptr<RecordingPreferences> prefs = std::make_shared<RecordingPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    std::shared_ptr<SoftwareAuthenticator> authenticator = std::make_shared<SoftwareAuthenticator>();
    LoopbackBrowser browser;
    std::shared_ptr<OAuthService> oauth;
    std::unique_ptr<ProviderContainer> container;
    // Filled by the log writer that SetUp installs. Tests search it for failure lines and for
    // passwords that must not be there.
    QStringList logLines;
    KitWindow ui{Brightness::light, Qt::LeftToRight, 1280};
    // Created by open() and null until then. The window's layout makes it a child of the window,
    // but TearDown deletes it earlier, while the container it points to still exists.
    LoginScreen* screen = nullptr;

    void SetUp() override {
        clock.setAutoAdvance(true, 1000);
        GoogleDesktopConfig google;
        google.clientId = QStringLiteral("client-1.apps.example");
        google.clientSecret = QStringLiteral("secret-1");
        // Nobody requests this address: the browser double reads the query of the URL and answers
        // the redirect itself.
        google.authorizationEndpoint = QUrl(QStringLiteral("https://accounts.example/o/oauth2/v2/auth"));
        // The exchange of the code for tokens is a real HTTP request, so it is pointed at the
        // scripted service. Its path is "/token" at the service's root, outside the API base.
        google.tokenEndpoint = QUrl(QString::fromStdString(service.origin() + "/token"));
        AppleDesktopConfig apple;
        apple.clientId = QStringLiteral("com.velquin.web");
        apple.callbackUri = QString::fromStdString(service.apiBase() + "/auth/apple/callback/desktop");
        oauth = std::make_shared<OAuthService>(browser.opener(), google, apple);
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            apiUrlSettingProvider.overrideWithValue(QString::fromStdString(service.apiBase())),
            preferencesProvider.overrideWithValue(std::shared_ptr<PreferencesStore>(prefs)),
            secureStorageProvider.overrideWithValue(std::shared_ptr<SecureStorage>(secure)),
            webAuthnAuthenticatorProvider.overrideWithValue(
                std::shared_ptr<WebAuthnAuthenticator>(authenticator)),
            oauthServiceProvider.overrideWithValue(oauth)});
        // Singletons keep what an earlier test in the same process left in them, so they are
        // emptied before a screen is built.
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
        AppRouter::instance().resetForTests();
        // Starting from "/login" makes a later change of path proof that the screen navigated.
        AppRouter::instance().setCurrent(QStringLiteral("/login"), QStringLiteral("/login"));
        // The writer captures the fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        setLocalDevLogWriter([this](const LocalLogEntry& entry) { logLines << entry.line; });
        // A completed sign-in reads the profile before it goes to the splash. The answer is
        // scripted for all the fixture's tests, and some of them count the reads.
        service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(200, {{"id", "u1"}}));
    }
    // The screen goes first, while the container and the singletons are still in place. The log
    // writer follows because it points into this fixture, and the singletons are reset last, after
    // anything the deletions might still do to them.
    void TearDown() override {
        delete screen;
        setLocalDevLogWriter({});
        clock.advance(60000); // every notice has lived its time
        // No event loop runs between tests, so objects queued with deleteLater would linger into
        // the next one. This deletes them now, after the clock step that ends the notices.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppRouter::instance().resetForTests();
        SessionPresence::instance().resetForTests();
    }

    // Builds the screen from a route extra, the way a navigation would: nothing for plain sign-in,
    // a string for a prefilled e-mail, a link request for link mode, or a LoginReason as an int.
    // The container is set before the screen is shown. The window must not have a layout yet,
    // because a widget takes only one.
    void open(const QVariant& extra = QVariant()) {
        screen = new LoginScreen(loginArgumentsFromExtra(extra));
        screen->setContainer(container.get());
        auto* layout = new QVBoxLayout(&ui.window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        ui.show();
        // Lets the show and layout events arrive, so the controls are in place before the test
        // types into them.
        QApplication::processEvents();
    }

    // Looks the field up by object name on each call, so no pointer is kept across a rebuild. The
    // result is null when there is no such field.
    QLineEdit* email() const {
        return screen->findChild<QLineEdit*>(QStringLiteral("auth.login.email.edit"));
    }
    QLineEdit* password() const {
        return screen->findChild<QLineEdit*>(QStringLiteral("auth.login.password.edit"));
    }
    // Null when the screen has no button of that name. Tests use this to check that a way of
    // signing in is not offered.
    AuthActionButton* button(const char* id) const {
        return screen->findChild<AuthActionButton*>(QString::fromLatin1(id));
    }
    AuthActionButton* submit() const { return button("auth.login.submit"); }
    // Clears both fields first, because key clicks add to the text that is there. Real key events
    // are sent, so the screen reacts as it would to a user.
    void type(const QString& mail, const QString& pass) {
        email()->clear();
        password()->clear();
        QTest::keyClicks(email(), mail);
        QTest::keyClicks(password(), pass);
    }
    // Submits without the button. A disabled button ignores clicks, so this is how the tests show
    // that the screen itself refuses while it is busy or locked.
    void pressEnterInPassword() { QTest::keyClick(password(), Qt::Key_Return); }
    // Waits until no password, passkey or provider sign-in is running. The router can move before
    // the busy flag drops, so a test that goes on using the same screen waits for both. False
    // means the wait ran out.
    bool waitIdle() {
        return waitUntil([&] { return !screen->isBusy(); });
    }
    QString path() const { return AppRouter::instance().currentPath(); }

    // Gathers the texts of all notices on show. Comparing the result with a one-entry list
    // therefore also proves that there is no second notice and no further text.
    static QStringList notices() {
        QStringList out;
        for (QWidget* notice : AppNotificationOverlay::toasts()) {
            for (QLabel* label : notice->findChildren<QLabel*>()) {
                // An empty label would add an empty entry and break those comparisons.
                if (!label->text().isEmpty()) {
                    out << label->text();
                }
            }
        }
        return out;
    }
};

TEST_F(LoginScreenTest, ThePasswordSignInSendsWhatWasTypedAndGoesToTheSplash) {
    // Written before open(), because the screen drops a pending verification as it arrives.
    prefs->setValue(QStringLiteral("pending_verify_type"), QStringLiteral("email"));
    prefs->setValue(QStringLiteral("pending_verify_email"), QStringLiteral("old@example.com"));
    service.on("POST", "/api/v1/auth/signin", ScriptedResponse::json(200, tokenAnswer("acc-pw")));
    open();
    EXPECT_FALSE(prefs->contains(QStringLiteral("pending_verify_type")))
        << "arriving at sign-in abandons an interrupted verification";

    // The button needs an e-mail that is more than spaces and any password.
    const std::tuple<const char*, const char*, bool> rows[] = {{"", "pw", false},
                                                               {"   ", "pw", false},
                                                               {"me@example.com", "", false},
                                                               {"me@example.com", "   ", true}};
    // Each row replaces the text of the one before. The enabled row has to stay last: its input is
    // left in the form and is submitted right after the loop.
    for (const auto& [mail, pass, enabled] : rows) {
        type(QString::fromLatin1(mail), QString::fromLatin1(pass));
        EXPECT_EQ(submit()->isEnabled(), enabled) << mail << "/" << pass;
    }
    pressEnterInPassword();
    ASSERT_TRUE(waitUntil([&] { return path() == QLatin1String("/splash"); })) << "spaces are a password";
    // Forgets the first sign-in, so the counts and the search for the password below cover the
    // second one alone.
    service.clearRequests();
    prefs->written.clear();
    logLines.clear();
    // Without this the path would still be "/splash", and the next wait would succeed before
    // anything had happened.
    AppRouter::instance().setCurrent(QStringLiteral("/login"), QStringLiteral("/login"));

    // The e-mail is sent without its outer spaces and the password exactly as typed, since spaces
    // may belong to a password.
    type(QStringLiteral("  me@example.com "), QStringLiteral(" s3cret pass "));
    QTest::mouseClick(submit(), Qt::LeftButton);
    // Checked without a wait: the busy state has to be there as soon as the click has been
    // handled, or a quick second submit could get through.
    EXPECT_TRUE(submit()->isBusy());
    EXPECT_FALSE(submit()->isEnabled());
    EXPECT_FALSE(button("auth.login.passkey")->isEnabled()) << "one way at a time";
    pressEnterInPassword();
    ASSERT_TRUE(waitUntil([&] { return path() == QLatin1String("/splash"); }));
    const auto sent = service.requests("POST", "/api/v1/auth/signin");
    ASSERT_EQ(sent.size(), 1u) << "a second submit while busy does nothing";
    EXPECT_EQ(sent[0].json()["email"], "me@example.com");
    EXPECT_EQ(sent[0].json()["password"], " s3cret pass ");
    EXPECT_EQ(service.count("GET", "/api/v1/me/profile"), 1);
    EXPECT_EQ(run(container->read(authTokensProvider)->getAccessToken()), std::optional<QString>("acc-pw"));
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(true));
    // Goes through all values written since the reset, including those overwritten or removed. The
    // search is for the middle of the password, so a trimmed copy would be found too.
    for (const QString& value : prefs->written) {
        EXPECT_FALSE(value.contains(QStringLiteral("s3cret"))) << value.toStdString();
    }
    for (const QString& line : logLines) {
        EXPECT_FALSE(line.contains(QStringLiteral("s3cret"))) << line.toStdString();
    }
}

// One screen takes all the failures in turn, which also shows that a failed attempt leaves the
// form ready for the next.
TEST_F(LoginScreenTest, FailuresShowTheirSentenceAndKeepWhatWasTyped) {
    struct Row {
        const char* what;
        const char* mail;
        ScriptedResponse answer;
        const char* sentence;
    };
    // The answers that carry a known code get a sentence of their own. The 422 has just a detail
    // text, which isn't shown; the general sentence stands in for it.
    const Row rows[] = {
        {"wrong password", "me@example.com",
         ScriptedResponse::json(401, {{"code", "invalid_credentials"}, {"error", "Invalid credentials"}}),
         "Email or password is incorrect."},
        {"malformed e-mail", "me@", ScriptedResponse::json(422, {{"detail", "value is not a valid email"}}),
         "Couldn’t complete the request. Check your connection and try again."},
        {"unknown user", "nobody@example.com", ScriptedResponse::json(404, {{"code", "user_not_found"}}),
         "No account uses this email. Check it or create an account."},
    };
    open();
    for (const Row& row : rows) {
        service.on("POST", "/api/v1/auth/signin", row.answer);
        type(QString::fromLatin1(row.mail), QStringLiteral("pw-1"));
        pressEnterInPassword();
        // The notice may be up before the sign-in has finished, so the test waits for it and then
        // for the idle state before it looks at the button.
        ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty(); })) << row.what;
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(notices(), QStringList{QString::fromUtf8(row.sentence)}) << row.what;
        EXPECT_EQ(email()->text(), QString::fromLatin1(row.mail)) << row.what;
        EXPECT_EQ(password()->text(), QStringLiteral("pw-1")) << row.what;
        EXPECT_TRUE(submit()->isEnabled()) << row.what;
        EXPECT_EQ(path(), QStringLiteral("/login")) << row.what;
        // Moves past the life of the notice. The next row compares the whole list and would
        // otherwise see this row's sentence as well.
        clock.advance(AppNotificationOverlay::kLifeMs + 1000);
        ASSERT_TRUE(waitUntil([&] { return notices().isEmpty(); }));
    }
    // One log line for each of the three rows.
    EXPECT_TRUE(logLines.filter(QStringLiteral("Login failed")).size() == 3)
        << logLines.join('\n').toStdString();
    EXPECT_TRUE(logLines.filter(QStringLiteral("pw-1")).isEmpty()) << "the password is never logged";
}

TEST(LoginScreenUnreachableTest, AServiceThatCannotBeReachedIsAConnectionSentence) {
    QTcpServer closed;
    // With no port given, the system picks a free one. The port is noted and the server closed
    // again, which leaves an address where nothing listens and a connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Read while the server listens; after close() it would be 0.
    const quint16 port = closed.serverPort();
    closed.close();
    ProviderContainer container{
        {apiUrlSettingProvider.overrideWithValue(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port)),
         preferencesProvider.overrideWithValue(std::make_shared<InMemoryPreferences>()),
         secureStorageProvider.overrideWithValue(std::make_shared<InMemorySecureStorage>())}};
    AppRouter::instance().resetForTests();
    AppRouter::instance().setCurrent(QStringLiteral("/login"), QStringLiteral("/login"));
    KitWindow ui{Brightness::light, Qt::LeftToRight, 1280};
    // The e-mail comes in through the arguments, so the password is all that has to be typed.
    auto* screen = new LoginScreen(LoginArguments{QStringLiteral("me@example.com"), nullptr, false});
    screen->setContainer(&container);
    (new QVBoxLayout(&ui.window))->addWidget(screen);
    ui.show();
    auto* pass = screen->findChild<QLineEdit*>(QStringLiteral("auth.login.password.edit"));
    QTest::keyClicks(pass, QStringLiteral("pw"));
    QTest::keyClick(pass, Qt::Key_Return);
    // Both conditions are needed: the notice is read next, and the screen is deleted at the end
    // with no sign-in still running.
    ASSERT_TRUE(
        waitUntil([&] { return !AppNotificationOverlay::toasts().isEmpty() && !screen->isBusy(); }, 20000));
    QStringList shown;
    // The wait above has made sure that there is a notice, and front() needs one.
    for (QLabel* label : AppNotificationOverlay::toasts().front()->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            shown << label->text();
        }
    }
    EXPECT_EQ(shown, QStringList{QStringLiteral(
                         "Couldn’t complete the request. Check your connection and try again.")});
    EXPECT_EQ(screen->findChild<QLineEdit*>(QStringLiteral("auth.login.email.edit"))->text(),
              QStringLiteral("me@example.com"));
    EXPECT_EQ(pass->text(), QStringLiteral("pw"));
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/login"));
    // Deleted by hand, before the container and the window go out of scope.
    delete screen;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppRouter::instance().resetForTests();
}

TEST_F(LoginScreenTest, ALockoutCountsDownOnTheButtonAndLeavesTheOtherWaysOpen) {
    clock.setAutoAdvance(true, 100); // the seconds pass only when the test says so
    service.on("POST", "/api/v1/auth/signin",
               ScriptedResponse::json(429, {{"code", "account_locked"}, {"retry_after", 3}}));
    open(QStringLiteral("me@example.com"));
    QTest::keyClicks(password(), QStringLiteral("pw"));
    pressEnterInPassword();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(notices(), QStringList{QStringLiteral("Too many failed sign-in attempts. Try again later.")});
    const char* expected[] = {"Try again in 0:03", "Try again in 0:02", "Try again in 0:01"};
    // Each turn checks the button and then lets one second pass: 0:03, 0:02, 0:01. The third step
    // brings the count to zero and "Sign in" returns after the loop.
    for (const char* text : expected) {
        EXPECT_EQ(submit()->text(), QString::fromLatin1(text));
        EXPECT_FALSE(submit()->isEnabled());
        // The lock concerns the password alone, so the passkey and the provider buttons have to
        // stay usable.
        EXPECT_TRUE(button("auth.login.passkey")->isEnabled());
        EXPECT_TRUE(button("auth.login.google")->isEnabled());
        pressEnterInPassword(); // refused while locked
        clock.advance(1000);
    }
    EXPECT_EQ(submit()->text(), QStringLiteral("Sign in"));
    EXPECT_TRUE(submit()->isEnabled());
    // The three Enter presses during the lock sent nothing, so the first request is still the only
    // one.
    EXPECT_EQ(service.count("POST", "/api/v1/auth/signin"), 1);
    EXPECT_EQ(password()->text(), QStringLiteral("pw"));

    // A second lock while one runs starts over with its own value.
    service.on("POST", "/api/v1/auth/signin", ScriptedResponse::json(429, {{"code", "account_locked"}}));
    // The earlier countdown has ended, so this Enter is accepted and meets the new answer.
    pressEnterInPassword();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(submit()->text(), QStringLiteral("Try again in 1:00")) << "no retry_after is 60 s";
    // A jump of 30 s comes off in full: 60 - 30 leaves 30, shown as 0:30, and the second jump
    // brings it to 0 and frees the button.
    clock.advance(30000);
    EXPECT_EQ(submit()->text(), QStringLiteral("Try again in 0:30"));
    EXPECT_EQ(screen->lockoutRemaining(), 30);
    clock.advance(30000);
    EXPECT_EQ(screen->lockoutRemaining(), 0);
    EXPECT_TRUE(submit()->isEnabled());
}

// Sign-in answers that are neither a success nor a plain failure, each leading to a different
// route. One screen is used throughout, so between cases the test waits for it to be idle and puts
// the router back to "/login".
TEST_F(LoginScreenTest, AnswersThatLeadOnToAnotherScreen) {
    open();
    // Second factor: pushed, so going back finds the form as it was.
    service.on("POST", "/api/v1/auth/signin",
               ScriptedResponse::json(
                   403, {{"code", "mfa_required"}, {"challenge_token", "ch-1"}, {"has_passkey", true}}));
    type(QStringLiteral("me@example.com"), QStringLiteral("pw"));
    pressEnterInPassword();
    ASSERT_TRUE(waitUntil([&] { return path() == QLatin1String("/mfa-verify"); }));
    // Two entries mean that the sign-in page is still underneath the second-factor page.
    EXPECT_EQ(AppRouter::instance().stack().size(), 2u);
    const QVariantMap mfa = AppRouter::instance().currentExtra().toMap();
    EXPECT_EQ(mfa.value(QStringLiteral("challenge_token")).toString(), QStringLiteral("ch-1"));
    EXPECT_EQ(mfa.value(QStringLiteral("has_passkey")), QVariant(true));
    // This sign-in isn't in link mode, so the key must be absent and not merely empty.
    EXPECT_FALSE(mfa.contains(QStringLiteral("link")));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(password()->text(), QStringLiteral("pw"));

    // A new device: the challenge is kept for a restart and replaces this screen.
    AppRouter::instance().setCurrent(QStringLiteral("/login"), QStringLiteral("/login"));
    service.on("POST", "/api/v1/auth/signin",
               ScriptedResponse::json(403, {{"code", "device_challenge_required"},
                                            {"challenge_token", "dc-1"},
                                            {"user_id", "u7"},
                                            {"email_hint", "m***@example.com"},
                                            {"device_limit", 2},
                                            {"active_count", 2}}));
    type(QStringLiteral(" me@example.com "), QStringLiteral("pw"));
    pressEnterInPassword();
    ASSERT_TRUE(waitUntil([&] { return path() == QLatin1String("/device-challenge"); }));
    // If the extra held another type, value() would give a default-made object. The checks of its
    // fields therefore prove the type as well.
    const auto args = AppRouter::instance().currentExtra().value<DeviceChallengeArgs>();
    EXPECT_EQ(args.challenge.challengeToken, QStringLiteral("dc-1"));
    EXPECT_EQ(args.challenge.emailHint, QStringLiteral("m***@example.com"));
    // Typed with spaces on both sides, handed on without them.
    EXPECT_EQ(args.email, QStringLiteral("me@example.com"));
    EXPECT_EQ(prefs->value(QStringLiteral("pending_verify_type")).toString(),
              QStringLiteral("device_challenge"));
    EXPECT_EQ(prefs->value(QStringLiteral("pending_verify_user_id")).toString(), QStringLiteral("u7"));
    EXPECT_EQ(prefs->value(QStringLiteral("pending_verify_challenge_token")).toString(),
              QStringLiteral("dc-1"));
    ASSERT_TRUE(waitIdle());

    // An unverified address: to verification with the trimmed address.
    AppRouter::instance().setCurrent(QStringLiteral("/login"), QStringLiteral("/login"));
    service.on("POST", "/api/v1/auth/signin", ScriptedResponse::json(403, {{"code", "email_not_verified"}}));
    type(QStringLiteral(" new@example.com"), QStringLiteral("pw"));
    pressEnterInPassword();
    ASSERT_TRUE(waitUntil([&] { return path() == QLatin1String("/verify"); }));
    // The extra is the plain string itself, not a map as for the second factor.
    EXPECT_EQ(AppRouter::instance().currentExtra(), QVariant(QStringLiteral("new@example.com")));
    // Replaces the "device_challenge" left by the case before: the pending type describes the
    // latest interruption.
    EXPECT_EQ(prefs->value(QStringLiteral("pending_verify_type")).toString(), QStringLiteral("email"));
    EXPECT_EQ(prefs->value(QStringLiteral("pending_verify_email")).toString(),
              QStringLiteral("new@example.com"));
    // Being led on to another screen isn't a failure, so none of these answers puts up a notice.
    EXPECT_TRUE(notices().isEmpty());

    // The two links of the form.
    ASSERT_TRUE(waitIdle());
    AppRouter::instance().setCurrent(QStringLiteral("/login"), QStringLiteral("/login"));
    // The link passes on the trimmed e-mail, so the next screen can start from it.
    email()->setText(QStringLiteral(" me@example.com "));
    screen->findChild<TextAction*>(QStringLiteral("auth.login.forgot_password"))->click();
    EXPECT_EQ(path(), QStringLiteral("/forgot-password"));
    EXPECT_EQ(AppRouter::instance().currentExtra(), QVariant(QStringLiteral("me@example.com")));
    AppRouter::instance().setCurrent(QStringLiteral("/login"), QStringLiteral("/login"));
    QTest::mouseClick(screen->findChild<AuthPromptLinkButton*>(QStringLiteral("auth.login.signup")),
                      Qt::LeftButton);
    EXPECT_EQ(path(), QStringLiteral("/signup"));
}

TEST_F(LoginScreenTest, AnAccountAwaitingDeletionGoesToTheDeletionScreenWithoutAProfileRead) {
    Json answer = tokenAnswer("acc-del");
    // The answer is a success with tokens in every other respect. This one member is what sends
    // the user to the deletion screen.
    answer["deletion_scheduled_for"] = "2027-01-01T00:00:00Z";
    service.on("POST", "/api/v1/auth/signin", ScriptedResponse::json(200, answer));
    open(QStringLiteral("me@example.com"));
    QTest::keyClicks(password(), QStringLiteral("pw"));
    pressEnterInPassword();
    ASSERT_TRUE(waitUntil([&] { return path() == QLatin1String("/account-deletion"); }));
    ASSERT_TRUE(waitIdle());
    // Once the completion checks have gone elsewhere, the rest of the sign-in is skipped, profile
    // read included.
    EXPECT_EQ(service.count("GET", "/api/v1/me/profile"), 0);
    // Checked again when all is idle, because a late move to the splash would have replaced the
    // deletion screen.
    EXPECT_EQ(path(), QStringLiteral("/account-deletion"));
}

TEST_F(LoginScreenTest, PasskeySignInWithTheSoftwareAuthenticator) {
    ScriptedResponse begin = ScriptedResponse::json(200, {{"challenge", "bG9naW4tY2hhbGxlbmdl"},
                                                          {"rpId", "velquin.example"},
                                                          {"userVerification", "preferred"}});
    // The session id travels in a header, not in the body. The finish request has to carry it
    // back, so that the service can match it to the challenge it gave out.
    begin.headers = {{"x-webauthn-session", "login-1"}};
    service.on("POST", "/api/v1/auth/passkey/login/begin", begin);
    service.on("POST", "/api/v1/auth/passkey/login/finish",
               ScriptedResponse::json(200, tokenAnswer("acc-pk")));
    open();

    // No passkey on this device: the ceremony ends as cancelled.
    QTest::mouseClick(button("auth.login.passkey"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty(); }));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(notices(),
              QStringList{QStringLiteral("Passkey sign-in didn’t finish. If you haven’t added a passkey yet, "
                                         "sign in with your email, then add one in Settings.")});
    // The ceremony ended on the device, so the service never receives a finish request.
    EXPECT_EQ(service.count("POST", "/api/v1/auth/passkey/login/finish"), 0);
    EXPECT_EQ(path(), QStringLiteral("/login"));

    // Gives the authenticator a credential directly, without the service. Its "rp" id has to equal
    // the "rpId" of the begin answer, or the next sign-in would again find no passkey.
    Json creation{{"challenge", "cmVnaXN0ZXI"},
                  {"rp", {{"id", "velquin.example"}, {"name", "Velquin"}}},
                  {"user", {{"id", "dXNlci0x"}, {"name", "me@example.com"}, {"displayName", "Me"}}},
                  {"pubKeyCredParams", Json::array({{{"type", "public-key"}, {"alg", -7}}})}};
    (void)run(authenticator->makeCredential(creation));
    QTest::mouseClick(button("auth.login.passkey"), Qt::LeftButton);
    EXPECT_TRUE(button("auth.login.passkey")->isBusy());
    EXPECT_FALSE(submit()->isEnabled());
    // Waits for the path, since the notice of the cancelled attempt may still be showing.
    ASSERT_TRUE(waitUntil([&] { return path() == QLatin1String("/splash"); }));
    const auto finish = service.requests("POST", "/api/v1/auth/passkey/login/finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(finish[0].header("x-webauthn-session"), "login-1");
    EXPECT_EQ(finish[0].json()["type"], "public-key");
    EXPECT_EQ(run(container->read(authTokensProvider)->getAccessToken()), std::optional<QString>("acc-pk"));
}

TEST_F(LoginScreenTest, GoogleSignInThroughTheLoopbackBrowserFlow) {
    // The answer to the code exchange. Its two tokens should turn up unchanged in the request to
    // the API's own OAuth endpoint.
    service.on("POST", "/token",
               ScriptedResponse::json(200, {{"id_token", "g-id"}, {"access_token", "g-acc"}}));
    service.on("POST", "/api/v1/auth/oauth", ScriptedResponse::json(200, tokenAnswer("acc-g")));
    open();

    // Abandoned in the browser: nothing is shown and the buttons come back.
    browser.answer = [](const QUrlQuery&) { return QStringLiteral("error=access_denied"); };
    QTest::mouseClick(button("auth.login.google"), Qt::LeftButton);
    EXPECT_TRUE(button("auth.login.google")->isBusy());
    EXPECT_FALSE(button("auth.login.apple")->isEnabled());
    // Giving up changes neither the path nor the notices, so the end of the busy state is the one
    // sign to wait for. The check just above has shown that the screen was busy.
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(notices().isEmpty());
    EXPECT_TRUE(button("auth.login.google")->isEnabled());
    EXPECT_FALSE(button("auth.login.google")->isBusy());
    EXPECT_EQ(service.count("POST", "/api/v1/auth/oauth"), 0);

    // Plays the consent: a code comes back with the state of the request unchanged, which is how
    // the flow knows the answer belongs to it.
    browser.answer = [](const QUrlQuery& q) {
        return QStringLiteral("code=auth-code&state=") + q.queryItemValue(QStringLiteral("state"));
    };
    QTest::mouseClick(button("auth.login.google"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return path() == QLatin1String("/splash"); }));
    const auto sent = service.requests("POST", "/api/v1/auth/oauth");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json()["provider"], "google");
    EXPECT_EQ(sent[0].json()["id_token"], "g-id");
    EXPECT_EQ(sent[0].json()["access_token"], "g-acc");
    // Just the length of the country code is checked, so the test doesn't depend on which country
    // is sent.
    EXPECT_EQ(sent[0].json()["country"].get<std::string>().size(), 2u);
    // One opening for the abandoned attempt and one for the completed one.
    EXPECT_EQ(browser.opens, 2);

    // An address that already has an account: back here in link mode.
    AppRouter::instance().setCurrent(QStringLiteral("/login"), QStringLiteral("/login"));
    service.on("POST", "/api/v1/auth/oauth",
               ScriptedResponse::json(409, {{"code", "oauth_link_required"},
                                            {"email", "me@example.com"},
                                            {"link_token", "lt-9"},
                                            {"user_id", "u1"}}));
    QTest::mouseClick(button("auth.login.google"), Qt::LeftButton);
    // The path is "/login" before and after, so it can't serve as the signal. The arrival of a
    // route extra can.
    ASSERT_TRUE(waitUntil([&] { return AppRouter::instance().currentExtra().isValid(); }));
    EXPECT_EQ(path(), QStringLiteral("/login"));
    const OAuthLinkHandle link = AppRouter::instance().currentExtra().value<OAuthLinkHandle>();
    // The handle is null if the extra holds something else, and the lines below dereference it.
    ASSERT_TRUE(link);
    EXPECT_EQ(link->provider, QStringLiteral("google"));
    EXPECT_EQ(link->email, QStringLiteral("me@example.com"));
    EXPECT_EQ(link->takeToken(), std::optional<QString>(QStringLiteral("lt-9")));
}

// The browser needs no answer function here, because the form_post branch writes its own. No
// "/token" answer is scripted either: the id token arrives with the redirect.
TEST_F(LoginScreenTest, AppleSignInSendsTheNonceAndTheNameTheBrowserBroughtBack) {
    service.on("POST", "/api/v1/auth/oauth", ScriptedResponse::json(200, tokenAnswer("acc-a")));
    open();
    QTest::mouseClick(button("auth.login.apple"), Qt::LeftButton);
    EXPECT_TRUE(button("auth.login.apple")->isBusy());
    ASSERT_TRUE(waitUntil([&] { return path() == QLatin1String("/splash"); }));
    const auto sent = service.requests("POST", "/api/v1/auth/oauth");
    ASSERT_EQ(sent.size(), 1u);
    const Json body = sent[0].json();
    EXPECT_EQ(jsonMember(body, "provider"), "apple");
    EXPECT_EQ(jsonMember(body, "id_token"), "apple-id");
    // First and last name are joined with a space. The first name crossed the query as "Mary+Ann",
    // so this also shows that "+" is read back as a space.
    EXPECT_EQ(jsonMember(body, "name"), "Mary Ann Smith");
    EXPECT_EQ(jsonMember(body, "nonce").get<std::string>().size(), 43u);
    // The redirect brought no access token, so the member is left out of the request.
    EXPECT_FALSE(body.contains("access_token"));
}

TEST_F(LoginScreenTest, LinkModeOffersTheOtherWaysAndCompletesTheLinkAfterSignIn) {
    // The spaces around the e-mail are deliberate: the body text shows the address as it was
    // given, while the field gets it trimmed.
    auto link =
        std::make_shared<OAuthLinkRequest>(QStringLiteral("google"), QStringLiteral(" me@example.com "),
                                           QStringLiteral("u1"), QStringLiteral("lt-1"));
    service.on("POST", "/api/v1/auth/signin", ScriptedResponse::json(200, tokenAnswer("acc-1")));
    service.on("POST", "/api/v1/auth/oauth/link", ScriptedResponse::json(200, Json::object()));
    open(QVariant::fromValue(link));
    EXPECT_EQ(screen->findChild<AuthHeading*>()->label()->text(), QStringLiteral("Confirm it’s you"));
    EXPECT_EQ(screen->findChild<AuthBody*>()->label()->text(),
              QStringLiteral("Sign in to  me@example.com  with an existing method to add Google sign-in."));
    EXPECT_EQ(email()->text(), QStringLiteral("me@example.com"));
    // Google is the provider being added, so it can't be the existing method that confirms the
    // account.
    EXPECT_EQ(button("auth.login.google"), nullptr);
    EXPECT_NE(button("auth.login.apple"), nullptr);
    EXPECT_NE(button("auth.login.passkey"), nullptr);
    // Linking needs an account that is already there, so signing up isn't offered.
    EXPECT_EQ(screen->findChild<AuthPromptLinkButton*>(QStringLiteral("auth.login.signup")), nullptr);

    // The e-mail field was filled from the link request, so the password is enough.
    QTest::keyClicks(password(), QStringLiteral("pw"));
    pressEnterInPassword();
    ASSERT_TRUE(waitUntil([&] { return path() == QLatin1String("/splash"); }));
    const auto linked = service.requests("POST", "/api/v1/auth/oauth/link");
    ASSERT_EQ(linked.size(), 1u);
    // The whole body is compared, so any further member would fail the test. The outer parentheses
    // keep the macro from splitting its argument at the comma inside the braces.
    EXPECT_EQ(linked[0].json(), (Json{{"link_token", "lt-1"}}));
    EXPECT_EQ(notices(), QStringList{QStringLiteral("You can now sign in with Google.")});
}

TEST_F(LoginScreenTest, CancellingLinkModeDropsTheTokenAndReturnsToPlainSignIn) {
    auto link = std::make_shared<OAuthLinkRequest>(QStringLiteral("apple"), QStringLiteral("me@example.com"),
                                                   QStringLiteral("u1"), QStringLiteral("lt-2"));
    open(QVariant::fromValue(link));
    EXPECT_EQ(button("auth.login.apple"), nullptr);
    EXPECT_NE(button("auth.login.google"), nullptr);
    screen->findChild<TextAction*>(QStringLiteral("auth.login.cancel_link"))->click();
    EXPECT_EQ(path(), QStringLiteral("/login"));
    // Plain sign-in is reached by going to "/login" without an extra; one left in place would
    // bring link mode back.
    EXPECT_FALSE(AppRouter::instance().currentExtra().isValid());
    // The test and the screen share one link object, so the test can see that cancelling emptied
    // it. A token left behind could still complete a link the user had called off.
    EXPECT_FALSE(link->takeToken().has_value());
}

TEST_F(LoginScreenTest, AProviderTheBuildDoesNotConfigureIsNotOffered) {
    struct Row {
        const char* name;
        bool google;
        bool apple;
    };
    const Row rows[] = {{"neither", false, false}, {"Google only", true, false}, {"Apple only", false, true}};
    for (const Row& row : rows) {
        GoogleDesktopConfig google;
        AppleDesktopConfig apple;
        // The client id alone decides whether a provider is offered: the other settings keep their
        // defaults in all three rows.
        if (row.google) {
            google.clientId = QStringLiteral("client-1.apps.example");
        }
        if (row.apple) {
            apple.clientId = QStringLiteral("com.velquin.web");
        }
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            apiUrlSettingProvider.overrideWithValue(QString::fromStdString(service.apiBase())),
            preferencesProvider.overrideWithValue(std::shared_ptr<PreferencesStore>(prefs)),
            secureStorageProvider.overrideWithValue(std::shared_ptr<SecureStorage>(secure)),
            oauthServiceProvider.overrideWithValue(
                std::make_shared<OAuthService>(browser.opener(), google, apple))});
        delete screen;
        screen = nullptr;
        // The window keeps its layout when the screen is deleted, and open() can't install a
        // second one. Deleting a null layout does nothing.
        delete ui.window.layout();
        open();
        EXPECT_EQ(button("auth.login.google") != nullptr, row.google) << row.name;
        EXPECT_EQ(button("auth.login.apple") != nullptr, row.apple) << row.name;
        EXPECT_NE(button("auth.login.passkey"), nullptr) << row.name << ": the passkey is always there";
    }
}

TEST_F(LoginScreenTest, RecentSignInShowsItsTextAndNoLinkPrompt) {
    // A reason travels as a plain int in the route extra, which tells it apart from the string and
    // the link request.
    open(QVariant::fromValue(static_cast<int>(LoginReason::recentAuthentication)));
    // Link mode has the same heading, so it is the body text that tells the two modes apart.
    EXPECT_EQ(screen->findChild<AuthHeading*>()->label()->text(), QStringLiteral("Confirm it’s you"));
    EXPECT_EQ(
        screen->findChild<AuthBody*>()->label()->text(),
        QStringLiteral("Sign in again to confirm your identity, then return to the security setting you "
                       "wanted to change."));
    EXPECT_EQ(screen->findChild<TextAction*>(QStringLiteral("auth.login.cancel_link")), nullptr);
    // Unlike link mode, this mode keeps the sign-up prompt.
    EXPECT_NE(screen->findChild<AuthPromptLinkButton*>(QStringLiteral("auth.login.signup")), nullptr);
}

// The form as drawn in both themes, both widths and right to left; the
// images go to VELQUIN_SCREENSHOT_DIR when it is set.
TEST(LoginScreenLookTest, ThemesWidthsAndDirection) {
    // Nothing is submitted here, so no service address or provider set-up is needed.
    ProviderContainer container{
        {preferencesProvider.overrideWithValue(std::make_shared<InMemoryPreferences>()),
         secureStorageProvider.overrideWithValue(std::make_shared<InMemorySecureStorage>())}};
    struct Shot {
        const char* name;
        Brightness brightness;
        int width;
        l10n::CatalogueLocale locale;
    };
    // A selection, not every combination: English in both themes at both widths, Arabic once at
    // each width with a different theme.
    const Shot shots[] = {{"login-light-1280", Brightness::light, 1280, l10n::CatalogueLocale::En},
                          {"login-dark-1280", Brightness::dark, 1280, l10n::CatalogueLocale::En},
                          {"login-light-390", Brightness::light, 390, l10n::CatalogueLocale::En},
                          {"login-dark-390", Brightness::dark, 390, l10n::CatalogueLocale::En},
                          {"login-ar-390", Brightness::light, 390, l10n::CatalogueLocale::Ar},
                          {"login-ar-1280", Brightness::dark, 1280, l10n::CatalogueLocale::Ar}};
    for (const Shot& shot : shots) {
        const bool rtl = shot.locale == l10n::CatalogueLocale::Ar;
        // As the root does: the application's palette is the theme's.
        AppTheme::applyToApplication(AppTheme::forBrightness(shot.brightness));
        KitWindow ui{shot.brightness, rtl ? Qt::RightToLeft : Qt::LeftToRight, shot.width, shot.locale};
        // The height is fixed because the position of the button is checked against it below.
        ui.window.resize(shot.width, 900);
        auto* screen = new LoginScreen(LoginArguments{});
        screen->setContainer(&container);
        auto* layout = new QVBoxLayout(&ui.window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        ui.show();
        QApplication::processEvents();
        const QImage image = ui.window.grab().toImage();
        if (const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(QDir(dir).filePath(QString::fromLatin1(shot.name) + QStringLiteral(".png")));
        }
        // The expected text comes from the window's own catalogue, so the same check holds for
        // English and Arabic.
        EXPECT_EQ(screen->findChild<AuthHeading*>()->label()->text(), ui.catalogue.authLoginWelcome())
            << shot.name;
        auto* forgot = screen->findChild<TextAction*>(QStringLiteral("auth.login.forgot_password"));
        auto* submit = screen->findChild<AuthActionButton*>(QStringLiteral("auth.login.submit"));
        // Both pointers are dereferenced next, so a null one has to end the test here.
        ASSERT_TRUE(forgot && submit);
        // The two controls may have different parents, so both boxes are brought into window
        // coordinates before they are compared.
        const QRect forgotBox(forgot->mapTo(&ui.window, QPoint(0, 0)), forgot->size());
        const QRect submitBox(submit->mapTo(&ui.window, QPoint(0, 0)), submit->size());
        // "Forgot password?" sits at the end of the form's line.
        if (rtl) {
            // In a right-to-left layout the line ends on the left, so the left edges should meet.
            // Up to 2 pixels of difference are allowed.
            EXPECT_LE(std::abs(forgotBox.left() - submitBox.left()), 2) << shot.name;
        } else {
            EXPECT_LE(std::abs(forgotBox.right() - submitBox.right()), 2) << shot.name;
        }
        EXPECT_LE(submitBox.width(), SignInTokens::formMaxWidth) << shot.name;
        // bottom() is the last row of the box, top + height - 1. A button 48 high at 852 ends at
        // 899 and passes; at 853 it ends at 900, just off the page.
        EXPECT_TRUE(submitBox.bottom() < 900) << shot.name << " the button is on the page";
        // The form is not drawn in the other theme's background.
        const QColor corner = image.pixelColor(2, image.height() - 3);
        // Compares with the background of the opposite theme. That is enough to notice a page left
        // in the wrong colours, and it doesn't tie the test to the exact shade at the corner.
        const AppColors& other =
            shot.brightness == Brightness::light ? AppColors::dark() : AppColors::light();
        EXPECT_NE(corner.rgb(), other.background.rgb()) << shot.name;
        delete screen;
    }
    // The palette belongs to the whole application. The last shot was dark, so light is put back
    // for the tests that follow.
    AppTheme::applyToApplication(AppTheme::forBrightness(Brightness::light));
}

} // namespace
} // namespace velquin
