/*
 * Provides two capsule-shaped widgets: a chip that can be tapped, selected or removed, and a
 * status badge that just shows a mark and a label. The chip is a shell around an inner capsule
 * surface; changes to its params go through rebuild(), which replaces the icon, label and remove
 * button, and presses that land on the shell around the capsule are forwarded to it. The badge has
 * no child parts and paints itself in one pass, reading back the pixels under its text to choose a
 * legible ink. Both get their colours from a static colorsFor, fed by currentColors() with the
 * theme and the current params.
 */
#include "core/widgets/app_chip.h"

#include "core/theme/directional_runs.h"
#include "core/widgets/scrolled_accessibility.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/design_tokens.h"
#include "core/theme/readable_ink.h"
#include "core/theme/text_direction.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/media_watch.h"
#include "l10n/app_localizations.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velquin {

namespace {

constexpr int kRemoveTarget = 32;
constexpr int kBadgeDot = 6;
constexpr qreal kSoftFill = 0.14;
constexpr qreal kChipOutline = 0.45;
constexpr qreal kBadgeOutline = 0.40;

// Scales the alpha the colour already has: at 0.5 alpha, an opacity of 0.14 gives 0.07.
QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// Undoes the sRGB gamma for one channel in the range 0 to 1, as relative luminance needs linear
// light.
qreal linear(qreal channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// A capsule that paints its fill and outline from its owner's colours.
class CapsuleSurface final : public InteractiveSurface {
public:
    CapsuleSurface(std::function<CapsuleColors()> colors, QWidget* parent)
        : InteractiveSurface(parent), colors_(std::move(colors)) {
        setShapeRadius(DesignTokens::kCapsuleRadius);
    }

protected:
    void paintBackground(QPainter* painter) override {
        // Asked at each paint, so a repaint is enough to show a new selection or theme.
        const CapsuleColors c = colors_();
        const qreal half = DesignTokens::kHairline / 2.0;
        // Pulled in by half the line, so the outline is not cut off at the widget's edge; the
        // radius of half the height then makes the ends full half circles.
        const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
        const qreal r = box.height() / 2;
        painter->setPen(QPen(c.outline, DesignTokens::kHairline));
        painter->setBrush(c.fill);
        painter->drawRoundedRect(box, r, r);
    }

private:
    std::function<CapsuleColors()> colors_;
};

// The colours already painted at points (the painter's coordinates) of its
// device, where that is a raster picture (the window's backing store, a
// grab); nothing elsewhere.
std::vector<QColor> paintedAt(QPainter& p, const std::vector<QPointF>& points) {
    // Goes through the engine because a painter opened on a widget names the widget as its device,
    // while the engine knows the picture really drawn into. The cast below is valid only after the
    // devType check.
    const QPaintEngine* engine = p.paintEngine();
    const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) {
        return {};
    }
    const auto* image = static_cast<const QImage*>(device);
    std::vector<QColor> out;
    for (const QPointF& point : points) {
        // Maps to device pixels, which differ from the widget's coordinates by its offset in the
        // window and by the screen's scale. Points outside the picture are dropped, so the result
        // can be shorter than the input.
        const QPoint pixel = p.deviceTransform().map(point).toPoint();
        if (image->valid(pixel)) {
            out.push_back(image->pixelColor(pixel));
        }
    }
    return out;
}

QAccessibleInterface* badgeFactory(const QString& className, QObject* object) {
    // The name has to match the meta-object's, namespace included; renaming the class without this
    // string would lose the static text role. Null leaves other classes to other factories.
    if (className == QLatin1String("velquin::AppStatusBadge") && object && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StaticText);
    }
    return nullptr;
}

} // namespace

bool isDarkColor(const QColor& color) {
    const QColor c = color.toRgb();
    const qreal luminance =
        0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    // Holds up to a luminance of about 0.337, the square root of 0.15 less 0.05. Pure red has
    // 0.2126 and counts as dark; pure green has 0.7152 and does not.
    return (luminance + 0.05) * (luminance + 0.05) <= 0.15;
}

// ---- AppChip ----

CapsuleColors AppChip::colorsFor(const AppColors& r, bool selected, std::optional<QColor> accent) {
    if (selected) {
        // When selected, fill and outline share one solid colour. The last member, the dot, stays
        // empty throughout this function, as a chip paints none.
        if (!accent) {
            return {r.tint, r.tint, r.onTint, {}};
        }
        return {*accent, *accent, isDarkColor(*accent) ? r.onSolid : r.textPrimary, {}};
    }
    if (!accent) {
        return {r.surfaceSunken, r.border, r.textSecondary, {}};
    }
    return {
        withOpacity(*accent, kSoftFill), withOpacity(*accent, kChipOutline), r.foregroundFor(*accent), {}};
}

