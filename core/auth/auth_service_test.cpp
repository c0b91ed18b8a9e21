#include "core/auth/auth_service.h"

#include "core/apm/apm_service.h"
#include "core/apm/remote_log_service.h"
#include "core/auth/session_navigation.h"
#include "core/auth/session_presence.h"
#include "core/auth/user_scoped_providers.h"
#include "core/calling/caller_id_prefs.h"
#include "core/logging/telemetry_auth.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/services/device_id_manager.h"
#include "core/utils/clock.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/deferred_secure_storage.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::FakeService;
using fake::ScriptedResponse;
using velquin::testing::run;

// None of the session's secrets is stored (the device id may be).
bool noSession(const InMemorySecureStorage& secure) {
    return !secure.values.contains(auth_keys::token) && !secure.values.contains(auth_keys::refreshToken) &&
           !secure.values.contains(auth_keys::userId);
}
using velquin::testing::waitUntil;

const char* kRefresh = "/api/v1/auth/refresh";

Json tokenAnswer(const std::string& access, const std::string& user = "u1") {
    return {
        {"access_token", access}, {"refresh_token", "r-" + access}, {"user_id", user}, {"expires_in", 900}};
}

// A running coroutine whose result is read once it is done.
template <typename T> struct Started {
    std::optional<T> value;
    bool done = false;
};

template <typename T> std::shared_ptr<Started<T>> start(QCoro::Task<T>&& work) {
    auto state = std::make_shared<Started<T>>();
    // Detached: the coroutine keeps the state alive until it ends.
    [](std::shared_ptr<Started<T>> s, QCoro::Task<T> w) -> QCoro::Task<void> {
        s->value = co_await std::move(w);
        s->done = true;
    }(state, std::move(work));
    return state;
}

class AuthServiceTest : public velquin::testing::ServiceTest {
protected:
    void SetUp() override {
        createContainer();
        setAppContainer(container.get());
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
        AppRouter::instance().setCurrent(QStringLiteral("/home"), QStringLiteral("/home"));
    }
    void TearDown() override {
        service.releaseStalled();
        container.reset();
        setAppContainer(nullptr);
        RemoteLogService::instance().clearUserContext();
        APMService::instance().clearUserContext();
    }

    void storeSession(const QString& token = QStringLiteral("tok-1")) {
        secure->values.insert(auth_keys::token, token);
        secure->values.insert(auth_keys::refreshToken, QStringLiteral("refresh-1"));
        secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
        prefs->setValue(auth_keys::userId, QStringLiteral("u1"));
        SessionPresence::instance().set(true);
    }

    AuthService& auth() { return *container->read(authServiceProvider); }
};

TEST_F(AuthServiceTest, ConcurrentCallersShareOneRefreshThenTheCooldownAnswers) {
    storeSession();
    service.on("POST", kRefresh, ScriptedResponse::json(200, tokenAnswer("tok-2")));

    auto first = start(auth().refreshSession());
    auto second = start(auth().refreshSession());
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    ASSERT_TRUE(first->value->has_value());
    EXPECT_EQ((*first->value)->accessToken, QStringLiteral("tok-2"));
    EXPECT_EQ((*second->value)->accessToken, QStringLiteral("tok-2"));
    EXPECT_EQ(service.count("POST", kRefresh), 1);
    const auto sent = service.requests("POST", kRefresh);
    EXPECT_EQ(sent[0].json()["refresh_token"], "refresh-1");
    EXPECT_EQ(sent[0].json()["platform"], "windows");
    EXPECT_FALSE(sent[0].header("authorization").has_value());
    EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("tok-2"));

    clock.advance(10000);
    EXPECT_EQ(run(auth().refreshSession())->accessToken, QStringLiteral("tok-2"));
    EXPECT_EQ(service.count("POST", kRefresh), 1) << "within 30 s the cached answer is given";

    service.on("POST", kRefresh, ScriptedResponse::json(200, tokenAnswer("tok-3")));
    clock.advance(21000);
    EXPECT_EQ(run(auth().refreshSession())->accessToken, QStringLiteral("tok-3"));
    EXPECT_EQ(service.count("POST", kRefresh), 2);
}

