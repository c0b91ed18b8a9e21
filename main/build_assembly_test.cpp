// The Build home as the program assembles it: a new user goes from sign-in
// through both first-run pages into the chosen workspace, and the rail's
// first destination lists every workflow with its readiness.
#include "main/app_assembly.h"
#include "main/app_screens_test_fixture.h"

#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/i18n/locale_provider.h"
#include "core/navigation/adaptive_scaffold.h"
#include "core/navigation/destination_search.h"
#include "core/navigation/navigation_rail_controller.h"
#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/route_table.h"
#include "core/router/router_view.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "features/auth/auth_action_button.h"
#include "features/build/ai_chat_screen.h"
#include "features/build/build_screen.h"
#include "features/build/workflow_next_step.h"
#include "features/build/workflow_test_support.h"
#include "features/onboarding/first_run_outcome_screen.h"
#include "features/onboarding/first_run_start_screen.h"
#include "features/profile/plan_tab_test_support.h"
#include "features/profile/profile_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "main/app_root.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>

namespace velquin {
namespace {

// The stand-in's answer with every service ready.
struct ReadyAnswer : testing::WorkflowScreenTest {
    using WorkflowScreenTest::readyAnswer;
};

using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

// Each test signs in at a window width given by the parameter and drives real screens against
// scripted answers. The answered flag decides which user the profile describes: false is a new one
// who still owes the first run, true is one who chose sms. Waits poll with a lambda, since pages
// and answers arrive asynchronously.
class BuildAssemblyTest : public testing::AppScreensTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        // Set before the handlers are registered, so a request can't read the initial zero.
        nowMs = clock.now().toMSecsSinceEpoch();
        installScreens();
        // The profile is rebuilt for each request, so the same route changes its answer within a
        // test once the flag flips. Until then the first-run fields are missing altogether rather
        // than false.
        service.onHandler("GET", "/api/v1/me/profile", [this](const fake::RecordedRequest&) {
            Json consents = velquin::testing::currentConsents();
            Json profile{{"id", "u1"},
                         {"user_id", "u1"},
                         {"name", "Ada"},
                         {"email", "ada@example.com"},
                         {"consents", consents}};
            if (answered) {
                profile["first_run_outcomes_version"] = 1;
                profile["first_run_completed"] = true;
                profile["preferred_capabilities"] = Json::array({"sms"});
                profile["primary_capability"] = "sms";
            }
            return ScriptedResponse::json(200, profile);
        });
        // The posted body is not looked at: whatever is saved, later profile reads say that sms
        // was chosen. A test choosing another capability would need its own handler.
        service.onHandler("POST", "/api/v1/me/profile", [this](const fake::RecordedRequest&) {
            answered = true;
            return ScriptedResponse::json(200, Json::object());
        });
        // The user id matches the one in the profile and readiness answers; keep the three in
        // step.
        service.on("POST", "/api/v1/auth/signin",
                   ScriptedResponse::json(200, {{"access_token", "acc-1"},
                                                {"refresh_token", "ref-1"},
                                                {"user_id", "u1"},
                                                {"expires_in", 900},
                                                {"scope", "full"}}));
        // The borrowed answer is restamped with this user's id and the test's own time, so it
        // describes the signed-in account at the clock the app runs on.
        service.onHandler("GET", "/api/v1/me/workflows/readiness", [this](const fake::RecordedRequest&) {
            Json body = ReadyAnswer::readyAnswer();
            body["user_id"] = "u1";
            body["checked_at"] =
                QDateTime::fromMSecsSinceEpoch(nowMs.load(), Qt::UTC).toString(Qt::ISODate).toStdString();
            return ScriptedResponse::json(200, body);
        });
        // The account itself starts bare: no agents, numbers or contacts, on the free plan.
        service.on("GET", "/api/v1/me/inbound-agents",
                   ScriptedResponse::json(200, {{"agents", Json::array()}}));
        service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, {{"plan", "free"}}));
        service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, {{"numbers", Json::array()}}));
        service.on("GET", "/api/v1/me/contacts",
                   ScriptedResponse::json(200, {{"contacts", Json::array()}, {"version", 1}}));
    }
    // The root is deleted first, while the container and routes its widgets were built on are
    // still in place. What follows is process-wide state that would leak into the next test; the
    // layout direction matters because the Arabic runs turn it right to left. Deleting is harmless
    // if the test stopped before mounting, as the root is then null.
    void TearDown() override {
        dropRoot();
        NavigationRailController::setProfileEditorBuilder({});
        restoreScreens();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    void mount() { showSignedIn({GetParam(), 800}); }
    // Searched anew on each call, since navigation can replace the page and leave a kept pointer
    // stale. A page that exists but is hidden does not count, so the result is null while another
    // page is in front, and callers inside waits test for that first.
    BuildScreen* build() const {
        for (BuildScreen* s : root->findChildren<BuildScreen*>()) {
            if (s->isVisible()) {
                return s;
            }
        }
        return nullptr;
    }
    // The same visible-only lookup for any widget class; S needs its own Q_OBJECT for findChildren
    // to tell it apart from its base.
    template <typename S> S* shown() const {
        for (S* s : root->findChildren<S*>()) {
            if (s->isVisible()) {
                return s;
            }
        }
        return nullptr;
    }
    // Does nothing unless the directory variable is set, so no test may rely on it for settling or
    // for its result. The width is part of the name, which keeps the two runs apart: build_light
    // gives build_light_390.png and build_light_1280.png.
    void shot(const QString& name) {
        const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR");
        if (dir.isEmpty()) {
            return;
        }
        // About 50 ms of event handling, to let pending layout and painting finish before the
        // grab.
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
        QDir().mkpath(dir);
        root->grab().save(QDir(dir).filePath(name + QStringLiteral("_") + QString::number(GetParam()) +
                                             QStringLiteral(".png")));
    }

    // Atomic because both the test body and the request handlers use it.
    std::atomic<bool> answered{false};
    // The stand-in answers from its own thread: it stamps the test's start.
    std::atomic<qint64> nowMs{0};
};

