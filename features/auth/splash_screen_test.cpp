/*
 * Checks the start decision with the whole screen against a scripted service, then
 * splashBootstrap() alone with hand-made steps, and finally the consent rules and the look.
 * Router, session flag and gate are shared by the process, so the tests reset those they touch.
 * The timing tests stop the manual clock, hold the profile answer back and move time by hand once
 * the request has arrived.
 */
#include "features/auth/splash_screen.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/post_auth_resolver.h"
#include "core/storage/secure_storage.h"
#include "core/utils/clock.h"
#include "core/widgets/kit_test_support.h"
#include "features/auth/device_challenge_args.h"
#include "features/auth/splash_bootstrap.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/test_support.h"

#include <QDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::FakeService;
using fake::ScriptedResponse;
using kit_testing::KitWindow;
using velquin::testing::waitUntil;

// Returns a fresh object on each call, so a test can spoil a single entry, such as a withdrawn
// licence or outdated terms, and leave the rest valid.
Json consentedProfile() {
    Json consents = Json::object();
    for (const char* id : {"terms_of_service", "privacy_policy", "eula", "ai_processing", "age_18_plus"}) {
        consents[id] = {{"version", std::string(id) == "age_18_plus" ? "18" : "2026-05-16"},
                        {"accepted_at", "2026-05-16T10:00:00Z"}};
    }
    // The outcomes version marks the first-run question as answered; with the consents complete as
    // well, this profile leads to "/build".
    return {{"id", "u1"}, {"consents", consents}, {"first_run_outcomes_version", 1}};
}

class SplashScreenTest : public ::testing::Test {
protected:
    FakeService service;
    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    ProviderContainer container{
        {apiUrlSettingProvider.overrideWithValue(QString::fromStdString(service.apiBase())),
         preferencesProvider.overrideWithValue(prefs), secureStorageProvider.overrideWithValue(secure)}};
    KitWindow ui{Brightness::light, Qt::LeftToRight, 1280};
    // Null until open() or the test creates it, which delete in TearDown() accepts. Deleting it
    // there takes it out of the window while the container it reads still exists.
    SplashScreen* screen = nullptr;

    void SetUp() override {
        // Time passes without help here; tests about the limits switch this off.
        clock.setAutoAdvance(true, 1000);
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
        AppRouter::instance().resetForTests();
        // SplashScreen remembers the location it is constructed on, so the router must stand on
        // "/splash" before open() creates it.
        AppRouter::instance().setCurrent(QStringLiteral("/splash"), QStringLiteral("/splash"));
    }
    void TearDown() override {
        delete screen;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppRouter::instance().resetForTests();
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
    }
    void storeSession(const QString& user = QStringLiteral("u1"),
                      const QString& token = QStringLiteral("acc-1")) {
        // Writes straight to the storage under the keys AuthTokens reads, so no sign-in has to be
        // played. An empty user leaves the id out altogether instead of storing an empty one.
        secure->values.insert(auth_keys::token, token);
        if (!user.isEmpty()) {
            secure->values.insert(auth_keys::userId, user);
        }
    }
    void open() {
        screen = new SplashScreen;
        // The container must be set before the screen is shown: without one, bootstrap() returns
        // at once and the splash would stay.
        screen->setContainer(&container);
        (new QVBoxLayout(&ui.window))->addWidget(screen);
        ui.show();
    }
    QString path() const { return AppRouter::instance().currentPath(); }
    bool leftSplash() {
        // False means the router was still on "/splash" when the wait ran out. Callers assert it,
        // so a stuck start is reported as that and not as a wrong destination.
        return waitUntil([&] { return path() != QLatin1String("/splash"); });
    }
};

TEST_F(SplashScreenTest, WithoutASessionTheSplashGoesToSignIn) {
    secure->values.insert(auth_keys::token, QString()); // an empty token is no session
    open();
    ASSERT_TRUE(leftSplash());
    EXPECT_EQ(path(), QStringLiteral("/login"));
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(false));
    // Without a session the decision falls before the profile step, so no request may reach the
    // service.
    EXPECT_EQ(service.count("GET", "/api/v1/me/profile"), 0);
}

