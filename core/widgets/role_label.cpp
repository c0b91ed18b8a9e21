/*
 * Keeps a label's colour and alignment in step with where it stands: palette, parent and show
 * events reapply the role's colour, and a change of layout direction works the alignment out
 * again. The alignment asked for is stored apart from the one passed to QLabel, so nothing is lost
 * when the direction flips back.
 */
#include "core/widgets/role_label.h"

#include "core/theme/text_direction.h"
#include "core/widgets/elided_label.h"

#include <QEvent>

namespace velquin {

RoleLabel::RoleLabel(const QString& text, StyleOf style, AppColorRole role, QWidget* parent)
    : QLabel(text, parent), role_(role) {
    // One type scale serves both brightnesses; its size follows the text scale.
    followTextScale(this, AppTheme::lightTheme().text.*style);
    applyRole();
    given_ = alignment();
    followLayout();
}

void RoleLabel::setAlignment(Qt::Alignment alignment) {
    given_ = alignment;
    // With the applied value cleared, followLayout() cannot take QLabel's present alignment for a
    // newer request and overwrite the one just given.
    applied_ = {};
    followLayout();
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
    if (event->type() == QEvent::LayoutDirectionChange) {
        followLayout();
    }
}

void RoleLabel::showEvent(QShowEvent* event) {
    applyRole();    // built before it joined a themed window
    followLayout(); // and aligned by its caller since
    QLabel::showEvent(event);
}

void RoleLabel::applyRole() {
    // setPalette() sends a PaletteChange, which comes back here through changeEvent(); the flag
    // ends that round.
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

void RoleLabel::followLayout() {
    const Qt::Alignment current = alignment();
    if (applied_ && current != applied_) {
        given_ = current; // set through QLabel since it was last spelt out
    }
    applied_ = (given_ & Qt::AlignAbsolute) ? given_ : alignmentIn(given_, layoutDirection());
    if (applied_ != current) {
        QLabel::setAlignment(applied_);
    }
}

} // namespace velquin
