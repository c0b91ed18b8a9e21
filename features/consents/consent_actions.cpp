/*
 * Coroutines behind the consent screens and gates. The three gates differ only in the profile test
 * and the route they hand to one shared routine, which reads the profile first and pushes a screen
 * only when the test fails. Widgets are held through QPointer and checked again after each wait,
 * since a screen can be closed in the meantime.
 */
#include "features/consents/consent_actions.h"

#include "core/auth/auth_service.h"
#include "core/errors/error_utils.h"
#include "core/i18n/legal_link_launcher.h"
#include "core/logging/dev_log.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "features/consents/consent_records.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <stdexcept>

namespace velquin {

namespace {

// A locale name that cannot be parsed, reported as a std::logic_error, gives the default locale.
// Other exceptions pass through.
AppLocale localeOf(const QWidget* context) {
    try {
        return l10n::parseLocaleTag(AppLocalizations::of(context).localeName());
    } catch (const std::logic_error&) {
        return AppLocale{};
    }
}

using ConsentTest = bool (*)(const BasicProfile&);

// The container is a plain pointer, so it must outlive the task.
QCoro::Task<bool> runGate(QPointer<QWidget> context, ProviderContainer* container, ConsentTest holds,
                          QString route) {
    bool granted = false;
    try {
        auto profile = profileProvider.future(*container);
        const BasicProfile answer = co_await std::move(profile);
        granted = holds(answer);
    } catch (...) {
        granted = false; // an unreadable profile asks again
    }
    if (granted) {
        co_return true;
    }
    // Tested after the wait, because the widget may have been destroyed while the profile loaded.
    if (!context) {
        co_return false;
    }
    auto pushed = pushRouteForResult<bool>(AppRouter::instance(), route);
    const std::optional<bool> result = co_await std::move(pushed);
    co_return result.value_or(false);
}

} // namespace

QCoro::Task<void> openLegalDocument(QPointer<QWidget> context, ProviderContainer* container,
                                    LegalDocument document, QString fragment) {
    const QString address = LegalUrls::document(document, localeOf(context), fragment);
    bool opened = false;
    try {
        const LegalLinkLauncher launch = container->read(legalLinkLauncherProvider);
        // An empty launcher leaves opened false and so ends in the same notification as a failed
        // launch.
        if (launch) {
            auto launching = launch(address);
            opened = co_await std::move(launching);
        }
    } catch (...) {
        opened = false;
    }
    if (!opened && context) {
        showLinkFailureNotification(context);
    }
}

// Taking the shared pointer by value keeps the service alive until logout has finished.
QCoro::Task<void> signOutToLogin(QPointer<QWidget> context, std::shared_ptr<AuthService> auth) {
    try {
        auto logout = auth->logout();
        co_await std::move(logout);
    } catch (...) {
        devError(QStringLiteral("Sign-out failed"), QStringLiteral("LegalConsent"),
                 LogError::of(std::current_exception()));
        // Returning here skips the navigation below.
        co_return;
    }
    if (context) {
        AppRouter::instance().go(QStringLiteral("/login"));
    }
}

QCoro::Task<bool> ensureJobCallingConsent(QWidget* context, ProviderContainer& container) {
    // Not a coroutine itself: the raw pointer becomes a QPointer in this call, before anything can
    // suspend.
    return runGate(context, &container, &jobCallingConsentHolds, consent_routes::jobCalling);
}

QCoro::Task<bool> ensureRecordingResponsibilityAccepted(QWidget* context, ProviderContainer& container) {
    return runGate(context, &container, &recordingResponsibilityHolds,
                   consent_routes::recordingResponsibility);
}

QCoro::Task<bool> ensureBiometricConsent(QWidget* context, ProviderContainer& container) {
    return runGate(context, &container, &biometricConsentHolds, consent_routes::biometric);
}

} // namespace velquin
