/*
 * Builds the values for a field's outline, then lays out and paints that outline around an editor
 * widget. A new decoration goes through setDecoration, which moves the end components in, updates
 * the labels under the box and then asks for layout and repaint; refit repeats only that last part
 * when sizes change. The height is the sum of boxTop, boxHeight and belowHeight, and relayout
 * places the children by the same measures, so the two must change together. Outline and field
 * label are painted, while supporting text and counter are child widgets.
 */
#include "core/widgets/app_input_decoration.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/media_watch.h"
#include "core/widgets/role_label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {
const AppTextTheme& typeScale() {
    return AppTheme::lightTheme().text; // one scale for both brightnesses
}
} // namespace

QFont AppInputDecorator::restingFont() const {
    return scaledFont(typeScale().bodyLarge, media_->media().textScale);
}

// Left and right padding are equal, so relayout can use them unchanged in both reading directions.
AppInputDecoration appInputDecoration(const QWidget*, const QString& label, AppInputDecorationArgs args) {
    AppInputDecoration d;
    d.label = label;
    d.hint = std::move(args.hint);
    d.helper = std::move(args.helper);
    d.error = std::move(args.error);
    d.counterText = std::move(args.counterText);
    d.prefix = args.prefix;
    d.suffix = args.suffix;
    d.contentPadding = QMargins(FieldTokens::kPaddingH, FieldTokens::kPaddingV, FieldTokens::kPaddingH,
                                FieldTokens::kPaddingV);
    d.radius = FieldTokens::kRadius;
    return d;
}

AppInputDecoration appInputDecorationForDialog(const QWidget* context, const QString& label) {
    return appInputDecoration(context, label);
}

// Climbs from the field's parent and stops at the first scroll area, so an outer area around that
// one is not moved. Without a scroll area nothing happens. field must not be null.
void scrollFieldIntoView(QWidget* field) {
    for (QWidget* w = field->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(field, FieldTokens::kScrollPadding, FieldTokens::kScrollPadding);
            return;
        }
    }
}

AppInputDecorator::AppInputDecorator(QWidget* editor, AppInputDecoration decoration, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The supporting text wraps, so the right height depends on the width the layout gives.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // By Qt's parent ownership the editor is now deleted together with the decorator.
    editor_->setParent(this);
    editor_->installEventFilter(this);
    setFocusProxy(editor_);
    // The label and the texts under the box follow the window's text scale.
    media_ = new MediaWatch(this, [this] { refit(); });
    // Must come after media_ is set: the layout it triggers reads the text scale through
    // floatingFont and restingFont.
    setDecoration(std::move(decoration));
}

// relayout is called directly because new content does not always change this widget's own size,
// and without a resize no resizeEvent would place the children again.
void AppInputDecorator::refit() {
    updateGeometry();
    relayout();
    update();
}

void AppInputDecorator::setDecoration(AppInputDecoration decoration) {
    // End components no longer given are hidden (they stay children); the given ones move in.
    for (QWidget* old : {decoration_.prefix.data(), decoration_.suffix.data()}) {
        // A component that only changes sides, say from prefix to suffix, is still in use and
        // stays visible. The check needs the old decoration, so it runs before decoration_ is
        // overwritten.
        if (old && old != decoration.prefix && old != decoration.suffix) {
            old->hide();
        }
    }
    decoration_ = std::move(decoration);
    for (QWidget* w : {decoration_.prefix.data(), decoration_.suffix.data()}) {
        if (w) {
            // Changing the parent hides a widget, so show has to follow.
            w->setParent(this);
            w->show();
            // Installing the same filter again does not double its events.
            w->installEventFilter(this);
        }
    }
    setAccessibleName(decoration_.label);
    // A field without a label (a search field) is named by its hint.
    editor_->setAccessibleName(decoration_.label.isEmpty() ? decoration_.hint.value_or(QString())
                                                           : decoration_.label);
    // The labels need their new text and visibility before any size is asked for, since
    // belowHeight measures them.
    rebuildTexts();
    updateGeometry();
    relayout();
    update();
}

