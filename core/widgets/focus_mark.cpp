/*
 * Finds a control again after its screen is rebuilt, and tells whether the keyboard was the last
 * thing pressed. A mark taken by markOf before the rebuild goes to findMarkedOrNearest afterwards,
 * which tries the same widget, then one with its class and names, then whatever now stands in its
 * place. Places are kept in window coordinates, so the mark and the searched scope have to belong
 * to the same window. One application-wide event filter keeps the flag that decides the focus
 * reason.
 */
#include "core/widgets/focus_mark.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <cmath>

namespace velquin {

namespace {

bool keyboardUsedLast = true;

// Sees every press the application delivers.
class KeyboardUseWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        // Counted beside KeyPress because a key that fires a shortcut may never be delivered as a
        // KeyPress.
        case QEvent::ShortcutOverride:
            keyboardUsedLast = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            keyboardUsedLast = false;
            break;
        default:
            break;
        }
        return false;
    }
};

void watchKeyboardUse() {
    // The watch is the application's child and dies with it, which clears this pointer. An
    // application created later in the same process therefore gets a watch of its own, while
    // repeated calls under one application install nothing twice.
    static QPointer<QObject> watch;
    QCoreApplication* app = QCoreApplication::instance();
    if (watch || !app)
        return;
    watch = new KeyboardUseWatch(app);
    app->installEventFilter(watch);
}

} // namespace

// From the application's start, before the first press.
Q_COREAPP_STARTUP_FUNCTION(watchKeyboardUse)

bool keyboardInUse() {
    watchKeyboardUse();
    return keyboardUsedLast;
}

Qt::FocusReason handOverFocusReason() {
    return keyboardInUse() ? Qt::TabFocusReason : Qt::OtherFocusReason;
}

bool takesKeyboard(const QWidget* control) {
    // TabFocus is a single bit of the policy: StrongFocus and WheelFocus contain it and pass,
    // ClickFocus and NoFocus do not.
    return control && control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus);
}

QRect shownPlace(const QWidget* w) {
    if (!w) {
        return {};
    }
    const QWidget* window = w->window();
    QRect box(w->mapTo(window, QPoint(0, 0)), w->size());
    // Each ancestor up to and including the window cuts the box to its own rectangle. A button 48
    // px high that starts at y 180 of a 200 px viewport keeps 20 px; one scrolled out altogether
    // ends up empty.
    for (const QWidget* at = w; at != window && at->parentWidget(); at = at->parentWidget()) {
        const QWidget* up = at->parentWidget();
        box &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
    }
    return box & window->rect();
}

double distanceFrom(const QWidget* w, const QRect& place) {
    const QRect r = shownPlace(w);
    const QPoint at = place.center();
    // On each axis the gap is 0 while the point lies between the edges. For a rectangle from x 100
    // to 147 and a point at x 160 the three values are -60, 0 and 13, so dx is 13.
    const int dx = std::max({r.left() - at.x(), 0, at.x() - r.right()});
    const int dy = std::max({r.top() - at.y(), 0, at.y() - r.bottom()});
    return std::hypot(dx, dy);
}

FocusMark markOf(QWidget* control) {
    FocusMark mark;
    if (!control) {
        return mark;
    }
    mark.widget = control;
    mark.objectName = control->objectName();
    mark.accessibleName = control->accessibleName();
    mark.className = control->metaObject()->className();
    // A window keeps an empty place, with which nearestControl gives up at once.
    if (!control->isWindow()) {
        mark.place = shownPlace(control);
    }
    return mark;
}

bool sameNameAs(const QWidget* w, const FocusMark& mark) {
    return w->objectName() == mark.objectName && w->accessibleName() == mark.accessibleName &&
           mark.className == w->metaObject()->className();
}

