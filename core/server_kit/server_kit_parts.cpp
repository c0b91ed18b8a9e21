/*
 * Builds the busy ring, buttons and hooks that the check elements share. While a check runs,
 * kitCheckButton places a KitRing inside a button from kitTextButton, and frameKitCheck ties
 * session and language changes to the element's own callbacks. Signal connections name the element
 * or button as context, so Qt drops them when it is destroyed. openKitUrl takes its opener from
 * the container's provider, which lets an override replace the system browser.
 */
#include "core/server_kit/server_kit_parts.h"

#include "core/api/http_types.h"
#include "core/auth/session_presence.h"
#include "core/providers/app_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "l10n/localization_scope.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace velquin {

KitRing::KitRing(int size, qreal stroke, QWidget* parent) : QWidget(parent), size_(size), stroke_(stroke) {
    setFixedSize(size_, size_);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QString());
}

void KitRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A timer_ of 0 means none is running, so a repeated show event starts no second one. With a
    // motion duration of 0 the ring is drawn but stays still.
    if (!timer_ && DesignTokens::motionDuration(this) > 0) {
        timer_ = startTimer(16);
    }
}

void KitRing::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (timer_) {
        killTimer(timer_);
        timer_ = 0;
    }
}

void KitRing::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_) {
        // Eight degrees a tick makes a full turn in 45 ticks, about 720 ms at 16 ms each.
        angle_ = (angle_ + 8) % 360;
        update();
    }
}

void KitRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::of(this).textSecondary, stroke_, Qt::SolidLine, Qt::RoundCap));
    const qreal inset = stroke_;
    // Qt counts arc angles in sixteenths of a degree, counterclockwise, so the negated start turns
    // the ring clockwise. The 270 degree span leaves a quarter open, and the inset keeps the
    // stroke and its round caps inside the widget.
    p.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -angle_ * 16, 270 * 16);
}

QPushButton* kitTextButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QStringLiteral("text"));
    button->setFont(scaledFont(AppTheme::lightTheme().text.labelLarge, textScaleOf(parent)));
    return button;
}

QPushButton* kitCheckButton(const QString& label, bool checking, QWidget* parent,
                            std::function<void()> onPress) {
    QPushButton* button = kitTextButton(checking ? QString() : label, parent);
    // Set in both states, because while checking the button has no text for a screen reader to
    // fall back on.
    button->setAccessibleName(label);
    button->setMinimumSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    if (checking) {
        // A disabled button emits no clicked signal, so a second press can't start another check.
        button->setEnabled(false);
        auto* inside = new QHBoxLayout(button);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->addWidget(new KitRing(ServerKitTokens::kCheckRing, ServerKitTokens::kRingStroke, button), 0,
                          Qt::AlignCenter);
    }
    QObject::connect(button, &QPushButton::clicked, button, std::move(onPress));
    return button;
}

void frameKitCheck(QWidget* check, std::function<void(std::optional<bool>)> onSession,
                   std::function<void()> rebuild) {
    auto* layout = new QVBoxLayout(check);
    layout->setContentsMargins(0, 0, 0, 0);
    QObject::connect(&SessionPresence::instance(), &SessionPresence::changed, check, std::move(onSession));
    followLocalizationScope(check, std::move(rebuild));
}

bool sessionSignedOut() {
    return SessionPresence::instance().present() == std::optional<bool>(false);
}

void watchForegroundLoss(QObject* owner, std::function<void()> onLeave) {
    if (!qGuiApp) {
        return;
    }
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, owner,
                     [onLeave = std::move(onLeave)](Qt::ApplicationState state) {
                         // Moving from inactive to hidden calls onLeave a second time, so it must
                         // bear being repeated.
                         if (state != Qt::ApplicationActive) {
                             onLeave();
                         }
                     });
}

// The pointer must hold an exception: rethrowing a null one is undefined behaviour.
int httpStatusOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& failure) {
        return failure.statusCode();
    } catch (...) {
        return 0;
    }
}

const Provider<BrowserOpener> kitBrowserOpenerProvider(QStringLiteral("kitBrowserOpenerProvider"),
                                                       [](Ref&) { return systemBrowserOpener(); });

const Provider<WebSourceLauncher>
    webSearchSourceLauncherProvider(QStringLiteral("webSearchSourceLauncherProvider"), [](Ref&) {
        // Qt has no in-app browser view: web sources open in the system browser.
        return WebSourceLauncher([](QUrl url) -> QCoro::Task<bool> { co_return openKitUrl(url); });
    });

bool openKitUrl(const QUrl& url) {
    ProviderContainer* container = appContainer();
    const BrowserOpener opener =
        container ? container->read(kitBrowserOpenerProvider) : systemBrowserOpener();
    return openInBrowser(url, opener);
}

} // namespace velquin
