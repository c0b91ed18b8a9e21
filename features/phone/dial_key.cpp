/*
 * Draws a round dial pad key and turns mouse presses into characters. A press may start hold_; if
 * it fires before release, the timer types the long-press character and sets held_, and the tap
 * handler then swallows the tap that ends the same press. Otherwise the tap types character_. Both
 * routes report through onKey_, and do nothing while it is empty.
 */
#include "features/phone/dial_key.h"

#include "core/theme/app_theme.h"
#include "core/widgets/elided_label.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>

namespace velquin {

// Keypad order, three to a row, so '0' sits at index 10 and a digit is not its own index.
const DialKeyFace kDialKeys[12] = {
    {'1', ""},     {'2', "ABC"}, {'3', "DEF"},  {'4', "GHI"}, {'5', "JKL"}, {'6', "MNO"},
    {'7', "PQRS"}, {'8', "TUV"}, {'9', "WXYZ"}, {'*', ""},    {'0', "+"},   {'#', ""},
};

DialKey::DialKey(QChar character, QString letters, QWidget* parent)
    : InteractiveSurface(parent), character_(character), letters_(std::move(letters)) {
    setObjectName(QStringLiteral("dialKey.") + character);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    hold_.setSingleShot(true);
    hold_.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&hold_, &QTimer::timeout, this, [this] {
        held_ = true;
        longPress();
    });
    setOnTap([this] {
        if (held_) {
            held_ = false;
            return;
        }
        if (onKey_) {
            onKey_(character_);
        }
    });
    setDiameter(64);
    updateName();
}

// Half the diameter as a real number keeps odd sizes round: 64 gives a radius of 32, 65 gives
// 32.5.
void DialKey::setDiameter(int diameter) {
    diameter_ = diameter;
    setShapeRadius(diameter / 2.0);
    setFixedSize(diameter, diameter);
    update();
}

void DialKey::setLettersShown(bool shown) {
    lettersShown_ = shown;
    update();
}

void DialKey::setOnKey(std::function<void(QChar)> onKey) {
    onKey_ = std::move(onKey);
}

void DialKey::setLongPress(std::optional<QChar> character) {
    longPress_ = character;
}

// Called directly, this leaves held_ alone, so it does not swallow the next tap.
void DialKey::longPress() {
    if (onKey_) {
        onKey_(longPress_.value_or(character_));
    }
}

void DialKey::updateName() {
    setAccessibleName(letters_.isEmpty() ? QString(character_)
                                         : QString(character_) + QLatin1Char(' ') + letters_);
}

void DialKey::mousePressEvent(QMouseEvent* event) {
    held_ = false;
    // Without a long-press character the timer never starts, so a long hold still ends as an
    // ordinary tap.
    if (longPress_ && event->button() == Qt::LeftButton) {
        hold_.start();
    }
    InteractiveSurface::mousePressEvent(event);
}

void DialKey::mouseReleaseEvent(QMouseEvent* event) {
    // The timer stops first so it cannot fire after release; held_ is cleared last so a tap
    // delivered inside the base handler still sees it.
    hold_.stop();
    InteractiveSurface::mouseReleaseEvent(event);
    held_ = false;
}

void DialKey::paintEvent(QPaintEvent*) {
    const AppColors& c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.fillPath(circle, c.surfaceSunken);
    p.fillPath(circle, stateFill(c, isHovered(), isPressed()));
    const AppThemeData* theme = AppTheme::of(this);
    const AppTextTheme& text = theme ? theme->text : AppTheme::lightTheme().text;
    const qreal scale = textScaleOf(this);
    QFont big = scaledFont(text.headlineMedium, scale);
    QFont small = scaledFont(text.labelSmall, scale);
    const QFontMetricsF bigMetrics(big);
    const QFontMetricsF smallMetrics(small);
    const bool letters = lettersShown_ && !letters_.isEmpty();
    const qreal total = bigMetrics.height() + (letters ? smallMetrics.height() : 0);
    qreal y = (height() - total) / 2;
    p.setFont(big);
    p.setPen(c.textPrimary);
    p.drawText(QRectF(0, y, width(), bigMetrics.height()), Qt::AlignCenter, QString(character_));
    if (letters) {
        // The letters tuck 2 px up under the character. With heights 36 and 16 in a 64 px key, y
        // starts at 6 and the letters at 40.
        y += bigMetrics.height() - 2;
        p.setFont(small);
        p.setPen(c.textSecondary);
        p.drawText(QRectF(0, y, width(), smallMetrics.height()), Qt::AlignCenter, letters_);
    }
    if (isFocusVisible()) {
        paintFocusRing(&p, circle, c, highContrast());
    }
}

} // namespace velquin
