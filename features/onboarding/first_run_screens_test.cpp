/*
 * Drives the outcome, start and notification pages as a user would and checks where the router
 * ends up, what was posted to the profile, which preference flags were set and which events were
 * logged. The fixture scripts the profile service, registers the first-run routes and collects log
 * lines; each test then places a screen, or pushes its route, taps by object name and waits for
 * the asynchronous result. Since saving and navigation finish later than the click, tests wait for
 * a path or a busy flag before they read the rest. Route builders, the log writer and the
 * notification access are process-wide and are put back after each test.
 */
#include "features/onboarding/first_run_outcome_screen.h"

#include "core/logging/dev_log.h"
#include "core/router/post_auth_resolver.h"
#include "core/router/route_table.h"
#include "core/utils/async_wait.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_page_header.h"
#include "features/auth/auth_action_button.h"
#include "features/build/workflow_test_support.h"
#include "features/onboarding/first_run_rules.h"
#include "features/onboarding/first_run_start_screen.h"
#include "features/onboarding/first_run_telemetry.h"
#include "features/onboarding/notifications_permission_screen.h"
#include "features/onboarding/onboarding_page_parts.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace velquin {
namespace {

using Cap = VelquinCapability;
using fake::ScriptedResponse;
using testing::waitUntil;

// The first-run pages against the stand-in, with the developer log caught
// so the events can be read in order.
class FirstRunScreensTest : public testing::WorkflowScreenTest, public ::testing::WithParamInterface<int> {
protected:
    // The width and the profile reply are in place before the base SetUp runs. A test that needs
    // another reply scripts the same method and path again.
    void SetUp() override {
        width = GetParam();
        service.on("POST", "/api/v1/me/profile", ScriptedResponse::json(200, Json::object()));
        FirstRunTelemetry::instance().resetForTests();
        // The current builders are copied before registerFirstRunScreens binds its own, so that
        // TearDown can restore the table for tests that run later in this process.
        for (const RouteDefinition& route : routeTable()) {
            builders.emplace_back(route.pattern, route.builder);
        }
        registerFirstRunScreens();
        testing::WorkflowScreenTest::SetUp();
        // Installed after the base SetUp, so lines logged during that setup do not reach the event
        // lists.
        setLocalDevLogWriter([this](const LocalLogEntry& entry) { lines.push_back(entry.line); });
    }
    void TearDown() override {
        // The writer captures this fixture and must go before the members it writes to.
        setLocalDevLogWriter({});
        setNotificationPermissionAccessForTests(std::nullopt);
        testing::WorkflowScreenTest::TearDown();
        for (auto& [pattern, builder] : builders) {
            bindRouteBuilder(pattern, builder);
        }
    }
    // Puts a screen straight into the page without navigating, so the router stays where it was
    // until the screen itself moves it. The container is set before the screen joins the layout,
    // and the events processed afterwards let it build. The screen becomes a child of the page,
    // which then owns it.
    template <typename S> S* place(S* screen) {
        screen->setContainer(container.get());
        // A second call in one test reuses the layout and adds its screen beside the earlier one,
        // so lookups should start from the returned screen, not from the window.
        QLayout* layout = page()->layout() ? page()->layout() : new QVBoxLayout(page());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        QApplication::processEvents();
        return screen;
    }
    // The first-run event ids logged, in order.
    QStringList events() const {
        QStringList out;
        for (const QString& line : lines) {
            if (line.startsWith(QStringLiteral("first_run."))) {
                // A line reads "first_run.try_now | event=...", and the part before the first
                // separator is the event id.
                out << line.section(QStringLiteral(" | "), 0, 0);
            }
        }
        return out;
    }
    // Returns the first matching line, or an empty string when the event was never logged; a
    // contains check on that result then fails instead of crashing.
    QString lineOf(const QString& event) const {
        for (const QString& line : lines) {
            if (line.contains(QStringLiteral("event=") + event)) {
                return line;
            }
        }
        return {};
    }
    static AuthActionButton* button(QWidget* screen, const char* name) {
        return screen->findChild<AuthActionButton*>(QLatin1String(name));
    }
    // Calls the row's tap handler directly rather than sending a mouse event, so a row need not be
    // scrolled into view. A failed ASSERT leaves only this helper; the calling test goes on.
    static void tapRow(QWidget* screen, const QString& name) {
        auto* row = screen->findChild<AppListTile*>(name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        ASSERT_TRUE(row->params().onTap) << name.toStdString();
        row->params().onTap();
    }
    int profilePosts() const { return service.count("POST", "/api/v1/me/profile"); }
    // Needs at least one earlier post, as back() on an empty list is undefined; the tests call it
    // after waiting for a navigation that follows the save.
    Json lastPost() const { return service.requests("POST", "/api/v1/me/profile").back().json(); }

    std::vector<QString> lines;
    std::vector<std::pair<QString, RouteBuilder>> builders;
    const AppLocalizations en{l10n::CatalogueLocale::En};
};

TEST_P(FirstRunScreensTest, OneChoiceSavesItAsPrimaryAndOpensItsStart) {
    auto* screen = place(new FirstRunOutcomeScreen(false));
    // With nothing selected there is nothing to save, so the button starts disabled and the tap on
    // a row enables it.
    EXPECT_FALSE(button(screen, "onboarding.outcomes.continue")->isEnabled());
    // The first step of a first run has no back button; the primary step does, as the test with
    // two choices shows.
    EXPECT_EQ(screen->findChild<AppBackButton*>(QStringLiteral("onboarding.outcomes.back")), nullptr);
    tapRow(screen, QStringLiteral("onboarding.outcomes.sms"));
    ASSERT_TRUE(button(screen, "onboarding.outcomes.continue")->isEnabled());
    button(screen, "onboarding.outcomes.continue")->click();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/onboarding/start"); }));
    // The chosen capability travels in the query, which is how the start page knows what to
    // present.
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/onboarding/start?capability=sms"));
    const Json body = lastPost();
    EXPECT_EQ(body.value("preferred_capabilities", Json()), Json::array({"sms"}));
    EXPECT_EQ(body.value("primary_capability", Json()), "sms");
    // The flag is stored under the user's id, so answering as one user leaves the others
    // unanswered.
    EXPECT_TRUE(prefs->getBool(firstRunRespondedKey(QStringLiteral("user-1"))).value_or(false));
    EXPECT_EQ(events(), QStringList({"first_run.outcomes_viewed", "first_run.outcomes_submitted",
                                     "first_run.start_viewed"}));
    EXPECT_TRUE(lineOf(QStringLiteral("first_run.outcomes_submitted"))
                    .contains(QStringLiteral("primary_capability_id=sms")));
}

// Continue pressed by the keyboard: the primary step starts with the
// keyboard on its first choice, its ring shown, not parked on the screen.
TEST_P(FirstRunScreensTest, ThePrimaryStepStartsWithTheKeyboardOnItsFirstChoice) {
    auto* screen = place(new FirstRunOutcomeScreen(false));
    // Qt reports a focus widget only for the active window, so without this call the focus checks
    // below could never succeed.
    QApplication::setActiveWindow(screen->window());
    // Calling is tapped first, yet the wait below expects ai_receptionist: the first choice
    // follows the offered order, not the order of the taps.
    tapRow(screen, QStringLiteral("onboarding.outcomes.calling"));
    tapRow(screen, QStringLiteral("onboarding.outcomes.ai_receptionist"));
    AuthActionButton* next = button(screen, "onboarding.outcomes.continue");
    // The reason matters as well as the focus: it marks the button as reached by the keyboard,
    // which the ring on the next step depends on.
    next->setFocus(Qt::TabFocusReason);
    QTest::keyClick(next, Qt::Key_Space);
    ASSERT_TRUE(screen->inPrimaryStep());
    // The step may build its rows again: the choice by its name.
    EXPECT_TRUE(waitUntil(
        [&] {
            QWidget* f = QApplication::focusWidget();
            return f && f->objectName() == QStringLiteral("onboarding.primary.ai_receptionist");
        },
        2000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nothing");
    // Read again after the wait, because a rebuild replaces the rows and an earlier pointer could
    // be stale.
    auto* first = qobject_cast<AppListTile*>(QApplication::focusWidget());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isFocusVisible());
}

TEST_P(FirstRunScreensTest, TwoChoicesAskForThePrimaryAndBackKeepsTheSelection) {
    auto* screen = place(new FirstRunOutcomeScreen(false));
    tapRow(screen, QStringLiteral("onboarding.outcomes.calling"));
    tapRow(screen, QStringLiteral("onboarding.outcomes.ai_receptionist"));
    button(screen, "onboarding.outcomes.continue")->click();
    ASSERT_TRUE(screen->inPrimaryStep());
    EXPECT_EQ(profilePosts(), 0) << "nothing is saved before the primary";
    QStringList rows;
    for (auto* row : screen->findChildren<AppListTile*>()) {
        rows << row->objectName();
    }
    // Lists just the two selected capabilities, in offered order although calling was tapped
    // first.
    EXPECT_EQ(rows, QStringList({"onboarding.primary.ai_receptionist", "onboarding.primary.calling"}));
    // Moving to this step chooses nothing by itself; the button waits until one of the rows is
    // tapped.
    EXPECT_FALSE(button(screen, "onboarding.outcomes.continue")->isEnabled());
    EXPECT_EQ(button(screen, "onboarding.outcomes.skip"), nullptr);
    EXPECT_NE(screen->findChild<AppBackButton*>(QStringLiteral("onboarding.outcomes.back")), nullptr);

    // Back from the primary step returns to the selection within the same screen and does not
    // navigate.
    screen->back();
    EXPECT_FALSE(screen->inPrimaryStep());
    EXPECT_EQ(screen->selection(), (std::vector<Cap>{Cap::aiReceptionist, Cap::calling}));
    button(screen, "onboarding.outcomes.continue")->click();
    tapRow(screen, QStringLiteral("onboarding.primary.calling"));
    button(screen, "onboarding.outcomes.continue")->click();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/onboarding/start"); }));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/onboarding/start?capability=calling"));
    EXPECT_EQ(lastPost().value("preferred_capabilities", Json()),
              Json::array({"ai_receptionist", "calling"}));
    // The primary step is entered twice, once before and once after going back, so primary_viewed
    // appears twice. The submission is logged once, with the save.
    EXPECT_EQ(events(), QStringList({"first_run.outcomes_viewed", "first_run.primary_viewed",
                                     "first_run.primary_viewed", "first_run.outcomes_submitted",
                                     "first_run.start_viewed"}));
}

TEST_P(FirstRunScreensTest, AFailedSaveKeepsTheChoicesAndSaysSo) {
    // Replaces the successful reply from SetUp for this test.
    service.on("POST", "/api/v1/me/profile", ScriptedResponse::json(500, {{"error", "down"}}));
    auto* screen = place(new FirstRunOutcomeScreen(false));
    tapRow(screen, QStringLiteral("onboarding.outcomes.meeting_recorder"));
    button(screen, "onboarding.outcomes.continue")->click();
    // The 4 s bottom message in every window, as the kit's other failures.
    ASSERT_TRUE(waitUntil([&] { return bottomNotices().contains(en.firstRunSaveFailed()); }));
    // The message can appear while the save is still winding down, so the button is checked only
    // after saving has ended.
    ASSERT_TRUE(waitUntil([&] { return !screen->saving(); }));
    // The fixture starts on /settings, so an unchanged path means the failed save did not move on
    // to the start page.
    EXPECT_EQ(router.currentPath(), QStringLiteral("/settings"));
    EXPECT_EQ(screen->selection(), std::vector<Cap>{Cap::meetingRecorder});
    EXPECT_TRUE(button(screen, "onboarding.outcomes.continue")->isEnabled());
    // The answered flag must stay unset after a failure; otherwise the device would record an
    // answer the profile never received.
    EXPECT_FALSE(prefs->getBool(firstRunRespondedKey(QStringLiteral("user-1"))).value_or(false));
    EXPECT_EQ(events().last(), QStringLiteral("first_run.preference_save_failed"));
}

TEST_P(FirstRunScreensTest, SkipCompletesTheFirstRunOrSignsInFirst) {
    auto* screen = place(new FirstRunOutcomeScreen(false));
    button(screen, "onboarding.outcomes.skip")->click();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/build"); }));
    // The whole body is compared, so this also proves that skipping sends no preferred or primary
    // capability.
    EXPECT_EQ(lastPost(), (Json{{"first_run_completed", true}, {"first_run_outcomes_version", 1}}));
    EXPECT_TRUE(prefs->getBool(onboardingCompletedKey(QStringLiteral("user-1"))).value_or(false));
    EXPECT_EQ(events().last(), QStringLiteral("first_run.outcomes_skipped"));

    router.go(QStringLiteral("/settings"));
    QApplication::processEvents();
    // The user id is kept in both the preferences and the secure store, so both copies are removed
    // to leave the screen without a signed-in user.
    prefs->remove(auth_keys::userId);
    secure->values.remove(auth_keys::userId);
    // Counted here because the first skip has already posted once; an equal count afterwards shows
    // that the signed-out skip went to the login page without trying to save.
    const int posts = profilePosts();
    auto* again = place(new FirstRunOutcomeScreen(false));
    button(again, "onboarding.outcomes.skip")->click();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/login"); }));
    EXPECT_EQ(profilePosts(), posts);
}

TEST_P(FirstRunScreensTest, EditModeRestoresTheSavedChoicesAndLeavesBySaving) {
    // The saved order is sms, calling and the primary is live_call_notes; the screen is expected
    // to turn these into calling, sms with calling as primary.
    service.on("GET", "/api/v1/me/profile",
               ScriptedResponse::json(200, {{"user_id", "user-1"},
                                            {"preferred_capabilities", {"sms", "calling"}},
                                            {"primary_capability", "live_call_notes"}}));
    // The profile may already have been loaded with the earlier reply, so it is dropped to make
    // the screen fetch this one.
    container->invalidate(profileProvider);
    // Pushed rather than opened with go, so /settings stays underneath and saving has a page to
    // return to.
    router.push(QStringLiteral("/onboarding/outcomes?edit=1"));
    QApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return window.findChild<FirstRunOutcomeScreen*>() != nullptr; }));
    auto* screen = window.findChild<FirstRunOutcomeScreen*>();
    EXPECT_TRUE(screen->editMode());
    ASSERT_TRUE(waitUntil([&] { return !screen->restoring(); }));
    EXPECT_EQ(screen->selection(), (std::vector<Cap>{Cap::calling, Cap::sms}));
    EXPECT_EQ(screen->primary(), Cap::calling) << "live call notes restore as calling";
    EXPECT_EQ(button(screen, "onboarding.outcomes.skip"), nullptr);
    EXPECT_EQ(button(screen, "onboarding.outcomes.continue")->label(), en.commonSave());

    // Two capabilities are selected, but the restored primary is one of them, so one click saves
    // without passing through the primary step.
    button(screen, "onboarding.outcomes.continue")->click();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings"); }));
    // One entry left means the edit page was removed; going to /settings anew could show the same
    // path with a deeper stack.
    EXPECT_EQ(router.stack().size(), 1u) << "popped back";
    EXPECT_EQ(lastPost().value("primary_capability", Json()), "calling");
    EXPECT_EQ(events(), QStringList({"first_run.outcomes_viewed"})) << "edits record nothing else";
}

