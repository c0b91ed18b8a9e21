/*
 * Lays out, measures and paints a text that shortens itself, and offers the scaled fonts and line
 * breaking this needs as free functions. Changes to the text, style, line limit or window metrics
 * go through textChanged(), which drops the kept lines and asks for new geometry, a new tool tip
 * and a repaint. Size hints, the elision test and painting then read lines through layoutLines(),
 * which computes them on demand and keeps them for two widths. Wrapping is left to a QTextLayout
 * over a copy of the text whose length is unchanged, so line positions index the text itself.
 */
#include "core/widgets/elided_label.h"

#include "core/theme/directional_runs.h"
#include "core/theme/text_direction.h"
#include "core/widgets/media_watch.h"
#include "core/widgets/scrolled_accessibility.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

// The role is read from the label on each query, so setHeading() takes effect without a new
// interface object.
class LabelAccessible final : public QAccessibleWidget {
public:
    explicit LabelAccessible(ElidedLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QAccessible::Role role() const override {
        return static_cast<ElidedLabel*>(widget())->isHeading() ? QAccessible::Heading
                                                                : QAccessible::StaticText;
    }
};

QAccessibleInterface* labelFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("velquin::ElidedLabel") && object && object->isWidgetType()) {
        return new LabelAccessible(static_cast<ElidedLabel*>(object));
    }
    // Null leaves the object to other factories.
    return nullptr;
}

// Line breaks of the source become spaces on a one-line label.
QString singleLine(QString text) {
    text.replace(QChar::LineFeed, QChar::Space);
    text.replace(QChar::CarriageReturn, QChar::Space);
    text.replace(QChar::LineSeparator, QChar::Space);
    text.replace(QChar::ParagraphSeparator, QChar::Space);
    return text;
}

// A number the program isolated (a phone number, an amount) keeps to one
// line: the spaces of an isolate without letters do not break, nor those
// between a number's digit groups. The text keeps its length, so the
// lines' places hold for the text itself.
QString withUnbreakableNumbers(const QString& text) {
    // Each replacement below swaps one UTF-16 unit for one, so positions found in text stay valid
    // in out.
    QString out = text;
    for (const TextSpan& number : numberSpans(text)) {
        for (qsizetype j = number.start; j < number.end; ++j) {
            if (out[j] == QChar::Space)
                out[j] = QChar::Nbsp;
        }
    }
    // Tracks nested isolates and treats the outermost as one stretch. A letter at any depth marks
    // the whole stretch as words: an isolated "+1 415-555-0100" gets its space replaced, while
    // "Front desk team" can still break at its spaces.
    int depth = 0;
    qsizetype start = 0;
    bool letters = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // U+2066 to U+2068 open an isolate and U+2069 closes it. An isolate that is never closed
        // does not return to depth 0, so this scan leaves its spaces alone.
        if (c >= 0x2066 && c <= 0x2068) {
            if (depth++ == 0) {
                start = i;
                letters = false;
            }
        } else if (c == 0x2069 && depth > 0) {
            if (--depth == 0 && !letters) {
                for (qsizetype j = start; j < i; ++j) {
                    if (out[j] == QChar::Space)
                        out[j] = QChar::Nbsp;
                }
            }
        } else if (depth > 0 && text[i].isLetter()) {
            letters = true;
        }
    }
    return out;
}

} // namespace

QFont scaledFont(const AppTextStyle& style, qreal textScale) {
    AppTextStyle scaled = style;
    // A scale of zero or less counts as 1, so the size never collapses.
    scaled.size = style.size * (textScale > 0 ? textScale : 1.0);
    return scaled.font();
}

qreal textScaleOf(const QWidget* context) {
    return MediaData::of(context).textScale;
}

int textLineHeight(const AppTextStyle& style, qreal textScale) {
    const qreal scale = textScale > 0 ? textScale : 1.0;
    const QFontMetricsF fm(scaledFont(style, scale));
    // Rounded up so that glyphs are not clipped: a style line height of 20 at scale 1.5 gives 30,
    // but a font 31.2 high makes it 32.
    return static_cast<int>(std::ceil(std::max(style.lineHeight() * scale, fm.height())));
}

