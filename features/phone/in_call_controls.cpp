/*
 * Paints the controls and cards of a running call and keeps their texts, colours and accessible
 * names in step with the values they are given. The control button and the notice card store their
 * value and run it through their own apply(), which hands it to the base class or the child
 * widgets, so construction and later updates take one path. Localized texts depend on the widget's
 * place in the tree, so they are fetched again when the parent or the language changes. The status
 * line and the notice card announce themselves when shown, and showInCallNotice() decides whether
 * a notice card is made, updated or dropped.
 */
#include "features/phone/in_call_controls.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/text_action.h"
#include "l10n/localization_scope.h"

#include <algorithm>

#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace velquin {

namespace {

// Sized in pixels, not points, so a glyph keeps its proportion to the pixel-measured circle or box
// it is centred in.
QFont iconFont(int pixels) {
    QFont font(icon_glyphs::ensureIconFontLoaded());
    font.setPixelSize(pixels);
    return font;
}

// The font made smaller, as far as needed, for the label's longest word to
// fit the width ("Stummschalten" in a narrow cell), never below 9 px.
QFont fittingWords(QFont font, const QString& text, qreal width) {
    // A font set in points reports a pixel size of -1, which the countdown below could not step
    // from, so the size really in use is asked of QFontInfo.
    if (font.pixelSize() <= 0) {
        font.setPixelSize(QFontInfo(font).pixelSize());
    }
    qreal widest = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        widest = std::max(widest, QFontMetricsF(font).horizontalAdvance(word));
    }
    // Goes down one pixel at a time and measures again, as widths follow the size only roughly. A
    // word 90 wide at 12 px in a cell of 80 is about 82 at 11 px and 75 at 10 px, where the loop
    // stops. A font that starts at 9 px or less keeps its size.
    while (widest > width && font.pixelSize() > 9) {
        font.setPixelSize(font.pixelSize() - 1);
        widest = 0;
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            widest = std::max(widest, QFontMetricsF(font).horizontalAdvance(word));
        }
    }
    return font;
}

// Up to two lines, the last one ending in an ellipsis when it does not fit.
// A word longer than the cell even in the smallest font breaks inside itself
// rather than spilling over both edges.
QStringList twoLines(const QString& text, const QFont& font, qreal width) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qsizetype consumed = 0;
    // The first pass takes what fits on one line. The second asks for a line only to learn whether
    // text is left, then elides the whole rest in one go. "Add another caller" with room for two
    // words uses up 12 characters, the space included, and the second line starts at "caller".
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        if (i == 1) {
            const QFontMetricsF fm(font);
            lines << fm.elidedText(text.mid(consumed), Qt::ElideRight, width);
            consumed = text.size();
            break;
        }
        // The line's length counts the space it broke at: trimmed here so the drawn line centres
        // properly, but kept in consumed so the next line does not start with it.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    return lines;
}

} // namespace

// ---- InCallControlButton ----

InCallControlButton::InCallControlButton(InCallControlParams params, QWidget* parent)
    : InteractiveSurface(parent), params_(std::move(params)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    apply();
}

void InCallControlButton::setParams(InCallControlParams params) {
    params_ = std::move(params);
    apply();
}

// Hands the stored params to the base class. Layout and painting are both asked for again, because
// the size hint depends on the diameter and the label, and paintEvent() reads params_ directly.
void InCallControlButton::apply() {
    setOnTap(params_.onTap);
    SurfaceSemantics s;
    s.role = QAccessible::Button;
    s.toggled = params_.toggled;
    s.expanded = params_.expanded;
    s.hint = params_.spokenValue;
    setSemantics(s);
    // Falls back to the label only when no semantic label is set; one that is set but empty still
    // wins.
    setAccessibleName(params_.semanticLabel.value_or(params_.label));
    setShapeRadius(params_.diameter / 2.0);
    updateGeometry();
    update();
}

// Keeps room for two label lines even when the label needs one, so controls side by side get equal
// heights and a changing label does not move the layout. A diameter of 64 asks for 88 by 64 + 8 +
// two lines. The font is measured before fittingWords() shrinks it, so the drawn lines need no
// more height than this.
QSize InCallControlButton::sizeHint() const {
    const int d = params_.diameter;
    if (!params_.labelShown) {
        return {d, d};
    }
    const QFontMetrics fm(scaledFont(textThemeOf(this).labelSmall, textScaleOf(this)));
    return {std::max(d, 88), d + kLabelGap + 2 * fm.lineSpacing()};
}