TEST_F(SplashScreenTest, ASignedInUserWithConsentsGoesHome) {
    storeSession();
    service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(200, consentedProfile()));
    open();
    ASSERT_TRUE(leftSplash());
    EXPECT_EQ(path(), QStringLiteral("/build"));
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(true));
    EXPECT_EQ(service.count("GET", "/api/v1/me/profile"), 1);
}

TEST_F(SplashScreenTest, AProfileWithoutTheMandatoryConsentsGoesToTheConsentScreen) {
    storeSession();
    Json profile = consentedProfile();
    // A withdrawal date voids the consent even though its version and acceptance date are still
    // there.
    profile["consents"]["eula"]["withdrawn_at"] = "2026-06-01T00:00:00Z";
    service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(200, profile));
    open();
    ASSERT_TRUE(leftSplash());
    EXPECT_EQ(path(), QStringLiteral("/legal/consent"));
    // The decision also leaves the consent step pending in the gate, which is why the fixture
    // clears the gate before and after each test.
    EXPECT_EQ(PostAuthGate::instance().pending(), std::optional(PostAuthDestination::legalConsent));
}

TEST_F(SplashScreenTest, ASlowProfileOfAReturningUserIsGivenUpAfterTwoAndAHalfSeconds) {
    clock.setAutoAdvance(false); // time moves only here
    storeSession();
    // This flag makes splashProfileTimeoutMs() choose 2500 ms instead of 8000 ms.
    prefs->setValue(onboardingCompletedKey(QStringLiteral("u1")), true);
    ScriptedResponse slow = ScriptedResponse::json(200, consentedProfile());
    // The answer is held back until releaseStalled(), so only the time limit can end the read.
    slow.stall = true;
    service.on("GET", "/api/v1/me/profile", slow);
    open();
    // Waits until the read is under way; time moved before that would not count towards its limit.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/profile") == 1; }));
    // 2400 ms is still short of the 2500 ms limit, so the splash has to stand; the 100 ms further
    // down reach it exactly.
    clock.advance(2400);
    // Gives a continuation woken by the clock its chance to run; without this, a departure that
    // came too early would go unnoticed.
    QApplication::processEvents();
    EXPECT_EQ(path(), QStringLiteral("/splash"));
    clock.advance(100);
    ASSERT_TRUE(leftSplash());
    EXPECT_EQ(path(), QStringLiteral("/build")) << "no first-run answer stored: home";
    service.releaseStalled();
}

TEST_F(SplashScreenTest, ALocationReachedWhileDecidingIsNotReplaced) {
    clock.setAutoAdvance(false); // time moves only here
    storeSession();
    prefs->setValue(onboardingCompletedKey(QStringLiteral("u1")), true);
    ScriptedResponse slow = ScriptedResponse::json(200, consentedProfile());
    slow.stall = true;
    service.on("GET", "/api/v1/me/profile", slow);
    open();
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/profile") == 1; }));
    // A link opened during the start lands before the start page has decided.
    AppRouter::instance().setCurrent(QStringLiteral("/jobs"), QStringLiteral("/jobs"));
    // Reaches the limit with the router already on "/jobs". The bootstrap still comes to a
    // destination, and the location check in SplashScreen::bootstrap() drops it.
    clock.advance(2500);
    service.releaseStalled();
    // When the right outcome is that nothing happens, there is no state to wait for; a fixed
    // number of event rounds lets a late navigation show itself.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
    }
    EXPECT_EQ(path(), QStringLiteral("/jobs"));
}

