/*
 * Turns the authentication service's refresh into a yes-or-no callback that holds a plain pointer
 * to the container, which must therefore outlive every call's start.
 */
#include "core/services/session_refresh_callback.h"

#include "core/auth/auth_service.h"
#include "core/logging/dev_log.h"

namespace velquin {

std::function<QCoro::Task<bool>()> sessionRefreshCallback(ProviderContainer& container) {
    ProviderContainer* owner = &container;
    return [owner]() -> QCoro::Task<bool> {
        // Everything the coroutine needs is taken before it first waits.
        std::shared_ptr<AuthService> auth = owner->read(authServiceProvider);
        try {
            const auto answer = co_await auth->refreshSession();
            co_return answer.has_value();
        } catch (const std::exception& e) {
            // A standard exception is logged and falls through to false, so callers see a failed
            // refresh, not a throw.
            devError(QStringLiteral("SSE auth refresh failed"), QStringLiteral("Main"), LogError::of(e));
        }
        co_return false;
    };
}

} // namespace velquin
