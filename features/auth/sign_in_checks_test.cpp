/*
 * Runs finishSignInChecks() directly, with a plain widget as context, and checks its return value,
 * the route, the notices and the link requests. SetUp() resets the shared singletons, puts the
 * router on "/login" and stores a session through a scripted sign-in. Each test then passes a
 * hand-made answer and link through check(). Taking the link's token afterwards shows whether the
 * checks had spent it.
 */
#include "features/auth/sign_in_checks.h"

#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/utils/clock.h"
#include "core/widgets/app_notification_overlay.h"
#include "l10n/localization_scope.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::FakeService;
using fake::ScriptedResponse;
using velquin::testing::run;

// The service's JSON for a successful sign-in. Tokens are derived from the user, so "u1" yields
// "acc-u1" and "ref-u1".
Json tokenAnswer(const std::string& user, const std::string& scope = "full") {
    return {{"access_token", "acc-" + user},
            {"refresh_token", "ref-" + user},
            {"user_id", user},
            {"expires_in", 900},
            {"scope", scope}};
}

// The parsed answer as the checks receive it, with just the fields these tests need. Scope and
// deletion time select the branch.
AuthTokenResponse response(const QString& user, const QString& scope = QStringLiteral("full"),
                           std::optional<QString> deletion = std::nullopt) {
    AuthTokenResponse r;
    r.accessToken = QStringLiteral("acc-") + user;
    r.userId = user;
    r.scope = scope;
    r.deletionScheduledFor = std::move(deletion);
    return r;
}

// The user given here is compared with the answer's user: the same id completes the link, a
// different one drops it.
OAuthLinkHandle googleLink(const QString& user) {
    return std::make_shared<OAuthLinkRequest>(QStringLiteral("google"), QStringLiteral("me@example.com"),
                                              user, QStringLiteral("lt-1"));
}

// Member order matters: the container's initializer reads the service address, the preferences and
// the secure storage, so these have to be constructed before it.
class SignInChecksTest : public ::testing::Test {
protected:
    FakeService service;
    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    ProviderContainer container{
        {apiUrlSettingProvider.overrideWithValue(QString::fromStdString(service.apiBase())),
         preferencesProvider.overrideWithValue(prefs), secureStorageProvider.overrideWithValue(secure)}};
    QWidget screen;

    void SetUp() override {
        clock.setAutoAdvance(true, 1000);
        // These singletons outlive a test, so a gate or route left by one would otherwise show up
        // in the next.
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
        AppRouter::instance().setCurrent(QStringLiteral("/login"), QStringLiteral("/login"));
        // The notices look up their texts through the context widget, and the tests compare whole
        // English sentences.
        installLocalizationScope(&screen, AppLocalizations(l10n::CatalogueLocale::En));
        screen.resize(1000, 700);
        // A stored session, as every sign-in leaves before the checks run.
        service.on("POST", "/api/v1/auth/signin", ScriptedResponse::json(200, tokenAnswer("u1")));
        run(auth().signIn(QStringLiteral("me@example.com"), QStringLiteral("pw")));
        // Forgets the preparing sign-in, so the requests recorded from here on come from the
        // checks.
        service.clearRequests();
    }
    void TearDown() override {
        clock.advance(60000); // every notice has lived its time
        // Carries out the deferred deletions now, so that old notices are not found by the next
        // test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    AuthService& auth() { return *container.read(authServiceProvider); }
    // The handle is shared, not cloned, so the test can look at the same link object after the
    // call.
    bool check(const OAuthLinkHandle& link, const AuthTokenResponse& answer) {
        return run(finishSignInChecks(&screen, auth(), link, answer));
    }
    // Collects from the toasts and the current bar, so a test need not know which form a notice
    // took. Labels without text are left out.
    static QStringList notices() {
        QStringList out;
        QList<QWidget*> shown = AppNotificationOverlay::toasts();
        if (QWidget* bar = AppNotificationOverlay::currentBar()) {
            shown << bar;
        }
        for (QWidget* notice : shown) {
            for (QLabel* label : notice->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    out << label->text();
                }
            }
        }
        return out;
    }
};

