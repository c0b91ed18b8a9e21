/*
 * Drives the call window on a scripted service and a fake media engine, and checks what it shows,
 * says and does with the keyboard over the life of a call. A test starts a call through the
 * engine, the keypad or an incoming offer, then plays the far end: it moves the fake peer to
 * connected and, for a phone call, fires the service's call-connected callback as well. The call
 * layer, the call view, the second call's banner and the notices are then read back through their
 * widgets, and the requests through the recorded service calls. The test clock runs ahead by
 * itself unless a test stops it, which those that judge notices or let a call ring do before the
 * call starts. Plain tests without the fixture cover the budget rule, the failure notice and the
 * phone route.
 */
#include "main/call_window.h"
#include "main/call_window_test_support.h"

#include "core/api/api_client_endpoint_test_support.h"
#include "core/auth/user_scoped_providers.h"
#include "core/calling/calling_providers.h"
#include "core/calling/fake_media_engine_test_support.h"
#include "core/calling/voip_call_flow.h"
#include "core/calling/voip_service.h"
#include "core/i18n/locale_provider.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/services/sse_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_theme.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/modal_host.h"
#include "core/widgets/text_action.h"
#include "features/billing/call_layer.h"
#include "features/phone/active_call_view.h"
#include "features/phone/ai_conversation_view.h"
#include "features/phone/dial_key.h"
#include "features/phone/in_call_controls.h"
#include "features/phone/in_call_keypad.h"
#include "features/phone/keypad_view.h"
#include "features/phone/phone_screen.h"
#include "features/phone/secondary_incoming_call_overlay.h"
#include "features/phone/voice_orb.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/themed_window.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace velquin {
namespace {

using namespace endpoint_testing;
using velquin::testing::waitUntil;

// The scripted answer to this route names the placed call call-1. Requests about one call add its
// id and a verb to the path, as in /call-1/hangup, and the tests count them by that full path.
const std::string kCalls = "/api/v1/me/webrtc/calls";

class CallWindowTest : public EndpointTest {
protected:
    // The order matters: the fake engine goes in as the container is created, and the routes the
    // calling engine uses are scripted before the window is shown, because showing it builds that
    // engine. The device's answer is read from deviceStatus here, so a derived fixture has to set
    // it before SetUp runs.
    void SetUp() override {
        EndpointTest::SetUp();
        createContainer({mediaEngineProvider.overrideWithValue(engine)});
        setAppContainer(container.get());
        service.on("PUT", "/api/v1/me/device", ScriptedResponse::json(deviceStatus, Json::object()));
        service.on("GET", "/api/v1/me/webrtc/ice-servers",
                   ScriptedResponse::json(200, {{"ice_servers", Json::array()}}));
        // The manual clock runs ahead by the level poll's 50 ms at every turn
        // of the loop, about four minutes a second: a ten-minute reservation
        // ran out within the second call's test, a reservation of weeks
        // outlasts any test here.
        service.on("POST", kCalls,
                   ScriptedResponse::json(200, Json{{"call_id", "call-1"},
                                                    {"reservation_id", "r1"},
                                                    {"reserved_credits", 10},
                                                    {"max_duration_seconds", 60 * 24 * 3600},
                                                    {"deadline", "2026-03-15T12:00:00Z"},
                                                    {"sdp", "v=0\r\nremote\r\n"},
                                                    {"sdp_type", "answer"}}));
        // A request without a script succeeds with an empty object, so a test scripts only the
        // routes it judges. It also means that a mistyped path does not fail by itself; the
        // request counts are what show that a route was really used.
        service.onUnmatched(
            [](const fake::RecordedRequest&) { return ScriptedResponse::json(200, Json::object()); });

        const testing::CallTestWindow shown = testing::showCallTestWindow(*container);
        window = shown.window;
        titleBar = shown.titleBar;
        area = shown.area;
        calls = shown.calls;
        // An answered call's media connects once the answer is in.
        voip()->addListener([this](const VoIPState& s) {
            // The condition singles out an incoming call whose answer is in: still connecting, not
            // outgoing, and no longer pending. Calls placed by a test are left out, since those
            // tests move the peer themselves at the moment they choose.
            if (answeredMediaConnects && s.status == VoIPCallStatus::connecting && !s.isOutgoingCall &&
                !voip()->pendingCallId()) {
                // The peer is moved in the next turn of the event loop, so the engine's state does
                // not change again while it is still telling its listeners about this one. The
                // peer is taken now, not when the timer fires, and the window as context drops the
                // timer if the window goes first.
                QTimer::singleShot(0, window, [peer = engine->lastPeer()] {
                    if (peer) {
                        peer->emitState(PeerConnectionState::connected);
                    }
                });
            }
        });
    }
    void TearDown() override {
        // Some tests end with a call still up, also when an assertion leaves them early. It is
        // hung up while the window and the service are still there to take part; the window goes
        // next, and the base fixture is torn down last.
        if (auto v = voipServiceProvider.notifier(*container); v->hasActiveCall()) {
            run(v->hangup());
        }
        delete window;
        // A condition that stays false turns waitUntil into a pause of the given length in which
        // the event loop keeps running. The tests below use the same form wherever something has
        // to be given time to happen, or to fail to happen.
        waitUntil([] { return false; }, 50); // aborted requests end
        EndpointTest::TearDown();
    }
    // The engine is looked up at every use and not kept, because a reset of the user's providers
    // replaces it; a stored pointer would go on naming the former user's engine.
    std::shared_ptr<VoIPService> voip() { return voipServiceProvider.notifier(*container); }
    // A phone call placed from the office number and connected; its view in view.
    void connectPhoneCall(ActiveCallView*& view) {
        (void)container->read(registeredNumbersProvider);
        // The read above starts the request, and the call waits for its data. A test that uses
        // this helper scripts the numbers route first, with the office number that serves as the
        // caller ID below.
        ASSERT_TRUE(waitUntil([&] { return container->read(registeredNumbersProvider).hasData(); }, 3000));
        run(voip()->makeCall(QStringLiteral("+15550100123"), {.callerId = QStringLiteral("+15550100999")}));
        ASSERT_TRUE(waitUntil([&] { return calls->layer()->callView() != nullptr; }, 3000));
        // The view is handed out before the call is connected, so a non-null pointer does not
        // prove success. A failed assertion here only leaves this helper, which is why callers
        // wrap it in ASSERT_NO_FATAL_FAILURE.
        view = qobject_cast<ActiveCallView*>(calls->layer()->callView());
        ASSERT_NE(view, nullptr);
        SSECallbacks& stream = container->read(sseServiceProvider)->callbacks();
        ASSERT_TRUE(waitUntil([&] { return static_cast<bool>(stream.onCallConnected); }, 3000));
        // The peer has its remote description only once the service's answer has been applied.
        // Reporting it connected earlier would be a sequence that a real peer cannot produce.
        ASSERT_TRUE(
            waitUntil([&] { return engine->lastPeer() && engine->lastPeer()->remote.has_value(); }, 3000));
        // A phone call needs both signals: the media being up, and the service's word that the far
        // end has answered. The status is waited for afterwards because the view follows the
        // engine through the event loop.
        engine->lastPeer()->emitState(PeerConnectionState::connected);
        stream.onCallConnected(Json{{"call_id", "call-1"}});
        ASSERT_TRUE(waitUntil([&] { return view->callState().status == VoIPCallStatus::connected; }, 3000));
    }
    // Saved for a look when VELQUIN_SCREENSHOT_DIR is set.
    void shot(const QString& name) {
        // Pending layout and paint events are worked off first, so the picture shows the state the
        // test has just reached.
        QApplication::processEvents();
        const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
        }
    }

    // The fake is made with the fixture, before SetUp hands it to the container. The tests keep
    // this handle to reach the last peer and to switch on failures of capture or offer.
    std::shared_ptr<velquin::testing::FakeMediaEngine> engine =
        std::make_shared<velquin::testing::FakeMediaEngine>();
    // The answer to the device's registration from the start.
    int deviceStatus = 200;
    // While this is set, the listener in SetUp brings up the media of an answered incoming call;
    // cleared, such a call stays connecting until the test moves its peer.
    bool answeredMediaConnects = true;
    QWidget* window = nullptr;
    QWidget* titleBar = nullptr;
    QWidget* area = nullptr;
    CallWindow* calls = nullptr;
};

TEST_F(CallWindowTest, TheEngineIsBuiltWithTheWindowAndGetsTheWindowHooks) {
    ASSERT_TRUE(container->exists(voipServiceProvider)) << "built before any call event";
    // This reference belongs to the first engine and is not used after the reset below, which puts
    // another engine in its place.
    const CallFlowHooks& hooks = voip()->callFlowHooks();
    EXPECT_TRUE(static_cast<bool>(hooks.showSecondaryBanner));
    EXPECT_TRUE(static_cast<bool>(hooks.dismissSecondaryBanner));
    EXPECT_TRUE(static_cast<bool>(hooks.reportStartRefusal));
    EXPECT_TRUE(static_cast<bool>(hooks.afterNextFrame));
    EXPECT_TRUE(static_cast<bool>(hooks.startTrace));
    EXPECT_TRUE(static_cast<bool>(hooks.lookupContact)) << "the application's hooks are kept";
    EXPECT_TRUE(static_cast<bool>(hooks.registeredNumbers));
    EXPECT_FALSE(calls->layer()->isVisible()) << "no call: the pages take every tap";
    EXPECT_EQ(callLayerOverlay(), calls->layer());

    // The next user's engine is hooked too.
    std::shared_ptr<VoIPService> first = voip();
    // The first engine is still held by the shared pointer above. That keeps its address taken, so
    // the comparison below proves that there is a new engine and not a new one at the old address.
    UserScopedProviders::resetAll(*container);
    QApplication::processEvents();
    std::shared_ptr<VoIPService> second = voip();
    ASSERT_NE(second, first);
    // The window learns of the new engine through the container and sets its hooks a little later,
    // so they are waited for and not read at once.
    ASSERT_TRUE(
        waitUntil([&] { return static_cast<bool>(second->callFlowHooks().showSecondaryBanner); }, 2000));
}

