/*
 * Paints the tool rows, hosts the note editor and turns clicks and keys into signals that carry
 * tool names. The delegate lays a row out as rectangles and uses the same ones for painting, hit
 * testing and placing the editor. Layouts are cached by row and width, so a change has to drop
 * them before heights are read again; rowsChanged() and relayout() do that. The view is as tall as
 * its rows together and shows no scroll bars, leaving the scrolling to an area around it. The
 * buttons inside a row are painted, and a number shared by view and delegate tracks the one with
 * keyboard focus.
 */
#include "features/connected_tools/tool_rows_view.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/list_focus_ring.h"
#include "core/widgets/media_watch.h"
#include "core/widgets/painted_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace velquin {

namespace {

constexpr int kPadH = DesignTokens::kSpace8;
constexpr int kPadV = DesignTokens::kSpace4;
constexpr int kGap = DesignTokens::kSpace4;
constexpr int kGlyph = 18;

// Line breaks become spaces where the text gets one line.
QString singleLine(QString text) {
    for (QChar c : {QChar(QChar::LineFeed), QChar(QChar::CarriageReturn), QChar(QChar::LineSeparator),
                    QChar(QChar::ParagraphSeparator)}) {
        text.replace(c, QChar::Space);
    }
    return text;
}

// The lines a wrapping label shows: at most maxLines (0: all), the last
// allowed one taking the rest of the text, shortened.
std::vector<QString> wrapped(const QString& text, const QFont& font, int width, Qt::LayoutDirection direction,
                             int maxLines) {
    std::vector<QString> lines;
    const QFontMetricsF fm(font);
    width = std::max(width, 1);
    for (const WrappedTextLine& line : wrapTextLines(text, font, width, direction, maxLines)) {
        // With maxLines at 3, two lines are copied as wrapped and the third starts where the
        // wrapper put it but takes the whole rest, so the ellipsis appears only if that rest is
        // too long.
        if (maxLines > 0 && static_cast<int>(lines.size()) == maxLines - 1) {
            lines.push_back(fm.elidedText(singleLine(text.mid(line.start)), Qt::ElideRight, width));
            break;
        }
        lines.push_back(text.mid(line.start, line.length).trimmed());
    }
    return lines;
}

// A text's own reading direction: an English description in an Arabic
// window keeps its full stop at its end.
Qt::LayoutDirection directionOf(const QString& text) {
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

int lineCount(const std::vector<QString>& lines) {
    // Counts at least one line, so a text that wraps to nothing still reserves the height of a
    // line.
    return std::max(1, static_cast<int>(lines.size()));
}

} // namespace

// ---- delegate ----------------------------------------------------------------

ToolRowDelegate::ToolRowDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

AppTextField* ToolRowDelegate::noteEditor() const {
    return editor_;
}

const ToolRowDelegate::Metrics& ToolRowDelegate::metrics() const {
    const qreal scale = textScaleOf(view_);
    // Fonts and line heights depend on the text scale, so they are kept until it changes or
    // clearCache() resets them. The returned reference points into metrics_ and is good until
    // then.
    if (metrics_ && scale == metricsScale_) {
        return *metrics_;
    }
    const AppTextTheme& type = textThemeOf(view_);
    // The note's field takes its sizes from the one text scale of inputs.
    const AppTextTheme& field = AppTheme::lightTheme().text;
    Metrics m;
    m.tickName = scaledFont(type.bodyMedium, scale);
    m.plainName = scaledFont(type.bodyLarge, scale);
    m.description = scaledFont(type.bodySmall, scale);
    m.need = scaledFont(type.bodySmall, scale);
    m.turnOn = scaledFont(type.labelLarge, scale);
    m.noteText = scaledFont(field.bodyLarge, scale);
    m.noteLabel = scaledFont(field.bodySmall, scale);
    m.counter = scaledFont(type.labelSmall, scale);
    m.tickNameLine = textLineHeight(type.bodyMedium, scale);
    m.plainNameLine = textLineHeight(type.bodyLarge, scale);
    m.descriptionLine = textLineHeight(type.bodySmall, scale);
    m.needLine = textLineHeight(type.bodySmall, scale);
    m.counterLine = textLineHeight(type.labelSmall, scale);
    m.indicator = view_->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view_);
    m.indicatorGap = view_->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, view_);
    // As a text button: the label with 16 on each side, at least a tap target wide.
    const auto* model = qobject_cast<const ToolRowsModel*>(view_->model());
    const QString turnOn = model ? model->texts().integrationToolsTurnOn() : QString();
    m.turnOnWidth = std::max(DesignTokens::kMinTapTarget,
                             QFontMetrics(m.turnOn).horizontalAdvance(turnOn) + 2 * DesignTokens::kSpace16);
    // As the field's outline lays out one line of text under a floating label.
    const QFontMetrics textMetrics(m.noteText);
    // The outline starts half a label height down, so a floating label sits astride the top
    // border.
    m.noteBoxTop = QFontMetrics(m.noteLabel).height() / 2;
    m.noteBoxHeight =
        2 * FieldTokens::kPaddingV + std::max(textMetrics.lineSpacing() + 2, textMetrics.height());
    metrics_ = m;
    metricsScale_ = scale;
    // Stored layouts and heights were measured with the old fonts and would place rows wrongly, so
    // new metrics empty both caches.
    cache_.clear();
    heights_.clear();
    return *metrics_;
}

