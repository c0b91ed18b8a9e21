/*
 * Provides the frames around a window's content, which fill themselves with one child, limit its
 * width, centre it in a scroll view or let a keyboard cover it. Frames that alter what their
 * descendants should see publish a StatusBand or MediaData at their own widget, where lookups from
 * below find it. The width-limiting and centring frames pass their placing and size hints to an
 * OwnerPlacedLayout through hooks, so a change in the child's size reaches the layouts above.
 */
#include "core/widgets/root_frame.h"

#include "core/adaptive/media_data.h"
#include "core/adaptive/owner_placed_layout.h"
#include "core/theme/app_colors.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace velquin {

// An empty result means that no band was published above, which differs from a band whose
// clearances are 0.
std::optional<StatusBand> StatusBand::maybeOf(const QWidget* context) {
    if (auto* scope = StatusBandScope::nearest(context)) {
        return scope->value();
    }
    return std::nullopt;
}

qreal StatusBand::endClearanceOf(const QWidget* context) {
    const auto band = maybeOf(context);
    return band ? band->endClearance : 0;
}

// The child becomes this frame's own, but is held by a QPointer, so the resize finds null if it
// was deleted elsewhere.
SingleChildFrame::SingleChildFrame(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    if (child) {
        child->setParent(this);
    }
}

void SingleChildFrame::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (child_) {
        child_->setGeometry(rect());
    }
}

DuoTopMargin::DuoTopMargin(QWidget* child, QWidget* parent) : SingleChildFrame(child, parent) {
    StatusBandScope::publish(this, StatusBand{0, 0});
}

void AppRouteCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppColors::of(this).background);
}

BelowStatusBand::BelowStatusBand(QWidget* child, QWidget* parent) : SingleChildFrame(child, parent) {
    republish();
}

bool BelowStatusBand::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange) {
        republish();
        // The constructor may have run without a parent, so the first chance to subscribe can be
        // here. The flag keeps a later reparenting from registering the callback a second time.
        if (!subscribed_ && parentWidget() && StatusBandScope::nearest(parentWidget())) {
            subscribed_ = true;
            StatusBandScope::depend(parentWidget(), [this] { republish(); });
        }
    }
    return SingleChildFrame::event(e);
}

void BelowStatusBand::republish() {
    // Asking from the parent keeps the band this widget publishes itself out of the answer.
    const auto outer = parentWidget() ? StatusBand::maybeOf(parentWidget()) : std::nullopt;
    StatusBandScope::publish(this, StatusBand{outer ? outer->topClearance : 0, 0});
}

