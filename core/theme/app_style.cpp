/*
 * Paints the application's widgets in one theme, as a proxy style over Fusion that takes over the
 * elements it knows and hands the rest to the base. install() sets it on the application, then
 * applies the fonts and starts the focus followers; after that Qt calls polish() for a widget
 * before it shows, and the draw and measure methods as it paints and lays out. The painting
 * methods keep no state: they choose light or dark roles from the option's palette and a button's
 * look from dynamic properties. Measuring and painting depend on each other, since the draw
 * methods fill the boxes that pixelMetric() and subControlRect() report, so change the two sides
 * together.
 */
#include "core/theme/app_style.h"

#include "core/theme/app_theme.h"
#include "core/theme/button_rules.h"
#include "core/theme/design_tokens.h"
#include "core/theme/focus_hold.h"
#include "core/theme/menu_rules.h"
#include "core/theme/text_direction.h"
#include "core/theme/text_scale_follower.h"
#include "core/widgets/keyboard_into_view.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>

namespace velquin {

namespace {

// Shared by a push button's fill, outline and focus ring, so the three follow one shape.
constexpr qreal kButtonRadius = 12;
// Corners of combo boxes, spin boxes, tab fills and the tab widget's frame.
constexpr qreal kFieldRadius = 8;
// Floor for both sides of push and tool buttons, applied in sizeFromContents().
constexpr int kMinTarget = 48;
// pixelMetric() reports this size to the layout and drawCheckIndicator() uses it as its upper
// limit, so the room kept and the mark drawn agree.
constexpr int kIndicatorSize = 18;

// A wrapped right-to-left text set against the right edge, as QLabel asks
// for a plain one: no other flag the painter would act on (QLabel always
// asks for tabs to be expanded, which matters only where there is one).
bool wrapsRightToLeftAgainstTheRight(int flags, const QString& text) {
    // One of these flags is enough to send the text to the base style: drawWrappedRightToLeft()
    // honours none of them. It would, for instance, paint a mnemonic's ampersand as a letter and
    // break between words where breaking anywhere was asked for.
    const int others = Qt::TextShowMnemonic | Qt::TextHideMnemonic | Qt::TextJustificationForced |
                       Qt::TextIncludeTrailingSpaces | Qt::TextWrapAnywhere | Qt::TextSingleLine |
                       Qt::AlignJustify;
    return (flags & Qt::TextWordWrap) && (flags & Qt::TextForceRightToLeft) && (flags & Qt::AlignRight) &&
           !(flags & others) && !text.isEmpty() && !text.contains(QLatin1Char('\t'));
}

// The painter breaks such a text where QLabel measured it, but keeps each
// line's breaking space inside the right edge on every line but the last.
// The same lines laid out in the text's own direction all end at the edge.
void drawWrappedRightToLeft(QPainter* painter, const QRect& rect, int flags, const QString& text) {
    // Works on a copy, because the line breaks are replaced and the caller's text must stay as it
    // is.
    QString laid = text;
    // QTextLayout lays out a single paragraph and does not start a new line at a newline
    // character; the line separator makes it do so.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, painter->font());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    // Qt::AlignAbsolute makes "right" the physical right edge, whatever the direction of the text.
    // The caller has already tested for Qt::AlignRight.
    option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(painter->font()).leading();
    qreal height = 0;
    qreal widest = 0;
    layout.beginLayout();
    // createLine() returns an invalid line once the text is used up, which ends the loop; an empty
    // text never gets here. The calls must stay between beginLayout() and endLayout().
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set first: it decides where the line breaks, and the height and
        // natural width read below depend on that.
        line.setLineWidth(rect.width());
        height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
        // Can exceed the box although the text wraps: word wrap does not split a single word that
        // is wider than the line.
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    // Stays 0 for text set against the top. In a box 100 high, a text 66 high starts at 34 when
    // set to the bottom and at 17 when centred. A text taller than its box gives a negative value
    // and spills over the top edge, which is why the clip below matters.
    qreal y = 0;
    if (flags & Qt::AlignBottom) {
        y = rect.height() - height;
    } else if (flags & Qt::AlignVCenter) {
        y = (rect.height() - height) / 2;
    }
    // As the painter does, a text larger than its box is cut at the box.
    const bool clip = !(flags & Qt::TextDontClip) && (height > rect.height() || widest > rect.width());
    // The clip must not outlive this call, so it is set between save and restore.
    painter->save();
    if (clip) {
        // Intersecting keeps a clip the caller may have set already; replacing it would let the
        // text paint outside the region being updated.
        painter->setClipRect(rect, Qt::IntersectClip);
    }
    layout.draw(painter, QPointF(rect.x(), rect.y() + y));
    painter->restore();
}

// A translucent role laid over an opaque one, as it shows on screen.
QColor over(const QColor& top, const QColor& below) {
    // Mixes channel by channel by the upper colour's alpha: a channel of 1.0 at alpha 0.25 over
    // 0.2 gives 0.25 + 0.15 = 0.4. The result is opaque, and the alpha of the lower colour is not
    // looked at, so pass an opaque one.
    const qreal a = top.alphaF();
    auto ch = [a](qreal t, qreal b) { return t * a + b * (1 - a); };
    QColor out;
    out.setRgbF(static_cast<float>(ch(top.redF(), below.redF())),
                static_cast<float>(ch(top.greenF(), below.greenF())),
                static_cast<float>(ch(top.blueF(), below.blueF())));
    return out;
}

bool isEnabled(const QStyleOption* o) {
    return o->state & QStyle::State_Enabled;
}

// The callers here pass 0, which leaves the size alone and just turns the integer rect into the
// QRectF the rounded helpers take.
QRectF inset(const QRect& r, qreal by) {
    return QRectF(r).adjusted(by, by, -by, -by);
}

// Saves and restores the painter, so callers can stack fills and strokes without losing their own
// pen, brush or render hints. A radius of 0 gives square corners.
void fillRounded(QPainter* p, const QRectF& r, qreal radius, const QBrush& brush) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(brush);
    p->drawRoundedRect(r, radius, radius);
    p->restore();
}

// Keeps the whole stroke inside the rect. A pen straddles its path, so the path is moved in by
// half the width: a 2 wide stroke runs 1 inside the edge and covers the outermost 2. A thicker
// focus outline therefore grows inwards and is not cut off at the widget's edge.
void strokeRounded(QPainter* p, const QRectF& r, qreal radius, const QColor& color, qreal width = 1) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(color, width));
    p->setBrush(Qt::NoBrush);
    const qreal half = width / 2;
    p->drawRoundedRect(r.adjusted(half, half, -half, -half), radius, radius);
    p->restore();
}

