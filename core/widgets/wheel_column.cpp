/*
 * Turns a drum of text rows on two numbers: target_, the row chosen, and position_, the fractional
 * row drawn in the middle. Wheel notches, keys, clicks and let-go drags end in settle, which moves
 * target_ at once and lets snap_ carry position_ after it; touchpad moves and held drags write
 * position_ directly and settle later. The allowed range binds target_ alone, so position_ may
 * pass over rows outside it. setRows lifts that range, so a caller sets the rows first and the
 * range after.
 */
#include "core/widgets/wheel_column.h"

#include "core/adaptive/media_data.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/scrolled_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velquin {

namespace {
constexpr int kIdleSnapMs = 120;
// How far a let-go drag carries on: its speed over this time.
constexpr qreal kCarrySeconds = 0.15;
constexpr qint64 kFlingWindowMs = 100;
// Below a frame apart, two moves say nothing about speed.
constexpr qint64 kMinMoveGapMs = 16;

// Screen readers see a spin box whose value is the row under the band.
class WheelColumnAccessible : public QAccessibleWidget {
public:
    explicit WheelColumnAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::SpinBox) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            const auto* column = static_cast<const WheelColumn*>(widget());
            const int i = column->currentIndex();
            return i >= 0 && i < column->rows().size() ? column->rows().at(i) : QString();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* wheelColumnFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("velquin::WheelColumn") && object && object->isWidgetType())
        return new WheelColumnAccessible(static_cast<QWidget*>(object));
    return nullptr;
}
} // namespace

WheelColumn::WheelColumn(QWidget* parent) : QWidget(parent), snap_(new QVariantAnimation(this)) {
    static const bool installed = [] {
        installAccessibleFactory(wheelColumnFactory);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    snap_->setEasingCurve(QEasingCurve::OutCubic);
    connect(snap_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setPosition(v.toReal()); });
}

void WheelColumn::setRows(QStringList rows) {
    rows_ = std::move(rows);
    // New rows open the whole range again. An empty list gives last_ = -1, which clampToAllowed
    // does not read, since it returns 0 first.
    first_ = 0;
    last_ = static_cast<int>(rows_.size()) - 1;
    target_ = clampToAllowed(target_);
    snap_->stop();
    setPosition(target_);
    updateGeometry();
}

void WheelColumn::setAllowedRange(int first, int last) {
    const int n = static_cast<int>(rows_.size());
    // Order matters: last_ is clamped against the first_ just set, so the range never runs
    // backwards. With 10 rows, (3, 20) becomes 3 to 9 and (5, 2) becomes 5 to 5.
    first_ = std::clamp(first, 0, std::max(0, n - 1));
    last_ = std::clamp(last, first_, std::max(0, n - 1));
    update();
    if (target_ != clampToAllowed(target_))
        settle(target_, false);
}

int WheelColumn::clampToAllowed(int index) const {
    if (rows_.isEmpty())
        return 0;
    return std::clamp(index, first_, std::max(first_, last_));
}

// Jumps without a turn and emits no signal, but tells screen readers even when the row is the
// same.
void WheelColumn::setCurrentIndex(int index) {
    snap_->stop();
    target_ = clampToAllowed(index);
    setPosition(target_);
    announce();
}

bool WheelColumn::isSettling() const {
    return snap_->state() == QAbstractAnimation::Running;
}

void WheelColumn::step(int steps) {
    // Counts from target_, not from position_, so quick steps add up: two from row 3 aim at row 5
    // while the drum is still turning.
    settle(target_ + steps, true);
}

void WheelColumn::turnTo(int index) {
    settle(index, false);
}

// The announcement and the signal come as the turn starts, not when it ends, and only if target_
// changes. With the same target the drum still turns back to it, as after a short drag.
void WheelColumn::settle(int index, bool notify) {
    const int next = clampToAllowed(index);
    const bool moved = next != target_;
    target_ = next;
    const int duration = DesignTokens::motionDuration(this, DesignTokens::kWheelSnapMs);
    snap_->stop();
    if (duration <= 0 || std::abs(position_ - target_) < 1e-6) {
        setPosition(target_);
    } else {
        snap_->setDuration(duration);
        snap_->setStartValue(position_);
        snap_->setEndValue(static_cast<qreal>(target_));
        snap_->start();
    }
    if (moved) {
        announce();
        if (notify)
            Q_EMIT currentIndexChanged(target_);
    }
}

void WheelColumn::setPosition(qreal position) {
    // The limits here are those of the whole list, not the allowed range; an empty list pins the
    // position to 0.
    const qreal max = std::max(0, static_cast<int>(rows_.size()) - 1);
    position_ = std::clamp(position, 0.0, max);
    update();
}

void WheelColumn::announce() {
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(this, rows_.value(target_));
    QAccessible::updateAccessibility(&event);
}

QSize WheelColumn::sizeHint() const {
    const AppThemeData* theme = AppTheme::of(this);
    const QFontMetrics m((theme ? *theme : AppTheme::lightTheme()).text.titleLarge.font());
    int widest = 0;
    for (const QString& row : rows_)
        widest = std::max(widest, m.horizontalAdvance(row));
    return {widest + 24, 7 * kRowHeight};
}

QSize WheelColumn::minimumSizeHint() const {
    return {sizeHint().width(), 3 * kRowHeight};
}