TEST_F(CallWindowTest, ACallShowsAFreshCallViewOverThePagesBelowTheTitleBarUntilItEnds) {
    run(voip()->makeCall(QStringLiteral("ai")));
    ASSERT_TRUE(waitUntil([&] { return calls->layer()->isVisible(); }, 2000));
    auto* view = qobject_cast<ActiveCallView*>(calls->layer()->callView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    // The layer is no child of the routed pages but covers them from their parent, so its geometry
    // has to be copied from theirs. The same check after the resize shows that the copy is kept up
    // to date.
    EXPECT_EQ(calls->layer()->geometry(), area->geometry());
    // Qt's bottom() is the last row inside a rectangle: a title bar from 0 that is 40 high has its
    // bottom at 39, and a layer starting at 40 passes.
    EXPECT_GE(calls->layer()->geometry().top(), titleBar->geometry().bottom())
        << "the title bar stays usable";
    EXPECT_NE(view->endButton(), nullptr);

    // The view follows the window.
    window->resize(900, 700);
    QApplication::processEvents();
    EXPECT_EQ(calls->layer()->geometry(), area->geometry());

    // A second call's banner stands in the call layer, above the call view.
    voip()->callFlowHooks().showSecondaryBanner(QStringLiteral("call-2"));
    // The hook is called directly, without a second offer, so this part judges only where the
    // window puts the banner. Standing in the layer, the banner is drawn over the call view and
    // moves with the layer.
    ASSERT_NE(SecondaryIncomingCallOverlay::current(), nullptr);
    EXPECT_EQ(SecondaryIncomingCallOverlay::current()->parentWidget(), calls->layer());
    EXPECT_EQ(SecondaryIncomingCallOverlay::currentCallId(),
              std::optional<QString>(QStringLiteral("call-2")));
    run(voip()->callFlowHooks().dismissSecondaryBanner(false));
    EXPECT_EQ(SecondaryIncomingCallOverlay::current(), nullptr);

    // The guarded pointer turns null when the view is destroyed. A hidden view kept for the next
    // call would leave it set and fail the check after the hang-up.
    QPointer<QWidget> first(view);
    run(voip()->hangup());
    ASSERT_TRUE(waitUntil([&] { return !calls->layer()->isVisible(); }, 2000));
    EXPECT_TRUE(first.isNull()) << "each call gets a view of its own";

    run(voip()->makeCall(QStringLiteral("ai")));
    ASSERT_TRUE(waitUntil([&] { return calls->layer()->callView() != nullptr; }, 2000));
    EXPECT_NE(calls->layer()->callView(), first.data());
}

// A call ringing in while the user works a page with the keyboard: Tab
// goes through the ring screen's controls (Decline, Accept) and stays in it,
// never back to the pages it covers.
TEST_F(CallWindowTest, TheRingScreenTakesTheKeyboardAndTabReachesAccept) {
    QApplication::setActiveWindow(window);
    QWidget* pageControl = nullptr;
    // The search takes a control that a user could really be on: a visible, enabled Tab stop
    // outside the call layer. The page may have none, in which case the call rings in with the
    // keyboard wherever it was.
    for (QWidget* w : area->findChildren<QWidget*>()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
            !calls->layer()->isAncestorOf(w)) {
            pageControl = w;
            break;
        }
    }
    if (pageControl)
        pageControl->setFocus(Qt::TabFocusReason);
    IncomingCallOffer offer;
    offer.callId = QStringLiteral("in-1");
    offer.callerNumber = QStringLiteral("+15550100123");
    offer.sdp = QStringLiteral("v=0\r\n");
    voip()->handleIncomingWebRTCOffer(offer);
    ASSERT_TRUE(waitUntil([&] { return calls->layer()->isVisible(); }, 2000));
    auto* view = qobject_cast<ActiveCallView*>(calls->layer()->callView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return view->acceptButton() && view->acceptButton()->isVisible(); }, 2000));
    QApplication::processEvents();
    // The walk below starts from Accept, so the focus has to have arrived there first. The raising
    // of the layer and the move of the focus both go through the event loop.
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == view->acceptButton(); }, 2000))
        << "Accept has the keyboard as the ring screen rises";
    QStringList walked;
    bool reached = false;
    // Accept already has the keyboard, so the first press leaves it and the loop ends when Tab has
    // come round to it again. Six presses bound the walk in case it does not.
    for (int i = 0; i < 6 && !reached; ++i) {
        // A key click needs a widget to go to; the view stands in when nothing holds the focus.
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : view;
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        // The name is read from this widget on the next line, so a lost focus has to end the test
        // here.
        ASSERT_NE(now, nullptr);
        walked << now->objectName();
        EXPECT_TRUE(now == view || view->isAncestorOf(now))
            << "Tab stays on the ring screen: " << walked.join(u',').toStdString();
        reached = now == view->acceptButton();
    }
    EXPECT_TRUE(reached) << walked.join(u',').toStdString();
    // Round the ring screen, never out of it.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        EXPECT_TRUE(now && (now == view || view->isAncestorOf(now)));
    }
    shot(QStringLiteral("ring-screen"));
}

// An incoming call whose offer or answer request fails, accepted from the
// ring screen or with the second call's "End and accept", says so over the
// window, as a call that cannot start does; an answered one says nothing.
TEST_F(CallWindowTest, AnAnswerThatFailsSaysSoOverTheWindow) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    // The notices live 4 s on the test clock: it moves only when told.
    clock.setAutoAdvance(false);
    // offer and answer are the HTTP statuses of the two requests that accepting makes: fetching
    // the caller's offer, then posting the answer. notice tells whether the start-failed text has
    // to appear, and endAndAccept takes the ring through the second call's banner in place of the
    // ring screen.
    const struct Case {
        const char* name;
        bool endAndAccept;
        int offer;
        int answer;
        bool notice;
    } cases[] = {
        {"Accept, the offer request fails", false, 500, 200, true},
        {"Accept, the answer request fails", false, 200, 500, true},
        {"End and accept, the answer request fails", true, 200, 503, true},
        {"Accept, answered", false, 200, 200, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ids of their own: a ring another test ended stays dismissed.
        const std::string id = "answer-fails-" + std::to_string(++n);
        // Only a successful fetch carries a session description. Any other status comes with an
        // error body, so the acceptance stops before an answer is posted.
        service.on("GET", kCalls + "/" + id + "/offer",
                   c.offer == 200 ? ScriptedResponse::json(
                                        200, {{"call_id", id}, {"sdp_type", "offer"}, {"sdp", "v=0\r\n"}})
                                  : ScriptedResponse::json(c.offer, {{"error", "down"}}));
        service.on("POST", kCalls + "/" + id + "/answer", ScriptedResponse::json(c.answer, Json::object()));
        // The banner appears only over a call in progress, so this case first places a call and
        // connects it. Without it the offer would raise the ring screen, which has no End and
        // accept.
        if (c.endAndAccept) {
            run(voip()->makeCall(QStringLiteral("ai")));
            ASSERT_TRUE(waitUntil([&] { return engine->lastPeer() != nullptr; }, 3000));
            engine->lastPeer()->emitState(PeerConnectionState::connected);
            ASSERT_TRUE(waitUntil([&] { return voip()->state().status == VoIPCallStatus::connected; }, 3000));
        }
        voip()->handleIncomingWebRTCOffer(IncomingCallOffer{.callId = QString::fromStdString(id),
                                                            .callerNumber = QStringLiteral("+15550100124"),
                                                            .sdp = QStringLiteral("v=0\r\n")});
        if (c.endAndAccept) {
            ASSERT_TRUE(waitUntil([&] { return SecondaryIncomingCallOverlay::current() != nullptr; }, 3000));
            // The button is found by its object name, which does not change with the language,
            // unlike its text.
            auto* accept = SecondaryIncomingCallOverlay::current()->findChild<QPushButton*>(
                QStringLiteral("secondaryCall.endAndAccept"));
            ASSERT_NE(accept, nullptr);
            QTest::mouseClick(accept, Qt::LeftButton);
        } else {
            ASSERT_TRUE(waitUntil([&] { return calls->layer()->isVisible(); }, 2000));
            auto* view = qobject_cast<ActiveCallView*>(calls->layer()->callView());
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(
                waitUntil([&] { return view->acceptButton() && view->acceptButton()->isVisible(); }, 2000));
            QTest::mouseClick(view->acceptButton(), Qt::LeftButton);
        }
        if (c.notice) {
            // The notice is waited for first, and the end of the call only afterwards. Both follow
            // from the failed request, but they reach the screen separately.
            ASSERT_TRUE(waitUntil(
                [&] { return testing::shownNoticeMessages().contains(en.workflowCallStartFailed()); }, 3000))
                << testing::shownNoticeMessages().join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(voip()->state().status, VoIPCallStatus::disconnected);
            ASSERT_TRUE(waitUntil([&] { return !calls->layer()->isVisible(); }, 2000))
                << "no call is left on screen";
        } else {
            // The state becomes connected without any help from this test: the fixture's listener
            // moves the peer once the answer has been accepted.
            ASSERT_TRUE(waitUntil([&] { return voip()->state().status == VoIPCallStatus::connected; }, 3000));
            // A missing notice can only be judged after a late one has had time to come up, hence
            // the pause before the check.
            waitUntil([] { return false; }, 200);
            EXPECT_FALSE(testing::shownNoticeMessages().contains(en.workflowCallStartFailed()));
            run(voip()->hangup());
        }
        // With the clock stopped, a notice would stay for good. A step of its 4000 ms life and
        // another 1000 ms takes it past its end, and the wait after it makes sure that the next
        // case cannot find this one's text.
        clock.advance(AppNotificationOverlay::kLifeMs + 1000);
        ASSERT_TRUE(waitUntil([] { return testing::shownNoticeMessages().isEmpty(); }, 3000));
    }
}

