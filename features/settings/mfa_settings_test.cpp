/*
 * Drives the two-factor settings page through its widgets and checks both what it shows and which
 * requests reach the fake service. Most tests begin with openEnabled(), press an action, fill in
 * the proof dialog and then wait for the outcome. Since reads, changes and dialogs finish
 * asynchronously, results are polled with waitUntil() rather than expected at once.
 */
#include "features/settings/security_test_support.h"

#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
#include "features/settings/mfa_settings_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include <ctime>

namespace velquin {
namespace {

using testing::waitUntil;
namespace totp = testing::totp;

class MfaSettingsTest : public testing::SecurityScreenTest {
protected:
    MFASettingsScreen* openEnabled() {
        standIn.mfaEnabled = true;
        standIn.secret = totp::newSecret();
        standIn.backupCodes = {"AAAA1111", "BBBB2222", "CCCC3333"};
        open(QStringLiteral("/settings/mfa"));
        auto* screen = waitFor<MFASettingsScreen>();
        if (screen) {
            waitUntil([&] { return screen->state().loaded && !screen->state().loading; });
        }
        return screen;
    }
    AppTextField* dialogField(const char* name) { return inModal<AppTextField>(name); }
    // Text for a failed focus check: the focused widget and its parents up to the window, each as
    // class#name, or "nothing" without focus.
    static std::string focusName() {
        const QWidget* f = QApplication::focusWidget();
        QString name;
        for (const QWidget* w = f; w; w = w->parentWidget())
            name += QString::fromLatin1(w->metaObject()->className()) + u'#' + w->objectName() + u' ';
        return f ? name.toStdString() : std::string("nothing");
    }
    // Sends real key presses, so the validator and the length limit apply as they do for a user;
    // setText() would get past the validator.
    static void type(AppTextField* field, const QString& text) {
        field->lineEdit()->setFocus();
        QTest::keyClicks(field->lineEdit(), text);
    }
};

TEST_F(MfaSettingsTest, TurningOffNeedsThePasswordAndACurrentCode) {
    MFASettingsScreen* screen = openEnabled();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->body()->findChild<ElidedLabel*>(QStringLiteral("mfa.status"))->text(),
              QStringLiteral("Two-factor authentication is on"));

    // Cancel sends nothing.
    click(screen->button(QStringLiteral("mfa.disable")));
    ASSERT_TRUE(answerDialog(false));
    EXPECT_EQ(service.count("DELETE", "/api/v1/auth/mfa/totp"), 0);

    click(screen->button(QStringLiteral("mfa.disable")));
    AppTextField* password = dialogField("mfaChange.password");
    ASSERT_NE(password, nullptr);
    // Fetched once for the whole test: the switch replaces only the code field, so this pointer
    // stays good.
    QPushButton* confirm = inModal("appDialogConfirm");
    type(password, QStringLiteral("Current-pass1"));
    AppTextField* code = dialogField("mfaChange.code");
    type(code, QStringLiteral("12a34"));
    EXPECT_EQ(code->text(), QStringLiteral("1234")); // no letters in an authenticator code
    EXPECT_FALSE(confirm->isEnabled());
    // The switch to a backup code empties the field; eight characters, lower case allowed.
    click(inModal("mfaChange.switch"));
    // The old field keeps the same name until the event loop deletes it, so the lookup is repeated
    // until it returns the new one.
    ASSERT_TRUE(waitUntil([&] { return dialogField("mfaChange.code") != code; }));
    code = dialogField("mfaChange.code");
    EXPECT_TRUE(code->text().isEmpty());
    // Seven characters and a hyphen: wrong in length and in kind.
    type(code, QStringLiteral("bbbb-22"));
    EXPECT_FALSE(confirm->isEnabled());
    code->lineEdit()->clear();
    type(code, QStringLiteral("bbbb22229"));
    EXPECT_EQ(code->text(), QStringLiteral("bbbb2222")); // no ninth character
    ASSERT_TRUE(confirm->isEnabled());
    QTest::keyClick(code->lineEdit(), Qt::Key_Return); // Enter submits
    ASSERT_TRUE(waitForNotice(QStringLiteral("Two-factor authentication turned off")));
    // Typed in lower case, the code is sent in upper case and under the key for backup codes.
    EXPECT_EQ(service.requests("DELETE", "/api/v1/auth/mfa/totp")[0].json(),
              (Json{{"password", "Current-pass1"}, {"backup_code", "BBBB2222"}}));
    // The page follows the reload, after which only setup is offered.
    ASSERT_TRUE(waitUntil([&] { return !screen->state().loading && !screen->state().enabled; }));
    EXPECT_NE(screen->button(QStringLiteral("mfa.setup")), nullptr);
}

// Tab goes down the proof dialog as it reads: password, code, the switch,
// then Cancel and confirm; also once the switch rebuilt the code field.
TEST_F(MfaSettingsTest, TheProofDialogsTabOrderReadsDownIt) {
    MFASettingsScreen* screen = openEnabled();
    ASSERT_NE(screen, nullptr);
    click(screen->button(QStringLiteral("mfa.disable")));
    AppTextField* password = dialogField("mfaChange.password");
    ASSERT_NE(password, nullptr);
    type(password, QStringLiteral("Current-pass1"));
    // The click at the end of the first pass switches the mode, so the second pass walks through
    // the rebuilt field.
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode == 0 ? "authenticator code" : "backup code");
        // From here at most three Tabs lead out of the password field; the limit ends the loop if
        // focus gets stuck in it.
        password->lineEdit()->setFocus(Qt::TabFocusReason);
        // Past the field's own controls (its reveal button).
        for (int i = 0; i < 3 && password->isAncestorOf(QApplication::focusWidget()); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialogField("mfaChange.code")->lineEdit()) << focusName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), inModal("mfaChange.switch")) << focusName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The walk ends at Cancel: no code has been typed, so confirm is disabled and cannot take
        // focus.
        EXPECT_EQ(QApplication::focusWidget(), inModal("appDialogCancel")) << focusName();
        AppTextField* code = dialogField("mfaChange.code");
        click(inModal("mfaChange.switch"));
        ASSERT_TRUE(waitUntil([&] { return dialogField("mfaChange.code") != code; }));
    }
}

