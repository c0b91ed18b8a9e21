/*
 * Builds the grey outlines shown while receptionist data loads. Small helpers put together a list
 * row, a switch row or a section of fields from placeholder bars, and the constructors stack these
 * into cards under one ShimmerLoading. Headers and notices go into the outer layout beside the
 * shimmer, so they are not part of the animation. Where a real control determines the size, the
 * control itself is created and wrapped in a LayoutGhost, so the reserved space follows its own
 * size. Most pieces are created without a parent and get one from the layout or wrapper that takes
 * them.
 */
#include "features/inbound_agents/receptionist_skeletons.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_card.h"
#include "core/widgets/painted_switch.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

// The slot is wider than the circle centred in it: 28 - 24 leaves 2 pixels on each side.
constexpr int kGlyphSlot = 28;
constexpr qreal kGlyphDiameter = 24;
constexpr int kAvatarSize = 40;
constexpr qreal kAvatarRadius = 12;

// Returns a widget without a parent that the caller must place, or null when the row has no
// leading shape. listRow relies on the null to leave out the gap as well.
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
        // Fixes the block to a square, so the row's layout cannot stretch or squeeze it.
        block->setFixedSize(kAvatarSize, kAvatarSize);
        return block;
    }
    }
    // Reached only by a value outside the three enumerators, which is then treated like none.
    return nullptr;
}

// Builds one row from the spec. With a glyph the text column starts at 16 + 28 + 16 = 60 pixels,
// with an avatar at 16 + 40 + 16 = 72, and without either at 16. A spec's dividerIndent has to be
// chosen to suit these figures, since nothing here derives it.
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
    // With no lines under the title the 2 pixel gap is left out too, so the title stands alone in
    // the column.
    if (spec.lineCount > 0) {
        column->addSpacing(2);
        for (int i = 0; i < spec.lineCount; ++i) {
            // The last line is the short one. A single line is also the last, so it gets 0.35 and
            // never 0.85.
            column->addWidget(new PlaceholderLine(text.bodySmall, i + 1 == spec.lineCount ? 0.35 : 0.85));
        }
    }
    h->addLayout(column, 1);
    // Tested first because calling an empty std::function throws. The function runs once per row,
    // and it must return a new widget each time, since a widget can sit in only one place.
    if (spec.trailing) {
        h->addSpacing(8);
        h->addWidget(new LayoutGhost(spec.trailing(), std::nullopt, 1, 12), 0, Qt::AlignVCenter);
    }
    return row;
}

// Widths are fractions of the bar's full line. Without a subtitle width the second bar is not
// created, and the row falls back towards its minimum height of 56.
QWidget* switchRow(const AppTextTheme& text, qreal titleWidth, std::optional<qreal> subtitleWidth) {
    auto* row = new QWidget;
    row->setMinimumHeight(56);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(16, 12, 16, 12);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new PlaceholderLine(text.titleSmall, titleWidth));
    if (subtitleWidth) {
        column->addWidget(new PlaceholderLine(text.bodySmall, *subtitleWidth));
    }
    h->addLayout(column, 1);
    h->addSpacing(8);
    h->addWidget(new LayoutGhost(new PaintedSwitch, std::nullopt, 1, 12), 0, Qt::AlignVCenter);
    return row;
}

// A card of disabled fields, each exactly as tall as its real one.
QWidget* sectionSkeleton(const AppTextTheme& text, const std::vector<int>& lineCounts) {
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new PlaceholderLine(text.titleMedium, 0.4));
    v->addSpacing(12);
    for (int lines : lineCounts) {
        QWidget* field = nullptr;
        if (lines <= 1) {
            auto* edit = new QLineEdit(QStringLiteral(" "));
            field = edit;
        } else {
            auto* edit = new QPlainTextEdit(QStringLiteral(" "));
            // A plain text edit scrolls instead of growing with its text, so its height has to be
            // set by hand. With a line spacing of 16, two lines give 16 * 2 + 24 = 56 pixels.
            edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 24);
            field = edit;
        }
        field->setEnabled(false);
        v->addWidget(new LayoutGhost(field, std::nullopt, 1, 12));
        v->addSpacing(12);
    }
    return new SkeletonContainer(inner, QMargins(16, 16, 16, 16));
}

} // namespace