TEST_F(AuthServiceTest, ATransientFailureKeepsTheSessionAndHasNoCooldown) {
    storeSession();
    service.onSequence("POST", kRefresh,
                       {ScriptedResponse::json(500, {{"error", "down"}}),
                        ScriptedResponse::text(200, "not json"),
                        ScriptedResponse::json(200, tokenAnswer("tok-2"))});
    EXPECT_EQ(run(auth().refreshSession()), std::nullopt);
    EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("tok-1"));
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(true));
    EXPECT_EQ(run(auth().refreshSession()), std::nullopt) << "an answer that is not a token answer";
    EXPECT_EQ(run(auth().refreshSession())->accessToken, QStringLiteral("tok-2"));
    EXPECT_EQ(service.count("POST", kRefresh), 3);
}

TEST_F(AuthServiceTest, ARejectedRefreshForcesSignOut) {
    for (const int status : {401, 403}) {
        storeSession();
        AppRouter::instance().setCurrent(QStringLiteral("/jobs/7"), QStringLiteral("/jobs/:id"));
        service.on("POST", kRefresh, ScriptedResponse::json(status, {{"error", "revoked"}}));
        EXPECT_EQ(run(auth().refreshSession()), std::nullopt);
        ASSERT_TRUE(waitUntil([] { return AppRouter::instance().currentPath() == QStringLiteral("/login"); }))
            << status;
        EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(false));
        EXPECT_FALSE(secure->values.contains(auth_keys::token));
    }
}

TEST_F(AuthServiceTest, NoStoredRefreshTokenMeansNoCall) {
    secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
    EXPECT_EQ(run(auth().refreshSession()), std::nullopt);
    EXPECT_EQ(service.count("POST", kRefresh), 0);
}

// A sign-out wins over a refresh that started before it.
TEST_F(AuthServiceTest, ASignOutDuringARefreshDropsItsAnswer) {
    storeSession();
    ScriptedResponse stalled = ScriptedResponse::json(200, tokenAnswer("tok-late"));
    stalled.stall = true;
    service.on("POST", kRefresh, stalled);

    auto refresh = start(auth().refreshSession());
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kRefresh) == 1; }));
    run(auth().clearLocalSession());
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return refresh->done; }));

    EXPECT_EQ(*refresh->value, std::nullopt);
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(false));
    EXPECT_TRUE(noSession(*secure));
    EXPECT_FALSE(prefs->contains(auth_keys::userId));
}

// A refresh of the old session that is refused after a new sign-in leaves the new session alone.
TEST_F(AuthServiceTest, ARejectionOfAnOldSessionsRefreshDoesNotSignOutTheNewOne) {
    storeSession();
    ScriptedResponse stalled = ScriptedResponse::json(401, {{"error", "revoked"}});
    stalled.stall = true;
    service.on("POST", kRefresh, stalled);

    auto refresh = start(auth().refreshSession());
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kRefresh) == 1; }));
    run(auth().clearLocalSession());
    run(auth().persistTokens(AuthTokenResponse::fromJson(tokenAnswer("tok-new", "u2"))));
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return refresh->done; }));
    QCoreApplication::processEvents();

    EXPECT_EQ(*refresh->value, std::nullopt);
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(true));
    EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("tok-new"));
}