TEST_P(FirstRunScreensTest, EditModeWithoutItsChoicesOffersARetry) {
    service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(500, {{"error", "down"}}));
    container->invalidate(profileProvider);
    auto* screen = place(new FirstRunOutcomeScreen(true));
    ASSERT_TRUE(waitUntil(
        [&] { return screen->findChild<QWidget*>(QStringLiteral("onboarding.outcomes.restoreError")); }));
    // A tap is still accepted after the failed restore, but saving stays disabled: posting now
    // would replace saved choices the screen has not seen.
    tapRow(screen, QStringLiteral("onboarding.outcomes.sms"));
    EXPECT_FALSE(button(screen, "onboarding.outcomes.continue")->isEnabled());

    service.on(
        "GET", "/api/v1/me/profile",
        ScriptedResponse::json(200, {{"user_id", "user-1"}, {"preferred_capabilities", {"ai_assistant"}}}));
    screen->restore();
    ASSERT_TRUE(waitUntil([&] { return screen->choicesReady(); }));
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("onboarding.outcomes.restoreError")), nullptr);
    // Restoring adds to the selection rather than replacing it: sms tapped during the failure is
    // kept, and ai_assistant from the profile joins it in offered order.
    EXPECT_EQ(screen->selection(), (std::vector<Cap>{Cap::aiAssistant, Cap::sms}));
}

