// "Call yourself to test" on the draft page, against the stand-in and the
// calling engine over fake media: the rehearsal's body, a refused start, a
// draft that is not ready and numbers that cannot call.
#include "features/jobs/create_job_screen.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/calling/calling_providers.h"
#include "core/calling/fake_media_engine_test_support.h"
#include "core/calling/voip_service.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/storage/record_storage_test_support.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_notification_overlay.h"
#include "features/auth/auth_action_button.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/json_member.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"
#include "tools/testing/themed_window.h"

#include <QAccessible>
#include <QApplication>
#include <QVBoxLayout>

#include <utility>

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin::jobs {
namespace {

using fake::ScriptedResponse;
using velquin::testing::waitUntil;

// A base of its own, so the data folder outlives the container: the call
// service notes its last breadcrumb there as the container goes.
struct TestCallDataHome {
    velquin::testing::ScopedAppDataHome home;
};

// TestCallDataHome is listed before ServiceTest, so it is constructed first and destroyed last.
// Swapping the two bases would remove the data folder while the container is still shutting down.
class CreateJobTestCallTest : protected TestCallDataHome, public velquin::testing::ServiceTest {
protected:
    QWidget window;
    // The layout makes this a child of the window, but TearDown deletes it earlier, while the
    // container is still there. A test that deletes the screen itself must leave null here.
    CreateJobScreen* screen = nullptr;
    // The container's override shares this same object, so a test can switch failCapture or
    // failOffer between calls and the engine in use sees it.
    std::shared_ptr<velquin::testing::FakeMediaEngine> engine =
        std::make_shared<velquin::testing::FakeMediaEngine>();

    void SetUp() override {
        clock.setAutoAdvance(true, 1000);
        AppRouter::instance().resetForTests();
        // The engine is overridden as the container is created, so nothing can read the real media
        // engine first.
        createContainer({mediaEngineProvider.overrideWithValue(std::shared_ptr<MediaEngine>(engine))});
        setAppContainer(container.get());
        SessionPresence::instance().resetForTests();
        storeSession();
        // Both lists are valid but empty, which is enough for the screen to open and for a call to
        // start. Tests that need a failure script the same route again.
        service.on("GET", "/api/v1/me/job-templates",
                   ScriptedResponse::json(200, {{"templates", Json::array()}}));
        service.on("GET", "/api/v1/me/webrtc/ice-servers",
                   ScriptedResponse::json(200, {{"ice_servers", Json::array()}}));
        // Any route not scripted answers 200 with an empty object, so a failure in a test comes
        // only from what that test scripted.
        service.onUnmatched(
            [](const fake::RecordedRequest&) { return ScriptedResponse::json(200, Json::object()); });
        AppTheme::apply(&window, AppTheme::lightTheme());
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        auto* l = new QVBoxLayout(&window);
        screen = new CreateJobScreen;
        l->addWidget(screen);
        window.resize(800, 700);
        window.show();
        // The tests use screen->controller() without a null check, so SetUp must not finish before
        // the controller exists and is editing. If this assertion fails, the test body is skipped
        // but TearDown still runs.
        ASSERT_TRUE(waitUntil(
            [&] { return screen->controller() && screen->controller()->mode() == CreateJobMode::editing; }));
    }
    void TearDown() override {
        // The rehearsal test leaves its accepted call running, so the call is ended here, before
        // the screen and the container it depends on go.
        velquin::testing::run(voipServiceProvider.notifier(*container)->hangup());
        delete screen;
        // Cleared so that the app-wide pointer does not outlive the container the fixture owns.
        setAppContainer(nullptr);
        AppRouter::instance().resetForTests();
    }
    // Scripts the call's creation: 200 gives a complete answer, any other status an error body
    // with a detail text.
    void answerCalls(int status) {
        if (status == 200) {
            // The deadline is taken from the test clock and lies 900 seconds ahead, beyond the 600
            // second maximum duration, so it has not passed when the answer arrives.
            service.on(
                "POST", "/api/v1/me/webrtc/calls",
                ScriptedResponse::json(
                    200, {{"call_id", "call-t"},
                          {"reservation_id", "r1"},
                          {"reserved_credits", 10},
                          {"max_duration_seconds", 600},
                          {"deadline", clock.now().addSecs(900).toUTC().toString(Qt::ISODate).toStdString()},
                          {"sdp", "v=0\r\nremote\r\n"},
                          {"sdp_type", "answer"}}));
        } else {
            service.on("POST", "/api/v1/me/webrtc/calls",
                       ScriptedResponse::json(status, {{"detail", "Calling is down for maintenance"}}));
        }
    }
    // Sets the objective and one value filed under the empty recipient key, which is where values
    // stand until a recipient exists.
    void draft(const QString& objective) {
        screen->controller()->update([&](CreateJobDraft& d) {
            d.objective = objective;
            // Typed before any recipient existed.
            d.recipientValues[QString()][QStringLiteral("order_id")] = QStringLiteral("A-17");
        });
    }
    // Looks for the text in the accessible names of everything inside the toasts on show. A part
    // of the name is enough, and widgets without an accessible interface are passed over.
    static bool toastSays(const QString& text) {
        for (QWidget* toast : AppNotificationOverlay::toasts()) {
            for (QWidget* w : toast->findChildren<QWidget*>()) {
                if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w)) {
                    if (a->text(QAccessible::Name).contains(text))
                        return true;
                }
            }
        }
        return false;
    }
};

