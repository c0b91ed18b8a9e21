#include "core/router/app_router.h"

#include <QUrl>

namespace velquin {

AppRouter& AppRouter::instance() {
    static AppRouter router;
    return router;
}

void AppRouter::go(const QString& location, const QVariant& extra) {
    const QString path = QUrl(location).path();
    setCurrent(path, QString(), extra);
    Q_EMIT locationChanged(location);
}

void AppRouter::setCurrent(const QString& path, const QString& pattern, const QVariant& extra) {
    path_ = path;
    pattern_ = pattern;
    extra_ = extra;
}

} // namespace velquin
