/*
 * Lets a row be dragged toward its start edge and dismissed, by following the mouse through an
 * event filter on the child and all widgets below it. A phase drives everything: a press is taken
 * up only when idle, a drag moves the offset, and letting go either returns the row or asks for
 * confirmation. A confirmed row slides out, then its height factor runs to 0 so that the
 * surrounding layout closes the gap, and onDismissed is called last. Confirmation is a coroutine
 * that may outlast the widget, so it checks a shared liveness token before touching the frame
 * again.
 */
#include "core/widgets/swipe_to_dismiss_frame.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace velquin {

namespace {

// Movement before a press becomes a swipe rather than a tap.
constexpr qreal kSlop = 10;

} // namespace

// The child must not be null here; later code checks child_ because the child may be destroyed
// before the frame. The fixed vertical policy makes layouts take the height from the size hints,
// which is how a shrinking height factor closes the space.
SwipeToDismissFrame::SwipeToDismissFrame(QWidget* child, SwipeToDismissParams params, QWidget* parent)
    : QWidget(parent), child_(child), params_(std::move(params)) {
    setObjectName(QStringLiteral("swipeToDismiss"));
    child_->setParent(this);
    watch(child_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(child_->hasHeightForWidth());
    setSizePolicy(policy);
    placeChild();
}

SwipeToDismissFrame::~SwipeToDismissFrame() {
    alive_.reset();
}

// Mouse events go to the innermost widget under the cursor, so a filter on the child alone would
// miss presses that a nested button accepts. Widgets added later are picked up through ChildAdded.
void SwipeToDismissFrame::watch(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children()) {
        if (child->isWidgetType()) {
            watch(child);
        }
    }
}

// Needs a recorded press. Global positions are used because the child moves under the cursor
// during the drag, which would distort local ones. Left-to-right, a press at x = 300 moved to 250
// gives 50; right-to-left the same move gives -50.
qreal SwipeToDismissFrame::travelOf(const QPointF& globalPos) const {
    const qreal dx = globalPos.x() - pressAt_->x();
    return layoutDirection() == Qt::RightToLeft ? dx : -dx;
}

bool SwipeToDismissFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject* added = static_cast<QChildEvent*>(event)->child();
        if (added->isWidgetType()) {
            watch(added);
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // While the row is returning, confirming or sliding, no press is recorded, so the moves
        // and release that follow pass through untouched.
        if (mouse->button() == Qt::LeftButton && phase_ == Phase::idle) {
            pressAt_ = mouse->globalPosition();
            // A press that a widget ignores goes on to its parent and passes here again, so this
            // ends as the last watched widget to receive it.
            pressedOn_ = qobject_cast<QWidget*>(watched);
            pressDragged_ = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!pressAt_ || !(mouse->buttons() & Qt::LeftButton)) {
            break;
        }
        const qreal travel = travelOf(mouse->globalPosition());
        if (phase_ == Phase::idle) {
            const qreal across = std::abs(mouse->globalPosition().y() - pressAt_->y());
            // The move must go at least 10 pixels toward the start edge and no less than it goes
            // up or down: 12 along and 5 across starts a swipe, 12 along and 15 across does not.
            // The phase stays idle otherwise, so a later move of the same press can still start
            // one.
            if (travel < kSlop || travel < across) {
                // Any other drag that goes past the platform's drag distance
                // (toward the end edge, mostly vertical) moves nothing, but
                // it is no tap either.
                if (!pressDragged_ && (mouse->globalPosition() - *pressAt_).manhattanLength() >=
                                          QApplication::startDragDistance()) {
                    letPressedGo(mouse->globalPosition());
                    pressDragged_ = true;
                }
                break;
            }
            // The press turns into a swipe.
            if (!pressDragged_) {
                letPressedGo(mouse->globalPosition());
                pressDragged_ = true;
            }
            phase_ = Phase::dragging;
        }
        if (phase_ == Phase::dragging) {
            // Pulling back beyond the press point holds the row at rest instead of moving it the
            // other way. The move is consumed, so the child does not react to it.
            setOffset(std::max<qreal>(0, travel));
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !pressAt_) {
            break;
        }
        pressAt_.reset();
        if (phase_ == Phase::dragging) {
            release();
            return true;
        }
        // Passing on the real release would give the control a second one after the release it got
        // from letPressedGo().
        if (pressDragged_) {
            // The pressed control already let go.
            pressDragged_ = false;
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Callers set pressDragged_ and the dragging phase only after this returns. Were either set
// earlier, the filter would consume the release sent here and the control would stay pressed.
void SwipeToDismissFrame::letPressedGo(const QPointF& globalPos) {
    // The pressed control lets go without a click (a release outside it).
    // That release passes this filter too; the press position outlives it.
    if (!pressedOn_) {
        return;
    }
    const QPointF pressedAt = *pressAt_;
    // (-1, -1) lies outside any widget's rectangle, so a button comes up without reporting a
    // click.
    QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1), globalPos,
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pressedOn_, &cancel);
    // The filter cleared the press position when the release passed through it; without it the
    // rest of the drag would be ignored.
    pressAt_ = pressedAt;
}