// The rounded shape serves paintFocusRing() both as the path to stroke and as the clip.
void drawFocusRing(QPainter* p, const QRectF& r, qreal radius, const AppColors& c) {
    QPainterPath shape;
    shape.addRoundedRect(r, radius, radius);
    AppStyle::paintFocusRing(p, shape, c);
}

// Needs both flags. State_HasFocus alone is also set after a click, when the ring should stay
// away; State_KeyboardFocusChange says that the focus moved by keyboard.
bool showsKeyboardFocus(const QStyleOption* o) {
    return (o->state & QStyle::State_HasFocus) && (o->state & QStyle::State_KeyboardFocusChange);
}

enum class ButtonVariant { filled, outlined, text, destructive };

// Reads the "variant" property afresh at each call, so a changed value shows at the next repaint.
// An explicit value wins over isFlat(): a flat button set to "filled" is filled. A null widget, an
// unset property or an unknown value gives the filled look as well, unless the unset one belongs
// to a flat button.
ButtonVariant variantOf(const QWidget* w) {
    const QString v = w ? w->property("variant").toString() : QString();
    if (v == QLatin1String("outlined")) {
        return ButtonVariant::outlined;
    }
    if (v == QLatin1String("text")) {
        return ButtonVariant::text;
    }
    if (v == QLatin1String("destructive")) {
        return ButtonVariant::destructive;
    }
    // A flat button asks for no fill: it is the text variant.
    if (const auto* push = qobject_cast<const QPushButton*>(w); v.isEmpty() && push && push->isFlat()) {
        return ButtonVariant::text;
    }
    return ButtonVariant::filled;
}

// A plain scroll area (not an item view or a text view) carries no frame
// and no fill of its own: its content sits on whatever is below it.
bool isPlainScrollArea(const QWidget* w) {
    // Passing null is fine: the cast then gives null and the answer is false.
    return qobject_cast<const QScrollArea*>(w) != nullptr;
}

} // namespace

void AppStyle::paintFocusRing(QPainter* painter, const QPainterPath& shape, const AppColors& colors,
                              qreal width) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Both strokes below are cut at the shape, so the ring does not need room outside the control.
    painter->setClipPath(shape, Qt::IntersectClip);
    painter->setBrush(Qt::NoBrush);
    // A pen centred on the edge and clipped to the shape leaves half its width inside.
    painter->strokePath(shape, QPen(colors.background, width * 4));
    // Painted second, over the outer half of the first stroke. With a width of 2, the first pen is
    // 8 wide and covers 4 inside the edge, this one is 4 wide and covers the outer 2. What shows
    // is a text-coloured band of 2 with a background-coloured band of 2 inside it. In the other
    // order the wider stroke would hide this one.
    painter->strokePath(shape, QPen(colors.textPrimary, width * 2));
    painter->restore();
}

// QProxyStyle takes ownership of the style it is given. Elements not handled in this class look as
// Fusion draws them.
AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

// Needs a QApplication and does nothing without one. A second call returns early too, so the
// followers are not started twice. QApplication takes ownership of the style it is given.
void AppStyle::install() {
    if (!qApp || qobject_cast<AppStyle*>(QApplication::style())) {
        return;
    }
    QApplication::setStyle(new AppStyle);
    applyApplicationFonts();
    followFocusHolds();
    followKeyboardFocusIntoView();
}

void AppStyle::applyApplicationFonts() {
    if (!qApp) {
        return;
    }
    const AppTextTheme& text = AppTheme::lightTheme().text; // one scale for both brightnesses
    // The general font must come first: setting a font without a class name overrides fonts set
    // earlier for single classes, so the lines below would be lost if this one followed them.
    QApplication::setFont(text.bodyMedium.font());
    QApplication::setFont(text.labelLarge.font(), "QPushButton");
    QApplication::setFont(text.bodyLarge.font(), "QLineEdit");
    QApplication::setFont(text.bodyLarge.font(), "QTextEdit");
    QApplication::setFont(text.bodyLarge.font(), "QPlainTextEdit");
    // The class name of the label in which Qt shows tool tips.
    QApplication::setFont(text.bodySmall.font(), "QTipLabel");
}

const AppColors& AppStyle::rolesFor(const QPalette& palette) {
    // The palette decides, not an application-wide switch, so a dark section inside a light page
    // gets dark roles. A window colour of lightness 0.1 gives dark, exactly 0.5 gives light. The
    // Active group is read whatever the widget's state, so disabling a control or leaving its
    // window does not change the theme.
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5 ? AppColors::dark()
                                                                                : AppColors::light();
}

namespace {

// A pop-up (a combo box's open list, a menu) over the page it opens from:
// the raised surface, opaque, with primary ink and an opaque highlight,
// whatever the control below made of its own palette (a field's transparent
// box would otherwise show through the list).
QPalette popupPalette(QPalette p, const AppColors& c) {
    const QColor surface = c.surfaceRaised;
    // The three groups get the same colours, so an open list looks alike whether or not its window
    // is the active one.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, surface);
        p.setColor(g, QPalette::Base, surface);
        p.setColor(g, QPalette::Button, surface);
        // Hover and tint roles may be translucent; mixing them with the surface here keeps the
        // pop-up's palette opaque.
        p.setColor(g, QPalette::AlternateBase, over(c.hoverFill, surface));
        p.setColor(g, QPalette::WindowText, c.textPrimary);
        p.setColor(g, QPalette::Text, c.textPrimary);
        p.setColor(g, QPalette::ButtonText, c.textPrimary);
        p.setColor(g, QPalette::Highlight, over(c.tintSoft, surface));
        p.setColor(g, QPalette::HighlightedText, c.textPrimary);
    }
    // Has to follow the loop above, which gives the disabled group primary ink as well.
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText}) {
        p.setColor(QPalette::Disabled, role, c.textDisabled);
    }
    return p;
}

// True for a window of its own that has a parent and is either a menu or the container of a combo
// box's list, recognised by its combo box parent. A menu made without a parent does not count. The
// widget must not be null.
bool isPopup(const QWidget* widget) {
    return widget->isWindow() && widget->parentWidget() &&
           (qobject_cast<const QMenu*>(widget) || qobject_cast<const QComboBox*>(widget->parentWidget()));
}

} // namespace

