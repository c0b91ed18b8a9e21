/*
 * An event filter on the list's viewport turns a sideways left-button drag into a row offset,
 * which offsetOf and paintBehind offer for drawing. A press notes the point and the row; once the
 * drag passes the slop, the list is sent a made-up release and the remaining moves stay here. The
 * real release then slides the row back, or waits for the confirm answer before sliding it out.
 * While settling_ is set new presses start nothing, so one row is in play at a time, and reset()
 * ends that state.
 */
#include "features/dashboard/list_row_swipe.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {
// Movement before a press becomes a swipe.
constexpr qreal kSlop = 8;
} // namespace

ListRowSwipe::ListRowSwipe(QAbstractItemView* view, ListRowSwipeParams params)
    : QObject(view), view_(view), viewport_(view->viewport()), params_(std::move(params)) {
    // An item view receives its mouse events on the viewport, not on itself, so the filter has to
    // sit there.
    viewport_->installEventFilter(this);
}

qreal ListRowSwipe::offsetOf(const QModelIndex& index) const {
    // A persistent index turns invalid when its row is removed, so the offset then reads 0
    // whatever offset_ still holds.
    return row_.isValid() && index == QModelIndex(row_) ? offset_ : 0;
}

void ListRowSwipe::paintBehind(QPainter* p, const QStyleOptionViewItem& option, qreal offset) {
    if (offset <= 0)
        return;
    const AppColors& colors = AppColors::of(option.widget);
    p->save();
    const bool rtl = option.direction == Qt::RightToLeft;
    // QRect::right() is left + width - 1, hence the + 1: a row from 0 with width 400 and offset
    // 100 gives a strip from 300 to 400.
    const QRectF behind =
        rtl ? QRectF(option.rect.left(), option.rect.top(), offset, option.rect.height())
            : QRectF(option.rect.right() + 1 - offset, option.rect.top(), offset, option.rect.height());
    // The glyph keeps a fixed place near the end edge; the clip uncovers it bit by bit as the row
    // moves away.
    p->setClipRect(behind);
    p->fillRect(option.rect, colors.destructive);
    const int size = DesignTokens::kIconLarge;
    const int inset = DesignTokens::kSpace24;
    const qreal x = rtl ? option.rect.left() + inset : option.rect.right() + 1 - inset - size;
    paintGlyph(p, QRectF(x, option.rect.top() + (option.rect.height() - size) / 2.0, size, size),
               icon_glyphs::deleteBin, colors.foregroundFor(colors.destructive));
    p->restore();
}

qreal ListRowSwipe::travel(const QPointF& pos) const {
    if (!pressAt_)
        return 0;
    // Left to right, a press at 380 and a pointer at 100 give dx = -280 and so a travel of 280.
    const qreal dx = pos.x() - pressAt_->x();
    // Toward the start edge is positive.
    return view_->layoutDirection() == Qt::RightToLeft ? dx : -dx;
}

