/*
 * Turns mouse, key and assistive-technology input into one tap callback, and paints the hover,
 * pressed and focus states around it. Every activation goes through tap(), which refuses unless a
 * callback is set and the widget is enabled. That same condition decides the focus policy, the
 * cursor and whether fills and ring are painted, so it is evaluated again when the callback or the
 * enabled state changes. The event handlers only keep three flags (hovered, pressed, focus
 * visible) and ask for a repaint. The accessible node reads the surface when queried, so it
 * follows the current semantics.
 */
#include "core/widgets/interactive_surface.h"

#include "core/widgets/focus_mark.h"

#include "core/theme/app_style.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/media_watch.h"
#include "core/widgets/scrolled_accessibility.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace velquin {

namespace {

class SurfaceAccessible final : public QAccessibleWidget {
public:
    explicit SurfaceAccessible(InteractiveSurface* surface)
        : QAccessibleWidget(surface, surface->semantics().role) {}

    InteractiveSurface* surface() const { return static_cast<InteractiveSurface*>(widget()); }

    // Read again on each query, because the role handed to the base constructor would go stale
    // after setSemantics.
    QAccessible::Role role() const override { return surface()->semantics().role; }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const SurfaceSemantics& sem = surface()->semantics();
        // An area that cannot be tapped reads as disabled, where that is reported at all.
        s.disabled = sem.reportEnabled && !surface()->isTappable();
        s.focusable = surface()->isTappable();
        // Unset means the area does not toggle at all; set to false means checkable but unchecked.
        if (sem.toggled) {
            s.checkable = true;
            s.checked = *sem.toggled;
        }
        if (sem.selected) {
            s.selectable = true;
            s.selected = true;
        }
        if (sem.expanded) {
            s.expandable = true;
            s.expanded = *sem.expanded;
            s.collapsed = !*sem.expanded;
        }
        s.pressed = surface()->isPressed();
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description) {
            return surface()->semantics().hint;
        }
        return QAccessibleWidget::text(t);
    }

    // This, child() and indexOfChild() must agree on merged, or a client walking the tree would
    // meet children the count denies.
    int childCount() const override {
        return surface()->semantics().merged ? 0 : QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override {
        return surface()->semantics().merged ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return surface()->semantics().merged ? -1 : QAccessibleWidget::indexOfChild(child);
    }

    QStringList actionNames() const override {
        if (!surface()->isTappable()) {
            return {};
        }
        return {surface()->semantics().toggled ? toggleAction() : pressAction()};
    }
    // Either name is accepted whatever actionNames lists, and tap() still refuses when the area is
    // not tappable.
    void doAction(const QString& name) override {
        if (name == pressAction() || name == toggleAction()) {
            surface()->tap();
        }
    }
};

// Qt asks with the object's own class name first and then its base classes' names, so a subclass
// without a factory of its own ends up here. Null leaves the object to other factories.
QAccessibleInterface* surfaceFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("velquin::InteractiveSurface") && object && object->isWidgetType()) {
        return new SurfaceAccessible(static_cast<InteractiveSurface*>(object));
    }
    return nullptr;
}

