/*
 * Builds the two widgets that draw a setup step: a checklist row fixed at construction, and a
 * section whose header shows or hides the content below it. In the section, a tap goes through
 * setExpanded to apply, the one place that brings the semantics, the chevron and the content's
 * visibility in line with expanded_.
 */
#include "features/build/workflow_step_parts.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velquin {

WorkflowChecklistRowView::WorkflowChecklistRowView(const QString& text, bool done, QWidget* parent)
    : InteractiveSurface(parent), done_(done) {
    setObjectName(QStringLiteral("workflow.checklistRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, DesignTokens::kSpace8, 0, DesignTokens::kSpace8);
    row->setSpacing(DesignTokens::kSpace12);
    // The two lambdas have different types, so each is wrapped in ThemedColor to give the
    // conditional a common one.
    mark_ =
        new KitGlyph(done ? icon_glyphs::checkCircle : icon_glyphs::circleOutline, DesignTokens::kIconMedium,
                     done ? ThemedColor([](const AppColors& c) { return c.success; })
                          : ThemedColor([](const AppColors& c) { return c.textTertiary; }),
                     this);
    // Top alignment keeps the mark at the upper edge when the text makes the row taller.
    row->addWidget(mark_, 0, Qt::AlignTop);
    text_ = new ElidedLabel(text, AppTheme::lightTheme().text.bodyMedium,
                            done ? &AppColors::textPrimary : &AppColors::textSecondary, this);
    text_->setMaxLines(0);
    row->addWidget(text_, 1, Qt::AlignVCenter);
    setAccessibleName(text);
    SurfaceSemantics s;
    s.role = QAccessible::CheckBox;
    s.toggled = done;
    // A state shown, not a control: never read as a disabled box.
    s.reportEnabled = false;
    setSemantics(s);
}

WorkflowExpandableSection::WorkflowExpandableSection(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new InteractiveSurface(this);
    header_->setObjectName(QStringLiteral("workflow.sectionHeader"));
    header_->setShapeRadius(DesignTokens::kInkRadius);
    header_->setMinimumHeight(DesignTokens::kMinTapTarget);
    header_->setCursor(Qt::PointingHandCursor);
    header_->setAccessibleName(title);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(DesignTokens::kSpace8, 0, DesignTokens::kSpace8, 0);
    row->setSpacing(DesignTokens::kSpace8);
    auto* label =
        new ElidedLabel(title, AppTheme::lightTheme().text.titleSmall, &AppColors::textPrimary, header_);
    row->addWidget(label, 1, Qt::AlignVCenter);
    chevron_ = new KitGlyph(
        icon_glyphs::chevronRight, DesignTokens::kIconMedium,
        [](const AppColors& c) { return c.textSecondary; }, header_);
    chevron_->setMirroredGlyph(icon_glyphs::chevronLeft);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    // Reads expanded_ at the time of the tap, so it also toggles correctly after setExpanded was
    // called from code.
    header_->setOnTap([this] { setExpanded(!expanded_); });
    column->addWidget(header_);

    // content may be null, and the header then still toggles. Otherwise the section becomes its
    // parent and so deletes it along with itself.
    if (content_) {
        content_->setParent(this);
        column->addWidget(content_);
    }
    // Called directly because setExpanded(false) would return early, expanded_ being false
    // already. It needs header_ and chevron_ to exist, and it hides the content at the start.
    apply();
}

void WorkflowExpandableSection::setExpanded(bool expanded) {
    if (expanded_ == expanded) {
        return;
    }
    expanded_ = expanded;
    apply();
}

void WorkflowExpandableSection::apply() {
    SurfaceSemantics s;
    s.role = QAccessible::Button;
    s.expanded = expanded_;
    header_->setSemantics(s);
    chevron_->setGlyph(expanded_ ? icon_glyphs::chevronDown : icon_glyphs::chevronRight);
    // Both glyphs have to change together: the open chevron points down in either direction, while
    // the closed one points right or, mirrored, left.
    chevron_->setMirroredGlyph(expanded_ ? icon_glyphs::chevronDown : icon_glyphs::chevronLeft);
    if (content_) {
        content_->setVisible(expanded_);
    }
}

} // namespace velquin
