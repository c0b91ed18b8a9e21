#include "features/auth/signup_screen.h"

#include "core/widgets/auth_fields.h"
#include "features/auth/password_requirements.h"
#include "features/auth/sign_in_checks.h"
#include "features/auth/signup_screen_test_support.h"
#include "l10n/app_localizations.h"

#include "core/auth/desktop_oauth.h"
#include "tools/testing/json_member.h"

#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using namespace signup_testing;

// open() mounts a new screen at "/signup". fill() types into the three edits, so the form reacts
// to text signals as it does for a user.
class SignupScreenTest : public SignInScreenTest {
protected:
    SignupScreen* open() { return mount(new SignupScreen, QStringLiteral("/signup")); }
    void fill(SignupScreen* s, const QString& name, const QString& email, const QString& password) {
        type(s->nameField()->edit(), name);
        type(s->emailField()->edit(), email);
        type(s->passwordField()->edit(), password);
    }
};

TEST_F(SignupScreenTest, SubmitIsOfferedOnlyForACompleteForm) {
    struct Case {
        const char* name;
        QString fullName, email, password;
        bool enabled;
    };
    // Each refused case spoils one thing in the complete one. The last has a lower-case first
    // letter, so "abcdefg1!" fails just the capital-letter rule.
    const Case cases[] = {
        {"complete", QStringLiteral("Ada"), QStringLiteral("ada@example.com"), QStringLiteral("Abcdefg1!"),
         true},
        {"name of spaces", QStringLiteral("   "), QStringLiteral("ada@example.com"),
         QStringLiteral("Abcdefg1!"), false},
        {"no e-mail", QStringLiteral("Ada"), QString(), QStringLiteral("Abcdefg1!"), false},
        {"e-mail of spaces", QStringLiteral("Ada"), QStringLiteral("  "), QStringLiteral("Abcdefg1!"), false},
        {"one rule unmet", QStringLiteral("Ada"), QStringLiteral("ada@example.com"),
         QStringLiteral("abcdefg1!"), false},
    };
    for (const Case& c : cases) {
        SignupScreen* s = open();
        fill(s, c.fullName, c.email, c.password);
        EXPECT_EQ(s->submitButton()->isEnabled(), c.enabled) << c.name;
        // Enter in the password field is the same submit, with the same rule.
        QTest::keyClick(s->passwordField()->edit(), Qt::Key_Return);
        if (c.enabled) {
            EXPECT_TRUE(waitFor([this] { return service.count("POST", "/api/v1/auth/signup") > 0; }))
                << c.name;
        }
        // A refused case has no event to wait for. The pause gives a wrongly sent request time to
        // arrive before the count is compared with 0.
        settle(50);
        EXPECT_EQ(service.count("POST", "/api/v1/auth/signup"), c.enabled ? 1 : 0) << c.name;
        // The cases share one service and one router, so both are cleared; otherwise the second
        // case would count the first one's request.
        service.clearRequests();
        delete s;
        AppRouter::instance().resetForTests();
    }
}

// The rows are, in order, length, capital, small letter, digit and symbol, as the typed texts
// show.
TEST_F(SignupScreenTest, TheRulesFollowEachKeystroke) {
    SignupScreen* s = open();
    auto met = [s] {
        QList<bool> out;
        for (int i = 0; i < 5; ++i) {
            out << s->requirements()->row(i)->property("met").toBool();
        }
        return out;
    };
    EXPECT_EQ(met(), (QList<bool>{false, false, false, false, false}));
    // One small letter meets row 2 and nothing else.
    type(s->passwordField()->edit(), QStringLiteral("a"));
    EXPECT_EQ(met(), (QList<bool>{false, false, true, false, false}));
    // Typing adds to what is there: "a" and "B1#xyzw" make "aB1#xyzw", which has exactly 8
    // characters and meets all five rules.
    type(s->passwordField()->edit(), QStringLiteral("B1#xyzw"));
    EXPECT_EQ(met(), (QList<bool>{true, true, true, true, true}));
    // Removing the "w" leaves 7 characters, so only the length row falls back.
    QTest::keyClick(s->passwordField()->edit(), Qt::Key_Backspace);
    EXPECT_EQ(met(), (QList<bool>{false, true, true, true, true}));
    EXPECT_EQ(s->requirements()->row(0)->accessibleName(), QStringLiteral("At least 8 characters"));
}

