/*
 * Paints the keypad's number line, the suggestion under it and its round buttons. The number line
 * shrinks its text to fit and hands paste requests to a callback, whether they come from a long
 * press, the context menu or assistive technology. The suggestion line watches the provider for
 * the typed digits and offers the first match; its size and its painting measure text with the
 * same font, so that a line given the width it asked for is not cut. The buttons draw their
 * circle, state tint, glyph and focus ring themselves.
 */
#include "features/phone/keypad_number_display.h"

#include "core/constants/icon_glyphs.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/scrolled_accessibility.h"
#include "l10n/localization_scope.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QTimer>

#include <cmath>

namespace velquin {

namespace {

// The number line reads its text and offers Paste as its one action.
class NumberLineAccessible final : public QAccessibleWidget {
public:
    explicit NumberLineAccessible(KeypadNumberLine* line)
        : QAccessibleWidget(line, QAccessible::StaticText) {}
    // The name is read from the widget at each query, so it follows setLine without a copy to keep
    // in step.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return static_cast<KeypadNumberLine*>(widget())->text();
        }
        return QAccessibleWidget::text(t);
    }
    // The action goes by its translated label, and doAction compares with the same label; both
    // have to use the same string.
    QStringList actionNames() const override { return {localizationsOrEnglish(widget()).commonPaste()}; }
    void doAction(const QString& name) override {
        if (name == localizationsOrEnglish(widget()).commonPaste()) {
            static_cast<KeypadNumberLine*>(widget())->paste();
        }
    }
};

// Qt reports the class name with its namespace, so the prefix is needed for a match. Null leaves
// other objects to the remaining factories.
QAccessibleInterface* numberLineFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("velquin::KeypadNumberLine") && object && object->isWidgetType()) {
        return new NumberLineAccessible(static_cast<KeypadNumberLine*>(object));
    }
    return nullptr;
}

} // namespace

