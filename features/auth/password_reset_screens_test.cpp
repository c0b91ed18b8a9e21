/*
 * Tests the reset flow at two levels: the free functions with plain values, then both screens
 * mounted under their routes against a scripted service. The screen tests type and press as a user
 * would, wait for the route or a notice to change, and then read the recorded requests. Expected
 * errors are read back from the widgets, so the path from check to field is covered as well. A
 * scripted answer has to be in place before the action that sends the request.
 */
#include "features/auth/password_reset_screens.h"

#include "core/widgets/auth_fields.h"
#include "features/auth/password_requirements.h"
#include "features/auth/signup_screen_test_support.h"
#include "l10n/app_localizations.h"
#include "tools/testing/screen_rules.h"

#include <QLineEdit>

namespace velquin {
namespace {

using namespace signup_testing;

const QString kEmail = QStringLiteral("ada@example.com");
// Nine characters that meet all five rules, so tests using it get past the password check.
const QString kStrong = QStringLiteral("Abcdefg1!");

TEST(ResetFormTest, OnlyTheFirstFailingCheckIsReported) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    struct Case {
        const char* name;
        QString code, password, confirmation;
        ResetFormErrors expected;
    };
    // Written out and not read from the catalogue, so a changed English sentence fails here too.
    const QString enterCode = QStringLiteral("Enter the reset code from your email.");
    const QString meetRules = QStringLiteral("Choose a password that meets every requirement.");
    const QString mismatch = QStringLiteral("Passwords don’t match.");
    const Case cases[] = {
        {"all empty", QString(), QString(), QString(), {enterCode, std::nullopt, std::nullopt}},
        {"no code, the rest wrong too",
         QString(),
         QStringLiteral("weak"),
         QStringLiteral("x"),
         {enterCode, std::nullopt, std::nullopt}},
        {"weak password",
         QStringLiteral("123456"),
         QStringLiteral("weak"),
         QStringLiteral("weak"),
         {std::nullopt, meetRules, std::nullopt}},
        {"different confirmation",
         QStringLiteral("123456"),
         kStrong,
         QStringLiteral("Abcdefg1?"),
         {std::nullopt, std::nullopt, mismatch}},
        {"the comparison is exact",
         QStringLiteral("123456"),
         kStrong,
         kStrong + QLatin1Char(' '),
         {std::nullopt, std::nullopt, mismatch}},
        {"valid", QStringLiteral("123456"), kStrong, kStrong, {}},
    };
    for (const Case& c : cases) {
        // The verdict is worked out from the case's own password, as validateResetForm expects the
        // two to belong together.
        const ResetFormErrors errors = validateResetForm(en, c.code, PasswordValidation::validate(c.password),
                                                         c.password, c.confirmation);
        EXPECT_EQ(errors, c.expected) << c.name;
        // Ties valid() to the empty result: it must be true for the last case and false for the
        // five before it.
        EXPECT_EQ(errors.valid(), c.expected == ResetFormErrors{}) << c.name;
    }
}

TEST(ResetFormTest, TheSendButtonIsWordedPerLanguage) {
    EXPECT_EQ(forgotPasswordSendCodeLabel(AppLocalizations(l10n::CatalogueLocale::En)),
              QStringLiteral("Send code"));
    const AppLocalizations nl(l10n::CatalogueLocale::Nl);
    // Compared with the catalogue entry and not with a literal: the test is about which entry is
    // chosen, whatever its wording.
    EXPECT_EQ(forgotPasswordSendCodeLabel(nl), nl.profileAddPhoneSendCode());
    const AppLocalizations de(l10n::CatalogueLocale::De);
    EXPECT_EQ(forgotPasswordSendCodeLabel(de), de.changeEmailSendCodeButton());
}

class ForgotPasswordScreenTest : public SignInScreenTest {
protected:
    // The address goes to the constructor and to mount(), so the screen and its route start with
    // the same value.
    ForgotPasswordScreen* open(const QString& initial) {
        return mount(new ForgotPasswordScreen(initial), QStringLiteral("/forgot-password"), initial);
    }
};

// Three spaces trim to nothing, which must leave the field empty and the button disabled, just as
// with no address at all.
TEST_F(ForgotPasswordScreenTest, TheInitialAddressIsTrimmedAndSpacesAreNone) {
    ForgotPasswordScreen* s = open(QStringLiteral("  ada@example.com "));
    EXPECT_EQ(s->emailField()->edit()->text(), kEmail);
    EXPECT_TRUE(s->sendButton()->isEnabled());
    EXPECT_EQ(s->sendButton()->accessibleName(), QStringLiteral("Send code"));
    delete s;
    s = open(QStringLiteral("   "));
    EXPECT_EQ(s->emailField()->edit()->text(), QString());
    EXPECT_FALSE(s->sendButton()->isEnabled());
    // Now the field holds text, but still nothing after trimming. Return doesn't go through the
    // disabled button, so this reaches the check inside sendResetCode().
    type(s->emailField()->edit(), QStringLiteral("  "));
    QTest::keyClick(s->emailField()->edit(), Qt::Key_Return);
    // Gives a request sent by mistake time to arrive; counting at once could pass too early.
    settle(50);
    EXPECT_EQ(service.requests().size(), 0u);
}

TEST_F(ForgotPasswordScreenTest, SendingACodeOpensTheResetScreenAboveThisOne) {
    service.on("POST", "/api/v1/auth/forgot-password", ScriptedResponse::json(200, Json::object()));
    ForgotPasswordScreen* s = open(QString());
    // The spaces typed here must be gone both from the request and from the address handed to the
    // next screen.
    type(s->emailField()->edit(), QStringLiteral(" ada@example.com "));
    QTest::keyClick(s->emailField()->edit(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([] { return path() == QStringLiteral("/reset-password"); }));
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/forgot-password")[0].json(),
              (Json{{"email", "ada@example.com"}}));
    EXPECT_EQ(extra().toString(), kEmail);
    EXPECT_TRUE(AppRouter::instance().canPop()); // pushed: back returns here
}

// Both failures must end alike: one notice, the same route, the typed address still there and the
// button enabled for another try.
TEST_F(ForgotPasswordScreenTest, RefusalsAndAnUnreachableServiceKeepTheAddress) {
    struct Case {
        const char* name;
        bool reachable;
        QString typed;
        QString sentence;
    };
    const Case cases[] = {
        {"malformed address refused", true, QStringLiteral("not-an-address"), en().authErrorRequestFailed()},
        {"service unreachable", false, kEmail, en().authErrorRequestFailed()},
    };
    service.on("POST", "/api/v1/auth/forgot-password",
               ScriptedResponse::json(400, {{"error", "bad address"}}));
    for (const Case& c : cases) {
        if (!c.reachable) {
            // Points the client at an address where no answer is expected. The container isn't put
            // back afterwards, so an unreachable case has to come last in the list.
            container = makeContainer("http://127.0.0.1:9/api/v1");
        }
        ForgotPasswordScreen* s = open(QString());
        type(s->emailField()->edit(), c.typed);
        press(s->sendButton());
        ASSERT_TRUE(waitFor([] { return !notices().isEmpty(); })) << c.name;
        EXPECT_EQ(notices(), QStringList{c.sentence}) << c.name;
        EXPECT_EQ(path(), QStringLiteral("/forgot-password")) << c.name;
        EXPECT_EQ(s->emailField()->edit()->text(), c.typed) << c.name;
        // Waited for and not read at once, as the notice may show before the busy flag is cleared.
        EXPECT_TRUE(waitFor([s] { return s->sendButton()->isEnabled(); })) << c.name;
        delete s;
        // Moves the test clock on a minute and then delivers pending deferred deletions, so that a
        // notice from this case isn't counted in the next. Such deletions otherwise wait for
        // control to return to the event loop.
        clock.advance(60000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Index 0 is the request of the first case; it shows that the screen leaves judging the
    // address to the service.
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/forgot-password")[0].json(),
              (Json{{"email", "not-an-address"}})); // sent without a test of its form
}

class ResetPasswordScreenTest : public SignInScreenTest {
protected:
    ResetPasswordScreen* open() {
        return mount(new ResetPasswordScreen(kEmail), QStringLiteral("/reset-password"), kEmail);
    }
    // The error a user would meet under the field, or nullopt when there is none. A label that
    // exists but is hidden counts as none. The text is taken from the accessible description of
    // the edit, so the tests also prove that the error reaches assistive technology.
    static std::optional<QString> errorOf(AutofillField* field) {
        auto* label = field->findChild<QWidget*>(field->edit()->objectName() + QStringLiteral(".error"));
        if (!label || !label->isVisible()) {
            return std::nullopt;
        }
        return field->edit()->accessibleDescription();
    }
    // The errors as read from the three widgets, so one comparison also proves that the other
    // fields show nothing.
    struct Shown {
        std::optional<QString> code, password, confirmation;
        bool operator==(const Shown&) const = default;
    };
    static Shown errors(ResetPasswordScreen* s) {
        return {errorOf(s->codeField()), errorOf(s->passwordField()), errorOf(s->confirmationField())};
    }
};

TEST_F(ResetPasswordScreenTest, LocalChecksSitUnderTheirFieldAndGoWhenItIsEdited) {
    ResetPasswordScreen* s = open();
    EXPECT_TRUE(labelsOf(s).contains(
        QStringLiteral("We sent a code to ada@example.com if it has a Velquin account.")));
    EXPECT_TRUE(s->resetButton()->isEnabled());
    // All three fields are empty, yet just the code's error may appear, as the chain stops at the
    // first failure.
    press(s->resetButton());
    EXPECT_EQ(errors(s), (Shown{en().authResetValidatorEnterCode(), std::nullopt, std::nullopt}));
    type(s->codeField()->edit(), QStringLiteral("123456"));
    EXPECT_EQ(errors(s), Shown{});
    type(s->passwordField()->edit(), QStringLiteral("weak"));
    // Return in this field must move the focus and not send the form, so no error is expected
    // until the confirmation is submitted.
    QTest::keyClick(s->passwordField()->edit(), Qt::Key_Return); // "next": on to the confirmation
    EXPECT_TRUE(s->confirmationField()->edit()->hasFocus());
    QTest::keyClick(s->confirmationField()->edit(), Qt::Key_Return);
    // The confirmation is empty and differs from "weak", but the password rules come first and
    // hide the mismatch.
    EXPECT_EQ(errors(s), (Shown{std::nullopt, en().authResetValidatorPasswordRequirements(), std::nullopt}));
    // setText() replaces "weak" as a whole and still emits textChanged, so the verdict is renewed
    // and the error goes as it does with typing.
    s->passwordField()->edit()->setText(kStrong);
    type(s->confirmationField()->edit(), QStringLiteral("Abcdefg1?"));
    press(s->resetButton());
    EXPECT_EQ(errors(s), (Shown{std::nullopt, std::nullopt, en().authResetValidatorPasswordMismatch()}));
    // Leaves "Abcdefg1", which still doesn't match "Abcdefg1!". The error goes because the field
    // was edited, not because the entries agree.
    QTest::keyClick(s->confirmationField()->edit(), Qt::Key_Backspace);
    EXPECT_EQ(errors(s), Shown{});
    settle(50);
    // None of the three submits got past the local checks, so the service must have seen nothing.
    EXPECT_EQ(service.requests().size(), 0u);
}

TEST_F(ResetPasswordScreenTest, TheRulesAreShownFromTheStartAndFollowTheTyping) {
    ResetPasswordScreen* s = open();
    EXPECT_TRUE(s->requirements()->isVisible());
    // "A1" meets the upper case and digit rules and leaves lower case unmet, so a list that marked
    // all rules at once would fail.
    type(s->passwordField()->edit(), QStringLiteral("A1"));
    EXPECT_TRUE(s->requirements()->validation().uppercase);
    EXPECT_TRUE(s->requirements()->validation().digit);
    EXPECT_FALSE(s->requirements()->validation().lowercase);
    // Clearing must take the verdict back to unmet while the list itself stays visible.
    s->passwordField()->edit()->clear();
    EXPECT_TRUE(s->requirements()->isVisible());
    EXPECT_FALSE(s->requirements()->validation().uppercase);
}

// Tabbing from the code to the submit leaves every control where it was,
// and the submit reached shows its ring.
TEST_F(ResetPasswordScreenTest, TabbingToTheSubmitKeepsTheFormInPlaceAndRingsIt) {
    // Tall enough for the whole form: no scroll follows the focus.
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        kit.window.resize(size);
        // The window and the media data must name the same size, or the layout could be chosen for
        // a different width than the one drawn.
        kit.changeMedia([&](MediaData& m) { m.size = QSizeF(size); });
        ResetPasswordScreen* s = open();
        const std::vector<QWidget*> controls{s->codeField(), s->passwordField(), s->confirmationField(),
                                             s->resetButton(), s->resendButton()};
        const std::string at = std::to_string(size.width()) + " wide";
        // Marks the window as being used by keyboard, the state in which Qt styles show focus
        // marks; a focus set from code alone may not do so.
        kit.window.setAttribute(Qt::WA_KeyboardFocusChange, true);
        s->codeField()->edit()->setFocus(Qt::TabFocusReason);
        // Taken while the code field has the focus, so comparing it with a later picture shows
        // what focus adds around the submit.
        const QImage unfocused = kit.window.grab().toImage();
        expectTabKeepsPlaces(s->resetButton(), controls, at);
        ASSERT_TRUE(s->resetButton()->hasFocus()) << at;
        const testing::RingMeasure ring = testing::measureRing(&kit.window, s->resetButton(), unfocused);
        EXPECT_GE(ring.contrast, testing::kMinRingContrast)
            << at << ": sides " << ring.sides[0] << "/" << ring.sides[1] << "/" << ring.sides[2] << "/"
            << ring.sides[3];
        // Cleared so that the second size starts from the same state as the first.
        kit.window.setAttribute(Qt::WA_KeyboardFocusChange, false);
        delete s;
    }
}

TEST_F(ResetPasswordScreenTest, ASuccessfulResetReturnsToLoginWithTheAddress) {
    service.on("POST", "/api/v1/auth/reset-password", ScriptedResponse::json(200, Json::object()));
    ResetPasswordScreen* s = open();
    type(s->codeField()->edit(), QStringLiteral("123456"));
    // The spaces belong to the password. They don't count as symbols, but "!" meets that rule, and
    // the request below must carry the text with both spaces.
    type(s->passwordField()->edit(), QStringLiteral(" Abcdefg1! "));
    type(s->confirmationField()->edit(), QStringLiteral(" Abcdefg1! "));
    QTest::keyClick(s->confirmationField()->edit(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([] { return path() == QStringLiteral("/login"); }));
    EXPECT_EQ(extra().toString(), kEmail);
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/reset-password")[0].json(),
              (Json{{"email", "ada@example.com"}, {"code", "123456"}, {"new_password", " Abcdefg1! "}}));
    EXPECT_EQ(notices(), QStringList{QStringLiteral("Password updated")});
    // The new password must not have passed through the stored preferences on its way to the
    // service.
    EXPECT_TRUE(prefs->neverHeld(QStringLiteral("Abcdefg1!")));
}

TEST_F(ResetPasswordScreenTest, AnExpiredCodeIsItsSentenceAndTheFieldsStay) {
    ScriptedResponse refused = ScriptedResponse::json(400, {{"code", "expired_code"}, {"error", "expired"}});
    // Keeps the request under way long enough for the busy state to be seen and the button pressed
    // a second time.
    refused.delayMs = 100;
    service.on("POST", "/api/v1/auth/reset-password", refused);
    ResetPasswordScreen* s = open();
    type(s->codeField()->edit(), QStringLiteral("123456"));
    type(s->passwordField()->edit(), kStrong);
    type(s->confirmationField()->edit(), kStrong);
    press(s->resetButton());
    EXPECT_TRUE(s->resetButton()->isBusy());
    EXPECT_FALSE(s->resendButton()->isEnabled());
    // A second press during the request must do nothing; the count of 1 below proves it.
    press(s->resetButton());
    ASSERT_TRUE(waitFor([] { return !notices().isEmpty(); }));
    // The service's "expired_code" must lead to its own sentence and not to the general one for a
    // failed request.
    EXPECT_EQ(notices(), QStringList{en().authErrorExpiredCode()});
    EXPECT_EQ(service.count("POST", "/api/v1/auth/reset-password"), 1);
    EXPECT_EQ(path(), QStringLiteral("/reset-password"));
    EXPECT_EQ(s->codeField()->edit()->text(), QStringLiteral("123456"));
    EXPECT_EQ(s->passwordField()->edit()->text(), kStrong);
    EXPECT_EQ(s->confirmationField()->edit()->text(), kStrong);
}

// Resending uses the same endpoint as the first screen, with the address the screen was opened
// with, as this form has no e-mail field.
TEST_F(ResetPasswordScreenTest, ResendAsksForAnotherCodeForTheSameAddress) {
    service.on("POST", "/api/v1/auth/forgot-password", ScriptedResponse::json(200, Json::object()));
    ResetPasswordScreen* s = open();
    press(s->resendButton());
    ASSERT_TRUE(waitFor([] { return !notices().isEmpty(); }));
    EXPECT_EQ(notices(), QStringList{QStringLiteral("New code sent")});
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/forgot-password")[0].json(),
              (Json{{"email", "ada@example.com"}}));
}

} // namespace
} // namespace velquin