// A stalled refresh must not hold every later 401 recovery.
TEST_F(AuthServiceTest, AStalledRefreshTimesOutAndTheNextCallerStartsAnew) {
    storeSession();
    ScriptedResponse stalled = ScriptedResponse::json(200, tokenAnswer("tok-late"));
    stalled.stall = true;
    service.on("POST", kRefresh, stalled);

    auto runner = start(auth().refreshSession());
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kRefresh) == 1; }));
    clock.advance(5000);
    auto waiter = start(auth().refreshSession());
    EXPECT_FALSE(waiter->done);
    EXPECT_EQ(clock.scheduledDelays().back(), 30000) << "bounded by 30 s from its start";

    clock.advance(30000 - 5000);
    ASSERT_TRUE(waitUntil([&] { return waiter->done && runner->done; }));
    EXPECT_EQ(*waiter->value, std::nullopt);
    EXPECT_EQ(*runner->value, std::nullopt) << "the stalled call is cancelled";

    service.on("POST", kRefresh, ScriptedResponse::json(200, tokenAnswer("tok-2")));
    EXPECT_EQ(run(auth().refreshSession())->accessToken, QStringLiteral("tok-2"));
    EXPECT_EQ(service.count("POST", kRefresh), 2);
    EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("tok-2"));
}

TEST_F(AuthServiceTest, ALoneStalledRefreshEndsAtTheBoundAndTheNextCallerStartsAnew) {
    storeSession();
    ScriptedResponse stalled = ScriptedResponse::json(200, tokenAnswer("tok-late"));
    stalled.stall = true;
    service.on("POST", kRefresh, stalled);
    auto runner = start(auth().refreshSession());
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kRefresh) == 1; }));

    clock.advance(30000 - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(runner->done);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return runner->done; })) << "no second caller is needed to end it";
    EXPECT_EQ(*runner->value, std::nullopt);
    service.on("POST", kRefresh, ScriptedResponse::json(200, tokenAnswer("tok-2")));
    EXPECT_EQ(run(auth().refreshSession())->accessToken, QStringLiteral("tok-2"));
    service.releaseStalled();
    QCoreApplication::processEvents();
    EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("tok-2"))
        << "the late answer is never stored";
}

TEST_F(AuthServiceTest, TeardownRunsInOrderAndUnbindsTelemetry) {
    storeSession();
    prefs->setValue(caller_id_keys::preferredCallerId, QStringLiteral("+15550100"));
    prefs->setValue(caller_id_keys::prepaidRefusedCallerIds, QStringLiteral("[]"));
    prefs->setValue(auth_keys::scope, QStringLiteral("full"));
    prefs->setValue(auth_keys::email, QStringLiteral("me@example.com"));
    PostAuthGate::instance().set(PostAuthDestination::deviceManagement);
    RemoteLogService::instance().updateUserContext(QStringLiteral("u1"));
    APMService::instance().setUserContext(QStringLiteral("u1"), QStringLiteral("me@example.com"));

    QStringList seen;
    bool bridgeCleared = false;
    AuthSessionHooks hooks;
    hooks.resetEventStreamSession = [&] {
        seen << QStringLiteral("stream");
        EXPECT_FALSE(TelemetryAuthBoundary::currentUser().has_value()) << "telemetry is unbound first";
        EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(false));
        EXPECT_TRUE(PostAuthGate::instance().pending().has_value()) << "the gate is cleared after the stream";
        EXPECT_TRUE(prefs->contains(auth_keys::userId));
    };
    hooks.bridgeClearAuthToken = [&]() -> QCoro::Task<bool> {
        seen << QStringLiteral("bridge");
        EXPECT_FALSE(RemoteLogService::instance().userId().has_value());
        EXPECT_FALSE(APMService::instance().userId().has_value());
        EXPECT_FALSE(prefs->contains(caller_id_keys::preferredCallerId));
        bridgeCleared = true;
        co_return true;
    };
    auth().setSessionHooks(hooks);

    run(auth().clearLocalSession());
    auth().setSessionHooks({});
    EXPECT_EQ(seen, (QStringList{QStringLiteral("stream"), QStringLiteral("bridge")}));
    EXPECT_TRUE(bridgeCleared);
    EXPECT_FALSE(PostAuthGate::instance().pending().has_value());
    EXPECT_TRUE(noSession(*secure));
    for (const QString& key : {auth_keys::userId, auth_keys::scope, auth_keys::email,
                               caller_id_keys::prepaidRefusedCallerIds, auth_keys::secureStorageStale}) {
        EXPECT_FALSE(prefs->contains(key)) << key.toStdString();
    }

    secure->failRemoves.insert(auth_keys::refreshToken);
    run(auth().clearLocalSession());
    EXPECT_EQ(prefs->getBool(auth_keys::secureStorageStale), true)
        << "a failed secure clear marks storage stale";
}