AppChip::AppChip(AppChipParams params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // The capsule is centred and keeps its own height, while the chip around it may be taller to
    // give a larger touch area.
    capsule_ = new CapsuleSurface([this] { return currentColors(); }, this);
    box->addWidget(capsule_, 0, Qt::AlignVCenter);
    row_ = new QHBoxLayout(capsule_);
    row_->setSpacing(0);
    rebuild();
}

CapsuleColors AppChip::currentColors() const {
    const AppColors& roles = AppColors::of(this);
    std::optional<QColor> accent;
    if (params_.color) {
        accent = params_.color(roles);
    }
    return colorsFor(roles, params_.selected, accent);
}

void AppChip::setParams(AppChipParams params) {
    params_ = std::move(params);
    rebuild();
}

void AppChip::setSelected(bool selected) {
    if (selected == params_.selected) {
        return;
    }
    // A rebuild and not just a repaint, since the selected state is also part of the capsule's
    // semantics.
    params_.selected = selected;
    rebuild();
}

void AppChip::rebuild() {
    // A part's own handler may have asked for this (the remove button's).
    for (const QPointer<QWidget>& part : parts_) {
        retireWidget(part);
    }
    parts_.clear();
    // Removes the layout's items, spacing included; deleting a QLayoutItem does not delete its
    // widget, which the loop above has dealt with.
    while (QLayoutItem* item = row_->takeAt(0)) {
        delete item;
    }
    const bool removable = static_cast<bool>(params_.onRemove);
    // With a remove button the row drops its vertical padding, as the 32-high button already gives
    // the capsule its height, and the end padding shrinks because the button has free space around
    // its glyph.
    const int vertical = removable ? 0 : DesignTokens::kSpace6;
    const int end = removable ? DesignTokens::kSpace2 : DesignTokens::kSpace12;
    row_->setContentsMargins(
        visualMargins(QMargins(DesignTokens::kSpace12, vertical, end, vertical), layoutDirection()));
    // Ignores the palette it is handed and asks the chip, because the text colour also depends on
    // selection and accent. Icon, label and remove glyph share it and so stay alike.
    auto foreground = [this](const AppColors&) { return currentColors().foreground; };
    if (params_.icon) {
        auto* icon = new KitGlyph(*params_.icon, DesignTokens::kIconSmall, foreground, capsule_);
        row_->addWidget(icon, 0, Qt::AlignVCenter);
        row_->addSpacing(DesignTokens::kSpace6);
        parts_.append(icon);
    }
    auto* label = new ElidedLabel(params_.label, AppTheme::lightTheme().text.labelMedium,
                                  &AppColors::textSecondary, capsule_);
    label->setColor(foreground);
    row_->addWidget(label, 1, Qt::AlignVCenter);
    parts_.append(label);
    remove_ = nullptr;
    if (removable) {
        auto* remove = new InteractiveSurface(capsule_);
        remove->setShapeRadius(DesignTokens::kCapsuleRadius);
        remove->setFixedSize(kRemoveTarget, kRemoveTarget);
        auto* removeBox = new QVBoxLayout(remove);
        removeBox->setContentsMargins(0, 0, 0, 0);
        removeBox->addWidget(new KitGlyph(icon_glyphs::close, DesignTokens::kIconSmall, foreground, remove),
                             0, Qt::AlignCenter);
        // The tap handler keeps its own copy, so a callback that calls setParams does not
        // overwrite the function it is running from.
        const std::function<void()> onRemove = params_.onRemove;
        remove->setOnTap([onRemove] { onRemove(); });
        row_->addWidget(remove, 0, Qt::AlignVCenter);
        parts_.append(remove);
        remove_ = remove;
    }

    const bool tappable = static_cast<bool>(params_.onTap);
    capsule_->setOnTap(params_.onTap);
    SurfaceSemantics s;
    s.role = tappable ? QAccessible::Button : QAccessible::StaticText;
    // The remove button stays reachable on its own.
    s.merged = !removable;
    // A chip that cannot be tapped reports no selected state, even if its params say so.
    s.selected = tappable && params_.selected;
    s.reportEnabled = tappable;
    capsule_->setSemantics(s);
    capsule_->setAccessibleName(params_.semanticLabel.value_or(params_.label));
    // A chip that reacts keeps a 48-high touch area around its capsule.
    setMinimumHeight(tappable || removable ? DesignTokens::kMinTapTarget : 0);
    refreshTexts();
    updateGeometry();
    update();
}

