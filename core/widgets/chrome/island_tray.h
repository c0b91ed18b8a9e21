#pragma once

// How far the island's tool tray is open (0 closed to 1 open) and how far it
// is stretched past its height: dragged with the pointer, settled on a
// critically damped spring, flung open or shut above 300 pixels per second.

#include "core/widgets/chrome/spring.h"

#include <QObject>

#include <optional>

namespace velquin {

class IslandTray : public QObject {
    Q_OBJECT
public:
    static constexpr qreal kFlingSpeed = 300;
    static constexpr qreal kStretchLimit = 64;
    static constexpr qreal kStretchFactor = 0.55;

    explicit IslandTray(QObject* parent = nullptr);

    qreal open() const { return open_->value(); }
    qreal stretch() const { return stretch_->value(); }
    std::optional<qreal> target() const { return target_; }
    qreal trayHeight() const { return trayHeight_; }
    bool isSettling() const { return open_->isRunning() || stretch_->isRunning(); }

    // The tray's measured content height (the distance of a full opening).
    void setTrayHeight(qreal height);
    // Under reduced motion settles jump straight to their end.
    void setReducedMotion(bool reduced) { reducedMotion_ = reduced; }

    // The settle target when set, else the current opening, is above 0.
    bool isOpen() const;
    void toggle();
    void close();
    // Runs the opening to target (0 or 1) with a velocity in full trays per
    // second; a stretch springs back to 0 alongside.
    void settle(qreal target, qreal velocity = 0);
    // Opens or closes at once (a destination change without an open tray).
    void snapShut();

    // Vertical drags, deltas and velocities positive downward.
    void dragStart();
    void dragUpdate(qreal delta);
    void dragEnd(qreal velocity);
    void dragCancel();

    // The rubber band: the stretch for a pull past the tray's height, and back.
    static qreal stretchFor(qreal overshoot);
    static qreal overshootFor(qreal stretch);
    // Where a released drag settles: a fling beyond the speed decides by its
    // direction, else the nearer end.
    static qreal releaseTarget(qreal open, qreal velocity);

Q_SIGNALS:
    // On every change of the opening or the stretch.
    void changed();
    // A settle towards target begins.
    void settling(qreal target);

private:
    SpringAnimator* open_;
    SpringAnimator* stretch_;
    qreal trayHeight_ = 0;
    qreal dragOffset_ = 0;
    std::optional<qreal> target_;
    bool reducedMotion_ = false;
};

} // namespace velquin