// However a rung call ends (its answer failing, declined, or answered and
// hung up), the keyboard goes back to the page's control it left, or to the
// one of that name the page has built since.
TEST_F(CallWindowTest, TheKeyboardGoesBackToThePageWhenARungCallEnds) {
    // The ring would time out on a clock that runs ahead.
    clock.setAutoAdvance(false);
    auto* column = new QVBoxLayout(area);
    // Each button made here has the same object name, because that name is the only thing a
    // rebuilt button shares with the one it replaces.
    const auto placeButton = [&] {
        auto* button = new QPushButton(QStringLiteral("Call"));
        button->setObjectName(QStringLiteral("page.call"));
        column->addWidget(button);
        button->show();
        return button;
    };
    // A second button ahead of the right one makes the test strict: a keyboard that goes back to
    // just any control of the page, or to its first, is caught.
    column->addWidget(new QPushButton(QStringLiteral("First")));
    // The pointer is guarded because the rebuilt case deletes the button during the call; it is
    // then set to the new one, which the final check compares with.
    QPointer<QPushButton> button = placeButton();
    const struct Case {
        const char* name;
        int answer;
        bool decline;
        bool rebuilt;
    } cases[] = {
        {"answered and hung up, the page rebuilt meanwhile", 200, false, true},
        {"declined", 200, true, false},
        {"the answer fails", 500, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->activateWindow();
        // The window has to be active before the focus is set, since Qt reports a focus widget for
        // the application only while one of its windows is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // The control is focused before the call rings in, as this is the place the window has to
        // remember. It is set anew for every case, so the cases do not lean on one another.
        button->setFocus(Qt::TabFocusReason);
        const std::string id = "back-to-page-" + std::to_string(++n);
        service.on("GET", kCalls + "/" + id + "/offer",
                   ScriptedResponse::json(200, {{"call_id", id}, {"sdp_type", "offer"}, {"sdp", "v=0\r\n"}}));
        service.on("POST", kCalls + "/" + id + "/answer", ScriptedResponse::json(c.answer, Json::object()));
        voip()->handleIncomingWebRTCOffer(IncomingCallOffer{.callId = QString::fromStdString(id),
                                                            .callerNumber = QStringLiteral("+15550100124"),
                                                            .sdp = QStringLiteral("v=0\r\n")});
        ASSERT_TRUE(waitUntil([&] { return calls->layer()->isVisible(); }, 2000));
        auto* view = qobject_cast<ActiveCallView*>(calls->layer()->callView());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(
            waitUntil([&] { return view->acceptButton() && view->acceptButton()->isVisible(); }, 2000));
        QTest::mouseClick(c.decline ? view->declineButton() : view->acceptButton(), Qt::LeftButton);
        // Only an answered call gets as far as having an End button to press. A declined call, and
        // one whose answer fails, ends by itself, and both go straight to the wait below.
        if (!c.decline && c.answer == 200) {
            ASSERT_TRUE(waitUntil([&] { return voip()->state().status == VoIPCallStatus::connected; }, 3000));
            if (c.rebuilt) {
                // The old button goes while the call covers the page. The focus can then no longer
                // return to the widget it left and has to find the one that now carries the name.
                delete button.data();
                button = placeButton();
            }
            ASSERT_TRUE(waitUntil([&] { return view->endButton() && view->endButton()->isVisible(); }, 2000));
            QTest::mouseClick(view->endButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return !calls->layer()->isVisible(); }, 3000));
        // For the rebuilt case this compares with the new button, so a focus left nowhere fails
        // just as one on the wrong control does. The message names whichever control has it.
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == button; }, 2000))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : "nowhere");
        // The failed answer leaves a notice on the stopped clock; the step lets it expire before
        // the next case starts.
        clock.advance(AppNotificationOverlay::kLifeMs + 1000);
    }
}

TEST_F(CallWindowTest, AnAiCallThatConnectsShowsTheAiViewWithItsOrbAndControls) {
    run(voip()->makeCall(QStringLiteral("ai")));
    ASSERT_TRUE(waitUntil([&] { return calls->layer()->callView() != nullptr; }, 2000));
    auto* view = qobject_cast<ActiveCallView*>(calls->layer()->callView());
    ASSERT_NE(view, nullptr);
    // The AI view is built on connection and not hidden until then, so a null pointer is the
    // expected state here. Code that asks for it has to allow for that.
    EXPECT_EQ(view->aiConversationView(), nullptr) << "not before the call connects";
    ASSERT_TRUE(waitUntil([&] { return engine->lastPeer() != nullptr; }, 3000));
    engine->lastPeer()->emitState(PeerConnectionState::connected);
    SSECallbacks& stream = container->read(sseServiceProvider)->callbacks();
    ASSERT_TRUE(waitUntil([&] { return static_cast<bool>(stream.onCallConnected); }, 3000));
    stream.onCallConnected(Json{{"call_id", "call-1"}});
    // The view exists before it is necessarily on screen, so both are waited for; the orb's own
    // visibility below depends on its parents being shown.
    ASSERT_TRUE(waitUntil(
        [&] { return view->aiConversationView() && view->aiConversationView()->isVisible(); }, 3000));
    AiConversationView* ai = view->aiConversationView();
    ASSERT_NE(ai->orb(), nullptr);
    EXPECT_TRUE(ai->orb()->isVisible());
    EXPECT_FALSE(ai->nameText().isEmpty());
    ASSERT_FALSE(ai->controls().isEmpty());
    for (InCallControlButton* control : ai->controls()) {
        // A control without a focus policy would be out of reach for Tab, and one without an
        // accessible name would be silent to a screen reader, since neither shows in a picture.
        EXPECT_NE(control->focusPolicy(), Qt::NoFocus) << "every control takes the keyboard";
        EXPECT_FALSE(control->accessibleName().isEmpty());
    }
    shot(QStringLiteral("ai_connected"));
    run(voip()->hangup());
    ASSERT_TRUE(waitUntil([&] { return !calls->layer()->isVisible(); }, 3000));
}

// The AI view's control labels are painted whole in every language and
// width: a label wider than its cell wraps instead of running over both edges.
TEST_F(CallWindowTest, TheAiViewsControlLabelsStayInsideTheirCells) {
    run(voip()->makeCall(QStringLiteral("recording")));
    ASSERT_TRUE(waitUntil([&] { return engine->lastPeer() != nullptr; }, 3000));
    engine->lastPeer()->emitState(PeerConnectionState::connected);
    auto* view = qobject_cast<ActiveCallView*>(calls->layer()->callView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil(
        [&] { return view->aiConversationView() && view->aiConversationView()->isVisible(); }, 3000));
    AiConversationView* ai = view->aiConversationView();
    // The widths take a label through a wide, a usual and a narrow window. German stands for long
    // words, Arabic for the mirrored layout, and English is checked only where space is tightest.
    const struct Form {
        const char* locale;
        int width;
    } forms[] = {{"de", 1024}, {"de", 1920}, {"de", 480}, {"en", 480}, {"ar", 1024}, {"ar", 480}};
    for (const Form& form : forms) {
        SCOPED_TRACE(std::string(form.locale) + " " + std::to_string(form.width));
        const AppLocalizations t =
            lookupAppLocalizations(l10n::parseLocaleTag(QString::fromLatin1(form.locale)));
        // The language is changed under the running call, so the same controls have to take new
        // texts and lay themselves out again. The direction is set along with it, and the pause
        // lets the new layout settle before anything is measured.
        installLocalizationScope(window, t);
        window->setLayoutDirection(QLatin1String(form.locale) == QLatin1String("ar") ? Qt::RightToLeft
                                                                                     : Qt::LeftToRight);
        window->resize(form.width, 720);
        waitUntil([] { return false; }, 50);
        // This guards against measuring the wrong texts: unless some control carries the Mute
        // label of the language just installed, the controls still show the former one and the
        // pixel checks prove nothing.
        bool sawMute = false;
        // The ring of the control holding the keyboard runs round its whole
        // cell: the labels are measured without it.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        for (InCallControlButton* control : ai->controls()) {
            sawMute = sawMute || control->params().label == t.phoneAiConversationMute();
            const QImage ink = control->grab().toImage();
            const qreal dpr = ink.devicePixelRatio();
            // The label starts below the round button. The grabbed picture counts device pixels,
            // so the offset is scaled: a diameter of 60 at a ratio of 2 starts the check at row
            // (60 + 2) * 2 = 124.
            const int labelTop = static_cast<int>((control->params().diameter + 2) * dpr);
            // The bottom left pixel serves as the ground colour, being a corner that a centred
            // label does not reach.
            const QColor ground = ink.pixelColor(0, ink.height() - 1);
            // Only the two outermost columns are read. A label that fits leaves them empty from
            // its top to the foot of the cell, and one that runs over an edge has to cross one of
            // them.
            for (const int x : {0, ink.width() - 1}) {
                for (int y = labelTop; y < ink.height(); ++y) {
                    // Lightness runs from 0 to 255; a difference below 40 is let pass, so that
                    // faint smoothing near a glyph does not count as ink. An assertion failing
                    // here leaves the call up, and TearDown hangs it up.
                    ASSERT_LT(std::abs(ink.pixelColor(x, y).lightness() - ground.lightness()), 40)
                        << control->params().label.toStdString() << " touches the edge of its "
                        << control->width() << " px cell at " << x << "," << y;
                }
            }
        }
        EXPECT_TRUE(sawMute);
        if (form.width == 1024) {
            shot(QStringLiteral("ai_controls_") + QLatin1String(form.locale));
        }
    }
    run(voip()->hangup());
}

// The box of a button's painted label: the columns and rows where the
// picture differs from the button's own ground beside its label.
struct LabelInk {
    // -1 in all four means that no ink has been found, since real coordinates start at 0. The
    // values are device pixels of the grabbed picture.
    int first = -1;
    int last = -1;
    int top = -1;
    int bottom = -1;
    // Both ends belong to the box, hence the added one: ink from column 20 to column 59 is 40
    // wide. Without ink the width is 0, which callers use to spot an empty label.
    int width() const { return first < 0 ? 0 : last - first + 1; }
};