// Centred across the width but held to the top edge, which leaves the space below for the label: a
// diameter of 64 in a cell 104 wide starts at x 20, y 0.
QRectF InCallControlButton::circle() const {
    const qreal d = params_.diameter;
    return {(width() - d) / 2.0, 0, d, d};
}

// The order of the checks is the rule: a control without an action looks disabled whatever else is
// set, then a filled action's own background counts, and only then the active state. iconColor()
// must check in the same order, or a glyph could get the colour meant for another fill.
QColor InCallControlButton::fillColor() const {
    const AppColors& c = AppColors::of(this);
    if (!params_.onTap) {
        return c.surfaceSunken;
    }
    if (params_.background) {
        return params_.background(c);
    }
    if (params_.isActive) {
        return params_.activeColor ? params_.activeColor(c) : c.textPrimary;
    }
    return c.surfaceSunken;
}

QColor InCallControlButton::iconColor() const {
    const AppColors& c = AppColors::of(this);
    if (!params_.onTap) {
        return c.textTertiary;
    }
    // The choice hangs on background, not foreground: a foreground set without a background has no
    // effect.
    if (params_.background) {
        return params_.foreground ? params_.foreground(c) : c.onSolid;
    }
    if (params_.isActive) {
        // By default the active state is an inversion, the page's background colour on a circle of
        // the primary text colour.
        return params_.activeIconColor ? params_.activeIconColor(c) : c.background;
    }
    return c.textPrimary;
}

// True in just the cases where fillColor() falls back to the sunken surface, which needs an
// outline to stand out. A change to the order there has to be followed here.
bool InCallControlButton::hasBorder() const {
    return !params_.onTap || (!params_.background && !params_.isActive);
}

// Draws everything itself and does not call the base class, so the hover and press tint and the
// focus ring have to be painted here. The order matters: the tint lies over the fill but under the
// border and the glyph.
void InCallControlButton::paintEvent(QPaintEvent*) {
    const AppColors& c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = circle();
    QPainterPath shape;
    shape.addEllipse(box);
    p.fillPath(shape, fillColor());
    if (isTappable()) {
        p.fillPath(shape, stateFill(c, isHovered(), isPressed()));
    }
    if (hasBorder()) {
        p.setPen(QPen(c.border, DesignTokens::kHairline));
        p.setBrush(Qt::NoBrush);
        // The half pixel inwards keeps the stroke inside the widget; the circle touches the top
        // edge, where the outer half of the line would be cut off.
        p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    p.setFont(iconFont(kIconSize));
    p.setPen(iconColor());
    p.drawText(box, Qt::AlignCenter, icon_glyphs::glyph(params_.icon));
    if (isFocusVisible()) {
        // Round the whole control where it shows its label: the circle
        // alone leaves the ring on the box's top side only.
        QPainterPath whole;
        whole.addRoundedRect(QRectF(rect()), DesignTokens::kInkRadius, DesignTokens::kInkRadius);
        const bool labelled = params_.labelShown && !params_.label.isEmpty();
        paintFocusRing(&p, labelled ? whole : shape, c, highContrast());
    }
    // Leaves only after the focus ring is drawn, so a control without a label still shows one.
    if (!params_.labelShown || params_.label.isEmpty()) {
        return;
    }
    // A little room at both sides, so no label runs into the next cell's.
    const qreal side = DesignTokens::kSpace4;
    const QFont font = fittingWords(scaledFont(textThemeOf(this).labelSmall, textScaleOf(this)),
                                    params_.label, width() - 2 * side);
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(params_.onTap ? c.textSecondary : c.textTertiary);
    // QRectF's bottom is top plus height, without the one-pixel difference of QRect: a diameter of
    // 64 puts the first label line at 64 + 8 = 72.
    qreal y = box.bottom() + kLabelGap;
    for (const QString& line : twoLines(params_.label, font, width() - 2 * side)) {
        p.drawText(QRectF(side, y, width() - 2 * side, fm.lineSpacing()), Qt::AlignHCenter | Qt::AlignTop,
                   line);
        y += fm.lineSpacing();
    }
}

// ---- InCallCloseButton ----

InCallCloseButton::InCallCloseButton(int glyphSize, std::function<void()> onClose, QWidget* parent)
    : InteractiveSurface(parent), glyphSize_(glyphSize) {
    setOnTap(std::move(onClose));
    // Half of the fixed 48, so the surface's shape is a full circle.
    setShapeRadius(24);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(48, 48);
    setAccessibleName(localizationsOrEnglish(this).commonClose());
}

// A button made without a parent, as both cards make theirs, is given one when a layout takes it
// in. The name is looked up again then, as the constructor had no tree to find the language in.
void InCallCloseButton::changeEvent(QEvent* event) {
    InteractiveSurface::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::LanguageChange) {
        setAccessibleName(localizationsOrEnglish(this).commonClose());
    }
}

