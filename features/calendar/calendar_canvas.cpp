/*
 * Turns one painted widget into a set of areas that mouse, keyboard and assistive technology can
 * each work with. Subclasses hand over their areas through setHits, and input is resolved to an
 * index into that list, which then goes to virtual methods such as activateHit. The accessible
 * children use the same indexes and read the list live, so they hold no copies of its data. focus_
 * marks the current area and is kept when the widget loses focus, so coming back resumes there.
 */
#include "features/calendar/calendar_canvas.h"

#include "core/theme/app_colors.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/keyboard_into_view.h"
#include "core/widgets/scrolled_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <map>

namespace velquin {

namespace {

class HitAccessible;

// The canvas with one accessible child per hit area.
class CanvasAccessible : public QAccessibleWidget {
public:
    explicit CanvasAccessible(CalendarCanvas* canvas) : QAccessibleWidget(canvas, QAccessible::Grouping) {}
    // The children keep a raw pointer to this object, so they must be gone before it is.
    ~CanvasAccessible() override { clearChildren(); }

    CalendarCanvas* canvas() const { return static_cast<CalendarCanvas*>(widget()); }
    int childCount() const override { return static_cast<int>(canvas()->hits().size()); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    // Takes screen coordinates. As hitAt skips headings, a heading can be reached by index but not
    // by point.
    QAccessibleInterface* childAt(int x, int y) const override {
        const int i = canvas()->hitAt(canvas()->mapFromGlobal(QPoint(x, y)));
        return i >= 0 ? child(i) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        return canvas()->focusedHit() >= 0 ? child(canvas()->focusedHit()) : nullptr;
    }
    // Const because the children are a cache that const methods fill; the next call to child makes
    // them again.
    void clearChildren() const {
        for (auto& [index, id] : children_)
            QAccessible::deleteAccessibleInterface(id);
        children_.clear();
    }

private:
    // Maps a hit's index to the id of its interface. Ids are kept instead of pointers because Qt's
    // registry owns the interfaces.
    mutable std::map<int, QAccessible::Id> children_;
};

// One hit as assistive technology sees it. It stores only an index and looks the hit up on each
// question, so when the list is replaced by one of equal length it describes the new hit at that
// place.
class HitAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    HitAccessible(const CanvasAccessible* parent, int index) : parent_(parent), index_(index) {}
    // The index can outlive its hit when the list gets shorter, so it is compared with the present
    // count.
    bool isValid() const override { return parent_->isValid() && index_ < parent_->childCount(); }
    // A hit is a painted area with no QObject behind it.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent_->window(); }
    QAccessibleInterface* parent() const override { return const_cast<CanvasAccessible*>(parent_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name)
            return QString();
        return parent_->canvas()->hitLabel(static_cast<size_t>(index_));
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        // A canvas on a page left behind has no place on screen.
        if (!isValid() || !parent_->canvas()->isVisible())
            return {};
        const QRect r = hit().rect.toAlignedRect();
        return QRect(parent_->canvas()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        if (!isValid())
            return QAccessible::NoRole;
        if (hit().heading)
            return QAccessible::Heading;
        return QAccessible::Button;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invisible = true;
            return s;
        }
        setPaintedPartShown(s, parent_->canvas(), hit().rect.toAlignedRect());
        // Headings only structure the list: they take neither focus nor selection, just as Tab and
        // clicks skip them.
        s.focusable = !hit().heading;
        s.selectable = !hit().heading;
        s.selected = hit().selected;
        s.checkable = hit().checkable;
        s.checked = hit().checked;
        // focus_ stays set while another widget has the focus, so both conditions are needed.
        s.focused = parent_->canvas()->hasFocus() && parent_->canvas()->focusedHit() == index_;
        return s;
    }
    // The cast matters: with two base classes, the action part lies at another address than the
    // object itself, and a void pointer would not adjust for that.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override {
        if (!isValid())
            return {};
        QStringList names{pressAction(), setFocusAction()};
        if (hit().checkable)
            names << toggleAction();
        return names + parent_->canvas()->hitActions(index_);
    }
    // The standard names are matched first, so a canvas action of the same name would not be
    // reached. Other names run only if the canvas offers them for this hit.
    void doAction(const QString& name) override {
        CalendarCanvas* canvas = parent_->canvas();
        if (name == setFocusAction()) {
            // The canvas takes the focus first, because setFocusedHit announces the hit only while
            // the canvas has it.
            canvas->setFocus(Qt::OtherFocusReason);
            canvas->setFocusedHit(index_);
        } else if (name == toggleAction()) {
            canvas->toggleHit(index_);
        } else if (name == pressAction()) {
            canvas->activateHit(index_);
        } else if (canvas->hitActions(index_).contains(name)) {
            canvas->runHitAction(index_, name);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Does not check the index, so callers test isValid first.
    const CalendarHit& hit() const { return parent_->canvas()->hits()[static_cast<size_t>(index_)]; }
    const CanvasAccessible* parent_;
    int index_;
};

QAccessibleInterface* CanvasAccessible::child(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    // Children are made on first request and then reused, so a client asking twice for one index
    // gets the same interface.
    auto it = children_.find(index);
    if (it == children_.end())
        it =
            children_.emplace(index, QAccessible::registerAccessibleInterface(new HitAccessible(this, index)))
                .first;
    return QAccessible::accessibleInterface(it->second);
}

// Searches only the children made so far; one that was never handed out cannot be asked about.
int CanvasAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (const auto& [index, id] : children_) {
        if (QAccessible::accessibleInterface(id) == child)
            return index;
    }
    return -1;
}

// Matches subclasses too, and answers null for objects of other kinds.
QAccessibleInterface* canvasFactory(const QString&, QObject* object) {
    if (auto* canvas = qobject_cast<CalendarCanvas*>(object))
        return new CanvasAccessible(canvas);
    return nullptr;
}

} // namespace

QString CalendarCanvas::hitLabel(size_t index) const {
    if (index >= hits_.size())
        return QString();
    const CalendarHit& h = hits_[index];
    // The made text is not stored, so describe runs again on each request and may follow data that
    // changes.
    return h.label.isEmpty() && h.describe ? h.describe() : h.label;
}

CalendarCanvas::CalendarCanvas(QWidget* parent) : QWidget(parent) {
    // A static initialiser runs once per process, so the factory is installed with the first
    // canvas and not again for later ones.
    static const bool installed = [] {
        installAccessibleFactory(canvasFactory);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::StrongFocus);
    longPress_ = new QTimer(this);
    longPress_->setSingleShot(true);
    longPress_->setInterval(500);
    connect(longPress_, &QTimer::timeout, this, [this] {
        if (pressed_ < 0)
            return;
        // Tells the release that follows that this press is used up, so it does not open the hit
        // as well.
        longPressed_ = true;
        longPressHit(pressed_);
    });
}

void CalendarCanvas::setHits(std::vector<CalendarHit> hits) {
    // Focus is carried over by ref because indexes shift between lists: if the focused hit has ref
    // 7 at index 2 and the new list has ref 7 at index 4, focus_ becomes 4. A ref of -1 is never
    // matched, and then no hit is focused.
    const int ref = focus_ >= 0 && focus_ < static_cast<int>(hits_.size()) ? hits_[size_t(focus_)].ref : -1;
    const bool sameCount = hits.size() == hits_.size();
    hits_ = std::move(hits);
    focus_ = -1;
    // The loop runs to the end, so among several hits with the same ref the last one gets the
    // focus.
    for (size_t i = 0; ref >= 0 && i < hits_.size(); ++i) {
        if (hits_[i].ref == ref && !hits_[i].heading)
            focus_ = static_cast<int>(i);
    }
    // With an equal count the existing children stay correct, as they read by index. Otherwise
    // they are dropped and clients are told to read the structure again.
    if (!sameCount) {
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(this))
            static_cast<CanvasAccessible*>(accessibleImplementation(iface))->clearChildren();
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

// -1 is allowed and clears the focus; other indexes outside the list are ignored.
void CalendarCanvas::setFocusedHit(int index) {
    if (index < -1 || index >= static_cast<int>(hits_.size()))
        return;
    focus_ = index;
    update();
    if (index >= 0 && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        // Child indexes equal hit indexes, so the index needs no translation.
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }
}

int CalendarCanvas::hitAt(const QPointF& pos) const {
    // Runs from the back, so the later hit wins where two overlap. The test comes before the
    // decrement: three hits give 2, 1, 0, and an empty list gives none, without the unsigned index
    // wrapping.
    for (size_t i = hits_.size(); i-- > 0;) {
        if (!hits_[i].heading && hits_[i].rect.contains(pos))
            return static_cast<int>(i);
    }
    return -1;
}

void CalendarCanvas::paintFocusRing(QPainter& painter) const {
    if (!hasFocus() || focus_ < 0 || focus_ >= static_cast<int>(hits_.size()))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AppColors::of(this).tint, 2));
    // The pen is 2 wide and centred on its path, so an inset of 1 keeps the ring inside the hit:
    // an area from 0 to 40 gets its path at 1 and 39.
    painter.drawRoundedRect(hits_[size_t(focus_)].rect.adjusted(1, 1, -1, -1), 6, 6);
    painter.restore();
}

