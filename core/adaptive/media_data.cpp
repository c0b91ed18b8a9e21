/*
 * Turns a window's size and pixel ratio plus the platform's appearance settings into one MediaData
 * value. Lookups take the nearest published scope first and measure the window only when there is
 * none. installWindowMetrics publishes such a scope and gives it a watcher, which publishes again
 * on a resize, a screen change or a settings change.
 */
#include "core/adaptive/media_data.h"

#include "core/theme/platform_settings.h"

#include <QEvent>
#include <QWindow>

namespace velquin {

namespace {

// A null window leaves the default invalid size, whose width is -1, and a ratio of 1.0; the
// platform fields are still filled in.
MediaData fromWindow(const QWidget* window) {
    MediaData m;
    if (window) {
        m.size = QSizeF(window->size());
        m.devicePixelRatio = window->devicePixelRatioF();
    }
    const PlatformAppearance& a = PlatformSettings::instance().appearance();
    m.textScale = a.textScale;
    m.disableAnimations = a.disableAnimations;
    m.highContrast = a.highContrast;
    m.alwaysUse24HourFormat = a.alwaysUse24HourFormat;
    m.platformDark = a.dark;
    return m;
}

class WindowMetricsWatcher : public QObject {
public:
    WindowMetricsWatcher(QWidget* window, MediaScope* scope)
        : QObject(scope), window_(window), scope_(scope) {
        window->installEventFilter(this);
        connect(&PlatformSettings::instance(), &PlatformSettings::changed, this, [this] { refresh(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ &&
            (event->type() == QEvent::Resize || event->type() == QEvent::ScreenChangeInternal)) {
            refresh();
        }
        // The event is only observed; returning true would keep the resize from the window itself.
        return false;
    }

private:
    void refresh() {
        MediaData next = fromWindow(window_);
        // Keep insets and display features that a host may have published.
        const MediaData& current = scope_->value();
        next.padding = current.padding;
        next.viewPadding = current.viewPadding;
        next.viewInsets = current.viewInsets;
        next.displayFeatures = current.displayFeatures;
        scope_->set(std::move(next));
    }

    QWidget* window_;
    MediaScope* scope_;
};

} // namespace

MediaData MediaData::of(const QWidget* context) {
    if (auto* scope = MediaScope::nearest(context)) {
        return scope->value();
    }
    return fromWindow(context ? context->window() : nullptr);
}

MediaData MediaData::depend(QWidget* dependant, std::function<void()> onChange) {
    // The callback's type must be read before the move below empties it. Empty callbacks share the
    // void site.
    const std::type_index site(onChange ? onChange.target_type() : typeid(void));
    return dependAt(dependant, site, std::move(onChange));
}

MediaData MediaData::dependAt(QWidget* dependant, std::type_index site, std::function<void()> onChange) {
    if (const MediaData* m = MediaScope::dependAt(dependant, site, std::move(onChange))) {
        return *m;
    }
    return fromWindow(dependant ? dependant->window() : nullptr);
}

MediaScope* installWindowMetrics(QWidget* window) {
    auto* scope = MediaScope::publish(window, fromWindow(window));
    // The watcher declares no Q_OBJECT, so it is found by name; a scope that already has one gets
    // no second.
    if (!scope->findChild<QObject*>(QStringLiteral("windowMetricsWatcher"), Qt::FindDirectChildrenOnly)) {
        auto* watcher = new WindowMetricsWatcher(window, scope);
        watcher->setObjectName(QStringLiteral("windowMetricsWatcher"));
    }
    return scope;
}

} // namespace velquin
