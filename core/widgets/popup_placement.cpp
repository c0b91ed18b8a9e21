/*
 * Works out where a popup goes, in global coordinates, without changing its size. popupUnder puts
 * it below its anchor and turns it to the other side or above when it does not fit, and keptInside
 * then pushes it within the bounds. The bounds are the visible part of the opener's window, or the
 * screen for a popup larger than that. An empty rectangle as bounds means no limit.
 */
#include "core/widgets/popup_placement.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace velquin {

namespace {

QRect screenArea(const QWidget* opener) {
    const QScreen* screen = opener ? opener->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect windowArea(const QWidget* opener) {
    if (!opener) {
        return {};
    }
    const QWidget* window = opener->window();
    return {window->mapToGlobal(QPoint(0, 0)), window->size()};
}

// One axis: start moved into [low, high - length], low winning when the
// length is more than the span.
int keptOnAxis(int start, int length, int low, int high, bool fromHigh) {
    // std::clamp needs its lower limit not to exceed its upper one, so a length that fills the
    // span is settled first. In a span of 0 to 100, a length of 30 at 90 moves to 70; a length of
    // 120 starts at 0, or at -20 when fromHigh keeps the far edge in view.
    if (length >= high - low) {
        return fromHigh ? high - length : low;
    }
    return std::clamp(start, low, high - length);
}

} // namespace

QRect popupBounds(const QWidget* opener) {
    const QRect screen = screenArea(opener);
    const QRect window = windowArea(opener);
    if (screen.isEmpty()) {
        return window;
    }
    const QRect both = window.intersected(screen);
    // A window wholly off the screen leaves no common part, so the screen itself is used.
    return both.isEmpty() ? screen : both;
}

QRect keptInside(const QRect& rect, const QRect& bounds, bool rightToLeft) {
    if (bounds.isEmpty()) {
        return rect;
    }
    const int x =
        keptOnAxis(rect.x(), rect.width(), bounds.left(), bounds.left() + bounds.width(), rightToLeft);
    // Passes false in both directions: a popup that is too tall keeps its top in view.
    const int y = keptOnAxis(rect.y(), rect.height(), bounds.top(), bounds.top() + bounds.height(), false);
    return {x, y, rect.width(), rect.height()};
}

QRect popupUnder(const QRect& anchor, const QSize& size, const QRect& bounds, bool rightToLeft) {
    const int startX = rightToLeft ? anchor.left() + anchor.width() - size.width() : anchor.left();
    const int turnedX = rightToLeft ? anchor.left() : anchor.left() + anchor.width() - size.width();
    QRect at(QPoint(startX, anchor.top() + anchor.height()), size);
    if (!bounds.isEmpty()) {
        const bool startFits =
            at.left() >= bounds.left() && at.left() + size.width() <= bounds.left() + bounds.width();
        // With an anchor at 250, 40 wide, a popup 100 wide and bounds from 0 to 300, the start
        // side would end at 350, so it turns to 250 + 40 - 100 = 190.
        if (!startFits) {
            at.moveLeft(turnedX);
        }
        // Goes above only if it fits there whole. Otherwise it stays below and keptInside moves it
        // up, where it may cover the anchor.
        if (at.top() + size.height() > bounds.top() + bounds.height() &&
            anchor.top() - size.height() >= bounds.top()) {
            at.moveTop(anchor.top() - size.height());
        }
    }
    return keptInside(at, bounds, rightToLeft);
}

QRect popupPlaceFor(const QWidget* opener, const QRect& wanted) {
    const QRect window = popupBounds(opener);
    const bool rtl = opener && opener->layoutDirection() == Qt::RightToLeft;
    if (wanted.width() <= window.width() && wanted.height() <= window.height()) {
        return keptInside(wanted, window, rtl);
    }
    return keptInside(wanted, screenArea(opener), rtl);
}

void popupMenuUnder(QMenu* menu, QWidget* anchor) {
    if (!menu || !anchor) {
        return;
    }
    // Polishing applies the style, which the size hint depends on.
    menu->ensurePolished();
    const QSize size = menu->sizeHint().expandedTo(menu->minimumSize()).boundedTo(menu->maximumSize());
    const QRect button(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const bool rtl = anchor->layoutDirection() == Qt::RightToLeft;
    QRect at = popupUnder(button, size, popupBounds(anchor), rtl);
    // The placed rectangle still has the menu's own size, so this asks whether the menu is larger
    // than the window's bounds; if so, it is placed afresh against the screen.
    if (at.width() > popupBounds(anchor).width() || at.height() > popupBounds(anchor).height()) {
        at = popupUnder(button, size, screenArea(anchor), rtl);
    }
    menu->popup(at.topLeft());
}

} // namespace velquin