QVariant CalendarCanvas::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle && focus_ >= 0 && focus_ < static_cast<int>(hits_.size()))
        return hits_[size_t(focus_)].rect.toAlignedRect();
    return QWidget::inputMethodQuery(query);
}

void CalendarCanvas::revealFocusedHit() {
    if (focus_ >= 0 && focus_ < static_cast<int>(hits_.size()))
        partIntoView(this, hits_[size_t(focus_)].rect.toAlignedRect());
}

bool CalendarCanvas::focusNextPrevChild(bool next) {
    if (hasFocus()) {
        // Walks to the next hit that is not a heading. With a heading at 0 and hits at 1 and 2,
        // Tab goes from 1 to 2 and then leaves the canvas, while Shift+Tab from 1 passes the
        // heading and leaves too.
        for (int i = focus_ + (next ? 1 : -1); i >= 0 && i < static_cast<int>(hits_.size());
             i += next ? 1 : -1) {
            if (!hits_[size_t(i)].heading) {
                setFocusedHit(i);
                revealFocusedHit();
                return true;
            }
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void CalendarCanvas::focusInEvent(QFocusEvent* event) {
    // Without a remembered hit, focus enters at the near end: the first hit that is not a heading,
    // or the last one for Shift+Tab. If there are only headings, focus_ stays -1.
    if (focus_ < 0 && !hits_.empty()) {
        const bool backwards = event->reason() == Qt::BacktabFocusReason;
        for (size_t n = 0; n < hits_.size(); ++n) {
            const size_t i = backwards ? hits_.size() - 1 - n : n;
            if (!hits_[i].heading) {
                focus_ = static_cast<int>(i);
                break;
            }
        }
    }
    QWidget::focusInEvent(event);
    // Setting the same index again is deliberate: it repaints and announces the hit now that the
    // canvas has the focus.
    setFocusedHit(focus_);
    // Reached by the keyboard or handed back by code: its row shows whole.
    // A click leaves the scroll where it is.
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason &&
        event->reason() != Qt::ActiveWindowFocusReason)
        revealFocusedHit();
}

void CalendarCanvas::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void CalendarCanvas::keyPressEvent(QKeyEvent* event) {
    if (focus_ >= 0) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            activateHit(focus_);
            return;
        case Qt::Key_Space:
            toggleHit(focus_);
            return;
        case Qt::Key_Menu: {
            const QRectF r = hits_[size_t(focus_)].rect;
            // A key has no pointer position, so the menu is placed at the centre of the hit.
            contextHit(focus_, mapToGlobal(r.center().toPoint()));
            return;
        }
        default:
            break;
        }
    }
    // Other keys, and every key while no hit is focused, get the default handling.
    QWidget::keyPressEvent(event);
}

