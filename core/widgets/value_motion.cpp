/*
 * Replaces the motion held in the caller's pointer with a new one, or calls step once when there
 * is no time to fill.
 */
#include "core/widgets/value_motion.h"

#include <QVariantAnimation>

namespace velquin {

void runValueMotion(QObject* owner, QPointer<QVariantAnimation>& motion, int ms, const QVariant& from,
                    const QVariant& to, const QEasingCurve& curve,
                    std::function<void(const QVariant&)> step) {
    if (motion) {
        motion->stop();
        motion->deleteLater();
    }
    if (ms <= 0) {
        step(to);
        return;
    }
    motion = new QVariantAnimation(owner);
    motion->setDuration(ms);
    motion->setEasingCurve(curve);
    motion->setStartValue(from);
    motion->setEndValue(to);
    QObject::connect(motion, &QVariantAnimation::valueChanged, owner, std::move(step));
    // Once stopped, the motion deletes itself and the QPointer turns null, so a later call finds
    // nothing stale.
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace velquin
