/*
 * Registers the icon font with Qt on the first call and keeps the resulting family name in a
 * function-local static, so later calls return the first outcome, even a failed one, without
 * trying again.
 */
#include "core/constants/icon_glyphs.h"

#include "core/logging/dev_log.h"

#include <QFontDatabase>
#include <QStringList>

namespace velquin::icon_glyphs {

QString ensureIconFontLoaded() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(kFontPath);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            devWarn(QStringLiteral("Icon font not available"), QStringLiteral("IconGlyphs"));
            return QString();
        }
        return families.front();
    }();
    return family;
}

} // namespace velquin::icon_glyphs
