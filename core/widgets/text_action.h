#pragma once

#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/widgets/interactive_surface.h"

#include <QString>

namespace velquin {

class ElidedLabel;

// A text that acts when pressed (a compact text button or a link): the text
// in a colour role and a text style, with side padding, at least 48 high and
// wide, read as one node of the given role whose name may differ from the
// text shown (a short label read by its full name).
class TextAction : public InteractiveSurface {
public:
    TextAction(const AppTextStyle& style, AppColorRole color, int sidePadding, QAccessible::Role role,
               QWidget* parent = nullptr);

    void setText(const QString& shown, const QString& accessibleName = QString());
    QString text() const;
    void setUnderline(bool underline);
    // Clicks it as a press would.
    void click() { tap(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ElidedLabel* label_;
    int sidePadding_;
    bool underline_ = false;
};

} // namespace velquin