bool SwipeToDismissFrame::event(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange) {
        placeChild();
    }
    // No layout manages the child, so a change in its size hint has to be passed to the outer
    // layout and applied to the child by hand.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeChild();
    }
    return QWidget::event(event);
}

void SwipeToDismissFrame::release() {
    // With a threshold of 0.4 and a width of 300, letting go at 120 pixels or more asks to
    // dismiss; at 119 the row slides back.
    if (offset_ >= params_.threshold * width()) {
        confirmThenDismiss();
        return;
    }
    phase_ = Phase::returning;
    animateOffset(0, DesignTokens::motionDuration(this, params_.slideMs), [this] { phase_ = Phase::idle; });
}

void SwipeToDismissFrame::requestDismiss() {
    if (phase_ == Phase::idle) {
        confirmThenDismiss();
    }
}

QCoro::Task<void> SwipeToDismissFrame::confirmThenDismiss() {
    // Set before asking, so that neither a new press nor another requestDismiss() can open a
    // second question. The row stays where it was let go meanwhile.
    phase_ = Phase::confirming;
    std::weak_ptr<bool> alive = alive_;
    bool confirmed = true;
    if (params_.confirmDismiss) {
        auto asking = params_.confirmDismiss();
        confirmed = co_await asking;
    }
    // The frame may have been destroyed while the question was open. The weak pointer lives in the
    // coroutine, so it can be checked without touching the frame, and this has to come before any
    // use of a member.
    if (alive.expired()) {
        co_return;
    }
    if (!confirmed) {
        phase_ = Phase::returning;
        animateOffset(0, DesignTokens::motionDuration(this, params_.slideMs),
                      [this] { phase_ = Phase::idle; });
        co_return;
    }
    phase_ = Phase::sliding;
    animateOffset(width(), DesignTokens::motionDuration(this, params_.slideMs), [this] { closeSpace(); });
}

void SwipeToDismissFrame::animateOffset(qreal to, int ms, std::function<void()> done) {
    // Deleting a running animation does not emit finished, so the done of a replaced motion never
    // runs.
    delete motion_;
    motion_ = nullptr;
    // With no time or no distance to cover, done runs before this function returns.
    if (ms <= 0 || offset_ == to) {
        setOffset(to);
        done();
        return;
    }
    motion_ = new QVariantAnimation(this);
    motion_->setStartValue(offset_);
    motion_->setEndValue(to);
    motion_->setDuration(ms);
    motion_->setEasingCurve(DesignTokens::kMotionEasing);
    connect(motion_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setOffset(v.toReal()); });
    connect(motion_, &QVariantAnimation::finished, this, [this, done = std::move(done)] {
        // Deleted later because its own signal is still being delivered. motion_ is cleared before
        // done runs, so that a new animation started from there does not delete this one.
        motion_->deleteLater();
        motion_ = nullptr;
        done();
    });
    motion_->start();
}