TEST_F(SplashScreenTest, ALocationReachedBeforeTheFirstFrameIsNotReplaced) {
    storeSession();
    prefs->setValue(onboardingCompletedKey(QStringLiteral("u1")), true);
    // The profile is complete and answered without delay, so a start that did run would reach
    // "/build" and change the path.
    service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(200, consentedProfile()));
    // Done by hand and not with open(), because the router has to move between the construction
    // and the first show.
    screen = new SplashScreen;
    screen->setContainer(&container);
    // The window moved on before the start page's first frame ran.
    AppRouter::instance().setCurrent(QStringLiteral("/profile"), QStringLiteral("/profile"));
    (new QVBoxLayout(&ui.window))->addWidget(screen);
    ui.show();
    // Long enough for a decision against the stand-in to land.
    EXPECT_FALSE(waitUntil([&] { return path() != QLatin1String("/profile"); }, 1000));
}

TEST_F(SplashScreenTest, ASlowProfileOfANewUserWaitsEightSecondsThenGoesToTheFirstRun) {
    clock.setAutoAdvance(false); // time moves only here
    storeSession();
    // A stored false is not the same as no value: after the limit it leads to the first run, while
    // the returning user above, with nothing stored, goes home. The completed flag is left out, so
    // the limit is 8000 ms.
    prefs->setValue(firstRunRespondedKey(QStringLiteral("u1")), false);
    ScriptedResponse slow = ScriptedResponse::json(200, consentedProfile());
    slow.stall = true;
    service.on("GET", "/api/v1/me/profile", slow);
    open();
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/profile") == 1; }));
    // 7900 ms is 100 ms short of the longer limit, and well past the 2500 ms at which a returning
    // user would have left.
    clock.advance(7900);
    QApplication::processEvents();
    EXPECT_EQ(path(), QStringLiteral("/splash"));
    clock.advance(100);
    ASSERT_TRUE(leftSplash());
    EXPECT_EQ(path(), QStringLiteral("/onboarding/outcomes"));
    service.releaseStalled();
}

TEST_F(SplashScreenTest, AFailingProfileNeverBlocksTheStart) {
    storeSession();
    // A failed read is handled like one that ran out of time: with no first-run answer stored, the
    // start goes home and the session is kept.
    service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(500, {{"error", "boom"}}));
    open();
    ASSERT_TRUE(leftSplash());
    EXPECT_EQ(path(), QStringLiteral("/build"));
}

TEST_F(SplashScreenTest, ALimitedSessionGoesToDeviceManagementWithoutReadingTheProfile) {
    storeSession();
    // The scope lives in the preferences, not in the secure storage with the token. It settles the
    // destination before the profile reader is called, hence the count of 0 below.
    prefs->setValue(auth_keys::scope, QStringLiteral("device_mgmt_only"));
    open();
    ASSERT_TRUE(leftSplash());
    EXPECT_EQ(path(), QStringLiteral("/device-management"));
    EXPECT_EQ(service.count("GET", "/api/v1/me/profile"), 0);
}

// The pending record, read without a window.
class SplashBootstrapTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    int profileReads = 0;

    void SetUp() override { SessionPresence::instance().resetForTests(); }
    void TearDown() override {
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
    }
    // Wires new steps over the same stores on each call, so a test can change a record and ask
    // again. The mounted answer is fixed for the whole run; false ends it at the first check.
    std::optional<SplashDestination> bootstrap(bool mounted = true) {
        SplashBootstrapSteps steps;
        steps.tokens = std::make_shared<AuthTokens>(prefs, secure);
        steps.preferences = prefs;
        steps.pendingVerification = [this]() -> std::optional<PendingVerification> {
            const auto type = prefs->getString(QStringLiteral("pending_verify_type"));
            const auto email = prefs->getString(QStringLiteral("pending_verify_email"));
            // Type and address are both required for a record; the user id and the token may be
            // missing and then become empty texts.
            if (!type || !email) {
                return std::nullopt;
            }
            return PendingVerification{
                *email, *type, prefs->getString(QStringLiteral("pending_verify_user_id")).value_or(QString()),
                prefs->getString(QStringLiteral("pending_verify_challenge_token")).value_or(QString())};
        };
        steps.readProfile = [this]() -> QCoro::Task<BasicProfile> {
            // Counted inside the reader, so 0 proves that the decision was reached without calling
            // it.
            ++profileReads;
            // An empty profile has no consents, which sends a signed-in user to the consent
            // screen.
            co_return BasicProfile();
        };
        steps.mounted = [mounted] { return mounted; };
        return velquin::testing::run(splashBootstrap(std::move(steps)));
    }
};