// edge is the border, in device pixels, that is left out on every side; a picture no larger than
// twice the edge gives an empty result, as the loops then do not run.
LabelInk labelInkOf(const QImage& image, QRgb ground, int edge) {
    LabelInk ink;
    // One channel differing by more than 60 is enough. Over a ground of 255, a value of 195 still
    // counts as ground and 194 as ink, so the palest smoothing is dropped. Alpha is compared as
    // well, which finds ink on a transparent ground.
    const auto differs = [ground](QRgb px) {
        return std::abs(qRed(px) - qRed(ground)) > 60 || std::abs(qGreen(px) - qGreen(ground)) > 60 ||
               std::abs(qBlue(px) - qBlue(ground)) > 60 || std::abs(qAlpha(px) - qAlpha(ground)) > 60;
    };
    // Inside the outline and the rounded corners.
    for (int y = edge; y < image.height() - edge; ++y) {
        for (int x = edge; x < image.width() - edge; ++x) {
            if (!differs(image.pixel(x, y)))
                continue;
            // The first hit has to be stored as it is, because -1 would win every minimum; the
            // maxima need no such care, as -1 loses every one of them.
            ink.first = ink.first < 0 ? x : std::min(ink.first, x);
            ink.last = std::max(ink.last, x);
            ink.top = ink.top < 0 ? y : std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

// The ink of the whole text on one line in font, for comparison.
int wholeTextInkWidth(const QString& text, const QFont& font, qreal dpr) {
    // The text is drawn in the same font and at the same pixel ratio as the button's label, and
    // measured with the same rule, so the two widths can be compared directly.
    const QFontMetrics fm(font);
    // The picture is 40 wider than the text's advance, 20 at each side, so a glyph that leans out
    // of its advance is not cut. With an advance of 80 and a ratio of 2 it is (80 + 40) * 2 = 240
    // pixels wide.
    QImage image(QSize(fm.horizontalAdvance(text) + 40, fm.height() + 8) * dpr, QImage::Format_ARGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    {
        // The painter lives in a block of its own so that it has finished with the picture before
        // the pixels are read.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        p.setFont(font);
        // drawText places a point on the baseline, not at the top of the text, so the ascent is
        // added to the margin of 4.
        p.drawText(QPoint(20, 4 + fm.ascent()), text);
    }
    image.setDevicePixelRatio(1);
    // Nothing but the text is on this picture, so the whole of it is searched with no edge left
    // out.
    return labelInkOf(image, qRgb(255, 255, 255), 0).width();
}

// The style's inner space at each side of a button's label.
constexpr int kInset = 16;

// The banner at rest with each button wholly inside the card's inner
// space, none over another, each painting its whole label on one line with
// inset clear at both sides.
void checkSecondCallBanner() {
    // This is a plain function, so a failed assertion returns from here only and the caller goes
    // on with its next form. The trace set by the caller tells which language and width it was.
    SecondaryBannerCard* banner = SecondaryIncomingCallOverlay::current();
    ASSERT_NE(banner, nullptr);
    // The caller waits for the banner to come to rest but does not judge the outcome; this is
    // where a banner that is still sliding, or stuck, fails.
    EXPECT_EQ(banner->geometry(), banner->restingGeometry());
    std::vector<QPushButton*> buttons;
    for (QPushButton* b : {banner->declineButton(), banner->quietButton(), banner->endAndAcceptButton()}) {
        ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
        // Wholly inside the card's inner space: a row the banner's height
        // left out would be cut at its foot.
        const QRect at(b->mapTo(banner, QPoint(0, 0)), b->size());
        // The space is narrowed at the left and right only. In height the whole banner counts,
        // because a further row of buttons is allowed as long as the banner has grown to hold it.
        EXPECT_TRUE(banner->rect().adjusted(kInset, 0, -kInset, 0).contains(at))
            << b->text().toStdString() << " at " << at.x() << "," << at.y() << " " << at.width() << "x"
            << at.height() << " in a banner of " << banner->width() << "x" << banner->height();
        // A button is compared with those already seen, which covers every pair once: the second
        // with the first, the third with both.
        for (QPushButton* other : buttons) {
            EXPECT_FALSE(at.intersects(QRect(other->mapTo(banner, QPoint(0, 0)), other->size())))
                << b->text().toStdString() << " over " << other->text().toStdString();
        }
        buttons.push_back(b);

        // The label is judged by what is painted and not by the text property, which stays whole
        // even when the style cuts or shortens it on screen.
        const QImage image = b->grab().toImage();
        const qreal dpr = image.devicePixelRatio();
        // The ground beside the label, halfway down inside the inner space.
        const QRgb ground = image.pixel(static_cast<int>(6 * dpr), image.height() / 2);
        // The 4 logical pixels left out at the edge keep the button's outline and corners from
        // being taken for ink; at a ratio of 2 they are 8 device pixels.
        const LabelInk ink = labelInkOf(image, ground, static_cast<int>(4 * dpr));
        // The checks after this one would read positions of -1 if no ink had been found, so an
        // unpainted label ends the function here.
        ASSERT_GT(ink.width(), 0) << b->text().toStdString() << " paints no label";
        // One logical pixel of slack is given: at a ratio of 2 the ink may start from column (16 -
        // 1) * 2 = 30. The same slack holds at the other side.
        EXPECT_GE(ink.first, static_cast<int>((kInset - 1) * dpr))
            << b->text().toStdString() << " starts " << ink.first / dpr << " px from its side";
        EXPECT_LE(ink.last, image.width() - static_cast<int>((kInset - 1) * dpr))
            << b->text().toStdString() << " ends " << (image.width() - ink.last) / dpr << " px from its side";
        // The label is compared with the full text drawn on its own. A shortened or cut label
        // comes out clearly narrower, while 2 logical pixels allow for rounding and smoothing.
        EXPECT_GE(ink.width(), wholeTextInkWidth(b->text(), b->font(), dpr) - static_cast<int>(2 * dpr))
            << b->text().toStdString() << " is not painted whole";
        // The ink of one line fits within the height of its font. Text broken over two lines spans
        // more than that, even if it passes the width checks.
        EXPECT_LE(ink.bottom - ink.top, static_cast<int>(QFontMetrics(b->font()).height() * dpr))
            << b->text().toStdString() << " takes more than one line";
    }
}

// The second call's buttons paint their whole labels on one line with the
// style's inner space at both sides in every language and form, wrapping to
// a further row (the banner growing with it) when the labels need it.
TEST_F(CallWindowTest, TheSecondCallsButtonsPaintTheirWholeLabelsWithTheirInnerSpace) {
    run(voip()->makeCall(QStringLiteral("ai")));
    ASSERT_TRUE(waitUntil([&] { return engine->lastPeer() != nullptr; }, 3000));
    engine->lastPeer()->emitState(PeerConnectionState::connected);
    // The first call is connected by now, so this offer becomes a banner over it. One banner
    // serves the whole loop below; it is not raised again for each form.
    voip()->handleIncomingWebRTCOffer(IncomingCallOffer{.callId = QStringLiteral("call-2"),
                                                        .callerNumber = QStringLiteral("+15550100124"),
                                                        .sdp = QStringLiteral("v=0\r\n")});
    ASSERT_TRUE(waitUntil([&] { return SecondaryIncomingCallOverlay::current() != nullptr; }, 3000));
    bool first = true;
    for (const AppLocale& locale : supportedAppLocales()) {
        for (const int width : {1024, 1920, 480}) {
            SCOPED_TRACE(locale.languageTag().toStdString() + " " + std::to_string(width));
            // The texts, the direction and the width change under the banner that is already up,
            // so each round also checks that it lays itself out anew.
            installLocalizationScope(window, lookupAppLocalizations(locale));
            window->setLayoutDirection(locale.language == QLatin1String("ar") ? Qt::RightToLeft
                                                                              : Qt::LeftToRight);
            window->resize(width, 720);
            // The slide once (longer on a loaded machine); after it a new
            // form is placed at once.
            waitUntil([] { return false; }, 30);
            // The result is dropped on purpose, as the check that follows compares the same two
            // rectangles and reports the failure with its trace. The banner is looked up at every
            // poll and may be missing.
            waitUntil(
                [] {
                    SecondaryBannerCard* b = SecondaryIncomingCallOverlay::current();
                    return b && b->geometry() == b->restingGeometry();
                },
                first ? 5000 : 300);
            first = false;
            checkSecondCallBanner();
            // The pictures are for looking at and do not take part in the test, so only some forms
            // are kept. English is matched by its full tag, which leaves out any regional form,
            // and the other two by language.
            if (width != 480 &&
                (locale.language == QLatin1String("ar") || locale.language == QLatin1String("de") ||
                 locale.languageTag() == QLatin1String("en"))) {
                shot(QStringLiteral("second_call_") + locale.languageTag() + QString::number(width));
            }
        }
    }
    run(voip()->hangup());
}

// Only the values that the refresh rule is tested on can be set; the call id is the same
// throughout, so a case cannot pass because of it.
CallBudget budgetOf(const QString& reservation, qint64 seconds, std::optional<QString> stop = std::nullopt) {
    CallBudget b;
    b.callId = QStringLiteral("call-1");
    b.reservationId = reservation;
    b.maxDurationSeconds = seconds;
    b.stopReason = std::move(stop);
    return b;
}

TEST(CallFailureNoticeTest, ANoticeNamesTheDeviceWhereTheCatalogueHasItsReason) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    using Device = AudioDeviceUnavailable::Device;
    // The microphone alone has a reason of its own in the catalogue, so its notice is the general
    // text, a space and that reason. The speaker case keeps the two questions apart: it gets just
    // the general text and still counts as a device failure.
    const struct {
        const char* name;
        std::exception_ptr error;
        QString notice;
        bool deviceFailure;
    } cases[] = {
        {"no microphone", std::make_exception_ptr(AudioDeviceUnavailable(Device::microphone, "x")),
         en.workflowCallStartFailed() + QLatin1Char(' ') + en.recorderMicrophoneUnavailable(), true},
        {"no speaker", std::make_exception_ptr(AudioDeviceUnavailable(Device::speaker, "x")),
         en.workflowCallStartFailed(), true},
        {"never connected", std::make_exception_ptr(CallConnectionFailed()), en.workflowCallStartFailed(),
         false},
        {"anything else", std::make_exception_ptr(std::runtime_error("x")), en.workflowCallStartFailed(),
         false},
    };
    for (const auto& c : cases) {
        // Both functions are given the same exception pointer, so neither may depend on having
        // been the first to look at it.
        EXPECT_EQ(callFailureNotice(en, c.error), c.notice) << c.name;
        EXPECT_EQ(isAudioDeviceFailure(c.error), c.deviceFailure) << c.name;
    }
}

TEST(CallBudgetRefreshTest, OnlyANewStoppedOrEndedReservationRefreshesThePlans) {
    // Two things decide: which reservation it is, and whether it has a stop reason. From r1 with
    // 600 s to r1 with 300 s neither changes, so nothing is refreshed; from r1 to r2 the
    // reservation does, although the seconds are equal.
    const struct {
        const char* name;
        std::optional<CallBudget> before, after;
        bool refresh;
    } cases[] = {
        {"none to none", std::nullopt, std::nullopt, false},
        {"a reservation starts", std::nullopt, budgetOf("r1", 600), true},
        {"it ends", budgetOf("r1", 600), std::nullopt, true},
        {"the same one shrinks", budgetOf("r1", 600), budgetOf("r1", 300), false},
        {"another reservation", budgetOf("r1", 600), budgetOf("r2", 600), true},
        {"it stops", budgetOf("r1", 600), budgetOf("r1", 600, QStringLiteral("out_of_credits")), true},
        {"an empty stop reason is no stop", budgetOf("r1", 600), budgetOf("r1", 600, QString()), false},
        {"stopped, then shrinks", budgetOf("r1", 600, QStringLiteral("x")),
         budgetOf("r1", 0, QStringLiteral("x")), false},
    };
    for (const auto& c : cases) {
        // The last case is the subtle one: 600 s fall to 0, but the reason was there before, so
        // the stop has already had its refresh and is not counted twice.
        EXPECT_EQ(budgetChangeRefreshesPlans(c.before, c.after), c.refresh) << c.name;
    }
}

TEST_F(CallWindowTest, ACallsReservationRefreshesThePlanFiguresWhenItStartsAndEnds) {
    service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, Json::array()));
    // The subscription is held to the end of the test, which keeps the plans watched; the
    // refreshes counted below depend on someone looking at them. The first request is the load
    // that watching itself causes.
    ProviderSubscription plans = container->watch(subscriptionsProvider, window, [](const auto&) {});
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/subscriptions") == 1; }, 3000));

    run(voip()->makeCall(QStringLiteral("ai")));
    // The count goes from 1 to 2 with no request of the test's own: the window sees the budget
    // turn from none to a reservation and asks for the plans again.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/subscriptions") == 2; }, 3000))
        << "the call's reservation started";
    run(voip()->hangup());
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/subscriptions") == 3; }, 3000))
        << "the reservation ended";
    // The wait above ends at the third request, so a fourth would go unseen without this pause.
    // The final count shows that one call costs two refreshes, one at either end.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(service.count("GET", "/api/v1/me/subscriptions"), 3);
}

TEST_F(CallWindowTest, TheKeypadPlacesACallThatTheCallLayerShows) {
    // Scripted before the phone screen exists, because the keypad cannot call until this number
    // has arrived and been selected.
    service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, testing::verifiedOfficeNumber()));
    auto* column = new QVBoxLayout(area);
    auto* phone = new PhoneScreen;
    phone->setContainer(container.get());
    column->addWidget(phone);
    phone->show();
    phone->showKeypad();
    KeypadView* keypad = phone->keypad();
    ASSERT_NE(keypad, nullptr);
    ASSERT_TRUE(waitUntil([&] { return keypad->selectedCallerId().has_value(); }, 3000));
    // The digits go through the keypad's own key method, one at a time, so its handling of the
    // number is part of the test.
    for (const QChar key : QStringLiteral("+15550100123")) {
        keypad->pressKey(key);
    }
    ASSERT_TRUE(keypad->canCall());
    shot(QStringLiteral("keypad"));
    keypad->placeCall();
    ASSERT_TRUE(waitUntil([&] { return calls->layer()->callView() != nullptr; }, 3000));
    // The view is there before the request has left, so the request is waited for separately
    // before its body is read.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kCalls) == 1; }, 3000));
    const Json posted = service.requests("POST", kCalls).at(0).json();
    // The search is for the digits without the plus sign in the whole body, so it does not depend
    // on the name of the field that carries them.
    EXPECT_NE(posted.dump().find("15550100123"), std::string::npos) << posted.dump();
    shot(QStringLiteral("call"));

    // The far end answers: once the answer is applied the peer connects and the
    // service says so. (A peer cannot connect before it has the answer; made to,
    // its level polling runs the test clock past the request's time-out.)
    auto* view = qobject_cast<ActiveCallView*>(calls->layer()->callView());
    ASSERT_NE(view, nullptr);
    SSECallbacks& stream = container->read(sseServiceProvider)->callbacks();
    ASSERT_TRUE(waitUntil([&] { return static_cast<bool>(stream.onCallConnected); }, 3000));
    ASSERT_NE(engine->lastPeer(), nullptr);
    // This is an assertion and not a wait: by the time the stream's callback is set, the answer is
    // expected to be in.
    ASSERT_TRUE(engine->lastPeer()->remote.has_value());
    engine->lastPeer()->emitState(PeerConnectionState::connected);
    stream.onCallConnected(Json{{"call_id", "call-1"}});
    ASSERT_TRUE(waitUntil([&] { return view->callState().status == VoIPCallStatus::connected; }, 3000));

    shot(QStringLiteral("connected"));

    // Space works every control: the keypad opens, 5 is sent, End call hangs up once.
    QTest::keyClick(view->keypadButton(), Qt::Key_Space);
    ASSERT_TRUE(view->keypadShown());
    DialKey* five = nullptr;
    // All the dial keys under the keypad are searched for the character, since the test wants the
    // real key widget to press with Space.
    for (DialKey* key : view->keypad()->findChildren<DialKey*>()) {
        if (key->character() == QLatin1Char('5')) {
            five = key;
        }
    }
    ASSERT_NE(five, nullptr);
    QTest::keyClick(five, Qt::Key_Space);
    // The tone has to reach the service as well as the display: the request is waited for, and the
    // typed digit is then checked in the view.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kCalls + "/call-1/dtmf") == 1; }, 3000));
    EXPECT_EQ(view->typedDigits(), QStringLiteral("5"));
    shot(QStringLiteral("call_keypad"));
    QTest::keyClick(view->endButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !calls->layer()->isVisible(); }, 3000));
    // The layer may hide before the hang-up request is recorded. At least one is waited for here,
    // and the exact count is taken after a pause in which a second could arrive.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kCalls + "/call-1/hangup") > 0; }, 3000));
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(service.count("POST", kCalls + "/call-1/hangup"), 1);
}