TEST_F(MfaSettingsTest, ARefusedProofIsReportedAndNothingReloads) {
    MFASettingsScreen* screen = openEnabled();
    ASSERT_NE(screen, nullptr);
    // Counted before the action, so that an equal count at the end means no reload was started.
    const int reads = service.count("GET", "/api/v1/auth/mfa/status");
    click(screen->button(QStringLiteral("mfa.newCodes")));
    type(dialogField("mfaChange.password"), QStringLiteral("wrong password"));
    // Has the right form, so the dialog lets it through and the refusal has to come from the
    // service.
    type(dialogField("mfaChange.code"), QStringLiteral("000000"));
    click(inModal("appDialogConfirm"));
    ASSERT_TRUE(
        waitUntil([&] { return service.count("POST", "/api/v1/auth/mfa/backup-codes/regenerate") == 1; }));
    ASSERT_TRUE(waitForNotice(AppLocalizations::of(&window).authErrorInvalidCredentials()));
    // Gives a reload started by mistake the chance to show up in the count.
    QApplication::processEvents();
    EXPECT_EQ(service.count("GET", "/api/v1/auth/mfa/status"), reads);
    EXPECT_EQ(screen->state().backupCodesLeft, 3);
}

TEST_F(MfaSettingsTest, NewCodesShowOnceInADialogOnlyItsButtonCloses) {
    MFASettingsScreen* screen = openEnabled();
    ASSERT_NE(screen, nullptr);
    click(screen->button(QStringLiteral("mfa.newCodes")));
    type(dialogField("mfaChange.password"), QStringLiteral("Current-pass1"));
    type(dialogField("mfaChange.code"),
         QString::fromStdString(totp::codeAt(standIn.secret, std::time(nullptr))));
    click(inModal("appDialogConfirm"));
    QPushButton* copy = nullptr;
    // The proof dialog may still be open at first, so this waits for a modal that has the copy
    // button and keeps the button it found.
    ASSERT_TRUE(waitUntil([&] {
        return modal() && (copy = modal()->findChild<QPushButton*>(QStringLiteral("backupCodes.copy")));
    }));
    QStringList issued;
    // Read after the change, so these are the ten new codes and no longer the three from
    // openEnabled().
    for (const std::string& c : standIn.backupCodes) {
        issued << QString::fromStdString(c);
    }
    ASSERT_EQ(issued.size(), 10);
    click(copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), issued.join(QLatin1Char('\n')));
    // Escape leaves it open.
    QTest::keyClick(modal(), Qt::Key_Escape);
    // Lets a close triggered by Escape take effect before the dialog is looked for.
    QApplication::processEvents();
    ASSERT_NE(modal(), nullptr);
    // Checked while the codes are still open: the reload does not wait for the dialog.
    ASSERT_TRUE(waitUntil([&] { return screen->state().backupCodesLeft == 10 && !screen->state().loading; }));
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitUntil([&] { return modal() == nullptr; }));
    // The page kept the number, not the codes.
    for (ElidedLabel* label : screen->findChildren<ElidedLabel*>()) {
        EXPECT_FALSE(label->text().contains(issued[0]));
    }
}

TEST_F(MfaSettingsTest, AFailedReadReplacesTheStatusWithARetry) {
    // Scripted before the page opens, so that its very first read fails.
    service.on("GET", "/api/v1/auth/mfa/status", fake::ScriptedResponse::json(500, {{"error", "down"}}));
    open(QStringLiteral("/settings/mfa"));
    auto* screen = waitFor<MFASettingsScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->state().error != nullptr; }));
    EXPECT_EQ(screen->button(QStringLiteral("mfa.setup")), nullptr);
    // Puts the normal answers back before the retry. The factor was not turned on in this test, so
    // a successful read brings up the setup button.
    standIn.install(service);
    auto* retry = screen->body()->findChild<RecoveryErrorView*>();
    ASSERT_NE(retry, nullptr);
    click(retry->retryButton());
    ASSERT_TRUE(waitUntil([&] { return screen->button(QStringLiteral("mfa.setup")) != nullptr; }));
}

} // namespace
} // namespace velquin
