/*
 * Drives the whole sign-in flow against a scripted service and a fake browser opener, and checks
 * the address rule on its own. A fixture test starts the flow, waits for the dialog, and supplies
 * a code either through a return link or through the keyboard. It then waits for the flow to
 * finish and looks at its value or error and at the completion requests the service received. The
 * opener reads fixture fields when it is called, so a test must set those before it starts the
 * flow.
 */
#include "core/server_kit/integration_authorization.h"

#include "core/auth/auth_exceptions.h"
#include "core/desktop/integration_return.h"
#include "core/server_kit/server_kit_parts.h"
#include "core/server_kit/server_kit_test_support.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_input_decoration.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velquin {
namespace {

using namespace server_kit_testing;

// 43 characters from the accepted alphabet, the exact length a state must have; the refusal rows
// below vary this length by one in each direction.
const QString kState = QString(43, QLatin1Char('s'));
const QString kUrl = QStringLiteral("https://accounts.example.com/o/auth?client=1");
const std::string kCompletePath = "/api/v1/me/integrations/oauth/complete";

// Holds what the fake opener saw and how it should answer, plus short ways to start the flow, find
// its dialog and build return links.
class IntegrationAuthorizationTest : public ServerKitTest {
protected:
    // The opener captures the fixture, not copies of its fields. It records the address first,
    // then runs onOpen, and only then reports browserWorks, so a hook acts while the flow is still
    // waiting to hear whether a browser opened.
    std::vector<ProviderOverride> extraOverrides() override {
        return {kitBrowserOpenerProvider.overrideWithValue(BrowserOpener([this](const QUrl& url) {
            opened.push_back(url);
            if (onOpen) {
                onOpen();
            }
            return browserWorks;
        }))};
    }
    // Starts the flow from the page now showing, with the container's own client. The shared
    // record carries done, error and value, and stays readable after the flow has ended.
    std::shared_ptr<Started<bool>> authorize(QString url = kUrl, QString state = kState) {
        return start(
            authorizeIntegration(view->currentPage(), container->read(apiClientProvider), url, state));
    }
    // Looks only inside the topmost modal, so it gives null both when no dialog is open and when
    // another dialog covers the waiting one.
    IntegrationReturnDialog* dialog() const {
        QWidget* modal = view->currentModal();
        return modal ? modal->findChild<IntegrationReturnDialog*>() : nullptr;
    }
    // The code and state travel in the fragment, after the '#'. The state defaults to the one
    // authorize() uses, so a link matches the running flow unless a test passes another.
    static QString link(const QString& code, const QString& state = kState) {
        return QStringLiteral("velquin://app/settings/integration-return.html#code=%1&state=%2")
            .arg(code, state);
    }
    // Needs a flow whose error is set, since rethrowing a null exception pointer is undefined. Any
    // exception other than UserFacingException gives a fixed marker, so a comparison with the
    // expected message fails instead of the exception escaping the test.
    static QString failureText(const std::shared_ptr<Started<bool>>& flow) {
        try {
            std::rethrow_exception(flow->error);
        } catch (const UserFacingException& e) {
            return e.message;
        } catch (...) {
            return QStringLiteral("<other failure>");
        }
    }
    std::vector<QUrl> opened;
    bool browserWorks = true;
    std::function<void()> onOpen;
};

TEST_F(IntegrationAuthorizationTest, BadAddressOrStateOpensNothing) {
    const QString refused = QStringLiteral("Couldn’t open sign-in. Try again.");
    // Each row breaks one rule and keeps the other argument valid: plain http to a foreign host,
    // https without a host, another scheme, then states of 42 and 44 characters. The last state
    // has the right length, 42 + 1 = 43, but ends in '=', which shows that the characters are
    // checked as well as the count.
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("http://accounts.example.com/o"), kState},
        {QStringLiteral("https:///nohost"), kState},
        {QStringLiteral("javascript:alert(1)"), kState},
        {kUrl, QString(42, QLatin1Char('s'))},
        {kUrl, QString(44, QLatin1Char('s'))},
        {kUrl, QString(42, QLatin1Char('s')) + u'='},
    };
    for (const auto& [url, state] : rows) {
        SCOPED_TRACE(url.toStdString() + " / " + state.toStdString());
        auto flow = authorize(url, state);
        ASSERT_TRUE(waitUntil([&] { return flow->done; }));
        EXPECT_EQ(failureText(flow), refused);
    }
    // Checked after all the rows, so a single opened address from any of them would fail here. The
    // refusal has to come before both the browser and the dialog.
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(view->currentModal(), nullptr);
}

