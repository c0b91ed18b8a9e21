#pragma once

#include <QPointer>
#include <QVariantAnimation>

class QScrollBar;

namespace velquin {

// Glides bar to its end over durationMs with the theme's easing, following
// the end as rows laid out meanwhile move it; at once when durationMs is 0
// or less. A glide still held in running is stopped first; running then
// holds the new one.
void glideToEnd(QScrollBar* bar, int durationMs, QPointer<QVariantAnimation>& running);

} // namespace velquin
