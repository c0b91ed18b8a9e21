/*
 * Drives the password, e-mail, deletion and restore pages with key presses and clicks, then checks
 * what the user sees, what the service was sent and where the router ended up. Answers come from
 * service.on, which scripts one route, or from standIn, whose install puts its own answers back
 * after such an override. Requests finish asynchronously, so each step waits for a visible result
 * before the next one starts. Tests that loop over rows share one service, router and token store
 * between the rows and have to reset them on the way.
 */
#include "features/settings/security_test_support.h"

#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/recovery_views.h"
#include "features/auth/auth_action_button.h"
#include "features/auth/password_requirements.h"
#include "features/settings/account_deletion_screens.h"
#include "features/settings/change_email_screens.h"
#include "features/settings/change_password_screen.h"

#include <QLineEdit>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::run;
using testing::waitUntil;

// Sends key events rather than setting the text, so the field reacts as it does to a user. What is
// already in the field stays: "12345" followed by "6" leaves "123456".
void type(AppTextField* field, const QString& text) {
    field->lineEdit()->setFocus();
    QTest::keyClicks(field->lineEdit(), text);
}

// Reads the error from the decoration the field displays, so the tests check what reached the page
// and not just what the validation returned. It is nullopt while the field shows no error.
std::optional<QString> errorOf(AppTextField* field) {
    return field->decorator()->decoration().error;
}

class AccountScreensTest : public testing::SecurityScreenTest {};

// One visit in three stages: an empty form stopped by its own checks, a current password the
// service refuses, and a corrected one it accepts. The stages build on each other, since the text
// typed in one is still there in the next.
TEST_F(AccountScreensTest, ChangePasswordValidatesKeepsWhatWasTypedAndLeavesOnSuccess) {
    open(QStringLiteral("/settings/change-password"));
    auto* screen = waitFor<ChangePasswordScreen>();
    ASSERT_NE(screen, nullptr);
    // The empty form: current and new are missing, two empty texts match.
    click(screen->submitButton());
    EXPECT_TRUE(errorOf(screen->currentField()));
    EXPECT_TRUE(errorOf(screen->newField()));
    EXPECT_FALSE(errorOf(screen->confirmField()));
    // The checklist stays hidden while the new password is empty and appears with the first key.
    EXPECT_FALSE(screen->requirements()->isVisible());
    // Typing clears only that field's error; the checklist follows every key.
    type(screen->newField(), QStringLiteral("A"));
    EXPECT_FALSE(errorOf(screen->newField()));
    EXPECT_TRUE(errorOf(screen->currentField()));
    EXPECT_TRUE(screen->requirements()->isVisible());
    // A single "A" meets the uppercase rule and fails the length rule, which shows that the rules
    // are judged one by one.
    EXPECT_TRUE(screen->requirements()->validation().uppercase);
    EXPECT_FALSE(screen->requirements()->validation().minLength);

    // A refused current password is said under its field, not with the sign-in
    // sentence about an e-mail this page has no field for; the keyboard goes
    // back there and the fields keep their text.
    type(screen->currentField(), QStringLiteral("not it "));
    // Continues after the "A" typed above, so the field holds "Abcdef1!x", the same text the
    // confirmation gets in full.
    type(screen->newField(), QStringLiteral("bcdef1!x"));
    type(screen->confirmField(), QStringLiteral("Abcdef1!x"));
    // Return in the last field has to submit the form just as the button does.
    QTest::keyClick(screen->confirmField()->lineEdit(), Qt::Key_Return);
    // The request is counted before its answer has been handled, so the wait also needs the screen
    // to be idle again.
    ASSERT_TRUE(waitUntil(
        [&] { return service.count("POST", "/api/v1/auth/change-password") == 1 && !screen->isBusy(); }));
    // The trailing space of "not it " must arrive, because passwords are sent as typed. The
    // confirmation is compared on the page and isn't part of the request.
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/change-password")[0].json(),
              (Json{{"current_password", "not it "}, {"new_password", "Abcdef1!x"}}));
    ASSERT_TRUE(waitUntil([&] { return errorOf(screen->currentField()).has_value(); }));
    EXPECT_EQ(errorOf(screen->currentField()), QStringLiteral("Current password is incorrect."));
    EXPECT_FALSE(notices().contains(QStringLiteral("Email or password is incorrect.")));
    EXPECT_TRUE(waitUntil([&] { return screen->currentField()->lineEdit()->hasFocus(); }));
    EXPECT_EQ(screen->currentField()->text(), QStringLiteral("not it "));
    EXPECT_EQ(screen->newField()->text(), QStringLiteral("Abcdef1!x"));

    // Typing adds to the text that was kept, so the refused password has to be cleared first.
    screen->currentField()->lineEdit()->clear();
    type(screen->currentField(), QStringLiteral("Current-pass1"));
    EXPECT_FALSE(errorOf(screen->currentField())) << "typing clears it";
    click(screen->submitButton());
    ASSERT_TRUE(waitForNotice(QStringLiteral("Password changed. Sign in with your new password.")));
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings/security"); }));
    // Shows that the new password arrived at the service; the notice and the route alone would
    // only show that the page believed so.
    EXPECT_EQ(standIn.password, "Abcdef1!x");
}

