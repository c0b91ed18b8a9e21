#include "features/inbound_agents/receptionist_skeletons.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_card.h"
#include "core/widgets/painted_switch.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kGlyphSlot = 28;
constexpr qreal kGlyphDiameter = 24;
constexpr int kAvatarSize = 40;
constexpr qreal kAvatarRadius = 12;

QWidget* leadingShape(ReceptionistRowLeading kind) {
    switch (kind) {
    case ReceptionistRowLeading::none:
        return nullptr;
    case ReceptionistRowLeading::glyph: {
        auto* slot = new QWidget;
        slot->setFixedWidth(kGlyphSlot);
        auto* l = new QHBoxLayout(slot);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new SkeletonCircle(kGlyphDiameter), 0, Qt::AlignCenter);
        return slot;
    }
    case ReceptionistRowLeading::avatar: {
        auto* block = new SkeletonLine(kAvatarSize, kAvatarSize, kAvatarRadius);
        block->setFixedSize(kAvatarSize, kAvatarSize);
        return block;
    }
    }
    return nullptr;
}

QWidget* listRow(const ReceptionistRowsSkeletonSpec& spec, const AppTextTheme& text) {
    auto* row = new QWidget;
    row->setMinimumHeight(56);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(16, 12, 16, 12);
    h->setSpacing(0);
    if (QWidget* leading = leadingShape(spec.leading)) {
        h->addWidget(leading, 0, Qt::AlignVCenter);
        h->addSpacing(16);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(new PlaceholderLine(text.titleSmall, 0.55));
    if (spec.lineCount > 0) {
        column->addSpacing(2);
        for (int i = 0; i < spec.lineCount; ++i) {
            column->addWidget(new PlaceholderLine(text.bodySmall, i + 1 == spec.lineCount ? 0.35 : 0.85));
        }
    }
    h->addLayout(column, 1);
    if (spec.trailing) {
        h->addSpacing(8);
        h->addWidget(new LayoutGhost(spec.trailing(), std::nullopt, 1, 12), 0, Qt::AlignVCenter);
    }
    return row;
}

} // namespace

ReceptionistRowsSkeleton::ReceptionistRowsSkeleton(ReceptionistRowsSkeletonSpec spec, QWidget* parent)
    : QWidget(parent) {
    const AppThemeData* theme = AppTheme::of(parent);
    const AppTextTheme& text = (theme ? *theme : AppTheme::lightTheme()).text;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(spec.padding);
    outer->setSpacing(0);
    if (spec.header) {
        outer->addWidget(spec.header);
    }
    QList<QWidget*> rows;
    for (int i = 0; i < spec.rowCount; ++i) {
        rows << listRow(spec, text);
    }
    auto* card = new SkeletonContainer(AppCardDivider::divided(rows, spec.dividerIndent), QMargins());
    shimmer_ = new ShimmerLoading(card);
    outer->addWidget(shimmer_);
}

ReceptionistRowsSkeleton::ReceptionistRowsSkeleton(int rowCount, QWidget* parent)
    : ReceptionistRowsSkeleton(
          ReceptionistRowsSkeletonSpec{.rowCount = rowCount, .trailing = [] { return new PaintedSwitch; }},
          parent) {}

} // namespace velquin
