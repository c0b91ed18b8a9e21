#include "features/auth/splash_screen.h"

#include "core/auth/auth_service.h"
#include "core/auth/auth_tokens.h"
#include "core/navigation/shell_state.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/velquin_logo.h"
#include "features/auth/splash_bootstrap.h"
#include "l10n/app_localizations.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kLogoSize = 96;
constexpr int kRingSize = 32;
constexpr int kRingStroke = 3;
constexpr int kRingFrameMs = 16;

// The indeterminate progress ring in the theme's tint, read by assistive
// technology as a live progress indicator.
class SplashProgress : public QWidget {
public:
    explicit SplashProgress(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("splash.progress"));
        setFixedSize(kRingSize, kRingSize);
        setAccessibleRole(this, QAccessible::ProgressBar);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::of(this).tint, kRingStroke, Qt::SolidLine, Qt::RoundCap));
        const QRectF box = QRectF(rect()).adjusted(kRingStroke, kRingStroke, -kRingStroke, -kRingStroke);
        p.drawArc(box, -angle_ * 16, 270 * 16);
    }
    void showEvent(QShowEvent*) override {
        timer_ = startTimer(kRingFrameMs);
        announceAlert(this);
    }
    void hideEvent(QHideEvent*) override {
        killTimer(timer_);
        timer_ = 0;
    }
    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() == timer_) {
            angle_ = (angle_ + 6) % 360;
            update();
        }
    }

private:
    int angle_ = 0;
    int timer_ = 0;
};

} // namespace

SplashScreen::SplashScreen(QWidget* parent)
    : ScreenBase(parent), startedAt_(AppRouter::instance().currentLocation()) {
    setObjectName(QStringLiteral("splash"));
}

void SplashScreen::build() {
    // Loads the side rail's saved collapsed flag before the first signed-in frame.
    if (ProviderContainer* c = container()) {
        (void)c->read(sidebarStateProvider);
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(DesignTokens::kSpace24);
    column->addStretch(1);
    column->addWidget(new VelquinLogo(kLogoSize), 0, Qt::AlignHCenter);
    progress_ = new SplashProgress;
    column->addWidget(progress_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new GradientBackground(content));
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
