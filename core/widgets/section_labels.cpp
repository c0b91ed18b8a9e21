/*
 * Assembles small labelled widgets out of a layout, elided labels and an optional child. The
 * constructors do nearly all the work, and what they create or take in belongs to the widget
 * through Qt's parent link. AccessibleAction adds a tap area on top of InteractiveSurface and
 * keeps its size and semantics in step through its own overrides and setter.
 */
#include "core/widgets/section_labels.h"

#include "core/widgets/kit_glyph.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velquin {

AppSectionHeader::AppSectionHeader(const QString& title, QWidget* trailing, QMargins padding, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding);
    row->setSpacing(0);
    title_ = new ElidedLabel(title, AppTheme::lightTheme().text.titleMedium, &AppColors::textSecondary, this);
    title_->setHeading(true);
    // The title takes all spare width, which pushes a trailing widget to the end edge.
    row->addWidget(title_, 1, Qt::AlignVCenter);
    if (trailing) {
        // The header becomes the owner of the widget passed in and deletes it along with itself.
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

AppSectionFooter::AppSectionFooter(const QString& text, QMargins padding, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding);
    text_ = new ElidedLabel(text, AppTheme::lightTheme().text.bodySmall, &AppColors::textSecondary, this);
    text_->setMaxLines(0);
    column->addWidget(text_);
}

FeatureListItem::FeatureListItem(char16_t icon, const QString& text, ThemedColor iconColor, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(DesignTokens::kSpace8);
    icon_ = new KitGlyph(icon, DesignTokens::kIconMedium, std::move(iconColor), this);
    auto* iconColumn = new QVBoxLayout;
    // Nudged down to sit on the first line of text.
    iconColumn->setContentsMargins(0, DesignTokens::kSpace2, 0, 0);
    iconColumn->addWidget(icon_);
    // The stretch takes up the height below, so the glyph stays at the top when the text wraps to
    // several lines.
    iconColumn->addStretch();
    row->addLayout(iconColumn);
    text_ = new ElidedLabel(text, AppTheme::lightTheme().text.bodyMedium, &AppColors::textPrimary, this);
    text_->setMaxLines(0);
    row->addWidget(text_, 1, Qt::AlignTop);
}

AccessibleAction::AccessibleAction(const QString& label, std::function<void()> onTap, QWidget* child,
                                   std::optional<bool> expanded, QWidget* parent)
    : InteractiveSurface(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // Without a child the area is empty but keeps its minimum size and its label.
    if (child) {
        child->setParent(this);
        box->addWidget(child, 0, Qt::AlignCenter);
    }
    setShapeRadius(DesignTokens::kInkRadius);
    setAccessibleName(label);
    setOnTap(std::move(onTap));
    setExpanded(expanded);
    setMinimumSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
}

// Builds the semantics anew and replaces the whole set, so the role and the merged flag must be
// given again each time. An empty optional leaves the button without an expanded state.
void AccessibleAction::setExpanded(std::optional<bool> expanded) {
    SurfaceSemantics s;
    s.role = QAccessible::Button;
    s.merged = true;
    s.expanded = expanded;
    setSemantics(s);
}

// Each side is raised on its own: with a tap target of 48, a hint of 30 by 60 becomes 48 by 60.
QSize AccessibleAction::minimumSizeHint() const {
    return InteractiveSurface::minimumSizeHint().expandedTo(
        QSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget));
}

// The same floor for the preferred size, so a layout never sees a preference below the minimum.
QSize AccessibleAction::sizeHint() const {
    return InteractiveSurface::sizeHint().expandedTo(
        QSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget));
}

} // namespace velquin