// Walks down the row with y as the running top edge and adds a gap before each part that is
// present. Positions are relative to the row's top left corner and computed left to right; a
// right-to-left window mirrors them in one step at the end.
ToolRowGeometry ToolRowDelegate::layout(const ToolRow& row, int width) const {
    const Metrics& m = metrics();
    const Qt::LayoutDirection direction = view_->layoutDirection();
    ToolRowGeometry g;
    g.width = width;
    const int x0 = kPadH;
    const int inner = std::max(1, width - 2 * kPadH);
    int y = kPadV;

    const int nameLine = row.tickable ? std::max(m.indicator, m.tickNameLine) : m.plainNameLine;
    int nameX = x0;
    if (row.tickable) {
        g.tick = QRect(x0, y + (nameLine - m.indicator) / 2, m.indicator, m.indicator);
        nameX += m.indicator + m.indicatorGap;
    }
    g.name = QRect(nameX, y, std::max(0, x0 + inner - nameX), nameLine);
    if (row.tickable) {
        const int text = QFontMetrics(m.tickName).horizontalAdvance(row.name);
        // The clickable area covers the box, the gap and the width of the name itself, so a click
        // in the blank space after a short name does not toggle the tool.
        g.tickArea = QRect(x0, y, std::min(inner, nameX - x0 + text), nameLine);
    }
    y += nameLine;

    if (!row.description.isEmpty()) {
        y += kGap;
        // A description is cut after three lines, while the warnings below pass 0 and wrap in
        // full.
        g.descriptionLines = wrapped(row.description, m.description, inner, directionOf(row.description), 3);
        g.description = QRect(x0, y, inner, lineCount(g.descriptionLines) * m.descriptionLine);
        y += g.description.height();
    }

    const auto* model = qobject_cast<const ToolRowsModel*>(view_->model());
    for (const QString& needed : row.needs) {
        y += kGap;
        ToolRowGeometry::Need need;
        const QString text = model ? model->texts().integrationToolsUsesOff(needed) : needed;
        // What remains of the line after the glyph, the button and a space beside each. The floor
        // of 1 keeps wrapping possible in a very narrow view.
        const int textWidth = std::max(1, inner - kGlyph - 2 * DesignTokens::kSpace8 - m.turnOnWidth);
        need.lines = wrapped(text, m.need, textWidth, directionOf(text), 0);
        const int textHeight = lineCount(need.lines) * m.needLine;
        // At least as tall as a tap target, with glyph, text and button each centred in it. If the
        // target were 40 and the text 24 high, the text would start 8 below y.
        const int line = std::max(DesignTokens::kMinTapTarget, textHeight);
        need.glyph = QRect(x0, y + (line - kGlyph) / 2, kGlyph, kGlyph);
        need.text =
            QRect(x0 + kGlyph + DesignTokens::kSpace8, y + (line - textHeight) / 2, textWidth, textHeight);
        need.turnOn = QRect(x0 + inner - m.turnOnWidth, y + (line - DesignTokens::kMinTapTarget) / 2,
                            m.turnOnWidth, DesignTokens::kMinTapTarget);
        g.needs.push_back(std::move(need));
        y += line;
    }

    if (row.enabled) {
        y += kGap;
        // note includes the strip for the floating label and is what a click and the editor use;
        // noteBox is just the outlined part.
        g.note = QRect(x0, y, inner, m.noteBoxTop + m.noteBoxHeight);
        g.noteBox = QRect(x0, y + m.noteBoxTop, inner, m.noteBoxHeight);
        y += g.note.height() + kGap;
        g.counter = QRect(x0, y, inner, m.counterLine);
        y += m.counterLine;
    }
    g.height = y + kPadV;

    if (direction == Qt::RightToLeft) {
        const QRect whole(0, 0, width, g.height);
        auto mirror = [&](QRect& r) {
            // Absent parts are null rectangles and are left as they are. Others flip within the
            // row: in a width of 200, a box at 8 that is 20 wide moves to 172.
            if (!r.isNull()) {
                r = QStyle::visualRect(Qt::RightToLeft, whole, r);
            }
        };
        for (QRect* r : {&g.tick, &g.tickArea, &g.name, &g.description, &g.note, &g.noteBox, &g.counter}) {
            mirror(*r);
        }
        for (ToolRowGeometry::Need& need : g.needs) {
            mirror(need.glyph);
            mirror(need.text);
            mirror(need.turnOn);
        }
    }
    return g;
}