// The form appears only for the JSON value true. False, the text "true", a missing key and a
// failed request all keep it hidden.
TEST_F(AccountScreensTest, TheEmailPagesWaitForAPlainYes) {
    struct Row {
        ScriptedResponse answer;
        bool form;
    };
    const Row rows[] = {
        {ScriptedResponse::json(200, {{"email_change_available", true}}), true},
        {ScriptedResponse::json(200, {{"email_change_available", false}}), false},
        {ScriptedResponse::json(200, {{"email_change_available", "true"}}), false},
        {ScriptedResponse::json(200, Json::object()), false},
        {ScriptedResponse::json(500, {{"error", "down"}}), false},
    };
    for (const Row& r : rows) {
        // Prints the answer's body with a failure, which tells the rows apart.
        SCOPED_TRACE(r.answer.body);
        // Set before the page opens, because opening it starts the read.
        service.on("GET", "/api/v1/auth/identities", r.answer);
        open(QStringLiteral("/settings/change-email"));
        auto* screen = waitFor<ChangeEmailScreen>();
        ASSERT_NE(screen, nullptr);
        // The waits go in order: the request is out, the provider has left its loading state, and
        // the pending events have run so the page can rebuild. Checked earlier, the rows that
        // expect no form would pass merely because no answer had come yet.
        ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/auth/identities") > 0; }));
        ASSERT_TRUE(waitUntil([&] { return !container->read(emailChangeAvailableProvider).isLoading(); }));
        QApplication::processEvents();
        EXPECT_EQ(screen->showsForm(), r.form);
        // Away and back, as a user would: the pages that left are gone by then.
        router.go(QStringLiteral("/actions"));
        // deleteLater only posts an event. Sending those events here destroys the page that was
        // left, so the next row can't find the old screen in place of its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Without this the next row's wait for a first request would already be met by this row's.
        service.clearRequests();
    }
}