bool ListRowSwipe::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Only pointer events look at the view (others come while it is destroyed).
    if (watched != viewport_.data() ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
        return QObject::eventFilter(watched, event);
    // The release that makes the list let go passes to it untouched.
    if (lettingGo_)
        return QObject::eventFilter(watched, event);
    switch (type) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (settling_ || e->button() != Qt::LeftButton)
            break;
        refused_ = false;
        const QModelIndex index = view_->indexAt(e->position().toPoint());
        // Without a swipeable callback no row can be swiped.
        if (index.isValid() && params_.swipeable && params_.swipeable(index)) {
            pressAt_ = e->position();
            pressed_ = index;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!pressAt_ || settling_ || !(e->buttons() & Qt::LeftButton))
            break;
        if (refused_)
            return true;
        const qreal t = travel(e->position());
        if (!row_.isValid()) {
            const qreal dy = std::abs(e->position().y() - pressAt_->y());
            // Sideways 28 with 3 of vertical drift starts a swipe, 28 with 40 stays with the list.
            // The test is repeated on each move until a row is taken.
            if (std::abs(t) < kSlop || dy > std::abs(t))
                break;
            // A sideways drag is no click: the list lets go of the press.
            letListGo(e->globalPosition());
            if (t < 0) {
                // Toward the end edge: nothing moves until the release.
                refused_ = true;
                return true;
            }
            row_ = pressed_;
        }
        // Dragging back beyond the press point holds the row at 0 instead of moving it the other
        // way.
        setOffset(std::clamp<qreal>(t, 0, view_->viewport()->width()));
        return true;
    }
    case QEvent::MouseButtonRelease:
        pressAt_.reset();
        if (refused_) {
            refused_ = false;
            return true;
        }
        if (row_.isValid() && !settling_) {
            release();
            // Not a click on the row.
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ListRowSwipe::letListGo(const QPointF& globalPos) {
    // Released outside every row, the press ends without a click.
    QMouseEvent letGo(QEvent::MouseButtonRelease, QPointF(-1, -1), globalPos, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    // The made-up release runs through eventFilter as well; without this flag it would clear
    // pressAt_ and end the swipe that is just starting.
    lettingGo_ = true;
    QApplication::sendEvent(viewport_, &letGo);
    lettingGo_ = false;
}

void ListRowSwipe::release() {
    const qreal width = view_->viewport()->width();
    // With a width of 400 and a threshold of 0.4 the limit is 160: an offset of 80 slides back,
    // 160 or more asks.
    if (offset_ < width * params_.threshold) {
        animateTo(0, [this] { reset(); });
        return;
    }
    // Set before the question is asked, so that a press during the wait cannot begin a second
    // swipe.
    settling_ = true;
    QPointer<ListRowSwipe> self(this);
    // reset() clears row_ before dismissed runs, so the callback needs its own copy of the index.
    const QPersistentModelIndex row = row_;
    tasks_.start([self, row](TaskScope::Guard guard) -> QCoro::Task<void> {
        bool ok = true;
        if (self->params_.confirm)
            ok = co_await self->params_.confirm(row);
        // The swipe may be destroyed while the answer is awaited, so self is tested again before
        // it is used.
        if (!guard || !self)
            co_return;
        if (!ok) {
            self->animateTo(0, [self] {
                if (self)
                    self->reset();
            });
            co_return;
        }
        self->animateTo(self->view_->viewport()->width(), [self, row] {
            if (!self)
                return;
            // Back at rest before the callback, so a handler that changes the model finds no row
            // held here.
            self->reset();
            if (self->params_.dismissed)
                self->params_.dismissed(row);
        });
    });
}

void ListRowSwipe::animateTo(qreal to, std::function<void()> done) {
    if (!motion_)
        motion_ = new QVariantAnimation(this);
    motion_->stop();
    // Drops the handlers of an earlier run, so its done callback cannot fire at the end of this
    // one.
    motion_->disconnect(this, nullptr);
    connect(motion_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setOffset(v.toReal()); });
    settling_ = true;
    motion_->setStartValue(offset_);
    motion_->setEndValue(to);
    motion_->setDuration(DesignTokens::motionDuration(view_, params_.slideMs));
    connect(
        motion_, &QVariantAnimation::finished, this, [done = std::move(done)] { done(); },
        Qt::SingleShotConnection);
    // Started last: a run of zero duration can finish inside this call, and the finished handler
    // must be connected by then.
    motion_->start();
}

void ListRowSwipe::setOffset(qreal offset) {
    offset_ = offset;
    if (row_.isValid())
        view_->viewport()->update(view_->visualRect(row_));
}

void ListRowSwipe::reset() {
    // Kept because the repaint below still needs the row after row_ has been cleared.
    const QPersistentModelIndex was = row_;
    offset_ = 0;
    row_ = QPersistentModelIndex();
    pressed_ = QPersistentModelIndex();
    settling_ = false;
    if (was.isValid())
        view_->viewport()->update(view_->visualRect(was));
}

} // namespace velquin