TEST_P(BuildAssemblyTest, ANewUserGoesThroughTheFirstRunIntoTheChosenWorkspace) {
    mount();
    // The sign-in's own resolver sends the new user to the question.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Path, visible screen and pending gate must hold at the same moment: the path alone
            // could change before the page is up, and the gate shows that the first run is still
            // owed.
            return router.currentPath() == QStringLiteral("/onboarding/outcomes") &&
                   shown<FirstRunOutcomeScreen>() != nullptr &&
                   PostAuthGate::instance().pending() == PostAuthDestination::firstRun;
        },
        20000))
        << router.currentLocation().toStdString();
    shot(QStringLiteral("first_run_outcomes"));
    auto* outcomes = shown<FirstRunOutcomeScreen>();
    auto* sms = outcomes->findChild<AppListTile*>(QStringLiteral("onboarding.outcomes.sms"));
    ASSERT_NE(sms, nullptr);
    // Calls the tile's handler directly, so the row needs no scrolling into view on the narrow
    // window.
    sms->params().onTap();
    outcomes->findChild<AuthActionButton*>(QStringLiteral("onboarding.outcomes.continue"))->click();
    ASSERT_TRUE(waitUntil([&] { return shown<FirstRunStartScreen>() != nullptr; }))
        << router.currentLocation().toStdString();
    shot(QStringLiteral("first_run_start"));
    shown<FirstRunStartScreen>()
        ->findChild<AuthActionButton*>(QStringLiteral("onboarding.start.try-now"))
        ->click();
    // The page may be up before its workspace is set, so both are polled, the null check first.
    ASSERT_TRUE(waitUntil([&] {
        return build() != nullptr && build()->workspace() == VelquinCapability::sms;
    })) << router.currentLocation().toStdString();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/build/sms"));
    // The next step is absent until the page has what it needs, hence a wait before its stage is
    // read.
    ASSERT_TRUE(waitUntil([&] { return build()->nextStep() != nullptr; }));
    EXPECT_EQ(build()->nextStep()->params().stage, WorkflowStage::ready);
    shot(QStringLiteral("build_workspace_sms"));
}