// Walks through both steps, the address with the password and then the code. The session ends when
// reauthenticate is true and also when the key is missing; an explicit false keeps it.
TEST_F(AccountScreensTest, AnEmailChangeTravelsTrimmedAndEndsTheSessionUnlessToldOtherwise) {
    struct Row {
        ScriptedResponse answer;
        bool signsOut;
    };
    const Row rows[] = {
        {ScriptedResponse::json(200, {{"reauthenticate", true}}), true},
        {ScriptedResponse::json(200, {{"reauthenticate", false}}), false},
        {ScriptedResponse::json(200, Json::object()), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.answer.body);
        // A row that signed out leaves no token, and the next one needs a session to open the
        // page. The third row skips this, since the second kept its session.
        if (secure->values.value(auth_keys::token).isEmpty()) {
            run(auth().signIn(QStringLiteral("me@example.com"), QStringLiteral("Current-pass1")));
        }
        service.on("POST", "/api/v1/auth/confirm-email-change", r.answer);
        open(QStringLiteral("/settings/change-email"));
        auto* change = waitFor<ChangeEmailScreen>();
        ASSERT_NE(change, nullptr);
        ASSERT_TRUE(waitUntil([&] { return change->showsForm(); }));
        type(change->addressField(), QStringLiteral("  new@example.com "));
        type(change->passwordField(), QStringLiteral("Current-pass1"));
        QTest::keyClick(change->passwordField()->lineEdit(), Qt::Key_Return);
        auto* confirm = waitFor<ConfirmEmailChangeScreen>();
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(service.requests("POST", "/api/v1/auth/change-email")[0].json(),
                  (Json{{"new_email", "new@example.com"}, {"password", "Current-pass1"}}));
        ASSERT_TRUE(waitUntil([&] { return confirm->showsForm(); }));
        // The confirmation names the address typed on the page before, already trimmed.
        EXPECT_EQ(confirm->introText(), QStringLiteral("Enter the code we sent to new@example.com."));
        // Five characters are one short of a code, so the click gives an error under the field.
        // The "6" typed next clears it and completes "123456", which the second click sends.
        type(confirm->codeField(), QStringLiteral("12345"));
        click(confirm->submitButton());
        EXPECT_TRUE(errorOf(confirm->codeField()));
        type(confirm->codeField(), QStringLiteral("6"));
        EXPECT_FALSE(errorOf(confirm->codeField()));
        click(confirm->submitButton());
        if (r.signsOut) {
            ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/login"); }));
            // Reaching "/login" isn't enough; the stored token has to be gone as well.
            EXPECT_TRUE(secure->values.value(auth_keys::token).isEmpty());
        } else {
            ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings"); }));
            // One entry on the stack means that going back can't return to the finished e-mail
            // pages.
            EXPECT_EQ(router.stack().size(), 1u);
            EXPECT_FALSE(secure->values.value(auth_keys::token).isEmpty());
        }
        // The checks read the first logged request by index 0, so each row has to start with an
        // empty log.
        service.clearRequests();
    }
}

// Signing out must not depend on the page that asked for it. The answer is held back until that
// page has been closed and then released, and the session still has to end.
TEST_F(AccountScreensTest, TheSessionEndsEvenWhenTheConfirmationClosedMeanwhile) {
    ScriptedResponse slow = ScriptedResponse::json(200, {{"reauthenticate", true}});
    slow.stall = true;
    service.on("POST", "/api/v1/auth/confirm-email-change", slow);
    // The confirmation is pushed on top of another page so that the later pop has somewhere to go
    // back to.
    router.go(QStringLiteral("/settings/security"));
    router.push(QStringLiteral("/settings/confirm-email-change"));
    auto* confirm = waitFor<ConfirmEmailChangeScreen>();
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(waitUntil([&] { return confirm->showsForm(); }));
    // Opened without an address: the general introduction.
    EXPECT_EQ(confirm->introText(), QStringLiteral("Enter the code we sent to your new email address."));
    type(confirm->codeField(), QStringLiteral("246810"));
    click(confirm->submitButton());
    // The request has to reach the service before the page closes, or the pop could come before
    // there is an answer to wait for.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/auth/confirm-email-change") == 1; }));
    router.pop();
    // The answer is released only once the screen is gone; otherwise this would repeat the
    // ordinary case with the page still open.
    ASSERT_TRUE(waitUntil([&] { return shown<ConfirmEmailChangeScreen>() == nullptr; }));
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/login"); }));
    EXPECT_TRUE(secure->values.value(auth_keys::token).isEmpty());
}