void CalendarCanvas::mousePressEvent(QMouseEvent* event) {
    // Only the left button arms a hit. Another button, a heading or empty space gives -1, and then
    // neither a click nor a long press follows.
    pressed_ = event->button() == Qt::LeftButton ? hitAt(event->position()) : -1;
    pressPos_ = event->position();
    longPressed_ = false;
    if (pressed_ >= 0)
        longPress_->start();
    event->accept();
}

void CalendarCanvas::mouseMoveEvent(QMouseEvent* event) {
    // The length is the sum of both directions: with a drag distance of 10, 6 across and 5 down
    // make 11 and end the wait for a long press. Moving back does not start it again.
    if ((event->position() - pressPos_).manhattanLength() >= QApplication::startDragDistance())
        longPress_->stop();
    QWidget::mouseMoveEvent(event);
}

void CalendarCanvas::mouseReleaseEvent(QMouseEvent* event) {
    const int hit = hitAt(event->position());
    // Press state is reset before any handler runs, so each way out of this method leaves it ready
    // for the next press.
    const int pressed = std::exchange(pressed_, -1);
    longPress_->stop();
    if (std::exchange(longPressed_, false))
        return;
    // A drag (a fling of the view) opens nothing.
    const bool dragged =
        (event->position() - pressPos_).manhattanLength() >= QApplication::startDragDistance();
    // Press and release must meet the same hit, so sliding off to a neighbour opens neither.
    if (hit >= 0 && hit == pressed && !dragged && event->button() == Qt::LeftButton) {
        // Focus moves first, so the keyboard carries on from the hit that was clicked.
        setFocusedHit(hit);
        if (isToggleArea(hit, event->position()))
            toggleHit(hit);
        else
            activateHit(hit);
        return;
    }
    // A release that opened nothing is passed on to the parent widget.
    event->ignore();
}

void CalendarCanvas::contextMenuEvent(QContextMenuEvent* event) {
    // The menu key arrives as a key press first.
    if (event->reason() == QContextMenuEvent::Keyboard)
        return;
    const int hit = hitAt(event->pos());
    if (hit >= 0)
        contextHit(hit, event->globalPos());
}

} // namespace velquin