TEST_P(BuildAssemblyTest, TheRailsFirstDestinationListsEveryWorkflow) {
    // Set before signing in, so that the first profile read already shows a finished first run and
    // nothing diverts the user to the questions.
    answered = true;
    mount();
    router.go(QStringLiteral("/build"));
    ASSERT_TRUE(waitUntil([&] { return build() != nullptr; })) << router.currentLocation().toStdString();
    const AppLocalizations en(l10n::CatalogueLocale::En);
    // An empty string stands for a missing row as well as a row without a subtitle, which lets the
    // wait below treat both as not ready yet. The id completes the object name: sms looks for
    // build.workflow.sms.
    auto statusOf = [&](const char* id) {
        auto* row = build()->findChild<AppListTile*>(QStringLiteral("build.workflow.") + QLatin1String(id));
        return row && row->params().subtitle ? *row->params().subtitle : QString();
    };
    ASSERT_TRUE(
        waitUntil([&] { return !statusOf("ai_receptionist").isEmpty() && !statusOf("sms").isEmpty(); }));
    EXPECT_EQ(statusOf("sms"), en.workflowReady());
    EXPECT_EQ(statusOf("ai_receptionist"), en.workflowNeedsSetup());
    // Counts all list tiles on the page, not just workflow rows, so adding any other tile there
    // breaks this number.
    EXPECT_EQ(build()->findChildren<AppListTile*>().size(), 6);
    shot(QStringLiteral("build_catalogue"));

    // A row opens its workspace in the same destination.
    build()->findChild<AppListTile*>(QStringLiteral("build.workflow.calling"))->params().onTap();
    ASSERT_TRUE(waitUntil([&] { return build() && build()->workspace() == VelquinCapability::calling; }));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/build/calling"));

    // The home's go-to search opens a screen over Build; Back returns.
    router.go(QStringLiteral("/build"));
    QWidget* field = nullptr;
    // The field is looked up again on each poll, so the click below lands on the page now shown
    // and not on one left behind by the navigation.
    ASSERT_TRUE(waitUntil([&] {
        field = build() ? build()->findChild<QWidget*>(QStringLiteral("build.search")) : nullptr;
        return field && field->isVisible();
    }));
    QTest::mouseClick(field, Qt::LeftButton);
    DestinationSearchPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = root->findChild<DestinationSearchPage*>();
        return page && page->isVisible();
    }));
    QTest::keyClicks(page->queryField(), QStringLiteral("devices"));
    // Checked before the click, which needs a real row to land on.
    ASSERT_NE(page->rowFor(QStringLiteral("/settings/devices")), nullptr);
    QTest::mouseClick(page->rowFor(QStringLiteral("/settings/devices")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings/devices"); }));
    // A single pop has to lead from the devices page to the home, so the search page must not
    // remain as a stop in between.
    router.pop();
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QStringLiteral("/build"); }));
}

TEST_P(BuildAssemblyTest, TheBuildPagesSpeakEachLanguageInBothThemes) {
    answered = true;
    mount();
    router.go(QStringLiteral("/build"));
    ASSERT_TRUE(waitUntil([&] { return build() && build()->findChildren<AppListTile*>().size() == 6; }));
    shot(QStringLiteral("build_light"));
    // The theme is not set back, so the language screenshots that follow are all taken in dark.
    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::dark);
    shot(QStringLiteral("build_dark"));
    // Arabic has to come last: the check after the loop expects the layout direction it leaves
    // behind.
    for (const char* tag : {"de", "ar"}) {
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        const AppLocalizations t = lookupAppLocalizations(AppLocale{QString::fromLatin1(tag), {}, {}});
        // The expected heading comes from a catalogue looked up independently of the page, so the
        // wait ends only when the page itself has switched language.
        ASSERT_TRUE(waitUntil([&] {
            auto* heading =
                build() ? build()->findChild<ElidedLabel*>(QStringLiteral("build.heading")) : nullptr;
            return heading && heading->text() == t.navigationBuild();
        }));
        shot(QStringLiteral("build_") + QLatin1String(tag));
        router.go(QStringLiteral("/build/sms"));
        ASSERT_TRUE(waitUntil([&] { return build() && build()->nextStep(); }));
        shot(QStringLiteral("build_sms_") + QLatin1String(tag));
        router.go(QStringLiteral("/onboarding/outcomes?edit=1"));
        ASSERT_TRUE(waitUntil([&] { return shown<FirstRunOutcomeScreen>() != nullptr; }));
        shot(QStringLiteral("outcomes_") + QLatin1String(tag));
        router.go(QStringLiteral("/onboarding/start?capability=ai_receptionist"));
        ASSERT_TRUE(waitUntil([&] { return shown<FirstRunStartScreen>() != nullptr; }));
        shot(QStringLiteral("start_") + QLatin1String(tag));
        // Returns to the home because the next round begins by waiting for its heading.
        router.go(QStringLiteral("/build"));
    }
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
}