TEST_F(SignupScreenTest, TabbingToTheSubmitKeepsTheFormInPlace) {
    // Tall enough for the whole form: no scroll follows the focus.
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        kit.window.resize(size);
        // The window and the media data are changed together, so the layout sees one size from
        // both.
        kit.changeMedia([&](MediaData& m) { m.size = QSizeF(size); });
        SignupScreen* s = open();
        // The form has to be complete, because a disabled submit button cannot take the focus.
        fill(s, QStringLiteral("Ada"), QStringLiteral("ada@example.com"), QStringLiteral("Abcdefg1!"));
        s->nameField()->edit()->setFocus(Qt::TabFocusReason);
        expectTabKeepsPlaces(
            s->submitButton(),
            {s->nameField(), s->emailField(), s->passwordField(), s->requirements(), s->submitButton()},
            std::to_string(size.width()) + " wide");
        // Qt sets this attribute on the window when Tab moves the focus. Clearing it lets the next
        // size start without that trace.
        kit.window.setAttribute(Qt::WA_KeyboardFocusChange, false);
        delete s;
    }
}

TEST_F(SignupScreenTest, SignUpSendsTheTrimmedIdentityAndTheExactPasswordThenVerifies) {
    service.on("POST", "/api/v1/auth/signup", ScriptedResponse::json(201, {{"message", "sent"}}));
    SignupScreen* s = open();
    // The spaces around all three values are deliberate: those of the name and e-mail must vanish,
    // those of the password must arrive.
    fill(s, QStringLiteral("  Ada Lovelace "), QStringLiteral(" ada@example.com  "),
         QStringLiteral(" Abcdefg1! "));
    press(s->submitButton());
    ASSERT_TRUE(waitFor([] { return path() == QStringLiteral("/verify"); }));
    const auto sent = service.requests("POST", "/api/v1/auth/signup");
    ASSERT_EQ(sent.size(), 1u);
    const Json body = sent[0].json();
    EXPECT_EQ(jsonMember(body, "email"), "ada@example.com");
    EXPECT_EQ(jsonMember(body, "name"), "Ada Lovelace");
    EXPECT_EQ(jsonMember(body, "password"), " Abcdefg1! ");
    EXPECT_EQ(jsonMember(body, "store_platform"), "windows");
    EXPECT_TRUE(jsonMember(body, "country").is_string());
    // The extra and the pending record hold the trimmed address too, not the text of the field.
    EXPECT_EQ(extra().toString(), QStringLiteral("ada@example.com"));
    const auto pending = auth().pendingVerification();
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->type, QStringLiteral("email"));
    EXPECT_EQ(pending->email, QStringLiteral("ada@example.com"));
    // The password is never kept in preferences.
    EXPECT_TRUE(prefs->neverHeld(QStringLiteral("Abcdefg1!")));
}

TEST_F(SignupScreenTest, ABusySignUpTakesNoSecondSubmit) {
    ScriptedResponse slow = ScriptedResponse::json(201, Json::object());
    // The answer is held back until releaseStalled(), which keeps the screen busy for as long as
    // the checks need.
    slow.stall = true;
    service.on("POST", "/api/v1/auth/signup", slow);
    SignupScreen* s = open();
    fill(s, QStringLiteral("Ada"), QStringLiteral("ada@example.com"), QStringLiteral("Abcdefg1!"));
    press(s->submitButton());
    ASSERT_TRUE(waitFor([this] { return service.count("POST", "/api/v1/auth/signup") == 1; }));
    EXPECT_TRUE(s->submitButton()->isBusy());
    EXPECT_FALSE(s->submitButton()->isEnabled());
    EXPECT_FALSE(s->googleButton()->isEnabled());
    EXPECT_FALSE(s->appleButton()->isEnabled());
    // Both ways to submit are tried: Enter calls signup() without asking the button, so the lock
    // inside signup() has to stop it, while the press meets a disabled button.
    QTest::keyClick(s->passwordField()->edit(), Qt::Key_Return);
    press(s->submitButton());
    // A second request would need time to arrive, so the test waits before it lets the first one
    // finish.
    settle();
    service.releaseStalled();
    ASSERT_TRUE(waitFor([] { return path() == QStringLiteral("/verify"); }));
    EXPECT_EQ(service.count("POST", "/api/v1/auth/signup"), 1);
}