TEST_F(SplashBootstrapTest, APendingRecordWinsOverTheSession) {
    secure->values.insert(auth_keys::token, QStringLiteral("acc-1"));
    prefs->setValue(QStringLiteral("pending_verify_type"), QStringLiteral("email"));
    prefs->setValue(QStringLiteral("pending_verify_email"), QStringLiteral("me@example.com"));
    const auto verify = bootstrap();
    ASSERT_TRUE(verify);
    EXPECT_EQ(verify->location, QStringLiteral("/verify"));
    EXPECT_EQ(verify->extra, QVariant(QStringLiteral("me@example.com")));
    // The verification takes the destination, but the flag still reports the stored session,
    // because it is published first.
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(true));

    // A device challenge with its ids missing still resumes, with empty texts,
    // no device-limit notice and the full address.
    prefs->setValue(QStringLiteral("pending_verify_type"), QStringLiteral("device_challenge"));
    const auto challenge = bootstrap();
    ASSERT_TRUE(challenge);
    EXPECT_EQ(challenge->location, QStringLiteral("/device-challenge"));
    const auto args = challenge->extra.value<DeviceChallengeArgs>();
    EXPECT_EQ(args.email, QStringLiteral("me@example.com"));
    EXPECT_EQ(args.challenge.emailHint, QStringLiteral("me@example.com"));
    EXPECT_EQ(args.challenge.challengeToken, QString());
    EXPECT_EQ(args.challenge.userId, QString());
    EXPECT_EQ(args.challenge.deviceLimit, 0);
    EXPECT_EQ(args.challenge.activeCount, 0);
    EXPECT_FALSE(args.link);

    // Half a record is ignored: the session decides.
    prefs->remove(QStringLiteral("pending_verify_email"));
    // Added only for this step: with a token but no user id the start would end at sign-in, as the
    // next test shows.
    secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
    const auto signedIn = bootstrap();
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->location, QStringLiteral("/legal/consent")) << "a profile without consents";
    // One read over three runs: the first two ended at the pending record.
    EXPECT_EQ(profileReads, 1);
}

TEST_F(SplashBootstrapTest, NoUserIdIsSignInWithoutAProfileRead) {
    secure->values.insert(auth_keys::token, QStringLiteral("acc-1"));
    const auto destination = bootstrap();
    ASSERT_TRUE(destination);
    // The token alone passes the signed-in check, so this answer comes from the resolver and not
    // from the early return for a missing session.
    EXPECT_EQ(destination->location, QStringLiteral("/login"));
    EXPECT_EQ(profileReads, 0);
    EXPECT_EQ(splashProfileTimeoutMs(std::nullopt, prefs.get()), kFirstRunProfileTimeoutMs);
}

TEST_F(SplashBootstrapTest, AGoneSplashPublishesTheFlagAndGoesNowhere) {
    prefs->setValue(QStringLiteral("pending_verify_type"), QStringLiteral("email"));
    prefs->setValue(QStringLiteral("pending_verify_email"), QStringLiteral("me@example.com"));
    // The record would lead to "/verify", but the mounted() check comes before it is looked at.
    EXPECT_EQ(bootstrap(false), std::nullopt);
    // No token is stored, so the published value is false; the flag is not simply left unset.
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(false));
}