void WheelColumn::paintEvent(QPaintEvent*) {
    const AppColors& c = AppColors::of(this);
    const AppThemeData* theme = AppTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal mid = height() / 2.0;
    if (hasFocus()) {
        // The kit's ring, around the whole column as around any control.
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()), DesignTokens::kInkRadius, DesignTokens::kInkRadius);
        InteractiveSurface::paintFocusRing(&p, ring, c, MediaData::of(this).highContrast);
    }
    p.setFont((theme ? *theme : AppTheme::lightTheme()).text.titleLarge.font());
    // The rows stand on a drum: they close up and fade as they turn away.
    const qreal radius = std::max<qreal>(kRowHeight, mid);
    // A row takes up its own height along the rim, so perRow is an angle in radians. In a column
    // seven rows high the radius is 3.5 rows, perRow is about 0.286 and reach is 6; rows a quarter
    // turn or more away are skipped below.
    const qreal perRow = static_cast<qreal>(kRowHeight) / radius;
    const int reach = static_cast<int>(std::ceil((std::numbers::pi / 2) / perRow));
    const int centre = static_cast<int>(std::round(position_));
    for (int i = std::max(0, centre - reach);
         i <= std::min<int>(static_cast<int>(rows_.size()) - 1, centre + reach); ++i) {
        const qreal angle = (i - position_) * perRow;
        if (std::abs(angle) >= std::numbers::pi / 2)
            continue;
        // In that same column a row three away has an angle of 0.857: it stands 2.65 row heights
        // from the middle instead of 3, and is drawn at 0.65 of its height.
        const qreal y = mid + radius * std::sin(angle);
        const qreal squash = std::cos(angle);
        QColor color = (i >= first_ && i <= last_) ? c.textPrimary : c.textDisabled;
        color.setAlphaF(color.alphaF() * std::clamp(squash * squash, 0.15, 1.0));
        p.save();
        p.translate(0, y);
        p.scale(1, squash);
        p.setPen(color);
        p.drawText(QRectF(0, -kRowHeight / 2.0, width(), kRowHeight), Qt::AlignCenter, rows_.at(i));
        p.restore();
    }
}

void WheelColumn::wheelEvent(QWheelEvent* event) {
    // Taken even when no row turns, so that a scroll area around the column does not scroll along.
    event->accept();
    if (!event->pixelDelta().isNull()) {
        // A touchpad moves the drum freely; it snaps once the fingers rest.
        snap_->stop();
        setPosition(position_ - event->pixelDelta().y() / static_cast<qreal>(kRowHeight));
        if (idleTimer_)
            killTimer(idleTimer_);
        idleTimer_ = startTimer(kIdleSnapMs);
        return;
    }
    // A notch away from the user turns back one row; towards, forward.
    wheelRemainder_ += event->angleDelta().y() / 120.0;
    // The cast cuts towards zero in both directions and the rest is kept: a delta of 180 makes
    // 1.5, which steps one row back and leaves 0.5 for the next event.
    const int notches = static_cast<int>(wheelRemainder_);
    if (notches != 0) {
        wheelRemainder_ -= notches;
        step(-notches);
    }
}

void WheelColumn::timerEvent(QTimerEvent* event) {
    if (event->timerId() != idleTimer_)
        return;
    killTimer(idleTimer_);
    // Qt timers repeat until killed; 0 marks that none is pending, so wheelEvent does not kill a
    // dead id.
    idleTimer_ = 0;
    settle(static_cast<int>(std::round(position_)), true);
}

void WheelColumn::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    snap_->stop();
    dragging_ = true;
    dragStartY_ = lastMoveY_ = event->position().y();
    dragStartPosition_ = position_;
    lastMoveMs_ = Clock::instance().elapsedMs();
    velocity_ = 0;
    event->accept();
}

void WheelColumn::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return QWidget::mouseMoveEvent(event);
    const qreal y = event->position().y();
    // Measured from the press and not from the last move, so clamping at an end adds up no error
    // and the rows stay with the pointer.
    setPosition(dragStartPosition_ - (y - dragStartY_) / kRowHeight);
    const qint64 now = Clock::instance().elapsedMs();
    if (now - lastMoveMs_ >= kMinMoveGapMs) {
        // Rows per second, positive towards later rows: 2 rows up in 100 ms gives 20, which on
        // release carries 3 rows further. Moves too close together leave the last point alone, so
        // their distance counts in the next measure.
        velocity_ = -(y - lastMoveY_) / kRowHeight / ((now - lastMoveMs_) / 1000.0);
        lastMoveMs_ = now;
        lastMoveY_ = y;
    }
    event->accept();
}

void WheelColumn::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    const bool moved = std::abs(event->position().y() - dragStartY_) >= 4;
    // A drag held still before it is let go carries on no further.
    if (Clock::instance().elapsedMs() - lastMoveMs_ > kFlingWindowMs)
        velocity_ = 0;
    if (moved) {
        settle(static_cast<int>(std::round(position_ + velocity_ * kCarrySeconds)), true);
    } else {
        // A click on a row above or below the band turns to it.
        const int offset =
            static_cast<int>(std::round((event->position().y() - height() / 2.0) / kRowHeight));
        // A click in the middle gives 0, and settle then resumes a snap that the press stopped.
        settle(target_ + offset, true);
    }
    event->accept();
}

void WheelColumn::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        step(-1);
        break;
    case Qt::Key_Down:
        step(1);
        break;
    case Qt::Key_PageUp:
        step(-kPageRows);
        break;
    case Qt::Key_PageDown:
        step(kPageRows);
        break;
    case Qt::Key_Home:
        // Home and End go to the ends of the allowed range, not of the list.
        settle(first_, true);
        break;
    case Qt::Key_End:
        settle(last_, true);
        break;
    default:
        // Returns before the accept below, so an unused key can go on to the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void WheelColumn::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void WheelColumn::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

} // namespace velquin
