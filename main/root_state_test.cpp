/*
 * Drives RootState and its helpers through sign-in, resume, window close, tray, link and language
 * events, and checks their effects by counting hook calls and scripted HTTP requests. The fixture
 * builds a fresh container for each test and replaces the window and stream hooks with counters,
 * while time moves only when a test advances the clock. A typical test writes a stored session if
 * it needs one, mounts the root on a start route, then moves the router or calls a handler.
 * Session presence, the post-auth gate, the desktop integration and the log writer are
 * process-wide, so whatever a test changes there has to be put back.
 */
#include "main/root_state.h"

#include "features/conversations/first_use_checks.h"

#include "core/apm/apm_service.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/auth/user_scoped_providers.h"
#include "core/config/env.h"
#include "core/i18n/locale_provider.h"
#include "core/logging/dev_log.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/sse_service.h"
#include "l10n/locale_resolution.h"
#include "main/app_tray.h"
#include "main/desktop_integration.h"
#include "main/desktop_integration_real.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QMenu>

#include <gtest/gtest.h>

#include <stdexcept>

namespace velquin {
namespace {

// The router belongs to the fixture and is moved by hand, with no window behind it. Tests that
// need other hooks or a tray skip mount() and build their own RootState from the same container
// and router.
class RootStateTest : public testing::ServiceTest {
protected:
    AppRouter router;
    int resets = 0;
    int connects = 0;
    // Counts how often user-scoped state is thrown away. It goes up at a sign-in, and must stay at
    // 0 when a stored session is merely restored.
    int userScopedResets = 0;
    int hides = 0;
    std::unique_ptr<UserScopedRegistration> recorder;
    std::unique_ptr<RootState> root;

    void SetUp() override {
        // Back to "not decided yet": present() is then nullopt, which differs from false. Without
        // this, a session left by the previous test would settle the start at once.
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
        // The empty contact book the signed-in services sync against.
        service.on(
            "GET", "/api/v1/me/contacts",
            fake::ScriptedResponse::json(200, {{"contacts", nlohmann::json::array()}, {"version", 4}}));
        createContainer();
        recorder = std::make_unique<UserScopedRegistration>(
            QStringLiteral("profileProvider"), [this](ProviderContainer&) { ++userScopedResets; });
    }

    void TearDown() override {
        // The root goes first: it holds references to the container and the router, and its hooks
        // point back into this fixture.
        root.reset();
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
    }

    // Call it before mount(), because afterFirstFrame() reads the stored session. Tokens go to the
    // secure store, user id and scope to the preferences. An empty scope is not written, so its
    // key stays absent instead of holding an empty string.
    void storeSession(const QString& scope = QString()) {
        secure->values.insert(auth_keys::token, QStringLiteral("tok"));
        secure->values.insert(auth_keys::refreshToken, QStringLiteral("ref"));
        prefs->setValue(auth_keys::userId, QStringLiteral("user-1"));
        if (!scope.isEmpty()) {
            prefs->setValue(auth_keys::scope, scope);
        }
    }

    // The route is set before the root exists, so the root begins on the start route without
    // seeing a change. Hooks not set here do nothing, and there is no tray. afterFirstFrame() has
    // finished on return, so later router moves reach the root's listener.
    void mount(const QString& start) {
        router.setCurrent(start, start);
        RootHooks hooks;
        hooks.resetStreamSession = [this] { ++resets; };
        hooks.connectStream = [this] { ++connects; };
        hooks.hideWindow = [this] { ++hides; };
        root = std::make_unique<RootState>(*container, router, hooks, nullptr);
        testing::run(root->afterFirstFrame());
    }