TEST_F(CreateJobTestCallTest, TheRehearsalCarriesTheMissionAndTheEarlyValuesOnly) {
    answerCalls(200);
    draft(QStringLiteral("Confirm the delivery window"));
    AuthActionButton* action = screen->testCallButton();
    ASSERT_TRUE(action->isVisibleTo(&window));
    EXPECT_EQ(action->label(), QStringLiteral("Call yourself to test"));
    ASSERT_TRUE(action->isEnabled());
    action->click();
    // The request is waited for before the flag, because testCalling() is also false when no call
    // was ever asked for.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/me/webrtc/calls") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !screen->testCalling(); }));
    const Json sent = service.requests("POST", "/api/v1/me/webrtc/calls").at(0).json();
    ASSERT_TRUE(sent.contains("job_test")) << sent.dump();
    const Json& test = jsonMember(sent, "job_test");
    // Equality shows that the controller's JSON is sent unchanged. The two checks after it pin the
    // content, since a value missing from both sides would still compare equal.
    EXPECT_EQ(test, Json(screen->controller()->testCallJson()));
    EXPECT_EQ(jsonMember(jsonMember(test, "mission"), "objective"), "Confirm the delivery window");
    EXPECT_EQ(jsonMember(jsonMember(test, "job_variables"), "order_id"), "A-17");
    // These keys must stay out of a rehearsal's body. The streamed name tells which one slipped
    // in.
    for (const char* absent : {"targets", "request_id", "job_type", "scheduling", "ai_model", "ai_voice",
                               "caller_id", "mcp_server_selections", "template_id"})
        EXPECT_FALSE(test.contains(absent)) << absent;
    // The draft is as it was.
    EXPECT_EQ(screen->controller()->draft().objective, QStringLiteral("Confirm the delivery window"));
}