// Each row opens the start page for one capability and leaves it by one of the two buttons. Trying
// now leads to the workspace of that capability, while setting up later leads to the plain /build
// page.
TEST_P(FirstRunScreensTest, TheStartPageCompletesTheFirstRunIntoTheWorkspace) {
    struct Row {
        Cap capability;
        bool now;
        const char* location;
        const char* event;
    } rows[] = {
        {Cap::sms, true, "/build/sms", "first_run.try_now"},
        {Cap::liveCallNotes, true, "/build/calling?notes=1", "first_run.try_now"},
        {Cap::aiAssistant, false, "/build", "first_run.setup_later"},
    };
    for (const Row& row : rows) {
        // Each row ends on a workspace, so the router is sent back first; otherwise the wait for
        // the next location would begin from the previous result.
        router.go(QStringLiteral("/settings"));
        QApplication::processEvents();
        lines.clear();
        auto* screen = place(new FirstRunStartScreen(row.capability));
        auto* intro = screen->findChild<OnboardingIntro*>();
        // Live call notes are shown with the description of calling, although the lookup has a
        // separate text for them.
        EXPECT_EQ(intro->subtitle()->text(),
                  firstRunCapabilityDescription(en, row.capability == Cap::liveCallNotes ? Cap::calling
                                                                                         : row.capability));
        AuthActionButton* now = button(screen, "onboarding.start.try-now");
        AuthActionButton* later = button(screen, "onboarding.start.set-up-later");
        (row.now ? now : later)->click();
        (row.now ? now : later)->click();
        ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QLatin1String(row.location); }))
            << router.currentLocation().toStdString();
        // The button is clicked twice in a row, yet the event is expected once, so the second
        // click must be ignored while the first is being handled.
        EXPECT_EQ(events(), QStringList({"first_run.start_viewed", row.event}));
        if (row.capability == Cap::liveCallNotes) {
            EXPECT_TRUE(
                lineOf(QLatin1String(row.event)).contains(QStringLiteral("primary_capability_id=calling")));
        }
    }
    // The count runs over the whole test: three rows with two clicks each make six clicks and
    // three posts.
    EXPECT_EQ(profilePosts(), 3) << "one save for two taps";
}