    // Presence is set before the move, so the route change out of the signed-out area already
    // finds a session. That move is what the root treats as the sign-in.
    void signIn() {
        storeSession();
        SessionPresence::instance().set(true);
        router.go(QStringLiteral("/build"));
    }
    // Only presence and route change; the stored tokens stay where they are.
    void signOut() {
        SessionPresence::instance().set(false);
        router.go(QStringLiteral("/login"));
    }
};

// Matching runs one way: the location must start with a prefix. "/" is therefore not signed-out
// although every prefix begins with it, while "/verify?email=a" is, because the query simply
// follows the prefix.
TEST(RootStateSignedOutRoutes, TheNinePrefixesAndWhatLiesBelowThem) {
    const std::pair<const char*, bool> rows[] = {
        {"/splash", true},
        {"/login", true},
        {"/signup", true},
        {"/verify?email=a", true},
        {"/forgot-password", true},
        {"/reset-password", true},
        {"/device-challenge", true},
        {"/device-management", true},
        {"/mfa-verify", true},
        {"/mfa/x", true},
        {"/build", false},
        {"/profile/select-number", false},
        {"/", false},
        {"/phone", false},
    };
    for (const auto& [location, signedOut] : rows) {
        EXPECT_EQ(RootState::isSignedOutLocation(QString::fromLatin1(location)), signedOut) << location;
    }
}

TEST_F(RootStateTest, ASignedOutStartLeavesTheChoiceToTheSplashAndStartsNothing) {
    mount(QStringLiteral("/splash"));
    // Nothing was stored, so the root leaves presence undecided rather than setting it to false;
    // the splash still has to choose.
    EXPECT_EQ(SessionPresence::instance().present(), std::nullopt);
    EXPECT_EQ(router.currentPath(), QStringLiteral("/splash"));
    EXPECT_FALSE(root->authServicesStarted());
    // 10 s is longer than each of the root's delays (2 s, 3 s and 2 s), so a step started by
    // mistake would have run by now.
    clock.advance(10000);
    EXPECT_EQ(connects, 0);
    EXPECT_EQ(userScopedResets, 0);
}

TEST_F(RootStateTest, SignInStartsTheServicesOnceAndLaterSignInsResetAndReconnect) {
    mount(QStringLiteral("/login"));
    // The provider must not exist yet, or finding it after the sign-in would prove nothing.
    EXPECT_FALSE(container->exists(contactsPermissionProvider));
    signIn();
    EXPECT_TRUE(root->authServicesStarted());
    EXPECT_TRUE(container->exists(contactsPermissionProvider)) << "its value is computed at the start";
    EXPECT_EQ(userScopedResets, 1);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(connects, 0) << "the first stream connection waits 3 s";
    // The root's callbacks are on the stream, with its refresh.
    EXPECT_TRUE(static_cast<bool>(container->read(sseServiceProvider)->callbacks().onJobStatus));
    EXPECT_TRUE(static_cast<bool>(container->read(sseServiceProvider)->callbacks().onAuthRefresh));
    // Reaches the contacts sync at 2000 ms but stays short of the stream connection at 3000 ms.
    clock.advance(RootState::kContactsSyncDelayMs);
    auto cache = contactsCacheProvider.notifier(*container);
    // The clock only triggers the sync; its requests finish asynchronously, so the test waits for
    // version 4, the one scripted in SetUp.
    ASSERT_TRUE(testing::waitUntil([&] { return cache->state().contactsVersion == 4; }));
    EXPECT_EQ(service.count("GET", "/api/v1/me/contacts"), 2) << "the probe and one page";
    // Advances the remaining 3000 - 2000 = 1000 ms, so the first connection falls due exactly
    // here.
    clock.advance(RootState::kFirstStreamConnectDelayMs - RootState::kContactsSyncDelayMs);
    EXPECT_EQ(connects, 1);

    // Moving about inside, and out to sign-in, resets nothing.
    router.go(QStringLiteral("/phone"));
    signOut();
    EXPECT_EQ(userScopedResets, 1);
    // The started flag outlives a sign-out. This is why the next sign-in only resets and
    // reconnects instead of starting the services again.
    EXPECT_TRUE(root->authServicesStarted());

    // The second sign-in: reset, fresh stream session, reconnect now; no second start.
    service.clearRequests();
    signIn();
    EXPECT_EQ(userScopedResets, 2);
    EXPECT_EQ(resets, 2);
    // Went from 1 to 2 without the clock moving: only the first connection is delayed. The 10 s
    // that follow show that no second, delayed one was queued as well.
    EXPECT_EQ(connects, 2);
    clock.advance(10000);
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(service.count("GET", "/api/v1/me/contacts"), 0) << "the contacts sync runs once per process";
}

// The restored session has to clear the "was on a signed-out route" flag, which begins as true.
// Otherwise leaving /splash for /build would look like a fresh sign-in and discard the state of
// the user who is already signed in.
TEST_F(RootStateTest, AStoredSessionStartsTheServicesWithoutAResetWhenTheSplashMovesOn) {
    storeSession();
    mount(QStringLiteral("/splash"));
    EXPECT_TRUE(root->authServicesStarted());
    EXPECT_FALSE(root->wasOnSignedOutRoute());
    router.go(QStringLiteral("/build"));
    EXPECT_EQ(userScopedResets, 0);
    EXPECT_EQ(resets, 0);
}

// A session limited by its scope counts as stored but not as signed in: the gate is set and the
// route moves to /device-management, itself a signed-out location, so the services stay off.
TEST_F(RootStateTest, ADeviceManagementSessionIsHeldThereAndStartsNothing) {
    storeSession(QStringLiteral("device_mgmt_only"));
    mount(QStringLiteral("/splash"));
    EXPECT_EQ(router.currentPath(), QStringLiteral("/device-management"));
    EXPECT_EQ(PostAuthGate::instance().pending(), std::optional(PostAuthDestination::deviceManagement));
    EXPECT_FALSE(root->authServicesStarted());
}

TEST_F(RootStateTest, ResumeReconnectsEveryTimeAndRefreshesAvailabilityAtMostOncePerMinute) {
    mount(QStringLiteral("/login"));
    // Clears the cached answer, so a value found afterwards shows that the resume asked again.
    FirstResultNotificationStatus::setCachedGranted(std::nullopt);
    root->onApplicationState(Qt::ApplicationActive);
    EXPECT_TRUE(velquin::testing::waitUntil([] {
        return FirstResultNotificationStatus::cachedGranted().has_value();
    })) << "the notification permission is asked again on resume";
    // One millisecond short of the interval. The stream still reconnects, taking the count to 2,
    // since that part of a resume is not throttled.
    clock.advance(59999);
    root->onApplicationState(Qt::ApplicationActive);
    EXPECT_EQ(connects, 2);
    // Separate from the root's own instance and counted from its creation here: 0 ms is too early,
    // 60000 ms later it is due once, and the call straight after is refused because the due one
    // restarted the interval.
    ResumeRefresh refresh;
    EXPECT_FALSE(refresh.onResumed());
    clock.advance(60000);
    EXPECT_TRUE(refresh.onResumed());
    EXPECT_FALSE(refresh.onResumed());
    // Only becoming active counts as a resume; hiding leaves the count at 2.
    root->onApplicationState(Qt::ApplicationHidden);
    EXPECT_EQ(connects, 2);
}

// A preference store whose writes of one key fail.
class FailingWrites final : public PreferencesStore {
public:
    InMemoryPreferences inner;
    // Moves the failure forward from the write to the read. With false, reads come from the inner
    // store, which stays empty because setValue() throws before reaching it.
    bool failReads = false;
    QVariant value(const QString& key) const override {
        if (failReads) {
            throw std::runtime_error("store unreadable");
        }
        return inner.value(key);
    }
    bool contains(const QString& key) const override { return inner.contains(key); }
    void setValue(const QString&, const QVariant&) override { throw std::runtime_error("disk full"); }
    void remove(const QString& key) override { inner.remove(key); }
};

TEST(CloseToTrayTest, TheFirstCloseAsksOnceThenHides) {
    struct Row {
        const char* name;
        bool seen;
        bool mounted;
        bool canShow;
        int dialogs;
        // An empty optional means the key was never written, which is not the same as a stored
        // false.
        std::optional<bool> storedAfter;
    };
    // The two last rows differ in what they store. With no navigator the dialog is skipped but the
    // key is written, so later closes count as seen; when unmounted nothing is written. The window
    // hides once in all four.
    const Row rows[] = {
        {"first close", false, true, true, 1, true},
        {"later close", true, true, true, 0, true},
        {"no navigator yet: stored anyway", false, true, false, 0, true},
        {"not mounted: nothing stored", false, false, true, 0, std::nullopt},
    };
    for (const Row& row : rows) {
        auto prefs = std::make_shared<InMemoryPreferences>();
        if (row.seen) {
            prefs->setValue(kTrayHideBannerKey, true);
        }
        int dialogs = 0;
        int hides = 0;
        WindowCloseSteps steps;
        steps.preferences = prefs;
        const bool mounted = row.mounted;
        const bool canShow = row.canShow;
        steps.mounted = [mounted] { return mounted; };
        steps.canShowDialog = [canShow] { return canShow; };
        // A coroutine lambda reads its captures through the closure object, so the closure must
        // outlive the task. It does: the steps are held until run() has finished.
        steps.showDialog = [&dialogs]() -> QCoro::Task<void> {
            ++dialogs;
            co_return;
        };
        steps.hideWindow = [&hides] { ++hides; };
        testing::run(closeToTray(steps));
        EXPECT_EQ(dialogs, row.dialogs) << row.name;
        EXPECT_EQ(hides, 1) << row.name;
        EXPECT_EQ(prefs->getBool(kTrayHideBannerKey), row.storedAfter) << row.name;
    }
}

// Covers a store that fails on write and one that also fails on read. Neither exception may leave
// the task, and the hide must still happen exactly once, or the close button would appear dead.
TEST(CloseToTrayTest, AFailingPreferenceStillHidesTheWindow) {
    for (const bool failReads : {false, true}) {
        auto prefs = std::make_shared<FailingWrites>();
        prefs->failReads = failReads;
        int hides = 0;
        WindowCloseSteps steps;
        steps.preferences = prefs;
        steps.hideWindow = [&hides] { ++hides; };
        EXPECT_NO_THROW(testing::run(closeToTray(steps))) << failReads;
        EXPECT_EQ(hides, 1) << failReads;
    }
}

TEST_F(RootStateTest, TheTrayMenuInEnglishAndItsItems) {
    AppTray tray;
    tray.setUp(QStringLiteral("Velquin"), trayMenuItems(lookupAppLocalizations(AppLocale{}), true));
    QStringList keys;
    QStringList labels;
    for (const TrayMenuItem& item : tray.items()) {
        keys << item.key;
        labels << item.label;
    }
    // The empty key is the separator. It takes a place of its own, so quit sits at index 3 of the
    // menu.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("open"), QStringLiteral("check_updates"), QString(),
                                 QStringLiteral("quit")}));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Open Velquin"), QStringLiteral("Check for updates"),
                                   QString(), QStringLiteral("Quit Velquin")}));
    EXPECT_EQ(tray.tooltip(), QStringLiteral("Velquin"));
    // The packaged image, with the small sizes a tray asks for.
    EXPECT_TRUE(tray.icon().availableSizes().contains(QSize(16, 16)));
    EXPECT_TRUE(tray.icon().availableSizes().contains(QSize(32, 32)));
    ASSERT_EQ(tray.menu()->actions().size(), 4);
    EXPECT_TRUE(tray.menu()->actions().at(2)->isSeparator());
    // Ids are fresh for every build, and a click reports the item's key.
    const int firstOpen = tray.items().front().id;
    tray.setUp(QStringLiteral("Velquin"), trayMenuItems(lookupAppLocalizations(AppLocale{}), true));
    EXPECT_NE(tray.items().front().id, firstOpen);
    // An id from the earlier build maps to no key, so a late click on an old menu cannot trigger
    // an item of the new one.
    EXPECT_TRUE(tray.keyOf(firstOpen).isEmpty());

    router.setCurrent(QStringLiteral("/login"), QStringLiteral("/login"));
    int shown = 0;
    int focused = 0;
    int ended = 0;
    RootHooks hooks;
    hooks.showWindow = [&] { ++shown; };
    hooks.focusWindow = [&] { ++focused; };
    hooks.endProgram = [&] { ++ended; };
    RootState state(*container, router, hooks, &tray);
    QStringList clicked;
    QObject::connect(&tray, &AppTray::itemClicked, [&](const QString& key) { clicked << key; });
    // The click travels from the menu action through the tray's signal to the root: "open" both
    // shows and focuses the window, "quit" calls endProgram.
    tray.menu()->actions().at(0)->trigger();
    tray.menu()->actions().at(3)->trigger();
    EXPECT_EQ(clicked, (QStringList{QStringLiteral("open"), QStringLiteral("quit")}));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(focused, 1);
    EXPECT_EQ(ended, 1);
    testing::run(state.onTrayMenuItem(QStringLiteral("check_updates")));
    // Checking for updates brings the window up as well, hence the second show. The unknown key
    // below changes nothing.
    EXPECT_EQ(shown, 2);
    testing::run(state.onTrayMenuItem(QStringLiteral("other")));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(ended, 1);
}