// Plain http is opened only on the service's own origin on this machine.
TEST(IntegrationAddressTest, HttpsAnywhereOrTheLocalServicesOwnOrigin) {
    // Both bases carry the path /api/v1 while the sign-in addresses use other paths, so the
    // accepted local rows show that the path takes no part in the match.
    const QUrl local(QStringLiteral("http://127.0.0.1:8787/api/v1"));
    const QUrl hosted(QStringLiteral("https://api.velquin.example/api/v1"));
    struct Row {
        const char* address;
        QUrl base;
        bool usable;
    } rows[] = {
        {"https://accounts.example.com/o/auth", hosted, true},
        {"https://accounts.example.com/o/auth", local, true},
        {"http://127.0.0.1:8787/oauth/authorize?state=s", local, true},
        {"http://localhost:8787/oauth/authorize", QUrl(QStringLiteral("http://localhost:8787/api/v1")), true},
        {"http://accounts.example.com/o/auth", local, false},
        {"http://127.0.0.1:9999/oauth/authorize", local, false},
        {"http://127.0.0.1:8787/oauth/authorize", hosted, false},
        {"http://192.0.2.10:8787/oauth/authorize", QUrl(QStringLiteral("http://192.0.2.10:8787/api/v1")),
         false},
        {"https:///nohost", hosted, false},
        {"javascript:alert(1)", local, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.address) + " from " + row.base.toString().toStdString());
        EXPECT_EQ(integrationAddressUsable(QUrl(QString::fromUtf8(row.address), QUrl::StrictMode), row.base),
                  row.usable);
    }
}

// No browser took the link: the dialog gives the address to open by hand,
// copies it, and takes the code the browser shows there.
TEST_F(IntegrationAuthorizationTest, WithoutABrowserTheDialogShowsTheAddressAndTakesTheCode) {
    service.on("POST", kCompletePath, ScriptedResponse::json(200, nlohmann::json::object()));
    // The opener still records the address before it reports failure, which is why one opened
    // entry is expected below.
    browserWorks = false;
    auto flow = authorize();
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(kUrl));
    IntegrationReturnDialog* waiting = dialog();
    ASSERT_NE(waiting->addressField(), nullptr);
    EXPECT_TRUE(waiting->addressField()->isVisible());
    EXPECT_EQ(waiting->addressField()->text(), kUrl);
    auto* body = waiting->findChild<ElidedLabel*>(QStringLiteral("integration.body"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->text(),
              QStringLiteral("Your browser didn’t open. Open this address in a browser and sign in, "
                             "then paste the code shown there."));
    // Emptied first, so that the text found afterwards can only have come from the copy button.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(static_cast<QPushButton*>(waiting->copyButton()), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kUrl);
    // The code goes where the keyboard already is.
    ASSERT_TRUE(waitUntil([&] { return waiting->codeField()->lineEdit()->hasFocus(); }));
    // The keys go to whichever widget has focus, not to the field by name, so this also proves
    // that the extra address field did not take the keyboard. Return alone submits; the confirm
    // button is not clicked.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abcdefgh234567ab"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return flow->done; }));
    ASSERT_FALSE(flow->error);
    EXPECT_TRUE(flow->value.value_or(false));
    EXPECT_EQ(service.requests("POST", kCompletePath).at(0).json()["code"], "ABCDEFGH234567AB");
}

TEST_F(IntegrationAuthorizationTest, ReturnLinkClosesTheDialogAndCompletes) {
    service.on("POST", kCompletePath, ScriptedResponse::json(200, nlohmann::json::object()));
    auto flow = authorize();
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    // A link with another state or a malformed code changes nothing.
    EXPECT_TRUE(IntegrationReturn::receive(link(QStringLiteral("ABCDEFGHIJKLMNOP"), QString(43, u't'))));
    // This code has 16 characters, but its last two, 0 and 1, lie outside A to Z and 2 to 7. The
    // result is true here too, so it does not tell whether a waiting flow took the code.
    EXPECT_TRUE(IntegrationReturn::receive(link(QStringLiteral("ABCDEFGHIJKLMN01"))));
    // The pending work gets its turn before the check; otherwise the dialog might still be there
    // only because nothing had run yet.
    settle();
    EXPECT_NE(dialog(), nullptr);
    EXPECT_TRUE(IntegrationReturn::receive(link(QStringLiteral("ABCDEFGHIJKLMNOP"))));
    ASSERT_TRUE(waitUntil([&] { return flow->done; }));
    ASSERT_FALSE(flow->error);
    EXPECT_TRUE(*flow->value);
    const auto sent = service.requests("POST", kCompletePath);
    // Three links arrived and one request went out, so neither ignored link reached the service.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json(),
              (nlohmann::json{{"state", kState.toStdString()}, {"code", "ABCDEFGHIJKLMNOP"}}));
    EXPECT_EQ(view->currentModal(), nullptr);
}

