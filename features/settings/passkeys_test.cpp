#include "features/settings/security_test_support.h"

#include "core/auth/fido2_authenticator.h"
#include "core/errors/platform_failures.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/recovery_views.h"
#include "features/auth/auth_action_button.h"
#include "features/auth/login_screen.h"
#include "features/settings/passkeys_screen.h"

#include <QDir>

namespace velquin {
namespace {

using testing::run;
using testing::waitUntil;

// Refuses every ceremony the way a dismissed platform prompt does.
class CancellingAuthenticator final : public WebAuthnAuthenticator {
public:
    QCoro::Task<WebAuthnAssertion> getAssertion(Json) override {
        throw PasskeyAuthenticatorException(PasskeyFailureKind::noCredentialsOrCancelled);
        // Never reached, but it makes the function a coroutine, so the exception is stored in the
        // task and surfaces at the caller's co_await rather than at the call itself.
        co_return {};
    }
    QCoro::Task<WebAuthnAttestation> makeCredential(Json) override {
        throw PasskeyAuthenticatorException(PasskeyFailureKind::noCredentialsOrCancelled);
        co_return {};
    }
};

class PasskeysTest : public testing::SecurityScreenTest {
protected:
    // Returns null if the page never appears, which callers assert on. Loading ends after a failed
    // read too, so this also serves the tests whose first load is refused.
    PasskeysScreen* openList() {
        open(QStringLiteral("/settings/passkeys"));
        auto* screen = waitFor<PasskeysScreen>();
        if (screen) {
            waitUntil([&] { return !screen->state().loading; });
        }
        return screen;
    }
    // Expects an empty list to start with, since it waits for exactly one row. The assertions need
    // a void function and end only this helper, not the calling test.
    void addOne(PasskeysScreen* screen) {
        click(screen->addButton());
        ASSERT_TRUE(waitForNotice(QStringLiteral("Passkey added")));
        ASSERT_TRUE(waitUntil([&] { return screen->rows().size() == 1; }));
    }
};

TEST_F(PasskeysTest, AnAddedKeyIsListedAndSignsInAtLogin) {
    PasskeysScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    // An empty list: only the introduction and the add button.
    EXPECT_TRUE(screen->rows().isEmpty());
    ASSERT_NE(screen->addButton(), nullptr);
    addOne(screen);
    {
        // The block releases the lock before the sign-in below makes the relying party work again.
        std::lock_guard lock(standIn.relyingParty.mutex);
        // The streamed front() is evaluated only when the expectation fails, that is, when there
        // is a first failure to print.
        EXPECT_TRUE(standIn.relyingParty.failures.empty()) << standIn.relyingParty.failures.front();
        EXPECT_EQ(standIn.relyingParty.registered.size(), 1u);
    }
    AppListTile* row = screen->rows().front();
    EXPECT_EQ(row->params().title, QStringLiteral("Security key 1"));
    // The key has not been used yet, so the subtitle falls back from the last use to the creation
    // date.
    EXPECT_TRUE(row->params().subtitle->startsWith(QStringLiteral("Added ")));

    // Signed out, the same key signs in from the sign-in page.
    registerLoginScreen();
    // With the local session gone, the token awaited below can only come from the passkey sign-in.
    run(auth().clearLocalSession());
    router.go(QStringLiteral("/login"));
    auto* login = waitFor<LoginScreen>();
    ASSERT_NE(login, nullptr);
    click(login->findChild<QPushButton*>(QStringLiteral("auth.login.passkey")));
    ASSERT_TRUE(
        waitUntil([&] { return secure->values.value(auth_keys::token) == QLatin1String("acc-passkey"); }));
    std::lock_guard lock(standIn.relyingParty.mutex);
    EXPECT_TRUE(standIn.relyingParty.failures.empty()) << standIn.relyingParty.failures.front();
}

TEST_F(PasskeysTest, ADoublePressStartsOneCeremony) {
    PasskeysScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    standIn.relyingParty.install(service); // routes first, then hold the begin answer
    fake::ScriptedResponse held = fake::ScriptedResponse::json(500, {{"error", "late"}});
    // The stalled answer keeps the registration open until releaseStalled(), which gives the test
    // time for its second press. The 500 then ends it as a failure.
    held.stall = true;
    service.on("POST", "/api/v1/auth/passkey/register/begin", held);
    QPushButton* add = screen->addButton();
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->state().registering; }));
    // Fetched again: the change to registering has made render() build a new button.
    QPushButton* busy = screen->addButton();
    EXPECT_EQ(static_cast<AuthActionButton*>(busy)->label(), QStringLiteral("Adding passkey…"));
    EXPECT_FALSE(busy->isEnabled());
    QTest::mouseClick(busy, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/auth/passkey/register/begin") == 1; }));
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return !screen->state().registering; }));
    // Counted again after the registration has ended, so a press that was merely queued would show
    // up as a second request.
    EXPECT_EQ(service.count("POST", "/api/v1/auth/passkey/register/begin"), 1);
}

