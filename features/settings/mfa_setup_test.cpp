/*
 * Tests the enrolment from its parts up to the whole page: the TOTP helper, the QR drawing read
 * back by a decoder, the notifier alone, and the page driven by clicks and keys against a fake
 * service. The flow tests share a fixture that opens the page through the settings page and reads
 * what it shows. State changes, pops and requests finish in the event loop, so the tests wait with
 * waitUntil() before they check. Request counts show what was sent, or that nothing was.
 */
#include "features/settings/security_test_support.h"

#include "core/logging/dev_log.h"
#include "core/navigation/external_links.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/qr_code_block.h"
#include "core/widgets/recovery_views.h"
#include "features/settings/mfa_dialogs.h"
#include "features/settings/mfa_settings_screen.h"
#include "features/settings/mfa_setup_screen.h"
#include "features/settings/mfa_setup_state.h"
#include "features/settings/secret_text.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QUrlQuery>

#include <zbar.h>

#include <cstring>
#include <ctime>
#include <functional>

namespace velquin {
namespace {

using testing::waitUntil;
namespace totp = testing::totp;

// What a camera app reads off the image: zbar's QR decoder on its grey levels.
QString decodeQr(const QImage& image) {
    using namespace zbar;
    // One byte per pixel, the layout the Y800 format set below announces to zbar.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    std::vector<unsigned char> pixels(static_cast<size_t>(grey.width() * grey.height()));
    for (int y = 0; y < grey.height(); ++y) {
        std::memcpy(pixels.data() + static_cast<size_t>(y * grey.width()), grey.constScanLine(y),
                    static_cast<size_t>(grey.width()));
    }
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // Turns off all symbologies first and then QR alone back on, so no chance barcode in the image
    // can supply the text.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* frame = zbar_image_create();
    zbar_image_set_format(frame, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(frame, static_cast<unsigned>(grey.width()), static_cast<unsigned>(grey.height()));
    // With no cleanup handler the buffer stays ours, so pixels has to live until the frame is
    // destroyed.
    zbar_image_set_data(frame, pixels.data(), pixels.size(), nullptr);
    QString text;
    if (zbar_scan_image(scanner, frame) > 0) {
        if (const zbar_symbol_t* symbol = zbar_image_first_symbol(frame)) {
            // Copies the data out while the symbol is still there; it belongs to the frame, which
            // is destroyed next. If nothing is found, the text stays empty and the caller's
            // comparison fails.
            text = QString::fromUtf8(zbar_symbol_get_data(symbol));
        }
    }
    zbar_image_destroy(frame);
    zbar_image_scanner_destroy(scanner);
    return text;
}

TEST(TotpHelperTest, MatchesTheVectorsOfRfc6238) {
    const std::string key = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
    EXPECT_EQ(totp::base32Encode("12345678901234567890"), key);
    EXPECT_EQ(totp::base32Decode(key), std::string("12345678901234567890"));
    struct Vector {
        std::int64_t at;
        const char* code;
    };
    // The RFC's codes have eight digits and a six-digit code is their tail: 94287082 at second 59
    // becomes 287082. 005924 checks that leading zeros are kept, and 20000000000 that the time is
    // not cut to 32 bits.
    for (const Vector& v : {Vector{59, "287082"}, Vector{1111111109, "081804"}, Vector{1234567890, "005924"},
                            Vector{20000000000, "353130"}}) {
        EXPECT_EQ(totp::codeAt(key, v.at), v.code) << v.at;
    }
    // The stand-in accepts the step before and after, nothing further.
    const std::string now = totp::codeAt(key, 1111111109);
    // 1111111109 lies 29 seconds into its 30-second step, so 30 more is the next step, 30 less the
    // one before, and 60 more is two steps on and too far.
    EXPECT_TRUE(totp::accepts(key, now, 1111111109 + 30));
    EXPECT_TRUE(totp::accepts(key, now, 1111111109 - 30));
    EXPECT_FALSE(totp::accepts(key, now, 1111111109 + 60));
    // A space and an exclamation mark are not in the base32 alphabet; such a key gives no result
    // rather than some of the bytes.
    EXPECT_FALSE(totp::base32Decode("not base32!"));
}

TEST(QrCodeBlockTest, ReadsBackAtEachRatioWithWholePixelModules) {
    const QString uri =
        QStringLiteral("otpauth://totp/Velquin:me@example.com?secret=JBFHX9CSUMMI2IFV&issuer=Velquin");
    // The images are 200, 400 and 300 pixels wide. 1.5 is the case where a module's size in
    // logical units does not simply scale to whole pixels.
    for (const qreal ratio : {1.0, 2.0, 1.5}) {
        SCOPED_TRACE(ratio);
        const QImage image = QrCodeBlock::render(uri, ratio);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), qRound(200 * ratio));
        EXPECT_EQ(decodeQr(image), uri);
    }
    QrCodeBlock block(uri, QStringLiteral("QR"));
    // Version 4 at level L holds this URI in 8-bit mode: 33 modules.
    EXPECT_EQ(block.moduleCount(), 33);
    // The widget is 34 larger each way than the 200 of the image at ratio 1.
    EXPECT_EQ(block.size(), QSize(234, 234));
    // Empty text gives a null image, not a code that holds nothing.
    EXPECT_TRUE(QrCodeBlock::render(QString(), 1).isNull());
}

class MfaSetupFlowTest : public testing::SecurityScreenTest {
protected:
    // Goes through the settings page, so the setup page has a caller to return its count to. It
    // returns a value, which rules out ASSERT macros inside; it gives null instead, and each
    // caller asserts on that.
    MFASetupScreen* openSetup() {
        open(QStringLiteral("/settings/mfa"));
        auto* settings = waitFor<MFASettingsScreen>();
        EXPECT_NE(settings, nullptr);
        // The page may be found before its button exists or can be pressed, so both are waited
        // for; a click on a disabled button would do nothing.
        if (!settings || !waitUntil([&] {
                return settings->button(QStringLiteral("mfa.setup")) &&
                       settings->button(QStringLiteral("mfa.setup"))->isEnabled();
            })) {
            return nullptr;
        }
        click(settings->button(QStringLiteral("mfa.setup")));
        auto* setup = waitFor<MFASetupScreen>();
        // Waits for the end of loading, not for success: a failed start would also come back from
        // here.
        if (setup) {
            waitUntil([&] { return !setup->state().loading; });
        }
        return setup;
    }
    // The key and the backup codes are shown in a block of the same name, so this also reads the
    // codes at the last step.
    static QString setupKeyShown(MFASetupScreen* setup) {
        auto* label = setup->body()->findChild<QLabel*>(QStringLiteral("secretBlock.text"));
        return label ? label->text() : QString();
    }
    static void type(MFASetupScreen* setup, const QString& text) {
        QLineEdit* edit = setup->codeField()->lineEdit();
        edit->setFocus();
        // Selecting first makes the new keys replace what an earlier step of the test left in the
        // field. The keys go through the field's validator, unlike a setText().
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Takes the way that meets the pop guard, so the page may refuse it and stay.
    void back(QWidget* screen) { BackNavigation::popOrGo(screen); }
};

TEST_F(MfaSetupFlowTest, EnrolsWithTheAppsCodeAndReturnsTheNumberOfCodes) {
    // Both log outputs are caught before the page opens, so that the request for the secret falls
    // into the recorded span too.
    QStringList logged;
    setLocalDevLogWriter(
        [&](const LocalLogEntry& e) { logged << e.line << (e.error ? e.error->text : QString()); });
    setRemoteDevLogSink([&](LogLevel, const QString& message, const std::optional<LogError>& error,
                            const QString&, const LogPayload& payload, const QString&) {
        logged << formatDevLogLine(message, payload) << (error ? error->text : QString());
    });

    MFASetupScreen* setup = openSetup();
    ASSERT_NE(setup, nullptr);
    const QString uri = setup->state().provisioningUri;
    const QString key = setupKeyShown(setup);
    // The shown key is the URI's secret, and the QR code reads back to the URI in both themes.
    EXPECT_EQ(QUrlQuery(QUrl(uri)).queryItemValue(QStringLiteral("secret")), key);
    // Compares with what the service handed out, so a key that is wrong in both the text and the
    // URI would be noticed.
    EXPECT_EQ(key.toStdString(), standIn.pendingSecret);
    auto* block = setup->body()->findChild<QrCodeBlock*>();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->accessibleName(), QStringLiteral("QR code for your authenticator app"));
    // Grabs the widget as painted rather than the image from render(), so the colours and the
    // margin of each theme have to leave the code readable.
    for (const AppThemeData* theme : {&AppTheme::lightTheme(), &AppTheme::darkTheme()}) {
        AppTheme::apply(&window, *theme);
        QApplication::processEvents();
        EXPECT_EQ(decodeQr(block->grab().toImage()), uri);
    }
    AppTheme::apply(&window, AppTheme::lightTheme());

