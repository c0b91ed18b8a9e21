/*
 * Draws loading bars and keeps room for content that is not ready. A skeleton line computes its
 * bar from the style's line height and its own width, and places it again on a resize or a change
 * of direction. A pending text puts a real label into a reserved slot, so the label's wrapping
 * sets the height, and lays a shimmer over it outside the layout. All three hide their children
 * from assistive technology.
 */
#include "features/jobs/job_placeholders.h"

#include "core/theme/app_colors.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/shimmer.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velquin::jobs {

namespace {
constexpr qreal kBarRadius = 4;
constexpr int kPendingInset = 3;

// Mouse transparency on a widget covers its children too, but the focus policy does not, so each
// descendant is set. Descendants added later are not reached.
void keepOut(QWidget* w) {
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setFocusPolicy(Qt::NoFocus);
    for (QWidget* child : w->findChildren<QWidget*>())
        child->setFocusPolicy(Qt::NoFocus);
}
} // namespace

JobsSkeletonLine::JobsSkeletonLine(const AppTextStyle& style, qreal widthFactor, QWidget* parent)
    : QWidget(parent), lineHeight_(int(std::ceil(style.lineHeight()))),
      widthFactor_(std::clamp(widthFactor, 0.0, 1.0)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar_ = new SkeletonLine(std::nullopt, lineHeight_ * 0.7, kBarRadius, this);
    hideChildrenFromAccessibility(this);
}

QSize JobsSkeletonLine::sizeHint() const {
    // No width is asked for; the expanding policy takes what the layout gives.
    return {0, lineHeight_};
}

QRect JobsSkeletonLine::barGeometry() const {
    const int w = int(std::round(width() * widthFactor_));
    const int h = int(std::round(lineHeight_ * 0.7));
    // At 200 px and a factor of 0.5 the bar is 100 wide and starts at 0, or at 100 from right to
    // left.
    const int x = layoutDirection() == Qt::RightToLeft ? width() - w : 0;
    return {x, (height() - h) / 2, w, h};
}

void JobsSkeletonLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    bar_->setGeometry(barGeometry());
}

void JobsSkeletonLine::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A change of direction need not bring a resize, so the bar is moved here.
    if (event->type() == QEvent::LayoutDirectionChange)
        bar_->setGeometry(barGeometry());
}

JobsReservedSlot::JobsReservedSlot(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) {
        layout->addWidget(child);
        keepOut(child);
        // Laid out and sized as shown, painted fully transparent.
        auto* hidden = new QGraphicsOpacityEffect(child);
        // Hiding the child instead would take it out of the layout and lose its space.
        hidden->setOpacity(0);
        child->setGraphicsEffect(hidden);
    }
    hideChildrenFromAccessibility(this);
}

JobsPendingText::JobsPendingText(const QString& text, const AppTextStyle& style, QWidget* parent)
    : QWidget(parent) {
    auto* label = new ElidedLabel(text, style, &AppColors::textPrimary);
    label->setMaxLines(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new JobsReservedSlot(label));
    bar_ = new SkeletonLine(std::nullopt, 0, kBarRadius);
    shimmer_ = new ShimmerLoading(bar_, true, this);
    shimmer_->setAttribute(Qt::WA_TransparentForMouseEvents);
    hideChildrenFromAccessibility(this);
}

QWidget* JobsPendingText::bar() const {
    return bar_;
}

void JobsPendingText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect area = rect().adjusted(0, kPendingInset, 0, -kPendingInset);
    // A height of 40 leaves a bar of 34; below 6 px the result would be negative, hence the floor
    // at 0.
    bar_->setBar(std::nullopt, std::max(0, area.height()));
    shimmer_->setGeometry(area);
    shimmer_->raise();
}

} // namespace velquin::jobs
