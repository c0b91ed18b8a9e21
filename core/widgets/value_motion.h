#pragma once

#include <QEasingCurve>
#include <QPointer>
#include <QVariant>

#include <functional>

class QObject;
class QVariantAnimation;

namespace velquin {

// Stops motion, then moves from `from` to `to` in ms on owner, calling step
// with each value; with ms at 0 or below step(to) runs at once and no
// motion is made.
void runValueMotion(QObject* owner, QPointer<QVariantAnimation>& motion, int ms, const QVariant& from,
                    const QVariant& to, const QEasingCurve& curve, std::function<void(const QVariant&)> step);

} // namespace velquin