// An error takes the helper's place; the two never show together. What counts is that the optional
// holds a value, not that the text has any length, so an error holding an empty string still
// replaces the helper. The labels are made on first need, then hidden and reused.
void AppInputDecorator::rebuildTexts() {
    const std::optional<QString>& under = decoration_.error ? decoration_.error : decoration_.helper;
    if (under) {
        if (!supporting_) {
            supporting_ = new RoleLabel(QString(), &AppTextTheme::bodySmall, &AppColors::textSecondary, this);
            supporting_->setObjectName(QStringLiteral("appFieldSupporting"));
            supporting_->setWordWrap(true);
            supporting_->installEventFilter(this);
        }
        supporting_->setText(*under);
        // The cast holds because supporting_ is only ever created as a RoleLabel above. The role
        // is set each time, as one label serves both errors and helpers.
        static_cast<RoleLabel*>(supporting_)
            ->setRole(decoration_.error ? &AppColors::errorForeground : &AppColors::textSecondary);
        editor_->setAccessibleDescription(*under);
        supporting_->show();
    } else if (supporting_) {
        supporting_->hide();
        editor_->setAccessibleDescription(QString());
    }
    if (decoration_.counterText) {
        if (!counter_) {
            counter_ = new RoleLabel(QString(), &AppTextTheme::bodySmall, &AppColors::textSecondary, this);
            counter_->setObjectName(QStringLiteral("appFieldCounter"));
            counter_->installEventFilter(this);
        }
        counter_->setText(*decoration_.counterText);
        counter_->show();
    } else if (counter_) {
        counter_->hide();
    }
}

// A repaint is enough: boxTop keeps room for the floating label at all times, so floating it moves
// no child.
void AppInputDecorator::setHasText(bool hasText) {
    if (hasText_ != hasText) {
        hasText_ = hasText;
        update();
    }
}

bool AppInputDecorator::focused() const {
    return editor_->hasFocus();
}

bool AppInputDecorator::focusWithin() const {
    for (const QWidget* w : {decoration_.prefix.data(), decoration_.suffix.data()}) {
        if (w && w->isVisible() && w->hasFocus()) {
            return true;
        }
    }
    return focused();
}

// A visible prefix keeps the label floating even in an empty field without focus. Focus on an end
// button colours the outline but does not float the label.
bool AppInputDecorator::labelFloats() const {
    return hasText_ || focused() || (decoration_.prefix && decoration_.prefix->isVisible());
}

QFont AppInputDecorator::floatingFont() const {
    return scaledFont(typeScale().bodySmall, media_->media().textScale);
}

int AppInputDecorator::boxTop() const {
    // The floating label sits on the top line, half of it above the box.
    return QFontMetrics(floatingFont()).height() / 2;
}

int AppInputDecorator::boxHeight() const {
    const QMargins& pad = decoration_.contentPadding;
    // An editor whose maximum height is below its hint counts with the maximum.
    int inner = std::min(editor_->sizeHint().height(), editor_->maximumHeight());
    // The label rests inside the box at body size; the box has room for it.
    inner = std::max(inner, QFontMetrics(restingFont()).height());
    int height = pad.top() + inner + pad.bottom();
    // End buttons may reach into the padding but not past the outline.
    for (QWidget* w : {decoration_.prefix.data(), decoration_.suffix.data()}) {
        // isHidden is already false for a shown child while the window is not yet on screen;
        // isVisible would leave the buttons out of the first size hint.
        if (w && !w->isHidden()) {
            const int h = w->sizeHint().expandedTo(w->minimumSize()).boundedTo(w->maximumSize()).height();
            // Leaves 4 pixels above and below. With paddings of 12 and an inner height of 24 the
            // box is 48 high; a button of 44 raises it to 52, one of 36 changes nothing.
            height = std::max(height, h + 8);
        }
    }
    return height;
}

// Counter and supporting text stand side by side, so the taller one counts, not the sum. The wrap
// width must match the one in relayout, or the text would need another height than the one
// reserved.
int AppInputDecorator::belowHeight(int width) const {
    int height = 0;
    const int start = decoration_.contentPadding.left();
    int textWidth = width - start - decoration_.contentPadding.right();
    if (counter_ && counter_->isVisibleTo(this)) {
        // If kPaddingH is 16 and so are the side paddings, a width of 280 leaves 248; a counter 30
        // wide takes 46 of that, and the text wraps at 202.
        textWidth -= counter_->sizeHint().width() + FieldTokens::kPaddingH;
        height = counter_->sizeHint().height();
    }
    if (supporting_ && supporting_->isVisibleTo(this)) {
        const int lines = QFontMetrics(supporting_->font()).lineSpacing() * FieldTokens::kSupportingLines;
        height = std::max(height, std::min(lines, supporting_->heightForWidth(std::max(textWidth, 1))));
    }
    // With nothing under the box the gap goes too.
    return height > 0 ? FieldTokens::kSupportingGap + height : 0;
}

