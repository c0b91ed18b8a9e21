#include "core/widgets/scroll_glide.h"

#include "core/theme/design_tokens.h"

#include <QScrollBar>

#include <algorithm>

namespace velquin {

void glideToEnd(QScrollBar* bar, int durationMs, QPointer<QVariantAnimation>& running) {
    if (running) {
        running->stop();
    }
    if (durationMs <= 0) {
        bar->setValue(bar->maximum());
        return;
    }
    auto* animation = new QVariantAnimation(bar);
    animation->setStartValue(bar->value());
    animation->setEndValue(bar->maximum());
    animation->setDuration(durationMs);
    animation->setEasingCurve(DesignTokens::kMotionEasing);
    QObject::connect(animation, &QVariantAnimation::valueChanged, bar,
                     [bar](const QVariant& v) { bar->setValue(std::min(v.toInt(), bar->maximum())); });
    QObject::connect(animation, &QVariantAnimation::finished, bar, [bar] { bar->setValue(bar->maximum()); });
    running = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace velquin