// A build made without an update feed has nothing to check: its tray never
// offers the check, which could only fail and blame the connection.
TEST_F(RootStateTest, OnlyABuildWithAnUpdateFeedOffersTheCheck) {
    // Copies the process-wide integration and puts it back on scope exit, which also covers the
    // early return of a failed ASSERT.
    struct Restore {
        DesktopIntegration saved = desktopIntegration();
        ~Restore() { desktopIntegration() = saved; }
    } restore;
    // The "this build" row expects no offer only because the feed address is empty, so this
    // precondition is checked first.
    ASSERT_TRUE(Env::updateFeedUrl().isEmpty()) << "the test build is made without a feed";
    DesktopIntegration withFeed;
    withFeed.offersUpdateCheck = [] { return true; };
    // Only the real answer to the question; the rest stays off the desktop.
    DesktopIntegration thisBuild;
    thisBuild.offersUpdateCheck =
        realDesktopIntegration([] { return nullptr; }, [] { return nullptr; }).offersUpdateCheck;
    const struct {
        const char* name;
        DesktopIntegration integration;
        bool offered;
    } rows[] = {
        {"this build", withDefaults(thisBuild), false},
        {"a build with a feed", withDefaults(withFeed), true},
        {"no update checker", withDefaults({}), false},
    };
    router.setCurrent(QStringLiteral("/login"), QStringLiteral("/login"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Has to be in place before refreshTrayMenu(), which decides from it whether the check is
        // offered.
        desktopIntegration() = row.integration;
        AppTray tray;
        RootState state(*container, router, RootHooks{}, &tray);
        // Keys do not depend on the language, so a German menu can be checked by key.
        state.refreshTrayMenu(lookupAppLocalizations(AppLocale{QStringLiteral("de")}));
        QStringList keys;
        for (const TrayMenuItem& item : tray.items()) {
            keys << item.key;
        }
        EXPECT_EQ(keys.contains(QStringLiteral("check_updates")), row.offered)
            << keys.join(u',').toStdString();
        // Open, check, separator and quit make 4; without the check 3 remain.
        EXPECT_EQ(keys.size(), row.offered ? 4 : 3);
    }
}

// "Check for updates" answers the user, not only the log.
TEST_F(RootStateTest, CheckForUpdatesShowsWhatTheCheckFound) {
    using Kind = UpdateCheckResult::Kind;
    // Put back however the test ends: the lambdas below see its locals.
    struct Restore {
        DesktopIntegration saved = desktopIntegration();
        ~Restore() { desktopIntegration() = saved; }
    } restore;
    // Captured by reference, so each row's assignment changes what the next check returns. An
    // empty optional stands for "no update checker", for which no dialog appears at all.
    std::optional<UpdateCheckResult> result;
    QStringList dialogs;
    DesktopIntegration fake;
    fake.checkForUpdates = [&]() -> QCoro::Task<std::optional<UpdateCheckResult>> {
        co_return std::optional<UpdateCheckResult>(result);
    };
    fake.showMessageDialog = [&](QString title, QString body, QString button) -> QCoro::Task<void> {
        dialogs << title + QLatin1Char('|') + body + QLatin1Char('|') + button;
        co_return;
    };
    desktopIntegration() = withDefaults(fake);
    mount(QStringLiteral("/login"));
    const struct {
        const char* name;
        std::optional<UpdateCheckResult> result;
        QStringList dialogs;
    } rows[] = {
        {"an update",
         UpdateCheckResult{Kind::available, QStringLiteral("2.1 beta")},
         {QStringLiteral("Update available|Velquin 2.1 beta is available.|Got it")}},
        {"up to date",
         UpdateCheckResult{Kind::upToDate, QStringLiteral("1.4.0")},
         {QStringLiteral("You’re up to date|Velquin 1.4.0 is the latest version.|Got it")}},
        {"a failure",
         UpdateCheckResult{Kind::failed, {}},
         {QStringLiteral("Couldn’t check for updates|Check your connection and try again.|Got it")}},
        {"no update checker", std::nullopt, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dialogs.clear();
        result = row.result;
        testing::run(root->onTrayMenuItem(QStringLiteral("check_updates")));
        EXPECT_EQ(dialogs, row.dialogs);
    }
}

TEST_F(RootStateTest, LinksGoThroughTheExternalLinkRoutes) {
    mount(QStringLiteral("/login"));
    // Text that is no link, and an empty string, are dropped without moving the router.
    root->handleAppLink(QStringLiteral("not a link"));
    root->handleAppLink(QString());
    EXPECT_EQ(router.currentPath(), QStringLiteral("/login"));
    SessionPresence::instance().set(true);
    root->handleAppLink(QStringLiteral("velquin://app/job/abc-123"));
    EXPECT_EQ(router.currentPath(), QStringLiteral("/job/abc-123"));
}

// Two things must happen before a held link is released: the session is settled and the route has
// left the splash. Each is done separately here to show that one alone is not enough.
TEST_F(RootStateTest, AStartLinkWaitsForTheSplashThenTakesTheUsualRedirects) {
    mount(QStringLiteral("/splash"));
    root->handleAppLink(QStringLiteral("velquin://app/settings/devices"));
    // Lets queued work run, so that the link still being held is a decision and not just a step
    // that has not had its turn.
    QCoreApplication::processEvents();
    EXPECT_EQ(router.currentPath(), QStringLiteral("/splash")) << "the session is not settled yet";
    EXPECT_TRUE(root->holdsLink());

    // The splash settles: signed in, with mandatory consents missing.
    SessionPresence::instance().set(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(root->holdsLink()) << "still on the splash, which picks the first screen";
    // The gate is set before the move, so the released link meets it and is redirected back to the
    // consent page instead of opening /settings/devices.
    PostAuthGate::instance().set(PostAuthDestination::legalConsent);
    router.go(QStringLiteral("/legal/consent"));
    ASSERT_TRUE(testing::waitUntil([&] { return !root->holdsLink(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(router.currentPath(), QStringLiteral("/legal/consent")) << "the consent gate still holds";

    // Once settled, a link is followed at once.
    PostAuthGate::instance().clear();
    root->handleAppLink(QStringLiteral("velquin://app/settings/devices"));
    EXPECT_EQ(router.currentPath(), QStringLiteral("/settings/devices"));
}

TEST_F(RootStateTest, ACloseHidesToATrayAndEndsTheProgramWhereThereIsNone) {
    for (const bool tray : {true, false}) {
        router.setCurrent(QStringLiteral("/login"), QStringLiteral("/login"));
        int hidden = 0;
        int ended = 0;
        RootHooks hooks;
        hooks.hideWindow = [&] { ++hidden; };
        hooks.endProgram = [&] { ++ended; };
        hooks.trayAvailable = [tray] { return tray; };
        RootState state(*container, router, hooks, nullptr);
        // The first pass stores the key; without removing it, the pass without a tray would find
        // true and could not show that nothing is stored.
        prefs->remove(kTrayHideBannerKey);
        testing::run(state.onWindowClose());
        EXPECT_EQ(hidden, tray ? 1 : 0) << tray;
        EXPECT_EQ(ended, tray ? 0 : 1) << tray;
        // The "still running" notice is about the tray: not stored without one.
        EXPECT_EQ(prefs->getBool(kTrayHideBannerKey), tray ? std::optional<bool>(true) : std::nullopt)
            << tray;
    }
}

TEST_F(RootStateTest, AChangedLanguagePushesTheDeviceRecordOnceAndAFailureLogsItsTypeOnly) {
    storeSession();
    APMService::instance().setDeviceId(QStringLiteral("dev-1"));
    // Answers are used in order: the first push, for "de", succeeds; the second, for "fr", fails
    // with a body that must not reach the log.
    service.onSequence("PUT", "/api/v1/me/device/tokens",
                       {fake::ScriptedResponse::json(200, nlohmann::json::object()),
                        fake::ScriptedResponse::json(500, {{"error", "secret-detail-from-server"}})});
    mount(QStringLiteral("/build"));
    QStringList lines;
    // Records the error's type and text along with the line, so server detail would be caught in
    // whichever of them it appeared.
    setLocalDevLogWriter([&lines](const LocalLogEntry& e) {
        lines << e.line + (e.error ? QStringLiteral(" ") + e.error->type + e.error->text : QString());
    });
    auto locale = container->read(localeNotifierProvider);

    // The root compares with the language tag it remembers, so a notification without a change
    // sends nothing. The later repeat with "de" shows that the tag is updated after a push.
    root->onLocaleStateChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(service.count("PUT", "/api/v1/me/device/tokens"), 0) << "same language: nothing";

    locale->setUserLocale(AppLocale{QStringLiteral("de")});
    root->onLocaleStateChanged();
    ASSERT_TRUE(testing::waitUntil([&] { return service.count("PUT", "/api/v1/me/device/tokens") == 1; }));
    EXPECT_EQ(service.requests("PUT", "/api/v1/me/device/tokens").front().json().value("app_locale", ""),
              "de");
    root->onLocaleStateChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(service.count("PUT", "/api/v1/me/device/tokens"), 1) << "the same language again";

    locale->setUserLocale(AppLocale{QStringLiteral("fr")});
    root->onLocaleStateChanged();
    ASSERT_TRUE(testing::waitUntil([&] {
        return lines.filter(QStringLiteral("Failed to push locale to backend Device record")).size() == 1;
    }));
    // The writer holds a reference to the local list, so it is removed before the test ends.
    setLocalDevLogWriter({});
    EXPECT_TRUE(lines.filter(QStringLiteral("secret-detail-from-server")).isEmpty())
        << lines.join('\n').toStdString();
    // The device id is process-wide too and would otherwise carry over into later tests.
    APMService::instance().setDeviceId(QString());
}

} // namespace
} // namespace velquin