TEST_P(FirstRunScreensTest, TheStartPageKeepsTheUserWhenTheSaveFails) {
    service.on("POST", "/api/v1/me/profile", ScriptedResponse::json(503, {{"error", "down"}}));
    auto* screen = place(new FirstRunStartScreen(Cap::calling));
    button(screen, "onboarding.start.try-now")->click();
    // The 4 s bottom message in every window, as the kit's other failures.
    ASSERT_TRUE(waitUntil([&] { return bottomNotices().contains(en.firstRunSaveFailed()); }));
    // Waiting for busy to clear matters here, as the button is expected to be usable again for
    // another attempt.
    ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
    EXPECT_TRUE(button(screen, "onboarding.start.try-now")->isEnabled());
    // Completion is recorded on the device only after the profile accepts it, so a failed save
    // leaves the first run open.
    EXPECT_FALSE(prefs->getBool(onboardingCompletedKey(QStringLiteral("user-1"))).value_or(false));
    EXPECT_EQ(events().last(), QStringLiteral("first_run.completion_save_failed"));
}

TEST_P(FirstRunScreensTest, TheNotificationPageWaitsAtMostTwoSecondsForItsCheck) {
    // A check that does not answer by itself: it ends only when the test calls finish, so the page
    // must rely on its own time limit.
    auto never = std::make_shared<Completion>();
    int requests = 0;
    setNotificationPermissionAccessForTests(
        NotificationPermissionAccess{[never]() -> QCoro::Task<bool> {
                                         co_await waitFor(never);
                                         co_return true;
                                     },
                                     [&requests]() -> QCoro::Task<NotificationPermissionResult> {
                                         ++requests;
                                         co_return NotificationPermissionResult::granted;
                                     },
                                     [] {}});
    // With automatic advance off, time moves only through advance, so the limit is reached by the
    // step below and not by how long the test takes.
    clock.setAutoAdvance(false);
    auto* screen = place(new NotificationsPermissionScreen);
    EXPECT_EQ(button(screen, "onboarding.notifications.enable"), nullptr) << "hidden until the check ends";
    clock.advance(NotificationsPermissionScreen::kCheckBoundMs);
    ASSERT_TRUE(waitUntil([&] { return screen->granted().has_value(); }));
    // A check that runs out of time counts as not granted, which leaves both enabling and skipping
    // open to the user.
    EXPECT_FALSE(*screen->granted());
    ASSERT_NE(button(screen, "onboarding.notifications.skip"), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("onboarding.notifications.status")), nullptr);

    button(screen, "onboarding.notifications.enable")->click();
    // The granted state alone is not enough to wait for, since the page may still be busy with the
    // request when it changes.
    ASSERT_TRUE(waitUntil([&] { return screen->granted() == true && !screen->busy(); }));
    EXPECT_EQ(requests, 1);
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("onboarding.notifications.status")), nullptr);
    // Once permission is granted there is nothing left to put off, so the skip button gives way to
    // continue.
    EXPECT_EQ(button(screen, "onboarding.notifications.skip"), nullptr);
    // Time runs by itself again, so that timers behind the save and the navigation are not left
    // hanging on the stopped clock.
    clock.setAutoAdvance(true, 1000);
    button(screen, "onboarding.notifications.continue")->click();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/build"); }));
    // Unlike skipping the outcomes, this page sends no outcomes version, and the answered flag
    // below stays unset: the first run is complete without the question having been answered.
    EXPECT_EQ(lastPost(), (Json{{"first_run_completed", true}}));
    EXPECT_TRUE(prefs->getBool(onboardingCompletedKey(QStringLiteral("user-1"))).value_or(false));
    EXPECT_FALSE(prefs->getBool(firstRunRespondedKey(QStringLiteral("user-1"))).value_or(false));
    // Releases the coroutine still waiting on the check, so that it can finish instead of staying
    // suspended after the test.
    never->finish();
}

