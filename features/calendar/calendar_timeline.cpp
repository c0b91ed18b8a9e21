/*
 * Shows a day, a week or side-by-side schedule columns as a 24-hour timeline with timed items on
 * an hour canvas and all-day items in a band above it. New inputs, resizes and changes of locale,
 * direction or font lead to relayout, which computes one shared geometry and then has the header,
 * band and canvas rebuild from it in that order. The three widgets publish hits whose ref is an
 * index into their own entries or the input columns, so hits and the data behind them must be
 * replaced together. Taps, toggles and date steps leave through action callbacks, and their effect
 * shows once setInputs delivers new data.
 */
#include "features/calendar/calendar_timeline.h"

#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/utils/clock.h"
#include "core/widgets/elided_label.h"
#include "features/calendar/calendar_elements.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace velquin {

namespace {

// A full day is therefore 24 * 60 = 1440 px tall in the day view and 24 * 50 = 1200 px in the
// other two.
qreal pixelsPerHour(TimelineKind kind) {
    return kind == TimelineKind::day ? 60 : 50;
}

// With no selected id the optional is empty and no item counts as selected; the check comes before
// the dereference.
bool isSelected(const CalendarTimelineInputs& in, const CalendarItem& item) {
    return in.selectedItemId && *in.selectedItemId == item.id;
}

// Converted to local time because its date is compared with the column dates and its time is
// placed on the hour scale.
QDateTime now() {
    return Clock::instance().now().toLocalTime();
}

} // namespace

// ---- CalendarTimelineView ---------------------------------------------------

CalendarTimelineView::CalendarTimelineView(TimelineKind kind, QWidget* parent)
    : QWidget(parent), kind_(kind) {
    // Indexed by the numeric value of the kind, so the order here must match the enumerators and a
    // new kind needs its own name.
    static const char* names[] = {"calendar.day", "calendar.week", "calendar.schedule"};
    setObjectName(QString::fromLatin1(names[static_cast<int>(kind)]));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Two nested scroll areas: this outer one moves sideways and holds header, band and hours
    // together, so column titles stay over their columns. The inner scroll_ moves vertically and
    // holds the canvas alone, so header and band stay in view while the hours scroll.
    sideways_ = new QScrollArea;
    sideways_->setObjectName(QStringLiteral("calendar.timeline.sideways"));
    sideways_->setFrameShape(QFrame::NoFrame);
    sideways_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body is stretched to the viewport unless its minimum width is larger; relayout uses that
    // minimum to turn sideways scrolling on.
    sideways_->setWidgetResizable(true);
    // The scroll areas stay out of the focus chain so that key presses go to the canvases, where
    // the event filter picks them up.
    sideways_->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(sideways_);
    body_ = new QWidget;
    body_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new TimelineHeader(this);
    band_ = new TimelineBand(this);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("calendar.timeline.scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    canvas_ = new TimelineCanvas(this);
    scroll_->setWidget(canvas_);
    column->addWidget(header_);
    column->addWidget(band_);
    // The stretch factor gives the hours the height that header and band leave over.
    column->addWidget(scroll_, 1);
    sideways_->setWidget(body_);
    // One filter on all three canvases lets paging keys and horizontal flings work wherever in the
    // timeline they happen.
    for (QWidget* w :
         {static_cast<QWidget*>(header_), static_cast<QWidget*>(band_), static_cast<QWidget*>(canvas_)})
        w->installEventFilter(this);
    header_->setVisible(kind_ != TimelineKind::day);
}

CalendarTimelineView::~CalendarTimelineView() = default;

// Lays out at once, before control returns, because the hits hold indices into the previous
// columns and would otherwise point into the new ones.
void CalendarTimelineView::setInputs(CalendarTimelineInputs inputs) {
    inputs_ = std::move(inputs);
    relayout();
}

// The geometry must be complete before the first rebuild call, since the canvases read it back
// through geometryOf. The canvas comes last, after the band has its new height.
void CalendarTimelineView::relayout() {
    // Day and week columns share the timeline's own width (its scroll bar
    // aside); the schedule measures what is in view.
    const int timelineWidth = scroll_->viewport()->width();
    // Before the outer viewport has a width, the widget's own width stands in for it.
    const qreal visible = sideways_->viewport()->width() > 0 ? sideways_->viewport()->width() : width();
    const qreal available = kind_ != TimelineKind::schedule && timelineWidth > 0 ? timelineWidth : visible;
    laidOutWidth_ = timelineWidth;
    geometry_.pixelsPerHour = pixelsPerHour(kind_);
    geometry_.gutter = calendarGutterWidth(this, kind_ == TimelineKind::day ? 52 : 44);
    // The day view starts 8 px down, which leaves room for the midnight label that paintEvent
    // draws 7 px above its hour.
    geometry_.top = kind_ == TimelineKind::day ? 8 : 0;
    const int n = static_cast<int>(inputs_.columns.size());
    if (kind_ == TimelineKind::schedule) {
        const ScheduleWidths w = calendarScheduleWidths(visible, geometry_.gutter, n);
        geometry_.column = w.column;
        geometry_.content = w.content;
        geometry_.scrolls = w.scrolls;
    } else {
        geometry_.content = available;
        geometry_.scrolls = false;
        // A week splits what the gutter leaves into seven: 744 px with a gutter of 44 gives
        // columns of 100. A day is one column with an 8 px margin at its end: 400 px with a gutter
        // of 52 gives 340.
        geometry_.column = kind_ == TimelineKind::week ? (available - geometry_.gutter) / 7
                                                       : available - geometry_.gutter - 8;
    }
    // A minimum wider than the viewport is what makes the outer area scroll. It is rounded up so
    // that a fraction of a pixel is not lost from the last column; 0 lets the body shrink to the
    // viewport again.
    body_->setMinimumWidth(geometry_.scrolls ? static_cast<int>(std::ceil(geometry_.content)) : 0);
    sideways_->setHorizontalScrollBarPolicy(geometry_.scrolls ? Qt::ScrollBarAsNeeded
                                                              : Qt::ScrollBarAlwaysOff);
    header_->rebuild();
    band_->rebuild();
    // The hours on screen stay put when the band above them changes height.
    const qreal newBand = band_->contentHeight();
    QScrollBar* bar = scroll_->verticalScrollBar();
    // A negative bandHeight_ means there is no earlier height to compare with, so the scroll
    // position is left as it is.
    if (bandHeight_ >= 0 && newBand != bandHeight_) {
        // Computed while the bar still has the position and range that belong to the old band
        // height; resizing the band first could change both.
        const qreal offset = calendarBandAnchorOffset(bar->value(), bar->minimum(), bandHeight_, newBand);
        band_->setFixedHeight(static_cast<int>(newBand));
        bar->setValue(static_cast<int>(offset));
    } else {
        band_->setFixedHeight(static_cast<int>(newBand));
    }
    bandHeight_ = newBand;
    canvas_->rebuild();
}

// A week steps from its first day, not from the selected date: with weeks starting on Monday, a
// Wednesday and a step of 1 give the following Monday. Day and schedule move by single days.
QDate CalendarTimelineView::steppedDate(int step) const {
    if (kind_ == TimelineKind::week) {
        const QDate start =
            calendarWeekStart(inputs_.date, calendarFirstDayOfWeek(QLocale(localeTagOf(this))));
        return start.addDays(7 * step);
    }
    return inputs_.date.addDays(step);
}

// Reports the new date and leaves inputs_ untouched. A direction of 0, which a fling may produce,
// does nothing, and neither does an invalid date.
void CalendarTimelineView::step(int direction) {
    if (direction != 0 && actions_.onDateChanged && inputs_.date.isValid())
        actions_.onDateChanged(steppedDate(direction));
}

void CalendarTimelineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// These three changes affect the gutter width, text heights, labels or mirrored rectangles, all of
// which are stored at layout time, so a repaint alone would show old values.
void CalendarTimelineView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange ||
        event->type() == QEvent::FontChange)
        relayout();
}

