#include "tools/kit_preview/preview_checks.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/text_scale_follower.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"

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
// How far around the control the ring is looked for, and how deep each
// side's band reaches inside it.
constexpr int kRingMargin = 4;
constexpr int kRingBand = 10;

PreviewState stateOf(const QWidget* w) {
    const QVariant v = w->property(kStateProperty);
    return v.isValid() ? static_cast<PreviewState>(v.toInt()) : PreviewState::rest;
}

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
    QApplication::processEvents();
}

std::vector<RingMeasure> paintFocusedControls(QWidget* window, QImage& image) {
    std::vector<RingMeasure> out;
    window->activateWindow();
    QApplication::setActiveWindow(window);
    const qreal dpr = image.devicePixelRatio();
    for (QWidget* w : marked(window, PreviewState::focused)) {
        // A text field's ring is its box's outline, below the floating label.
        QRect frame(QPoint(0, 0), w->size());
        if (auto* field = qobject_cast<AppTextField*>(w)) {
            frame = field->decorator()->box().translated(field->decorator()->mapTo(w, QPoint(0, 0)));
        }
        const QRect area = QRect(w->mapTo(window, frame.topLeft()), frame.size())
                               .adjusted(-kRingMargin, -kRingMargin, kRingMargin, kRingMargin)
                               .intersected(window->rect());
        const QImage before = image.copy(QRect(area.topLeft() * dpr, area.size() * dpr));
        // As the Tab key gives it: the window shows keyboard focus from now on.
        window->setAttribute(Qt::WA_KeyboardFocusChange, true);
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage after = window->grab(area).toImage().convertToFormat(before.format());
        w->clearFocus();
        QApplication::processEvents();
        {
            QPainter p(&image);
            p.drawImage(QPointF(area.topLeft()), after);
        }
        // The strongest change on each side, the weakest side counting.
        const int band = static_cast<int>((kRingMargin + kRingBand) * dpr);
        const int width = std::min(before.width(), after.width());
        const int height = std::min(before.height(), after.height());
        double sides[4] = {1, 1, 1, 1};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool top = y < band, bottom = y >= height - band, left = x < band,
                           right = x >= width - band;
                if (!(top || bottom || left || right)) {
                    continue;
                }
                const QColor a = before.pixelColor(x, y);
                const QColor b = after.pixelColor(x, y);
                if (a == b) {
                    continue;
                }
                const double c = contrastRatio(a, b);
                if (top)
                    sides[0] = std::max(sides[0], c);
                if (bottom)
                    sides[1] = std::max(sides[1], c);
                if (left)
                    sides[2] = std::max(sides[2], c);
                if (right)
                    sides[3] = std::max(sides[3], c);
            }
        }
        RingMeasure measure;
        measure.control = nameOf(w);
        measure.contrast = *std::min_element(std::begin(sides), std::end(sides));
        std::copy(std::begin(sides), std::end(sides), measure.sides);
        measure.pending = w->property(kPendingProperty).toBool();
        out.push_back(measure);
    }
    window->setAttribute(Qt::WA_KeyboardFocusChange, false);
    return out;
}

namespace {

// Whether the widget's box lies inside each parent up to the window; a
// scroll area's viewport clips by design and ends the walk.
bool clippedByParent(const QWidget* w) {
    QRect box = w->rect();
    const QWidget* at = w;
    while (at->parentWidget() && !at->isWindow()) {
        box.translate(at->pos());
        const QWidget* parent = at->parentWidget();
        if (qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) &&
            static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent) {
            return false;
        }
        if (!parent->rect().contains(box)) {
            return true;
        }
        at = parent;
    }
    return false;
}

} // namespace

QStringList cutTexts(QWidget* window) {
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0) {
            continue;
        }
        QString text;
        bool cut = false;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            text = label->text();
            if (text.isEmpty() || Qt::mightBeRichText(text)) {
                continue;
            }
            const QRect box = label->contentsRect();
            const QFontMetrics fm(label->font());
            if (label->wordWrap()) {
                cut = label->height() < label->heightForWidth(label->width());
            } else {
                cut = box.width() < fm.horizontalAdvance(text) || box.height() < fm.height();
            }
        } else if (const auto* elided = qobject_cast<const ElidedLabel*>(w)) {
            // Shortening with an ellipsis is the label's way; a line cut in height is not.
            text = elided->text();
            if (text.isEmpty()) {
                continue;
            }
            const int needed = elided->hasHeightForWidth() ? elided->heightForWidth(elided->width())
                                                           : elided->sizeHint().height();
            // The last line's leading below its glyphs may go.
            const qreal scale = textScaleOf(elided);
            const int glyphs = QFontMetrics(scaledFont(elided->textStyle(), scale)).height();
            const int leading =
                std::max(0, static_cast<int>(elided->textStyle().lineHeight() * scale) - glyphs);
            cut = elided->height() < needed - leading;
            if (cut) {
                text += QStringLiteral(" (%1 of %2 pixels high)").arg(elided->height()).arg(needed);
            }
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            // The text it draws now (shortened with an ellipsis, if it does so)
            // in the room the style leaves it.
            text = button->text();
            if (text.isEmpty()) {
                continue;
            }
            const QFontMetrics fm(button->font());
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = text;
            option.icon = button->icon();
            option.iconSize = button->iconSize();
            const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            const QSize needed =
                button->style()->sizeFromContents(QStyle::CT_PushButton, &option,
                                                  QSize(fm.horizontalAdvance(text) + iconWidth,
                                                        std::max(fm.height(), button->iconSize().height())),
                                                  button);
            cut = button->width() < needed.width() || button->height() < fm.height();
        } else if (const auto* field = dynamic_cast<const AppInputDecorator*>(w)) {
            // A field's outline and its text inside it.
            text = field->decoration().label;
            cut = field->box().bottom() >= field->height();
        } else if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
            text = line->text().isEmpty() ? line->placeholderText() : line->text();
            if (text.isEmpty()) {
                continue;
            }
            cut = line->contentsRect().height() < QFontMetrics(line->font()).height();
        } else {
            continue;
        }
        if (cut) {
            out << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" '") + text +
                       QStringLiteral("' does not fit its box");
        } else if (clippedByParent(w)) {
            out << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" '") + text +
                       QStringLiteral("' reaches past its parent");
        }
    }
    return out;
}

QStringList unscaledTexts(QWidget* window, qreal textScale) {
    QStringList out;
    const AppTextTheme& type = AppTheme::lightTheme().text;
    qreal smallest = type.displayLarge.size;
    for (const AppTextStyle* s :
         {&type.bodySmall, &type.labelSmall, &type.labelMedium, &type.bodyMedium, &type.titleSmall}) {
        smallest = std::min(smallest, s->size);
    }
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
        const int px = QFontInfo(w->font()).pixelSize();
        if (px < floor) {
            out << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" '") + text +
                       QStringLiteral("' at %1 px").arg(px);
        }
    }
    return out;
}

} // namespace velquin::kit_preview