TEST_F(AuthServiceTest, PersistBindsTelemetryAndHandsTheCredentialsToTheBridge) {
    prefs->setValue(auth_keys::email, QStringLiteral("kept@example.com"));
    QStringList handed;
    AuthSessionHooks hooks;
    auto record = [&](QString what) {
        return [&handed, what](QString value) -> QCoro::Task<bool> {
            EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(true));
            handed << what + QLatin1Char('=') + value;
            co_return true;
        };
    };
    hooks.bridgeSetAuthToken = record(QStringLiteral("access"));
    hooks.bridgeSetRefreshToken = record(QStringLiteral("refresh"));
    hooks.bridgeSetUserId = record(QStringLiteral("user"));
    auth().setSessionHooks(hooks);

    run(auth().persistTokens(AuthTokenResponse::fromJson(tokenAnswer("tok-1"))));
    EXPECT_EQ(handed, (QStringList{QStringLiteral("access=tok-1"), QStringLiteral("refresh=r-tok-1"),
                                   QStringLiteral("user=u1")}));
    EXPECT_EQ(TelemetryAuthBoundary::currentUser(), QStringLiteral("u1"));
    EXPECT_EQ(RemoteLogService::instance().userId(), QStringLiteral("u1"));
    EXPECT_EQ(APMService::instance().userId(), QStringLiteral("u1"));
    EXPECT_EQ(prefs->getString(auth_keys::userId), QStringLiteral("u1"))
        << "the user id is also kept in preferences";

    hooks.bridgeSetRefreshToken = [](QString) -> QCoro::Task<bool> { co_return false; };
    auth().setSessionHooks(hooks);
    try {
        run(auth().persistTokens(AuthTokenResponse::fromJson(tokenAnswer("tok-2"))));
        ADD_FAILURE() << "a refused hand-over must fail the persist";
    } catch (const AuthException& e) {
        EXPECT_EQ(e.code, QStringLiteral("native_auth_sync_failed"));
    }
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(false));
    EXPECT_TRUE(noSession(*secure)) << "the half-persisted session is cleared";
    EXPECT_FALSE(TelemetryAuthBoundary::currentUser().has_value());
}

TEST_F(AuthServiceTest, SignOutClearsTheSessionEvenWhenTheServiceCannotBeReached) {
    ProviderContainer offline{
        {apiUrlSettingProvider.overrideWithValue(QStringLiteral("http://127.0.0.1:1/api/v1")),
         preferencesProvider.overrideWithValue(prefs), secureStorageProvider.overrideWithValue(secure)}};
    storeSession();
    run(offline.read(authServiceProvider)->logout());
    EXPECT_TRUE(noSession(*secure));
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(false));

    // With a reachable service the refresh token is sent; without a token nothing is.
    storeSession();
    service.on("POST", "/api/v1/auth/logout", ScriptedResponse::json(200, Json::object()));
    run(auth().logout());
    auto sent = service.requests("POST", "/api/v1/auth/logout");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("authorization"), "Bearer tok-1");
    EXPECT_EQ(sent[0].json(), (Json{{"refresh_token", "refresh-1"}}));
    run(auth().logout());
    EXPECT_EQ(service.count("POST", "/api/v1/auth/logout"), 1) << "no token: cleared locally, nothing sent";
}