    click(setup->button(QStringLiteral("mfaSetup.copyKey")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), key);
    // The hint has to lie on the clipboard next to the text; a plain copy of the key would pass
    // the check above and fail here.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(kPasswordManagerHintFormat)),
              QByteArrayLiteral("secret"));

    click(setup->button(QStringLiteral("mfaSetup.next")));
    // The field exists only once the body of the code check is built, so its presence marks the
    // end of the step change.
    ASSERT_TRUE(waitUntil([&] { return setup->codeField() != nullptr; }));
    EXPECT_EQ(setup->state().step, MFASetupStep::verify);

    // A code of five digits says so under the field and sends nothing; typing clears it.
    type(setup, QStringLiteral("12345"));
    QTest::keyClick(setup->codeField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return setup->state().codeError.has_value(); }));
    EXPECT_EQ(service.count("POST", "/api/v1/auth/mfa/totp/verify-setup"), 0);
    // A wrong code is refused with the service's sentence; the field keeps it.
    const std::string right = totp::codeAt(key.toStdString(), std::time(nullptr));
    // Picks a code that differs from the right one: 000000 as a rule, 111111 if the right one
    // happens to be 000000.
    const QString wrong = right == "000000" ? QStringLiteral("111111") : QStringLiteral("000000");
    type(setup, wrong);
    // The message from the five digits has to be gone through the typing alone, before anything is
    // submitted.
    EXPECT_FALSE(setup->state().codeError);
    click(setup->button(QStringLiteral("mfaSetup.verify")));
    // The request is counted while the check may still run; waiting for verifying to drop as well
    // means the refusal has reached the state.
    ASSERT_TRUE(waitUntil([&] {
        return service.count("POST", "/api/v1/auth/mfa/totp/verify-setup") == 1 && !setup->state().verifying;
    }));
    EXPECT_FALSE(notices().isEmpty());
    EXPECT_EQ(setup->codeField()->text(), wrong);
    EXPECT_EQ(setup->state().step, MFASetupStep::verify);

    // Typing the sixth digit of the right code does not submit by itself.
    type(setup, QString::fromStdString(right));
    // Gives a submit queued by the typing the chance to run, so that the unchanged count of 1
    // means something.
    QApplication::processEvents();
    EXPECT_EQ(service.count("POST", "/api/v1/auth/mfa/totp/verify-setup"), 1);
    click(setup->button(QStringLiteral("mfaSetup.verify")));
    ASSERT_TRUE(waitUntil([&] { return setup->state().step == MFASetupStep::backupCodes; }));
    QStringList issued;
    for (const std::string& c : standIn.backupCodes) {
        issued << QString::fromStdString(c);
    }
    // The codes appear in the order the service issued them, one on each line, and the copy button
    // has to give the same text.
    EXPECT_EQ(setupKeyShown(setup), issued.join(QLatin1Char('\n')));
    click(setup->button(QStringLiteral("mfaSetup.copyCodes")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), issued.join(QLatin1Char('\n')));
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(kPasswordManagerHintFormat)),
              QByteArrayLiteral("secret"));

    // Back from the codes asks first; staying keeps the page.
    back(setup);
    // Declines the dialog. Events are processed afterwards so that a pop queued by mistake would
    // show in the next check.
    ASSERT_TRUE(answerDialog(false));
    QApplication::processEvents();
    EXPECT_EQ(shown<MFASetupScreen>(), setup);

    // The settings show the count at once, before their reload answers.
    fake::ScriptedResponse stalled = fake::ScriptedResponse::json(200, {{"totp_enabled", true}});
    // Holds back the answer to the settings page's reload. What that page shows until the release
    // can then only come from the count the setup page was popped with. It has to be set up before
    // the click that leads back.
    stalled.stall = true;
    service.on("GET", "/api/v1/auth/mfa/status", stalled);
    click(setup->button(QStringLiteral("mfaSetup.saved")));
    auto* settings = waitFor<MFASettingsScreen>();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(waitUntil([&] { return settings->state().enabled; }));
    EXPECT_EQ(settings->state().backupCodesLeft, 10);
    auto* status = settings->body()->findChild<ElidedLabel*>(QStringLiteral("mfa.status"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Two-factor authentication is on"));
    // Proves that the reload was still open during the checks above; as long as it is, the factor
    // cannot be turned off.
    EXPECT_TRUE(settings->state().loading);
    EXPECT_FALSE(settings->button(QStringLiteral("mfa.disable"))->isEnabled());
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return !settings->state().loading; }));

    // None of the secrets, the typed password or the code reached the log or a store.
    QStringList planted{key, QString::fromStdString(right), wrong, QStringLiteral("Current-pass1")};
    planted << issued;
    // Both outputs refer to the local list, so they are taken off before it goes out of scope.
    setLocalDevLogWriter({});
    setRemoteDevLogSink({});
    const QString everything = logged.join(QLatin1Char('\n'));
    QStringList stored;
    // Reads keys and values of both the preferences and the secure store, since a secret could end
    // up in either part of either one.
    for (auto it = prefs->values.begin(); it != prefs->values.end(); ++it) {
        stored << it.key() << it.value().toString();
    }
    for (auto it = secure->values.begin(); it != secure->values.end(); ++it) {
        stored << it.key() << it.value();
    }
    // Checks each one by itself, so a failure names the text that was found. The wrong code is
    // among them: a refused entry must not be logged either.
    for (const QString& secret : planted) {
        EXPECT_FALSE(everything.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(stored.join(QLatin1Char('\n')).contains(secret)) << secret.toStdString();
    }
}