QWidget* findMarked(QWidget* scope, const FocusMark& mark, bool evenDisabled) {
    if (!scope) {
        return nullptr;
    }
    const auto fits = [evenDisabled](const QWidget* w) {
        // A disabled kit control takes no focus policy until enabled.
        return evenDisabled ? w->isVisible() : takesKeyboard(w);
    };
    QWidget* same = mark.widget.data();
    // The marked widget itself wins over any namesake, but only while it is alive, still within
    // scope and able to take the focus.
    if (same && (same == scope || scope->isAncestorOf(same)) && fits(same)) {
        return same;
    }
    // A nameless control cannot be told from its neighbours.
    if (mark.className.isEmpty() || (mark.objectName.isEmpty() && mark.accessibleName.isEmpty())) {
        return nullptr;
    }
    for (QWidget* w : scope->findChildren<QWidget*>()) {
        if (sameNameAs(w, mark) && fits(w)) {
            return w;
        }
    }
    return nullptr;
}

QWidget* nearestNamesake(QWidget* scope, const FocusMark& mark, QWidget* found) {
    if (!scope || !found || mark.place.isEmpty()) {
        return found;
    }
    double nearest = distanceFrom(found, mark.place);
    for (QWidget* other : scope->findChildren<QWidget*>()) {
        if (other != found && takesKeyboard(other) && sameNameAs(other, mark)) {
            // Strictly nearer, so found is kept when another namesake is just as far away.
            if (const double d = distanceFrom(other, mark.place); d < nearest) {
                nearest = d;
                found = other;
            }
        }
    }
    return found;
}

namespace {

// The control inside block nearest to place; null when none takes the keyboard.
QWidget* nearestWithin(QWidget* block, const QRect& place) {
    QWidget* best = nullptr;
    double nearest = -1;
    // Controls with no shown part are left out: their empty rectangle would be measured as if it
    // lay at the window's origin.
    for (QWidget* w : block->findChildren<QWidget*>()) {
        // A control that hands its focus on is measured as the one it hands it to.
        if (w->focusProxy() || w->window() != block->window() || !takesKeyboard(w) ||
            shownPlace(w).isEmpty()) {
            continue;
        }
        const double d = distanceFrom(w, place);
        if (nearest < 0 || d < nearest) {
            nearest = d;
            best = w;
        }
    }
    return best;
}

} // namespace

QWidget* nearestControl(QWidget* scope, const QRect& place) {
    if (!scope || place.isEmpty() || !scope->isVisible()) {
        return nullptr;
    }
    // A rebuilt block is placed by its layouts' next pass: measured after it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The smallest block now standing where the control stood that holds a
    // control (its row, when the row kept others): a row below can stand
    // nearer by distance than the row's own last button does.
    QWidget* at = scope->childAt(scope->mapFrom(scope->window(), place.center()));
    // Climbs from the innermost widget at that point. With 48 px rows 8 px apart, a removed 120 px
    // button can leave its row's last button 65 px away and the next row only 33 px away; the row
    // is searched first, so its own button wins. When nothing stands there the loop is skipped.
    for (QWidget* block = at; block && block != scope; block = block->parentWidget()) {
        if (takesKeyboard(block) && !block->focusProxy())
            return block;
        if (QWidget* best = nearestWithin(block, place))
            return best;
    }
    return nearestWithin(scope, place);
}

namespace {
constexpr const char* kLeadsToProperty = "velquinLeadsTo";
} // namespace

void markLeadsTo(QWidget* control, const QString& location) {
    if (control)
        control->setProperty(kLeadsToProperty, location);
}

QWidget* controlLeadingTo(QWidget* scope, const QString& location) {
    // A widget never marked reads back as an empty string, so an empty location would match the
    // first unmarked control that takes the keyboard.
    if (!scope || location.isEmpty())
        return nullptr;
    for (QWidget* w : scope->findChildren<QWidget*>()) {
        if (w->property(kLeadsToProperty).toString() == location && takesKeyboard(w))
            return w;
    }
    return nullptr;
}

QWidget* findMarkedOrNearest(QWidget* scope, const FocusMark& mark) {
    if (QWidget* same = findMarked(scope, mark)) {
        return same;
    }
    return nearestControl(scope, mark.place);
}

} // namespace velquin
