#pragma once

// The measures of the compact navigation island for a window: its insets,
// its cells, its rows. The scaffold places content with the same numbers the
// island lays itself out with.

#include "core/theme/app_theme.h"
#include "core/widgets/glass/glass_tab_bar.h"

#include <QList>
#include <QMarginsF>
#include <QStringList>

class QWidget;

namespace velquin {

struct BottomBarGeometry {
    qreal leftInset = 0;
    qreal rightInset = 0;
    qreal bottomGap = 0;
    QList<qreal> tabWidths;
    int columns = 1;
    qreal rowHeight = 0;
    bool native = false;

    // From the window size and system insets, the labels' measured widths,
    // their line height and the height of "Ag" in the label style.
    static BottomBarGeometry compute(qreal windowWidth, const QMarginsF& systemInsets,
                                     const QList<qreal>& islandLabelWidths, qreal islandLabelHeight,
                                     qreal agHeight, bool native = false);
    // For the window the context is in.
    static BottomBarGeometry of(const QWidget* context, const QStringList& labels, bool native = false);
    // The destination labels' style: labelSmall at 11, weight 600, spacing 0,
    // line height 1.2.
    static AppTextStyle labelStyle(const QWidget* context);

    int rows(int count) const;
    // rows x rowHeight plus 8 above and 4 below.
    qreal height(int count) const;
    // Half the height, at most 38.
    qreal radius(int count) const;

    bool operator==(const BottomBarGeometry& other) const = default;
};

} // namespace velquin
