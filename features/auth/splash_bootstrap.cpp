/*
 * Decides the first location of the start from the stored tokens, a pending verification and,
 * last, the profile. What it needs from the screen comes in through SplashBootstrapSteps, so it
 * opens no window and does not navigate; the caller does that with the answer. Control can be
 * suspended at the token reads and at the profile decision, and mounted() is asked after both.
 */
#include "features/auth/splash_bootstrap.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/router/route_redirect.h"
#include "core/utils/async_wait.h"
#include "core/widgets/glass/native_glass.h"
#include "features/auth/device_challenge_args.h"

namespace velquin {

qint64 splashProfileTimeoutMs(const std::optional<QString>& userId, const PreferencesStore* preferences) {
    // A null store, a missing or empty user id and a flag that was never stored all fall through
    // to the longer limit.
    if (userId && !userId->isEmpty() && preferences &&
        preferences->getBool(onboardingCompletedKey(*userId)) == true) {
        return kReturningUserProfileTimeoutMs;
    }
    return kFirstRunProfileTimeoutMs;
}

QCoro::Task<std::optional<SplashDestination>> splashBootstrap(SplashBootstrapSteps steps) {
    if (steps.preferences) {
        NativeGlassTabBar::instance().restoreReportedHeight(*steps.preferences);
    }
    const std::shared_ptr<AuthTokens> tokens = steps.tokens;
    QCoro::Task<std::optional<QString>> readingUser = tokens->getUserId();
    const std::optional<QString> userId = co_await std::move(readingUser);
    QCoro::Task<std::optional<QString>> readingToken = tokens->getAccessToken();
    const std::optional<QString> accessToken = co_await std::move(readingToken);
    const std::optional<QString> scope = tokens->getScope();

    const bool signedIn = accessToken && !accessToken->isEmpty();
    // Published before the first mounted() check, so the flag is set even when the splash has
    // already gone.
    SessionPresence::instance().set(signedIn);
    if (!steps.mounted()) {
        co_return std::nullopt;
    }

    // An interrupted verification wins over any session.
    if (const std::optional<PendingVerification> pending = steps.pendingVerification()) {
        if (pending->type == QLatin1String("device_challenge")) {
            // Rebuilt from the saved record alone: the saved address serves as hint and as
            // address, and the counts are zero.
            DeviceChallengeResponse challenge;
            challenge.challengeToken = pending->challengeToken;
            challenge.userId = pending->userId;
            challenge.emailHint = pending->email;
            challenge.deviceLimit = 0;
            challenge.activeCount = 0;
            co_return SplashDestination{
                QStringLiteral("/device-challenge"),
                QVariant::fromValue(DeviceChallengeArgs{challenge, pending->email, nullptr})};
        }
        co_return SplashDestination{QStringLiteral("/verify"), pending->email};
    }

    if (!signedIn) {
        co_return SplashDestination{QStringLiteral("/login"), QVariant()};
    }
    const qint64 timeoutMs = splashProfileTimeoutMs(userId, steps.preferences.get());
    std::function<QCoro::Task<BasicProfile>()> readProfile = steps.readProfile;
    ProfileReader bounded = [readProfile, timeoutMs]() -> QCoro::Task<PostAuthProfile> {
        // Shared with the inner coroutine, so the lifetime of the answer does not hang on this
        // coroutine's frame.
        auto answer = std::make_shared<BasicProfile>();
        QCoro::Task<void> reading = runBounded(
            [readProfile, answer]() -> QCoro::Task<void> {
                QCoro::Task<BasicProfile> read = readProfile();
                *answer = co_await std::move(read);
            },
            timeoutMs);
        co_await std::move(reading);
        co_return postAuthProfileOf(*answer);
    };
    // A session stored without a scope counts as a full one.
    QCoro::Task<PostAuthDestination> resolving = resolvePostAuthDestination(
        std::move(bounded), scope.value_or(QStringLiteral("full")), userId, steps.preferences);
    const PostAuthDestination destination = co_await std::move(resolving);
    // Asked again because the profile read may have taken up to timeoutMs, long enough for the
    // splash to have been left.
    if (!steps.mounted()) {
        co_return std::nullopt;
    }
    co_return SplashDestination{postAuthDestinationRoute(destination), QVariant()};
}

} // namespace velquin