ReceptionistExpansionCardsSkeleton::ReceptionistExpansionCardsSkeleton(QWidget* header, QMargins padding,
                                                                       QWidget* parent)
    : QWidget(parent) {
    const AppTextTheme& text = AppTheme::lightTheme().text;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(padding);
    outer->setSpacing(0);
    // The header is optional. When given, it is reparented to this widget by the layout and stays
    // above the cards, outside the shimmer.
    if (header) {
        outer->addWidget(header);
    }
    auto* cards = new QWidget;
    auto* v = new QVBoxLayout(cards);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    for (int i = 0; i < 2; ++i) {
        auto* row = new QWidget;
        row->setMinimumHeight(56);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(2);
        column->addWidget(new PlaceholderLine(text.titleSmall, 0.5));
        column->addWidget(new PlaceholderLine(text.bodySmall, 0.3));
        // The row already carries its own margins of 16 and 12, so the container adds none. The
        // same holds for the other cards built from rows.
        v->addWidget(new SkeletonContainer(row, QMargins()));
        v->addSpacing(12);
    }
    shimmer_ = new ShimmerLoading(cards);
    outer->addWidget(shimmer_);
}

ReceptionistEditorSkeleton::ReceptionistEditorSkeleton(QList<QWidget*> notices,
                                                       std::optional<QString> previewLabel,
                                                       const QString& accessibleLabel, QWidget* parent)
    : QWidget(parent) {
    const AppTextTheme& text = AppTheme::lightTheme().text;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 24);
    outer->setSpacing(0);
    // Added directly to the outer layout, in the order given, so this widget becomes their parent
    // and they stay readable while the rest shimmers.
    for (QWidget* notice : notices) {
        outer->addWidget(notice);
    }
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The label decides both whether the preview card exists and what its button says. Without it,
    // previewButton_ stays null, and callers of previewButton() must allow for that.
    if (previewLabel) {
        auto* inner = new QWidget;
        auto* p = new QVBoxLayout(inner);
        p->setContentsMargins(0, 0, 0, 0);
        p->setSpacing(0);
        p->addWidget(new PlaceholderLine(text.titleMedium, 0.6));
        p->addSpacing(4);
        p->addWidget(new PlaceholderLine(text.bodyMedium, 0.9));
        p->addWidget(new PlaceholderLine(text.bodyMedium, 0.5));
        p->addSpacing(16);
        auto* button = new QPushButton(*previewLabel);
        button->setProperty("variant", QStringLiteral("filled"));
        button->setEnabled(false);
        // A plain pointer for lookups only. The button lives in the widget tree below, so the
        // pointer holds as long as this skeleton does.
        previewButton_ = button;
        p->addWidget(new LayoutGhost(button, 40, 1, 20));
        v->addWidget(new SkeletonContainer(inner, QMargins(16, 16, 16, 16)));
        v->addSpacing(16);
    }
    v->addWidget(new SkeletonContainer(
        AppCardDivider::divided({switchRow(text, 0.4, 0.7), switchRow(text, 0.45, std::nullopt)}, 0),
        QMargins()));
    v->addSpacing(16);
    // Each number is the line count of one field: five single-line fields here, then two fields of
    // two lines and a single-line one in the next section.
    v->addWidget(sectionSkeleton(text, {1, 1, 1, 1, 1}));
    v->addSpacing(16);
    v->addWidget(sectionSkeleton(text, {2, 2, 1}));
    shimmer_ = new ShimmerLoading(column);
    // The name sits on the shimmer and not on the whole skeleton, so the notices keep their own
    // text for a screen reader.
    shimmer_->setAccessibleName(accessibleLabel);
    outer->addWidget(shimmer_);
}

ReceptionistRowsSkeleton::ReceptionistRowsSkeleton(ReceptionistRowsSkeletonSpec spec, QWidget* parent)
    : QWidget(parent) {
    // The parent may be null or may yield no theme, and then the light theme supplies the text
    // styles.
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

// Delegates with only two fields named, so the others keep the defaults of the spec: no leading
// shape, one line under the title and a divider indent of 16.
ReceptionistRowsSkeleton::ReceptionistRowsSkeleton(int rowCount, QWidget* parent)
    : ReceptionistRowsSkeleton(
          ReceptionistRowsSkeletonSpec{.rowCount = rowCount, .trailing = [] { return new PaintedSwitch; }},
          parent) {}

} // namespace velquin