QRect AppInputDecorator::box() const {
    return QRect(0, boxTop(), width(), boxHeight());
}

int AppInputDecorator::heightForWidth(int width) const {
    return boxTop() + boxHeight() + belowHeight(width);
}

QSize AppInputDecorator::sizeHint() const {
    const int width = 280;
    return {width, heightForWidth(width)};
}

QSize AppInputDecorator::minimumSizeHint() const {
    return {120, heightForWidth(120)};
}

// Works inwards from the padded box: each end component takes its strip from inner, and the editor
// gets what is left, so it must be placed last.
void AppInputDecorator::relayout() {
    const QRect b = box();
    const QMargins& pad = decoration_.contentPadding;
    QRect inner = b.marginsRemoved(pad);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // End components sit level with the text's ink, not with the box: the
    // capitals' middle lies below the line's, and an icon's ink above its box's.
    const QFontMetricsF textMetrics(editor_->font());
    // A one-line editor centres its line; a multi-line one starts at the top.
    const qreal lineMiddle = qobject_cast<const QLineEdit*>(editor_) ? inner.top() + inner.height() / 2.0
                                                                     : inner.top() + textMetrics.height() / 2;
    // The capitals' middle is ascent minus half the cap height below the line's top, the line's
    // middle half of ascent plus descent. With ascent 16, descent 4 and cap height 10 these are 11
    // and 10, so the target moves down by 1.
    const qreal textMiddle =
        lineMiddle + (textMetrics.ascent() - textMetrics.descent() - textMetrics.capHeight()) / 2;
    const auto place = [&](QWidget* w, bool atStart) {
        if (!w) {
            return;
        }
        // The size it will take: a fixed-size button ignores a larger hint.
        const QSize s = w->sizeHint().expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
        qreal inkBelow = 0;
        // The close glyph's offset serves for any button with an icon; other components are
        // centred by their box.
        if (const auto* button = qobject_cast<const QAbstractButton*>(w);
            button && !button->icon().isNull()) {
            inkBelow = glyphInkOffset(icon_glyphs::close, button->iconSize().height());
        }
        // Keeps the component inside the box. For a box at 8 that is 48 high, a component of 40
        // can start at 16 at the latest. One taller than the box starts at its top; the inner max
        // keeps clamp's upper bound from falling below the lower one.
        const int y = std::clamp(static_cast<int>(std::lround(textMiddle - inkBelow - s.height() / 2.0)),
                                 b.top(), std::max(b.top(), b.bottom() + 1 - s.height()));
        // True for a prefix in left-to-right layout and for a suffix in right-to-left layout.
        const bool left = atStart != rtl;
        // End components hug the outline more closely than the text does.
        if (left) {
            w->setGeometry(atStart ? inner.left() : b.left() + 4, y, s.width(), s.height());
            inner.setLeft(w->geometry().right() + 1 + (atStart ? 4 : 0));
        } else {
            // QRect's right is the last pixel inside, hence the ones added and taken off. A suffix
            // 40 wide in a box of 280 ends at 275 and starts at 236, and the editor ends at 235.
            const int right = atStart ? inner.right() : b.right() - 4;
            w->setGeometry(right - s.width() + 1, y, s.width(), s.height());
            inner.setRight(w->geometry().left() - 1 - (atStart ? 4 : 0));
        }
    };
    place(decoration_.prefix, true);
    place(decoration_.suffix, false);
    editor_->setGeometry(inner.adjusted(0, 0, 0, 0));
    const int belowTop = b.bottom() + 1 + FieldTokens::kSupportingGap;
    int textLeft = pad.left();
    int textRight = width() - pad.right();
    if (counter_ && counter_->isVisibleTo(this)) {
        const QSize s = counter_->sizeHint();
        // The counter stands at the end side, and the supporting text gives up that strip.
        const int x = rtl ? pad.left() : width() - pad.right() - s.width();
        counter_->setGeometry(x, belowTop, s.width(), s.height());
        if (rtl) {
            textLeft += s.width() + FieldTokens::kPaddingH;
        } else {
            textRight -= s.width() + FieldTokens::kPaddingH;
        }
    }
    if (supporting_ && supporting_->isVisibleTo(this)) {
        const int w = std::max(1, textRight - textLeft);
        const int lines = QFontMetrics(supporting_->font()).lineSpacing() * FieldTokens::kSupportingLines;
        supporting_->setGeometry(textLeft, belowTop, w, std::min(lines, supporting_->heightForWidth(w)));
    }
}

