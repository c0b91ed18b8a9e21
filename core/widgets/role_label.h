#pragma once

#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"

#include <QLabel>

namespace velquin {

// A style of the text theme, as a member pointer (&AppTextTheme::bodyMedium).
using AppTextRole = AppTextStyle AppTextTheme::*;

// The text style of the theme nearest the widget, enlarged by the user's
// text scale from the window metrics.
QFont scaledTextFont(const QWidget* context, AppTextRole style);

// A label drawn in a colour role and a text style of the theme around it; it
// follows theme, text-scale and high-contrast changes by itself.
class RoleLabel : public QLabel {
public:
    RoleLabel(const QString& text, AppTextRole style, AppColorRole color, QWidget* parent = nullptr);

    void setColorRole(AppColorRole color);
    void setTextRole(AppTextRole style);
    void setUnderline(bool underline);

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void restyle();

    AppTextRole style_;
    AppColorRole color_;
    bool underline_ = false;
    bool restyling_ = false;
};

} // namespace velquin
