/*
 * Shows the splash view and then runs splashBootstrap() with steps taken from the providers. The
 * location at construction is the screen's claim to navigate: it must still be current when the
 * bootstrap starts and again when the answer arrives, or nothing happens. The work runs in the
 * screen's task scope, whose guard also serves as the mounted() step.
 */
#include "features/auth/splash_screen.h"

#include "core/auth/auth_service.h"
#include "core/auth/auth_tokens.h"
#include "core/navigation/shell_state.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/shared/shared_providers.h"
#include "features/auth/splash_bootstrap.h"
#include "features/auth/splash_view.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin {

// The location is read here and not in bootstrap(), which runs later: a location reached in
// between would then pass for the start location and be replaced.
SplashScreen::SplashScreen(QWidget* parent)
    : ScreenBase(parent), startedAt_(AppRouter::instance().currentLocation()) {
    setObjectName(QStringLiteral("splash"));
}

void SplashScreen::build() {
    // Loads the side rail's saved collapsed flag before the first signed-in frame.
    if (ProviderContainer* c = container()) {
        (void)c->read(sidebarStateProvider);
    }
    auto* view = new SplashView;
    progress_ = view->progress();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    // Has to come after progress_ is set; any earlier and the ring would get no accessible name.
    retranslate();
    // After the first frame.
    QTimer::singleShot(0, this, [this] { bootstrap(); });
}

void SplashScreen::retranslate() {
    if (progress_) {
        progress_->setAccessibleName(l10n().splashLoadingLabel());
    }
}

void SplashScreen::bootstrap() {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    // A link or the user may move on before or while this decides; only the
    // location the start page was opened on is handed over.
    const QString startedAt = startedAt_;
    if (AppRouter::instance().currentLocation() != startedAt) {
        return;
    }
    // The coroutine captures the container and a copy of the location instead of this, because it
    // may resume after the screen is gone.
    tasks().start([c, startedAt](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::shared_ptr<AuthService> auth = c->read(authServiceProvider);
        SplashBootstrapSteps steps;
        steps.tokens = c->read(authTokensProvider);
        steps.preferences = c->read(preferencesProvider);
        steps.pendingVerification = [auth] { return auth->pendingVerification(); };
        steps.readProfile = [c]() { return profileProvider.future(*c); };
        steps.mounted = [guard] { return static_cast<bool>(guard); };
        QCoro::Task<std::optional<SplashDestination>> deciding = splashBootstrap(std::move(steps));
        const std::optional<SplashDestination> destination = co_await std::move(deciding);
        // The guard covers a destroyed screen; the location check covers a move made while the
        // screen still stood.
        if (guard && destination && AppRouter::instance().currentLocation() == startedAt) {
            AppRouter::instance().go(destination->location, destination->extra);
        }
    });
}

void registerSplashScreen() {
    bindRouteBuilder(QStringLiteral("/splash"),
                     [](const RouteState&) -> QWidget* { return new SplashScreen; });
}

} // namespace velquin