TEST_F(IntegrationAuthorizationTest, CodeThatCameWhileTheBrowserOpenedStillCloses) {
    service.on("POST", kCompletePath, ScriptedResponse::json(200, nlohmann::json::object()));
    // The link arrives inside the opener call, before it has returned. The flow must therefore be
    // ready to receive a code before it opens the browser, or this one would be lost and the wait
    // below would time out.
    onOpen = [] { IntegrationReturn::receive(link(QStringLiteral("ZZZZZZZZZZZZZZZZ"))); };
    auto flow = authorize();
    ASSERT_TRUE(waitUntil([&] { return flow->done; }));
    EXPECT_TRUE(flow->value.value_or(false));
    EXPECT_EQ(service.count("POST", kCompletePath), 1);
}

TEST_F(IntegrationAuthorizationTest, TypedCodeIsTrimmedUpperCasedAndChecked) {
    service.on("POST", kCompletePath, ScriptedResponse::json(200, nlohmann::json::object()));
    auto flow = authorize();
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    QLineEdit* edit = dialog()->codeField()->lineEdit();
    // The dialog opens with the keyboard in its only field, and no address to copy.
    ASSERT_TRUE(waitUntil([&] { return edit->hasFocus(); }));
    EXPECT_EQ(dialog()->addressField(), nullptr);
    // At most 16 characters go in; what counts is trimmed and upper-cased.
    const std::pair<const char*, bool> rows[] = {
        {"abcdefgh234567ab", true},  {"abcdefgh234567a0", false}, {"abcdefgh234567a1", false},
        {"abcdefgh234567a8", false}, {"abcdefg 234567ab", false}, {" bcdefgh234567ab", false},
        {"abcdefgh234567a", false},
    };
    // The rows with 0, 1 and 8 have full length but a digit outside 2 to 7. A space in the middle
    // survives trimming and is refused as a character. A leading space uses one of the 16 places,
    // so " bcdefgh234567ab" trims to 15 characters and is too short.
    for (const auto& [typed, enabled] : rows) {
        SCOPED_TRACE(typed);
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(typed));
        EXPECT_EQ(dialog()->confirmButton()->isEnabled(), enabled) << dialog()->typedCode().toStdString();
    }
    edit->clear();
    // Two spaces, three letters and one space leave "XYZ": typedCode() gives the cleaned text, not
    // what the field holds.
    QTest::keyClicks(edit, QStringLiteral("  xyz "));
    EXPECT_EQ(dialog()->typedCode(), QStringLiteral("XYZ"));
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("abcdefgh234567ab"));
    EXPECT_EQ(dialog()->typedCode(), QStringLiteral("ABCDEFGH234567AB"));
    static_cast<QPushButton*>(dialog()->confirmButton())->click();
    ASSERT_TRUE(waitUntil([&] { return flow->done; }));
    EXPECT_TRUE(flow->value.value_or(false));
    EXPECT_EQ(service.requests("POST", kCompletePath).at(0).json()["code"], "ABCDEFGH234567AB");
}

// A code Done cannot take says why under the field: the code's shape while
// it may still become one, as the error once it cannot or Enter is pressed.
TEST_F(IntegrationAuthorizationTest, ACodeThatCannotBeTakenSaysWhy) {
    auto flow = authorize();
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    const QString shape = QStringLiteral("The code has 16 characters: letters A to Z and digits 2 to 7.");
    AppTextField* field = dialog()->codeField();
    QLineEdit* edit = field->lineEdit();
    ASSERT_TRUE(waitUntil([&] { return edit->hasFocus(); }));
    // Reads the line as the user sees it: a missing or hidden label counts as empty text.
    const auto under = [&] {
        QLabel* label = field->decorator()->supportingLabel();
        return label && label->isVisible() ? label->text() : QString();
    };
    // The same sentence can stand as a plain hint or as an error, so the text alone cannot tell
    // them apart; this reads the error slot.
    const auto error = [&] { return field->decorator()->decoration().error; };
    EXPECT_EQ(under(), shape) << "the reason stands before anything is typed";

    // Nine letters, all in the alphabet, are a possible start of a code, so the hint stays a hint
    // until Return asks for a decision.
    QTest::keyClicks(edit, QStringLiteral("WRONGCODE"));
    EXPECT_FALSE(dialog()->confirmButton()->isEnabled());
    EXPECT_EQ(under(), shape);
    EXPECT_EQ(error(), std::nullopt) << "it may still grow into a code";
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(error(), shape) << "Enter on a short code says what is wrong";
    ASSERT_NE(dialog(), nullptr) << "and the dialog stays";

    edit->clear();
    // Both '-' and '0' are outside the alphabet, so no further typing can turn this into a code
    // and the error appears without Return.
    QTest::keyClicks(edit, QStringLiteral("wrong-c0de"));
    EXPECT_EQ(error(), shape) << "a character no code holds";
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("abcdefgh234567ab"));
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_TRUE(dialog()->confirmButton()->isEnabled());
    EXPECT_EQ(service.count("POST", kCompletePath), 0);
    // Ends the flow, so it is not left waiting when the fixture is torn down.
    static_cast<QPushButton*>(dialog()->cancelButton())->click();
    ASSERT_TRUE(waitUntil([&] { return flow->done; }));
}