// A code refused by the service after Return in its field: the field and
// its button are disabled while it is checked, and the keyboard is back in
// the field with the code kept, not on the page's first control.
TEST_F(AccountScreensTest, ARefusedCodeLeavesTheKeyboardInTheCodeField) {
    ScriptedResponse refused = ScriptedResponse::json(400, {{"detail", "Invalid code"}});
    // Holding the answer back keeps the page in its checking state long enough to look at it.
    refused.stall = true;
    service.on("POST", "/api/v1/auth/confirm-email-change", refused);
    router.go(QStringLiteral("/settings/security"));
    router.push(QStringLiteral("/settings/confirm-email-change"));
    auto* confirm = waitFor<ConfirmEmailChangeScreen>();
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(waitUntil([&] { return confirm->showsForm(); }));
    // QApplication::focusWidget reports a widget of the active window only, so the focus checks
    // below need this window to be active.
    QApplication::setActiveWindow(&window);
    QWidget* field = confirm->codeField()->editor();
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, QStringLiteral("246810"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/auth/confirm-email-change") == 1; }));
    QApplication::processEvents();
    EXPECT_FALSE(confirm->codeField()->isEnabled()) << "checked meanwhile";
    // A disabled field can't keep the keyboard focus, so Qt moves it or drops it. Either will do,
    // as long as it doesn't land outside this page.
    QWidget* waiting = QApplication::focusWidget();
    EXPECT_TRUE(waiting == nullptr || confirm->isAncestorOf(waiting))
        << "still on the page: " << (waiting ? waiting->metaObject()->className() : "") << " "
        << (waiting ? waiting->objectName().toStdString() : std::string());
    service.releaseStalled();
    // The field is enabled again once the refusal has been handled, and the focus is checked after
    // that.
    ASSERT_TRUE(waitUntil([&] { return confirm->codeField()->isEnabled(); }));
    QApplication::processEvents();
    // The pointer was taken before the request, so this also shows that the same editor is still
    // in place and wasn't rebuilt.
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(confirm->codeField()->controller()->text(), QStringLiteral("246810"));
}

// The date is put into the sentence without being parsed, so any text is accepted. The second half
// lets one attempt to keep the account fail and the next succeed on the same page.
TEST_F(AccountScreensTest, TheDeletionPageShowsTheDateAsWrittenAndKeepsTheAccount) {
    struct Row {
        const char* scheduledFor;
        const char* details;
    };
    // An empty date leaves its place in the sentence blank, hence the two spaces after "on" in the
    // first row.
    const Row rows[] = {
        {"", "Your account and all its data will be permanently deleted on  unless you keep it."},
        {"after the holidays", "Your account and all its data will be permanently deleted on after the "
                               "holidays unless you keep it."},
    };
    for (const Row& r : rows) {
        router.go(QStringLiteral("/account-deletion"),
                  QVariantMap{{QStringLiteral("scheduled_for"), QString::fromLatin1(r.scheduledFor)},
                              {QStringLiteral("requested_at"), QString()}});
        auto* screen = waitFor<AccountDeletionScreen>();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->detailsText(), QString::fromUtf8(r.details));
        // The page stands in front of everything, so it must not have the usual page header.
        EXPECT_EQ(screen->findChild<AppPageHeader*>(), nullptr);
    }
    // The page of the last row is still open and is used for the button checks.
    auto* screen = shown<AccountDeletionScreen>();
    service.on("POST", "/api/v1/auth/account/cancel-deletion",
               ScriptedResponse::json(500, {{"error", "down"}}));
    click(screen->keepButton());
    // Both results of the failure are needed before going on: the notice, and the button enabled
    // again, because a click on a disabled button does nothing and the second attempt would never
    // start.
    ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty() && screen->keepButton()->isEnabled(); }));
    EXPECT_EQ(router.currentPath(), QStringLiteral("/account-deletion"));
    // Replaces the scripted 500, so the same click now succeeds.
    standIn.install(service);
    click(screen->keepButton());
    ASSERT_TRUE(waitForNotice(QStringLiteral("Your account won’t be deleted.")));
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/actions"); }));
}

