/*
 * Moves a scroll bar, at once or over time, and works out where it should stand. Both glides run a
 * QVariantAnimation owned by the bar, whose steps write the bar's value. A caller passes the same
 * running pointer each time, so a new glide can end the one before it. The result of revealValue
 * can serve as glideTo's target.
 */
#include "core/widgets/scroll_glide.h"

#include "core/theme/design_tokens.h"

#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace velquin {

void glideToEnd(QScrollBar* bar, int durationMs, QPointer<QVariantAnimation>& running) {
    // Stopped midway, a QVariantAnimation emits no finished, so the old glide does not jump to its
    // own end here.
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
    // The end value is fixed at the start: if the maximum grows from 1000 to 1200 meanwhile, the
    // steps run to 1000 and the finished handler covers the last 200.
    QObject::connect(animation, &QVariantAnimation::valueChanged, bar,
                     [bar](const QVariant& v) { bar->setValue(std::min(v.toInt(), bar->maximum())); });
    QObject::connect(animation, &QVariantAnimation::finished, bar, [bar] { bar->setValue(bar->maximum()); });
    running = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void glideTo(QScrollBar* bar, std::function<int()> target, int durationMs,
             QPointer<QVariantAnimation>& running) {
    if (running) {
        running->stop();
    }
    const auto end = [bar, target] { return std::clamp(target(), bar->minimum(), bar->maximum()); };
    if (durationMs <= 0 || bar->value() == end()) {
        bar->setValue(end());
        return;
    }
    auto* animation = new QVariantAnimation(bar);
    const int start = bar->value();
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    animation->setEasingCurve(DesignTokens::kMotionEasing);
    QObject::connect(animation, &QVariantAnimation::valueChanged, bar, [bar, start, end](const QVariant& v) {
        // Progress runs from 0 to 1, not in pixels: from 200 to 1000, halfway is 600; if the end
        // has moved to 1200, it is 700.
        bar->setValue(start + qRound((end() - start) * v.toReal()));
    });
    QObject::connect(animation, &QVariantAnimation::finished, bar, [bar, end] { bar->setValue(end()); });
    running = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

qreal alignBelowHeader(qreal viewportHeight, qreal inset) {
    if (viewportHeight <= 0 || viewportHeight <= inset) {
        return 0.1;
    }
    return (inset + (viewportHeight - inset) * 0.1) / viewportHeight;
}

int revealValue(const QScrollArea* area, const QWidget* target, qreal alignment) {
    const QWidget* content = area->widget();
    const QScrollBar* bar = area->verticalScrollBar();
    if (!content || !target || !content->isAncestorOf(target)) {
        return bar->value();
    }
    const int top = target->mapTo(content, QPoint(0, 0)).y();
    // Negative for a target taller than the viewport: 600 in 400 gives -200, and at 0.1 the view
    // starts 20 px below the target's top.
    const int room = area->viewport()->height() - target->height();
    const int value = qRound(top - room * alignment);
    return std::clamp(value, bar->minimum(), bar->maximum());
}

} // namespace velquin