KeypadNumberLine::KeypadNumberLine(QWidget* parent) : QWidget(parent), hold_(new QTimer(this)) {
    // A static local runs its initialiser once, so the factory is installed with the first line
    // and not again for later ones.
    static const bool installed = [] {
        installAccessibleFactory(numberLineFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("keypad.number"));
    hold_->setSingleShot(true);
    hold_->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    // The position is read when the timer fires and turned into global coordinates, as a popup
    // needs them.
    connect(hold_, &QTimer::timeout, this, [this] {
        if (onPaste_) {
            onPaste_(mapToGlobal(pressAt_));
        }
    });
}

// Asks for a repaint but no new layout, because painting fits the text to whatever width the line
// has.
void KeypadNumberLine::setLine(Kind kind, const QString& text) {
    kind_ = kind;
    text_ = text;
    update();
}

void KeypadNumberLine::setOnPaste(std::function<void(QPoint)> onPaste) {
    onPaste_ = std::move(onPaste);
}

// There is no pointer position here, so the callback gets a null point.
void KeypadNumberLine::paste() const {
    if (onPaste_) {
        onPaste_(QPoint());
    }
}

void KeypadNumberLine::mousePressEvent(QMouseEvent* event) {
    pressAt_ = event->position().toPoint();
    hold_->start();
    QWidget::mousePressEvent(event);
}

// A release before the interval ends cancels the long press, so a short click does not ask for
// paste.
void KeypadNumberLine::mouseReleaseEvent(QMouseEvent* event) {
    hold_->stop();
    QWidget::mouseReleaseEvent(event);
}

void KeypadNumberLine::contextMenuEvent(QContextMenuEvent* event) {
    if (onPaste_) {
        onPaste_(event->globalPos());
    }
    // Accepted even without a callback, which keeps the event from going on to the parent widget.
    event->accept();
}

void KeypadNumberLine::paintEvent(QPaintEvent*) {
    const AppColors& c = AppColors::of(this);
    QPainter p(this);
    const AppTextTheme& text = textThemeOf(this);
    const qreal scale = textScaleOf(this);
    // Digits of equal width keep a number steady while it is typed; names and the placeholder use
    // the headline style.
    QFont font = scaledFont(
        kind_ == Kind::number ? AppTextStyles::tabular(text.displaySmall) : text.headlineMedium, scale);
    if (kind_ == Kind::name) {
        font.setWeight(QFont::DemiBold);
    }
    // Scaled down to one line.
    const int available = width();
    const int advance = QFontMetrics(font).horizontalAdvance(text_);
    // Text 400 wide in a line of 300 takes a 36 pixel font down to 36 * 300 / 400 = 27. The size
    // stops at 10, below which longer text no longer shrinks.
    if (advance > available && advance > 0) {
        font.setPixelSize(std::max(10, font.pixelSize() * available / advance));
    }
    p.setFont(font);
    p.setPen(kind_ == Kind::placeholder ? c.textTertiary : c.textPrimary);
    if (kind_ == Kind::number) {
        // Numbers read left to right in every language.
        p.setLayoutDirection(Qt::LeftToRight);
    }
    p.drawText(rect(), Qt::AlignCenter, text_);
}

// The tap handler looks at shown_ when the tap comes, so it passes on the suggestion visible at
// that moment.
KeypadSuggestions::KeypadSuggestions(std::function<void(const KeypadSuggestion&)> onSelected, QWidget* parent)
    : InteractiveSurface(parent), onSelected_(std::move(onSelected)) {
    setObjectName(QStringLiteral("keypad.suggestion"));
    setShapeRadius(DesignTokens::kInkRadius);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setOnTap([this] {
        if (shown_ && onSelected_) {
            onSelected_(*shown_);
        }
    });
    setMinimumWidth(48);
}

// The same digits are skipped only while their watch is open. After a call without a container the
// watch is closed, so a later call with the same digits and a container still opens one.
void KeypadSuggestions::setQuery(ProviderContainer* container, const QString& digits) {
    if (digits == digits_ && watch_.isOpen()) {
        return;
    }
    digits_ = digits;
    // The old watch goes first, so results for the earlier digits cannot replace the new ones.
    watch_.close();
    if (!container) {
        show({});
        return;
    }
    watch_ = container->watch(keypadSuggestionsProvider(digits), this,
                              [this](const std::vector<KeypadSuggestion>& list) { show(list); });
}

// Only the first entry is offered. An empty list hides the line and drops the old suggestion, so a
// tap has nothing to pass on.
void KeypadSuggestions::show(const std::vector<KeypadSuggestion>& list) {
    if (list.empty()) {
        shown_.reset();
        text_.clear();
    } else {
        shown_ = list.front();
        const AppLocalizations t = localizationsOrEnglish(this);
        // The name and number are wrapped for direction so that digits keep their order inside a
        // right-to-left sentence.
        text_ = t.phoneRecentsTypeAndDuration(PhoneNumberService::ltrIsolateIfNumber(shown_->name),
                                              PhoneNumberService::formatForDisplayLtr(shown_->displayNumber));
    }
    setAccessibleName(text_);
    setVisible(shown_.has_value());
    updateGeometry();
    update();
}

// Shared by the size hints and the painting; a different font in either would break the promise
// that a line of the hinted width fits.
QFont KeypadSuggestions::lineFont() const {
    return scaledFont(textThemeOf(this).bodyMedium, textScaleOf(this));
}

QSize KeypadSuggestions::sizeHint() const {
    // The line's own unrounded width, isolates and all, as the paint measures
    // it: a rounded-down width had the paint cut a line that fits.
    const int line =
        int(std::ceil(QFontMetricsF(lineFont()).horizontalAdvance(text_))) + 2 * DesignTokens::kSpace12;
    // A text 100.2 wide asks for 101 plus both insets. The paint takes the same insets off again,
    // and 100.2 fits into 101.
    return {std::max(minimumSizeHint().width(), line), minimumSizeHint().height()};
}

QSize KeypadSuggestions::minimumSizeHint() const {
    return {48, QFontMetrics(lineFont()).height()};
}

void KeypadSuggestions::changeEvent(QEvent* event) {
    InteractiveSurface::changeEvent(event);
    // The line's width follows its font (theme, text scale, language).
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ParentChange || event->type() == QEvent::LanguageChange) {
        updateGeometry();
    }
}