// The service refuses the device's registration from the start.
class CallWindowUnregisteredTest : public CallWindowTest {
protected:
    // The constructor runs before SetUp, which puts this status into the device route before the
    // window is shown. Setting it in the body of a test would come too late for the first
    // registration.
    CallWindowUnregisteredTest() { deviceStatus = 503; }
};

// A keypad call that cannot start says so over the keypad, which keeps its
// number and calls again; a paid refusal has the refusal notice instead.
TEST_F(CallWindowUnregisteredTest, AKeypadCallThatCannotStartSaysSoAndTheKeypadStaysUsable) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, testing::verifiedOfficeNumber()));
    auto* column = new QVBoxLayout(area);
    auto* phone = new PhoneScreen;
    phone->setContainer(container.get());
    column->addWidget(phone);
    phone->show();
    phone->showKeypad();
    KeypadView* keypad = phone->keypad();
    // The caller ID has to be there before the cases start, for without one a call would fail for
    // another reason than those listed.
    ASSERT_TRUE(waitUntil([&] { return keypad->selectedCallerId().has_value(); }, 3000));
    for (const QChar key : QStringLiteral("+15550100123")) {
        keypad->pressKey(key);
    }
    // The notices live 4 s on the test clock: it moves only when told.
    clock.setAutoAdvance(false);
    // The last three fields have defaults that stand for success, so a row gives them only up to
    // the one it changes: the missing microphone needs 200 and true, the missing offer 200, false
    // and true. ownNotice is false only for the paid refusal, which another notice explains.
    struct Case {
        const char* name;
        int registration;
        int creation;
        Json answer;
        bool ownNotice;
        // The engine's own failures before the call is asked for.
        int iceServers = 200;
        bool noMicrophone = false;
        bool noOffer = false;
    };
    // The device registers once: its refusal comes first.
    const Case cases[] = {
        {"registration refused", 503, 200, Json::object(), true},
        {"no such call route", 200, 404, Json{{"detail", "Not Found"}}, true},
        {"service error", 200, 500, Json{{"error", "boom"}}, true},
        {"paid refusal", 200, 402, Json{{"code", "insufficient_credits"}}, false},
        {"no ICE servers", 200, 200, Json::object(), true, 503},
        {"no microphone (no sound server)", 200, 200, Json::object(), true, 200, true},
        {"no offer", 200, 200, Json::object(), true, 200, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The four things that can fail are set afresh in every round, so a failure from one case
        // does not carry over into the next.
        service.on("PUT", "/api/v1/me/device", ScriptedResponse::json(c.registration, Json::object()));
        service.on("GET", "/api/v1/me/webrtc/ice-servers",
                   ScriptedResponse::json(c.iceServers, {{"ice_servers", Json::array()}}));
        engine->failCapture = c.noMicrophone;
        engine->failOffer = c.noOffer;
        service.on("POST", kCalls, ScriptedResponse::json(c.creation, c.answer));
        // The recorded requests pile up over the cases, so a case is judged by the difference and
        // not by the total.
        const int before = service.count("POST", kCalls);
        keypad->placeCall();
        // The status alone would not do, because it is still disconnected from the case before.
        // The call has also to be no longer in the making, which tells a finished attempt from one
        // under way.
        ASSERT_TRUE(waitUntil(
            [&] {
                return !voip()->isPlacingCall() && voip()->state().status == VoIPCallStatus::disconnected;
            },
            3000));
        QApplication::processEvents();
        // The request for the call comes last in the start, after the registration, the ICE
        // servers, the microphone and the offer. With 200 for the first two and a 404 for the call
        // it has been sent once; with a 503 from the ICE route it is not sent at all.
        const bool asked = c.registration == 200 && c.iceServers == 200 && !c.noMicrophone && !c.noOffer;
        EXPECT_EQ(service.count("POST", kCalls) - before, asked ? 1 : 0);
        if (c.ownNotice) {
            ASSERT_TRUE(waitUntil(
                [&] { return testing::shownNoticeMessages().contains(en.workflowCallStartFailed()); }, 3000))
                << testing::shownNoticeMessages().join(QStringLiteral(" | ")).toStdString();
        } else {
            // The paid refusal is told elsewhere, so this text must stay away; the pause gives it
            // the time it would need to appear.
            waitUntil([] { return false; }, 200);
            EXPECT_FALSE(testing::shownNoticeMessages().contains(en.workflowCallStartFailed()));
        }
        EXPECT_FALSE(calls->layer()->isVisible()) << "no call is left on screen";
        // The keypad has to survive a failure as it was: the number is typed once before the loop,
        // and every later case calls with it again.
        EXPECT_EQ(keypad->rawNumber(), QStringLiteral("+15550100123")) << "the number stays for another try";
        EXPECT_TRUE(keypad->canCall());
        clock.advance(AppNotificationOverlay::kLifeMs + 1000);
        ASSERT_TRUE(waitUntil([] { return testing::shownNoticeMessages().isEmpty(); }, 3000));
    }
}