// Returns a reference into the cache, or to a shared empty layout when the row does not exist.
// Clearing or resizing the cache ends its validity, so callers use it at once and do not keep it.
const ToolRowGeometry& ToolRowDelegate::geometryOf(int row, int width) const {
    static const ToolRowGeometry none;
    const auto* model = qobject_cast<const ToolRowsModel*>(view_->model());
    const ToolRow* data = model ? model->rowAt(row) : nullptr;
    if (!data) {
        return none;
    }
    metrics(); // clears the cache when the text scale changed
    if (cache_.size() != model->rows().size()) {
        cache_.assign(model->rows().size(), ToolRowGeometry{});
    }
    ToolRowGeometry& slot = cache_[size_t(row)];
    // A slot holds one width at a time; asking for another lays the row out again and overwrites
    // it.
    if (slot.width != width) {
        slot = layout(*data, width);
    }
    return slot;
}

// Answers height questions for widths other than the one on screen. These come from layout passes
// trying sizes, so they are kept apart in heights_ and do not push out the layouts used for
// painting.
int ToolRowDelegate::heightOf(int row, int width) const {
    const auto* model = qobject_cast<const ToolRowsModel*>(view_->model());
    const ToolRow* data = model ? model->rowAt(row) : nullptr;
    if (!data) {
        return 0;
    }
    metrics(); // clears the caches when the text scale changed
    if (size_t(row) < cache_.size() && cache_[size_t(row)].width == width) {
        return cache_[size_t(row)].height;
    }
    // A layout asks a few widths in turn; more than that is a resize going on.
    if (!heights_.contains(width) && heights_.size() >= 4) {
        heights_.clear();
    }
    std::vector<int>& heights = heights_[width];
    if (heights.size() != model->rows().size()) {
        heights.assign(model->rows().size(), -1);
    }
    int& height = heights[size_t(row)];
    // Here -1 marks a row not yet measured at this width.
    if (height < 0) {
        // Only the viewport's own width fills the painting cache; for other widths the layout is
        // thrown away after its height is read. metrics() has already run above, so this call does
        // not clear heights_ while the reference into it is held.
        height =
            width == view_->viewport()->width() ? geometryOf(row, width).height : layout(*data, width).height;
    }
    return height;
}

// Drops single rows at each remembered width and leaves the others. The caches may be shorter than
// the model or empty, hence the size checks.
void ToolRowDelegate::forget(int first, int last) {
    for (int row = std::max(0, first); row <= last; ++row) {
        if (size_t(row) < cache_.size()) {
            cache_[size_t(row)] = ToolRowGeometry{};
        }
        for (std::vector<int>& heights : heights_) {
            if (size_t(row) < heights.size()) {
                heights[size_t(row)] = -1;
            }
        }
    }
}

void ToolRowDelegate::clearCache() {
    cache_.clear();
    heights_.clear();
    // The metrics go too: a new font or style changes them without changing the text scale, which
    // is all metrics() compares.
    metrics_.reset();
}

// Takes a position relative to the row's top left corner. The buttons come first and carry their
// index in needs; a point on none of the parts gives the default hit, which does nothing.
ToolRowDelegate::Hit ToolRowDelegate::hitAt(int row, int width, QPoint pos) const {
    const ToolRowGeometry& g = geometryOf(row, width);
    for (int i = 0; i < static_cast<int>(g.needs.size()); ++i) {
        if (g.needs[size_t(i)].turnOn.contains(pos)) {
            return {Part::turnOn, i};
        }
    }
    if (g.tickArea.contains(pos)) {
        return {Part::tick, -1};
    }
    if (g.note.contains(pos)) {
        return {Part::note, -1};
    }
    return {};
}

