/*
 * Decides where a stored sign-in goes next, taking the cases in a fixed order. A pending deletion
 * wins and leaves the link untouched, a link for another user is then dropped, and only a "full"
 * session completes a link. Any other scope goes to device management with the link still unused.
 * Callers share the link object, so a token taken here is gone for them too.
 */
#include "features/auth/sign_in_checks.h"

#include "core/auth/auth_service.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/widgets/app_notification_overlay.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

namespace velquin {

QString oauthProviderName(const QString& provider) {
    return provider == QLatin1String("google") ? QStringLiteral("Google") : QStringLiteral("Apple");
}

QCoro::Task<bool> finishSignInChecks(QWidget* context, AuthService& auth, OAuthLinkHandle link,
                                     AuthTokenResponse response) {
    // The widget can be destroyed during the await below; the pointer then turns null and the
    // notice is skipped.
    QPointer<QWidget> mounted(context);
    if (response.hasPendingDeletion()) {
        AppRouter::instance().go(
            QStringLiteral("/account-deletion"),
            QVariantMap{{QStringLiteral("scheduled_for"), *response.deletionScheduledFor},
                        {QStringLiteral("requested_at"), QString()}});
        co_return true;
    }
    // Taking the token spends it for every holder of the handle, while reset() drops only this
    // reference. A session that is not "full" then travels on without a link.
    if (link && link->userId != response.userId) {
        (void)link->takeToken();
        if (mounted) {
            AppNotificationOverlay::show(
                mounted,
                AppLocalizations::of(mounted).authProviderLinkFailed(oauthProviderName(link->provider)),
                {.isError = true});
        }
        link.reset();
    }
    if (response.scope == QLatin1String("full")) {
        if (link) {
            // An empty result means the token was used earlier, so there is neither a call nor a
            // notice.
            if (const std::optional<QString> token = link->takeToken()) {
                const QString provider = oauthProviderName(link->provider);
                bool linked = false;
                // A failure only changes the notice. The session is already stored, so the sign-in
                // goes on.
                try {
                    QCoro::Task<void> linking = auth.completeOAuthLink(*token);
                    co_await std::move(linking);
                    linked = true;
                } catch (...) {
                }
                if (mounted) {
                    const AppLocalizations l10n = AppLocalizations::of(mounted);
                    AppNotificationOverlay::show(mounted,
                                                 linked ? l10n.authProviderLinkSuccess(provider)
                                                        : l10n.authProviderLinkFailed(provider),
                                                 {.isError = !linked, .isSuccess = linked});
                }
            }
        }
        co_return false;
    }
    AppRouter::instance().go(QStringLiteral("/device-management"),
                             link ? QVariant::fromValue(link) : QVariant());
    PostAuthGate::instance().set(PostAuthDestination::deviceManagement);
    co_return true;
}

} // namespace velquin