TEST_F(SignupScreenTest, ARefusalIsOneSentenceAndTheFormKeepsItsValues) {
    service.on("POST", "/api/v1/auth/signup",
               ScriptedResponse::json(409, {{"code", "email_exists"}, {"error", "exists"}}));
    SignupScreen* s = open();
    fill(s, QStringLiteral("Ada"), QStringLiteral("ada@example.com"), QStringLiteral("Abcdefg1!"));
    press(s->submitButton());
    ASSERT_TRUE(waitFor([] { return !notices().isEmpty(); }));
    // The whole list is compared, so a second notice would fail the test as well as a wrong
    // sentence.
    EXPECT_EQ(notices(), QStringList{en().authErrorEmailExists()});
    EXPECT_EQ(path(), QStringLiteral("/signup"));
    EXPECT_EQ(s->emailField()->edit()->text(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(s->passwordField()->edit()->text(), QStringLiteral("Abcdefg1!"));
    EXPECT_TRUE(waitFor([s] { return s->submitButton()->isEnabled(); }));
    // The pending record is written after signUp() succeeds, so a refusal must leave none behind.
    EXPECT_FALSE(auth().pendingVerification().has_value());
}

TEST_F(SignupScreenTest, AnUnreachableServiceSaysSoAndKeepsTheForm) {
    // The container is replaced before the screen opens. Its address is a loopback port where no
    // service is expected, so the request fails without an answer.
    container = makeContainer("http://127.0.0.1:9/api/v1");
    SignupScreen* s = open();
    fill(s, QStringLiteral("Ada"), QStringLiteral("ada@example.com"), QStringLiteral("Abcdefg1!"));
    press(s->submitButton());
    ASSERT_TRUE(waitFor([] { return !notices().isEmpty(); }));
    EXPECT_EQ(notices(), QStringList{en().authErrorRequestFailed()});
    EXPECT_EQ(s->nameField()->edit()->text(), QStringLiteral("Ada"));
    EXPECT_EQ(path(), QStringLiteral("/signup"));
}

TEST_F(SignupScreenTest, BackSignInAndEscapeLeaveForTheLoginScreen) {
    SignupScreen* s = open();
    press(s->findChild<QWidget*>(QStringLiteral("auth.signup.signin")));
    EXPECT_EQ(path(), QStringLiteral("/login"));

    // The first press left the router at "/login". Without this step the last check would pass
    // even if Escape did nothing.
    AppRouter::instance().setCurrent(QStringLiteral("/signup"), QStringLiteral("/signup"));
    s->nameField()->edit()->setFocus();
    // The key goes to the field, not to the screen, so this also shows that the edit lets Escape
    // travel up to the filter.
    QTest::keyClick(s->nameField()->edit(), Qt::Key_Escape);
    EXPECT_EQ(path(), QStringLiteral("/login"));
}

TEST_F(SignupScreenTest, FieldsAndButtonsCarryNamesAndTabInOrder) {
    SignupScreen* s = open();
    EXPECT_EQ(s->nameField()->edit()->accessibleName(), QStringLiteral("Full name"));
    EXPECT_EQ(s->emailField()->edit()->accessibleName(), QStringLiteral("Email"));
    EXPECT_EQ(s->passwordField()->edit()->accessibleName(), QStringLiteral("Password"));
    EXPECT_EQ(s->submitButton()->accessibleName(), QStringLiteral("Create account"));
    EXPECT_EQ(s->googleButton()->accessibleName(), QStringLiteral("Continue with Google"));
    EXPECT_EQ(s->appleButton()->accessibleName(), QStringLiteral("Continue with Apple"));
    // The prompt and the link are two texts on screen but are read out as one name.
    EXPECT_EQ(s->findChild<QWidget*>(QStringLiteral("auth.signup.signin"))->accessibleName(),
              QStringLiteral("Already have an account? Sign in"));
    // Enter in the name and e-mail fields moves on, so the keyboard alone fills the form.
    s->nameField()->edit()->setFocus();
    type(s->nameField()->edit(), QStringLiteral("Ada"));
    QTest::keyClick(s->nameField()->edit(), Qt::Key_Return);
    EXPECT_TRUE(s->emailField()->edit()->hasFocus());
    QTest::keyClick(s->emailField()->edit(), Qt::Key_Return);
    EXPECT_TRUE(s->passwordField()->edit()->hasFocus());
}

// Google sign-up through a browser that answers the loopback redirect with
// whatever query the test chooses.
class SignupGoogleTest : public SignupScreenTest {
protected:
    QNetworkAccessManager browser;
    // A test sets this before it presses the button, as calling an empty std::function throws.
    std::function<QString(const QString& state)> redirectQuery;

    void SetUp() override {
        // The base fixture comes first, because the token endpoint below is taken from its
        // service.
        SignupScreenTest::SetUp();
        GoogleDesktopConfig google;
        google.clientId = QStringLiteral("client.apps.example");
        google.clientSecret = QStringLiteral("secret");
        // Nothing is loaded from this address: the opener only reads the redirect and the state
        // from the URL's query. The token endpoint is a real request to the scripted service.
        google.authorizationEndpoint = QUrl(QStringLiteral("https://accounts.example/auth"));
        google.tokenEndpoint = QUrl(QString::fromStdString(service.origin() + "/token"));
        BrowserOpener opener = [this](const QUrl& url) {
            const QUrlQuery query(url);
            const QString redirect = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
            const QString state = query.queryItemValue(QStringLiteral("state"));
            // The zero timer sends the redirect from the event loop, after the opener has
            // returned, as a real browser would answer later. With browser as its context, the
            // call is dropped if the fixture is gone by then.
            QTimer::singleShot(0, &browser, [this, redirect, state] {
                QNetworkReply* reply = browser.get(
                    QNetworkRequest(QUrl(redirect + QStringLiteral("/?") + redirectQuery(state))));
                QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
            });
            return true;
        };
        // Screens opened from here on read this OAuthService, which is configured for Google.
        container = makeContainer(service.apiBase(), {oauthServiceProvider.overrideWithValue(
                                                         std::make_shared<OAuthService>(opener, google))});
        service.on("POST", "/token",
                   ScriptedResponse::json(200, {{"id_token", "g-id"}, {"access_token", "g-acc"}}));
    }
    // Hands back the state it was given, as a provider does when the user agrees; the code itself
    // can be any text, since the token answer is scripted.
    static QString granted(const QString& state) { return QStringLiteral("code=c&state=") + state; }
};

TEST_F(SignupGoogleTest, AGoogleSignUpSignsInAndLeavesForTheSplash) {
    redirectQuery = granted;
    service.on("POST", "/api/v1/auth/oauth", ScriptedResponse::json(200, tokenAnswer("u1")));
    SignupScreen* s = open();
    press(s->googleButton());
    // No wait is needed: oauthSignIn() sets provider_ and refreshes before it starts its task.
    EXPECT_TRUE(s->googleButton()->isBusy());
    EXPECT_FALSE(s->appleButton()->isEnabled());
    ASSERT_TRUE(waitFor([] { return path() == QStringLiteral("/splash"); }));
    // The two values scripted for "/token" must come back in this request, which shows that the
    // credentials passed through the whole chain.
    const Json body = service.requests("POST", "/api/v1/auth/oauth")[0].json();
    EXPECT_EQ(jsonMember(body, "provider"), "google");
    EXPECT_EQ(jsonMember(body, "id_token"), "g-id");
    EXPECT_EQ(jsonMember(body, "access_token"), "g-acc");
    EXPECT_EQ(jsonMember(body, "store_platform"), "windows");
    // The profile is requested before the move to "/splash", so its request is already counted
    // here.
    EXPECT_EQ(service.count("GET", "/api/v1/me/profile"), 1);
}

TEST_F(SignupGoogleTest, ACancelledBrowserSignUpSaysNothing) {
    redirectQuery = [](const QString&) { return QStringLiteral("error=access_denied"); };
    SignupScreen* s = open();
    press(s->googleButton());
    // Being enabled and no longer busy marks the end of the task, since both follow from provider_
    // being reset.
    ASSERT_TRUE(waitFor([s] { return s->googleButton()->isEnabled() && !s->googleButton()->isBusy(); }));
    settle();
    EXPECT_TRUE(notices().isEmpty());
    // A refusal in the browser yields no credentials, so the auth service is not asked.
    EXPECT_EQ(service.count("POST", "/api/v1/auth/oauth"), 0);
    EXPECT_EQ(path(), QStringLiteral("/signup"));
}

TEST_F(SignupGoogleTest, AnIdentityToLinkGoesToTheLoginScreenInLinkMode) {
    redirectQuery = granted;
    // This code in a 409 answer is raised as an OAuthLinkRequest, unlike "email_exists" on the
    // sign-up path, which ends in a notice.
    service.on("POST", "/api/v1/auth/oauth",
               ScriptedResponse::json(409, {{"code", "oauth_link_required"},
                                            {"email", "ada@example.com"},
                                            {"link_token", "lt-9"},
                                            {"user_id", "u7"}}));
    SignupScreen* s = open();
    press(s->googleButton());
    ASSERT_TRUE(waitFor([] { return path() == QStringLiteral("/login"); }));
    // The extra holds a shared handle, not the request itself, hence the double dereference below.
    const auto link = routeExtraOf<OAuthLinkHandle>(extra());
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ((*link)->provider, QStringLiteral("google"));
    EXPECT_EQ((*link)->userId, QStringLiteral("u7"));
    EXPECT_EQ((*link)->takeToken(), std::optional<QString>(QStringLiteral("lt-9")));
    EXPECT_TRUE(notices().isEmpty());
}

} // namespace
} // namespace velquin
