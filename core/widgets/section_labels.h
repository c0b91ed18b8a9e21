#pragma once

// The label above a group, the note below it, one line of a feature list
// and a custom tappable area that reads as one button.

#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"

#include <QMargins>

#include <optional>

namespace velquin {

class KitGlyph;

// The padding of a section header or footer of an edge-to-edge sheet or
// pane: at the sheet's content inset on both sides.
inline QMargins sheetSectionPadding(int top, int bottom) {
    return {ModalTokens::kContentInset, top, ModalTokens::kContentInset, bottom};
}

class AppSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit AppSectionHeader(const QString& title, QWidget* trailing = nullptr,
                              QMargins padding = {DesignTokens::kSpace4, 0, DesignTokens::kSpace4,
                                                  DesignTokens::kSpace8},
                              QWidget* parent = nullptr);
    ElidedLabel* titleLabel() const { return title_; }

private:
    ElidedLabel* title_;
};

class AppSectionFooter : public QWidget {
    Q_OBJECT
public:
    explicit AppSectionFooter(const QString& text,
                              QMargins padding = {DesignTokens::kSpace16, DesignTokens::kSpace4,
                                                  DesignTokens::kSpace16, 0},
                              QWidget* parent = nullptr);
    ElidedLabel* textLabel() const { return text_; }

private:
    ElidedLabel* text_;
};

class FeatureListItem : public QWidget {
    Q_OBJECT
public:
    FeatureListItem(char16_t icon, const QString& text, ThemedColor iconColor, QWidget* parent = nullptr);
    KitGlyph* icon() const { return icon_; }
    ElidedLabel* textLabel() const { return text_; }

private:
    KitGlyph* icon_;
    ElidedLabel* text_;
};

// child in an area at least 48 by 48 with rounded fills; one accessible
// button labelled label (disabled without onTap), the child's own
// accessibility hidden.
class AccessibleAction : public InteractiveSurface {
    Q_OBJECT
public:
    AccessibleAction(const QString& label, std::function<void()> onTap, QWidget* child,
                     std::optional<bool> expanded = std::nullopt, QWidget* parent = nullptr);

    void setExpanded(std::optional<bool> expanded);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
};

} // namespace velquin
