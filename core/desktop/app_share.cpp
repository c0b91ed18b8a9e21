/*
 * Computes the rectangle a share sheet points at. originOf prefers the visible part of the control
 * and falls back to topEndOrigin, which takes size, safe-area padding and text direction from the
 * context widget.
 */
#include "core/desktop/app_share.h"

#include "core/adaptive/media_data.h"

#include <QWidget>

#include <algorithm>

namespace velquin {

namespace {

constexpr int kSide = 48;

QSize screenSize(const QWidget* context) {
    if (!context) {
        return {};
    }
    const QSizeF size = MediaData::of(context).size;
    return QSize(static_cast<int>(size.width()), static_cast<int>(size.height()));
}

} // namespace

QRect AppShare::topEndOrigin(const QWidget* context) {
    // A null context gives an invalid size, so it also ends in the unit rectangle. The check below
    // keeps the upper clamp bounds from going negative.
    const QSize screen = screenSize(context);
    if (screen.width() < kSide || screen.height() < kSide) {
        return QRect(0, 0, 1, 1);
    }
    const QMarginsF padding = context ? MediaData::of(context).padding : QMarginsF();
    const bool rtl = context && context->layoutDirection() == Qt::RightToLeft;
    const int top = std::clamp(static_cast<int>(padding.top()) + 4, 0, screen.height() - kSide);
    // At width 390 without padding, left is 390 - 0 - 48 = 342, or 0 when right to left.
    const int left = std::clamp(rtl ? static_cast<int>(padding.left())
                                    : screen.width() - static_cast<int>(padding.right()) - kSide,
                                0, screen.width() - kSide);
    return QRect(left, top, kSide, kSide);
}

QRect AppShare::originOf(const QWidget* control) {
    if (control && control->isVisible() && !control->size().isEmpty() && control->window()) {
        const QRect global(control->mapTo(control->window(), QPoint(0, 0)), control->size());
        const QSize screen = screenSize(control);
        const QRect visible = global.intersected(QRect(QPoint(0, 0), screen));
        if (visible.width() > 0 && visible.height() > 0) {
            return visible;
        }
    }
    return topEndOrigin(control);
}

} // namespace velquin