// The in-call keypad of a phone call fits a 1280 by 768 window whole: its
// hide button is on screen without scrolling, and hides it.
TEST_F(CallWindowTest, TheInCallKeypadFitsAShortWindowWithItsHideButton) {
    service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, testing::verifiedOfficeNumber()));
    // The window is made small before the call, so the view is laid out in the short form from the
    // start and not only squeezed into it.
    window->resize(1280, 768);
    ActiveCallView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(connectPhoneCall(view));
    QTest::keyClick(view->keypadButton(), Qt::Key_Space);
    ASSERT_TRUE(view->keypadShown());
    waitUntil([] { return false; }, 400); // the cross-fade
    QScrollArea* scroll = nullptr;
    // The view may have several scroll areas; the one wanted is the one whose contents hold the
    // keypad.
    for (QScrollArea* area : view->findChildren<QScrollArea*>()) {
        if (area->widget() && area->widget()->isAncestorOf(view->keypad())) {
            scroll = area;
        }
    }
    ASSERT_NE(scroll, nullptr);
    QWidget* hide = view->keypad()->hideButton();
    ASSERT_TRUE(hide->isVisible());
    // A widget scrolled out of sight still counts as visible in Qt. Its rectangle is therefore
    // mapped to the viewport and compared with what the viewport really shows.
    const QRect onScreen(hide->mapTo(scroll->viewport(), QPoint()), hide->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(onScreen))
        << "hide button at " << onScreen.y() << ".." << onScreen.bottom() << " in a viewport "
        << scroll->viewport()->height() << " high";
    // A scroll bar's range ends at 0 when the contents are no taller than the viewport, so the
    // button is not just in view by the luck of the position.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "nothing to scroll";
    shot(QStringLiteral("call_keypad_1280x768"));
    QTest::keyClick(hide, Qt::Key_Space);
    EXPECT_FALSE(view->keypadShown());
    run(voip()->hangup());
}

// The Tab stops of the call window from where it holds the keyboard, in
// order, until Tab comes round (at most limit presses).
std::vector<QWidget*> tabCycle(QWidget* from, int limit = 30) {
    std::vector<QWidget*> stops;
    QWidget* at = from;
    for (int i = 0; i < limit; ++i) {
        // The key goes to the widget that holds the focus, as a user's would, and the next round
        // starts from wherever it has landed.
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
        // The walk ends at its own first stop and not at the widget it started from. From A in a
        // round of A, B and C the result is B, C, A, with the start in last place. A lost focus
        // ends it too.
        if (!at || (!stops.empty() && at == stops.front()))
            break;
        stops.push_back(at);
    }
    return stops;
}

// A connected phone call's panels over its controls: the device picker
// holds the keyboard as a sheet does (Tab and Backtab go round it, never to
// the controls under it), the keypad reads before the controls; both close
// with Escape, the keyboard back on the control that opened them; the call
// view itself is no stop.
TEST_F(CallWindowTest, TheInCallPanelsReadBeforeTheControlsAndEscapeClosesThem) {
    service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, testing::verifiedOfficeNumber()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ActiveCallView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(connectPhoneCall(view));
    waitUntil([] { return false; }, 100);

    // From the title bar beside it, Tab enters the call window on a control.
    auto* back = new QPushButton(QStringLiteral("Back"), titleBar);
    back->show();
    // The test button in the title bar gives Tab a place outside the call to come from; the title
    // bar stays usable during a call, so this is a way a user can take.
    back->setFocus(Qt::TabFocusReason);
    QTest::keyClick(back, Qt::Key_Tab);
    QWidget* entered = QApplication::focusWidget();
    // The view has to be ruled out by name, because a view that took the focus itself would cost
    // the user one press on which nothing can be done.
    EXPECT_TRUE(entered && entered != view && view->isAncestorOf(entered))
        << "the view is no Tab stop of its own: "
        << (entered ? entered->metaObject()->className() : "nothing");
    const std::vector<QWidget*> plain = tabCycle(view->endButton());
    EXPECT_NE(std::find(plain.begin(), plain.end(), view->recordButton()), plain.end());

    view->audioButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view->audioButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return view->picker() && view->picker()->isVisible(); }, 2000));
    waitUntil([] { return false; }, 100);
    QWidget* picker = view->picker();
    // The null test comes first, so a focus that has gone nowhere reads as outside the picker and
    // does not crash the check.
    const auto inPicker = [&](const QWidget* w) { return w && picker->isAncestorOf(w); };
    ASSERT_TRUE(inPicker(QApplication::focusWidget())) << "the picker takes the keyboard as it opens";
    int stops = 0;
    // Only widgets on which Tab can stop are counted: hidden and disabled ones are passed over,
    // and one with a focus proxy hands the keyboard on to another.
    for (QWidget* w : picker->findChildren<QWidget*>()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled())
            ++stops;
    }
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        // One press more than there are stops makes sure that the round closes: with 4 stops there
        // are 5 presses, and the last has to come from the end back to the start. Doing this in
        // both directions tests both ends.
        for (int i = 0; i <= stops; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            ASSERT_TRUE(inPicker(QApplication::focusWidget()))
                << (key == Qt::Key_Tab ? "Tab" : "Backtab") << " " << i + 1 << " left the picker for "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                : "nothing");
        }
    }
    // Escape is sent to whichever control of the picker has the focus after the two rounds, so
    // closing may not depend on being on the first one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !(view->picker() && view->picker()->isVisible()); }, 1000));
    EXPECT_EQ(QApplication::focusWidget(), view->audioButton()) << "back on the control that opened it";

    QTest::keyClick(view->keypadButton(), Qt::Key_Space);
    ASSERT_TRUE(view->keypadShown());
    DialKey* five = view->keypad()->key(QLatin1Char('5'));
    ASSERT_NE(five, nullptr);
    // The focus is moved into the keypad first, so that Escape has to find its way up from a key
    // to the panel that it closes.
    five->setFocus(Qt::TabFocusReason);
    QTest::keyClick(five, Qt::Key_Escape);
    EXPECT_FALSE(view->keypadShown()) << "Escape closes the keypad";
    EXPECT_EQ(QApplication::focusWidget(), view->keypadButton());
    run(voip()->hangup());
}

// A second call's banner over the connected call is part of the call
// window's Tab round: Tab from the call's controls reaches its End and
// accept, and goes on round the call and the banner, never to the title bar
// or the page under the call.
TEST_F(CallWindowTest, TabGoesRoundTheCallAndTheSecondCallsBannerOverIt) {
    service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, testing::verifiedOfficeNumber()));
    auto* back = new QPushButton(QStringLiteral("Back"), titleBar);
    back->show();
    // This button lies under the call and, like the one in the title bar, is a proper Tab stop.
    // Without them a Tab round that leaks out of the call would have nowhere to land and the test
    // could not see it.
    auto* pageControl = new QPushButton(QStringLiteral("Call"), area);
    pageControl->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ActiveCallView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(connectPhoneCall(view));
    voip()->handleIncomingWebRTCOffer(IncomingCallOffer{.callId = QStringLiteral("call-2"),
                                                        .callerNumber = QStringLiteral("+15550100124"),
                                                        .sdp = QStringLiteral("v=0\r\n")});
    ASSERT_TRUE(waitUntil(
        [] {
            return SecondaryIncomingCallOverlay::current() &&
                   SecondaryIncomingCallOverlay::current()->isVisible();
        },
        3000));
    SecondaryBannerCard* banner = SecondaryIncomingCallOverlay::current();
    // The banner is still sliding in when it first becomes visible; the walk starts after the
    // slide, when its buttons are at their final place.
    waitUntil([&] { return banner->progress() >= 1.0; }, 2000);
    // The round is walked from a control of the call and from one of the banner, since entering it
    // at either side has to lead through both. The casts give the list one common type.
    for (QWidget* from :
         {static_cast<QWidget*>(view->endButton()), static_cast<QWidget*>(banner->declineButton())}) {
        SCOPED_TRACE(from->objectName().toStdString());
        from->setFocus(Qt::TabFocusReason);
        // The call's controls and the banner's count together here, so the limit is twice the
        // usual one; a cut walk could miss a button that is there.
        const std::vector<QWidget*> stops = tabCycle(from, 60);
        QStringList walked;
        for (QWidget* s : stops)
            walked << s->objectName();
        EXPECT_NE(std::find(stops.begin(), stops.end(), banner->endAndAcceptButton()), stops.end())
            << walked.join(u',').toStdString();
        EXPECT_NE(std::find(stops.begin(), stops.end(), view->endButton()), stops.end())
            << walked.join(u',').toStdString();
        for (QWidget* s : stops)
            EXPECT_TRUE(view->isAncestorOf(s) || banner->isAncestorOf(s))
                << s->objectName().toStdString() << " in " << walked.join(u',').toStdString();
    }
    run(voip()->hangup());
}

