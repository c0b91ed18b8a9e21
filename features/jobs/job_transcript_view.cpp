/*
 * Turns a call transcript into list rows, paints them as speech bubbles, and keeps the list
 * exactly as tall as its rows. The model derives display lines from the turns, and the delegate
 * keeps one cache slot per row holding either a cheap height estimate or a finished layout. The
 * view adds those heights up in fitHeight() and has rows near the page's visible part wrapped in
 * layOutVisibleRows(), which runs on show, on resize and when a surrounding area scrolls. Painting
 * reuses the cached line breaks, and a row first wrapped there reports a differing height through
 * a queued signal. A change of fonts, direction or style has to go through relayout(), because the
 * cache is keyed by width alone.
 */
#include "features/jobs/job_transcript_view.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/media_watch.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/scroll_anchor.h"
#include "features/jobs/job_detail_sections.h"
#include "features/jobs/job_view_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace velquin::jobs {

namespace {

// Share of the row's width that a bubble may take, its side padding included.
constexpr qreal kBubbleShare = 0.85;
constexpr int kBubbleRadius = 16;

// A text's own reading direction: an English turn in an Arabic window keeps
// its full stop at its end.
Qt::LayoutDirection directionOf(const QString& text) {
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

// x of a box laid out from the left, mirrored under right to left.
int placed(int x, int w, int width, bool rtl) {
    // For example, a 124 wide box at x 276 in a 400 wide row moves to 400 - 276 - 124 = 0 under
    // right to left.
    return rtl ? width - x - w : x;
}

} // namespace

// The lines refer to turns by index, so they are built from turns_ after the move and both change
// within one model reset. Pointers handed out earlier by lineAt() and turnAt() do not survive this
// call.
void JobTranscriptModel::setTranscript(std::vector<JobTranscriptTurn> turns,
                                       std::optional<qint64> omittedAfter, QString agentLabel,
                                       QString recipientLabel, QString omittedNote) {
    beginResetModel();
    turns_ = std::move(turns);
    lines_ = transcriptLines(turns_, omittedAfter);
    agent_ = std::move(agentLabel);
    recipient_ = std::move(recipientLabel);
    note_ = std::move(omittedNote);
    endResetModel();
}

int JobTranscriptModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(lines_.size());
}

const TranscriptLine* JobTranscriptModel::lineAt(int row) const {
    return row >= 0 && size_t(row) < lines_.size() ? &lines_[size_t(row)] : nullptr;
}

// Gives null for the omission note as well as for a row or turn index out of range, so callers
// test the result before reading a turn.
const JobTranscriptTurn* JobTranscriptModel::turnAt(int row) const {
    const TranscriptLine* line = lineAt(row);
    if (!line || line->kind != TranscriptLine::Kind::turn || line->turn < 0 ||
        size_t(line->turn) >= turns_.size())
        return nullptr;
    return &turns_[size_t(line->turn)];
}

// Follows the line's label flag, so a turn without a shown label gives an empty string here
// although data() still names its speaker.
QString JobTranscriptModel::labelAt(int row) const {
    const TranscriptLine* line = lineAt(row);
    if (!line || line->kind != TranscriptLine::Kind::turn || !line->label)
        return {};
    return line->agent ? agent_ : recipient_;
}

