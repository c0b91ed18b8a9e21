/*
 * Finishes the first run for the signed-in account. completeFirstRunForSignedIn reads the user id,
 * checks that the caller still exists, and then runs completeFirstRun, which saves the changes and
 * refreshes the profile. Failures of the save come back in the result, while an exception from
 * reading the id passes to the caller.
 */
#include "features/onboarding/first_run_completion.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_resolver.h"
#include "core/shared/shared_providers.h"

namespace velquin {

QCoro::Task<std::optional<QString>> firstRunUserId(ProviderContainer* container) {
    std::shared_ptr<AuthTokens> tokens = container->read(authTokensProvider);
    auto reading = tokens->getUserId();
    std::optional<QString> userId = co_await std::move(reading);
    if (userId && userId->isEmpty()) {
        userId.reset();
    }
    co_return userId;
}

QCoro::Task<void> completeFirstRun(ProviderContainer* container, QString userId, Json changes,
                                   bool outcomesAnswered) {
    std::shared_ptr<ApiClient> api = container->read(apiClientProvider);
    // Holds its own copies of the client and the changes, so it stays valid whenever
    // persistFirstRunCompletion calls it.
    auto persist = [api, changes]() { return api->updateProfile(changes); };
    auto saving =
        persistFirstRunCompletion(persist, userId, container->read(preferencesProvider), outcomesAnswered);
    co_await std::move(saving);
    // Reached after a successful save; an exception from the await above leaves the cached profile
    // as it was.
    container->invalidate(profileProvider);
}

QCoro::Task<FirstRunCompletion> completeFirstRunForSignedIn(ProviderContainer* container, Json changes,
                                                            bool outcomesAnswered,
                                                            std::function<bool()> alive) {
    FirstRunCompletion done;
    auto reading = firstRunUserId(container);
    const std::optional<QString> userId = co_await std::move(reading);
    // Asked before the login redirect, so a page that has gone neither navigates nor sends
    // anything. It is not asked again after the save has begun.
    if (!alive()) {
        done.stopped = true;
        co_return done;
    }
    if (!userId) {
        AppRouter::instance().go(QStringLiteral("/login"));
        done.stopped = true;
        co_return done;
    }
    try {
        auto saving = completeFirstRun(container, *userId, std::move(changes), outcomesAnswered);
        co_await std::move(saving);
    } catch (...) {
        done.failure = std::current_exception();
    }
    co_return done;
}

} // namespace velquin
