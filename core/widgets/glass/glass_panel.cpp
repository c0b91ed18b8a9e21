/*
 * Draws the glass surfaces and turns menu items into a pop-up menu. Panels and capsules share one
 * painting path: a rounded outline is filled either with the blurred backdrop under a translucent
 * surface colour or with the plain surface colour. A panel tracks its host through an event
 * filter, which keeps it sized to the host, at the bottom of the stack and with a current
 * backdrop. Media changes switch the backdrop on or off and then repaint.
 */
#include "core/widgets/glass/glass_panel.h"

#include "core/adaptive/window_size_class.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/glass/frosted_backdrop.h"
#include "core/widgets/media_watch.h"

#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>

namespace velquin {

QPainterPath glassShape(const QRectF& rect, qreal topRadius, qreal bottomRadius) {
    // Limiting both radii to half the shorter side keeps the corners from overlapping: a 200 x 100
    // rectangle asked for a radius of 80 gets 50.
    const qreal cap = std::min(rect.width(), rect.height()) / 2;
    const qreal t = std::clamp<qreal>(topRadius, 0, cap);
    const qreal b = std::clamp<qreal>(bottomRadius, 0, cap);
    QPainterPath path;
    path.moveTo(rect.left() + t, rect.top());
    path.lineTo(rect.right() - t, rect.top());
    // Qt measures angles counter-clockwise from three o'clock, so the negative sweeps trace the
    // outline clockwise. This corner runs from 90 (top) to 0 (right), and each arc starts where
    // the preceding line ended.
    path.arcTo(QRectF(rect.right() - 2 * t, rect.top(), 2 * t, 2 * t), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - b);
    path.arcTo(QRectF(rect.right() - 2 * b, rect.bottom() - 2 * b, 2 * b, 2 * b), 0, -90);
    path.lineTo(rect.left() + b, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * b, 2 * b, 2 * b), 270, -90);
    path.lineTo(rect.left(), rect.top() + t);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * t, 2 * t), 180, -90);
    path.closeSubpath();
    return path;
}

void paintGlassSurface(QPainter* painter, const QRectF& rect, qreal topRadius, qreal bottomRadius,
                       const QColor& surface, const QColor& border, const FrostedBackdrop* backdrop) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath shape = glassShape(rect, topRadius, bottomRadius);
    if (backdrop && backdrop->isValid()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The brush is in surface coordinates, so the painter must use those too or the blur
        // shifts against the scene behind it.
        painter->fillPath(shape, backdrop->brush());
        QColor fill = surface;
        // Scales the colour's own alpha instead of replacing it: an opaque surface ends at 0.74,
        // one at 0.5 would end at 0.37.
        fill.setAlphaF(static_cast<float>(surface.alphaF() * GlassTokens::kFrostedFillOpacity));
        painter->fillPath(shape, fill);
    } else {
        painter->fillPath(shape, surface);
    }
    // The hairline lies inside the shape.
    const QPainterPath outline =
        glassShape(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(0, topRadius - 0.5),
                   std::max<qreal>(0, bottomRadius - 0.5));
    painter->setPen(QPen(border, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(outline);
    painter->restore();
}

GlassPanel::GlassPanel(QWidget* host, qreal topRadius, qreal bottomRadius)
    : QWidget(host), top_(topRadius), bottom_(bottomRadius),
      backdrop_(new FrostedBackdrop(this, GlassTokens::kBlurSigma)) {
    setObjectName(QStringLiteral("glassPanel"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    media_ = new MediaWatch(this, [this] {
        backdrop_->setActive(wantsFrost());
        update();
    });
    // wantsFrost() reads media_, so the first activation has to wait until the watch above exists.
    backdrop_->setActive(wantsFrost());
    if (host) {
        host->installEventFilter(this);
        follow();
    }
}

// Only the shape depends on the radii, so a change repaints and leaves the blurred copy alone.
// Equal values return early, which spares a repaint when a capsule is resized in width only.
void GlassPanel::setRadii(qreal topRadius, qreal bottomRadius) {
    if (topRadius == top_ && bottomRadius == bottom_) {
        return;
    }
    top_ = topRadius;
    bottom_ = bottomRadius;
    update();
}

bool GlassPanel::wantsFrost() const {
    return !media_->media().highContrast;
}

// Can be false while wantsFrost() is true, for instance when a grab failed and the backdrop holds
// no image.
bool GlassPanel::isFrosted() const {
    return wantsFrost() && backdrop_->isValid();
}

// Uses the host's rect(), which starts at 0, 0 in the coordinates children are placed in. Lowering
// puts the panel beneath siblings that existed before it.
void GlassPanel::follow() {
    QWidget* host = parentWidget();
    if (!host) {
        return;
    }
    if (geometry() != host->rect()) {
        setGeometry(host->rect());
    }
    lower();
}

bool GlassPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        switch (event->type()) {
        case QEvent::Resize:
            follow();
            break;
        case QEvent::Move:
            // The host moved over the scene: what lies beneath changed.
            backdrop_->requestRefresh();
            break;
        case QEvent::ChildAdded:
            lower();
            break;
        default:
            break;
        }
    }
    // Events are observed and not consumed here, so the host still handles its own resizes and
    // moves.
    return QWidget::eventFilter(watched, event);
}

void GlassPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const AppColors& c = AppColors::of(this);
    // Passing null forces the opaque form under high contrast, whatever the backdrop holds.
    paintGlassSurface(&p, QRectF(rect()), top_, bottom_, c.surface, c.border,
                      wantsFrost() ? backdrop_ : nullptr);
}