// An AI call: the call window holds the keyboard from the start, and hands
// it on into the AI's view as that replaces the call view, where Tab goes
// round the AI view's controls.
TEST_F(CallWindowTest, TheKeyboardGoesOnIntoTheAiViewAsTheCallConnects) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    run(voip()->makeCall(QStringLiteral("ai")));
    ASSERT_TRUE(waitUntil([&] { return calls->layer()->callView() != nullptr; }, 2000));
    auto* view = qobject_cast<ActiveCallView*>(calls->layer()->callView());
    ASSERT_NE(view, nullptr);
    waitUntil([] { return false; }, 50);
    QWidget* focused = QApplication::focusWidget();
    // At this point it does not matter which part of the call view has the keyboard, only that the
    // page no longer has it. The precise control is judged once the AI view is up.
    ASSERT_TRUE(focused && (focused == view || view->isAncestorOf(focused)));
    ASSERT_TRUE(waitUntil([&] { return engine->lastPeer() != nullptr; }, 3000));
    engine->lastPeer()->emitState(PeerConnectionState::connected);
    SSECallbacks& stream = container->read(sseServiceProvider)->callbacks();
    ASSERT_TRUE(waitUntil([&] { return static_cast<bool>(stream.onCallConnected); }, 3000));
    stream.onCallConnected(Json{{"call_id", "call-1"}});
    ASSERT_TRUE(waitUntil(
        [&] { return view->aiConversationView() && view->aiConversationView()->isVisible(); }, 3000));
    AiConversationView* ai = view->aiConversationView();
    waitUntil([] { return false; }, 50);
    focused = QApplication::focusWidget();
    // The call view's controls disappear as the AI view takes over. A focus that was not handed on
    // would be lost with them, which is what this guards against.
    ASSERT_TRUE(focused && (focused == ai || ai->isAncestorOf(focused)))
        << (focused ? focused->metaObject()->className() : "nothing");
    std::vector<QWidget*> controls(ai->controls().begin(), ai->controls().end());
    EXPECT_EQ(focused, controls.front()) << "on its first control";
    const std::vector<QWidget*> stops = tabCycle(focused);
    // The walk lists the starting control last, so the expected order is turned by one to match:
    // controls A, B, C become B, C, A.
    std::rotate(controls.begin(), controls.begin() + 1, controls.end());
    // Comparing the whole lists checks three things at once: that every control is reached, that
    // the order is that of the controls, and that there is no further stop between them.
    EXPECT_EQ(stops, controls);
    run(voip()->hangup());
}

// The pixels of w's box (and the ring's room around it) that change when
// the keyboard leaves it: none when it paints no ring. The keyboard is put
// back on it afterwards.
int ringPixels(QWidget* window, QWidget* w) {
    // The box is grown by 3 at each side, for a ring may be painted outside the widget: 100 by 40
    // becomes 106 by 46. It is grabbed from the window and not from the widget, which would cut
    // such a ring off.
    const QRect box = QRect(w->mapTo(window, QPoint()), w->size()).adjusted(-3, -3, 3, 3);
    const QImage focused = window->grab(box).toImage();
    // Two pictures of the same place, with and without the focus, leave only what the focus
    // paints. Anything else that changed between them would be counted too, which is why the
    // caller lets the layout settle first.
    w->clearFocus();
    const QImage unfocused = window->grab(box).toImage();
    // The focus goes back for a mouse reason and not for Tab, so that restoring it is not itself a
    // move by keyboard.
    w->setFocus(Qt::MouseFocusReason);
    int changed = 0;
    // The loop stays within the smaller of the two pictures, so a difference in size cannot lead
    // to a read outside one of them.
    for (int y = 0; y < std::min(focused.height(), unfocused.height()); ++y) {
        for (int x = 0; x < std::min(focused.width(), unfocused.width()); ++x)
            changed += focused.pixel(x, y) != unfocused.pixel(x, y);
    }
    return changed;
}