void AppChip::refreshTexts() {
    // A chip without a remove button has no texts that need translating.
    if (!remove_) {
        return;
    }
    QString tip;
    try {
        tip = AppLocalizations::of(this).commonRemoveLabel(params_.semanticLabel.value_or(params_.label));
    } catch (const std::logic_error&) {
        // Not under a catalogue yet: set once it is.
    }
    remove_->setToolTip(tip);
    remove_->setAccessibleName(tip);
}

bool AppChip::event(QEvent* event) {
    switch (event->type()) {
    // Each of these can bring the catalogue within reach or change its language, so a tip left
    // empty during construction is filled in here.
    case QEvent::ParentChange:
    case QEvent::Polish:
    case QEvent::LanguageChange:
    case QEvent::LocaleChange:
        refreshTexts();
        break;
    case QEvent::LayoutDirectionChange:
        // The row's start and end padding differ and were computed for the previous direction.
        rebuild();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// Passes a mouse event from the shell on to the capsule. An event the capsule ignores is
// propagated by Qt to its parent, this chip, and would come back here without end but for
// forwarding_.
void AppChip::toCapsule(QMouseEvent* event) {
    if (forwarding_) {
        // The capsule left it: it goes on to the chip's parent.
        event->ignore();
        return;
    }
    // Restores the flag on each way out of the function, so the next event is forwarded again.
    const QScopedValueRollback<bool> busy(forwarding_, true);
    const QPoint at = event->position().toPoint();
    QPoint onCapsule = capsule_->mapFrom(this, at);
    // Within the touch area it is a press on the capsule; past it (a press
    // dragged away) it stays outside, so its release taps nothing.
    if (rect().contains(at)) {
        // With a 32-high capsule centred in a 48-high chip, a press at y 3 maps to -5 and is moved
        // to 0, one at y 45 maps to 37 and is moved to 31. The max with 0 keeps the upper bound
        // from falling below the lower one on an empty capsule, which std::clamp does not allow.
        onCapsule = QPoint(std::clamp(onCapsule.x(), 0, std::max(0, capsule_->width() - 1)),
                           std::clamp(onCapsule.y(), 0, std::max(0, capsule_->height() - 1)));
    }
    QMouseEvent forwarded(event->type(), QPointF(onCapsule), event->scenePosition(), event->globalPosition(),
                          event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
    QCoreApplication::sendEvent(capsule_, &forwarded);
    // The capsule saw a copy, so its answer is carried back to the original event.
    event->setAccepted(forwarded.isAccepted());
}

void AppChip::mousePressEvent(QMouseEvent* event) {
    if (!params_.onTap || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    toCapsule(event);
}

void AppChip::mouseReleaseEvent(QMouseEvent* event) {
    if (!params_.onTap || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    toCapsule(event);
}

void AppChip::mouseMoveEvent(QMouseEvent* event) {
    // A move event carries no button of its own, so the capsule's pressed state decides. The chip
    // that took the press also receives the moves and the release, which is why all three are
    // forwarded.
    if (!params_.onTap || !capsule_->isPressed()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    toCapsule(event);
}

// ---- AppStatusBadge ----

CapsuleColors AppStatusBadge::colorsFor(const AppColors& r, const QColor& color, bool neutral) {
    if (neutral) {
        return {r.surfaceSunken, r.border, r.textSecondary, r.textTertiary};
    }
    // The dot keeps the full colour, while the words use a foreground derived from it.
    return {withOpacity(color, kSoftFill), withOpacity(color, kBadgeOutline), r.foregroundFor(color), color};
}

AppStatusBadge::AppStatusBadge(AppStatusBadgeParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    // A function-local static, so the factory is installed once, with the first badge, however
    // many follow.
    static const bool factory = [] {
        installAccessibleFactory(badgeFactory);
        return true;
    }();
    (void)factory;
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    // The text scale is part of the media data and changes the size the badge asks for, so a
    // repaint alone would not do.
    media_ = new MediaWatch(this, [this] {
        updateGeometry();
        update();
    });
    setAccessibleName(params_.label);
}

void AppStatusBadge::setParams(AppStatusBadgeParams params) {
    params_ = std::move(params);
    setAccessibleName(params_.label);
    updateGeometry();
    update();
}

CapsuleColors AppStatusBadge::currentColors() const {
    const AppColors& roles = AppColors::of(this);
    // A badge that is not neutral but has no colour falls back to the secondary text colour.
    const QColor color = !params_.neutral && params_.color ? params_.color(roles) : roles.textSecondary;
    return colorsFor(roles, color, params_.neutral);
}

// Hides QWidget::font(). Measuring and painting both call this, so the width asked for fits the
// text that is drawn.
QFont AppStatusBadge::font() const {
    AppTextStyle style = AppTheme::lightTheme().text.labelSmall;
    style.letterSpacing = 0;
    return scaledFont(style, media_->media().textScale);
}

int AppStatusBadge::mark() const {
    return params_.icon ? DesignTokens::kIconTiny : kBadgeDot;
}

QColor AppStatusBadge::readableInk(QPainter& p, const CapsuleColors& c, const QRect& textBox) const {
    // What the words stand on as painted: the fill over whatever lies behind
    // the badge (a page, a card, a selected row), read across the text's box.
    std::vector<QPointF> points;
    // Samples at a quarter, half and three quarters of the text's width: a box from x 20 that is
    // 40 wide is read at 30, 40 and 50.
    for (int i = 1; i <= 3; ++i) {
        points.emplace_back(textBox.left() + textBox.width() * i / 4.0, textBox.center().y() + 0.5);
    }
    const AppColors& roles = AppColors::of(this);
    std::vector<QColor> grounds;
    for (const QColor& painted : paintedAt(p, points)) {
        // A ground not opaque (a grab of the badge alone) lies on the page.
        grounds.push_back(compositeOver(painted, roles.background));
    }
    if (grounds.empty()) {
        // Drawn where its pixels cannot be read: readable on a page and on a card.
        grounds = {compositeOver(c.fill, roles.background), compositeOver(c.fill, roles.surface)};
    }
    QColor ink = c.foreground;
    // Each round starts from the ink the previous ground led to, so the grounds are taken into
    // account one after another.
    for (const QColor& ground : grounds) {
        ink = readableInkOn(ink, ground, roles.textPrimary);
    }
    return ink;
}

QSize AppStatusBadge::sizeHint() const {
    const QFontMetricsF fm(font());
    // Rounded up, so a label 40.2 wide gets 41 and is not elided for want of a fraction of a
    // pixel.
    const int text = static_cast<int>(std::ceil(fm.horizontalAdvance(params_.label)));
    const int line = static_cast<int>(std::ceil(std::max<qreal>(fm.height(), mark())));
    return {2 * DesignTokens::kSpace8 + mark() + DesignTokens::kSpace6 + text,
            2 * DesignTokens::kSpace3 + line};
}

QSize AppStatusBadge::minimumSizeHint() const {
    const QSize hint = sizeHint();
    // Lets the text shrink to a short stub that paintEvent elides. The min keeps a very short
    // label from having a minimum above its size hint.
    return {std::min(hint.width(),
                     2 * DesignTokens::kSpace8 + mark() + DesignTokens::kSpace6 + DesignTokens::kSpace12),
            hint.height()};
}

void AppStatusBadge::paintEvent(QPaintEvent*) {
    const CapsuleColors c = currentColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal half = DesignTokens::kHairline / 2.0;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    p.setPen(QPen(c.outline, DesignTokens::kHairline));
    p.setBrush(c.fill);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);

    const int textStart = DesignTokens::kSpace8 + mark() + DesignTokens::kSpace6;
    // Takes off the same paddings that sizeHint adds, so at the hinted width the whole label fits;
    // a badge squeezed below its paddings gets 0.
    const int textWidth = std::max(0, width() - textStart - DesignTokens::kSpace8);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect textBox(rtl ? DesignTokens::kSpace8 : textStart, 0, textWidth, height());
    // Has to come after the capsule is drawn and before the text: earlier the fill would be
    // missing from the pixels read, later the letters would be among them.
    const QColor ink = readableInk(p, c, textBox);

    const qreal markStart = DesignTokens::kSpace8;
    // Right to left, the mark moves to the right end and the text box starts at the left padding.
    QRectF markBox(rtl ? width() - markStart - mark() : markStart, (height() - mark()) / 2.0, mark(), mark());
    if (params_.icon) {
        paintGlyph(&p, markBox, *params_.icon, c.foreground);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(c.dot);
        p.drawEllipse(markBox);
    }
    const QFont f = font();
    p.setFont(f);
    p.setPen(ink);
    // Elision follows the label's own direction, while the layout direction decides which side of
    // the box it is aligned to.
    const Qt::LayoutDirection labelDirection = textDirectionIn(params_.label, layoutDirection());
    const QString shown = elideText(params_.label, QFontMetricsF(f), textWidth, labelDirection);
    drawTextIn(&p, textBox, Qt::AlignLeading | Qt::AlignVCenter, shown, layoutDirection(),
               textDirectionIn(params_.label, layoutDirection()));
}

} // namespace velquin