void AppStyle::polish(QWidget* widget) {
    // The base style prepares the widget first, so the settings below have the last word.
    QProxyStyle::polish(widget);
    // Qt can polish the same widget more than once. The dynamic property marks a pop-up that is
    // already set up, so the theme follower is not registered a second time.
    if (isPopup(widget) && !widget->property("velquinPopupSurface").toBool()) {
        // The theme of the page it opens from, again whenever that changes.
        widget->setProperty("velquinPopupSurface", true);
        widget->setAutoFillBackground(true);
        followThemeScope(widget, [widget] {
            // Starts from the theme's palette rather than the widget's current one, so that
            // colours set for the previous theme are not carried over.
            widget->setPalette(popupPalette(AppTheme::of(widget)->palette, AppColors::of(widget)));
        });
    }
    // With WA_Hover Qt repaints the widget when the pointer enters or leaves. Without it
    // State_MouseOver could change with no repaint, and the hover fills in the draw methods would
    // appear late or stay behind.
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
        qobject_cast<QTabBar*>(widget) || qobject_cast<QScrollBar*>(widget) ||
        qobject_cast<QAbstractSpinBox*>(widget)) {
        widget->setAttribute(Qt::WA_Hover);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        followButtonRules(button);
    }
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        followMenuRules(menu);
    }
    if (auto* area = qobject_cast<QScrollArea*>(widget)) {
        // Lets the page below show through. The missing frame is the other half of this: see
        // isPlainScrollArea() in the draw methods and in pixelMetric().
        area->viewport()->setAutoFillBackground(false);
        // A scroll area is no Tab stop of its own: a reader would hear an
        // empty container. It follows the focus through its content.
        if (area->focusPolicy() & Qt::TabFocus)
            area->setFocusPolicy(Qt::NoFocus);
    }
    // Text of the standard controls grows with the window's text scale.
    followWindowTextScale(widget);
}

