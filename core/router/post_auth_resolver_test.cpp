/*
 * Exercises the post-sign-in decision, the first-run persistence and the consent check against
 * in-memory preferences. Fake profile readers stand in for the server, and run drives each
 * coroutine so that its result or exception reaches the test. The gate and the first-run telemetry
 * are process-wide, so the fixture resets them before each case, while preferences start fresh
 * with every fixture object.
 */
#include "core/router/post_auth_resolver.h"

#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velquin;
using velquin::testing::run;

namespace {

class PostAuthResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        PostAuthGate::instance().clear();
        FirstRunTelemetry::instance().resetForTests();
    }
    void TearDown() override { PostAuthGate::instance().clear(); }

    static ProfileReader reader(PostAuthProfile p) {
        return [p]() -> QCoro::Task<PostAuthProfile> { co_return p; };
    }
    static ProfileReader failing() {
        // The co_return after the throw makes this lambda a coroutine, so the exception is carried
        // by the task and surfaces at the co_await instead of at the call.
        return []() -> QCoro::Task<PostAuthProfile> {
            throw std::runtime_error("timeout");
            co_return PostAuthProfile{};
        };
    }
    PostAuthDestination resolve(ProfileReader r, const char* scope, std::optional<QString> user) {
        return run(
            resolvePostAuthDestination(std::move(r), QString::fromLatin1(scope), std::move(user), prefs));
    }
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    const QString user = QStringLiteral("u1");
};

TEST_F(PostAuthResolverTest, ScopeUserAndProfileDecide) {
    // The scope wins before the user id is looked at, so no user is needed here.
    EXPECT_EQ(resolve(reader({}), "device_mgmt_only", std::nullopt), PostAuthDestination::deviceManagement);
    EXPECT_EQ(PostAuthGate::instance().pending(), PostAuthDestination::deviceManagement);
    EXPECT_EQ(resolve(reader({}), "full", QString()), PostAuthDestination::login);
    EXPECT_EQ(resolve(reader({.hasMandatoryConsents = false}), "full", user),
              PostAuthDestination::legalConsent);
    EXPECT_EQ(resolve(reader({.hasRespondedToFirstRunOutcomes = true}), "full", user),
              PostAuthDestination::home);
    // Home is stored as nothing pending, which also removes the legalConsent left by an earlier
    // call.
    EXPECT_FALSE(PostAuthGate::instance().pending());
    EXPECT_EQ(prefs->getBool(firstRunRespondedKey(user)), true);
}

TEST_F(PostAuthResolverTest, FirstRunIsAskedOrBypassed) {
    EXPECT_EQ(
        resolve(reader({.shouldAskFirstRunOutcomes = true, .firstRunVariant = QStringLiteral("question")}),
                "full", user),
        PostAuthDestination::firstRun);
    EXPECT_EQ(prefs->getBool(firstRunRespondedKey(user)), false);
    const auto attempt = FirstRunTelemetry::instance().attemptId();
    ASSERT_TRUE(attempt);
    resolve(reader({.shouldAskFirstRunOutcomes = true}), "full", user);
    EXPECT_EQ(FirstRunTelemetry::instance().attemptId(), attempt); // set once per process
    // Neither answered nor to be asked is the bypass: it ends on home and removes the false stored
    // above.
    EXPECT_EQ(resolve(reader({.firstRunVariant = QStringLiteral("skip")}), "full", user),
              PostAuthDestination::home);
    EXPECT_FALSE(prefs->contains(firstRunRespondedKey(user)));
    EXPECT_EQ(FirstRunTelemetry::instance().currentVariant(), QStringLiteral("skip"));
}

TEST_F(PostAuthResolverTest, AFailedProfileReadAnswersFromTheStoredFlag) {
    EXPECT_EQ(resolve(failing(), "full", user), PostAuthDestination::home);
    // The same failing read now gives firstRun, since only an explicit false changes the answer.
    prefs->setValue(firstRunRespondedKey(user), false);
    EXPECT_EQ(resolve(failing(), "full", user), PostAuthDestination::firstRun);
}

TEST_F(PostAuthResolverTest, PersistingClearsOnlyAFirstRunGate) {
    auto ok = []() -> QCoro::Task<void> { co_return; };
    auto fails = []() -> QCoro::Task<void> {
        throw std::runtime_error("save failed");
        co_return;
    };
    PostAuthGate::instance().set(PostAuthDestination::firstRun);
    // A failed save must leave both the gate and the preferences untouched, so the user can still
    // finish first run.
    EXPECT_THROW(run(persistFirstRunCompletion(fails, user, prefs, true)), std::runtime_error);
    EXPECT_EQ(PostAuthGate::instance().pending(), PostAuthDestination::firstRun);
    EXPECT_FALSE(prefs->contains(onboardingCompletedKey(user)));
    run(persistFirstRunCompletion(ok, user, prefs, true));
    EXPECT_FALSE(PostAuthGate::instance().pending());
    EXPECT_EQ(prefs->getBool(onboardingCompletedKey(user)), true);
    EXPECT_EQ(prefs->getBool(firstRunRespondedKey(user)), true);
    PostAuthGate::instance().set(PostAuthDestination::legalConsent);
    // Uses a second user, whose flag cannot have been set by the steps above, and checks that a
    // gate other than firstRun survives.
    run(persistFirstRunOutcomeResponse(ok, QStringLiteral("u2"), prefs));
    EXPECT_EQ(PostAuthGate::instance().pending(), PostAuthDestination::legalConsent);
    EXPECT_EQ(prefs->getBool(firstRunRespondedKey(QStringLiteral("u2"))), true);
}

TEST_F(PostAuthResolverTest, EnforceConsentsLetsDeviceManagementGoFirst) {
    PostAuthProfile allCurrent{.isConsentCurrent = [](const QString&) { return true; }};
    // Only eula is refused; one consent that is not current is enough to fail the check.
    PostAuthProfile withdrawn{
        .isConsentCurrent = [](const QString& t) { return t != QLatin1String("eula"); }};
    EXPECT_FALSE(enforceConsents(allCurrent));
    PostAuthGate::instance().set(PostAuthDestination::deviceManagement);
    // False here although a consent is missing, because the pending device management is kept.
    EXPECT_FALSE(enforceConsents(withdrawn));
    EXPECT_EQ(PostAuthGate::instance().pending(), PostAuthDestination::deviceManagement);
    PostAuthGate::instance().clear();
    EXPECT_TRUE(enforceConsents(withdrawn));
    EXPECT_EQ(PostAuthGate::instance().pending(), PostAuthDestination::legalConsent);
}

} // namespace