void CalendarTimelineView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (firstScrollDone_)
        return;
    // Set before the timer is queued, so a second show before it fires does not start a second
    // scroll.
    firstScrollDone_ = true;
    // The scroll waits for the event loop, because the scroll bar's range may not be settled while
    // the show event is being handled. The guarded pointer and the visibility check cover a view
    // that is deleted or hidden in between.
    QPointer<CalendarTimelineView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            self->scrollToNowOnce();
    });
}

// Day and schedule move only when they show today. On other dates they keep their position.
void CalendarTimelineView::scrollToNowOnce() {
    // The week view opens at the current hour whatever week it shows.
    const QDateTime current = now();
    if (kind_ != TimelineKind::week && inputs_.date != current.date())
        return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Capped at the end of the scroll range; an animation aimed beyond it would spend its last
    // part standing still against the stop.
    const int target = std::min(
        bar->maximum(), static_cast<int>(calendarFirstScrollOffset(current.time(), geometry_.pixelsPerHour)));
    const int duration = DesignTokens::motionDuration(this, 300);
    // A duration of zero or less means no motion, so the bar jumps straight to the target.
    if (duration <= 0) {
        bar->setValue(target);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // The bar is the context object, so the connection ends with it and the lambda cannot use a
    // deleted bar.
    connect(animation, &QVariantAnimation::valueChanged, bar,
            [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    firstScroll_ = animation;
    // The animation deletes itself when it stops, so a plain pointer to it must not be used after
    // that.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Sees the events of header, band and canvas before they do. The keys handled here are consumed,
// while mouse events are only observed and passed on, so that taps still reach the hits.
bool CalendarTimelineView::eventFilter(QObject* watched, QEvent* event) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (watched == scroll_->viewport()) {
        if (event->type() == QEvent::Resize && scroll_->viewport()->width() != laidOutWidth_)
            relayout();
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        QScrollBar* bar = scroll_->verticalScrollBar();
        switch (key->key()) {
        case Qt::Key_Left:
            // Left and Right follow the reading direction: in a right-to-left layout Left goes
            // forward. Page Up and Page Down mean back and forward in both directions.
            step(rtl ? 1 : -1);
            return true;
        case Qt::Key_Right:
            step(rtl ? -1 : 1);
            return true;
        case Qt::Key_PageUp:
            step(-1);
            return true;
        case Qt::Key_PageDown:
            step(1);
            return true;
        case Qt::Key_Up:
            // Moves by one hour, 60 px in a day and 50 px otherwise. The scroll bar clamps the
            // value, so no range check is needed.
            bar->setValue(bar->value() - static_cast<int>(geometry_.pixelsPerHour));
            return true;
        case Qt::Key_Down:
            bar->setValue(bar->value() + static_cast<int>(geometry_.pixelsPerHour));
            return true;
        default:
            break;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A press replaces any samples left from an earlier drag with a single new one. Global
        // positions are used because the watched widget can move under the pointer while its area
        // scrolls.
        drag_.assign(1, {mouse->globalPosition().x(), static_cast<qint64>(mouse->timestamp())});
        break;
    }
    case QEvent::MouseMove:
        if (!drag_.empty()) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            drag_.push_back({mouse->globalPosition().x(), static_cast<qint64>(mouse->timestamp())});
            // Keeps the eight newest samples, oldest first; the release code relies on that order.
            if (drag_.size() > 8)
                drag_.erase(drag_.begin());
        }
        break;
    case QEvent::MouseButtonRelease:
        if (!drag_.empty()) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const Sample last{mouse->globalPosition().x(), static_cast<qint64>(mouse->timestamp())};
            // The speed over the last 100 ms of the drag.
            Sample from = drag_.front();
            // Picks the oldest sample that is at most 100 ms old. With samples at 0, 50 and 120 ms
            // and a release at 200 ms that is the one at 120. If none is that recent, the oldest
            // kept sample is used, which gives a low speed for a drag that paused.
            for (const Sample& s : drag_) {
                if (last.t - s.t <= 100) {
                    from = s;
                    break;
                }
            }
            drag_.clear();
            const qint64 dt = last.t - from.t;
            // Needs elapsed time, which also rules out a division by zero, and at least 8 px of
            // travel, so a slightly shaky tap does not change the date. The speed is in pixels per
            // second: 60 px in 80 ms is 750.
            if (dt > 0 && std::abs(last.x - from.x) >= 8)
                step(calendarFlingStep((last.x - from.x) * 1000.0 / static_cast<qreal>(dt), rtl));
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- TimelineCanvas ---------------------------------------------------------

TimelineCanvas::TimelineCanvas(CalendarTimelineView* view) : CalendarCanvas(view), view_(view) {
    setObjectName(QStringLiteral("calendar.timeline.canvas"));
}

// The height is the top margin, 24 hours and the bottom padding: 8 + 1440 plus padding for a day,
// 1200 plus padding for the others.
QSize TimelineCanvas::sizeHint() const {
    const TimelineGeometry& g = view_->geometryOf();
    return QSize(
        static_cast<int>(g.content),
        static_cast<int>(g.top + 24 * g.pixelsPerHour + DesignTokens::adaptiveBottomPadding(this, true)));
}

void TimelineCanvas::rebuild() {
    const TimelineGeometry& g = view_->geometryOf();
    const CalendarTimelineInputs& in = view_->inputs();
    // The scroll area may stretch the canvas to its viewport but not shrink it below this, and
    // that difference is the vertical scroll range.
    setMinimumHeight(sizeHint().height());
    blocks_.clear();
    // Runs parallel to blocks_: the same index gives the column a block belongs to, so both are
    // cleared and filled together.
    blockColumn_.clear();
    const TimelineKind kind = view_->kind();
    for (size_t c = 0; c < in.columns.size(); ++c) {
        std::vector<CalendarItem> timed;
        for (const CalendarItem& item : in.columns[c].items) {
            // All-day items are left out here because the band shows them.
            if (!item.allDay)
                timed.push_back(item);
        }
        qreal start = 0;
        qreal width = 0;
        qreal minHeight = 22;
        switch (kind) {
        case TimelineKind::day:
            start = g.gutter;
            width = g.column;
            break;
        case TimelineKind::week:
            // The small insets, 1 px for a week and 2 px on both sides for a schedule, keep blocks
            // off the column edge.
            start = g.columnX(static_cast<int>(c)) + 1;
            width = g.column;
            minHeight = 18;
            break;
        case TimelineKind::schedule:
            start = g.columnX(static_cast<int>(c)) + 2;
            width = g.column - 4;
            minHeight = 20;
            break;
        }
        for (TimelineBlock& b :
             layoutTimelineBlocks(std::move(timed), g.pixelsPerHour, minHeight, start, width)) {
            // The layout call is given no top margin, so it is added here to line the blocks up
            // with the hour labels and lines.
            b.y += g.top;
            blocks_.push_back(std::move(b));
            blockColumn_.push_back(static_cast<int>(c));
        }
    }
    nowY_.reset();
    const QDateTime current = now();
    // A week may contain today while its selected date is another day, so it looks through its
    // columns. The other kinds compare the selected date.
    const bool showsToday = std::any_of(in.columns.begin(), in.columns.end(),
                                        [&](const TimelineColumn& c) { return c.date == current.date(); });
    if ((kind == TimelineKind::week && showsToday) ||
        (kind != TimelineKind::week && in.date == current.date()))
        nowY_ = g.top + calendarNowLineOffset(current.time(), g.pixelsPerHour);

    // Tab walks the blocks in time order.
    std::vector<size_t> order(blocks_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indices and not the blocks themselves, because paintEvent needs blocks_ in layout
    // order for overlaps. Equal start times go by column, and the stable sort keeps layout order
    // for what is still equal.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        if (blocks_[a].item.startTime != blocks_[b].item.startTime)
            return blocks_[a].item.startTime < blocks_[b].item.startTime;
        return blockColumn_[a] < blockColumn_[b];
    });
    std::vector<CalendarHit> hits;
    for (size_t i : order) {
        CalendarHit hit;
        hit.rect = blockRect(i);
        // Read from the block the hit names: hits and blocks are replaced together.
        hit.describe = [this, i] { return calendarBlockAccessibleLabel(this, blocks_[i].item); };
        hit.selected = isSelected(in, blocks_[i].item);
        // Leads from the position in tab order back to the block, since the two orders can differ.
        hit.ref = static_cast<int>(i);
        hits.push_back(std::move(hit));
    }
    setHits(std::move(hits));
    updateGeometry();
}

// The rectangle for hits and for the repaint test, mirrored for right-to-left layouts. The index
// must be valid for blocks_.
QRectF TimelineCanvas::blockRect(size_t index) const {
    const TimelineGeometry& g = view_->geometryOf();
    const TimelineBlock& b = blocks_[index];
    QRectF r(b.x, b.y, b.width, b.height);
    if (view_->kind() != TimelineKind::day) {
        // Week and schedule columns cut a block at their lower edge.
        const qreal bottom = g.top + 24 * g.pixelsPerHour;
        // At 50 px per hour a block at 1187.5 with a height of 18 would reach 1205.5; it is cut to
        // 1200, the end of the day.
        r.setBottom(std::min(r.bottom(), bottom));
    }
    return calendarMirrored(r, width(), layoutDirection() == Qt::RightToLeft);
}

void TimelineCanvas::resizeEvent(QResizeEvent* event) {
    CalendarCanvas::resizeEvent(event);
    // Hit areas are mirrored against the width.
    if (event->oldSize().width() != width())
        rebuild();
}

void TimelineCanvas::activateHit(int index) {
    if (index < 0 || index >= static_cast<int>(hits().size()))
        return;
    const size_t block = static_cast<size_t>(hits()[size_t(index)].ref);
    // Hands over a copy, because the callback may lead to setInputs, which replaces blocks_ while
    // the call is still running.
    if (view_->actions().onItemTap)
        view_->actions().onItemTap(CalendarItem(blocks_[block].item));
}

void TimelineCanvas::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const TimelineGeometry& g = view_->geometryOf();
    const CalendarTimelineInputs& in = view_->inputs();
    const AppColors& colors = AppColors::of(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal w = width();
    const QFont caption = calendarCaptionFont(this);
    const qreal labelHeight = QFontMetricsF(caption).height();
    p.setFont(caption);
    const TimelineKind kind = view_->kind();
    texts_.beginPaint(this);
    // Hour labels in the gutter, end-aligned.
    for (int h = kind == TimelineKind::day ? 0 : 1; h < 24; ++h) {
        const qreal y = g.top + h * g.pixelsPerHour;
        const qreal gap = kind == TimelineKind::day ? 8 : 6;
        const QRectF box = calendarMirrored(QRectF(0, y - 7, g.gutter - gap, labelHeight), w, rtl);
        p.setPen(colors.textSecondary);
        drawTextIn(&p, box, Qt::AlignTrailing | Qt::AlignTop, calendarHourLabel(this, h), layoutDirection());
    }
    // Hour lines.
    if (kind == TimelineKind::day) {
        for (int h = 0; h < 24; ++h) {
            // The day's line runs through the middle of its label: with a label height of 14 it
            // falls exactly on the hour.
            const qreal y = g.top + h * g.pixelsPerHour - 7 + labelHeight / 2;
            p.fillRect(calendarMirrored(QRectF(g.gutter, y, w - g.gutter, 1), w, rtl), colors.border);
        }
    } else {
        for (size_t c = 0; c < in.columns.size(); ++c) {
            const qreal x = g.columnX(static_cast<int>(c));
            // The start edge hour by hour: one fill of the whole height is
            // split across threads, which costs more than it saves.
            if (kind == TimelineKind::schedule) {
                for (int h = 0; h < 24; ++h)
                    p.fillRect(calendarMirrored(QRectF(x, h * g.pixelsPerHour, 1, g.pixelsPerHour), w, rtl),
                               colors.border);
            }
            for (int h = 0; h < 24; ++h)
                p.fillRect(calendarMirrored(QRectF(x, h * g.pixelsPerHour, g.column, 1), w, rtl),
                           colors.border);
        }
    }
    // Blocks, in layout order so a later one paints over an earlier one.
    for (size_t i = 0; i < blocks_.size(); ++i) {
        const TimelineBlock& b = blocks_[i];
        // Only the blocks in the exposed part: a scrolled day shows a few hours of 24.
        if (!event->rect().intersects(blockRect(i).toAlignedRect().adjusted(-1, -1, 1, 1)))
            continue;
        const QColor color = calendarItemColor(b.item, in.colorByKey, colors);
        p.save();
        if (kind != TimelineKind::day) {
            // Limits a block to its own column and to the 24 hours. The block is painted at full
            // height below, so this clip makes the visible part end where blockRect ends the hit
            // area.
            const QRectF col(g.columnX(blockColumn_[i]), 0, g.column, 24 * g.pixelsPerHour);
            p.setClipRect(calendarMirrored(col, w, rtl));
        }
        paintCalendarBlock(p, this, calendarMirrored(QRectF(b.x, b.y, b.width, b.height), w, rtl), b.item,
                           color, isSelected(in, b.item), kind == TimelineKind::week, &texts_);
        // Drops the clip as well; without this the next block would be limited to this block's
        // column.
        p.restore();
    }
    if (nowY_) {
        // The day's marker is 8 px high, centred on the current time, and reaches 4 px into the
        // gutter.
        if (kind == TimelineKind::day) {
            paintCalendarNowLine(
                p, this, calendarMirrored(QRectF(g.gutter - 4, *nowY_ - 4, w - g.gutter + 4, 8), w, rtl),
                true);
        } else {
            for (size_t c = 0; c < in.columns.size(); ++c) {
                // A week marks today's column only. A schedule marks every column, as nowY_ is set
                // there only if the selected date is today.
                if (kind == TimelineKind::week && in.columns[c].date != now().date())
                    continue;
                paintCalendarNowLine(
                    p, this,
                    calendarMirrored(QRectF(g.columnX(static_cast<int>(c)), *nowY_, g.column, 2), w, rtl),
                    false);
            }
        }
    }
    paintFocusRing(p);
}

// ---- TimelineBand -----------------------------------------------------------

TimelineBand::TimelineBand(CalendarTimelineView* view) : CalendarCanvas(view), view_(view) {
    setObjectName(QStringLiteral("calendar.timeline.band"));
}

// Works out entries, hits and height_ in one pass, and relayout then sizes the widget from that
// height. Entries stay in column order for painting while the hits follow reading order.
void TimelineBand::rebuild() {
    const TimelineGeometry& g = view_->geometryOf();
    const CalendarTimelineInputs& in = view_->inputs();
    entries_.clear();
    headingHeight_ = 0;
    const TimelineKind kind = view_->kind();
    std::vector<CalendarHit> hits;
    const AppLocalizations t = localizationsOrEnglish(this);
    const qreal chipHeight = std::ceil(QFontMetricsF(calendarCaptionFont(this)).height() + 4);
    // Filled with one key per entry in week and schedule, so the same index works in both lists.
    struct ReadKey {
        QDate day;
        qint64 start;
        size_t column;
    };
    std::vector<ReadKey> readOrder;
    qreal bottom = 0;
    if (kind == TimelineKind::day) {
        std::vector<CalendarItem> allDay;
        // The conditional yields a temporary list that lives for the whole loop, and columns[0] is
        // read only when a column exists.
        for (const CalendarItem& item :
             in.columns.empty() ? std::vector<CalendarItem>{} : in.columns[0].items) {
            if (item.allDay)
                allDay.push_back(item);
        }
        if (!allDay.empty()) {
            headingHeight_ = std::ceil(calendarTextTheme(this).labelMedium.lineHeight() * textScaleOf(this));
            CalendarHit heading;
            heading.heading = true;
            heading.label = t.dayViewTasksHeader();
            // The margins are equal on both sides, so this rectangle needs no mirroring for
            // right-to-left layouts.
            heading.rect = QRectF(16, 12, width() - 32, headingHeight_);
            hits.push_back(heading);
            // Entries are 48 px high with a 4 px gap. With a heading of 16 px the first starts at
            // 32 and the second at 84, which leaves bottom at 136 and height_ at 139.
            qreal y = 12 + headingHeight_ + 4;
            for (const CalendarItem& item : allDay) {
                entries_.push_back({EntryKind::entry, item, in.date, 0, QRectF(16, y, width() - 32, 48)});
                y += 52;
            }
            bottom = y;
        }
    } else {
        const bool week = kind == TimelineKind::week;
        readOrder.reserve(in.columns.size() * 3);
        bool any = false;
        qreal tallest = 0;
        for (size_t c = 0; c < in.columns.size(); ++c) {
            std::vector<CalendarItem> allDay;
            for (const CalendarItem& item : in.columns[c].items) {
                if (item.allDay)
                    allDay.push_back(item);
            }
            if (allDay.empty())
                continue;
            any = true;
            const qreal side = week ? 1 : 2;
            const qreal x = g.columnX(static_cast<int>(c)) + side;
            const qreal cw = g.column - 2 * side;
            qreal y = 2;
            // At most two items are shown per column and the rest are folded into one line: five
            // items give two entries and a count of 3.
            for (size_t i = 0; i < std::min<size_t>(2, allDay.size()); ++i) {
                const qreal h = week ? chipHeight : 48;
                entries_.push_back({week ? EntryKind::chip : EntryKind::entry, allDay[i], in.columns[c].date,
                                    0, QRectF(x, y, cw, h)});
                readOrder.push_back({in.columns[c].date, allDay[i].startTime.toMSecsSinceEpoch(), c});
                y += h + 2;
            }
            if (allDay.size() > 2) {
                entries_.push_back({EntryKind::more,
                                    {},
                                    in.columns[c].date,
                                    static_cast<qint64>(allDay.size() - 2),
                                    QRectF(x, y, cw, chipHeight)});
                // Read where the first entry it stands for would be.
                readOrder.push_back({in.columns[c].date, allDay[2].startTime.toMSecsSinceEpoch(), c});
                y += chipHeight;
            }
            // The fullest column decides the height. Two schedule entries run from 2 to 102, which
            // makes tallest 104 and height_ 107.
            tallest = std::max(tallest, y + 2);
        }
        bottom = any ? tallest : 0;
    }
    // No all-day items means a height of 0, which also stops painting. Otherwise one pixel is for
    // the dividing line, drawn at height_ - 1.
    height_ = bottom > 0 ? bottom + 2 + 1 : 0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Tab and screen readers go in time order across the columns: by day,
    // then by start, then by column; a column keeps its own order.
    std::vector<size_t> order(entries_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The day view fills no keys, so its entries keep the order of its items.
    if (readOrder.size() == entries_.size()) {
        std::stable_sort(order.begin(), order.end(), [&readOrder](size_t a, size_t b) {
            const ReadKey& x = readOrder[a];
            const ReadKey& y = readOrder[b];
            return std::tie(x.day, x.start, x.column) < std::tie(y.day, y.start, y.column);
        });
    }
    for (size_t i : order) {
        const Entry& e = entries_[i];
        CalendarHit hit;
        hit.rect = calendarMirrored(e.rect, width(), rtl);
        // Hit and entry positions can differ, through the sort and through the day's heading,
        // which comes first: there hit 1 stands for entry 0. Callers must go through ref.
        hit.ref = static_cast<int>(i);
        if (e.kind == EntryKind::more) {
            hit.label = t.calendarMoreItems(e.count);
        } else {
            hit.label = e.item.title;
            hit.selected = isSelected(in, e.item);
            // Only full entries offer a check mark. The chips of a week do not, even when their
            // item is an action.
            hit.checkable = e.kind == EntryKind::entry && e.item.isAction();
            hit.checked = hit.checkable && e.item.isCompleted();
        }
        hits.push_back(std::move(hit));
    }
    setHits(std::move(hits));
    update();
}

void TimelineBand::resizeEvent(QResizeEvent* event) {
    CalendarCanvas::resizeEvent(event);
    if (event->oldSize().width() != width())
        rebuild();
}

// The 40 px at the reading start of an action entry act as its check mark; with a left edge of 16,
// positions below 56 count. The index is not checked here, so it must already name an existing
// hit.
bool TimelineBand::isToggleArea(int index, const QPointF& pos) const {
    const int ref = hits()[size_t(index)].ref;
    if (ref < 0)
        return false;
    const Entry& e = entries_[size_t(ref)];
    if (e.kind != EntryKind::entry || !e.item.isAction())
        return false;
    const QRectF r = hits()[size_t(index)].rect;
    // The hit rectangle is already mirrored, so in right-to-left layouts the start is its right
    // edge.
    return layoutDirection() == Qt::RightToLeft ? pos.x() > r.right() - 40 : pos.x() < r.left() + 40;
}

void TimelineBand::activateHit(int index) {
    // A negative ref marks a hit with no entry behind it, so it must be ruled out before entries_
    // is indexed.
    if (index < 0 || index >= static_cast<int>(hits().size()) || hits()[size_t(index)].ref < 0)
        return;
    const Entry& e = entries_[size_t(hits()[size_t(index)].ref)];
    const CalendarTimelineActions& a = view_->actions();
    if (e.kind == EntryKind::more) {
        // The folded line leads to that column's day in a week and to the full list in a schedule.
        // The day view creates no such line.
        if (view_->kind() == TimelineKind::week && a.onOpenDay)
            a.onOpenDay(e.day);
        else if (view_->kind() == TimelineKind::schedule && a.onShowAll)
            a.onShowAll();
    } else if (a.onItemTap) {
        // A copy, since the callback may cause a rebuild that clears entries_.
        a.onItemTap(CalendarItem(e.item));
    }
}

QStringList TimelineBand::hitActions(int index) const {
    if (index < 0 || index >= static_cast<int>(hits().size()) || hits()[size_t(index)].ref < 0)
        return {};
    const Entry& e = entries_[size_t(hits()[size_t(index)].ref)];
    if (e.kind != EntryKind::entry || !e.item.isAction())
        return {};
    const AppLocalizations t = localizationsOrEnglish(this);
    // Names the change the action would make, so a completed item offers to be marked as not done.
    return {e.item.isCompleted() ? t.calendarActionMarkNotDone() : t.calendarActionMarkDone()};
}

// Passes the item with its present state and does not flip the mark itself; the new state arrives
// with the next inputs.
void TimelineBand::toggleHit(int index) {
    if (index < 0 || index >= static_cast<int>(hits().size()) || hits()[size_t(index)].ref < 0)
        return;
    const Entry& e = entries_[size_t(hits()[size_t(index)].ref)];
    if (e.kind == EntryKind::entry && e.item.isAction() && view_->actions().onToggleDone)
        view_->actions().onToggleDone(CalendarItem(e.item));
}

void TimelineBand::paintEvent(QPaintEvent*) {
    if (height_ <= 0)
        return;
    QPainter p(this);
    const AppColors& colors = AppColors::of(this);
    const CalendarTimelineInputs& in = view_->inputs();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    texts_.beginPaint(this);
    // The heading exists only as a hit and not as an entry, so it is drawn from the hit list.
    for (const CalendarHit& hit : hits()) {
        if (hit.heading) {
            p.setFont(scaledFont(calendarTextTheme(this).labelMedium, textScaleOf(this)));
            p.setPen(colors.textSecondary);
            drawTextIn(&p, hit.rect, Qt::AlignLeading | Qt::AlignVCenter, hit.label, layoutDirection());
        }
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        const QRectF r = calendarMirrored(e.rect, width(), rtl);
        const QColor color = calendarItemColor(e.item, in.colorByKey, colors);
        switch (e.kind) {
        case EntryKind::entry:
            paintCalendarAllDayEntry(p, this, r, e.item, color, isSelected(in, e.item), &texts_);
            break;
        case EntryKind::chip:
            paintCalendarChip(p, this, r, e.item, color, isSelected(in, e.item), &texts_);
            break;
        case EntryKind::more:
            paintCalendarMore(p, this, r, e.count);
            break;
        }
    }
    // The divider is inset 16 px on both sides in the day view; in the others it runs from the
    // gutter to the far edge.
    const qreal x = view_->kind() == TimelineKind::day ? 16 : view_->geometryOf().gutter;
    p.fillRect(calendarMirrored(
                   QRectF(x, height_ - 1, width() - x - (view_->kind() == TimelineKind::day ? 16 : 0), 1),
                   width(), rtl),
               colors.border);
    paintFocusRing(p);
}

// ---- TimelineHeader ---------------------------------------------------------

TimelineHeader::TimelineHeader(CalendarTimelineView* view) : CalendarCanvas(view), view_(view) {
    setObjectName(QStringLiteral("calendar.timeline.header"));
}

// Stacks 4 px, the weekday, 4 px, the day circle and 4 px more, with a minimum of 56. A line
// height of 16 and a text scale of 1 give 16 + 4 + 28 + 8 = 56; a scale of 2 gives 32 + 4 + 49 + 8
// = 93. paintEvent repeats these sizes, so both must change together.
QSize TimelineHeader::sizeHint() const {
    if (view_->kind() == TimelineKind::schedule)
        return QSize(0, 40);
    const qreal circle = std::max<qreal>(28, 14 * textScaleOf(this) * 1.75);
    const qreal label = calendarTextTheme(this).labelMedium.lineHeight() * textScaleOf(this);
    return QSize(0, static_cast<int>(std::max<qreal>(56, std::ceil(label + 4 + circle + 8))));
}

void TimelineHeader::rebuild() {
    const TimelineGeometry& g = view_->geometryOf();
    const CalendarTimelineInputs& in = view_->inputs();
    // Comes first because the hit rectangles below take their height from the widget.
    setFixedHeight(sizeHint().height());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QDate today = now().date();
    std::vector<CalendarHit> hits;
    for (size_t c = 0; c < in.columns.size(); ++c) {
        CalendarHit hit;
        hit.rect =
            calendarMirrored(QRectF(g.columnX(static_cast<int>(c)), 0, g.column, height()), width(), rtl);
        hit.ref = static_cast<int>(c);
        if (view_->kind() == TimelineKind::week) {
            const QDate d = in.columns[c].date;
            // Noon is used because a clock change can skip midnight on some dates, while only the
            // date matters here.
            QString label = formatDateBySkeleton(QDateTime(d, QTime(12, 0)), "yMMMMEEEEd", localeTagOf(this));
            if (d == today)
                label = localizationsOrEnglish(this).calendarTodaySemantics(label);
            hit.label = label;
            hit.selected = d == in.date;
        } else {
            hit.label = in.columns[c].label;
            hit.heading = true;
        }
        hits.push_back(std::move(hit));
    }
    // Week titles open a day and so need keyboard focus; schedule titles are plain headings.
    setFocusPolicy(view_->kind() == TimelineKind::week ? Qt::StrongFocus : Qt::NoFocus);
    setHits(std::move(hits));
}

void TimelineHeader::resizeEvent(QResizeEvent* event) {
    CalendarCanvas::resizeEvent(event);
    if (event->oldSize().width() != width())
        rebuild();
}

void TimelineHeader::activateHit(int index) {
    // Only week titles react. The ref is then a valid column index, because rebuild made these
    // hits from the current columns.
    if (view_->kind() != TimelineKind::week || index < 0 || index >= static_cast<int>(hits().size()))
        return;
    if (view_->actions().onOpenDay)
        view_->actions().onOpenDay(view_->inputs().columns[size_t(hits()[size_t(index)].ref)].date);
}

void TimelineHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors& colors = AppColors::of(this);
    const AppTextTheme& text = calendarTextTheme(this);
    const CalendarTimelineInputs& in = view_->inputs();
    const qreal scale = textScaleOf(this);
    const QDate today = now().date();
    const QString tag = localeTagOf(this);
    for (const CalendarHit& hit : hits()) {
        // Relies on hits and columns coming from the same inputs, which holds because setInputs
        // rebuilds the header before it returns.
        const TimelineColumn& col = in.columns[size_t(hit.ref)];
        const QRectF r = hit.rect;
        if (view_->kind() == TimelineKind::week) {
            const bool isToday = col.date == today;
            const qreal labelH = text.labelMedium.lineHeight() * scale;
            p.setFont(scaledFont(text.labelMedium, scale));
            p.setPen(isToday ? colors.tintForeground : colors.textSecondary);
            p.drawText(QRectF(r.x(), r.y() + 4, r.width(), labelH), Qt::AlignCenter | Qt::TextSingleLine,
                       formatWeekday(QDateTime(col.date, QTime(12, 0)), tag));
            const qreal d = std::max<qreal>(28, 14 * scale * 1.75);
            const QRectF circle(r.center().x() - d / 2, r.y() + 4 + labelH + 4, d, d);
            const bool selected = hit.selected;
            if (selected) {
                p.setPen(Qt::NoPen);
                p.setBrush(colors.tint);
                p.drawEllipse(circle);
            }
            p.setFont(scaledFont(selected || isToday ? text.labelLarge : text.bodyMedium, scale));
            // Selection wins over today: when both apply, the number takes the colour meant for
            // the filled circle.
            p.setPen(selected ? colors.onTint : (isToday ? colors.tintForeground : colors.textPrimary));
            p.drawText(circle, Qt::AlignCenter | Qt::TextSingleLine, formatCountForTag(col.date.day(), tag));
        } else {
            const QFont font = scaledFont(text.labelMedium, scale);
            const QFontMetricsF m(font);
            // Of the 24 px held back, 16 are for the dot and its gap, which leaves 8 px free
            // around the group. The maximum keeps the width from going negative in a narrow
            // column.
            const QString label = m.elidedText(col.label, Qt::ElideRight, std::max<qreal>(0, r.width() - 24));
            const qreal total = 10 + 6 + m.horizontalAdvance(label);
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            // Dot, gap and text are centred as one group. For a 50 px label and a centre at 100,
            // total is 66, the dot starts at 67 and the text at 83.
            const qreal startX = r.center().x() - total / 2;
            // The column rectangle is already mirrored, so only the group is flipped here, within
            // twice the centre, which keeps it centred and swaps the sides of dot and text.
            const QRectF dot =
                calendarMirrored(QRectF(startX, r.center().y() - 5, 10, 10), 2 * r.center().x(), rtl);
            p.setPen(Qt::NoPen);
            p.setBrush(col.color);
            p.drawEllipse(dot);
            p.setFont(font);
            p.setPen(colors.textPrimary);
            const QRectF textRect = calendarMirrored(QRectF(startX + 16, r.y(), total - 16 + 1, r.height()),
                                                     2 * r.center().x(), rtl);
            p.drawText(textRect, Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextSingleLine, label);
        }
    }
    paintFocusRing(p);
}

} // namespace velquin
