#include "core/navigation/external_links.h"

#include "core/router/app_router.h"

#include <QPointer>
#include <QWidget>

namespace velquin {

QString defaultBackFallbackForContext(const QWidget*) {
    const QString path = AppRouter::instance().currentPath();
    if (path.isEmpty()) {
        return QStringLiteral("/build");
    }
    return defaultBackFallbackForPath(path);
}

void BackNavigation::popOrGo(QWidget* context, const std::optional<QString>& fallbackLocation,
                             const QVariant& result) {
    popOrGo(AppRouter::instance(), context, fallbackLocation, result);
}

void BackNavigation::popOrGo(AppRouter& router, QWidget* context,
                             const std::optional<QString>& fallbackLocation, const QVariant& result) {
    QPointer<QWidget> alive(context);
    // One navigator holds every page here, so the nearest and the root
    // navigator are the same and a single pop attempt covers both steps. A
    // refused pop (unsaved changes) keeps the screen: going to the fallback
    // would discard it all the same.
    if (router.tryPop(result) != AppRouter::PopOutcome::nothingToPop) {
        return;
    }
    if (context && !alive) {
        return;
    }
    router.go(fallbackLocation.value_or(defaultBackFallbackForPath(
        router.currentPath().isEmpty() ? QStringLiteral("/build") : router.currentPath())));
}

} // namespace velquin