// Draws an open chevron, not a filled triangle, centred in the box and half as high as it is wide.
// In a box 20 wide the width is capped at 8 and the height is 4, so a down arrow runs from (-4,
// -2) through (0, 2) to (4, -2) around the centre.
void AppStyle::drawArrow(QPainter* p, const QRectF& box, bool down, const QColor& color) const {
    const qreal w = std::min<qreal>(8, box.width() - 2);
    const qreal h = w / 2;
    const QPointF c = box.center();
    QPainterPath path;
    if (down) {
        path.moveTo(c.x() - w / 2, c.y() - h / 2);
        path.lineTo(c.x(), c.y() + h / 2);
        path.lineTo(c.x() + w / 2, c.y() - h / 2);
    } else {
        path.moveTo(c.x() - w / 2, c.y() + h / 2);
        path.lineTo(c.x(), c.y() - h / 2);
        path.lineTo(c.x() + w / 2, c.y() + h / 2);
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
    p->restore();
}

// Draws the mark for check boxes, checkable items, menu checks and radio buttons. The partial
// state counts for the square form alone; a radio button looks at State_On and nothing else.
void AppStyle::drawCheckIndicator(const QStyleOption* o, QPainter* p, bool radio) const {
    const AppColors& c = rolesFor(o->palette);
    const bool enabled = isEnabled(o);
    const bool on = o->state & State_On;
    const bool partial = o->state & State_NoChange;
    // The mark stays square and shrinks with a small rect: 24 by 16 gives a side of 16, centred,
    // and a larger rect is still limited to 18.
    const int side = std::min({o->rect.width(), o->rect.height(), kIndicatorSize});
    QRectF box(0, 0, side, side);
    box.moveCenter(QRectF(o->rect).center());
    const QColor accent = enabled ? c.tint : c.textDisabled;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (radio) {
        p->setPen(QPen(on ? accent : (enabled ? c.textTertiary : c.textDisabled), 1.5));
        p->setBrush(Qt::NoBrush);
        // 0.75 is half the pen's width, which keeps the whole ring inside the box.
        p->drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
        if (on) {
            p->setPen(Qt::NoPen);
            p->setBrush(accent);
            // The dot takes the middle 46 percent: with a side of 18 it is inset by 4.86 and is
            // 8.28 across.
            p->drawEllipse(box.adjusted(side * 0.27, side * 0.27, -side * 0.27, -side * 0.27));
        }
    } else if (on || partial) {
        p->setPen(Qt::NoPen);
        p->setBrush(accent);
        p->drawRoundedRect(box, 4, 4);
        p->setPen(QPen(c.onTint, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Tested before the tick, so an option that carries both State_On and State_NoChange shows
        // the dash.
        if (partial) {
            p->drawLine(QPointF(box.left() + side * 0.25, box.center().y()),
                        QPointF(box.right() - side * 0.25, box.center().y()));
        } else {
            QPainterPath tick;
            // The corners are fractions of the side, so the tick scales with the box. With a side
            // of 18 it runs from (4.32, 9.36) through (7.56, 12.6) to (13.68, 5.76).
            tick.moveTo(box.left() + side * 0.24, box.top() + side * 0.52);
            tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.70);
            tick.lineTo(box.left() + side * 0.76, box.top() + side * 0.32);
            p->drawPath(tick);
        }
    } else {
        p->setPen(QPen(enabled ? c.textTertiary : c.textDisabled, 1.5));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
    p->restore();
}

// Paints the button without its label and serves both PE_PanelButtonCommand and
// CE_PushButtonBevel. The label's colour is chosen in drawControl() by the same variantOf(), so a
// new variant needs a case in both places.
void AppStyle::drawPushButton(const QStyleOption* o, QPainter* p, const QWidget* w) const {
    const AppColors& c = rolesFor(o->palette);
    const QRectF r = inset(o->rect, 0);
    const bool enabled = isEnabled(o);
    const bool hover = o->state & State_MouseOver;
    // A checked button counts as pressed and keeps the selected fill for as long as it is checked.
    const bool down = o->state & (State_Sunken | State_On);
    switch (variantOf(w)) {
    case ButtonVariant::filled:
    case ButtonVariant::destructive: {
        // When disabled, the filled and the destructive button share one sunken fill, so the
        // warning colour goes away with the action.
        const QColor fill = !enabled                                ? c.surfaceSunken
                            : variantOf(w) == ButtonVariant::filled ? c.tint
                                                                    : c.destructive;
        fillRounded(p, r, kButtonRadius, fill);
        // A second layer over the fill just painted, not a replacement for it. Pressed wins over
        // hovered, and a disabled button shows neither.
        if (enabled && (hover || down)) {
            fillRounded(p, r, kButtonRadius, down ? c.selectedFill : c.hoverFill);
        }
        break;
    }
    case ButtonVariant::outlined:
        if (enabled && (hover || down)) {
            fillRounded(p, r, kButtonRadius, down ? c.selectedFill : c.hoverFill);
        }
        // Stroked after the state fill, which would otherwise lie over the border.
        strokeRounded(p, r, kButtonRadius, enabled ? c.borderStrong : c.border);
        break;
    case ButtonVariant::text:
        if (enabled && (hover || down)) {
            fillRounded(p, r, kButtonRadius, down ? c.selectedFill : c.hoverFill);
        }
        break;
    }
    // Comes last, so that no fill covers the ring.
    if (showsKeyboardFocus(o)) {
        drawFocusRing(p, r, kButtonRadius, c);
    }
}

void AppStyle::drawIconAndText(const QStyleOptionButton& button, const QColor& color, QPainter* p,
                               const QWidget* w) const {
    // Glyph then label as one centred group, laid out from the leading edge:
    // the glyph stands on the right in right-to-left text.
    const QRect box = subElementRect(SE_PushButtonContents, &button, w);
    const QSize icon = button.iconSize;
    const int gap = DesignTokens::kSpace8;
    // What is left for the text beside the icon. With contents 100 wide, an icon of 18 and a gap
    // of 8 it is 74. A text 40 wide then makes a group of 66, which starts 17 from the left. The 0
    // stops a box narrower than its icon from giving a negative width.
    const int room = std::max(0, box.width() - icon.width() - gap);
    const QString shown = button.fontMetrics.elidedText(button.text, Qt::ElideRight, room);
    const int textWidth = std::min(room, button.fontMetrics.horizontalAdvance(shown));
    const int groupWidth = icon.width() + gap + textWidth;
    const int start = box.left() + std::max(0, (box.width() - groupWidth) / 2);
    QRect iconRect(start, box.top() + (box.height() - icon.height()) / 2, icon.width(), icon.height());
    QRect textRect(start + icon.width() + gap, box.top(), textWidth, box.height());
    if (button.direction == Qt::RightToLeft) {
        // Mirrors a rect about the middle of the box by turning its distance from the left edge
        // into one from the right. In a box from 0 to 99, an icon 18 wide at 17 moves to 65 to 82,
        // and a text 40 wide at 43 moves to 17 to 56. The gap of 8 between them is kept.
        iconRect.moveRight(box.left() + box.right() - iconRect.left());
        textRect.moveRight(box.left() + box.right() - textRect.left());
    }
    const QIcon::Mode mode = (button.state & State_Enabled) ? QIcon::Normal : QIcon::Disabled;
    // The icon is painted in its Off state even on a checked button; the fill behind it shows the
    // checked state.
    button.icon.paint(p, iconRect, Qt::AlignCenter, mode, QIcon::Off);
    p->save();
    p->setPen(color);
    p->setFont(w ? w->font() : p->font());
    // The text's direction is taken from the full label, not from the shortened one, so cutting
    // off its end cannot turn it round.
    drawTextIn(p, textRect, Qt::AlignCenter | Qt::TextSingleLine, shown, button.direction,
               textDirectionIn(button.text, button.direction));
    p->restore();
}

void AppStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                            bool enabled, const QString& text, QPalette::ColorRole textRole) const {
    // First of three routes: wrapped right-to-left text is laid out here, text with a forced
    // direction goes to the base as it came, and the rest gets its direction from its letters.
    // Disabled text skips this first route.
    if (enabled && wrapsRightToLeftAgainstTheRight(flags, text)) {
        // This branch changes nothing but the pen, so it puts that back by hand. Without a text
        // role the current pen is used as it stands.
        const QPen kept = painter->pen();
        if (textRole != QPalette::NoRole) {
            painter->setPen(QPen(palette.brush(textRole), kept.widthF()));
        }
        drawWrappedRightToLeft(painter, rect, flags, text);
        painter->setPen(kept);
        return;
    }
    // A label that chose its direction (QLabel does, from its text) keeps it.
    if (flags & (Qt::TextForceLeftToRight | Qt::TextForceRightToLeft)) {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
        return;
    }
    // A painter of a widget starts in the application's direction: that is
    // the layout's, the text's own is found from its letters.
    const Qt::LayoutDirection layout = painter->layoutDirection();
    // The layout's direction was read before this switch, because afterwards the painter holds the
    // text's own. Both are needed: textFlagsIn() is given the layout's direction, while the
    // painter uses that of the letters.
    painter->save();
    painter->setLayoutDirection(textDirectionIn(text, layout));
    QProxyStyle::drawItemText(painter, rect, textFlagsIn(flags, layout), palette, enabled, text, textRole);
    painter->restore();
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* o, QPainter* p,
                             const QWidget* w) const {
    const AppColors& c = rolesFor(o->palette);
    switch (element) {
    case PE_PanelButtonCommand:
        drawPushButton(o, p, w);
        return;
    // Left empty: drawPushButton() already draws the whole button, and a default button gets no
    // extra frame.
    case PE_FrameDefaultButton:
    case PE_FrameButtonBevel:
        return;
    case PE_FrameFocusRect:
        // Item views show the current row by its fill; controls draw their own ring.
        if (qobject_cast<const QAbstractItemView*>(w)) {
            return;
        }
        drawFocusRing(p, QRectF(o->rect), 4, c);
        return;
    case PE_PanelItemViewItem:
    case PE_PanelItemViewRow: {
        // Opaque fills, so a row and its items painted over one another
        // (tree views) show one selection, not two stacked ones.
        auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(o);
        const QColor base = o->palette.color(QPalette::Base);
        const bool selected = o->state & State_Selected;
        // Hover belongs to the item, not to the row element, and a disabled view shows none.
        const bool hover = (o->state & State_MouseOver) && isEnabled(o) && element == PE_PanelItemViewItem;
        // The order sets the priority: selection, then the item's own background brush, then
        // hover, then the alternating stripe. An item with its own brush thus shows no hover. The
        // stripe is painted for the row element alone; an item with none of these paints nothing
        // and leaves the stripe visible.
        if (selected) {
            p->fillRect(o->rect, over(c.tintSoft, base));
        } else if (item && item->backgroundBrush.style() != Qt::NoBrush) {
            p->fillRect(o->rect, item->backgroundBrush);
        } else if (hover) {
            p->fillRect(o->rect, over(c.hoverFill, base));
        } else if (element == PE_PanelItemViewRow && item &&
                   (item->features & QStyleOptionViewItem::Alternate)) {
            p->fillRect(o->rect, o->palette.color(QPalette::AlternateBase));
        }
        return;
    }
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck:
    case PE_IndicatorMenuCheckMark:
        drawCheckIndicator(o, p, false);
        return;
    case PE_IndicatorRadioButton:
        drawCheckIndicator(o, p, true);
        return;
    case PE_PanelLineEdit:
        // Text inputs carry no fill or border of their own (fields that show
        // one draw it); inside a spin or combo box the box draws the frame.
        return;
    case PE_FrameLineEdit:
        return;
    case PE_PanelMenu:
    case PE_FrameMenu:
        p->fillRect(o->rect, c.surfaceRaised);
        p->save();
        // An open menu that holds the keyboard says so along its edge.
        p->setPen(qobject_cast<const QMenu*>(w) && w->hasFocus() ? c.textPrimary
                                                                 : over(c.border, c.surfaceRaised));
        // The half-pixel offset puts the 1 wide pen on pixel centres, so the line fills one whole
        // row or column along the edge instead of straddling two.
        p->drawRect(QRectF(o->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        p->restore();
        return;
    case PE_PanelTipLabel:
        p->fillRect(o->rect, c.surfaceRaised);
        p->save();
        // The border role may be translucent, so it is mixed with the surface into one opaque
        // colour.
        p->setPen(over(c.borderStrong, c.surfaceRaised));
        p->drawRect(QRectF(o->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        p->restore();
        return;
    case PE_Frame:
    case PE_FrameWindow:
        if (isPlainScrollArea(w)) {
            return;
        }
        // Radius 0 keeps these frames square, unlike the tab widget's frame below.
        strokeRounded(p, QRectF(o->rect), 0, c.border);
        return;
    case PE_FrameTabWidget:
        strokeRounded(p, QRectF(o->rect), kFieldRadius, c.border);
        return;
    case PE_FrameTabBarBase: {
        auto* base = qstyleoption_cast<const QStyleOptionTabBarBase*>(o);
        // The line goes along the bottom of whichever reaches lower, the tab bar or the base
        // itself. An option of another type falls back to its own rect.
        const QRect r = base ? base->tabBarRect.united(o->rect) : o->rect;
        p->fillRect(QRect(o->rect.left(), r.bottom(), o->rect.width(), 1), c.border);
        return;
    }
    case PE_IndicatorArrowDown:
    case PE_IndicatorArrowUp:
    case PE_IndicatorSpinDown:
    case PE_IndicatorSpinUp:
    case PE_IndicatorSpinMinus:
    case PE_IndicatorSpinPlus: {
        // Plus and minus are drawn as the same chevrons as up and down; whatever is not listed
        // here points up.
        const bool down = element == PE_IndicatorArrowDown || element == PE_IndicatorSpinDown ||
                          element == PE_IndicatorSpinMinus;
        drawArrow(p, QRectF(o->rect), down, isEnabled(o) ? c.textSecondary : c.textDisabled);
        return;
    }
    case PE_IndicatorArrowLeft:
    case PE_IndicatorArrowRight: {
        // A chevron pointing to the side, mirrored by the caller's direction.
        const bool right = element == PE_IndicatorArrowRight;
        const QRectF box(o->rect);
        // Half the chevron's height, at most 4. In a box 16 wide, a right arrow runs from (-2, -4)
        // through (2, 0) to (-2, 4) around the centre; a left arrow swaps the signs of the
        // horizontal offsets.
        const qreal s = std::min<qreal>(4, box.width() / 2);
        const QPointF m = box.center();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(isEnabled(o) ? c.textSecondary : c.textDisabled, 1.6, Qt::SolidLine, Qt::RoundCap,
                       Qt::RoundJoin));
        const qreal dx = right ? s / 2 : -s / 2;
        p->drawPolyline(QPolygonF{QPointF(m.x() - dx, m.y() - s), QPointF(m.x() + dx, m.y()),
                                  QPointF(m.x() - dx, m.y() + s)});
        p->restore();
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, o, p, w);
        return;
    }
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* o, QPainter* p,
                           const QWidget* w) const {
    // In the switch below, a case that returns has drawn its element in full, and one that breaks
    // reaches the base style's call at the end. Options whose qstyleoption_cast fails take that
    // second way.
    const AppColors& c = rolesFor(o->palette);
    switch (element) {
    case CE_PushButtonBevel:
        drawPushButton(o, p, w);
        return;
    case CE_PushButtonLabel: {
        auto* button = qstyleoption_cast<const QStyleOptionButton*>(o);
        if (!button) {
            break;
        }
        // The option is const and belongs to the caller, so colours and state are changed on a
        // copy. The other label cases do the same.
        QStyleOptionButton label = *button;
        QColor text;
        switch (variantOf(w)) {
        case ButtonVariant::filled:
            text = c.onTint;
            break;
        case ButtonVariant::destructive:
            text = c.onSolid;
            break;
        case ButtonVariant::outlined:
            text = c.textPrimary;
            break;
        case ButtonVariant::text:
            // A destructive text action ("tone" "error") reads in the error
            // colour; one on the solid tint ("ground" "tint", a sent bubble's
            // link) in the tint's own text colour.
            if (w && w->property("ground").toString() == QLatin1String("tint")) {
                text = c.onTint;
            } else if (w && w->property("tone").toString() == QLatin1String("error")) {
                text = c.errorForeground;
            } else {
                text = c.accentText();
            }
            break;
        }
        // Overrides the variant's colour and so must come after the switch.
        if (!isEnabled(o)) {
            text = c.textDisabled;
        }
        // Written to the three groups, so the text has this colour whichever group the base style
        // reads.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            label.palette.setColor(g, QPalette::ButtonText, text);
        }
        // The label does not shift when pressed.
        label.state &= ~(State_Sunken | State_On);
        // A label with both parts is laid out here. With text alone or an icon alone, the base
        // style draws it in the colours just set.
        if (!label.icon.isNull() && !label.text.isEmpty()) {
            drawIconAndText(label, text, p, w);
            return;
        }
        QProxyStyle::drawControl(element, &label, p, w);
        return;
    }
    case CE_ShapedFrame: {
        auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(o);
        // Lines are tested first and drawn one pixel thick through the middle of the rect,
        // whatever line width the frame asks for.
        if (frame && (frame->frameShape == QFrame::HLine || frame->frameShape == QFrame::VLine)) {
            const QRect r = frame->rect;
            const QRect line = frame->frameShape == QFrame::HLine
                                   ? QRect(r.left(), r.center().y(), r.width(), 1)
                                   : QRect(r.center().x(), r.top(), 1, r.height());
            p->fillRect(line, c.border);
            return;
        }
        if (frame && frame->frameShape == QFrame::NoFrame) {
            return;
        }
        if (isPlainScrollArea(w)) {
            return;
        }
        if (frame && frame->frameShape != QFrame::NoFrame) {
            // Boxes, panels and styled frames share one flat border; raised and sunken shadows
            // make no difference.
            strokeRounded(p, QRectF(o->rect), 0, c.border);
            return;
        }
        break;
    }
    case CE_TabBarTabShape: {
        auto* tab = qstyleoption_cast<const QStyleOptionTab*>(o);
        if (!tab) {
            break;
        }
        const bool selected = tab->state & State_Selected;
        const QRectF r = QRectF(tab->rect).adjusted(2, 4, -2, -4);
        if (selected) {
            fillRounded(p, r, kFieldRadius, c.tintSoft);
            const bool south = tab->shape == QTabBar::RoundedSouth || tab->shape == QTabBar::TriangularSouth;
            // Tabs below the page have the bar along their top edge, the others along their bottom
            // edge. QRect::bottom() is the last row inside the rect, so a tab from row 0 and 40
            // high has its bottom at 39, and the bar starts at 38 to cover the last two rows.
            const QRectF bar = south ? QRectF(r.left() + 8, tab->rect.top(), r.width() - 16, 2)
                                     : QRectF(r.left() + 8, tab->rect.bottom() - 1, r.width() - 16, 2);
            p->fillRect(bar, c.tint);
        } else if ((tab->state & State_MouseOver) && isEnabled(o)) {
            fillRounded(p, r, kFieldRadius, c.hoverFill);
        }
        return;
    }
    case CE_TabBarTabLabel: {
        auto* tab = qstyleoption_cast<const QStyleOptionTab*>(o);
        if (!tab) {
            break;
        }
        QStyleOptionTab label = *tab;
        const QColor text = !isEnabled(o)                   ? c.textDisabled
                            : (tab->state & State_Selected) ? c.textPrimary
                                                            : c.textTertiary;
        // WindowText and ButtonText are both set, so the label has this colour whichever of the
        // two the base style reads.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            label.palette.setColor(g, QPalette::WindowText, text);
            label.palette.setColor(g, QPalette::ButtonText, text);
        }
        QProxyStyle::drawControl(element, &label, p, w);
        return;
    }
    case CE_MenuItem: {
        auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(o);
        if (!item) {
            break;
        }
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            p->fillRect(QRect(o->rect.left() + 8, o->rect.center().y(), o->rect.width() - 16, 1), c.border);
            return;
        }
        p->fillRect(o->rect, c.surfaceRaised);
        QStyleOptionMenuItem plain = *item;
        // The hover fill is painted here and the selected flag is then cleared on the copy;
        // otherwise the base style would lay its own highlight over it.
        if ((item->state & State_Selected) && isEnabled(o)) {
            p->fillRect(o->rect, c.hoverFill);
            plain.state &= ~State_Selected;
        }
        // The Disabled group is left out on purpose: disabled entries keep the muted ink their
        // palette brings, which popupPalette() sets for menus opened from a page.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            plain.palette.setColor(g, QPalette::Text, c.textPrimary);
            plain.palette.setColor(g, QPalette::WindowText, c.textPrimary);
            plain.palette.setColor(g, QPalette::ButtonText, c.textPrimary);
        }
        QProxyStyle::drawControl(element, &plain, p, w);
        return;
    }
    case CE_MenuEmptyArea:
    case CE_MenuBarEmptyArea:
        p->fillRect(o->rect, c.surfaceRaised);
        return;
    case CE_ProgressBarGroove:
        fillRounded(p, QRectF(o->rect), 2, c.surfaceSunken);
        return;
    case CE_ProgressBarContents: {
        auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(o);
        if (!bar) {
            break;
        }
        // Counted in 64 bits, because the span of two ints may not fit in one: from -2000000000 to
        // 2000000000 it is 4000000000.
        const qint64 span = qint64(bar->maximum) - bar->minimum;
        if (span <= 0) {
            return; // busy bars are the kit's own animation
        }
        // A value outside the range is held at an empty or a full bar. In a range of 0 to 200, a
        // progress of 50 gives 0.25, which is 75 of a bar 300 wide.
        const qreal fraction = std::clamp(qreal(qint64(bar->progress) - bar->minimum) / span, 0.0, 1.0);
        QRectF r(o->rect);
        const qreal width = r.width() * fraction;
        if (bar->direction == Qt::RightToLeft) {
            // Moves the left edge and leaves the right one in place, so the bar grows from the
            // right in right-to-left layouts.
            r.setLeft(r.right() - width);
        } else {
            r.setWidth(width);
        }
        fillRounded(p, r, 2, c.tint);
        return;
    }
    // Draws nothing: bars carry no percentage text.
    case CE_ProgressBarLabel:
        return;
    case CE_ComboBoxLabel: {
        QStyleOptionComboBox label;
        if (auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(o)) {
            label = *combo;
        } else {
            break;
        }
        const QColor text = isEnabled(o) ? c.textPrimary : c.textDisabled;
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            label.palette.setColor(g, QPalette::ButtonText, text);
            label.palette.setColor(g, QPalette::Text, text);
        }
        // One line, shortened with an ellipsis when the box is narrower.
        const QRect field = subControlRect(CC_ComboBox, &label, SC_ComboBoxEditField, w);
        label.currentText =
            label.fontMetrics.elidedText(label.currentText, Qt::ElideRight, std::max(0, field.width() - 2));
        QProxyStyle::drawControl(element, &label, p, w);
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawControl(element, o, p, w);
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* o, QPainter* p,
                                  const QWidget* w) const {
    const AppColors& c = rolesFor(o->palette);
    const bool enabled = isEnabled(o);
    switch (control) {
    case CC_ComboBox: {
        auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(o);
        if (!combo) {
            break;
        }
        const QRectF r = inset(o->rect, 0);
        // A box without a frame draws just its arrow.
        if (combo->frame) {
            fillRounded(p, r, kFieldRadius, c.surface);
            if (enabled && (o->state & State_MouseOver)) {
                fillRounded(p, r, kFieldRadius, c.hoverFill);
            }
            // Here focus shows after a click as well as from the keyboard, unlike the ring on
            // buttons. The 2 wide outline lies inside the same rect, so nothing moves when it
            // appears.
            const bool focus = o->state & State_HasFocus;
            strokeRounded(p, r, kFieldRadius, focus ? c.tint : (enabled ? c.borderStrong : c.border),
                          focus ? 2 : 1);
        }
        if (o->subControls & SC_ComboBoxArrow) {
            const QRect arrow = subControlRect(control, o, SC_ComboBoxArrow, w);
            drawArrow(p, QRectF(arrow), true, enabled ? c.textSecondary : c.textDisabled);
        }
        return;
    }
    case CC_SpinBox: {
        auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(o);
        if (!spin) {
            break;
        }
        const QRectF r = inset(o->rect, 0);
        if (spin->frame) {
            fillRounded(p, r, kFieldRadius, c.surface);
            const bool focus = o->state & State_HasFocus;
            strokeRounded(p, r, kFieldRadius, focus ? c.tint : (enabled ? c.borderStrong : c.border),
                          focus ? 2 : 1);
        }
        if (spin->buttonSymbols != QAbstractSpinBox::NoButtons) {
            const QRect up = subControlRect(control, o, SC_SpinBoxUp, w);
            const QRect down = subControlRect(control, o, SC_SpinBoxDown, w);
            // At the end of its range a spin box reports no further step in that direction. That
            // arrow is then muted and gets no hover fill, while the other one stays live.
            const bool upOn = enabled && (spin->stepEnabled & QAbstractSpinBox::StepUpEnabled);
            const bool downOn = enabled && (spin->stepEnabled & QAbstractSpinBox::StepDownEnabled);
            if (spin->activeSubControls == SC_SpinBoxUp && (o->state & State_MouseOver) && upOn) {
                p->fillRect(up, c.hoverFill);
            }
            if (spin->activeSubControls == SC_SpinBoxDown && (o->state & State_MouseOver) && downOn) {
                p->fillRect(down, c.hoverFill);
            }
            drawArrow(p, QRectF(up), false, upOn ? c.textSecondary : c.textDisabled);
            drawArrow(p, QRectF(down), true, downOn ? c.textSecondary : c.textDisabled);
        }
        return;
    }
    case CC_ScrollBar: {
        auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(o);
        if (!bar) {
            break;
        }
        // No track and no step buttons: a rounded thumb, stronger under the pointer.
        const QRect slider = subControlRect(control, o, SC_ScrollBarSlider, w);
        const bool horizontal = bar->orientation == Qt::Horizontal;
        // Trims 3 from both long sides: the 12 wide bar from pixelMetric() shows a thumb 6 thick,
        // and half of that makes its ends round. The length is not trimmed, so it matches the area
        // that subControlRect() reports.
        QRectF thumb = QRectF(slider).adjusted(horizontal ? 0 : 3, horizontal ? 3 : 0, horizontal ? 0 : -3,
                                               horizontal ? -3 : 0);
        const bool active = (o->state & State_MouseOver) || (bar->activeSubControls & SC_ScrollBarSlider);
        QColor fill = active ? c.textSecondary : c.textTertiary;
        // Multiplies the role's own alpha instead of replacing it: an opaque colour ends at 0.6
        // under the pointer and 0.4 otherwise.
        fill.setAlphaF(fill.alphaF() * (active ? 0.6f : 0.4f));
        // With nothing to scroll the thumb would fill the whole length, so none is drawn.
        if (enabled && bar->maximum > bar->minimum) {
            const qreal radius = (horizontal ? thumb.height() : thumb.width()) / 2;
            fillRounded(p, thumb, radius, fill);
        }
        return;
    }
    case CC_ToolButton: {
        auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(o);
        // A button with a separate menu part needs more than one circle and is left to the base
        // style.
        if (!tool || (tool->features & QStyleOptionToolButton::MenuButtonPopup)) {
            break;
        }
        // Icon buttons are circular; hover and press fill the circle.
        const qreal side = std::min(o->rect.width(), o->rect.height());
        QRectF circle(0, 0, side, side);
        circle.moveCenter(QRectF(o->rect).center());
        const bool down = o->state & (State_Sunken | State_On);
        if (enabled && (down || (o->state & State_MouseOver))) {
            fillRounded(p, circle, side / 2, down ? c.selectedFill : c.hoverFill);
        }
        if (showsKeyboardFocus(o)) {
            drawFocusRing(p, circle, side / 2, c);
        }
        QStyleOptionToolButton label = *tool;
        // From here on the icon or text is drawn from a copy without the pressed flags, since the
        // circle already shows that state. The Disabled colours are left as the palette gives
        // them.
        label.rect = subControlRect(control, o, SC_ToolButton, w);
        label.state &= ~(State_Sunken | State_On);
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            label.palette.setColor(g, QPalette::ButtonText, c.textPrimary);
        }
        // drawControl() has no case for this element and passes it to the base style with the
        // colours set above.
        drawControl(CE_ToolButtonLabel, &label, p, w);
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawComplexControl(control, o, p, w);
}

QSize AppStyle::sizeFromContents(ContentsType type, const QStyleOption* o, const QSize& size,
                                 const QWidget* w) const {
    switch (type) {
    case CT_PushButton: {
        // Label plus 16 on each side, never below the 48 by 48 target.
        const QSize base = QProxyStyle::sizeFromContents(type, o, size, w);
        // The width comes from the contents and the height from the base style. Contents 60 wide
        // give 92; contents 10 wide give 42, which is raised to 48.
        return QSize(std::max(kMinTarget, size.width() + 32), std::max(kMinTarget, base.height()));
    }
    case CT_ToolButton:
        return QProxyStyle::sizeFromContents(type, o, size, w).expandedTo(QSize(kMinTarget, kMinTarget));
    case CT_ComboBox:
    case CT_SpinBox:
        // Sets a least height of 40; the 0 leaves the width to the base style.
        return QProxyStyle::sizeFromContents(type, o, size, w).expandedTo(QSize(0, 40));
    case CT_TabBarTab:
        return QProxyStyle::sizeFromContents(type, o, size, w) + QSize(16, 12);
    case CT_MenuItem: {
        QSize s = QProxyStyle::sizeFromContents(type, o, size, w);
        auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(o);
        // Separators keep their small height; the floor of 36 is for entries that can be chosen.
        if (item && item->menuItemType != QStyleOptionMenuItem::Separator) {
            s.setHeight(std::max(s.height(), 36));
        }
        return s;
    }
    default:
        return QProxyStyle::sizeFromContents(type, o, size, w);
    }
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption* o, const QWidget* w) const {
    switch (metric) {
    case PM_ScrollBarExtent:
        // drawComplexControl() trims 3 from both sides of this, so a smaller value thins the thumb
        // quickly.
        return 12;
    case PM_ScrollBarSliderMin:
        // Read back by subControlRect() as the thumb's least length, so that it can still be
        // grabbed in very long content.
        return 32;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return kIndicatorSize;
    case PM_ToolTipLabelFrameWidth:
        return 8;
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
        // The contents of a button stay in place when it is pressed.
        return 0;
    case PM_DefaultFrameWidth:
        if (isPlainScrollArea(w)) {
            // No frame is drawn around a plain scroll area, so no room is kept for one and the
            // content reaches its edges.
            return 0;
        }
        break;
    case PM_MenuPanelWidth:
        // Room for the one pixel outline drawn under PE_FrameMenu.
        return 1;
    case PM_MenuVMargin:
        return 6;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, o, w);
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* o, const QWidget* w,
                        QStyleHintReturn* returnData) const {
    switch (hint) {
    case SH_ItemView_ShowDecorationSelected:
        // The selection covers the whole row of an item view, not just the text.
        return 1;
    case SH_DialogButtonBox_ButtonsHaveIcons:
        return 0;
    case SH_ComboBox_Popup:
        // The list opens as a drop-down below the box rather than as a menu laid over it.
        return 0;
    case SH_ScrollBar_ContextMenu:
        return 0;
    case SH_UnderlineShortcut:
        return 0;
    case SH_Widget_Animation_Duration:
        // A duration of 0 turns the widget animations of the base style off.
        return 0;
    default:
        return QProxyStyle::styleHint(hint, o, w, returnData);
    }
}

QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* o, SubControl sub,
                               const QWidget* w) const {
    if (control == CC_ComboBox && sub == SC_ComboBoxEditField) {
        // A frameless box sits inside a field's outline: its text starts
        // where a text field's would, and ends at the arrow.
        auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(o);
        // Editable boxes hold a line edit and keep the base style's rect.
        if (combo && !combo->frame && !combo->editable) {
            // Calls this same method for the arrow, which goes straight to the base style, so it
            // does not recurse further. In a box from 0 to 199 with the arrow from 176, the field
            // ends at 175; in right-to-left layouts it starts one past the arrow's right edge.
            const QRect arrow = subControlRect(CC_ComboBox, o, SC_ComboBoxArrow, w);
            QRect field = o->rect;
            if (combo->direction == Qt::RightToLeft) {
                field.setLeft(arrow.right() + 1);
            } else {
                field.setRight(arrow.left() - 1);
            }
            return field;
        }
    }
    if (control == CC_ScrollBar) {
        // The whole length is the groove: no step buttons.
        auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(o);
        if (bar) {
            const QRect r = bar->rect;
            const bool horizontal = bar->orientation == Qt::Horizontal;
            const int length = horizontal ? r.width() : r.height();
            // In 64 bits for the same reason as the progress bar's span; the product with the page
            // step below is taken in 64 bits too.
            const qint64 range = qint64(bar->maximum) - bar->minimum;
            const int minLength = pixelMetric(PM_ScrollBarSliderMin, o, w);
            // The thumb covers the share of the content that is visible. With a groove of 200, a
            // range of 300 and a page step of 100 it is 100 * 200 / 400 = 50 long. With no range
            // it takes the whole length.
            int sliderLength = range > 0 ? static_cast<int>(qint64(bar->pageStep) * length /
                                                            std::max<qint64>(1, range + bar->pageStep))
                                         : length;
            // In very long content the share can come to a pixel or so and is raised to the least
            // length of 32. The inner min matters for a bar shorter than that: at a length of 20
            // both limits become 20, whereas std::clamp must not be given a lower limit above the
            // upper one.
            sliderLength = std::clamp(sliderLength, std::min(minLength, length), length);
            // The thumb travels over what it leaves free. In the example above that is 150, so
            // position 150 of 0 to 300 starts it at 75. upsideDown reverses the direction.
            const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                      length - sliderLength, bar->upsideDown);
            switch (sub) {
            // Empty rects leave the step buttons no area to be drawn in or clicked.
            case SC_ScrollBarAddLine:
            case SC_ScrollBarSubLine:
                return QRect();
            case SC_ScrollBarGroove:
                return r;
            case SC_ScrollBarSlider:
                // visualRect() mirrors the horizontal rects in right-to-left layouts; vertical
                // bars need no mirroring.
                return horizontal ? visualRect(bar->direction, r,
                                               QRect(r.left() + start, r.top(), sliderLength, r.height()))
                                  : QRect(r.left(), r.top() + start, r.width(), sliderLength);
            // The page areas before and after the thumb fill the rest of the groove without gap or
            // overlap: 75 + 50 + 75 = 200 in the example above. A change to the thumb's start or
            // length must reach all three rects.
            case SC_ScrollBarSubPage:
                return horizontal ? visualRect(bar->direction, r, QRect(r.left(), r.top(), start, r.height()))
                                  : QRect(r.left(), r.top(), r.width(), start);
            case SC_ScrollBarAddPage:
                return horizontal ? visualRect(bar->direction, r,
                                               QRect(r.left() + start + sliderLength, r.top(),
                                                     length - start - sliderLength, r.height()))
                                  : QRect(r.left(), r.top() + start + sliderLength, r.width(),
                                          length - start - sliderLength);
            default:
                break;
            }
        }
    }
    return QProxyStyle::subControlRect(control, o, sub, w);
}

} // namespace velquin