// However the call window or the AI's view in it rises (placed from a page's
// control, rung in and answered, a second call taken with "End and accept",
// an AI call connecting), the keyboard lands on its first control a user
// starts from: a Tab stop of the view, ringed, that Enter or Space presses.
TEST_F(CallWindowTest, TheKeyboardLandsOnTheCallWindowsFirstControlHoweverItOpens) {
    service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, testing::verifiedOfficeNumber()));
    (void)container->read(registeredNumbersProvider);
    ASSERT_TRUE(waitUntil([&] { return container->read(registeredNumbersProvider).hasData(); }, 3000));
    clock.setAutoAdvance(false);
    auto* column = new QVBoxLayout(area);
    auto* phone = new PhoneScreen;
    phone->setContainer(container.get());
    column->addWidget(phone);
    // A contact's or a workflow's call button ("Test call", "Talk to your assistant").
    std::function<void()> callFromPage;
    auto* pageCall = new QPushButton(QStringLiteral("Call"));
    pageCall->setObjectName(QStringLiteral("page.call"));
    // The handler looks up callFromPage at the press and not when it is connected, so each case
    // can put its own call behind the one button.
    QObject::connect(pageCall, &QPushButton::clicked, [&] { callFromPage(); });
    column->addWidget(pageCall);
    phone->show();
    pageCall->show();
    phone->showKeypad();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    SSECallbacks& stream = container->read(sseServiceProvider)->callbacks();

    // The view is asked for afresh each time, since every call brings a new one; a pointer kept
    // from the case before would name a destroyed widget.
    const auto view = [&] { return qobject_cast<ActiveCallView*>(calls->layer()->callView()); };
    // The call is put in place before the key is pressed, because calling an empty std::function
    // throws. The button is focused as by Tab, so the call opens from a user who is working with
    // the keyboard.
    const auto pressPage = [&](std::function<void()> call) {
        callFromPage = std::move(call);
        pageCall->setFocus(Qt::TabFocusReason);
        // The key goes to the window and finds its own way to the focused widget. Sent to the
        // button directly, it would work even with the focus elsewhere.
        QTest::keyClick(window->windowHandle(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return view() != nullptr; }, 3000));
    };
    // The same order as on a real line: the answer is applied, the peer connects, and then the
    // service reports the call under its id. The test clock stands still here, so nothing times
    // out between the steps.
    const auto connectCall = [&](const char* id) {
        ASSERT_TRUE(waitUntil([&] { return engine->lastPeer() && engine->lastPeer()->remote; }, 3000));
        ASSERT_TRUE(waitUntil([&] { return static_cast<bool>(stream.onCallConnected); }, 3000));
        engine->lastPeer()->emitState(PeerConnectionState::connected);
        stream.onCallConnected(Json{{"call_id", id}});
        ASSERT_TRUE(waitUntil([&] { return voip()->state().status == VoIPCallStatus::connected; }, 3000));
    };
    // A phone call placed from the page's button, connected.
    const auto pagePhoneCall = [&] {
        pressPage([&] {
            // The call runs on by itself, because the click handler has to return at once and
            // cannot wait for it to finish.
            detach(voip()->makeCall(QStringLiteral("+15550100123"),
                                    {.callerId = QStringLiteral("+15550100999")}),
                   QStringLiteral("call"));
        });
        connectCall("call-1");
    };
    // The counter gives every ring an id of its own and is read again later to tell which call has
    // become the active one.
    int rung = 0;
    const auto ringIn = [&] {
        const std::string id = "lands-" + std::to_string(++rung);
        service.on("GET", kCalls + "/" + id + "/offer",
                   ScriptedResponse::json(200, {{"call_id", id}, {"sdp_type", "offer"}, {"sdp", "v=0\r\n"}}));
        voip()->handleIncomingWebRTCOffer(IncomingCallOffer{.callId = QString::fromStdString(id),
                                                            .callerNumber = QStringLiteral("+15550100124"),
                                                            .sdp = QStringLiteral("v=0\r\n")});
    };
    const auto ringScreen = [&] {
        ringIn();
        ASSERT_TRUE(waitUntil([&] { return view() && view()->acceptButton()->isVisible(); }, 3000));
    };
    // A call is over only when the layer is hidden and the engine has none left; this serves both
    // as the effect of pressing End call and as the wait between the cases.
    const auto ended = [&] { return !calls->layer()->isVisible() && !voip()->hasActiveCall(); };
    // Pressing Record either asks for consent first or goes straight to the service, and both show
    // that the press arrived. The request count holds for one case only, as the loop clears the
    // requests.
    const auto recordingAsked = [&] {
        return (view() && view()->consentSheet() && view()->consentSheet()->isVisible()) ||
               service.count("POST", "/api/v1/call/record") > 0;
    };

    // open brings the call to the state under test, and start and pressed are called only after
    // it, since the widgets they name do not exist before. key alternates between Space and
    // Return, so both are tried on the controls.
    const struct Case {
        const char* name;
        std::function<void()> open;
        // The control the keyboard is to be on, and what its press does.
        std::function<QWidget*()> start;
        Qt::Key key;
        std::function<bool()> pressed;
        // Opened by a click: the keyboard is there, its ring only once a key is used.
        bool clicked = false;
    } cases[] = {
        {"Phone's keypad: End call while it connects",
         [&] {
             KeypadView* keypad = phone->keypad();
             ASSERT_TRUE(waitUntil([&] { return keypad->selectedCallerId().has_value(); }, 3000));
             for (const QChar key : QStringLiteral("+15550100123"))
                 keypad->pressKey(key);
             // The keyboard is put on the keypad as a whole, and Return then places the call as a
             // user who has typed the number would.
             keypad->setFocus(Qt::TabFocusReason);
             QTest::keyClick(window->windowHandle(), Qt::Key_Return);
             ASSERT_TRUE(waitUntil([&] { return view() != nullptr; }, 3000));
         },
         [&] { return view()->endButton(); }, Qt::Key_Space, ended},
        {"a page's call button, connected: the first in-call control", pagePhoneCall,
         [&] { return view()->recordButton(); }, Qt::Key_Return, recordingAsked},
        {"\"Talk to your assistant\": End call while it connects",
         [&] { pressPage([&] { detach(voip()->makeCall(QStringLiteral("ai")), QStringLiteral("call")); }); },
         [&] { return view()->endButton(); }, Qt::Key_Return, ended},
        {"an AI call that connects: the AI view's first control",
         [&] {
             pressPage([&] { detach(voip()->makeCall(QStringLiteral("ai")), QStringLiteral("call")); });
             // Waiting for the connected state is not enough here: the AI view replaces the call
             // view a little later, and its first control is what the keyboard should be on.
             connectCall("call-1");
             ASSERT_TRUE(waitUntil(
                 [&] { return view()->aiConversationView() && view()->aiConversationView()->isVisible(); },
                 3000));
         },
         [&] { return view()->aiConversationView()->controls().value(0); }, Qt::Key_Space,
         [&] { return view()->aiConversationView()->openPicker() == AiConversationView::Picker::audio; }},
        {"a call ringing in: Accept", ringScreen, [&] { return view()->acceptButton(); }, Qt::Key_Return,
         [&] { return voip()->state().status == VoIPCallStatus::connected; }},
        {"answered on the ring screen: the first in-call control",
         [&] {
             ringScreen();
             // Space is sent to the window and not to Accept, so it has to wait until the focus is
             // there; earlier it would press whatever still had the keyboard.
             ASSERT_TRUE(
                 waitUntil([&] { return QApplication::focusWidget() == view()->acceptButton(); }, 2000));
             QTest::keyClick(window->windowHandle(), Qt::Key_Space);
             ASSERT_TRUE(
                 waitUntil([&] { return voip()->state().status == VoIPCallStatus::connected; }, 3000));
         },
         [&] { return view()->recordButton(); }, Qt::Key_Space, recordingAsked},
        {"a second call taken with End and accept: the first in-call control",
         [&] {
             // The first call comes from the page and is connected, so that the ring that follows
             // is shown as a banner and can be taken with End and accept.
             pagePhoneCall();
             ringIn();
             ASSERT_TRUE(waitUntil([] { return SecondaryIncomingCallOverlay::current() != nullptr; }, 3000));
             SecondaryIncomingCallOverlay::current()->endAndAcceptButton()->setFocus(Qt::TabFocusReason);
             QTest::keyClick(window->windowHandle(), Qt::Key_Space);
             ASSERT_TRUE(waitUntil(
                 [&] {
                     // The status alone would be true at once, as the first call is connected
                     // already. The id has to have changed too: this is the third ring of the
                     // table, so the wait is for lands-3.
                     return voip()->state().activeCallId == QStringLiteral("lands-%1").arg(rung) &&
                            voip()->state().status == VoIPCallStatus::connected;
                 },
                 3000));
         },
         [&] { return view()->recordButton(); }, Qt::Key_Return, recordingAsked},
        {"answered by a click on Accept: the first in-call control, no ring",
         [&] {
             ringScreen();
             // A click leaves the keyboard on the right control but must not paint a ring there,
             // which is why this row has the last field set.
             QTest::mouseClick(view()->acceptButton(), Qt::LeftButton);
             ASSERT_TRUE(
                 waitUntil([&] { return voip()->state().status == VoIPCallStatus::connected; }, 3000));
         },
         [&] { return view()->recordButton(); }, Qt::Key_Space, recordingAsked, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearRequests();
        // The steps that open a call assert inside lambdas, and a failure there leaves only the
        // lambda. The wrapper turns it into the end of the test, before start is asked for a view
        // that may not exist.
        ASSERT_NO_FATAL_FAILURE(c.open());
        ASSERT_NE(view(), nullptr);
        QWidget* start = c.start();
        ASSERT_NE(start, nullptr);
        QWidget* focused = nullptr;
        // The result is not used; the loop keeps the last focus it saw, so the message below can
        // name the control that had it in place of the right one.
        waitUntil(
            [&] {
                focused = QApplication::focusWidget();
                return focused == start;
            },
            2000);
        EXPECT_EQ(focused, start) << (focused ? focused->objectName().toStdString() : "nothing");
        // Pressing the key makes sense only with the focus in the right place. Elsewhere it might
        // act on another control and bury the first failure under others.
        if (focused == start) {
            EXPECT_TRUE(view()->isAncestorOf(focused));
            EXPECT_TRUE(focused->focusPolicy() & Qt::TabFocus);
            waitUntil([] { return false; }, 300); // laid out, as a user sees it
            if (c.clicked) {
                EXPECT_EQ(ringPixels(window, focused), 0) << "no ring after a click";
                // Shift does nothing by itself, but it is a key: after it the user counts as
                // working with the keyboard, and the ring has to show without the focus having
                // moved.
                QTest::keyClick(window->windowHandle(), Qt::Key_Shift);
            }
            // A small number of changed pixels could come from something other than a ring, such
            // as a text cursor, so more than 20 are asked for.
            EXPECT_GT(ringPixels(window, focused), 20) << "its ring shows";
            QTest::keyClick(window->windowHandle(), c.key);
            EXPECT_TRUE(waitUntil(c.pressed, 3000)) << "the key presses it";
        }
        // In the cases that press End call there is nothing left to hang up; the others leave a
        // running call that would cover the page for the next case.
        if (voip()->hasActiveCall())
            run(voip()->hangup());
        ASSERT_TRUE(waitUntil(ended, 3000));
        waitUntil([] { return false; }, 50);
    }
}

TEST(PhoneRouteTest, PhoneShowsTheKeypad) {
    // The phone route gets its builder from this registration, so it has to come before the route
    // is looked up.
    registerPhoneScreen();
    const std::optional<RouteMatch> match = matchRoute(QStringLiteral("/phone"));
    // The match is dereferenced on the next line, so a path that is not found has to stop the test
    // here.
    ASSERT_TRUE(match.has_value());
    const RouteDefinition& route = routeTable().at(match->leaf());
    ASSERT_TRUE(static_cast<bool>(route.builder));
    // The screen comes from the builder without a parent; given to this holder, it is destroyed
    // with it at the end of the test.
    QWidget holder;
    auto* phone = qobject_cast<PhoneScreen*>(route.builder(RouteState{}));
    ASSERT_NE(phone, nullptr);
    phone->setParent(&holder);
    // The screen is not shown in this test, so its contents are built by an explicit call; without
    // it there might be no keypad to find.
    phone->ensureBuilt();
    EXPECT_NE(phone->keypad(), nullptr);
}

// Records the dialogs a window is asked to show and dismisses each.
class CountingModalHost : public QWidget, public ModalHost {
public:
    // The host registers itself as it is made and signs off as it goes, so for as long as it lives
    // the dialogs opened over its window come here.
    explicit CountingModalHost(QWidget* parent) : QWidget(parent) { registerHost(this); }
    ~CountingModalHost() override { unregisterHost(); }
    QCoro::Task<std::optional<QVariant>> showModal(QWidget* content, ModalRequest) override {
        ++shown;
        // The host takes over the dialog it is given, so it has to delete it. The empty result
        // that follows reads as a dialog closed without a choice, and the caller goes on at once.
        delete content;
        co_return std::nullopt;
    }
    // No dialog stays open here, so there is none to close, and the answer is the same for any
    // widget.
    bool closeModalOf(const QWidget*, const QVariant&) override { return false; }
    int shown = 0;
};

TEST_F(CallWindowTest, ACallerIdFailureIsExplainedOnlyWhileTheProgramIsInFront) {
    auto* host = new CountingModalHost(window);
    // The empty list leaves the user without a caller ID, so a call to a phone number fails for
    // exactly that reason.
    service.on("GET", "/api/v1/me/numbers",
               ScriptedResponse::json(200, {{"registered_numbers", Json::array()}}));
    for (const bool inFront : {true, false}) {
        SCOPED_TRACE(inFront);
        host->shown = 0;
        // The answer is captured by value, because the window keeps the function after this round
        // of the loop has ended.
        calls->setInFront([inFront] { return inFront; });
        run(voip()->makeCall(QStringLiteral("+15550100123")));
        if (inFront) {
            ASSERT_TRUE(waitUntil([&] { return host->shown == 1; }));
        }
        // The engine's error flag has to be cleared in both rounds, also when no dialog is shown.
        // If it stayed set, the failure could be raised later, when the program comes back to the
        // front.
        ASSERT_TRUE(waitUntil([&] { return !voip()->state().showNoCallerIdError; }));
        // One more turn of the loop gives a dialog that was wrongly queued the chance to open
        // before the count is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(host->shown, inFront ? 1 : 0);
        // The mark that a dialog is open has to be down again after the dismissal as well, and not
        // only in the round that shows none.
        EXPECT_FALSE(calls->callerIdDialogOpen());
    }
}

} // namespace
} // namespace velquin