// A code the stand-in refuses at its fixed time, so no row enables the factor.
std::string refusedCode(const std::string& key, std::int64_t at) {
    // At one moment the service accepts at most three codes, those of the current step and its two
    // neighbours. Of four different candidates at least one is therefore refused, and the return
    // after the loop only completes the function.
    for (const char* candidate : {"000000", "111111", "222222", "333333"}) {
        if (!totp::accepts(key, candidate, at)) {
            return candidate;
        }
    }
    return "444444";
}

TEST_F(MfaSetupFlowTest, OnlyACodeOfSixAfterTrimmingIsChecked) {
    const std::int64_t at = 1111111109;
    // Stops the service's clock, so a code picked as refused for this moment stays refused however
    // long the rows take.
    standIn.now = [at] { return at; };
    struct Row {
        const char* what;
        // Each row shapes its input from the same kind of six-digit code, so the rows differ in
        // length and blanks only.
        std::function<QString(const QString&)> typed; // from a six-digit code
        bool sent;
    };
    // Length is counted after trimming. "six between blanks" comes down to 6 and is sent; "a blank
    // inside" keeps its blank and has 3 + 1 + 3 = 7 characters; "twenty digits" is three times six
    // and two more.
    const Row rows[] = {
        {"nothing", [](const QString&) { return QString(); }, false},
        {"one digit", [](const QString& six) { return six.left(1); }, false},
        {"five digits", [](const QString& six) { return six.left(5); }, false},
        {"six digits", [](const QString& six) { return six; }, true},
        {"seven digits", [](const QString& six) { return six + QLatin1Char('7'); }, false},
        {"eight digits", [](const QString& six) { return six + QStringLiteral("78"); }, false},
        {"twenty digits", [](const QString& six) { return six + six + six + six.left(2); }, false},
        {"six between blanks",
         [](const QString& six) { return QStringLiteral("  ") + six + QStringLiteral(" \t"); }, true},
        {"five between blanks",
         [](const QString& six) { return QLatin1Char(' ') + six.left(5) + QLatin1Char(' '); }, false},
        {"a blank inside", [](const QString& six) { return six.left(3) + QLatin1Char(' ') + six.mid(3); },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Empties the record so that the counts below belong to this row alone.
        service.clearRequests();
        // A new notifier for each row, as a codeError left by one row would spoil the check of the
        // next.
        auto setup = std::make_shared<MFASetupNotifier>(container->read(authServiceProvider),
                                                        QStringLiteral("Enter all 6 digits."));
        ASSERT_EQ(testing::run(setup->start()).kind, MFASetupStart::Kind::started);
        setup->next();
        const QString six = QString::fromStdString(refusedCode(setup->state().setupKey.toStdString(), at));
        // Calls the notifier directly: the field's validator would cut or drop much of this input
        // before it got here.
        const MFAVerifyOutcome outcome = testing::run(setup->verify(row.typed(six)));
        const auto checks = service.requests("POST", "/api/v1/auth/mfa/totp/verify-setup");
        if (row.sent) {
            EXPECT_EQ(outcome.kind, MFAVerifyOutcome::Kind::refused);
            ASSERT_EQ(checks.size(), 1u);
            // The body holds the six digits without the blanks around them, so the trimmed code is
            // sent, not the typed text.
            EXPECT_EQ(checks[0].json(), (Json{{"totp_code", six.toStdString()}}));
            EXPECT_FALSE(setup->state().codeError);
        } else {
            EXPECT_EQ(outcome.kind, MFAVerifyOutcome::Kind::notSixDigits);
            EXPECT_TRUE(checks.empty());
            EXPECT_EQ(setup->state().codeError, QStringLiteral("Enter all 6 digits."));
        }
        // Neither outcome moves the step, so the user can correct the code and try again.
        EXPECT_EQ(setup->state().step, MFASetupStep::verify);
    }

    // What the field lets through, typed or pasted, is what the check gets.
    MFASetupScreen* screen = openSetup();
    ASSERT_NE(screen, nullptr);
    click(screen->button(QStringLiteral("mfaSetup.next")));
    ASSERT_TRUE(waitUntil([&] { return screen->codeField() != nullptr; }));
    const QString six = QString::fromStdString(refusedCode(screen->state().setupKey.toStdString(), at));
    struct Entry {
        QString text;
        bool paste;
        QString kept;
    };
    // Two blocks split by a blank and a hyphen: 123456 becomes "12 34-56".
    const QString spaced = six.left(2) + QLatin1Char(' ') + six.mid(2, 2) + QLatin1Char('-') + six.mid(4);
    // With 123456 the first row types "12a345x 6" and keeps 123456. A seventh digit is dropped,
    // typed or pasted. The fourth row types Arabic-Indic digits, which Unicode counts as digits
    // but the field does not take, so nothing is kept.
    const Entry entries[] = {
        {six.left(2) + QStringLiteral("a") + six.mid(2, 3) + QStringLiteral("x ") + six.mid(5), false, six},
        {six + QStringLiteral("9"), false, six},
        {spaced + QStringLiteral(" 99"), true, six},
        {QStringLiteral("\u0661\u0662\u0663\u0664\u0665\u0666"), false, QString()},
        {QStringLiteral("abcdef"), true, QString()},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.text.toStdString());
        service.clearRequests();
        QLineEdit* edit = screen->codeField()->lineEdit();
        edit->clear();
        edit->setFocus();
        if (e.paste) {
            // insert() stands for a paste: the text arrives as one piece, and the validator has to
            // pick the digits out of it instead of refusing the whole.
            edit->insert(e.text);
        } else {
            // Key by key, as a keyboard of any layout types them.
            for (const QChar c : e.text) {
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
        EXPECT_EQ(screen->codeField()->text(), e.kept);
        QTest::keyClick(edit, Qt::Key_Return);
        // An emptied field still submits on Return; the notifier answers with the message and
        // sends nothing.
        if (e.kept.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return screen->state().codeError.has_value(); }));
            EXPECT_EQ(service.count("POST", "/api/v1/auth/mfa/totp/verify-setup"), 0);
        } else {
            // Waits for the end of the check too, because the field is disabled while it runs and
            // would not take the next row's keys.
            ASSERT_TRUE(waitUntil([&] {
                return service.count("POST", "/api/v1/auth/mfa/totp/verify-setup") == 1 &&
                       !screen->state().verifying;
            }));
            EXPECT_EQ(service.requests("POST", "/api/v1/auth/mfa/totp/verify-setup")[0].json(),
                      (Json{{"totp_code", e.kept.toStdString()}}));
        }
    }
}