TEST_F(AuthServiceTest, ForcedSignOutStaysOnSignedOutRoutes) {
    struct Case {
        const char* path;
        const char* pattern;
        const char* after;
    };
    const Case cases[] = {
        {"/reset-password", "/reset-password", "/reset-password"},
        {"/account-deletion", "/account-deletion", "/account-deletion"},
        {"/signup/details", "/signup/details", "/signup/details"},
        {"/jobs/5", "/jobs/:id", "/login"},
        {"/settings", "/settings", "/login"},
    };
    for (const Case& c : cases) {
        storeSession();
        AppRouter::instance().setCurrent(QString::fromLatin1(c.path), QString::fromLatin1(c.pattern));
        run(auth().forceLogout(QStringLiteral("token_version_mismatch")));
        EXPECT_EQ(AppRouter::instance().currentPath(), QString::fromLatin1(c.after)) << c.path;
        EXPECT_TRUE(noSession(*secure)) << c.path;
    }
}

// The auth layer moves the screen only through the session navigation hooks:
// with recording hooks in place the router itself is never touched.
TEST_F(AuthServiceTest, NavigationGoesThroughTheSessionHooks) {
    const SessionNavigation installed = sessionNavigation();
    struct Restore {
        SessionNavigation hooks;
        ~Restore() { sessionNavigation() = hooks; }
    } restore{installed};
    AppRouter::instance().setCurrent(QStringLiteral("/home"), QStringLiteral("/home"));
    std::vector<QString> visited;
    int gateCleared = 0;
    sessionNavigation().go = [&](const QString& location, const QVariant&) { visited.push_back(location); };
    sessionNavigation().currentPath = [] { return QStringLiteral("/settings/security"); };
    sessionNavigation().currentRoutePattern = [] { return QStringLiteral("/settings/security"); };
    sessionNavigation().clearPostAuthGate = [&] { ++gateCleared; };

    auth().requestRecentAuthentication();
    storeSession();
    run(auth().forceLogout(QStringLiteral("token_version_mismatch")));

    EXPECT_EQ(visited, (std::vector<QString>{QStringLiteral("/login"), QStringLiteral("/login")}));
    EXPECT_GE(gateCleared, 1);
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/home"));
}

TEST_F(AuthServiceTest, RecentAuthenticationIsAskedOutsideTheSignInScreens) {
    for (const char* path : {"/login", "/mfa-verify", "/device-challenge"}) {
        AppRouter::instance().setCurrent(QString::fromLatin1(path), QString::fromLatin1(path));
        auth().requestRecentAuthentication();
        EXPECT_EQ(AppRouter::instance().currentPath(), QString::fromLatin1(path));
        EXPECT_FALSE(AppRouter::instance().currentExtra().isValid()) << path;
    }
    AppRouter::instance().setCurrent(QStringLiteral("/settings/security"),
                                     QStringLiteral("/settings/security"));
    auth().requestRecentAuthentication();
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/login"));
    EXPECT_EQ(AppRouter::instance().currentExtra().toInt(),
              static_cast<int>(LoginReason::recentAuthentication));
}

// The same service on a secure store whose writes and removes land later, as the keyring's do.
class AuthServiceSlowStoreTest : public AuthServiceTest {
protected:
    std::shared_ptr<velquin::testing::DeferredSecureStorage> slow =
        std::make_shared<velquin::testing::DeferredSecureStorage>();

    void SetUp() override {
        secure = slow;
        slow->values.insert(DeviceIdManager::storageKey, QStringLiteral("device-1"));
        AuthServiceTest::SetUp();
    }
    void TearDown() override {
        slow->settleAll();
        AuthServiceTest::TearDown();
    }
    // A successful refresh to tok-2 whose writes settle as they come.
    void refreshOnce() {
        service.on("POST", kRefresh, ScriptedResponse::json(200, tokenAnswer("tok-2")));
        slow->autoSettle = true;
        ASSERT_EQ(run(auth().refreshSession())->accessToken, QStringLiteral("tok-2"));
        slow->autoSettle = false;
    }
};

