/*
 * Turns a press held on a source into a drag and a release into a drop, all through event filters.
 * A left press on a watched widget records a hold and starts the timer; when it fires, begin()
 * creates the image and filters the whole application, moveTo() follows the pointer and picks the
 * target, and finish() clears the state and delivers the drop. The hold stays set through the
 * drag, because moveTo() needs its grab offset.
 */
#include "core/widgets/in_window_drag.h"

#include "core/utils/clock.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velquin {

namespace {

// The image that follows the pointer; it never takes the pointer itself, so
// hit tests see the targets below it.
class DragImage final : public QWidget {
public:
    DragImage(QPixmap image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        // The size is in logical pixels: a 200 by 100 pixmap at a ratio of 2 makes a widget of 100
        // by 50.
        resize(image_.deviceIndependentSize().toSize());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(0.85);
        painter.drawPixmap(0, 0, image_);
    }

private:
    QPixmap image_;
};

} // namespace

InWindowDragController::InWindowDragController(QWidget* area, QObject* parent)
    : QObject(parent), area_(area), holdTimer_(new ClockTimer(this)) {
    holdTimer_->setSingleShot(true);
    connect(holdTimer_, &ClockTimer::timeout, this, [this] { begin(); });
}

InWindowDragController::~InWindowDragController() {
    if (qApp) {
        qApp->removeEventFilter(this);
    }
    // The image is a child of the area, not of the controller, so it has to be deleted here; the
    // guarded pointer is null if the area went first.
    delete overlay_;
}

// Covers the widget and its present descendants, since a press goes to the innermost widget; later
// children come in through ChildAdded.
void InWindowDragController::watch(QWidget* widget, QWidget* source) {
    widget->installEventFilter(this);
    watched_[widget] = source;
    connect(widget, &QObject::destroyed, this, [this, widget] { watched_.erase(widget); });
    for (QObject* child : widget->children()) {
        if (auto* w = qobject_cast<QWidget*>(child)) {
            watch(w, source);
        }
    }
}

void InWindowDragController::addSource(QWidget* source, DragSourceParams params) {
    sources_[source] = Source{std::move(params)};
    watch(source, source);
    connect(source, &QObject::destroyed, this, [this, source] {
        sources_.erase(source);
        // Guarded pointers are already null when destroyed is emitted, so an empty source here
        // means the held one has gone.
        if (hold_ && !hold_->source) {
            hold_.reset();
            holdTimer_->stop();
        }
    });
}

void InWindowDragController::removeSource(QWidget* source) {
    sources_.erase(source);
    for (auto it = watched_.begin(); it != watched_.end();) {
        if (it->second == source) {
            it->first->removeEventFilter(this);
            it = watched_.erase(it);
        } else {
            ++it;
        }
    }
    if (hold_ && hold_->source == source) {
        hold_.reset();
        holdTimer_->stop();
    }
}

void InWindowDragController::addTarget(QWidget* target, DragTargetParams params) {
    targets_[target] = std::move(params);
    connect(target, &QObject::destroyed, this, [this, target] { targets_.erase(target); });
}

void InWindowDragController::removeTarget(QWidget* target) {
    // Must come before the erase: setHovered() looks the target up to tell it that the pointer
    // left.
    if (hovered_ == target) {
        setHovered(nullptr);
    }
    targets_.erase(target);
}

std::optional<DragPayload> InWindowDragController::payload() const {
    return dragging_;
}

QWidget* InWindowDragController::sourceOf(QObject* watched) const {
    const auto it = watched_.find(watched);
    return it == watched_.end() ? nullptr : it->second;
}

bool InWindowDragController::eventFilter(QObject* watched, QEvent* event) {
    if (dragging_) {
        // While a drag runs the application's events pass here first, so
        // the pointer is followed whichever widget it is over.
        switch (event->type()) {
        case QEvent::MouseMove:
            moveTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            // The release point is taken first, so the drop goes to the target there and not to
            // the one of the last move.
            moveTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            finish(hovered_ != nullptr);
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            // Accepting the ShortcutOverride makes Escape arrive as a key press, which then ends
            // the drag, instead of triggering a shortcut.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                if (event->type() == QEvent::KeyPress) {
                    finish(false);
                }
                event->accept();
                return true;
            }
            return event->type() == QEvent::KeyPress;
        default:
            return false;
        }
    }
    QWidget* source = sourceOf(watched);
    if (!source) {
        return false;
    }
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
            watch(w, source);
        }
        break;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const auto it = sources_.find(source);
        if (mouse->button() != Qt::LeftButton || it == sources_.end()) {
            break;
        }
        if (it->second.params.enabled && !it->second.params.enabled()) {
            break;
        }
        const QPoint global = mouse->globalPosition().toPoint();
        hold_ = Hold{source, qobject_cast<QWidget*>(watched), global, source->mapFromGlobal(global)};
        holdTimer_->start(it->second.params.holdMs);
        break;
    }
    case QEvent::MouseMove:
        if (hold_) {
            const QPoint moved =
                static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - hold_->globalStart;
            // Measured from the press, not from the last move, so slow steps add up. With a
            // distance of 10, 6 across and 5 down make 11 and end the hold.
            if (moved.manhattanLength() >= QApplication::startDragDistance()) {
                // Moving before the hold ends is a scroll or a swipe, not a drag.
                hold_.reset();
                holdTimer_->stop();
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        hold_.reset();
        holdTimer_->stop();
        break;
    default:
        break;
    }
    return false;
}

