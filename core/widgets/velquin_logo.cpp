/*
 * Draws a vector logo centred in its widget, picking the asset at paint time from the theme around
 * it and reloading the renderer only when the path differs from the last one loaded. Palette and
 * style changes only ask for a repaint, and paintEvent then finds the new path.
 */
#include "core/widgets/velquin_logo.h"

#include "core/theme/app_theme.h"

#include <QEvent>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace velquin {

VelquinLogo::VelquinLogo(qreal width, QWidget* parent)
    : QWidget(parent), width_(width), renderer_(new QSvgRenderer(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    // The product's name is the logo's meaning; a heading beside it says the rest.
    setAccessibleName(QStringLiteral("Velquin"));
}

VelquinLogo::~VelquinLogo() = default;

QString VelquinLogo::assetPath() const {
    const AppThemeData* theme = AppTheme::of(this);
    // With no theme around it, the logo takes the dark asset.
    const bool dark = theme ? theme->brightness == Brightness::dark : true;
    return dark ? kDarkAsset : kLightAsset;
}

QSize VelquinLogo::sizeHint() const {
    // Rounded up so the drawing is not cut: a width of 100 gives 95.98, hence 96.
    return QSize(qRound(width_), static_cast<int>(std::ceil(logoHeight())));
}

void VelquinLogo::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        update();
    }
}

void VelquinLogo::paintEvent(QPaintEvent*) {
    const QString path = assetPath();
    if (path != loaded_) {
        renderer_->load(path);
        loaded_ = path;
    }
    if (!renderer_->isValid()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box((width() - width_) / 2.0, (height() - logoHeight()) / 2.0, width_, logoHeight());
    renderer_->render(&p, box);
}

} // namespace velquin
