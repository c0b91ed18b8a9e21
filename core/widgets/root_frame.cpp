#include "core/widgets/root_frame.h"

#include "core/adaptive/media_data.h"
#include "core/theme/app_colors.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace velquin {

namespace {
// The height a child asks for at a width: its own answer, else its hint,
// never below its minimum.
int preferredHeight(const QWidget* child, int width) {
    const int own = child->hasHeightForWidth() ? child->heightForWidth(width) : child->sizeHint().height();
    return std::max({own, child->minimumSizeHint().height(), child->minimumHeight(), 0});
}
} // namespace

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
        if (!subscribed_ && parentWidget() && StatusBandScope::nearest(parentWidget())) {
            subscribed_ = true;
            StatusBandScope::depend(parentWidget(), [this] { republish(); });
        }
    }
    return SingleChildFrame::event(e);
}

void BelowStatusBand::republish() {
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
}

int ConstrainedContent::heightForWidth(int width) const {
    if (!child_) {
        return 0;
    }
    return preferredHeight(child_, std::min(width, maxWidth_));
}

QSize ConstrainedContent::sizeHint() const {
    if (!child_) {
        return {0, 0};
    }
    const QSize hint = child_->sizeHint();
    return {std::min(hint.width(), maxWidth_), hint.height()};
}

QSize ConstrainedContent::minimumSizeHint() const {
    if (!child_) {
        return {0, 0};
    }
    const QSize hint = child_->minimumSizeHint();
    return {std::min(hint.width(), maxWidth_), hint.height()};
}

void ConstrainedContent::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (!child_) {
        return;
    }
    const int w = std::min(width(), maxWidth_);
    const int h = fill_ ? height() : std::min(height(), heightForWidth(w));
    child_->setGeometry((width() - w) / 2, 0, w, h);
}

ScrollableCenter::ScrollableCenter(QWidget* child, QWidget* parent)
    : QScrollArea(parent), box_(new QWidget), child_(child) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    box_->setAutoFillBackground(false);
    if (child) {
        child->setParent(box_);
    }
    setWidget(box_);
    viewport()->setAutoFillBackground(false);
}

int ScrollableCenter::centringMinimumHeight() const {
    return std::max(0, viewport()->height() - 48);
}

void ScrollableCenter::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    relayout();
}

void ScrollableCenter::relayout() {
    const int w = viewport()->width();
    int childH = 0;
    if (child_) {
        childH = preferredHeight(child_, w);
    }
    const int boxH = std::max(centringMinimumHeight(), childH);
    box_->resize(w, boxH + 48);
    if (child_) {
        child_->setGeometry(0, 24 + (boxH - childH) / 2, w, childH);
    }
}

namespace {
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
    if (!(k > 0)) {
        remembered_ = std::make_pair(media.padding.bottom(), media.viewPadding.bottom());
    }
    const auto kept =
        remembered_.value_or(std::make_pair(media.padding.bottom(), media.viewPadding.bottom()));
    media.padding.setBottom(kept.first);
    media.viewPadding.setBottom(kept.second);
    MediaScope::publish(this, media);
    if (child_) {
        child_->setGeometry(0, 0, width(), height() + static_cast<int>(std::max<qreal>(0, k)));
    }
}

} // namespace velquin
