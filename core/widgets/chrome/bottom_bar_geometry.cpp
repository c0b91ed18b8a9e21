/*
 * Turns a window's width, system insets and label sizes into the island's insets, columns and row
 * height. The context entry point gathers the media data and label measurements, then hands them
 * to a computation that takes plain numbers and no widget. Row count, height and radius are worked
 * out on demand from the stored columns and row height, for whatever item count the caller passes.
 */
#include "core/widgets/chrome/bottom_bar_geometry.h"

#include "core/adaptive/media_data.h"
#include "core/widgets/elided_label.h"

#include <algorithm>
#include <cmath>

namespace velquin {

BottomBarGeometry BottomBarGeometry::compute(qreal windowWidth, const QMarginsF& insets,
                                             const QList<qreal>& islandLabelWidths, qreal islandLabelHeight,
                                             qreal agHeight, bool native) {
    BottomBarGeometry g;
    g.native = native;
    const qreal side = native ? 21 : 12;
    g.leftInset = insets.left() + side;
    g.rightInset = insets.right() + side;
    if (native) {
        // An inset of 34 gives 34 - 13 = 21, while 20 would give 7 and is held at 12.
        g.bottomGap = insets.bottom() == 0 ? 12 : std::max<qreal>(insets.bottom() - 13, 12);
    } else {
        g.bottomGap = insets.bottom() + 12;
    }
    // Held at zero when the insets exceed the window's width.
    const qreal available = std::max<qreal>(windowWidth - g.leftInset - g.rightInset - 8, 0);
    // The tab rule takes its own 10 off again.
    const IslandLayout layout = GlassIslandTabs::layoutFor(islandLabelWidths, islandLabelHeight,
                                                           available + GlassIslandTabs::kOuterPadding);
    g.tabWidths = layout.tabWidths;
    // At least one column, because rows() divides by it.
    g.columns = std::max(1, layout.columns);
    g.rowHeight = std::ceil(std::max<qreal>(agHeight + 35, 48));
    return g;
}

AppTextStyle BottomBarGeometry::labelStyle(const QWidget* context) {
    const AppThemeData* theme = AppTheme::of(context);
    AppTextStyle style = (theme ? *theme : AppTheme::lightTheme()).text.labelSmall;
    style.size = 11;
    style.weight = 600;
    style.letterSpacing = 0;
    style.height = 1.2;
    return style;
}

BottomBarGeometry BottomBarGeometry::of(const QWidget* context, const QStringList& labels, bool native) {
    const MediaData media = MediaData::of(context);
    qreal lineHeight = 0;
    const QList<qreal> widths = GlassIslandTabs::measureLabels(context, labels, &lineHeight);
    // A zero or negative text scale counts as 1.
    const qreal scale = media.textScale > 0 ? media.textScale : 1.0;
    const qreal ag = labelStyle(context).lineHeight() * scale;
    return compute(media.size.width(), media.viewPadding, widths, lineHeight, ag, native);
}

int BottomBarGeometry::rows(int count) const {
    // Rounds up so a partly filled last row counts: 5 cells in 4 columns give (5 + 3) / 4 = 2.
    return (count + columns - 1) / std::max(1, columns);
}

qreal BottomBarGeometry::height(int count) const {
    return rows(count) * rowHeight + 8 + 4;
}

qreal BottomBarGeometry::radius(int count) const {
    return std::min<qreal>(height(count) / 2, 38);
}

} // namespace velquin
