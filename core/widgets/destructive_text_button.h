#pragma once

// A text control in the destructive colour (an editor's delete): the label,
// and the icon before it when given, in the destructive foreground.

#include "core/widgets/interactive_surface.h"

#include <optional>

namespace velquin {

class KitGlyph;
class RoleLabel;

class DestructiveTextButton final : public InteractiveSurface {
    Q_OBJECT
public:
    explicit DestructiveTextButton(const QString& text, std::optional<char16_t> icon = std::nullopt,
                                   QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    RoleLabel* label() const { return label_; }
    KitGlyph* icon() const { return icon_; }

private:
    RoleLabel* label_;
    KitGlyph* icon_ = nullptr;
};

} // namespace velquin
