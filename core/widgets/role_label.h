#pragma once

#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"

#include <QLabel>

namespace velquin {

// A text in one style of the type scale and one colour role; it follows
// a theme change through the palette change event alone, and the window's
// text scale.
class RoleLabel : public QLabel {
public:
    using StyleOf = AppTextStyle AppTextTheme::*;
    RoleLabel(const QString& text, StyleOf style, AppColorRole role, QWidget* parent = nullptr);

    void setRole(AppColorRole role);
    AppColorRole role() const { return role_; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyRole();
    AppColorRole role_;
    bool applying_ = false;
};

} // namespace velquin