void SwipeToDismissFrame::closeSpace() {
    phase_ = Phase::closing;
    auto finish = [this] {
        phase_ = Phase::dismissed;
        heightFactor_ = 0;
        updateGeometry();
        if (params_.onDismissed) {
            // Called through a local copy, since the handler may remove the row and params_ with
            // it.
            const auto dismissed = params_.onDismissed;
            dismissed();
        }
    };
    const int ms = DesignTokens::motionDuration(this, params_.closeMs);
    if (ms <= 0) {
        finish();
        return;
    }
    auto* closing = new QVariantAnimation(this);
    closing->setStartValue(1.0);
    closing->setEndValue(0.0);
    closing->setDuration(ms);
    closing->setEasingCurve(DesignTokens::kMotionEasing);
    // Each step makes the outer layout read the hints again: a child 80 high takes 40 at a factor
    // of 0.5. The child itself keeps its full height and is cut off by the frame.
    connect(closing, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        heightFactor_ = v.toReal();
        updateGeometry();
    });
    connect(closing, &QVariantAnimation::finished, this, [closing, finish] {
        closing->deleteLater();
        finish();
    });
    closing->start();
}

void SwipeToDismissFrame::setOffset(qreal offset) {
    if (offset_ == offset) {
        return;
    }
    offset_ = offset;
    placeChild();
    update();
}

void SwipeToDismissFrame::placeChild() {
    if (!child_) {
        return;
    }
    const int h = child_->hasHeightForWidth() ? child_->heightForWidth(width()) : child_->sizeHint().height();
    const int shift = qRound(offset_);
    // The start edge is on the left in left-to-right layouts, so a positive offset becomes a
    // negative x there and a positive one in right-to-left.
    const int x = layoutDirection() == Qt::RightToLeft ? shift : -shift;
    child_->setGeometry(x, 0, width(), std::max(h, child_->minimumSizeHint().height()));
}

void SwipeToDismissFrame::resizeEvent(QResizeEvent*) {
    placeChild();
}

QSize SwipeToDismissFrame::sizeHint() const {
    const QSize hint = child_ ? child_->sizeHint() : QSize();
    return {hint.width(), qRound(hint.height() * heightFactor_)};
}

QSize SwipeToDismissFrame::minimumSizeHint() const {
    const QSize hint = child_ ? child_->minimumSizeHint() : QSize();
    // A widget without a minimum reports -1, which is raised to 0 before scaling.
    return {hint.width(), qRound(std::max(0, hint.height()) * heightFactor_)};
}

bool SwipeToDismissFrame::hasHeightForWidth() const {
    return child_ && child_->hasHeightForWidth();
}

int SwipeToDismissFrame::heightForWidth(int width) const {
    return child_ ? qRound(child_->heightForWidth(width) * heightFactor_) : 0;
}

void SwipeToDismissFrame::paintEvent(QPaintEvent*) {
    // At rest the child covers the frame. Once moved, the whole rectangle is filled and the child,
    // painted on top, leaves only the strip at the end edge visible.
    if (offset_ <= 0) {
        return;
    }
    QPainter p(this);
    const AppColors& colors = AppColors::of(this);
    const QColor fill = params_.background ? params_.background(colors) : colors.destructive;
    p.fillRect(rect(), fill);
    const int size = DesignTokens::kIconLarge;
    const int inset = DesignTokens::kSpace24;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The glyph sits at the end edge, the side uncovered first: on the right in left-to-right, on
    // the left in right-to-left.
    const qreal x = rtl ? inset : width() - inset - size;
    const QRectF box(x, (height() - size) / 2.0, size, size);
    paintGlyph(&p, box, params_.glyph.value_or(icon_glyphs::deleteBin), colors.foregroundFor(fill));
}

} // namespace velquin