std::vector<WrappedTextLine> wrapTextLines(const QString& text, const QFont& font, int width,
                                           Qt::LayoutDirection direction, int maxLines) {
    std::vector<WrappedTextLine> lines;
    if (text.isEmpty()) {
        return lines;
    }
    QTextLayout layout(withUnbreakableNumbers(text), font);
    QTextOption option;
    // Breaking anywhere is the fallback for a word wider than the line, or for text without
    // spaces.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // At least one pixel, so a zero or negative width still yields lines.
        line.setLineWidth(std::max(width, 1));
        lines.push_back({line.textStart(), line.textLength(), line.naturalTextWidth()});
        // Stops only after the line is stored, and leaves the loop rather than the function so
        // that endLayout() still runs.
        if (maxLines > 0 && static_cast<int>(lines.size()) == maxLines) {
            break;
        }
    }
    layout.endLayout();
    return lines;
}

void followTextScale(QWidget* widget, const AppTextStyle& style) {
    // The style is captured by value because the callback runs again long after the caller's
    // reference may be gone.
    const auto apply = [widget, style] {
        const QFont font = scaledFont(style, textScaleOf(widget));
        if (widget->font() != font) {
            widget->setFont(font);
        }
    };
    apply();
    new MediaWatch(widget, apply);
}

ElidedLabel::ElidedLabel(QWidget* parent)
    : ElidedLabel(QString(), AppTextStyle{}, &AppColors::textPrimary, parent) {}

ElidedLabel::ElidedLabel(const QString& text, const AppTextStyle& style, AppColorRole role, QWidget* parent)
    : QWidget(parent), text_(text), style_(style) {
    // A static local is initialised once, so the factory is installed with the first label and not
    // again for later ones.
    static const bool factory = [] {
        installAccessibleFactory(labelFactory);
        return true;
    }();
    (void)factory;
    setColorRole(role);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Until this assignment media_ is null and font() and lineHeight() fall back to scale 1. The
    // textChanged() below drops whatever was measured before it.
    media_ = new MediaWatch(this, [this] { textChanged(); });
    textChanged();
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    textChanged();
}

void ElidedLabel::setTextStyle(const AppTextStyle& style) {
    if (style == style_) {
        return;
    }
    style_ = style;
    textChanged();
}

void ElidedLabel::setColorRole(AppColorRole role) {
    // Keeps the pointer to the member, not a colour, so each paint looks it up in the theme then
    // in force.
    setColor([role](const AppColors& c) { return c.*role; });
}

void ElidedLabel::setColor(ThemedColor color) {
    color_ = std::move(color);
    update();
}

QColor ElidedLabel::currentColor() const {
    return color_ ? color_(AppColors::of(this)) : AppColors::of(this).textPrimary;
}

