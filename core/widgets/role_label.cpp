#include "core/widgets/role_label.h"

#include "core/widgets/elided_label.h"

#include <QEvent>

namespace velquin {

RoleLabel::RoleLabel(const QString& text, StyleOf style, AppColorRole role, QWidget* parent)
    : QLabel(text, parent), role_(role) {
    // One type scale serves both brightnesses; its size follows the text scale.
    followTextScale(this, AppTheme::lightTheme().text.*style);
    applyRole();
}

void RoleLabel::setRole(AppColorRole role) {
    role_ = role;
    applyRole();
}

void RoleLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        applyRole();
    }
}

void RoleLabel::showEvent(QShowEvent* event) {
    applyRole(); // built before it joined a themed window
    QLabel::showEvent(event);
}

void RoleLabel::applyRole() {
    if (applying_) {
        return;
    }
    applying_ = true;
    const QColor color = AppColors::of(this).*role_;
    if (palette().color(QPalette::WindowText) != color || palette().color(QPalette::Text) != color) {
        QPalette p = palette();
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            p.setColor(g, QPalette::WindowText, color);
            p.setColor(g, QPalette::Text, color);
        }
        setPalette(p);
    }
    applying_ = false;
}

} // namespace velquin