// A turn reads as speaker, text and, when it has one, offset, joined by commas; the omission row
// reads as the note itself. Other roles get an empty value, since the delegate takes what it
// paints straight from the model's own accessors.
QVariant JobTranscriptModel::data(const QModelIndex& index, int role) const {
    const TranscriptLine* line = lineAt(index.row());
    if (!line || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    if (line->kind == TranscriptLine::Kind::omitted)
        return note_;
    const JobTranscriptTurn* turn = turnAt(index.row());
    if (!turn)
        return {};
    // Every bubble reads with its speaker, shown or not.
    QStringList parts{line->agent ? agent_ : recipient_, turn->text};
    if (turn->offset)
        parts << *turn->offset;
    return parts.join(QStringLiteral(", "));
}

JobTranscriptDelegate::JobTranscriptDelegate(JobTranscriptModel* model, QListView* view)
    : QStyledItemDelegate(view), model_(model), view_(view) {}

// Fonts go together with the layouts, as both depend on the theme and the text scale. The next
// measurement builds them anew.
void JobTranscriptDelegate::clearCache() {
    cache_.clear();
    fonts_.reset();
}

// Built on first use and kept until clearCache(). The average character widths serve the estimates
// alone; a real layout measures the text itself.
const JobTranscriptDelegate::Fonts& JobTranscriptDelegate::fonts() const {
    if (!fonts_) {
        const AppTextTheme& type = textTheme(view_);
        const qreal scale = textScaleOf(view_);
        fonts_ = Fonts{scaledFont(type.bodyMedium, scale),      scaledFont(type.bodySmall, scale),
                       scaledFont(type.labelMedium, scale),     scaledFont(type.bodySmall, scale),
                       textLineHeight(type.bodyMedium, scale),  textLineHeight(type.bodySmall, scale),
                       textLineHeight(type.labelMedium, scale), textLineHeight(type.bodySmall, scale)};
        fonts_->textAdvance = QFontMetricsF(fonts_->text).averageCharWidth();
        fonts_->noteAdvance = QFontMetricsF(fonts_->note).averageCharWidth();
    }
    return *fonts_;
}

// The row must lie within the model, which callers check first. A changed row count drops the
// whole cache, so a reference returned here is good only until the cache is next reassigned or
// cleared.
JobTranscriptDelegate::Laid& JobTranscriptDelegate::slot(int row) const {
    if (cache_.size() != size_t(model_->rowCount()))
        cache_.assign(size_t(model_->rowCount()), Laid{});
    return cache_[size_t(row)];
}

namespace {

// The widest a bubble's text may be in a row of that width.
int maxBubbleInner(int width) {
    // The 24 is the bubble's padding, 12 on either side. A 400 wide row gives 340 - 24 = 316; a
    // row of width 0 still gives 1, so the wrap width stays positive.
    return std::max(24 + 1, int(std::floor(width * kBubbleShare))) - 24;
}

// Lines a text is likely to wrap to, from its length alone.
int estimatedLines(const QString& text, qreal advance, int width) {
    if (text.isEmpty() || width <= 0)
        return 1;
    // 100 characters of 7 px in 316 px come to 700 / 316, about 2.2, and so to 3 lines. Line
    // breaks within the text are not counted, which is one way the real layout can differ.
    return std::max(1, int(std::ceil(text.size() * advance / width)));
}

} // namespace

// Adds up the same spacings as laid(), so a change to the paddings there has to be made here too,
// or rows jump when they are wrapped. With a top spacing of 12, a 16 px label line and three 20 px
// text lines, a turn without offset takes 12 + 16 + 4 + 8 + 60 + 8 = 108.
int JobTranscriptDelegate::estimate(int row, int width) const {
    const TranscriptLine* line = model_->lineAt(row);
    if (!line)
        return 0;
    const Fonts& fonts = this->fonts();
    if (line->kind == TranscriptLine::Kind::omitted)
        return 8 + estimatedLines(model_->omittedNote(), fonts.noteAdvance, width) * fonts.noteLine + 8;
    const JobTranscriptTurn* turn = model_->turnAt(row);
    int y = line->topSpacing;
    if (line->label)
        y += fonts.labelLine + 4;
    const int lines = turn ? estimatedLines(turn->text, fonts.textAdvance, maxBubbleInner(width)) : 1;
    const int offsetH = turn && turn->offset ? 4 + fonts.offsetLine : 0;
    return y + 8 + lines * fonts.textLine + offsetH + 8;
}

// Cheap enough to call for the whole list. A slot filled for this width is returned as it is,
// estimated or exact; one from another width is thrown away and estimated again, so a resize turns
// exact rows back into estimates.
int JobTranscriptDelegate::heightOf(int row, int width) const {
    if (row < 0 || row >= model_->rowCount())
        return 0;
    Laid& l = slot(row);
    if (l.width != width) {
        l = Laid{};
        l.width = width;
        l.height = estimate(row, width);
    }
    return l.height;
}

bool JobTranscriptDelegate::isLaidOut(int row, int width) const {
    if (row < 0 || row >= model_->rowCount())
        return false;
    const Laid& l = slot(row);
    return l.width == width && l.exact;
}

// Wraps the row's text and replaces whatever the slot held, unless it is already exact for this
// width. Rectangles are relative to the row's top left corner, with mirroring already applied, so
// paint() has just to translate.
const JobTranscriptDelegate::Laid& JobTranscriptDelegate::laid(int row, int width) const {
    Laid& l = slot(row);
    if (l.width == width && l.exact)
        return l;
    const Fonts& fonts = this->fonts();
    l = Laid{};
    l.width = width;
    // Set before the line is looked up, so a row without one counts as laid out with height 0 and
    // is not tried again.
    l.exact = true;
    const bool rtl = view_->layoutDirection() == Qt::RightToLeft;
    JobTranscriptRowGeometry& g = l.geometry;
    const TranscriptLine* line = model_->lineAt(row);
    if (!line)
        return l;
    if (line->kind == TranscriptLine::Kind::omitted) {
        const auto lines =
            wrapTextLines(model_->omittedNote(), fonts.note, width, directionOf(model_->omittedNote()));
        // A text that wraps to no lines still takes the height of one, as in the estimate.
        const int h = std::max<int>(1, int(lines.size())) * fonts.noteLine;
        g.note = QRect(0, 8, width, h);
        // Start and length of the wrapped lines are kept so that painting need not wrap again.
        for (const WrappedTextLine& w : lines)
            l.textLines.emplace_back(w.start, w.length);
        g.height = 8 + h + 8;
        l.height = g.height;
        return l;
    }
    const JobTranscriptTurn* turn = model_->turnAt(row);
    int y = line->topSpacing;
    if (line->label) {
        // Inset by 4 at both sides; the width stops at 0 in a row narrower than 8.
        g.label = QRect(4, y, std::max(0, width - 8), fonts.labelLine);
        y += fonts.labelLine + 4;
    }
    const int maxInner = maxBubbleInner(width);
    const QString text = turn ? turn->text : QString();
    const auto lines = wrapTextLines(text, fonts.text, maxInner, directionOf(text));
    // The bubble shrinks to its widest line, rounded up so that the line is not cut by a fraction
    // of a pixel.
    int inner = 0;
    for (const WrappedTextLine& w : lines) {
        inner = std::max(inner, int(std::ceil(w.width)));
        l.textLines.emplace_back(w.start, w.length);
    }
    const int textH = std::max<int>(1, int(lines.size())) * fonts.textLine;
    int offsetH = 0;
    if (turn && turn->offset) {
        // A short text with a longer offset takes the offset's width. The clamp below keeps the
        // result between 1 and the widest allowed.
        inner = std::max(inner, int(std::ceil(QFontMetricsF(fonts.offset).horizontalAdvance(*turn->offset))));
        offsetH = 4 + fonts.offsetLine;
    }
    inner = std::clamp(inner, 1, maxInner);
    const int bw = inner + 24;
    const int bh = 8 + textH + offsetH + 8;
    // The agent's side is the end: right in left to right.
    const int bx = placed(line->agent ? width - bw : 0, bw, width, rtl);
    // With a text 100 wide in a 400 wide row the bubble is 124 wide, and the agent's starts at 276
    // in left to right, at 0 in right to left.
    g.bubble = QRect(bx, y, bw, bh);
    g.text = QRect(bx + 12, y + 8, inner, textH);
    if (offsetH)
        g.offset = QRect(bx + 12, y + 8 + textH + 4, inner, fonts.offsetLine);
    g.height = y + bh;
    l.height = g.height;
    return l;
}

// Forces the real layout and returns a copy, so the caller may keep it while the cache changes. A
// row out of range gives an empty geometry.
JobTranscriptRowGeometry JobTranscriptDelegate::geometryOf(int row, int width) const {
    if (row < 0 || row >= model_->rowCount())
        return {};
    return laid(row, width).geometry;
}

// Uses the viewport's width, the same one paint() and fitHeight() use, so that they share cache
// slots. The height may still be an estimate.
QSize JobTranscriptDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int width = view_->viewport()->width();
    return {width, heightOf(index.row(), width)};
}

void JobTranscriptDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const int row = index.row();
    const TranscriptLine* line = model_->lineAt(row);
    if (!line)
        return;
    const int width = view_->viewport()->width();
    // Wraps the row now if that has not happened yet. The list placed the row by an earlier
    // height, hence the comparison with the option's rectangle that follows.
    const Laid& l = laid(row, width);
    const JobTranscriptRowGeometry& g = l.geometry;
    // A row that came into view without the list noticing: its real height
    // takes effect after this frame.
    if (g.height != option.rect.height())
        Q_EMIT const_cast<JobTranscriptDelegate*>(this)->heightsChanged();
    const AppColors& c = AppColors::of(view_);
    const Fonts& fonts = this->fonts();
    const bool rtl = option.direction == Qt::RightToLeft;
    // The alignment is absolute because the painter's direction is set per text below and would
    // otherwise flip left and right: an English turn in an Arabic window stays at the window's
    // leading side.
    const Qt::Alignment leading = Qt::AlignAbsolute |
                                  (option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                                  Qt::AlignVCenter;
    p->save();
    p->translate(option.rect.topLeft());
    p->setLayoutDirection(option.direction);
    p->setRenderHint(QPainter::Antialiasing);
    // Draws the ranges recorded by laid(), so the text passed in must be the one that was wrapped
    // there. Trimming drops the whitespace left at a break, which would shift centred and right
    // aligned lines.
    auto drawLines = [&](const QString& text, const QRect& box, const QFont& font, int lineH,
                         Qt::Alignment align) {
        p->setFont(font);
        p->setLayoutDirection(directionOf(text));
        int y = box.top();
        for (const auto& [start, length] : l.textLines) {
            p->drawText(QRect(box.left(), y, box.width(), lineH), int(align),
                        text.mid(start, length).trimmed());
            y += lineH;
        }
    };
    if (line->kind == TranscriptLine::Kind::omitted) {
        p->setPen(c.textTertiary);
        drawLines(model_->omittedNote(), g.note, fonts.note, fonts.noteLine,
                  Qt::AlignHCenter | Qt::AlignVCenter);
        p->restore();
        return;
    }
    const JobTranscriptTurn* turn = model_->turnAt(row);
    if (line->label) {
        p->setFont(fonts.label);
        // A label too long for the row is cut with an ellipsis, as its box has the height of one
        // line.
        p->setPen(c.textTertiary);
        const QString label =
            QFontMetrics(fonts.label).elidedText(model_->labelAt(row), Qt::ElideRight, g.label.width());
        p->setLayoutDirection(directionOf(label));
        // The agent's label stands at the end side, the recipient's at the start side.
        const bool right = line->agent != rtl;
        // The agent is at the right in left to right and at the left in right to left; the
        // recipient is the reverse. Comparing the two flags gives exactly that.
        p->drawText(g.label,
                    int(Qt::AlignAbsolute | (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter),
                    label);
    }
    const AppThemeData* theme = AppTheme::of(view_);
    const bool dark = theme && theme->brightness == Brightness::dark;
    // The half pixel inset centres the 1 px border on whole pixels, which keeps it sharp under
    // antialiasing and inside the bubble's box.
    const QRectF r = QRectF(g.bubble).adjusted(0.5, 0.5, -0.5, -0.5);
    // The agent's square corner is at the bottom end, the recipient's at the bottom start.
    const bool squareRight = line->agent != rtl;
    QPainterPath path;
    path.addRoundedRect(r, kBubbleRadius, kBubbleRadius);
    QPainterPath corner;
    const qreal s = kBubbleRadius;
    // A square as large as the corner radius covers one rounded corner. Uniting the two shapes
    // leaves a single outline, so the border has no seam across the bubble.
    corner.addRect(squareRight ? QRectF(r.right() - s, r.bottom() - s, s, s)
                               : QRectF(r.left(), r.bottom() - s, s, s));
    path = path.united(corner);
    if (line->agent) {
        p->fillPath(path, dark ? c.surfaceRaised : c.surfaceSunken);
    } else {
        p->fillPath(path, c.surface);
        p->setPen(QPen(c.border, 1));
        p->drawPath(path);
    }
    if (turn) {
        p->setPen(c.textPrimary);
        drawLines(turn->text, g.text, fonts.text, fonts.textLine, leading);
        if (turn->offset) {
            p->setFont(fonts.offset);
            // The offset is drawn left to right in either window direction; its place in the box
            // still follows the window through the alignment.
            p->setLayoutDirection(Qt::LeftToRight);
            p->setPen(c.textTertiary);
            p->drawText(g.offset, int(leading), *turn->offset);
        }
    }
    p->restore();
}

// The delegate needs the model and the view, so the model is filled and set first. A result
// without a transcript gives a list of no rows. The height stays 0 until a resize or show leads to
// fitHeight().
JobTranscriptView::JobTranscriptView(const QWidget* context, const JobTargetResult& result,
                                     const JobTarget& target, QWidget* parent)
    : QListView(parent) {
    setObjectName(QStringLiteral("jobs.transcript"));
    const AppLocalizations t = localizationsOrEnglish(context);
    model_ = new JobTranscriptModel(this);
    model_->setTranscript(result.transcript.value_or(std::vector<JobTranscriptTurn>{}),
                          result.transcriptOmittedAfter, t.chatAichatscreenAiLabel(),
                          targetDisplayName(target), t.jobsTranscriptOmitted());
    setModel(model_);
    delegate_ = new JobTranscriptDelegate(model_, this);
    setItemDelegate(delegate_);
    setUpPaintedList(this);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A new text scale or theme lays the texts out again.
    new MediaWatch(this, [this] { relayout(); });
    // Queued: the list is painting when it learns of it.
    connect(
        delegate_, &JobTranscriptDelegate::heightsChanged, this,
        [this] {
            fitHeight();
            scheduleDelayedItemsLayout();
            ScrollAnchor::contentMoved(this);
        },
        Qt::QueuedConnection);
    // Laid out once the page gives it a width.
    setFixedHeight(0);
}

// Reports the fixed height set by fitHeight(), so layouts give the list the room its rows add up
// to.
QSize JobTranscriptView::sizeHint() const {
    return {QListView::sizeHint().width(), height()};
}

QSize JobTranscriptView::minimumSizeHint() const {
    return {0, height()};
}

// Sums exact and estimated heights alike and leaves the widget alone when neither width nor total
// has changed. Setting the height can bring a resize event and with it another call of
// layOutVisibleRows(), which is why that method guards against re-entry.
void JobTranscriptView::fitHeight() {
    const int width = viewport()->width();
    int total = 0;
    for (int row = 0; row < model_->rowCount(); ++row)
        total += delegate_->heightOf(row, width);
    if (width == fittedWidth_ && total == fittedHeight_)
        return;
    fittedWidth_ = width;
    fittedHeight_ = total;
    setFixedHeight(total);
}

void JobTranscriptView::layOutVisibleRows() {
    // A hidden list is left for showEvent(), so no text is wrapped before there is something to
    // see.
    if (layingOut_ || !isVisible())
        return;
    bool changed = false;
    {
        // Held while fitHeight() changes the size, as the resize event would start the rounds
        // again from inside. It is released before the scroll anchor is told, so scrolling that
        // follows from that can lay out rows again.
        const QScopedValueRollback<bool> busy(layingOut_, true);
        const int width = viewport()->width();
        // A new height can bring more rows near: a few rounds at most.
        for (int round = 0; round < 3; ++round) {
            const QRect seen = nearRows();
            if (width > 0 && !seen.isEmpty()) {
                int top = 0;
                // Walks down from the first row, adding heights, and stops below the area wanted.
                // Rows above it count with the height they have, estimated or not.
                for (int row = 0; row < model_->rowCount() && top <= seen.bottom(); ++row) {
                    int h = delegate_->heightOf(row, width);
                    if (top + h > seen.top() && !delegate_->isLaidOut(row, width)) {
                        // Asking for the geometry wraps the row and stores the exact height. The
                        // walk goes on with that height, so the next row is tested at its
                        // corrected position.
                        const int laid = delegate_->geometryOf(row, width).height;
                        changed = changed || laid != h;
                        h = laid;
                    }
                    top += h;
                }
            }
            // Another round is needed just when the list's height changed, since that can move or
            // uncover rows near the view.
            const int before = height();
            fitHeight();
            if (height() == before)
                break;
        }
        // The list places its rows by the heights it asked for.
        if (changed)
            doItemsLayout();
    }
    // Rows that settled above the view leave what is in view where it is.
    if (changed)
        ScrollAnchor::contentMoved(this);
}

QRect JobTranscriptView::nearRows() const {
    const QAbstractScrollArea* page = pageScrollArea(this);
    if (!page)
        return viewport()->visibleRegion().boundingRect();
    // The page's view and one view height on either side: rows are at their
    // real height before they come into view, so scrolling shows no row
    // change its height.
    const QRect view(viewport()->mapFrom(page->viewport(), QPoint(0, 0)), page->viewport()->size());
    // With a page view 600 high whose top is at 1000 in the list, this spans 400 to 2199 before it
    // is cut to the list's own area.
    return view.adjusted(0, -view.height(), 0, view.height()).intersected(viewport()->rect());
}

// Names the rows that overlap the range from `from` up to `to`, in the list widget's coordinates,
// hence the start at the viewport's y. With rows 60 high, a y of 0 and a `from` of 100, the first
// one is row 1 at 60 to 120. The last field tells a settled height from an estimate.
std::vector<ScrollAnchorBlock> JobTranscriptView::anchorBlocks(int from, int to) const {
    std::vector<ScrollAnchorBlock> out;
    const int width = viewport()->width();
    int top = viewport()->y();
    for (int row = 0; row < model_->rowCount() && top < to; ++row) {
        const int h = delegate_->heightOf(row, width);
        if (top + h > from)
            out.push_back({QString::number(row), top, top + h, delegate_->isLaidOut(row, width)});
        top += h;
    }
    return out;
}

// The inverse of anchorBlocks(): the key is the row number as text. Anything that is no number, or
// no current row, gives no position.
std::optional<int> JobTranscriptView::anchorBlockTop(const QString& key) const {
    bool ok = false;
    const int row = key.toInt(&ok);
    if (!ok || row < 0 || row >= model_->rowCount())
        return std::nullopt;
    const int width = viewport()->width();
    int top = viewport()->y();
    for (int r = 0; r < row; ++r)
        top += delegate_->heightOf(r, width);
    return top;
}

// Follows the scroll areas at all levels above, since an outer one can move the list too. Old
// connections go first: this runs on each show, and keeping them would lay out several times per
// scroll step or listen to areas the list has left.
void JobTranscriptView::followScrolling() {
    for (const QMetaObject::Connection& c : scrolling_)
        disconnect(c);
    scrolling_.clear();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            scrolling_.push_back(connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                                         [this] { layOutVisibleRows(); }));
    }
}

void JobTranscriptView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    layOutVisibleRows();
}

// Resizes that came while the list was hidden were skipped, so the rows are laid out here. The
// parents are looked up now because the list may have been moved to another page since.
void JobTranscriptView::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    followScrolling();
    layOutVisibleRows();
}

// Row rectangles are stored already mirrored and measured, so a new direction, font or style makes
// them wrong even at the same width.
void JobTranscriptView::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange)
        relayout();
}

// Resetting the fitted width makes fitHeight() apply its result even if the total is unchanged. It
// also runs for a hidden list, with estimates, while the wrapping waits for the show event.
void JobTranscriptView::relayout() {
    delegate_->clearCache();
    fittedWidth_ = -1;
    fitHeight();
    layOutVisibleRows();
    scheduleDelayedItemsLayout();
}

} // namespace velquin::jobs
