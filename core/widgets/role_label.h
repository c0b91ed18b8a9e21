#pragma once

#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"

#include <QLabel>

namespace velquin {

// A text in one style of the type scale and one colour role; it follows
// a theme change through the palette change event alone, and the window's
// text scale. Its text stands where its alignment means in the layout
// (a leading one on the right under right to left), whichever way the text
// reads: a plain QLabel puts a Latin text on the left of a mirrored row.
class RoleLabel : public QLabel {
public:
    using StyleOf = AppTextStyle AppTextTheme::*;
    RoleLabel(const QString& text, StyleOf style, AppColorRole role, QWidget* parent = nullptr);

    void setRole(AppColorRole role);
    AppColorRole role() const { return role_; }
    // As QLabel's; a leading or trailing side means the layout's (an
    // absolute one stays as given).
    void setAlignment(Qt::Alignment alignment);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyRole();
    void followLayout();
    AppColorRole role_;
    bool applying_ = false;
    // The alignment as given, and the one spelt out for the layout from it.
    Qt::Alignment given_;
    Qt::Alignment applied_;
};

} // namespace velquin