TEST(PostAuthProfileTest, ConsentsAndFirstRunFromTheProfile) {
    // Takes an answer through parsing and mapping together, so the cases below can be written as
    // the service would send them.
    const auto postAuthOf = [](const Json& answer) {
        return postAuthProfileOf(BasicProfile::fromJson(answer));
    };
    const PostAuthProfile complete = postAuthOf(consentedProfile());
    EXPECT_TRUE(complete.hasMandatoryConsents);
    EXPECT_TRUE(complete.hasRespondedToFirstRunOutcomes);
    // True although the user has responded: whether the question applies and whether it was
    // answered are kept apart.
    EXPECT_TRUE(complete.shouldAskFirstRunOutcomes);

    Json outdated = consentedProfile();
    // The terms were accepted as 2026-05-16 while 2026-09-01 is now current, so that one entry
    // makes the consents incomplete. Raising the accepted version to 2026-09-01 below completes
    // them again.
    outdated["current_consent_versions"] = {{"terms_of_service", "2026-09-01"}, {"eula", ""}};
    EXPECT_FALSE(postAuthOf(outdated).hasMandatoryConsents);
    outdated["consents"]["terms_of_service"]["version"] = "2026-09-01";
    EXPECT_TRUE(postAuthOf(outdated).hasMandatoryConsents) << "an empty current version asks nothing";

    Json bare{{"consents", {{"eula", "2026-05-16"}}},
              {"preferred_capabilities", Json::array({"no-such-capability"})},
              {"first_run_variant", "bypass"}};
    const PostAuthProfile fresh = postAuthOf(bare);
    EXPECT_FALSE(fresh.hasMandatoryConsents);
    EXPECT_FALSE(fresh.isConsentCurrent(QStringLiteral("eula")))
        << "an entry that is not an object has no version";
    // An unknown capability name does not count as a response, and the bypass variant keeps the
    // question from being asked.
    EXPECT_FALSE(fresh.hasRespondedToFirstRunOutcomes);
    EXPECT_FALSE(fresh.shouldAskFirstRunOutcomes);
}

TEST(SplashScreenLookTest, TheLogoAndTheRingOnThePageBackground) {
    ProviderContainer container{
        {preferencesProvider.overrideWithValue(std::make_shared<InMemoryPreferences>()),
         secureStorageProvider.overrideWithValue(std::make_shared<InMemorySecureStorage>())}};
    AppRouter::instance().resetForTests();
    // Set before the loop, because each screen reads its start location on construction.
    AppRouter::instance().setCurrent(QStringLiteral("/splash"), QStringLiteral("/splash"));
    const std::tuple<const char*, Brightness, int, l10n::CatalogueLocale> shots[] = {
        {"splash-light-1280", Brightness::light, 1280, l10n::CatalogueLocale::En},
        {"splash-dark-390", Brightness::dark, 390, l10n::CatalogueLocale::En},
        {"splash-ar-390", Brightness::light, 390, l10n::CatalogueLocale::Ar}};
    for (const auto& [name, brightness, width, locale] : shots) {
        // The direction follows the locale, so the centring check below also covers the mirrored
        // layout.
        KitWindow ui{brightness, locale == l10n::CatalogueLocale::Ar ? Qt::RightToLeft : Qt::LeftToRight,
                     width, locale};
        ui.window.resize(width, 700);
        auto* screen = new SplashScreen;
        screen->setContainer(&container);
        (new QVBoxLayout(&ui.window))->addWidget(screen);
        ui.show();
        const QImage image = ui.window.grab().toImage();
        // Files are written only when the variable names a directory; the checks below use the
        // grabbed image either way.
        if (const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
        }
        QWidget* ring = screen->findChild<QWidget*>(QStringLiteral("splash.progress"));
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->accessibleName(), ui.catalogue.splashLoadingLabel()) << name;
        // One pixel is allowed for integer rounding: a 40 px ring at x = 175 in a 390 px window is
        // centred, yet its rect centre is 19, giving 194 against 195.
        EXPECT_LE(std::abs(ring->mapTo(&ui.window, ring->rect().center()).x() - width / 2), 1) << name;
        // The point lies close to the corner, away from the centred content, so it shows the bare
        // page. Comparing rgb() leaves the alpha channel out.
        EXPECT_EQ(image.pixelColor(3, 3).rgb(), ui.colors().background.rgb()) << name;
        delete screen;
    }
    AppRouter::instance().resetForTests();
}

} // namespace
} // namespace velquin