TEST_P(FirstRunScreensTest, WithoutANotificationServerNotNowStillCompletes) {
    // The check answers at once with false and each request is denied, so the page never reaches
    // the granted state.
    setNotificationPermissionAccessForTests(NotificationPermissionAccess{
        []() -> QCoro::Task<bool> { co_return false; },
        []() -> QCoro::Task<NotificationPermissionResult> { co_return NotificationPermissionResult::denied; },
        [] {}});
    auto* screen = place(new NotificationsPermissionScreen);
    ASSERT_TRUE(waitUntil([&] { return screen->granted().has_value(); }));
    button(screen, "onboarding.notifications.enable")->click();
    ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
    // A denied request leaves the answer at false, and no settings dialog opens; the user stays on
    // the page with the skip button still there.
    EXPECT_EQ(screen->granted(), false);
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("permissionSettingsDialog")), nullptr);
    button(screen, "onboarding.notifications.skip")->click();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/build"); }));
    EXPECT_EQ(lastPost(), (Json{{"first_run_completed", true}}));
}

// Runs every test of the fixture twice, once with a width of 390 and once with 1280; GetParam
// hands the value to SetUp.
INSTANTIATE_TEST_SUITE_P(Widths, FirstRunScreensTest, ::testing::Values(390, 1280));

} // namespace
} // namespace velquin
