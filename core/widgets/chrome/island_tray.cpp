/*
 * Holds the tray's opening and its stretch in two springs and turns drags into values for both. A
 * drag runs dragStart, dragUpdate, then dragEnd or dragCancel, and ends in settle, which records
 * the target and starts the springs. While a target is set it decides whether the tray counts as
 * open; a drag clears it.
 */
#include "core/widgets/chrome/island_tray.h"

#include <algorithm>
#include <cmath>

namespace velquin {

IslandTray::IslandTray(QObject* parent)
    : QObject(parent), open_(new SpringAnimator(this)), stretch_(new SpringAnimator(this)) {
    connect(open_, &SpringAnimator::valueChanged, this, &IslandTray::changed);
    connect(stretch_, &SpringAnimator::valueChanged, this, &IslandTray::changed);
}

void IslandTray::setTrayHeight(qreal height) {
    trayHeight_ = height;
}

bool IslandTray::isOpen() const {
    // The target goes first, so toggling a tray that is still closing opens it again.
    return target_.value_or(open_->value()) > 0;
}

void IslandTray::toggle() {
    settle(isOpen() ? 0 : 1);
}

void IslandTray::close() {
    settle(0);
}

void IslandTray::settle(qreal target, qreal velocity) {
    target_ = target;
    Q_EMIT settling(target);
    if (reducedMotion_) {
        open_->setValue(target);
        stretch_->setValue(0);
        return;
    }
    open_->animateTo(target, velocity);
    if (stretch_->value() != 0) {
        stretch_->animateTo(0, 0);
    }
}

void IslandTray::snapShut() {
    target_ = 0;
    open_->setValue(0);
    stretch_->setValue(0);
}

qreal IslandTray::stretchFor(qreal overshoot) {
    const qreal d = std::max<qreal>(overshoot, 0);
    // The result nears 64 without reaching it: a pull of 64 gives 64 * (1 - 1 / 1.55), about 22.7.
    return kStretchLimit * (1 - 1 / (1 + kStretchFactor * d / kStretchLimit));
}

qreal IslandTray::overshootFor(qreal stretch) {
    if (stretch <= 0) {
        return 0;
    }
    // Stays just below the limit, where the division would have a zero divisor.
    const qreal s = std::min(stretch, kStretchLimit - 1e-6);
    return (1 / (1 - s / kStretchLimit) - 1) * kStretchLimit / kStretchFactor;
}

qreal IslandTray::releaseTarget(qreal open, qreal velocity) {
    if (std::abs(velocity) > kFlingSpeed) {
        // Downward is positive, so an upward fling opens; a speed of exactly 300 is not a fling.
        return velocity < 0 ? 1 : 0;
    }
    return open >= 0.5 ? 1 : 0;
}

void IslandTray::dragStart() {
    open_->stop();
    stretch_->stop();
    target_.reset();
    const qreal h = std::max<qreal>(trayHeight_, 1);
    // Rebuilds the pull from what is shown, so grabbing a moving or stretched tray does not make
    // it jump.
    dragOffset_ = open_->value() * h + overshootFor(stretch_->value());
}

void IslandTray::dragUpdate(qreal delta) {
    const qreal h = std::max<qreal>(trayHeight_, 1);
    dragOffset_ -= delta;
    // With a height of 200 and an offset of 250 the opening is 1 and the remaining 50 goes into
    // the stretch.
    open_->setValue(std::clamp<qreal>(dragOffset_ / h, 0, 1));
    stretch_->setValue(stretchFor(dragOffset_ - h));
}

void IslandTray::dragEnd(qreal velocity) {
    const qreal h = std::max<qreal>(trayHeight_, 1);
    // Converts to trays per second and flips the sign: -600 at height 200 becomes 3.
    settle(releaseTarget(open_->value(), velocity), -velocity / h);
}

void IslandTray::dragCancel() {
    // A target means the drag has already been settled, so a late cancel changes nothing.
    if (!target_) {
        settle(open_->value() >= 0.5 ? 1 : 0);
    }
}

} // namespace velquin
