/*
 * Puts marked controls of a rendered window into their states and reads back what a picture of it
 * can prove. The marks are dynamic properties: markState writes them on a control, and the later
 * passes find them by searching the window's children, so marking has to come first and the window
 * has to be shown. Hover and press are left in effect for a grab, while focus is given to one
 * control at a time and its look copied into an image grabbed before. Ring measuring and the
 * search for cut texts are handed to the testing helpers; text size is judged here against the
 * theme's smaller styles.
 */
#include "tools/kit_preview/preview_checks.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/text_scale_follower.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "tools/testing/screen_rules.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEnterEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>

#include <algorithm>

namespace velquin::kit_preview {

namespace {

constexpr const char* kStateProperty = "kitPreviewState";
constexpr const char* kPendingProperty = "kitPreviewRingPending";

// An unmarked widget has no such property. Without the isValid test its empty value would convert
// to 0 and pass for whichever state has that number.
PreviewState stateOf(const QWidget* w) {
    const QVariant v = w->property(kStateProperty);
    return v.isValid() ? static_cast<PreviewState>(v.toInt()) : PreviewState::rest;
}

// findChildren leaves out the window itself, so a mark on it has no effect. isVisible also needs
// every ancestor shown, which skips controls on hidden pages.
QList<QWidget*> marked(QWidget* window, PreviewState state) {
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (stateOf(w) == state && w->isVisible()) {
            out << w;
        }
    }
    return out;
}

QString nameOf(const QWidget* w) {
    QString text;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        text = b->text();
    }
    if (text.isEmpty()) {
        text = w->accessibleName();
    }
    return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" '") + text + u'\'';
}

} // namespace

// A second call replaces the state, but a pending mark once set stays: false leaves the property
// alone.
void markState(QWidget* control, PreviewState state, bool ringPending) {
    control->setProperty(kStateProperty, static_cast<int>(state));
    if (ringPending) {
        control->setProperty(kPendingProperty, true);
    }
}

void applyHoverAndPress(QWidget* window) {
    for (QWidget* w : marked(window, PreviewState::hovered)) {
        w->setAttribute(Qt::WA_UnderMouse, true);
        const QPointF at = QRectF(w->rect()).center();
        QEnterEvent enter(at, w->mapTo(window, at), w->mapToGlobal(at));
        QApplication::sendEvent(w, &enter);
        w->update();
    }
    for (QWidget* w : marked(window, PreviewState::pressed)) {
        w->setAttribute(Qt::WA_UnderMouse, true);
        // setDown gives a button its pressed look without emitting pressed or clicked, so no
        // action runs. Other controls get a real press with no release after it, which keeps them
        // held.
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            button->setDown(true);
            continue;
        }
        const QPointF at = QRectF(w->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        w->update();
    }
    // Lets the repaints queued by update() run before the caller goes on.
    QApplication::processEvents();
}

std::vector<RingMeasure> paintFocusedControls(QWidget* window, QImage& image) {
    std::vector<RingMeasure> out;
    // Keyboard focus is only given within the active window, so this precedes the measuring.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    for (QWidget* w : marked(window, PreviewState::focused)) {
        const testing::RingMeasure ring = testing::measureRing(window, w, image);
        // Focus is dropped before the next control is measured, so that one ring at a time is on
        // screen.
        w->clearFocus();
        QApplication::processEvents();
        {
            // The inner block ends the painter before the image is read again for the next
            // control.
            QPainter p(&image);
            p.drawImage(QPointF(ring.area.topLeft()), ring.focused);
        }
        RingMeasure measure;
        measure.control = nameOf(w);
        measure.contrast = ring.contrast;
        std::copy(std::begin(ring.sides), std::end(ring.sides), measure.sides);
        measure.pending = w->property(kPendingProperty).toBool();
        out.push_back(measure);
    }
    window->setAttribute(Qt::WA_KeyboardFocusChange, false);
    return out;
}

QStringList cutTexts(QWidget* window) {
    return testing::cutTexts(window);
}

QStringList unscaledTexts(QWidget* window, qreal textScale) {
    QStringList out;
    const AppTextTheme& type = AppTheme::lightTheme().text;
    qreal smallest = type.displayLarge.size;
    for (const AppTextStyle* s :
         {&type.bodySmall, &type.labelSmall, &type.labelMedium, &type.bodyMedium, &type.titleSmall}) {
        smallest = std::min(smallest, s->size);
    }
    // The factor and the cut to a whole number leave slack for rounding. Were the smallest style
    // 11 px, a scale of 1.5 would give 15.675 and so a floor of 15: a text at 15 px passes, one at
    // 14 is listed.
    const int floor = static_cast<int>(smallest * textScale * 0.95);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || !showsPlainText(w)) {
            continue;
        }
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            text = label->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            text = button->text();
        } else if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
            text = line->text();
        }
        if (text.trimmed().isEmpty()) {
            continue;
        }
        // QFontInfo reports the size of the font really used, in pixels, even where the font was
        // set in points and QFont::pixelSize() would give -1.
        const int px = QFontInfo(w->font()).pixelSize();
        if (px < floor) {
            out << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" '") + text +
                       QStringLiteral("' at %1 px").arg(px);
        }
    }
    return out;
}

} // namespace velquin::kit_preview