// The base class paints first, so the glyph lies on top of what it draws.
void InCallCloseButton::paintEvent(QPaintEvent* event) {
    InteractiveSurface::paintEvent(event);
    QPainter p(this);
    p.setFont(iconFont(glyphSize_));
    p.setPen(AppColors::of(this).textSecondary);
    p.drawText(rect(), Qt::AlignCenter, icon_glyphs::glyph(icon_glyphs::close));
}

// ---- InCallCard ----

InCallCard::InCallCard(QWidget* parent) : QWidget(parent) {
    // The margins set aside a band of 12 pixels on each side for the shadow, since a widget cannot
    // paint outside its own rectangle. A widget of 424 by 124 holds a card of 400 by 100.
    setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
}

QRect InCallCard::cardRect() const {
    return contentsRect();
}

void InCallCard::paintEvent(QPaintEvent*) {
    const AppColors& c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(cardRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = DesignTokens::kCardRadius;
    // The theme's shadow, its blur drawn as rings of falling strength.
    for (const AppShadow& shadow : c.cardShadow) {
        const int steps = 6;
        // The blur's share of the shadow stops at the margin: a blur radius of 30 would reach 15
        // but is held to 12.
        const qreal reach = std::min<qreal>(shadow.blurRadius / 2, kShadowMargin);
        // Each ring is a full rounded shape, painted from the largest to the smallest, so the
        // tones add up towards the card. With a reach of 12 and no spread they grow by 12, 10, 8,
        // 6, 4 and 2: the outer edge gets one sixth of the shadow's alpha, and the card's edge
        // nearly all of it.
        for (int i = steps; i >= 1; --i) {
            const qreal grow = reach * i / steps + shadow.spread;
            QColor tone = shadow.color;
            tone.setAlphaF(static_cast<float>(shadow.color.alphaF() / steps));
            QPainterPath ring;
            // The radius grows with the ring, which keeps the corners concentric with the card's.
            ring.addRoundedRect(card.translated(shadow.offset / 2).adjusted(-grow, -grow, grow, grow),
                                radius + grow, radius + grow);
            p.fillPath(ring, tone);
        }
    }
    // Painted last, so the surface covers the inner part of the filled rings.
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    p.fillPath(shape, c.surface);
    p.setPen(QPen(c.border, DesignTokens::kHairline));
    p.drawPath(shape);
}

// ---- InCallComputerAudioStatus ----

InCallComputerAudioStatus::InCallComputerAudioStatus(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(DesignTokens::kSpace4);
    // This stretch and the equal one at the end keep the glyph and text centred as a pair.
    row->addStretch(1);
    auto* glyph =
        new KitGlyph(icon_glyphs::monitor, DesignTokens::kIconSmall, roleColor(&AppColors::textSecondary));
    row->addWidget(glyph);
    // Starts empty; the text comes with showEvent() or changeEvent(). The light theme is used for
    // its type style only, while the colour is passed as a role and not as that theme's value.
    label_ = new ElidedLabel(QString(), AppTheme::lightTheme().text.bodySmall, &AppColors::textSecondary);
    row->addWidget(label_);
    row->addStretch(1);
    setAccessibleRole(this, QAccessible::StaticText);
}

void InCallComputerAudioStatus::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::LanguageChange) {
        label_->setText(localizationsOrEnglish(this).phoneActiveCallComputerAudioOn());
        setAccessibleName(label_->text());
    }
}

// Sets the text again because a parent given to the constructor brings no ParentChange to this
// class. The name has to be in place before the alert goes out.
void InCallComputerAudioStatus::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    label_->setText(localizationsOrEnglish(this).phoneActiveCallComputerAudioOn());
    setAccessibleName(label_->text());
    announceAlert(this);
}

// ---- InCallNoticeCard ----