TEST_F(MfaSetupFlowTest, BackStepsThroughTheFlow) {
    MFASetupScreen* setup = openSetup();
    ASSERT_NE(setup, nullptr);
    click(setup->button(QStringLiteral("mfaSetup.next")));
    ASSERT_TRUE(waitUntil([&] { return setup->codeField() != nullptr; }));
    // Two digits, an unfinished code, so that the text coming back later is clearly the one typed
    // here.
    type(setup, QStringLiteral("12"));
    // From the code check, back returns to the QR step; the typed digits stay.
    back(setup);
    // The pop is refused at once but the step back is queued, so it has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return setup->state().step == MFASetupStep::qrCode; }));
    EXPECT_EQ(shown<MFASetupScreen>(), setup);
    click(setup->button(QStringLiteral("mfaSetup.next")));
    ASSERT_TRUE(waitUntil([&] { return setup->codeField() != nullptr; }));
    // The first field went with its body; the digits come from the controller the screen keeps.
    EXPECT_EQ(setup->codeField()->text(), QStringLiteral("12"));
    back(setup);
    ASSERT_TRUE(waitUntil([&] { return setup->state().step == MFASetupStep::qrCode; }));
    // From the QR step, back closes the page; the second factor is still off.
    back(setup);
    auto* settings = waitFor<MFASettingsScreen>();
    ASSERT_NE(settings, nullptr);
    // Waits for a finished load, as enabled could otherwise be false merely because no answer had
    // come yet.
    ASSERT_TRUE(waitUntil([&] { return settings->state().loaded && !settings->state().loading; }));
    EXPECT_FALSE(settings->state().enabled);
    EXPECT_EQ(service.count("POST", "/api/v1/auth/mfa/totp/verify-setup"), 0);
}