void InWindowDragController::begin() {
    if (!hold_ || !hold_->source || !area_) {
        hold_.reset();
        return;
    }
    const auto it = sources_.find(hold_->source);
    if (it == sources_.end()) {
        hold_.reset();
        return;
    }
    const DragSourceParams& params = it->second.params;
    // Set before moveTo(), which passes the payload to the targets' accepts.
    dragging_ = params.payload ? params.payload() : DragPayload{};
    QPixmap image = params.image ? params.image() : QPixmap();
    if (image.isNull()) {
        image = hold_->source->grab();
    }
    auto* overlay = new DragImage(std::move(image), area_);
    overlay_ = overlay;
    overlay->show();
    overlay->raise();
    qApp->installEventFilter(this);
    // Places the image and finds the first target without waiting for a move, so dragMoved, and
    // onHover where a target lies there, come before dragStarted.
    moveTo(hold_->globalStart);
    Q_EMIT dragStarted(*dragging_);
}

void InWindowDragController::moveTo(const QPoint& globalPos) {
    if (!area_ || !hold_) {
        return;
    }
    const QPoint inArea = area_->mapFromGlobal(globalPos);
    if (overlay_) {
        // Keeps the grabbed point under the pointer: at 200, 150 with a grab at 30, 10 the image
        // goes to 170, 140.
        overlay_->move(inArea - hold_->grabOffset);
    }
    // The smallest visible target under the pointer that takes the payload.
    QWidget* best = nullptr;
    qint64 bestArea = 0;
    for (auto& [target, params] : targets_) {
        if (!target->isVisible() || target->window() != area_->window()) {
            continue;
        }
        if (!target->rect().contains(target->mapFromGlobal(globalPos))) {
            continue;
        }
        if (params.accepts && !params.accepts(*dragging_)) {
            continue;
        }
        // A target nested in a larger one wins: 100 by 40 is 4000 against 120000 for 300 by 400.
        const qint64 size = qint64(target->width()) * target->height();
        if (!best || size < bestArea) {
            best = target;
            bestArea = size;
        }
    }
    setHovered(best);
    Q_EMIT dragMoved(inArea);
}

// Calls onHover only on a change, false to the old target before true to the new one, so moves
// within one target stay quiet.
void InWindowDragController::setHovered(QWidget* target) {
    if (hovered_ == target) {
        return;
    }
    if (hovered_) {
        const auto it = targets_.find(hovered_);
        if (it != targets_.end() && it->second.onHover) {
            it->second.onHover(false);
        }
    }
    hovered_ = target;
    if (target) {
        const auto it = targets_.find(target);
        if (it != targets_.end() && it->second.onHover) {
            it->second.onHover(true);
        }
    }
}

// Also drops a hold whose timer is still running; with neither a hold nor a drag it changes
// nothing.
void InWindowDragController::cancel() {
    if (dragging_) {
        finish(false);
    }
    hold_.reset();
    holdTimer_->stop();
}

// Needs a drag under way. Payload and target are copied because the state is cleared before
// onDrop, so that callback finds no drag running. If onHover(false) destroys the target, the
// guarded copy turns null and the drag ends as not dropped; so does one over a target without
// onDrop.
void InWindowDragController::finish(bool drop) {
    qApp->removeEventFilter(this);
    const DragPayload payload = *dragging_;
    QPointer<QWidget> target = drop ? hovered_ : nullptr;
    setHovered(nullptr);
    dragging_.reset();
    hold_.reset();
    delete overlay_;
    bool dropped = false;
    if (target) {
        const auto it = targets_.find(target);
        if (it != targets_.end() && it->second.onDrop) {
            it->second.onDrop(payload);
            dropped = true;
        }
    }
    Q_EMIT dragEnded(dropped);
}

} // namespace velquin