// The link fits the user and the scope is "full", so it would be completed if the deletion were
// not tested first. The token can still be taken at the end, which proves it was left alone.
TEST_F(SignInChecksTest, PendingDeletionGoesToTheDeletionScreenAndLeavesTheLinkAlone) {
    const OAuthLinkHandle link = googleLink(QStringLiteral("u1"));
    EXPECT_TRUE(
        check(link, response(QStringLiteral("u1"), QStringLiteral("full"), QStringLiteral("2027-01-01"))));
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/account-deletion"));
    const QVariantMap extra = AppRouter::instance().currentExtra().toMap();
    EXPECT_EQ(extra.value(QStringLiteral("scheduled_for")).toString(), QStringLiteral("2027-01-01"));
    EXPECT_EQ(extra.value(QStringLiteral("requested_at")).toString(), QString());
    EXPECT_EQ(link->takeToken(), std::optional<QString>(QStringLiteral("lt-1")));
    EXPECT_EQ(service.count("POST", "/api/v1/auth/oauth/link"), 0);
}

// A deletion time that is present but empty differs from an absent one, yet must count as none.
// The path stays on "/login" because nothing navigated.
TEST_F(SignInChecksTest, EmptyDeletionTimeIsNoPendingDeletion) {
    EXPECT_FALSE(check(nullptr, response(QStringLiteral("u1"), QStringLiteral("full"), QString())));
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/login"));
}

// The token is taken although it is never sent, so no later step can use the link.
TEST_F(SignInChecksTest, ALinkForAnotherAccountIsDroppedWithANoticeAndTheSignInGoesOn) {
    const OAuthLinkHandle link = googleLink(QStringLiteral("someone-else"));
    EXPECT_FALSE(check(link, response(QStringLiteral("u1"))));
    EXPECT_FALSE(link->takeToken().has_value());
    EXPECT_EQ(service.count("POST", "/api/v1/auth/oauth/link"), 0);
    EXPECT_EQ(notices(),
              QStringList{QStringLiteral("You’re signed in, but Google could not be linked. Start a new "
                                         "linking request from the sign-in screen.")});
}

// The second check passes the same handle, whose token is already gone. It sends no request and
// adds no notice, which leaves one of each.
TEST_F(SignInChecksTest, ALinkForThisAccountIsCompletedOnce) {
    service.on("POST", "/api/v1/auth/oauth/link", ScriptedResponse::json(200, Json::object()));
    const OAuthLinkHandle link = googleLink(QStringLiteral("u1"));
    EXPECT_FALSE(check(link, response(QStringLiteral("u1"))));
    EXPECT_FALSE(check(link, response(QStringLiteral("u1"))));
    const auto sent = service.requests("POST", "/api/v1/auth/oauth/link");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json(), (Json{{"link_token", "lt-1"}}));
    EXPECT_EQ(notices(), QStringList{QStringLiteral("You can now sign in with Google.")});
}

// The 500 makes completeOAuthLink() throw. The result is still false, so the caller carries on
// with the sign-in.
TEST_F(SignInChecksTest, AFailedLinkIsANoticeNotAFailedSignIn) {
    service.on("POST", "/api/v1/auth/oauth/link", ScriptedResponse::json(500, {{"detail", "boom"}}));
    const auto apple =
        std::make_shared<OAuthLinkRequest>(QStringLiteral("apple"), QStringLiteral("me@example.com"),
                                           QStringLiteral("u1"), QStringLiteral("lt-2"));
    EXPECT_FALSE(check(apple, response(QStringLiteral("u1"))));
    EXPECT_EQ(notices(),
              QStringList{QStringLiteral("You’re signed in, but Apple could not be linked. Start a new "
                                         "linking request from the sign-in screen.")});
}

TEST_F(SignInChecksTest, ALimitedSessionGoesToDeviceManagementCarryingTheLink) {
    const OAuthLinkHandle link = googleLink(QStringLiteral("u1"));
    EXPECT_TRUE(check(link, response(QStringLiteral("u1"), QStringLiteral("device_mgmt_only"))));
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/device-management"));
    // Compares pointers: the route carries the same link object, and its token is still there for
    // the next screen to use.
    EXPECT_EQ(AppRouter::instance().currentExtra().value<OAuthLinkHandle>(), link);
    EXPECT_EQ(PostAuthGate::instance().pending(), std::optional(PostAuthDestination::deviceManagement));
    EXPECT_EQ(link->takeToken(), std::optional<QString>(QStringLiteral("lt-1")));
    EXPECT_EQ(service.count("POST", "/api/v1/auth/oauth/link"), 0);
}

} // namespace
} // namespace velquin