// Each status leads to its own texts and one button: keep the account, write to support, or go
// back to the settings.
TEST_F(AccountScreensTest, RestoreShowsWhatCanStillBeDone) {
    struct Row {
        Json status;
        QStringList texts;
        const char* button;
    };
    // A date that is missing takes its line with it, so the second pending row shows the heading
    // alone. A status the page doesn't know, here "archived", is shown as not scheduled.
    const Row rows[] = {
        {{{"status", "pending"},
          {"scheduled_for", "2026-03-01T12:00:00Z"},
          {"requested_at", "2026-02-01T12:00:00Z"}},
         {QStringLiteral("Account scheduled for deletion"),
          QStringLiteral(
              "Your account and all its data will be permanently deleted on Sun, Mar 1, 2026 unless you "
              "keep it."),
          QStringLiteral("Requested on Sun, Feb 1, 2026")},
         "restore.keep"},
        {{{"status", "pending"}}, {QStringLiteral("Account scheduled for deletion")}, "restore.keep"},
        {{{"status", "completed"}},
         {QStringLiteral("Deletion in progress"),
          QStringLiteral("It’s too late to cancel. If you didn’t request this, contact support.")},
         "restore.emailSupport"},
        {{{"status", "archived"}},
         {QStringLiteral("Your account isn’t scheduled for deletion")},
         "restore.backToSettings"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.status.dump());
        // Set before the page opens, since the status is read on opening.
        standIn.deletion = r.status;
        open(QStringLiteral("/settings/restore"));
        auto* screen = waitFor<RestoreAccountScreen>();
        ASSERT_NE(screen, nullptr);
        // The button depends on the status, so its presence tells that the answer has arrived and
        // the body is built.
        ASSERT_TRUE(waitUntil([&] { return screen->button(QString::fromLatin1(r.button)) != nullptr; }));
        EXPECT_EQ(screen->shownTexts(), r.texts);
        router.go(QStringLiteral("/settings/security"));
    }
    // The support mail opens the mail program; a refusal says so.
    standIn.deletion = {{"status", "in_progress"}};
    open(QStringLiteral("/settings/restore"));
    auto* screen = waitFor<RestoreAccountScreen>();
    ASSERT_TRUE(waitUntil([&] { return screen->button(QStringLiteral("restore.emailSupport")) != nullptr; }));
    click(screen->button(QStringLiteral("restore.emailSupport")));
    // The fixture collects the addresses that would be opened, and mailOpens decides whether
    // opening succeeds. Set to false below, it makes the second click fail and show the notice.
    ASSERT_EQ(mailed.size(), 1);
    EXPECT_EQ(mailed[0].scheme(), QStringLiteral("mailto"));
    mailOpens = false;
    click(screen->button(QStringLiteral("restore.emailSupport")));
    EXPECT_TRUE(waitForNotice(QStringLiteral("Couldn’t open the link. Try again.")));

    // Keeping a pending account goes back to the settings.
    router.go(QStringLiteral("/settings/security"));
    standIn.deletion = {{"status", "pending"}};
    router.push(QStringLiteral("/settings/restore"));
    screen = waitFor<RestoreAccountScreen>();
    ASSERT_TRUE(waitUntil([&] { return screen->button(QStringLiteral("restore.keep")) != nullptr; }));
    click(screen->button(QStringLiteral("restore.keep")));
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings"); }));
    // Confirms that the cancellation was carried out at the service and not just that the page
    // moved on.
    EXPECT_EQ(standIn.deletion.value("status", ""), "none");
}

// A date of the wrong type makes the whole status unreadable: scheduled_for is a number here, and
// the page offers a retry instead of showing the pending state without its date.
TEST_F(AccountScreensTest, ABadStatusOffersARetryAndEveryVisitReadsAgain) {
    service.on("GET", "/api/v1/auth/account/deletion-status",
               ScriptedResponse::json(200, {{"status", "pending"}, {"scheduled_for", 20260301}}));
    open(QStringLiteral("/settings/restore"));
    auto* screen = waitFor<RestoreAccountScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->body()->findChild<RecoveryErrorView*>() != nullptr; }));
    standIn.install(service);
    // The service answers properly by now, so the retry replaces the error view with the page for
    // an account that isn't scheduled for deletion.
    click(screen->body()->findChild<RecoveryErrorView*>()->retryButton());
    ASSERT_TRUE(
        waitUntil([&] { return screen->button(QStringLiteral("restore.backToSettings")) != nullptr; }));
    // Counted from here because the failed read and the retry are already in the log; the second
    // visit must add exactly one.
    const int reads = service.count("GET", "/api/v1/auth/account/deletion-status");
    router.pop();
    // Opened again only after the old screen has gone, so the new read belongs to the new visit.
    ASSERT_TRUE(waitUntil([&] { return shown<RestoreAccountScreen>() == nullptr; }));
    router.push(QStringLiteral("/settings/restore"));
    ASSERT_TRUE(
        waitUntil([&] { return service.count("GET", "/api/v1/auth/account/deletion-status") == reads + 1; }));
}

} // namespace
} // namespace velquin