ConstrainedContent::ConstrainedContent(QWidget* child, int maxWidth, bool fill, QWidget* parent)
    : QWidget(parent), child_(child), maxWidth_(maxWidth), fill_(fill) {
    if (child) {
        child->setParent(this);
    }
    QSizePolicy policy(QSizePolicy::Preferred, fill ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    OwnerPlacedLayout::Hooks hooks;
    hooks.place = [this](const QRect& area) { place(area); };
    hooks.sizeHint = [this] {
        if (!child_)
            return QSize(0, 0);
        // The height is asked for at the capped width: a child that hints 800 under a maximum of
        // 600 may wrap and need more height at 600.
        const int w = std::min(child_->sizeHint().width(), maxWidth_);
        return QSize(w, preferredHeightAt(child_, w));
    };
    hooks.minimumSize = [this] {
        if (!child_)
            return QSize(0, 0);
        const QSize min = child_->minimumSizeHint().expandedTo(child_->minimumSize());
        // A wrapping child's height comes from its height-for-width instead.
        const int h = child_->hasHeightForWidth() ? child_->minimumHeight() : min.height();
        return QSize(std::min(min.width(), maxWidth_), std::max(h, 0));
    };
    hooks.heightForWidth = [this](int width) {
        return child_ ? preferredHeightAt(child_, std::min(width, maxWidth_)) : 0;
    };
    new OwnerPlacedLayout(this, std::move(hooks));
}

void ConstrainedContent::place(const QRect& area) {
    if (!child_) {
        return;
    }
    const int w = std::min(area.width(), maxWidth_);
    // In an area 1000 wide with a maximum of 600, the child gets 600 and starts 200 in. Without
    // fill its height is the preferred one, cut to the area.
    const int h = fill_ ? area.height() : std::min(area.height(), preferredHeightAt(child_, w));
    child_->setGeometry(area.x() + (area.width() - w) / 2, area.y(), w, h);
}

ScrollableCenter::ScrollableCenter(QWidget* child, QWidget* parent)
    : QScrollArea(parent), box_(new QWidget), child_(child) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box_->setAutoFillBackground(false);
    if (child) {
        child->setParent(box_);
    }
    OwnerPlacedLayout::Hooks hooks;
    hooks.place = [this](const QRect& area) { place(area); };
    hooks.sizeHint = [this] {
        if (!child_)
            return QSize(0, 48);
        const QSize hint = child_->sizeHint();
        return QSize(hint.width(), preferredHeightAt(child_, hint.width()) + 48);
    };
    hooks.minimumSize = [this] {
        const int w = child_ ? child_->minimumSizeHint().width() : 0;
        return QSize(std::max(w, 0), 48);
    };
    // The box is at least as tall as the child at that width plus both
    // paddings; the scroll area takes this as its content's minimum.
    hooks.heightForWidth = [this](int width) { return (child_ ? preferredHeightAt(child_, width) : 0) + 48; };
    new OwnerPlacedLayout(box_, std::move(hooks));
    // The box takes the viewport's size, or its own height-for-width when taller.
    setWidgetResizable(true);
    // The scroll area takes ownership of the box here, and needs the box's layout to be in place
    // already.
    setWidget(box_);
    viewport()->setAutoFillBackground(false);
}

int ScrollableCenter::centringMinimumHeight() const {
    return std::max(0, viewport()->height() - 48);
}

void ScrollableCenter::place(const QRect& area) {
    if (!child_) {
        return;
    }
    // The 48 is the two paddings of 24. In an area 648 high the room is 600, so a child of 200
    // starts at 24 + 200 = 224; one of 700 would give a negative offset, which is held at 0, and
    // starts at 24.
    const int childH = preferredHeightAt(child_, area.width());
    const int room = std::max(0, area.height() - 48);
    const int y = 24 + std::max(0, (room - childH) / 2);
    child_->setGeometry(area.x(), area.y() + y, area.width(), childH);
}

namespace {
// One source serves all the views. Replacing it moves nothing by itself: a view reads the new
// source at its next relayout().
std::function<qreal()>& bottomInsetSource() {
    static std::function<qreal()> source = [] {
        // The on-screen keyboard's height as the platform's input method reports it.
        const QInputMethod* im = QGuiApplication::inputMethod();
        return im && im->isVisible() ? im->keyboardRectangle().height() : 0.0;
    };
    return source;
}
} // namespace

void KeyboardCovers::setBottomInsetSource(std::function<qreal()> physicalBottomInset) {
    bottomInsetSource() = std::move(physicalBottomInset);
}

KeyboardCovers::KeyboardCovers(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    if (child) {
        child->setParent(this);
    }
}

void KeyboardCovers::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayout();
}

void KeyboardCovers::relayout() {
    const qreal dpr = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    const qreal k = bottomInsetSource()() / dpr;
    MediaData media = MediaData::of(parentWidget() ? parentWidget() : this);
    // Written as a negation so that an inset that is not a number also counts as no keyboard.
    if (!(k > 0)) {
        remembered_ = std::make_pair(media.padding.bottom(), media.viewPadding.bottom());
    }
    // If the keyboard was already up at the first layout, nothing is remembered yet and the
    // present paddings stand in.
    const auto kept =
        remembered_.value_or(std::make_pair(media.padding.bottom(), media.viewPadding.bottom()));
    media.padding.setBottom(kept.first);
    media.viewPadding.setBottom(kept.second);
    MediaScope::publish(this, media);
    if (child_) {
        // If an inset of 300 shrank the view from 800 to 500, the child is still laid out 800 high
        // and its lower 300 fall outside the view.
        child_->setGeometry(0, 0, width(), height() + static_cast<int>(std::max<qreal>(0, k)));
    }
}

} // namespace velquin
