// A phone call placed from the keypad through the window's call glue on the
// real media stack: the far end of the two-peer harness answers, the call view
// shows it connected with its clock running, a keypad key reaches the service
// as a tone and End call hangs up. Runs with the two-peer tests in their
// network namespace (see cmake/areas/calling.cmake).

#include "main/call_window.h"
#include "main/call_window_test_support.h"

#include "core/calling/gst_call_harness_test_support.h"
#include "core/router/app_router.h"
#include "core/theme/app_theme.h"
#include "features/billing/call_layer.h"
#include "features/phone/active_call_view.h"
#include "features/phone/dial_key.h"
#include "features/phone/in_call_controls.h"
#include "features/phone/in_call_keypad.h"
#include "features/phone/keypad_view.h"
#include "features/phone/phone_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/json_member.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::ScriptedResponse;
using namespace velquin::testing;

const std::string kCalls = kWebRTCCalls;

// The seconds a connected call view shows ("m:ss"), none for any other status.
std::optional<int> shownSeconds(const QString& status) {
    // The pattern is anchored at both ends and wants exactly two digits after the colon, so a
    // status that merely contains a time does not count as a clock. The minutes may have any
    // number of digits, for a call of an hour or more shown as minutes.
    const auto clock = QRegularExpression(QStringLiteral("^(\\d+):(\\d\\d)$")).match(status);
    if (!clock.hasMatch()) {
        return std::nullopt;
    }
    // "1:05" gives 1 * 60 + 5 = 65, so two readings compare as plain numbers across the change of
    // a minute.
    return clock.captured(1).toInt() * 60 + clock.captured(2).toInt();
}

// The harness base supplies the container, the service, the dispatcher and the far end; the
// fixture adds the window on top of them. The window therefore goes up after the engine and comes
// down before the harness does.
class CallWindowMediaTest : public ::testing::Test, protected TwoPeerCall {
protected:
    // The numbers route is scripted before the window is shown, so that the first request for
    // caller IDs already finds the verified number the keypad needs.
    void SetUp() override {
        startCallingEngine();
        service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, testing::verifiedOfficeNumber()));
        const testing::CallTestWindow shown = testing::showCallTestWindow(*container);
        window = shown.window;
        area = shown.area;
        calls = shown.calls;
    }
    void TearDown() override {
        // The call is hung up while the window still exists, because the call layer follows the
        // engine's state and the hang-up's requests need the event loop to leave.
        run(voip->hangup());
        delete window;
        waitUntil([] { return false; }, 50); // aborted requests end
    }

    QWidget* window = nullptr;
    QWidget* area = nullptr;
    CallWindow* calls = nullptr;
};

TEST_F(CallWindowMediaTest, AKeypadCallConnectsTicksTakesAToneAndHangsUpFromTheKeyboard) {
    answerOutboundCalls(600);
    auto* phone = new PhoneScreen;
    phone->setContainer(container.get());
    (new QVBoxLayout(area))->addWidget(phone);
    phone->show();
    phone->showKeypad();
    // The keypad selects its caller ID only after the numbers have arrived. Typing and Enter wait
    // for that, since the posted call is checked for this caller ID below.
    KeypadView* keypad = phone->keypad();
    ASSERT_NE(keypad, nullptr);
    ASSERT_TRUE(waitUntil([&] { return keypad->selectedCallerId().has_value(); }, kCaseMs))
        << "the verified number from the service";

    QTest::keyClicks(keypad, QStringLiteral("+15550100123"));
    EXPECT_EQ(keypad->rawNumber(), QStringLiteral("+15550100123"));
    QTest::keyClick(keypad, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kCalls) == 1; }, kCaseMs)) << "Enter calls";
    const Json posted = service.requests("POST", kCalls).at(0).json();
    EXPECT_EQ(jsonMember(posted, "destination"), "+15550100123");
    EXPECT_EQ(jsonMember(posted, "caller_id"), "+15550100999");
    ASSERT_TRUE(waitUntil([&] { return calls->layer()->callView() != nullptr; }, kCaseMs));
    QPointer<ActiveCallView> view = qobject_cast<ActiveCallView*>(calls->layer()->callView());
    ASSERT_FALSE(view.isNull());

    // The media connects first; a phone call counts as answered when the service says so.
    ASSERT_TRUE(waitUntil([&] { return farEnd()->connected(); }, kCaseMs));
    // Until this event the view is not expected to be connected, although the far end already is.
    // The event names call-1, the id that the hang-up and tone routes below carry too.
    dispatcher.dispatchEvent(QStringLiteral("call_connected"), std::nullopt, R"({"call_id":"call-1"})");
    ASSERT_TRUE(waitUntil([&] { return view->callState().status == VoIPCallStatus::connected; }, kCaseMs));
    ASSERT_TRUE(waitUntil([&] { return shownSeconds(view->statusText()).has_value(); }, kCaseMs))
        << "a connected call shows its clock: " << view->statusText().toStdString();
    // The wait above has proved that a clock is shown, so the reading can be taken without a
    // fallback.
    const int first = *shownSeconds(view->statusText());
    // A status without a clock reads as -1, which is below every possible first reading and so
    // cannot pass for progress.
    EXPECT_TRUE(waitUntil([&] { return shownSeconds(view->statusText()).value_or(-1) > first; }, kCaseMs))
        << "the clock runs: " << view->statusText().toStdString();
    EXPECT_TRUE(waitUntil([&] { return farEnd()->heard() > kHeard; }, kCaseMs)) << "the far end hears";
    EXPECT_TRUE(waitUntil([&] { return levels.speakerLevel > kSpeaking; }, kCaseMs)) << "and is heard";

    QTest::keyClick(view->keypadButton(), Qt::Key_Space);
    ASSERT_TRUE(view->keypadShown());
    DialKey* five = view->keypad()->key(QLatin1Char('5'));
    ASSERT_NE(five, nullptr);
    QTest::mouseClick(five, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kCalls + "/call-1/dtmf") == 1; }, kCaseMs));
    EXPECT_EQ(service.requests("POST", kCalls + "/call-1/dtmf").at(0).json()["digits"], "5");
    EXPECT_EQ(view->typedDigits(), QStringLiteral("5"));

    // Return goes to the button itself, so this step checks its key handling and not where the
    // focus happens to be.
    QTest::keyClick(view->endButton(), Qt::Key_Return);
    // The three signs of an ended call arrive at different times: the layer hides, the media call
    // goes and the request reaches the service. Waiting for all of them together keeps the checks
    // below from running half way through the hang-up.
    ASSERT_TRUE(waitUntil(
        [&] {
            return !calls->layer()->isVisible() && !media->currentCall() &&
                   service.count("POST", kCalls + "/call-1/hangup") > 0;
        },
        kCaseMs));
    EXPECT_TRUE(view.isNull()) << "the call view goes with the call";
    EXPECT_EQ(voip->state().status, VoIPCallStatus::disconnected);
    waitUntil([] { return false; }, 100); // a second request would be on its way
    EXPECT_EQ(service.count("POST", kCalls + "/call-1/hangup"), 1);
    EXPECT_EQ(service.count("POST", kCalls + "/call-1/dtmf"), 1);
    // The media stack takes a call down in steps; a count above zero here would mean that the
    // hang-up left some of them undone.
    EXPECT_EQ(media->pendingCleanupSteps(), 0);
}

} // namespace
} // namespace velquin