void installFactoryOnce() {
    // The static's initializer runs on the first construction only, so further surfaces do not
    // register the factory again.
    static const bool installed = [] {
        installAccessibleFactory(surfaceFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

InteractiveSurface::InteractiveSurface(QWidget* parent) : QWidget(parent) {
    installFactoryOnce();
    setAttribute(Qt::WA_Hover);
    // A media change only needs a repaint: paintEvent asks highContrast() afresh each time.
    media_ = new MediaWatch(this, [this] { update(); });
    updateInteraction();
}

void InteractiveSurface::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    updateInteraction();
}

bool InteractiveSurface::isTappable() const {
    return static_cast<bool>(onTap_) && isEnabled();
}

bool InteractiveSurface::tap() {
    if (!isTappable()) {
        return false;
    }
    // The callback may replace itself (a block rebuilt by its owner).
    const std::function<void()> run = onTap_;
    // Calling the copy keeps the running closure alive if it calls setOnTap, which would otherwise
    // destroy it mid-call.
    run();
    return true;
}

void InteractiveSurface::setShapeRadius(qreal radius, bool roundTop, bool roundBottom) {
    radius_ = radius;
    roundTop_ = roundTop;
    roundBottom_ = roundBottom;
    update();
}

QPainterPath InteractiveSurface::shapePath() const {
    QPainterPath path;
    const QRectF box = QRectF(rect());
    // Capped at half the shorter side, so an oversized radius gives a capsule: 200 x 56 with
    // radius 100 uses 28.
    const qreal r = std::min(radius_, std::min(box.width(), box.height()) / 2);
    path.addRoundedRect(box, r, r);
    if (r > 0 && (!roundTop_ || !roundBottom_)) {
        // Square off the corners inside the group.
        QPainterPath square;
        if (!roundTop_) {
            square.addRect(QRectF(box.left(), box.top(), box.width(), r));
        }
        if (!roundBottom_) {
            // QRectF's bottom is top plus height, without QRect's off-by-one: at height 56 and r
            // 12 the strip runs from 44 to 56.
            square.addRect(QRectF(box.left(), box.bottom() - r, box.width(), r));
        }
        path = path.united(square);
    }
    return path;
}

void InteractiveSurface::setSemantics(SurfaceSemantics semantics) {
    if (semantics == semantics_) {
        return;
    }
    semantics_ = std::move(semantics);
    // Announced only once shown: asked while a subclass is still being built,
    // Qt would make and keep the node of the class built so far, and the
    // subclass's own accessible factory would never be asked.
    if (!isVisible()) {
        return;
    }
    QAccessible::State changed;
    // These flags name the states that may have changed, not their new values; a client reads
    // those from the node's state().
    changed.checked = true;
    changed.selected = true;
    changed.expanded = true;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QColor InteractiveSurface::stateFill(const AppColors& colors, bool hovered, bool pressed) {
    if (pressed) {
        return colors.selectedFill;
    }
    return hovered ? colors.hoverFill : QColor(Qt::transparent);
}

void InteractiveSurface::paintFocusRing(QPainter* painter, const QPainterPath& shape, const AppColors& colors,
                                        bool highContrast) {
    // The controls' one ring, as the style draws it for the standard ones.
    AppStyle::paintFocusRing(painter, shape, colors,
                             highContrast ? DesignTokens::kFocusRingHighContrast : DesignTokens::kFocusRing);
}

bool InteractiveSurface::highContrast() const {
    return media_->media().highContrast;
}

void InteractiveSurface::paintBackground(QPainter*) {}

// The order is background, state fill, then ring, so the ring stays on top. An area that is not
// tappable gets its background only.
void InteractiveSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBackground(&p);
    if (!isTappable()) {
        return;
    }
    const AppColors& colors = AppColors::of(this);
    const QColor fill = stateFill(colors, hovered_, pressed_);
    const QPainterPath shape = shapePath();
    if (fill.alpha() > 0) {
        p.fillPath(shape, fill);
    }
    if (isFocusVisible()) {
        paintFocusRing(&p, shape, colors, highContrast());
    }
}

void InteractiveSurface::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isTappable()) {
        // The base handler ignores the event, so a click on an area without a tap can reach the
        // parent.
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    // An area that already has focus gets no new focus-in event from a click, so the ring has to
    // be cleared here.
    focusVisible_ = false;
    update();
    event->accept();
}

void InteractiveSurface::mouseMoveEvent(QMouseEvent* event) {
    // Leaving the area drops the press for good: coming back with the button still held does not
    // restore it, and the release then does nothing.
    if (pressed_ && !rect().contains(event->position().toPoint())) {
        pressed_ = false;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void InteractiveSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Cleared before the tap, so the callback already finds the area unpressed.
    pressed_ = false;
    update();
    event->accept();
    // A release can arrive outside without a move before it, so the position is checked here as
    // well.
    if (rect().contains(event->position().toPoint())) {
        tap();
    }
}

void InteractiveSurface::keyPressEvent(QKeyEvent* event) {
    // Whoever uses the keyboard here sees where it is.
    if (!focusVisible_ && hasFocus()) {
        focusVisible_ = true;
        update();
    }
    const int key = event->key();
    // tap() comes last in the condition, so it runs only for an activation key's first press, and
    // holding the key taps once. If it refuses, the key goes on to the base class.
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select) &&
        !event->isAutoRepeat() && tap()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InteractiveSurface::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void InteractiveSurface::leaveEvent(QEvent* event) {
    hovered_ = false;
    pressed_ = false;
    update();
    QWidget::leaveEvent(event);
}

void InteractiveSurface::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // Handed on by code (a rebuild, a view changing): ringed only while the
    // keyboard is in use, not after a click.
    focusVisible_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                    reason == Qt::ShortcutFocusReason || (reason == Qt::OtherFocusReason && keyboardInUse());
    update();
    QWidget::focusInEvent(event);
}

void InteractiveSurface::focusOutEvent(QFocusEvent* event) {
    focusVisible_ = false;
    update();
    QWidget::focusOutEvent(event);
}

void InteractiveSurface::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // A press begun before the change must not tap on release. Disabling an ancestor also
        // arrives here, since Qt passes the change down to its children.
        pressed_ = false;
        updateInteraction();
    }
}

// Keeps focus policy and cursor in step with isTappable(); whatever alters that result has to call
// this.
void InteractiveSurface::updateInteraction() {
    const bool tappable = isTappable();
    setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
    if (tappable) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
    update();
}

} // namespace velquin