GlassCapsule::GlassCapsule(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    setObjectName(QStringLiteral("glassCapsule"));
    panel_ = new GlassPanel(this, 0, 0);
    if (child) {
        child->setParent(this);
        // setParent() hides a widget, so the child must be shown again explicitly.
        child->show();
        child->raise();
    }
}

QSize GlassCapsule::sizeHint() const {
    return child_ ? child_->sizeHint() : QSize();
}

QSize GlassCapsule::minimumSizeHint() const {
    return child_ ? child_->minimumSizeHint() : QSize();
}

void GlassCapsule::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // At 200 x 48 the radius is 24, which makes the ends half circles. In a capsule taller than
    // wide, glassShape caps it at half the width.
    const qreal r = height() / 2.0;
    panel_->setRadii(r, r);
    if (child_) {
        child_->setGeometry(rect());
    }
}

ScrollEdgeWash::ScrollEdgeWash(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scrollEdgeWash"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    media_ = new MediaWatch(this, [this] { update(); });
}

// Holds the colour nearly solid down to the last kFadeLength pixels, then fades to clear. At
// height 100 the stops sit at 0, 0.8 and 1 with opacities 0.97, 0.90 and 0. Up to height 20 the
// middle stop falls to 0 and the whole wash is fade; that branch also keeps a height of 0 out of
// the division.
QGradientStops ScrollEdgeWash::stopsFor(qreal height, const QColor& background, bool highContrast) {
    const auto at = [&](qreal opacity) {
        QColor c = background;
        c.setAlphaF(static_cast<float>(opacity));
        return c;
    };
    const qreal middle = height <= kFadeLength ? 0 : (height - kFadeLength) / height;
    return {{0, at(highContrast ? 1 : 0.97)}, {middle, at(highContrast ? 1 : 0.90)}, {1, at(0)}};
}

void ScrollEdgeWash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setStops(stopsFor(height(), AppColors::of(this).background, media_->media().highContrast));
    p.fillRect(rect(), g);
}

GlassFab::GlassFab(char16_t icon, const QString& label, std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
    setObjectName(QStringLiteral("glassFab"));
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(GlassTokens::kFabSize, GlassTokens::kFabSize);
    // An empty callback leaves the click unconnected, since calling an empty std::function would
    // throw.
    if (onPressed) {
        connect(this, &QAbstractButton::clicked, this, [fn = std::move(onPressed)] { fn(); });
    }
}

// Computes the position from the host's current size and direction, and must be called again when
// either changes. In a 400 x 600 host that is not compact, the 56 pixel button lands at x = 400 -
// 16 - 56 = 328 and y = 600 - 24 - 56 = 520; right to left, x is 16.
void GlassFab::placeAtEndCorner() {
    const QWidget* host = parentWidget();
    if (!host)
        return;
    const QSize size = sizeHint();
    const int bottom = isCompact(host) ? int(DesignTokens::fabBottomOffset(host)) : DesignTokens::kSpace24;
    const int x = host->layoutDirection() == Qt::RightToLeft
                      ? DesignTokens::kSpace16
                      : host->width() - DesignTokens::kSpace16 - size.width();
    setGeometry(x, host->height() - bottom - size.height(), size.width(), size.height());
}

QSize GlassFab::sizeHint() const {
    return {GlassTokens::kFabSize, GlassTokens::kFabSize};
}

void GlassFab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const AppColors& c = AppColors::of(this);
    QColor fill = c.tint;
    // Pressed is tested first because a button held by the mouse is usually also hovered.
    if (isDown()) {
        fill = fill.darker(110);
    } else if (underMouse()) {
        fill = fill.lighter(106);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const qreal s = GlassTokens::kFabIcon;
    paintGlyph(&p, QRectF((width() - s) / 2, (height() - s) / 2, s, s), icon_, c.onTint);
    if (hasFocus()) {
        p.setPen(QPen(c.textPrimary, 2));
        p.setBrush(Qt::NoBrush);
        // The focus ring's pen is 2 wide, so an inset of 1 keeps it inside the widget, where it is
        // not clipped.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

QList<MaterialMenuEntry> materialMenuEntries(const QList<GlassMenuItem>& items) {
    QList<MaterialMenuEntry> out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const GlassMenuItem& item = items[i];
        // Compares neighbours only and does not group: sections 1, 1, 2, 1 give dividers before
        // the third and the fourth item.
        if (i > 0 && item.section != items[i - 1].section) {
            out.push_back({MaterialMenuEntry::Kind::divider, {}, {}, false, GlassTokens::kMenuDividerHeight});
        }
        MaterialMenuEntry entry;
        // The optional's presence picks the kind, and its value picks the tick: a set false gives
        // an unticked check entry, an unset one a plain entry.
        entry.kind = item.checked ? MaterialMenuEntry::Kind::check : MaterialMenuEntry::Kind::plain;
        entry.id = item.id;
        entry.title = item.title;
        entry.checked = item.checked.value_or(false);
        entry.enabled = item.enabled;
        out.push_back(entry);
    }
    return out;
}

// The menu belongs to the parent, or to the caller when that is null. No handlers are connected; a
// caller tells the chosen action by its id. Entry heights are not applied to the actions.
QMenu* buildMaterialMenu(const QList<GlassMenuItem>& items, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("glassMenu"));
    for (const MaterialMenuEntry& entry : materialMenuEntries(items)) {
        if (entry.kind == MaterialMenuEntry::Kind::divider) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.title);
        action->setData(entry.id);
        action->setObjectName(entry.id);
        action->setEnabled(entry.enabled);
        if (entry.kind == MaterialMenuEntry::Kind::check) {
            action->setCheckable(true);
            action->setChecked(entry.checked);
        }
    }
    return menu;
}

} // namespace velquin