void KeypadSuggestions::paintEvent(QPaintEvent* event) {
    InteractiveSurface::paintEvent(event);
    QPainter p(this);
    const QFont font = lineFont();
    p.setFont(font);
    p.setPen(AppColors::of(this).tint);
    const QRect box = rect().adjusted(DesignTokens::kSpace12, 0, -DesignTokens::kSpace12, 0);
    // Cut only a line that does not fit, by the measure the size asks with.
    const bool fits = QFontMetricsF(font).horizontalAdvance(text_) <= box.width();
    // Elided with the integer metrics only after the exact measure has said that the text is too
    // wide.
    const QString shown = fits ? text_ : QFontMetrics(font).elidedText(text_, Qt::ElideRight, box.width());
    drawTextIn(&p, box, Qt::AlignCenter, shown, layoutDirection(), textDirectionIn(text_, layoutDirection()));
}

KeypadRoundButton::KeypadRoundButton(Kind kind, QWidget* parent) : InteractiveSurface(parent), kind_(kind) {
    setObjectName(kind == Kind::call ? QStringLiteral("keypad.call") : QStringLiteral("keypad.delete"));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setDiameter(64);
    // Null stands for the first call: it sets the name and the tooltip without passing an event to
    // the base class. kind_ has to be set by then.
    changeEvent(nullptr);
}

// Radius and fixed size change together, so the surface's shape stays a circle: a diameter of 64
// gives a radius of 32.
void KeypadRoundButton::setDiameter(int diameter) {
    diameter_ = diameter;
    setShapeRadius(diameter / 2.0);
    setFixedSize(diameter, diameter);
}

void KeypadRoundButton::changeEvent(QEvent* event) {
    if (event) {
        InteractiveSurface::changeEvent(event);
    }
    // A new parent can bring another language scope, so the texts are fetched again then too.
    if (!event || event->type() == QEvent::ParentChange || event->type() == QEvent::LanguageChange) {
        const AppLocalizations t = localizationsOrEnglish(this);
        const QString name = kind_ == Kind::call ? t.commonCall() : t.commonDelete();
        setAccessibleName(name);
        setToolTip(name);
    }
}

void KeypadRoundButton::paintEvent(QPaintEvent*) {
    const AppColors& c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    // Half a pixel is left free on each side, so the smoothed edge stays inside the widget; at 64
    // the circle runs from 0.5 to 63.5.
    circle.addEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    QFont icons(icon_glyphs::ensureIconFontLoaded());
    if (kind_ == Kind::call) {
        p.setOpacity(isTappable() ? 1.0 : 0.38);
        p.fillPath(circle, c.affirmative);
        // A call button that cannot be tapped is dimmed and shows no hover or press tint.
        if (isTappable()) {
            p.fillPath(circle, stateFill(c, isHovered(), isPressed()));
        }
        icons.setPixelSize(32);
        p.setFont(icons);
        p.setPen(c.onSolid);
        p.drawText(rect(), Qt::AlignCenter, icon_glyphs::glyph(icon_glyphs::phone));
    } else {
        p.fillPath(circle, stateFill(c, isHovered(), isPressed()));
        icons.setPixelSize(24);
        p.setFont(icons);
        p.setPen(c.textSecondary);
        // The backspace glyph points left in every language.
        p.setLayoutDirection(Qt::LeftToRight);
        p.drawText(rect(), Qt::AlignCenter, icon_glyphs::glyph(icon_glyphs::backspace));
    }
    // Undoes the dimming of the call button, so the focus ring is drawn at full strength.
    p.setOpacity(1.0);
    if (isFocusVisible()) {
        paintFocusRing(&p, circle, c, highContrast());
    }
}

} // namespace velquin