// Next pressed by key: the code step opens with the keyboard in its field,
// not on "Turn on", which stands where Next stood; the digits typed go in.
TEST_F(MfaSetupFlowTest, NextPressedByKeyLeavesTheKeyboardInTheCodeField) {
    MFASetupScreen* setup = openSetup();
    ASSERT_NE(setup, nullptr);
    QWidget* next = setup->button(QStringLiteral("mfaSetup.next"));
    ASSERT_NE(next, nullptr);
    // Focus first, then a key press: a mouse click would not show where the keyboard goes when the
    // focused button is removed with its body.
    next->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return next->hasFocus(); }));
    QTest::keyClick(next, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return setup->codeField() != nullptr; }));
    // The page's hand-offs are queued: let them all run.
    QTest::qWait(100);
    QLineEdit* edit = setup->codeField()->lineEdit();
    EXPECT_EQ(QApplication::focusWidget(), edit)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nowhere");
    // Typed into whatever widget has the focus, not into the field by name, so digits that went
    // astray would be missing from the field.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("123"));
    EXPECT_EQ(setup->codeField()->text(), QStringLiteral("123"));
}

TEST_F(MfaSetupFlowTest, LeavingTheCodesStillReturnsTheirNumber) {
    MFASetupScreen* setup = openSetup();
    ASSERT_NE(setup, nullptr);
    const std::string key = setupKeyShown(setup).toStdString();
    click(setup->button(QStringLiteral("mfaSetup.next")));
    ASSERT_TRUE(waitUntil([&] { return setup->codeField() != nullptr; }));
    // Uses the real time. If a step turns between typing and checking, the code is then that of
    // the step before, which is still accepted.
    type(setup, QString::fromStdString(totp::codeAt(key, std::time(nullptr))));
    click(setup->button(QStringLiteral("mfaSetup.verify")));
    ASSERT_TRUE(waitUntil([&] { return setup->state().step == MFASetupStep::backupCodes; }));
    back(setup);
    ASSERT_NE(inModal<QWidget>("appDialogTitle"), nullptr);
    // Confirming has to end the same way as pressing the button for saved codes, with the settings
    // page told that the factor is on.
    ASSERT_TRUE(answerDialog(true));
    auto* settings = waitFor<MFASettingsScreen>();
    ASSERT_NE(settings, nullptr);
    // Waits for the reload as well, so the ten below holds after the service's answer and not only
    // for the count passed back.
    ASSERT_TRUE(waitUntil([&] { return settings->state().enabled && !settings->state().loading; }));
    EXPECT_EQ(settings->state().backupCodesLeft, 10);
}

