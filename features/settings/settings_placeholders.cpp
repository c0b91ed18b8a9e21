#include "features/settings/settings_placeholders.h"

#include "core/widgets/accessible_role.h"
#include "core/widgets/app_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/media_watch.h"
#include "core/widgets/painted_switch.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

constexpr qreal kBarRadius = 4;

const AppTextTheme& typeScale() {
    return AppTheme::lightTheme().text; // one scale for both brightnesses
}

} // namespace

// ---- SettingsPlaceholder -------------------------------------------------

SettingsPlaceholder::SettingsPlaceholder(QWidget* child, QWidget* parent)
    : ShimmerLoading(child, true, parent) {
    hideChildrenFromAccessibility(this, true);
}

// ---- PlaceholderSlot -----------------------------------------------------

PlaceholderSlot::PlaceholderSlot(QWidget* child, qreal radius, bool showBar, QWidget* parent)
    : LayoutGhost(child, std::nullopt, 1, radius, {}, parent), control_(child), showBar_(showBar) {
    hideChildrenFromAccessibility(this);
}

// showBar_ decides about painting alone: the control's room is kept either way, and skipping the
// base paint leaves it blank.
void PlaceholderSlot::paintEvent(QPaintEvent* event) {
    if (showBar_) {
        LayoutGhost::paintEvent(event);
    }
}

// ---- PlaceholderGroup ----------------------------------------------------

PlaceholderGroup::PlaceholderGroup(const QList<QWidget*>& children, int dividerIndent, QWidget* parent)
    : SkeletonContainer(AppCardDivider::divided(children, dividerIndent), {}, {},
                        DesignTokens::kSkeletonCardRadius, std::nullopt, parent) {}

// findChildren() searches all descendants, so a divider nested inside a row would be counted too.
int PlaceholderGroup::dividerCount() const {
    return static_cast<int>(findChildren<AppCardDivider*>().size());
}

// ---- PlaceholderParagraph ------------------------------------------------

PlaceholderParagraph::PlaceholderParagraph(QString text, std::optional<AppTextStyle> style, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(style.value_or(typeScale().bodyMedium)) {
    // A style that names no size (0 or less) takes the bodyMedium size, so the font, the line
    // height and the bar height all work from the same number.
    if (style_.size <= 0) {
        style_.size = typeScale().bodyMedium.size;
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    hideChildrenFromAccessibility(this);
    // The text scale is part of the cache key, so measure_ needs no reset here: updateGeometry()
    // makes the parent layout ask for the height again and update() redraws the bars.
    media_ = new MediaWatch(this, [this] {
        updateGeometry();
        update();
    });
}

qreal PlaceholderParagraph::scale() const {
    const qreal s = media_->media().textScale;
    return s > 0 ? s : 1.0;
}

QFont PlaceholderParagraph::font() const {
    return scaledFont(style_, scale());
}

// The returned reference points into measure_ and holds only until a call with another width,
// scale or direction replaces it. The text and style are not compared, because nothing changes
// them after construction.
const PlaceholderParagraph::Measure& PlaceholderParagraph::measured(int width) const {
    const qreal s = scale();
    const Qt::LayoutDirection direction = layoutDirection();
    if (measure_.width == width && measure_.scale == s && measure_.direction == direction) {
        return measure_;
    }
    // Measured in a layout of its own, released as soon as the lines are read.
    const std::vector<WrappedTextLine> lines = wrapTextLines(text_, font(), width, direction);
    const int lineHeight = textLineHeight(style_, s);
    const qreal barHeight = placeholderBarHeight(style_.size, s);
    Measure m{width, s, direction, {}, static_cast<int>(std::max<size_t>(1, lines.size())) * lineHeight};
    m.bars.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // A line reported wider than the width is cut to it. At width 300 a line of 120 starts at
        // 0, or at 180 from right to left. With a line height of 20 and a bar of 10.5, the second
        // bar's top is 20 + 4.75 = 24.75.
        const qreal w = std::min<qreal>(lines[i].width, width);
        const qreal left = direction == Qt::RightToLeft ? width - w : 0;
        const qreal top = static_cast<qreal>(i) * lineHeight + (lineHeight - barHeight) / 2;
        m.bars.emplace_back(left, top, w, barHeight);
    }
    measure_ = std::move(m);
    return measure_;
}

int PlaceholderParagraph::heightForWidth(int width) const {
    // As high as the text wrapped at the width, one line when empty.
    return measured(width).height;
}

QSize PlaceholderParagraph::sizeHint() const {
    // Rounding up keeps a text that just fits from wrapping for a fraction of a pixel. The floor
    // of 1 below gives an empty text a positive width to be measured at.
    const int natural = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_)));
    return {natural, heightForWidth(std::max(natural, 1))};
}

// Width 0 lets a layout narrow the paragraph freely, so that the text wraps instead of forcing its
// row wider.
QSize PlaceholderParagraph::minimumSizeHint() const {
    return {0, textLineHeight(style_, scale())};
}

std::vector<QRectF> PlaceholderParagraph::barsAt(int width) const {
    return measured(width).bars;
}

void PlaceholderParagraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor still = ShimmerBlock::stillColor(this);
    for (const QRectF& bar : measured(width()).bars) {
        QPainterPath path;
        path.addRoundedRect(bar, kBarRadius, kBarRadius);
        ShimmerBlock::paint(p, this, path, still);
    }
}

void PlaceholderParagraph::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The direction is in the cache key, so a repaint is enough to measure the bars again on the
    // other side.
    if (event->type() == QEvent::LayoutDirectionChange) {
        update();
    }
}

// ---- PlaceholderSectionHeader --------------------------------------------

PlaceholderSectionHeader::PlaceholderSectionHeader(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 8);
    layout->addWidget(new PlaceholderLine(typeScale().titleMedium, 0.4, this));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// ---- PlaceholderSwitchSlot -----------------------------------------------

namespace {
QWidget* offSwitch() {
    auto* control = new PaintedSwitch;
    control->setCheckable(true);
    control->setChecked(false);
    control->setEnabled(false);
    return control;
}
} // namespace

PlaceholderSwitchSlot::PlaceholderSwitchSlot(QWidget* parent)
    : PlaceholderSlot(offSwitch(), FieldTokens::kRadius, false, parent) {}

// ---- TextRowPlaceholder --------------------------------------------------

TextRowPlaceholder::TextRowPlaceholder(QString title, std::optional<QString> subtitle, QWidget* trailing,
                                       QWidget* parent)
    : QWidget(parent) {
    setMinimumHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(0);
    // Only as tall as its texts, centred in a taller row.
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->addStretch();
    column->addWidget(new PlaceholderParagraph(std::move(title), typeScale().titleSmall, this));
    // An absent subtitle takes no room at all, while one that is present but empty still takes the
    // gap of 2 and one line.
    if (subtitle) {
        column->addSpacing(2);
        column->addWidget(new PlaceholderParagraph(std::move(*subtitle), typeScale().bodySmall, this));
    }
    column->addStretch();
    row->addLayout(column, 1);
    if (trailing) {
        row->addSpacing(8);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

} // namespace velquin
