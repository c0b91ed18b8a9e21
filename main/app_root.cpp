#include "main/app_root.h"

#include "core/adaptive/media_data.h"
#include "core/adaptive/window_size_class.h"
#include "core/auth/session_presence.h"
#include "core/i18n/locale_provider.h"
#include "core/logging/dev_log.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/router/focus_rules.h"
#include "core/router/router_view.h"
#include "core/theme/design_tokens.h"
#include "core/theme/platform_settings.h"
#include "core/widgets/root_frame.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "main/root_state.h"

#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velquin {

namespace {

// Widgets that translate themselves listen for the language change event.
// A page that rebuilds itself on the event deletes children still in the
// list, so each is reached through a guard.
void announceLanguageChange(QWidget* root) {
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(root, &change);
    const QList<QWidget*> children = root->findChildren<QWidget*>();
    std::vector<QPointer<QWidget>> guarded(children.begin(), children.end());
    for (const QPointer<QWidget>& w : guarded) {
        if (w) {
            QEvent e(QEvent::LanguageChange);
            QCoreApplication::sendEvent(w, &e);
        }
    }
}

} // namespace

Brightness AppRoot::brightnessFor(ThemeMode mode, bool desktopPrefersDark) {
    switch (mode) {
    case ThemeMode::light:
        return Brightness::light;
    case ThemeMode::dark:
        return Brightness::dark;
    case ThemeMode::system:
        break;
    }
    return desktopPrefersDark ? Brightness::dark : Brightness::light;
}

AppRoot::AppRoot(ProviderContainer& container, AppRouter& router, RootState* state, QWidget* parent)
    : QWidget(parent), container_(container), state_(state) {
    setObjectName(QStringLiteral("app.root"));
    if (parent) {
        resize(parent->contentsRect().size());
    }
    installWindowMetrics(this);

    // The layers: the title bar slot, then the routed screens below it.
    auto* layers = new QWidget;
    layers->setObjectName(QStringLiteral("app.layers"));
    auto* stack = new QVBoxLayout(layers);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    titleBarSlot_ = new QWidget;
    titleBarSlot_->setObjectName(QStringLiteral("app.titleBar"));
    titleBarSlot_->setFixedHeight(kTitleBarHeight);
    stack->addWidget(titleBarSlot_);
    routerView_ = new RouterView(router);
    stack->addWidget(routerView_, 1);

    // The frame wrappers, outermost first, around the layers.
    auto* canvas = new AppRouteCanvas(layers);
    auto* margin = new DuoTopMargin(canvas);
    auto* lock = new PhoneOrientationLock(margin);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lock);
    // The title bar follows the window's size class: none in compact windows.
    const WindowSizeClass sizeClass = dependOnWindowSizeClass(
        this, [this](WindowSizeClass next) { titleBarSlot_->setVisible(next != WindowSizeClass::compact); });
    titleBarSlot_->setVisible(sizeClass != WindowSizeClass::compact);

    // The locale state is loaded once; the catalogue follows every change.
    (void)container_.read(localeNotifierProvider);
    catalogueWatch_ = container_.watch(appLocalizationsProvider, this,
                                       [this](const std::shared_ptr<const AppLocalizations>& catalogue) {
                                           if (catalogue) {
                                               applyCatalogue(*catalogue);
                                               scheduleTrayRefresh(catalogue);
                                           }
                                       });
    if (state_) {
        // Changes only: the first value is the language the root started in.
        localeWatch_ = container_.listen(localeProvider, this, [this](const AppLocaleState&) {
            if (state_) {
                state_->onLocaleStateChanged();
            }
        });
    }

    themeWatch_ = container_.watch(themeModeProvider, this, [this](ThemeMode mode) {
        mode_ = mode;
        applyTheme();
    });
    connect(&PlatformSettings::instance(), &PlatformSettings::changed, this, [this] { applyTheme(); });

    // The router starts from the platform's default route "/", which is "/splash".
    if (router.stack().empty()) {
        router.go(QStringLiteral("/"));
    }
}

void AppRoot::scheduleTrayRefresh(std::shared_ptr<const AppLocalizations> catalogue) {
    if (!state_) {
        return;
    }
    // After the frame in the new language.
    QPointer<RootState> state(state_);
    QMetaObject::invokeMethod(
        this,
        [state, catalogue] {
            if (state && state->mounted()) {
                state->refreshTrayMenu(*catalogue);
            }
        },
        Qt::QueuedConnection);
}

void AppRoot::applyTheme() {
    const Brightness next = brightnessFor(mode_, PlatformSettings::instance().appearance().dark);
    if (themed_ && next == brightness_) {
        return;
    }
    // A change after the first frame fades from a picture of the old colours.
    if (themed_ && isVisible() && !size().isEmpty()) {
        fadeFrom(grab());
    }
    themed_ = true;
    brightness_ = next;
    const AppThemeData& theme = AppTheme::forBrightness(next);
    AppTheme::applyToApplication(theme);
    AppTheme::apply(this, theme);
    if (themeFade_) {
        themeFade_->raise();
    }
}

namespace {

// The window as it looked before a theme change, painted over the new
// colours with a falling opacity; it takes no input.
class ThemeFadeOverlay : public QWidget {
public:
    ThemeFadeOverlay(QPixmap picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {
        setObjectName(QStringLiteral("theme-fade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(parent->rect());
    }
    void setOpacity(qreal opacity) {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(opacity_);
        p.drawPixmap(rect(), picture_);
    }

private:
    QPixmap picture_;
    qreal opacity_ = 1;
};

} // namespace

void AppRoot::fadeFrom(const QPixmap& picture) {
    const int ms = DesignTokens::motionDuration(this, kThemeFadeMs);
    if (ms <= 0 || picture.isNull()) {
        return;
    }
    if (themeFade_) {
        themeFade_->deleteLater();
    }
    auto* overlay = new ThemeFadeOverlay(picture, this);
    themeFade_ = overlay;
    overlay->show();
    auto* fade = new QVariantAnimation(overlay);
    fade->setDuration(ms);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::Linear);
    connect(fade, &QVariantAnimation::valueChanged, overlay,
            [overlay](const QVariant& v) { overlay->setOpacity(v.toReal()); });
    connect(fade, &QVariantAnimation::finished, overlay, &QObject::deleteLater);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

bool AppRoot::focusNextPrevChild(bool next) {
    return cycleFocusWithin(window(), !next) || QWidget::focusNextPrevChild(next);
}

void AppRoot::applyCatalogue(const AppLocalizations& catalogue) {
    // Before the announcement: a block that rebuilds on it may make widgets
    // not yet placed under this scope.
    AppLocalizations::setCurrent(catalogue);
    installLocalizationScope(this, catalogue);
    const Qt::LayoutDirection direction =
        catalogue.localeName().startsWith(QLatin1String("ar")) ? Qt::RightToLeft : Qt::LeftToRight;
    setLayoutDirection(direction);
    QGuiApplication::setLayoutDirection(direction);
    announceLanguageChange(this);
}

bool handleWindowEvent(QEvent* event, const std::function<void()>& onClose) {
    if (!event || event->type() != QEvent::Close) {
        return false;
    }
    if (onClose) {
        onClose();
    }
    return true;
}

QString startLinkOf(const QStringList& arguments) {
    static const QRegularExpression link(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    for (const QString& argument : arguments) {
        if (link.match(argument).hasMatch()) {
            return argument;
        }
    }
    return QString();
}

} // namespace velquin
