#include "features/billing/call_layer.h"

#include <QChildEvent>
#include <QRegion>
#include <QResizeEvent>

namespace velquin {

namespace {
QPointer<CallOverlay>& mounted() {
    static QPointer<CallOverlay> layer;
    return layer;
}
} // namespace

QWidget* callLayerOverlay() {
    return mounted();
}

CallOverlay::CallOverlay(ViewFactory makeCallView, QWidget* parent)
    : QWidget(parent), makeCallView_(std::move(makeCallView)) {
    setObjectName(QStringLiteral("callLayer"));
    mounted() = this;
    syncVisibility();
}

CallOverlay::~CallOverlay() {
    if (mounted() == this) {
        mounted() = nullptr;
    }
}

void CallOverlay::setCallActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active) {
        view_ = makeCallView_ ? makeCallView_() : nullptr;
        if (view_) {
            view_->setParent(this);
            view_->setGeometry(rect());
            view_->show();
            view_->lower();
            view_->setFocus(Qt::OtherFocusReason);
        }
    } else if (view_) {
        delete view_.data();
    }
    syncVisibility();
}

void CallOverlay::setArea(const QRect& area) {
    setGeometry(area);
    raise();
}

void CallOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (view_) {
        view_->setGeometry(rect());
    }
}

void CallOverlay::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        syncVisibility();
    }
}

void CallOverlay::syncVisibility() {
    // Shown only while it holds something: otherwise the pages below take the taps.
    bool holds = active_ && view_;
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w != view_ && !w->isWindow()) {
            holds = true;
        }
    }
    // Without a call view only the banners take taps; the rest reaches the pages.
    if (!view_ && holds) {
        QRegion region;
        for (QObject* child : children()) {
            if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) {
                region += w->geometry();
            }
        }
        setMask(region);
    } else {
        clearMask();
    }
    setVisible(holds);
    if (holds) {
        raise();
    }
}

} // namespace velquin