QSize ToolRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int width = view_->viewport()->width();
    return {width, geometryOf(index.row(), width).height};
}

// Draws the closed note so that it looks like the field that will replace it. While the editor is
// open just the counter is painted, since it lies below the editor's area.
void ToolRowDelegate::paintNote(QPainter* p, const ToolRowGeometry& g, const ToolRow& row,
                                bool editing) const {
    const Metrics& m = metrics();
    const AppColors& c = AppColors::of(view_);
    const auto* model = qobject_cast<const ToolRowsModel*>(view_->model());
    const bool rtl = view_->layoutDirection() == Qt::RightToLeft;
    const Qt::Alignment leading =
        Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    // The counter counts what is typed while the editor is open, as the field's did.
    const QString counted = editing && editor_ ? editor_->text() : row.note;
    p->setFont(m.counter);
    p->setPen(c.textTertiary);
    // Counts code points, the unit limitCodePoints() cuts by, so an emoji adds 1 although it takes
    // two units in the string.
    p->drawText(g.counter, int(Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter),
                QStringLiteral("%1/%2").arg(counted.toUcs4().size()).arg(model ? model->noteLimit() : 0));
    if (editing) {
        return; // the editor draws the field
    }
    const QString label = model ? model->texts().integrationToolsWhenToUse() : QString();
    const QRect box = g.noteBox;
    const QRect text = box.adjusted(FieldTokens::kPaddingH, FieldTokens::kPaddingV, -FieldTokens::kPaddingH,
                                    -FieldTokens::kPaddingV);
    const bool floats = !row.note.isEmpty();
    // The floating label cuts a gap in the top line, as the field's outline does.
    const QFontMetrics labelMetrics(m.noteLabel);
    QRect gap;
    if (floats && !label.isEmpty()) {
        // Leaves 4 on each side of the label. Starting the gap 4 before the field's padding brings
        // the label in line with the note's text: a label 60 wide gives a gap of 68.
        const int w = labelMetrics.horizontalAdvance(label) + 8;
        const int x =
            rtl ? box.right() - FieldTokens::kPaddingH + 4 - w : box.left() + FieldTokens::kPaddingH - 4;
        gap = QRect(x, g.note.top(), w, m.noteBoxTop + FieldTokens::kFocusBorder + 1);
    }
    p->save();
    if (!gap.isNull()) {
        QPainterPath clip;
        clip.addRect(QRectF(g.note));
        QPainterPath hole;
        hole.addRect(QRectF(gap));
        // The outline is drawn everywhere except in the gap. Clipping keeps whatever lies behind
        // the row visible there, with no need to paint over the line.
        p->setClipPath(clip.subtracted(hole));
    }
    p->setPen(QPen(c.textTertiary, FieldTokens::kBorder));
    p->setBrush(Qt::NoBrush);
    const qreal half = FieldTokens::kBorder / 2.0;
    // Inset by half the pen width so that the stroke stays inside the box.
    p->drawRoundedRect(QRectF(box).adjusted(half, half, -half, -half), FieldTokens::kRadius,
                       FieldTokens::kRadius);
    p->restore();
    const QFontMetrics textMetrics(m.noteText);
    const QRect firstLine(text.left(), text.top(), text.width(), textMetrics.lineSpacing() + 2);
    p->setPen(c.textSecondary);
    if (floats) {
        p->setFont(m.noteLabel);
        p->setLayoutDirection(directionOf(label));
        p->drawText(QRect(gap.left() + 4, g.note.top(), gap.width() - 8, labelMetrics.height()), int(leading),
                    label);
        p->setFont(m.noteText);
        p->setPen(c.textPrimary);
        // The closed field shows the note on one line, with breaks turned to spaces and the rest
        // shortened.
        const QString shown = textMetrics.elidedText(singleLine(row.note), Qt::ElideRight, text.width());
        p->setLayoutDirection(directionOf(shown));
        p->drawText(firstLine, int(leading), shown);
    } else {
        // With no note, the label rests inside the box in the place of the text.
        p->setFont(m.noteText);
        p->setLayoutDirection(directionOf(label));
        p->drawText(firstLine, int(leading), textMetrics.elidedText(label, Qt::ElideRight, text.width()));
    }
}

void ToolRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const ToolRowsModel*>(index.model());
    const ToolRow* row = model ? model->rowAt(index.row()) : nullptr;
    if (!row) {
        return;
    }
    const int width = view_->viewport()->width();
    const ToolRowGeometry& g = geometryOf(index.row(), width);
    const Metrics& m = metrics();
    const AppColors& c = AppColors::of(view_);
    const AppThemeData* theme = AppTheme::of(view_);
    const bool rtl = view_->layoutDirection() == Qt::RightToLeft;
    // The side follows the window, while the painter's direction is set per text below.
    // AlignAbsolute keeps the two apart; without it a right-to-left text would swap left and
    // right.
    const Qt::Alignment leading =
        Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    p->save();
    // Layout rectangles count from the row's corner, so the painter's origin moves there.
    p->translate(option.rect.topLeft());
    p->setLayoutDirection(view_->layoutDirection());
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);

    if (row->tickable) {
        QStyleOptionButton box;
        box.initFrom(view_);
        box.rect = g.tick;
        // Replaces the state taken from the view, which would otherwise pass its own focus or
        // hover on to each box.
        box.state = QStyle::State_Enabled | (row->enabled ? QStyle::State_On : QStyle::State_Off);
        view_->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, view_);
    }
    p->setFont(row->tickable ? m.tickName : m.plainName);
    p->setPen(c.textPrimary);
    p->setLayoutDirection(directionOf(row->name));
    p->drawText(g.name, int(leading),
                QFontMetrics(p->font()).elidedText(singleLine(row->name), Qt::ElideRight, g.name.width()));

    if (!g.descriptionLines.empty()) {
        p->setFont(m.description);
        p->setPen(c.textSecondary);
        p->setLayoutDirection(directionOf(row->description));
        int y = g.description.top();
        for (const QString& line : g.descriptionLines) {
            p->drawText(QRect(g.description.left(), y, g.description.width(), m.descriptionLine),
                        int(leading), line);
            y += m.descriptionLine;
        }
    }

    // The ring needs keyboard use as well as focus, so clicking a row does not outline it.
    const bool focused =
        (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange);
    const bool highContrast = MediaData::of(view_).highContrast;
    for (size_t i = 0; i < g.needs.size(); ++i) {
        const ToolRowGeometry::Need& need = g.needs[i];
        paintGlyph(p, QRectF(need.glyph), icon_glyphs::alertOutline, c.warning);
        p->setFont(m.need);
        p->setPen(c.warning);
        p->setLayoutDirection(directionOf(need.lines.empty() ? QString() : need.lines.front()));
        int y = need.text.top();
        for (const QString& line : need.lines) {
            p->drawText(QRect(need.text.left(), y, need.text.width(), m.needLine), int(leading), line);
            y += m.needLine;
        }
        p->setFont(m.turnOn);
        p->setPen(theme ? theme->accentText : c.tint);
        p->setLayoutDirection(directionOf(model->texts().integrationToolsTurnOn()));
        p->drawText(need.turnOn, int(Qt::AlignCenter | Qt::TextSingleLine),
                    model->texts().integrationToolsTurnOn());
        // The ring goes either on this button or, further down, around the whole row. An index
        // beyond the row's buttons falls to the row, so the focus does not disappear.
        if (focused && keyboardNeed_ == static_cast<int>(i)) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(need.turnOn), DesignTokens::kInkRadius, DesignTokens::kInkRadius);
            AppStyle::paintFocusRing(
                p, shape, c, highContrast ? DesignTokens::kFocusRingHighContrast : DesignTokens::kFocusRing);
        }
    }

    if (row->enabled) {
        paintNote(p, g, *row, editor_ && editing_ == index);
    }

    if (focused && (keyboardNeed_ < 0 || size_t(keyboardNeed_) >= g.needs.size())) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(0, 0, option.rect.width(), option.rect.height()),
                             DesignTokens::kInkRadius, DesignTokens::kInkRadius);
        AppStyle::paintFocusRing(
            p, shape, c, highContrast ? DesignTokens::kFocusRingHighContrast : DesignTokens::kFocusRing);
    }
    p->restore();
}