template <typename T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <typename T> std::shared_ptr<Outcome<T>> startCatching(QCoro::Task<T>&& work) {
    auto state = std::make_shared<Outcome<T>>();
    [](std::shared_ptr<Outcome<T>> s, QCoro::Task<T> w) -> QCoro::Task<void> {
        try {
            s->value = co_await std::move(w);
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
    }(state, std::move(work));
    return state;
}

std::shared_ptr<Outcome<bool>> startVoid(QCoro::Task<void>&& work) {
    return startCatching([](QCoro::Task<void> w) -> QCoro::Task<bool> {
        co_await std::move(w);
        co_return true;
    }(std::move(work)));
}

TEST_F(AuthServiceSlowStoreTest, ACallerDuringTheTeardownGetsNothingOfTheEndedSession) {
    storeSession();
    refreshOnce();
    auto teardown = startVoid(auth().clearLocalSession());
    ASSERT_GT(slow->pending(), 0) << "the secure clear is still under way";
    EXPECT_EQ(run(auth().refreshSession()), std::nullopt);
    EXPECT_EQ(service.count("POST", kRefresh), 1) << "nothing is refreshed from the store being cleared";
    slow->settleAll();
    ASSERT_TRUE(waitUntil([&] { return teardown->done; }));
    EXPECT_TRUE(noSession(*slow));
}

TEST_F(AuthServiceSlowStoreTest, ASignInWhoseSaveIsOvertakenBySignOutFails) {
    service.on("POST", "/api/v1/auth/signin", ScriptedResponse::json(200, tokenAnswer("tok-in")));
    auto signIn = startCatching(auth().signIn(QStringLiteral("me@example.com"), QStringLiteral("pw")));
    ASSERT_TRUE(waitUntil([&] { return slow->pending() > 0; })) << "the save has begun";
    auto teardown = startVoid(auth().clearLocalSession());
    slow->autoSettle = true;
    slow->settleAll();
    ASSERT_TRUE(waitUntil([&] { return signIn->done && teardown->done; }));

    ASSERT_TRUE(signIn->error) << "a dropped session is not a successful sign-in";
    EXPECT_THROW(std::rethrow_exception(signIn->error), AuthException);
    EXPECT_TRUE(noSession(*slow)) << "nothing written during the sign-out outlives it";
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(false));
    EXPECT_FALSE(prefs->contains(auth_keys::userId));
}

TEST_F(AuthServiceSlowStoreTest, ASignInAfterASignOutKeepsItsSessionWhileTheClearLands) {
    storeSession();
    auto teardown = startVoid(auth().clearLocalSession());
    ASSERT_GT(slow->pending(), 0);
    service.on("POST", "/api/v1/auth/signin", ScriptedResponse::json(200, tokenAnswer("tok-new", "u2")));
    auto signIn = startCatching(auth().signIn(QStringLiteral("new@example.com"), QStringLiteral("pw")));
    ASSERT_TRUE(waitUntil([&] { return slow->pending() == 2; })) << "the new save waits behind the clear";
    slow->autoSettle = true;
    slow->settleAll();
    ASSERT_TRUE(waitUntil([&] { return signIn->done && teardown->done; }));

    EXPECT_FALSE(signIn->error);
    EXPECT_EQ(slow->values.value(auth_keys::token), QStringLiteral("tok-new"));
    EXPECT_EQ(slow->values.value(auth_keys::userId), QStringLiteral("u2"));
    EXPECT_EQ(prefs->getString(auth_keys::userId), QStringLiteral("u2"));
    EXPECT_EQ(prefs->getString(auth_keys::scope), QStringLiteral("full"));
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(true));
    EXPECT_EQ(RemoteLogService::instance().userId(), QStringLiteral("u2"));
}