TEST_P(BuildAssemblyTest, TheAssistantWorkspaceOpensTheChatWhichTalksToTheService) {
    answered = true;
    // Registered before mounting, so the answers are in place whenever the app first asks.
    service.on("GET", "/api/v1/me/chats", ScriptedResponse::json(200, {{"chats", Json::array()}}));
    service.on("POST", "/api/v1/me/chat",
               ScriptedResponse::json(200, {{"message", "Here is **your** day."}, {"chat_id", "chat-1"}}));
    mount();
    router.go(QStringLiteral("/build/ai_assistant"));
    AppListTile* link = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        link = build() ? build()->findChild<AppListTile*>(QStringLiteral("build.link.chat")) : nullptr;
        return link != nullptr;
    }));
    link->params().onTap();
    AiChatScreen* chat = nullptr;
    // The assignment inside the condition keeps the chat found by the last poll for use below.
    // Waiting for the restore to end keeps it from mixing with the message about to be sent.
    ASSERT_TRUE(waitUntil([&] { return (chat = shown<AiChatScreen>()) && !chat->state().restoring; }))
        << router.currentLocation().toStdString();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/chat"));
    chat->composer()->setPlainText(QStringLiteral("What is on today?"));
    chat->sendButton()->click();
    // Two messages are the question and the service's reply. The chat id checked next can only
    // come from that reply, as the list of chats was empty.
    ASSERT_TRUE(waitUntil([&] { return chat->state().messages.size() == 2u; }));
    EXPECT_EQ(chat->state().chatId, QStringLiteral("chat-1"));
    shot(QStringLiteral("chat"));
    // Escape goes back to the build destination the chat was opened from.
    QTest::keyClick(chat->composer(), Qt::Key_Escape);
    // Compared by prefix, because the chat was opened from /build/ai_assistant and not from the
    // plain home.
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation().startsWith(QStringLiteral("/build")); }))
        << router.currentLocation().toStdString();
}

// The home advertises the move to web billing under its heading, in every
// theme and language, and its action opens the profile's plan tab.
TEST_P(BuildAssemblyTest, TheHomeAdvertisesTheBillingSwitchAndOpensThePlanTab) {
    answered = true;
    service.on("GET", "/api/v1/me/subscriptions/stripe-switch-offer",
               ScriptedResponse::json(200, testing::eligibleSwitchOffer()));
    service.on("POST", "/api/v1/me/subscriptions/stripe-switch-offer/impression",
               ScriptedResponse::json(200, {{"claimed", true}}));
    mount();
    router.go(QStringLiteral("/build"));
    // Looked up afresh on each use, so a page or banner rebuilt by a theme or language change is
    // never reached through an old pointer.
    auto action = [&]() -> QPushButton* {
        return build() ? build()->findChild<QPushButton*>(QStringLiteral("billing.switch_offer.action"))
                       : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return action() && action()->isVisible(); }));
    shot(QStringLiteral("build_offer_light"));
    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::dark);
    shot(QStringLiteral("build_offer_dark"));
    for (const char* tag : {"de", "ar"}) {
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        const AppLocalizations t = lookupAppLocalizations(AppLocale{QString::fromLatin1(tag), {}, {}});
        ASSERT_TRUE(
            waitUntil([&] { return action() && action()->accessibleName() == t.stripeSwitchView(); }));
        shot(QStringLiteral("build_offer_") + QLatin1String(tag));
    }
    // Clicked after the loop, so the navigation is exercised in Arabic and dark.
    action()->click();
    // Both the address and the selected tab are checked: the first shows where the action points,
    // the second that the profile page obeyed the query.
    ASSERT_TRUE(waitUntil([&] {
        auto* profile = shown<ProfileScreen>();
        return router.currentLocation() == QStringLiteral("/profile?tab=1") && profile &&
               profile->selectedTab() == 1;
    })) << router.currentLocation().toStdString();
}

// Each of the five tests runs once at 390 and once at 1280 pixels wide, ten runs in all, so its
// steps must work in a narrow and a wide window alike.
INSTANTIATE_TEST_SUITE_P(Widths, BuildAssemblyTest, ::testing::Values(390, 1280));

} // namespace
} // namespace velquin