QWidget* ToolRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex& index) const {
    const auto* model = qobject_cast<const ToolRowsModel*>(index.model());
    const ToolRow* row = model ? model->rowAt(index.row()) : nullptr;
    // A tool that is off has no note, and a null editor leaves the view without one.
    if (!row || !row->enabled) {
        return nullptr;
    }
    const AppLocalizations& t = model->texts();
    AppTextFieldOptions o;
    o.label = t.integrationToolsWhenToUse();
    o.hint = t.integrationToolsWhenToUseHint();
    o.capitalization = AppCapitalization::sentences;
    o.maxLines = 3;
    o.minLines = 1;
    auto* field = new AppTextField(o, parent);
    field->setObjectName(QStringLiteral("integration-tool-note-") + model->serverId() + QLatin1Char('-') +
                         row->name);
    // Filled before the signal is connected, so opening the editor does not report an edit.
    field->controller()->setText(row->note);
    if (QPlainTextEdit* plain = field->plainTextEdit()) {
        plain->moveCursor(QTextCursor::End);
    }
    // Name and limit are copied because the handler outlives this call, and an edit can replace
    // the model's row while the editor stays open.
    const QString name = row->name;
    const int limit = model->noteLimit();
    QPointer<AppTextField> guard = field;
    editorTyping_ = connect(field->controller(), &AppTextController::textChanged, this,
                            [this, name, limit, guard](const QString& typed) {
                                const QString kept = limitCodePoints(typed, limit);
                                if (kept != typed && guard) {
                                    // Text over the limit is written back shortened and not
                                    // reported from this pass; the shortened text is left to the
                                    // textChanged that it raises. With a limit of 5, "abcdef"
                                    // becomes "abcde".
                                    guard->controller()->setText(kept);
                                    return;
                                }
                                view_->viewport()->update(); // the counter
                                Q_EMIT const_cast<ToolRowDelegate*>(this)->noteEdited(name, kept);
                            });
    if (QWidget* editor = field->editor()) {
        // The filter sits on the inner editor because that widget gets the keys and the focus, not
        // the field around it.
        editor->installEventFilter(const_cast<ToolRowDelegate*>(this));
    }
    editor_ = field;
    // A persistent index follows the row when the model shifts and turns invalid on a reset.
    editing_ = QPersistentModelIndex(index);
    return field;
}

void ToolRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    const ToolRowGeometry& g = geometryOf(index.row(), view_->viewport()->width());
    // Moves the note's rectangle from row to viewport coordinates, so the editor covers the
    // painted field exactly.
    editor->setGeometry(g.note.translated(option.rect.topLeft()));
}

// Cuts the links between the editor and this delegate without closing it: no more filtered events,
// no more typed text, no remembered index.
void ToolRowDelegate::detach() {
    if (AppTextField* field = editor_) {
        if (QWidget* editor = field->editor()) {
            editor->removeEventFilter(this);
        }
    }
    disconnect(editorTyping_);
    editor_.clear();
    editing_ = QPersistentModelIndex();
}

void ToolRowDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // A late destroy of an earlier editor must not wipe the record of a newer one.
    if (editor == editor_) {
        editor_.clear();
        editing_ = QPersistentModelIndex();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void ToolRowDelegate::close(AppTextField* field, bool commit) {
    // Once: the view moves the focus away from a closing editor.
    editor_.clear();
    editing_ = QPersistentModelIndex();
    // Text has already gone out through noteEdited() as it was typed. Closing without a commit
    // therefore does not bring the earlier note back.
    if (commit) {
        Q_EMIT commitData(field);
    }
    Q_EMIT closeEditor(field, NoHint);
}

bool ToolRowDelegate::eventFilter(QObject* watched, QEvent* event) {
    AppTextField* field = editor_;
    // Only the open editor, while the view still holds it.
    if (!field || watched != field->editor() || view_->indexWidget(editing_) != field) {
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) {
            return false;
        }
        // Escape closes the editor before any page shortcut takes it.
        event->accept();
        // Escape comes twice, first as a ShortcutOverride that is merely accepted to claim the
        // key, then as the KeyPress that closes.
        if (event->type() == QEvent::KeyPress) {
            close(field, false);
        }
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        QWidget* now = QApplication::focusWidget();
        // A menu of the editor's own, or focus moving inside the field, keeps it open.
        if (reason == Qt::PopupFocusReason || (now && (now == field || field->isAncestorOf(now)))) {
            return false;
        }
        // Leaving the field commits. The event still goes on to the editor, which needs it to
        // finish its own focus handling.
        close(field, true);
    }
    return false;
}

// ---- view --------------------------------------------------------------------

