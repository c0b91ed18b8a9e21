/*
 * Draws a rounded glass box around one child widget. paintEvent() takes one outline from shape()
 * and uses it for the backdrop's clip, the fill, the border and the focus ring, so these meet
 * exactly. The backdrop painter is shared by the containers of the whole program, while
 * parameters, child and ringed field belong to one box.
 */
#include "core/widgets/chrome/app_glass_container.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_style.h"
#include "core/theme/design_tokens.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace velquin {

namespace {
constexpr qreal kFrostedFillOpacity = 0.74;

AppGlassContainer::BackdropPainter& backdropPainter() {
    // Made on first use, so it can be registered at any time. Registering repaints nothing: a
    // container picks it up at its next paint.
    static AppGlassContainer::BackdropPainter painter;
    return painter;
}
} // namespace

void AppGlassContainer::setBackdropPainter(BackdropPainter painter) {
    backdropPainter() = std::move(painter);
}

AppGlassContainer::AppGlassContainer(AppGlassContainerParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(params_.inset);
    layout->setSpacing(0);
    if (params_.width) {
        setFixedWidth(*params_.width);
    }
    if (params_.height) {
        setFixedHeight(*params_.height);
    }
}

void AppGlassContainer::setChild(QWidget* child) {
    if (child_) {
        // Deleted later, not at once, so the old child may itself be the one asking for the
        // change.
        child_->deleteLater();
    }
    child_ = child;
    if (child) {
        layout()->addWidget(child);
    }
}

void AppGlassContainer::setRingedField(QWidget* field) {
    if (ringedField_)
        ringedField_->removeEventFilter(this);
    ringedField_ = field;
    if (field)
        field->installEventFilter(this);
    update();
}

bool AppGlassContainer::eventFilter(QObject* watched, QEvent* event) {
    // The ring belongs to this box and not to the field, so the field's focus change has to
    // repaint the box. The event still reaches the field.
    if (watched == ringedField_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

QColor AppGlassContainer::fillFor(const AppGlassContainerParams& params, const AppColors& colors) {
    QColor fill = params.tint.value_or(colors.surface);
    // Frosted wins: its fill is at 0.74 with or without a tint, and opacity is not read. A flat
    // tint takes opacity, and the plain surface keeps its own alpha.
    if (params.frosted) {
        fill.setAlphaF(static_cast<float>(kFrostedFillOpacity));
    } else if (params.tint) {
        fill.setAlphaF(static_cast<float>(params.opacity));
    }
    return fill;
}

QPainterPath AppGlassContainer::shape() const {
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    if (!params_.borderRadius) {
        // A capsule's radius is half the shorter side, not an ellipse.
        const qreal r = std::min(params_.radius, std::min(box.width(), box.height()) / 2);
        path.addRoundedRect(box, r, r);
        return path;
    }
    // Corners clockwise from the top left, each clamped to half the box.
    const auto& r = *params_.borderRadius;
    const qreal limit = std::min(box.width(), box.height()) / 2;
    const qreal tl = std::min(r[0], limit), tr = std::min(r[1], limit), br = std::min(r[2], limit),
                bl = std::min(r[3], limit);
    path.moveTo(box.left() + tl, box.top());
    path.lineTo(box.right() - tr, box.top());
    // Qt counts angles anticlockwise from three o'clock, so 90 with a sweep of -90 runs clockwise
    // from the corner's top to its right side.
    path.arcTo(QRectF(box.right() - 2 * tr, box.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(box.right(), box.bottom() - br);
    path.arcTo(QRectF(box.right() - 2 * br, box.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(box.left() + bl, box.bottom());
    path.arcTo(QRectF(box.left(), box.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(box.left(), box.top() + tl);
    path.arcTo(QRectF(box.left(), box.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

void AppGlassContainer::paintEvent(QPaintEvent*) {
    const AppColors& colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = shape();
    if (params_.frosted && backdropPainter()) {
        // The clip is undone before the border, whose outer half would otherwise be cut off.
        p.save();
        p.setClipPath(path);
        backdropPainter()(&p, this, path, params_.blur);
        p.restore();
    }
    p.fillPath(path, fillFor(params_, colors));
    p.setPen(QPen(colors.border, DesignTokens::kHairline));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    if (ringedField_ && ringedField_->hasFocus())
        AppStyle::paintFocusRing(&p, path, colors);
}

} // namespace velquin
