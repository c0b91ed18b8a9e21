#pragma once

#include <QPointer>
#include <QVariantAnimation>

#include <functional>

class QScrollArea;
class QScrollBar;
class QWidget;

namespace velquin {

// Glides bar to its end over durationMs with the theme's easing, following
// the end as rows laid out meanwhile move it; at once when durationMs is 0
// or less. A glide still held in running is stopped first; running then
// holds the new one.
void glideToEnd(QScrollBar* bar, int durationMs, QPointer<QVariantAnimation>& running);

// Glides bar to the value target gives (kept within the bar's range) in the
// same way; target is asked again at every step, so a layout that settles
// meanwhile moves the end with it.
void glideTo(QScrollBar* bar, std::function<int()> target, int durationMs,
             QPointer<QVariantAnimation>& running);

// The alignment that puts a target just under a header of inset pixels laid
// over a viewport of viewportHeight: a tenth of the room below the header;
// 0.1 when the viewport is no taller than the inset or has no size yet.
qreal alignBelowHeader(qreal viewportHeight, qreal inset);

// The vertical scroll value that shows target, a widget inside area's
// content, at alignment: 0 puts its top at the viewport's top, 1 its bottom
// at the viewport's bottom, in between the free room divided accordingly.
int revealValue(const QScrollArea* area, const QWidget* target, qreal alignment);

} // namespace velquin