TEST_F(PasskeysTest, ACancelledCeremonyShowsItsSentence) {
    // Exchanged before the page opens, because the page reads the passkey service when it is
    // built.
    authenticator = std::make_shared<CancellingAuthenticator>();
    PasskeysScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    click(screen->addButton());
    ASSERT_TRUE(waitForNotice(AppLocalizations::of(&window).passkeyErrorNoCredentialsOrCancelled()));
    // The authenticator throws before there is an attestation to send, so the finish request is
    // never made.
    EXPECT_EQ(service.count("POST", "/api/v1/auth/passkey/register/finish"), 0);
    EXPECT_TRUE(screen->rows().isEmpty());
}

TEST_F(PasskeysTest, TheSecurityKeyPathWithoutAKeySaysSo) {
    // Device nodes are listed by Qt only with the System filter. Any attached HID device skips the
    // test, since a real key would change the outcome.
    if (!QDir(QStringLiteral("/dev")).entryList({QStringLiteral("hidraw*")}, QDir::System).isEmpty()) {
        GTEST_SKIP() << "a HID device is attached; it may be a security key";
    }
    authenticator = std::make_shared<Fido2Authenticator>();
    PasskeysScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    click(screen->addButton());
    // This desktop has no passkey provider to switch on: what it needs is a key.
    ASSERT_TRUE(waitForNotice(
        QStringLiteral("Passkeys on this computer need a security key. Connect one and try again.")));
    // The service is asked to begin before the absent key is noticed, hence one begin and no
    // finish.
    EXPECT_EQ(service.count("POST", "/api/v1/auth/passkey/register/begin"), 1);
    EXPECT_EQ(service.count("POST", "/api/v1/auth/passkey/register/finish"), 0);
}

TEST_F(PasskeysTest, RemovalAsksThenSendsTheCredentialId) {
    PasskeysScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    addOne(screen);
    std::string credential;
    {
        std::lock_guard lock(standIn.relyingParty.mutex);
        // Noted before the removal, because the relying party no longer holds the key afterwards.
        credential = testing::b64Url(standIn.relyingParty.registered.front().credentialId);
    }
    // Looks the button up at each use, as a reload replaces the row it sits in.
    auto removeButton = [&] {
        return screen->rows().front()->findChild<QPushButton*>(QStringLiteral("passkeys.remove"));
    };
    EXPECT_EQ(removeButton()->accessibleName(), QStringLiteral("Remove passkey"));
    click(removeButton());
    ASSERT_TRUE(answerDialog(false));
    // Declining must leave the service untouched.
    EXPECT_EQ(service.count("DELETE", "/api/v1/auth/passkeys"), 0);

    // A failed reload after the removal keeps the list under the error.
    click(removeButton());
    // Set after the list has loaded and before the dialog is confirmed, so the first read to meet
    // the 503 is the reload that follows the removal.
    service.on("GET", "/api/v1/auth/passkeys", fake::ScriptedResponse::json(503, {{"error", "busy"}}));
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitForNotice(QStringLiteral("Passkey removed")));
    {
        std::lock_guard lock(standIn.relyingParty.mutex);
        EXPECT_TRUE(standIn.relyingParty.registered.empty());
    }
    const Json sent = service.requests("DELETE", "/api/v1/auth/passkeys")[0].json();
    EXPECT_EQ(sent, (Json{{"credential_id", credential}}));
    ASSERT_TRUE(waitUntil([&] { return screen->state().error != nullptr; }));
    EXPECT_NE(screen->body()->findChild<RecoveryErrorView*>(), nullptr);
    // The relying party has no key left, but the failed reload kept the old list, so the page
    // still shows one row.
    EXPECT_EQ(screen->rows().size(), 1);
    EXPECT_NE(screen->addButton(), nullptr);
}

TEST_F(PasskeysTest, AListNeverLoadedShowsTheErrorAlone) {
    // Must precede openList(), whose first load is the one meant to fail.
    service.on("GET", "/api/v1/auth/passkeys", fake::ScriptedResponse::json(500, {{"error", "down"}}));
    PasskeysScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->state().error != nullptr; }));
    EXPECT_NE(screen->body()->findChild<RecoveryErrorView*>(), nullptr);
    // Without a received list there is no add button, unlike the empty list, which does offer one.
    EXPECT_EQ(screen->addButton(), nullptr);
    EXPECT_TRUE(screen->rows().isEmpty());
}

} // namespace
} // namespace velquin