ToolRowsView::ToolRowsView(ToolRowsModel* model, QWidget* parent) : QListView(parent), model_(model) {
    setObjectName(QStringLiteral("connectedTools.toolList"));
    // The view takes ownership of the model, so the caller must not delete it.
    model_->setParent(this);
    delegate_ = new ToolRowDelegate(this);
    // Before the view's own handlers: rows are laid out again before it repaints them.
    connect(
        model_, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& first, const QModelIndex& last) { rowsChanged(first.row(), last.row()); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { relayout(); });
    setModel(model_);
    setItemDelegate(delegate_);
    connect(delegate_, &ToolRowDelegate::noteEdited, this, &ToolRowsView::noteChanged);
    setUpPaintedList(this);
    // Its delegate rings the current row.
    dropListFocusRing(this);
    // Typing on a row opens its note. Clicks are not a trigger, because mouseReleaseEvent()
    // decides which part was meant.
    setEditTriggers(QAbstractItemView::AnyKeyPressed);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As tall as its rows at the width it gets, in the same layout pass.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A new text scale lays the rows out again.
    new MediaWatch(this, [this] { relayout(); });
}

int ToolRowsView::heightForWidth(int width) const {
    // Rows are laid out in the space inside the frame, so the frame comes off both sides before
    // they are asked.
    const int inner = width - 2 * frameWidth();
    int total = 0;
    for (int row = 0; row < model_->rowCount(); ++row) {
        total += delegate_->heightOf(row, inner);
    }
    return total;
}

ToolRowsView::~ToolRowsView() {
    // The editor goes with the viewport, after this: it must not reach the
    // view through the delegate any more (its focus leaving, its last text).
    delegate_->detach();
}

QSize ToolRowsView::sizeHint() const {
    return {QListView::sizeHint().width(), heightForWidth(width())};
}

QSize ToolRowsView::minimumSizeHint() const {
    // Allows the parent layout to make the view narrower than its contents; the rows then wrap to
    // more lines.
    return {0, 0};
}

// Handles edits that keep the same tools. It lays out again only if a row changed its height;
// otherwise the view's own repaint is enough, so ticking a tool does not disturb the rest.
void ToolRowsView::rowsChanged(int first, int last) {
    const int width = viewport()->width();
    bool resized = false;
    for (int row = first; row <= last; ++row) {
        // The model already holds the new row, so the old height can only come from the cache and
        // must be read before forget().
        const int before = delegate_->heightOf(row, width);
        delegate_->forget(row, row);
        resized = resized || delegate_->heightOf(row, width) != before;
    }
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() >= first && current.row() <= last) {
        const ToolRow* row = model_->rowAt(current.row());
        // Turning on a needed tool shortens the list. With the second of two buttons focused
        // (index 1) and one left, 1 >= 1 sends the focus back to the row.
        if (keyboardNeed_ >= (row ? static_cast<int>(row->needs.size()) : 0)) {
            setKeyboardNeed(-1);
        }
    }
    // A row that lost its note loses its editor.
    const QModelIndex edited = delegate_->editedIndex();
    if (AppTextField* editor = delegate_->noteEditor(); editor && edited.isValid() && edited.row() >= first &&
                                                        edited.row() <= last &&
                                                        !(model_->flags(edited) & Qt::ItemIsEditable)) {
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    if (resized) {
        updateGeometry();
        doItemsLayout();
    }
}

// For changes that affect the whole list. The item layout is delayed, so several causes in a row
// cost one pass.
void ToolRowsView::relayout() {
    delegate_->clearCache();
    updateGeometry();
    scheduleDelayedItemsLayout();
}

void ToolRowsView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Row heights depend on the width alone, so a change of height needs no new layout. This
    // matters because the view's height itself follows from the rows.
    if (event->size().width() != event->oldSize().width()) {
        doItemsLayout();
    }
}

void ToolRowsView::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange) {
        relayout();
    }
}

// View and delegate each keep the number: the keys read the view's, painting reads the delegate's.
// Set it here so that they stay equal; -1 means the row itself.
void ToolRowsView::setKeyboardNeed(int need) {
    keyboardNeed_ = need;
    delegate_->setKeyboardNeed(need);
    if (currentIndex().isValid()) {
        update(currentIndex());
    }
}

void ToolRowsView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Button numbers belong to the row being left, so the new row starts with the focus on itself.
    setKeyboardNeed(-1);
    QListView::currentChanged(current, previous);
    revealCurrent();
}

void ToolRowsView::revealCurrent() {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        return;
    }
    // The list does not scroll by itself, so the nearest enclosing scroll area is asked to show
    // the row.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget()) {
            const QRect r = visualRect(current);
            const QPoint centre = viewport()->mapTo(area->widget(), r.center());
            // The point is the row's centre, so half its size as margins brings the whole row into
            // view, with a little space above and below.
            area->ensureVisible(centre.x(), centre.y(), r.width() / 2,
                                r.height() / 2 + DesignTokens::kSpace8);
            return;
        }
    }
}

