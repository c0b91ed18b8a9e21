/*
 * Lays a glyph and a label in a row on a tappable surface and paints a capsule behind them. The
 * constructor's margins and sizeHint use the same constants, so both must change together or the
 * label no longer fits at the hinted size.
 */
#include "core/widgets/extended_fab.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace velquin {

namespace {
constexpr int kGlyph = 20;
constexpr int kSidePadding = 20;
constexpr int kGap = 12;
} // namespace

ExtendedFab::ExtendedFab(char16_t icon, const QString& label, std::function<void()> onPressed,
                         QWidget* parent)
    : InteractiveSurface(parent) {
    setObjectName(QStringLiteral("kit.extendedFab"));
    setShapeRadius(DesignTokens::kCapsuleRadius);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSidePadding - 4, 0, kSidePadding, 0);
    row->setSpacing(kGap);
    glyph_ = new KitGlyph(icon, kGlyph, [](const AppColors& c) { return c.onTint; });
    row->addWidget(glyph_, 0, Qt::AlignVCenter);
    // The lookup can give null, in which case the light theme supplies the text style.
    const AppThemeData* theme = AppTheme::of(this);
    label_ =
        new ElidedLabel(label, (theme ? *theme : AppTheme::lightTheme()).text.labelLarge, &AppColors::onTint);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    setAccessibleName(label);
    setOnTap(std::move(onPressed));
}

void ExtendedFab::setLabel(const QString& label) {
    label_->setText(label);
    setAccessibleName(label);
    // The size hint depends on the label's width, so the parent layout has to ask for it again.
    updateGeometry();
}

QString ExtendedFab::label() const {
    return label_->text();
}

QSize ExtendedFab::sizeHint() const {
    // The label draws in its text style's font, not the widget font.
    const int text = label_->sizeHint().width();
    // The parts add up to 70 plus the text: 16 + 20 + 12 + text + 20 + 2. A label 100 wide gives
    // 170 by 56. The last 2 are spare, beyond what the row's margins, glyph and gap take.
    return {kSidePadding - 4 + kGlyph + kGap + text + kSidePadding + 2, kHeight};
}

void ExtendedFab::paintBackground(QPainter* painter) {
    const AppColors& c = AppColors::of(this);
    QPainterPath path;
    const QRectF box = QRectF(rect());
    // Half the height as radius makes the ends half circles: 28 at the hinted height of 56.
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter->fillPath(path, c.tint);
}

bool ExtendedFab::event(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange)
        updateGeometry();
    // The event still goes to the base class, so asking for a new layout does not consume it.
    return InteractiveSurface::event(event);
}

} // namespace velquin