void ElidedLabel::setMaxLines(int lines) {
    // Negative limits become 0, which means no limit.
    lines = std::max(0, lines);
    if (lines == maxLines_) {
        return;
    }
    maxLines_ = lines;
    // A wrapping label grows to its height for the width it is given.
    QSizePolicy policy(QSizePolicy::Preferred, maxLines_ == 1 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    policy.setHeightForWidth(maxLines_ != 1);
    setSizePolicy(policy);
    textChanged();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    // Vertical flags are dropped here; painting adds its own vertical centring.
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void ElidedLabel::setHeading(bool heading) {
    heading_ = heading;
}

// Hides QWidget::font(): the label measures and paints with its style at the window's scale, not
// with a font given through setFont().
QFont ElidedLabel::font() const {
    return scaledFont(style_, media_ ? media_->media().textScale : 1.0);
}

int ElidedLabel::lineHeight() const {
    return textLineHeight(style_, media_ ? media_->media().textScale : 1.0);
}

// The two slots are refilled in turn: after widths 120 and 300, asking for 200 replaces the lines
// for 120. The returned reference is therefore good only until its slot is refilled or
// forgetLayout() runs. Widths are raised to at least 1, so the -1 of an empty slot never matches.
const std::vector<ElidedLabel::Line>& ElidedLabel::layoutLines(int width) const {
    width = std::max(width, 1);
    for (const CachedLines& c : cached_) {
        if (c.width == width) {
            return c.lines;
        }
    }
    CachedLines& slot = cached_[nextCached_];
    nextCached_ = (nextCached_ + 1) % 2;
    slot.lines = computeLines(width);
    slot.width = width;
    return slot.lines;
}

void ElidedLabel::forgetLayout() const {
    for (CachedLines& c : cached_) {
        c.width = -1;
        c.lines.clear();
    }
    naturalWidth_ = -1;
}

std::vector<ElidedLabel::Line> ElidedLabel::computeLines(int width) const {
    std::vector<Line> lines;
    if (text_.isEmpty()) {
        return lines;
    }
    const QFont f = font();
    const QFontMetricsF fm(f);
    width = std::max(width, 1);
    const Qt::LayoutDirection direction = textDirectionIn(text_, layoutDirection());
    // A number, a time or a name in the other script keeps its own direction
    // and stays whole while the words around it give way.
    const auto elided = [&](const QString& line) { return elideText(line, fm, width, direction); };
    if (maxLines_ == 1) {
        const QString one = singleLine(text_);
        // Compared with the joined line, not with text_, so replacing line breaks alone does not
        // count as shortening.
        const QString shown = elided(one);
        lines.push_back({shown, shown != one});
        return lines;
    }
    for (const WrappedTextLine& line : wrapTextLines(text_, f, width, direction, maxLines_)) {
        // With a limit of 2 this is reached at the second wrapped line, when one line is stored.
        // The rest runs from that line's start to the end of the text; if it fits whole, the label
        // is not marked as shortened.
        if (maxLines_ > 0 && static_cast<int>(lines.size()) == maxLines_ - 1) {
            // The last allowed line takes the rest of the text, shortened.
            const QString rest = singleLine(text_.mid(line.start));
            const QString shown = elided(rest);
            lines.push_back({shown, shown != rest});
            break;
        }
        // Taken from text_, so the substituted no-break spaces do not show up here. Trimming
        // removes the space left at a break, which would shift a right-aligned or centred line.
        lines.push_back({text_.mid(line.start, line.length).trimmed(), false});
    }
    return lines;
}

bool ElidedLabel::isElided() const {
    const std::vector<Line>& lines = layoutLines(width());
    // Only the last line can be shortened, so checking it is enough.
    return !lines.empty() && lines.back().elided;
}

QSize ElidedLabel::sizeHint() const {
    // The natural width is that of the whole text on one line, even for a wrapping label; -1 means
    // not measured yet.
    if (naturalWidth_ < 0) {
        naturalWidth_ =
            static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(singleLine(text_))));
    }
    const int natural = naturalWidth_;
    if (maxLines_ == 1) {
        return {natural, lineHeight()};
    }
    return {natural, heightForWidth(std::max(natural, 1))};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetricsF fm(font());
    const int ellipsis = static_cast<int>(std::ceil(fm.horizontalAdvance(QStringLiteral("\u2026"))));
    // A text narrower than the ellipsis asks for no more than its own width, and an empty one for
    // none.
    return {std::min(ellipsis, sizeHint().width()), lineHeight()};
}

int ElidedLabel::heightForWidth(int width) const {
    if (maxLines_ == 1) {
        return lineHeight();
    }
    // An empty text has no lines but still takes the height of one, so the label does not
    // collapse. Three lines of height 20 give 60.
    const auto lines = static_cast<int>(std::max<size_t>(1, layoutLines(width).size()));
    return lines * lineHeight();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    const std::vector<Line>& lines = layoutLines(width());
    if (lines.empty()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(currentColor());
    const int lh = lineHeight();
    // Placed by the layout's direction, read in the text's own: every line of
    // a wrapped text in the direction of the whole.
    const Qt::Alignment align = alignmentIn(alignment_, layoutDirection()) | Qt::AlignVCenter;
    // The same direction computeLines() used, so the text is drawn in the order it was shortened
    // for.
    const Qt::LayoutDirection direction = textDirectionIn(text_, layoutDirection());
    p.setLayoutDirection(direction);
    // A single line sits in the middle of a taller box.
    int y = maxLines_ == 1 ? (height() - lh) / 2 : 0;
    for (const Line& line : lines) {
        const QRect box(0, y, width(), lh);
        if (needsDirectionalRuns(line.text, direction)) {
            drawDirectionalText(&p, box, static_cast<int>(align), line.text, direction);
        } else {
            p.drawText(box, static_cast<int>(align), line.text);
        }
        y += lh;
    }
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width can start or end the shortening.
    refreshToolTip();
}

void ElidedLabel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshToolTip();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The direction feeds into line breaking and shortening, so lines kept from before the change
    // no longer hold.
    if (event->type() == QEvent::LayoutDirectionChange) {
        forgetLayout();
        updateGeometry();
        update();
    }
}

void ElidedLabel::textChanged() {
    // Must come first: refreshToolTip() asks isElided(), which would otherwise answer from the old
    // lines.
    forgetLayout();
    setAccessibleName(text_);
    updateGeometry();
    refreshToolTip();
    update();
}

void ElidedLabel::refreshToolTip() {
    // A hidden label has no final width yet: the lines it would break into
    // there are thrown away. Showing it decides.
    if (!isVisible()) {
        return;
    }
    // An empty string removes the tool tip once the text fits again.
    setToolTip(isElided() ? text_ : QString());
}

} // namespace velquin