void AppInputDecorator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void AppInputDecorator::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Disabling changes the painted colours; a new direction swaps the sides of the end components
    // and the counter.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::LayoutDirectionChange) {
        relayout();
        update();
    }
}

bool AppInputDecorator::eventFilter(QObject* watched, QEvent* event) {
    // Outline and label are painted by this widget, so a focus change in a child has to trigger
    // the repaint here.
    if ((watched == editor_ || watched == decoration_.prefix.data() ||
         watched == decoration_.suffix.data()) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        update();
    }
    // A text that grew with the text scale needs a taller box or more room below.
    if (event->type() == QEvent::FontChange &&
        (watched == editor_ || watched == supporting_ || watched == counter_)) {
        refit();
    }
    return QWidget::eventFilter(watched, event);
}

// Disabled comes before error, and error before focus. outlineWidth follows the same order, so a
// disabled field with an error keeps the thin, plain outline.
QColor AppInputDecorator::outlineColor() const {
    const AppColors& c = AppColors::of(this);
    if (!isEnabled()) {
        return c.border;
    }
    if (decoration_.error) {
        return c.error;
    }
    return focusWithin() ? c.tint : c.textTertiary;
}

int AppInputDecorator::outlineWidth() const {
    if (isEnabled() && (decoration_.error || focusWithin())) {
        return FieldTokens::kFocusBorder;
    }
    return FieldTokens::kBorder;
}

void AppInputDecorator::paintEvent(QPaintEvent*) {
    const AppColors& c = AppColors::of(this);
    const AppThemeData* theme = AppTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect b = box();
    const bool floats = labelFloats();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QMargins& pad = decoration_.contentPadding;

    // The floating label cuts a gap in the top line.
    const QFont small = floatingFont();
    const QFontMetrics smallMetrics(small);
    QRectF gap;
    if (floats && !decoration_.label.isEmpty()) {
        // Adds 4 pixels on each side of the text. With a left padding of 16 and a label 40 wide,
        // the gap runs from 12 to 60 and the text starts at 16, in line with the padding.
        const int w = smallMetrics.horizontalAdvance(decoration_.label) + 8;
        const int x = rtl ? b.right() - pad.right() + 4 - w : b.left() + pad.left() - 4;
        // Deep enough for the thicker focus outline, whichever width is drawn.
        gap = QRectF(x, 0, w, b.top() + FieldTokens::kFocusBorder + 1);
    }
    const int stroke = outlineWidth();
    // The clip must end before the label is drawn: the label stands in the very gap that the clip
    // cuts out.
    p.save();
    if (!gap.isNull()) {
        QPainterPath clip;
        clip.addRect(QRectF(rect()));
        QPainterPath hole;
        hole.addRect(gap);
        p.setClipPath(clip.subtracted(hole));
    }
    p.setPen(QPen(outlineColor(), stroke));
    p.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so moving the path in by half the stroke keeps the whole
    // line inside the box.
    const qreal half = stroke / 2.0;
    p.drawRoundedRect(QRectF(b).adjusted(half, half, -half, -half), decoration_.radius, decoration_.radius);
    p.restore();

    if (decoration_.label.isEmpty()) {
        return;
    }
    QColor labelColor = c.textSecondary;
    if (!isEnabled()) {
        labelColor = c.textDisabled;
    } else if (decoration_.error) {
        // The label takes the accent only when the editor itself has the focus, unlike the
        // outline.
        labelColor = c.errorForeground;
    } else if (focused()) {
        labelColor = theme ? theme->accentText : c.tint;
    }
    p.setPen(labelColor);
    if (floats) {
        p.setFont(small);
        const QRectF r(gap.left() + 4, 0, gap.width() - 8, smallMetrics.height());
        drawTextIn(&p, r, Qt::AlignVCenter | Qt::AlignLeading, decoration_.label, layoutDirection());
    } else {
        const QFont body = restingFont();
        p.setFont(body);
        // Uses the geometry set by relayout, so the resting label stands where the typed text will
        // and leaves room for the end components.
        const QRect r = editor_->geometry();
        const QString text = QFontMetrics(body).elidedText(decoration_.label, Qt::ElideRight, r.width());
        // Level with the editor's first line, at the start side as the floating label is.
        const QRect line(r.left(), r.top(), r.width(), std::min(r.height(), editor_->sizeHint().height()));
        // The text's direction is taken from the full label, not from the shortened text.
        drawTextIn(&p, line, Qt::AlignVCenter | Qt::AlignLeading, text, layoutDirection(),
                   textDirectionIn(decoration_.label, layoutDirection()));
    }
}

} // namespace velquin