InCallNoticeCard::InCallNoticeCard(InCallNotice notice, std::function<void()> onClose,
                                   std::function<void()> onSettings, QWidget* parent)
    : InCallCard(parent), notice_(std::move(notice)), onSettings_(std::move(onSettings)) {
    setObjectName(QStringLiteral("inCall.notice"));
    setAccessibleRole(this, QAccessible::Notification);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kShadowMargin + DesignTokens::kSpace16, kShadowMargin + DesignTokens::kSpace12,
                            kShadowMargin + DesignTokens::kSpace4, kShadowMargin + DesignTokens::kSpace12);
    row->setSpacing(DesignTokens::kSpace12);
    icon_ = new KitGlyph(icon_glyphs::alert, DesignTokens::kIconMedium, roleColor(&AppColors::warning));
    row->addWidget(icon_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    const AppTextTheme& text = AppTheme::lightTheme().text;
    title_ = new ElidedLabel(QString(), text.titleSmall, &AppColors::textPrimary);
    title_->setMaxLines(0);
    column->addWidget(title_);
    body_ = new ElidedLabel(QString(), text.bodySmall, &AppColors::textSecondary);
    body_->setMaxLines(0);
    body_->setContentsMargins(0, DesignTokens::kSpace4, 0, 0);
    column->addWidget(body_);
    settings_ =
        new TextAction(text.labelLarge, &AppColors::accent, DesignTokens::kSpace8, QAccessible::Button);
    settings_->setObjectName(QStringLiteral("inCall.notice.settings"));
    // The button is a child of the card, so the captured pointer does not outlive it.
    settings_->setOnTap([this] {
        if (onSettings_) {
            onSettings_();
        }
    });
    column->addWidget(settings_, 0, Qt::AlignTrailing);
    settingsGap_ = new QWidget;
    settingsGap_->setFixedHeight(DesignTokens::kSpace8);
    column->addWidget(settingsGap_);
    row->addLayout(column, 1);
    // The close callback moves into the button and stays for the card's life; setNotice() changes
    // only the notice.
    close_ = new InCallCloseButton(DesignTokens::kIconMedium, std::move(onClose));
    close_->setObjectName(QStringLiteral("inCall.notice.close"));
    row->addWidget(close_, 0, Qt::AlignTop);
    // Comes last, as it writes to the children made above.
    apply();
}

// The comparison needs the old notice, so it comes before the move. Setting an equal notice again
// stays silent, and a hidden card is left for showEvent() to announce.
void InCallNoticeCard::setNotice(InCallNotice notice) {
    const bool changed = notice != notice_;
    notice_ = std::move(notice);
    apply();
    if (changed && isVisible()) {
        announceAlert(this);
    }
}

void InCallNoticeCard::apply() {
    const bool error = notice_.tone == InCallNoticeTone::error;
    icon_->setGlyph(error ? icon_glyphs::alertCircle : icon_glyphs::alert);
    icon_->setColor(roleColor(error ? &AppColors::error : &AppColors::warning));
    title_->setText(notice_.title);
    body_->setText(notice_.body.value_or(QString()));
    body_->setVisible(notice_.body.has_value());
    // The button needs both a link and a callback. Just one of the button and settingsGap_ is
    // visible, so the column keeps its space at the bottom without the button.
    const bool settings = notice_.settingsLink && onSettings_;
    settings_->setVisible(settings);
    settings_->setText(localizationsOrEnglish(this).commonOpenSettings());
    settingsGap_->setVisible(!settings);
    // Title and body are joined into one name: "Call failed" and "Check the network" are read as
    // "Call failed. Check the network".
    setAccessibleName(notice_.body ? notice_.title + QStringLiteral(". ") + *notice_.body : notice_.title);
}

void InCallNoticeCard::changeEvent(QEvent* event) {
    InCallCard::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::LanguageChange) {
        apply();
    }
}

void InCallNoticeCard::showEvent(QShowEvent* event) {
    InCallCard::showEvent(event);
    // A live region: read out the moment it appears.
    announceAlert(this);
}

// The caller owns the pointer and passes the same one each time; QPointer turns null by itself
// once the card is deleted.
bool showInCallNotice(QPointer<InCallNoticeCard>& card, const std::optional<InCallNotice>& notice,
                      QWidget* parent, std::function<void()> onClose, std::function<void()> onSettings) {
    if (!notice) {
        if (card) {
            card->hide();
            // Deleted later, not at once, so that this may run from the card's own close button.
            card->deleteLater();
        }
        return false;
    }
    if (!card) {
        // The callbacks are taken only here. While a card exists, those of later calls are
        // ignored, so the first ones must stay valid as long as it lives.
        card = new InCallNoticeCard(*notice, std::move(onClose), std::move(onSettings), parent);
    } else {
        card->setNotice(*notice);
    }
    // Showing a new card triggers its announcement; on a card already visible this does nothing,
    // and setNotice() has announced any change.
    card->show();
    return true;
}

} // namespace velquin