TEST_F(IntegrationAuthorizationTest, CoveredDialogIgnoresTheLinkAndTheUserCanStillType) {
    service.on("POST", kCompletePath, ScriptedResponse::json(200, nlohmann::json::object()));
    auto flow = authorize();
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    IntegrationReturnDialog* waiting = dialog();
    // Another dialog opened from inside stands above it.
    auto* cover = new QWidget();
    auto covered = start(showAppDialog(waiting->codeField(), cover));
    // The link must not be sent until the cover is really the top modal, or the waiting dialog
    // could still accept it.
    ASSERT_TRUE(waitUntil([&] { return view->currentModal() && view->currentModal()->isAncestorOf(cover); }));
    IntegrationReturn::receive(link(QStringLiteral("ABCDEFGHIJKLMNOP")));
    settle();
    EXPECT_FALSE(flow->done);
    closeAppModal(cover);
    ASSERT_TRUE(waitUntil([&] { return dialog() == waiting; }));
    // A different code from the one in the link, so the request at the end shows which of the two
    // was used.
    QTest::keyClicks(waiting->codeField()->lineEdit(), QStringLiteral("QQQQQQQQQQQQQQQQ"));
    static_cast<QPushButton*>(waiting->confirmButton())->click();
    ASSERT_TRUE(waitUntil([&] { return flow->done; }));
    EXPECT_EQ(service.requests("POST", kCompletePath).at(0).json()["code"], "QQQQQQQQQQQQQQQQ");
}

// A development service on this machine serves its own sign-in page over
// plain http: that page opens and its return completes the sign-in.
TEST_F(IntegrationAuthorizationTest, TheLocalServicesOwnSignInPageOpensAndCompletes) {
    service.on("POST", kCompletePath, ScriptedResponse::json(200, nlohmann::json::object()));
    // Built from the running test service's origin, so the address shares its host and port with
    // the client's base.
    const QString own =
        QString::fromStdString(service.origin()) + QStringLiteral("/oauth/authorize?state=") + kState;
    auto flow = authorize(own);
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; })) << failureText(flow).toStdString();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(own));
    IntegrationReturn::receive(link(QStringLiteral("ABCDEFGHIJKLMNOP")));
    ASSERT_TRUE(waitUntil([&] { return flow->done; }));
    EXPECT_TRUE(flow->value.value_or(false));
    EXPECT_EQ(service.count("POST", kCompletePath), 1);
}

TEST_F(IntegrationAuthorizationTest, DismissingSendsNothing) {
    auto flow = authorize();
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    static_cast<QPushButton*>(dialog()->cancelButton())->click();
    ASSERT_TRUE(waitUntil([&] { return flow->done; }));
    // A flow without a value would read as true and fail here, so the test demands an explicit
    // false. The success tests use value_or(false) for the same reason.
    EXPECT_FALSE(flow->value.value_or(true));
    EXPECT_EQ(service.count("POST", kCompletePath), 0);
}

TEST_F(IntegrationAuthorizationTest, CompletionFailurePassesThrough) {
    service.on("POST", kCompletePath, ScriptedResponse::json(500, {{"error", "no"}}));
    auto flow = authorize();
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    IntegrationReturn::receive(link(QStringLiteral("ABCDEFGHIJKLMNOP")));
    ASSERT_TRUE(waitUntil([&] { return flow->done; }));
    // Asserted before the rethrow, which needs a non-null exception. The type check then shows
    // that the failure arrives as the HTTP error and is not turned into a user-facing one.
    ASSERT_TRUE(flow->error);
    EXPECT_THROW(std::rethrow_exception(flow->error), http::HttpFailure);
}

} // namespace
} // namespace velquin