bool ToolRowsView::editNote(const QModelIndex& index) {
    if (!index.isValid() || !(model_->flags(index) & Qt::ItemIsEditable)) {
        return false;
    }
    setCurrentIndex(index);
    // AllEditTriggers forces the editor open although the view's own triggers allow just typing.
    return edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

void ToolRowsView::activate(const QModelIndex& index, ToolRowDelegate::Hit hit) {
    const ToolRow* row = model_->rowAt(index.row());
    if (!row) {
        return;
    }
    // The index is checked against the current row, since its needs may have changed after the hit
    // was recorded.
    if (hit.part == ToolRowDelegate::Part::turnOn && hit.need >= 0 &&
        hit.need < static_cast<int>(row->needs.size())) {
        Q_EMIT turnOnRequested(row->needs[hit.need]);
    } else if (hit.part == ToolRowDelegate::Part::tick && row->tickable) {
        // Asks for the opposite of the present state and changes nothing here; the tick moves when
        // the model is given new rows.
        Q_EMIT tickRequested(row->name, !row->enabled);
    }
}

void ToolRowsView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The keyboard is at work: the ring shows, also after a click.
        window()->setAttribute(Qt::WA_KeyboardFocusChange);
        break;
    default:
        break;
    }
    const QModelIndex current = currentIndex();
    // With no current row the index gives -1 and rowAt() null, and the key goes to the list's own
    // handling.
    const ToolRow* row = model_->rowAt(current.row());
    // Shift is not among these, so Shift+Space still toggles, while Ctrl, Alt and Meta
    // combinations pass on.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (row && plain) {
        const int needs = static_cast<int>(row->needs.size());
        switch (event->key()) {
        case Qt::Key_Space:
            // Space presses the focused "Turn on" button, or the tick if the row itself has the
            // focus. On a row without a tick, activate() does nothing.
            activate(current, keyboardNeed_ >= 0
                                  ? ToolRowDelegate::Hit{ToolRowDelegate::Part::turnOn, keyboardNeed_}
                                  : ToolRowDelegate::Hit{ToolRowDelegate::Part::tick, -1});
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (keyboardNeed_ >= 0) {
                activate(current, {ToolRowDelegate::Part::turnOn, keyboardNeed_});
            } else {
                editNote(current);
            }
            event->accept();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // Toward the row's end: its "Turn on" buttons in order, then back to the row.
            const bool forward = (event->key() == Qt::Key_Right) != (layoutDirection() == Qt::RightToLeft);
            const int next =
                forward ? std::min(keyboardNeed_ + 1, needs - 1) : std::max(keyboardNeed_ - 1, -1);
            setKeyboardNeed(next);
            event->accept();
            return;
        }
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

void ToolRowsView::mousePressEvent(QMouseEvent* event) {
    // The pointer is at work: the ring goes until a key moves the focus again.
    window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
    // The base class goes first because it changes the current row, which may scroll the page or
    // close an editor; the row's rectangle is read after that.
    QListView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    pressedIndex_ = index;
    // Cleared on each press, so a right click or a press on empty space leaves nothing for the
    // release to act on.
    pressed_ = {};
    if (index.isValid() && event->button() == Qt::LeftButton) {
        const QRect r = visualRect(index);
        pressed_ =
            delegate_->hitAt(index.row(), viewport()->width(), event->position().toPoint() - r.topLeft());
    }
}

void ToolRowsView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second click is one more press, as on a check box.
    mousePressEvent(event);
}

void ToolRowsView::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    const ToolRowDelegate::Hit pressed = pressed_;
    // The persistent index keeps the pressed row recognisable if the rows changed while the button
    // was down.
    const bool same = index.isValid() && QPersistentModelIndex(index) == pressedIndex_;
    // Forgotten before any action, because the signals sent below can change the rows.
    pressed_ = {};
    pressedIndex_ = QPersistentModelIndex();
    if (!same || event->button() != Qt::LeftButton || pressed.part == ToolRowDelegate::Part::none) {
        return;
    }
    const QRect r = visualRect(index);
    // Press and release must meet the same part, and for "Turn on" the same button, so sliding off
    // before letting go cancels the click.
    if (delegate_->hitAt(index.row(), viewport()->width(), event->position().toPoint() - r.topLeft()) !=
        pressed) {
        return;
    }
    if (pressed.part == ToolRowDelegate::Part::note) {
        editNote(index);
    } else {
        activate(index, pressed);
    }
}

} // namespace velquin