TEST_F(AuthServiceSlowStoreTest, ARefreshAbandonedDuringItsSaveStoresNothingMore) {
    storeSession();
    service.on("POST", kRefresh, ScriptedResponse::json(200, tokenAnswer("tok-late")));
    auto abandoned = start(auth().refreshSession());
    ASSERT_TRUE(waitUntil([&] { return slow->pending() == 1; })) << "the save's first write is under way";
    clock.advance(30000);
    slow->settleAll();
    ASSERT_TRUE(waitUntil([&] { return abandoned->done; }));
    EXPECT_EQ(*abandoned->value, std::nullopt);
    EXPECT_EQ(slow->values.value(auth_keys::refreshToken), QStringLiteral("refresh-1"))
        << "the abandoned flight writes nothing after it was abandoned";
    EXPECT_FALSE(prefs->contains(auth_keys::scope));

    service.on("POST", kRefresh, ScriptedResponse::json(200, tokenAnswer("tok-2")));
    slow->autoSettle = true;
    EXPECT_EQ(run(auth().refreshSession())->accessToken, QStringLiteral("tok-2"))
        << "no cached answer of the abandoned flight";
    EXPECT_EQ(slow->values.value(auth_keys::refreshToken), QStringLiteral("r-tok-2"));
}

TEST(UserScopedProvidersTest, RegisteredValuesAreInvalidatedInTheFixedOrder) {
    QStringList invalidated;
    auto recorder = [&invalidated](const char* name) {
        return [&invalidated, name](ProviderContainer&) { invalidated << QString::fromLatin1(name); };
    };
    // Registered out of order, as files would be initialised.
    UserScopedRegistration contactsCache(QStringLiteral("contactsCacheProvider"),
                                         recorder("contactsCacheProvider"));
    UserScopedRegistration history(QStringLiteral("historyProvider"), recorder("historyProvider"));
    UserScopedRegistration profile(QStringLiteral("profileProvider"), recorder("profileProvider"));
    UserScopedRegistration stray(QStringLiteral("themeProvider"), recorder("themeProvider"));
    EXPECT_FALSE(stray.added()) << "only the listed values are user-scoped";

    ProviderContainer container;
    AuthService::resetUserScopedProviders(container);
    EXPECT_EQ(invalidated, (QStringList{QStringLiteral("profileProvider"), QStringLiteral("historyProvider"),
                                        QStringLiteral("contactsCacheProvider")}));
    EXPECT_EQ(UserScopedProviders::order().size(), 41);
    EXPECT_EQ(UserScopedProviders::order().first(), QStringLiteral("profileProvider"));
    // The calling engine goes last: it is built over the values before it.
    EXPECT_EQ(UserScopedProviders::order().last(), QStringLiteral("voipServiceProvider"));
}

TEST(UserScopedProvidersTest, AStandInRegistrationPutsTheEarlierOneBack) {
    int real = 0;
    int standIn = 0;
    UserScopedRegistration original(QStringLiteral("calendarProvider"),
                                    [&real](ProviderContainer&) { ++real; });
    ProviderContainer container;
    {
        UserScopedRegistration replacement(QStringLiteral("calendarProvider"),
                                           [&standIn](ProviderContainer&) { ++standIn; });
        AuthService::resetUserScopedProviders(container);
    }
    AuthService::resetUserScopedProviders(container);
    EXPECT_EQ(standIn, 1);
    EXPECT_EQ(real, 1);
}

TEST(UserScopedProvidersTest, AnInvalidatedValueIsBuiltAnewByItsNextReader) {
    int builds = 0;
    const Provider<int> recents(QStringLiteral("recentsProvider"), [&builds](Ref&) { return ++builds; });
    UserScopedRegistration registration(recents);
    ASSERT_TRUE(registration.added());
    ProviderContainer container;
    EXPECT_EQ(container.read(recents), 1);
    AuthService::resetUserScopedProviders(container);
    EXPECT_EQ(container.read(recents), 2);
}

} // namespace
} // namespace velquin