TEST_F(CreateJobTestCallTest, ARefusedStartSaysSoAndTheActionComesBack) {
    // The device's registration refused (the call is never asked for), then the call's creation.
    struct Case {
        const char* name;
        int registration;
        int creation;
        // How many creation requests are expected: 0 when the start stops before the call is asked
        // for, 1 when the creation itself is refused.
        int posts;
        // The engine's own failures before the call is asked for.
        int iceServers = 200;
        bool noMicrophone = false;
        bool noOffer = false;
    };
    // Rows that fail early still have creation set to 200, so their 0 posts prove that the start
    // stopped before asking. Only the "creation refused" row reaches the server, and gets 503
    // there.
    const Case cases[] = {{"registration refused", 503, 200, 0},
                          {"creation refused", 200, 503, 1},
                          {"no ICE servers", 200, 200, 0, 503},
                          {"no microphone (no sound server)", 200, 200, 0, 200, true},
                          {"no offer", 200, 200, 0, 200, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass scripts every route and sets both engine flags again, so one row's failure
        // does not carry over into the next.
        service.on("PUT", "/api/v1/me/device",
                   ScriptedResponse::json(c.registration,
                                          c.registration == 200 ? Json::object() : Json{{"detail", "down"}}));
        service.on("GET", "/api/v1/me/webrtc/ice-servers",
                   ScriptedResponse::json(c.iceServers, {{"ice_servers", Json::array()}}));
        engine->failCapture = c.noMicrophone;
        engine->failOffer = c.noOffer;
        answerCalls(c.creation);
        // Cleared before the click, so that the count below covers this row alone.
        service.clearRequests();
        draft(QStringLiteral("Confirm the delivery window"));
        screen->testCallButton()->click();
        // Both conditions are needed: the flag alone does not show that the user was told, and the
        // toast alone does not show that the start has ended.
        ASSERT_TRUE(waitUntil([&] {
            return !screen->testCalling() && toastSays(QStringLiteral("Couldn’t start the test call"));
        }));
        EXPECT_EQ(service.count("POST", "/api/v1/me/webrtc/calls"), c.posts);
        EXPECT_TRUE(screen->testCallButton()->isEnabled());
        // Moves the test clock past a toast's lifetime and waits for it to go. Otherwise the next
        // row could pass on this row's message.
        clock.advance(AppNotificationOverlay::kLifeMs + 1000);
        ASSERT_TRUE(waitUntil([] { return AppNotificationOverlay::toasts().isEmpty(); }));
    }
}

// The screen goes while the call starts (the user moved on): the window
// still says that the call did not start.
TEST_F(CreateJobTestCallTest, AStartThatFailsAfterTheScreenWentStillSaysSo) {
    // The creation would succeed, so the ICE server request is the only scripted failure.
    answerCalls(200);
    ScriptedResponse slow = ScriptedResponse::json(503, {{"error", "down"}});
    // The delay holds the start open long enough for the screen to be deleted before the 503
    // arrives.
    slow.delayMs = 300;
    service.on("GET", "/api/v1/me/webrtc/ice-servers", slow);
    draft(QStringLiteral("Confirm the delivery window"));
    screen->testCallButton()->click();
    // Once the request has been received the start is truly under way, so the deletion below falls
    // in the middle of it.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/webrtc/ice-servers") == 1; }));
    // The member becomes null as the screen is deleted, so the delete in TearDown does nothing.
    delete std::exchange(screen, nullptr);
    const QString text = lookupAppLocalizations(AppLocale{}).workflowCallStartFailed();
    EXPECT_TRUE(waitUntil([&] { return velquin::testing::shownNoticeMessages().contains(text); }))
        << velquin::testing::shownNoticeMessages().join(QStringLiteral(" | ")).toStdString();
    // The service must have left its placing state even though the screen that began the call is
    // gone.
    EXPECT_FALSE(voipServiceProvider.notifier(*container)->isPlacingCall());
}

TEST_F(CreateJobTestCallTest, ADraftNotReadyOrNoUsableNumberPlacesNoCall) {
    answerCalls(200);
    // A blank objective: the problem in place, no call.
    draft(QStringLiteral("   "));
    screen->testCallButton()->click();
    // Read straight after the click without a wait: the objective is checked within the click
    // itself, and three spaces count as blank.
    EXPECT_TRUE(screen->controller()->objectiveError());
    // Lets queued work run first, so that a call started late would show up in the count.
    QApplication::processEvents();
    EXPECT_EQ(service.count("POST", "/api/v1/me/webrtc/calls"), 0);

    // Numbers loaded, none may call: the notice and the number choice.
    service.on(
        "GET", "/api/v1/me/numbers",
        ScriptedResponse::json(200, {{"registered_numbers", Json::array({{{"number", "+14155550100"},
                                                                          {"status", "verified"},
                                                                          {"outbound_status", "none"}}})}}));
    (void)container->read(registeredNumbersProvider);
    // Loading must be over before the click, as this part is about known numbers. The single
    // number is verified but its outbound status is "none", so verification alone does not make it
    // usable.
    ASSERT_TRUE(waitUntil([&] { return !container->read(registeredNumbersProvider).isLoading(); }));
    // A known starting location, so that the location check below proves the click moved the
    // router.
    AppRouter::instance().go(QStringLiteral("/job/create"));
    // A valid objective this time, leaving the number as the only obstacle.
    draft(QStringLiteral("Confirm the delivery window"));
    screen->testCallButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(service.count("POST", "/api/v1/me/webrtc/calls"), 0);
    // A load that failed would also have stopped loading; this makes sure the numbers really
    // arrived.
    ASSERT_TRUE(container->read(registeredNumbersProvider).hasData());
    EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/profile/select-number"));
    EXPECT_TRUE(toastSays(QStringLiteral("Verify a number to make a test call.")));
}

} // namespace
} // namespace velquin::jobs