TEST_F(MfaSetupFlowTest, AnEnrolmentAlreadyOnSaysSoAndLeaves) {
    standIn.mfaEnabled = true;
    open(QStringLiteral("/settings/mfa"));
    // Pushed by path, as openSetup() would wait for the settings page's setup button.
    router.push(QStringLiteral("/settings/mfa/setup"));
    ASSERT_TRUE(waitForNotice(QStringLiteral("Two-factor authentication is already on.")));
    // The page leaves by itself after the notice, without asking: its step is still the QR code,
    // which may be left freely.
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings/mfa"); }));

    // Any other failure offers a retry in place.
    service.on("POST", "/api/v1/auth/mfa/totp/setup", fake::ScriptedResponse::json(500, {{"error", "down"}}));
    router.push(QStringLiteral("/settings/mfa/setup"));
    auto* setup = waitFor<MFASetupScreen>();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(waitUntil([&] { return setup->state().startError != nullptr; }));
    auto* retry = setup->body()->findChild<RecoveryErrorView*>();
    ASSERT_NE(retry, nullptr);
    // Switches the factor off and installs the normal answers again in place of the scripted 500,
    // so that the retry can succeed.
    standIn.mfaEnabled = false;
    standIn.install(service);
    click(retry->retryButton());
    // A URI in the same screen's state shows that the retry ran the start again in place, without
    // opening a new page.
    ASSERT_TRUE(waitUntil([&] { return !setup->state().provisioningUri.isEmpty(); }));
}

} // namespace
} // namespace velquin
