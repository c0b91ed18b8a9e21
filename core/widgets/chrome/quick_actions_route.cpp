/*
 * Shows a menu of actions as a popup sheet beside its button and returns the index of the chosen
 * row, or nothing when it is dismissed. showQuickActionsRoute starts the opening motion, hands the
 * sheet to the modal host and waits; a tapped row, or a drag that ends low or fast enough, goes
 * through pop(), which plays the exit and then closes the modal with the result. One number from 0
 * to 1, value_, drives opening, dragging and closing alike, and closing_ blocks further drags and
 * pops once the exit has begun. The placement and row-matching rules are free functions that touch
 * no widget.
 */
#include "core/widgets/chrome/quick_actions_route.h"

#include "core/adaptive/media_data.h"
#include "core/adaptive/window_size_class.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/interactive_surface.h"
#include "l10n/localization_scope.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {
constexpr qreal kRadius = 28;
constexpr int kTile = 40;
constexpr int kGlyph = 22;
constexpr qreal kTileRadius = 12;
// Pointer travel, in pixels, that turns a press into a drag; anything shorter on a row is still a
// tap.
constexpr int kDragSlop = 6;

// One menu row, painted by hand from its own copy of the data. Nothing updates a row later:
// refreshRows() replaces the widgets instead.
class QuickActionRowWidget : public InteractiveSurface {
public:
    QuickActionRowWidget(const QuickActionRow& row, QWidget* parent) : InteractiveSurface(parent), row_(row) {
        setObjectName(QStringLiteral("quickAction"));
        setAccessibleName(row.action.label);
        setShapeRadius(kTileRadius);
        setMinimumHeight(kTile + 12);
        SurfaceSemantics s;
        s.role = QAccessible::MenuItem;
        s.reportEnabled = true;
        setSemantics(s);
        setEnabled(row.enabled);
    }
    QSize sizeHint() const override {
        const QFontMetrics m(scaledFont(style(), textScaleOf(this)));
        // Edge, tile, gap, text, edge: a label 100 wide gives 8 + 40 + 14 + 100 + 8 = 170. The
        // height follows the font once scaled text is taller than the tile.
        return {8 + kTile + 14 + m.horizontalAdvance(row_.action.label) + 8,
                std::max(kTile, m.height()) + 12};
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        InteractiveSurface::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors& c = AppColors::of(this);
        const QColor tone = row_.enabled ? row_.action.color : c.textDisabled;
        QColor tileFill = tone;
        tileFill.setAlphaF(0.14f);
        // Right-to-left mirrors the row by hand. At a width of 300 the tile moves from 8..48 to
        // 252..292 and the text from 62..292 to 8..238.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF tile(rtl ? width() - 8 - kTile : 8, (height() - kTile) / 2.0, kTile, kTile);
        p.setPen(Qt::NoPen);
        p.setBrush(tileFill);
        p.drawRoundedRect(tile, kTileRadius, kTileRadius);
        // Insets the tile by (40 - 22) / 2 = 9 on each side, which centres the glyph in it.
        paintGlyph(&p,
                   tile.adjusted((kTile - kGlyph) / 2.0, (kTile - kGlyph) / 2.0, -(kTile - kGlyph) / 2.0,
                                 -(kTile - kGlyph) / 2.0),
                   row_.action.icon, tone);
        p.setFont(scaledFont(style(), textScaleOf(this)));
        p.setPen(row_.enabled ? c.textPrimary : c.textDisabled);
        const qreal textStart = 8 + kTile + 14;
        const QRectF text = rtl ? QRectF(8, 0, width() - textStart - 8, height())
                                : QRectF(textStart, 0, width() - textStart - 8, height());
        p.drawText(
            text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
            p.fontMetrics().elidedText(row_.action.label, Qt::ElideRight, static_cast<int>(text.width())));
    }

private:
    AppTextStyle style() const {
        const AppThemeData* theme = AppTheme::of(this);
        return (theme ? *theme : AppTheme::lightTheme()).text.titleMedium;
    }
    QuickActionRow row_;
};

class RowDivider : public QWidget {
public:
    // The line is drawn at y 4 and is 1 high, so a height of 9 leaves 4 free above and below it.
    explicit RowDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(12, 4, width() - 24, 1), AppColors::of(this).border);
    }
};
} // namespace

// Either condition is enough: a fast downward flick closes a sheet that is still nearly open, and
// a low sheet closes even when let go at rest or moving up, where the velocity is zero or
// negative.
bool QuickActionsMotion::shouldPop(qreal value, qreal downwardVelocity) {
    return downwardVelocity > kPopSpeed || value < kPopBelow;
}

// Dragging down lowers the value by the share of the sheet's height covered: 60 down on a sheet
// 300 high takes 1 to 0.8. Dragging up raises it again, never past 1. A sheet without height
// leaves the value alone, which avoids dividing by zero.
qreal QuickActionsMotion::afterDrag(qreal value, qreal dy, qreal sheetHeight) {
    if (sheetHeight <= 0) {
        return value;
    }
    return std::clamp<qreal>(value - dy / sheetHeight, 0, 1);
}

// Places the sheet beside the button in a rail, otherwise with its bottom at the button's bottom.
// Rail example, 1280 x 800 without insets, button right edge 60 and bottom 748, natural height
// 300: width 400, x 72, y 748 - 300 = 448.
QRectF quickActionsSheetRect(const QRectF& anchor, qreal naturalHeight, const QSizeF& window,
                             const QMarginsF& insets, bool inRail, bool compact, bool rtl) {
    const qreal w = window.width();
    const qreal h = window.height();
    const qreal left = insets.left() + 16;
    const qreal right = w - insets.right() - 16;
    const qreal bottom = std::min(anchor.bottom(), h - insets.bottom() - 12);
    const qreal top = insets.top() + 12;
    qreal width = 0;
    if (inRail) {
        width = std::clamp<qreal>(rtl ? anchor.left() - 12 - left : right - anchor.right() - 12, 0, 400);
    } else {
        width = std::max<qreal>(right - left, 0);
        if (!compact) {
            width = std::min<qreal>(width, 400);
        }
    }
    // In a rail the sheet may use the full window height, since it stands beside the button.
    // Elsewhere it may only grow upward from the button's bottom.
    const qreal maxHeight = std::max<qreal>(inRail ? h - insets.bottom() - 12 - top : bottom - top, 0);
    const qreal height = std::min(naturalHeight, maxHeight);
    qreal x = 0;
    if (inRail) {
        x = rtl ? anchor.left() - 12 - width : anchor.right() + 12;
    } else if (compact) {
        x = left;
    } else {
        x = rtl ? anchor.left() : anchor.right() - width;
    }
    // The upper bound is raised to at least left because std::clamp needs its bounds in order,
    // which a very narrow window would break.
    x = std::clamp(x, left, std::max(left, right - width));
    // A tall sheet in a rail is pushed down from the top margin instead of running off it: with a
    // height of 776 and bottom 748, y would be -28 and becomes 12, so the sheet ends at 788, below
    // the button.
    const qreal y = std::max(top, bottom - height);
    return {x, y, width, height};
}

// The initial list fixes order, dividers and row count; the live list supplies the current
// content. Actions match by label, and the first live match wins. With A and B at first and only B
// live, A stays in place but disabled. An action that is only in the live list gets no row, so a
// row's index is always an index into the initial list.
QList<QuickActionRow> quickActionRows(const QList<QuickAction>& initial, const QList<QuickAction>& live) {
    QList<QuickActionRow> rows;
    for (qsizetype i = 0; i < initial.size(); ++i) {
        QuickActionRow row;
        row.dividerBefore = i > 0 && initial[i].group != initial[i - 1].group;
        const auto it = std::find_if(live.begin(), live.end(),
                                     [&](const QuickAction& a) { return a.label == initial[i].label; });
        row.action = it != live.end() ? *it : initial[i];
        row.enabled = it != live.end();
        rows.push_back(row);
    }
    return rows;
}

QuickActionsSheet::QuickActionsSheet(QList<QuickAction> initial,
                                     std::function<QList<QuickAction>()> liveItems, QWidget* parent)
    : QWidget(parent), initial_(std::move(initial)), liveItems_(std::move(liveItems)) {
    setObjectName(QStringLiteral("quick-actions-sheet"));
    setAccessibleName(localizationsOrEnglish(parent ? parent : this).uiActionsMenu());
    // Read as the menu it is, not as a plain area.
    setAccessibleRole(this, QAccessible::PopupMenu);
    // The content sits in an inner widget so that it can slide and fade while the sheet itself
    // stays where the modal host put it.
    body_ = new QWidget(this);
    panel_ = new GlassPanel(body_, kRadius, kRadius);
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(8, 8, 8, 8);
    column_->setSpacing(0);
    fade_ = new QGraphicsOpacityEffect(body_);
    // Starts invisible; applyMotion() raises the opacity from here on.
    fade_->setOpacity(0);
    body_->setGraphicsEffect(fade_);
    refreshRows();
}

// Rebuilds the rows from the initial and live lists. Old widgets are deleted later, not at once,
// so that a row still handling an event isn't destroyed under it.
void QuickActionsSheet::refreshRows() {
    for (QWidget* w : rows_) {
        w->deleteLater();
    }
    rows_.clear();
    // takeAt() hands over the layout item but not its widget, so both need freeing. This pass also
    // catches the dividers, which rows_ doesn't hold; a second deleteLater() on a row does no
    // harm.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (item->widget()) {
            item->widget()->deleteLater();
        }
        delete item;
    }
    // Without a live source the initial list stands in for it, so every row finds its match and is
    // enabled.
    const QList<QuickAction> live = liveItems_ ? liveItems_() : initial_;
    const QList<QuickActionRow> rows = quickActionRows(initial_, live);
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].dividerBefore) {
            column_->addWidget(new RowDivider(body_));
        }
        auto* row = new QuickActionRowWidget(rows[i], body_);
        if (rows[i].enabled) {
            // The index i is the position in the initial list, which is what the caller gets back.
            row->setOnTap([this, i] { pop(i); });
        }
        row->installEventFilter(this);
        column_->addWidget(row);
        rows_.push_back(row);
    }
    updateGeometry();
}

// The layout belongs to the inner widget, so the sheet has to pass on its size; the placement
// reads its natural height here.
QSize QuickActionsSheet::sizeHint() const {
    return column_->sizeHint();
}

void QuickActionsSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the inner widget, so a new size reaches it only through the geometry set
    // in applyMotion().
    applyMotion();
}

void QuickActionsSheet::setValue(qreal value) {
    value_ = std::clamp<qreal>(value, 0, 1);
    applyMotion();
}

// Turns value_ into opacity and offset. While opening, 0.5 eases to 1 - 0.5³ = 0.875, so an offset
// of 3 of the 24 is left; while closing, 0.5 eases to 0.125 and the offset is 21. With animations
// disabled only the fade remains.
void QuickActionsSheet::applyMotion() {
    const bool still = MediaData::of(this).disableAnimations;
    const QEasingCurve curve(closing_ ? QEasingCurve::InCubic : QEasingCurve::OutCubic);
    const qreal v = curve.valueForProgress(value_);
    fade_->setOpacity(v);
    // The sheet rises by 24 as it opens; the growth from the button's corner
    // is drawn as that rise and the fade.
    const int slide = still ? 0 : static_cast<int>(std::lround((1 - v) * QuickActionsMotion::kSlide));
    body_->setGeometry(0, slide, width(), height());
}

// Runs value_ to target and then calls done. Stopping a motion midway doesn't emit finished(), so
// the done of a replaced motion is never called.
void QuickActionsSheet::animateTo(qreal target, int ms, std::function<void()> done) {
    if (motion_) {
        motion_->stop();
        motion_->deleteLater();
    }
    if (ms <= 0) {
        setValue(target);
        // With no duration, done runs before this call returns. It may close the sheet, so no
        // member is touched after it.
        if (done) {
            done();
        }
        return;
    }
    motion_ = new QVariantAnimation(this);
    // The time shrinks with the distance left: 200 ms from 0.25 to 1 takes 150 ms, so a
    // half-dragged sheet returns at the usual pace.
    motion_->setDuration(static_cast<int>(ms * std::abs(target - value_)));
    motion_->setStartValue(value_);
    motion_->setEndValue(target);
    connect(motion_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setValue(v.toReal()); });
    if (done) {
        connect(motion_, &QVariantAnimation::finished, this, std::move(done));
    }
    motion_->start(QAbstractAnimation::DeleteWhenStopped);
}

void QuickActionsSheet::runOpen() {
    closing_ = false;
    animateTo(1, DesignTokens::motionDuration(this, QuickActionsMotion::kEnterMs), {});
}

// Starts the exit, with a row index or with nothing for a dismissal. The first call wins: a second
// tap during the exit can't change the result or close the modal twice.
void QuickActionsSheet::pop(std::optional<int> chosen) {
    if (closing_) {
        return;
    }
    closing_ = true;
    QPointer<QuickActionsSheet> self(this);
    animateTo(0, DesignTokens::motionDuration(this, QuickActionsMotion::kExitMs), [self, chosen] {
        if (self) {
            closeAppModal(self, chosen ? QVariant(*chosen) : QVariant());
        }
    });
}

void QuickActionsSheet::drag(qreal dy) {
    if (closing_) {
        return;
    }
    // A drag during the opening takes over from the motion; left running, it would overwrite the
    // dragged value on its next step.
    if (motion_) {
        motion_->stop();
    }
    setValue(QuickActionsMotion::afterDrag(value_, dy, height()));
}

void QuickActionsSheet::endDrag(qreal downwardVelocity) {
    if (closing_) {
        return;
    }
    if (QuickActionsMotion::shouldPop(value_, downwardVelocity)) {
        pop(std::nullopt);
    } else {
        animateTo(1, DesignTokens::motionDuration(this, QuickActionsMotion::kEnterMs), {});
    }
}

void QuickActionsSheet::mousePressEvent(QMouseEvent* event) {
    // Global coordinates, because presses on rows feed the same fields through eventFilter() and a
    // row's local coordinates would shift as the sheet slides. A set pressY_ means a press is
    // under way.
    pressY_ = event->globalPosition().y();
    lastY_ = *pressY_;
    lastMs_ = Clock::instance().elapsedMs();
    speed_ = 0;
    event->accept();
}

void QuickActionsSheet::mouseMoveEvent(QMouseEvent* event) {
    if (!pressY_) {
        return;
    }
    const qreal y = event->globalPosition().y();
    const qint64 now = Clock::instance().elapsedMs();
    // Speed in pixels per second over the last step: 6 in 12 ms is 500. Two events in the same
    // millisecond keep the earlier speed instead of dividing by zero.
    if (now > lastMs_) {
        speed_ = (y - lastY_) * 1000.0 / static_cast<qreal>(now - lastMs_);
    }
    // Below the slop a fully open sheet stays still. Once value_ is under 1 the drag goes on even
    // back near the press point, so the sheet can be pushed up again.
    if (std::abs(y - *pressY_) >= kDragSlop || value_ < 1) {
        drag(y - lastY_);
    }
    lastY_ = y;
    lastMs_ = now;
}

// Moves focus among the enabled rows and reports whether the key was used. Down and Up wrap: with
// three rows, Down from the last gives (2 + 1) % 3 = 0 and Up from the first (0 + 3 - 1) % 3 = 2,
// where adding n keeps the sum from going negative. With no row focused, Down starts at the first
// and Up at the last.
bool QuickActionsSheet::moveCurrent(int key) {
    QList<QWidget*> enabled;
    qsizetype at = -1;
    for (QWidget* row : rows_) {
        if (!row->isEnabled()) {
            continue;
        }
        if (row->hasFocus()) {
            at = enabled.size();
        }
        enabled.push_back(row);
    }
    if (enabled.isEmpty()) {
        return false;
    }
    const qsizetype n = enabled.size();
    qsizetype next = 0;
    switch (key) {
    case Qt::Key_Down:
        next = at < 0 ? 0 : (at + 1) % n;
        break;
    case Qt::Key_Up:
        next = at < 0 ? n - 1 : (at + n - 1) % n;
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = n - 1;
        break;
    default:
        return false;
    }
    enabled[next]->setFocus(Qt::TabFocusReason);
    return true;
}

// Handles the arrows while the sheet itself has focus; keys pressed on a row come through
// eventFilter(). Unused keys go on to the base class.
void QuickActionsSheet::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier && moveCurrent(event->key())) {
        return;
    }
    QWidget::keyPressEvent(event);
}

bool QuickActionsSheet::eventFilter(QObject* watched, QEvent* event) {
    // Drags that start on a row move the sheet; a drag never taps the row.
    if (!rows_.contains(qobject_cast<QWidget*>(watched))) {
        return QWidget::eventFilter(watched, event);
    }
    const auto type = event->type();
    // A menu's arrows: Down and Up move the current entry round, Home and End to either end.
    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier && moveCurrent(key->key())) {
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
        return QWidget::eventFilter(watched, event);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        pressY_ = mouse->globalPosition().y();
        lastY_ = *pressY_;
        lastMs_ = Clock::instance().elapsedMs();
        speed_ = 0;
        rowDrag_ = false;
        break;
    case QEvent::MouseMove:
        // rowDrag_ stays set once the slop is passed, so moving back towards the press point
        // doesn't turn the drag into a tap. lastY_ still holds the press position here, so the
        // first step covers the whole travel: pressed at 100 and now at 107, the sheet moves by 7.
        if (pressY_ && (rowDrag_ || std::abs(mouse->globalPosition().y() - *pressY_) >= kDragSlop)) {
            rowDrag_ = true;
            mouseMoveEvent(mouse);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (rowDrag_) {
            rowDrag_ = false;
            mouseReleaseEvent(mouse);
            // Swallowing the release keeps it from the row, which would otherwise see a press and
            // a release and could take them for a tap.
            return true;
        }
        pressY_.reset();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void QuickActionsSheet::mouseReleaseEvent(QMouseEvent*) {
    if (!pressY_) {
        return;
    }
    pressY_.reset();
    // A plain click on the open sheet's background has neither moved it nor any speed, and changes
    // nothing.
    if (value_ < 1 || std::abs(speed_) > 0) {
        endDrag(speed_);
    }
}

QCoro::Task<std::optional<int>> showQuickActionsRoute(QWidget* button, QuickActionsSheet* sheet,
                                                      bool inRail) {
    sheet->hide();
    ModalRequest request;
    request.kind = ModalKind::popup;
    request.opener = button;
    QPointer<QWidget> from(button);
    // Guarded pointers, since the placement may be called while the modal is open, after the
    // button or the sheet is gone; it then falls back to the whole area.
    QPointer<QuickActionsSheet> placed(sheet);
    request.placement = [placed, from, inRail](const QRect& area) {
        if (!placed || !from) {
            return area;
        }
        QWidget* host = placed->parentWidget();
        // The button need not lie inside the sheet's host, so its position goes up to the shared
        // window and down into the host's coordinates. mapTo() requires that window to be an
        // ancestor of the button.
        const QRectF anchor = host ? QRectF(QRect(from->mapTo(host->window(), QPoint(0, 0)), from->size()))
                                         .translated(QPointF(host->mapFrom(host->window(), QPoint(0, 0))))
                                   : QRectF(from->rect());
        const MediaData media = MediaData::of(placed);
        const bool compact = windowSizeClassOf(placed) == WindowSizeClass::compact;
        const bool rtl = placed->layoutDirection() == Qt::RightToLeft;
        return quickActionsSheetRect(anchor, placed->sizeHint().height(), QSizeF(area.size()),
                                     media.viewPadding, inRail, compact, rtl)
            .toAlignedRect();
    };
    sheet->setValue(0);
    sheet->runOpen();
    auto shown = openAppModal(button, sheet, std::move(request));
    std::optional<QVariant> result = co_await shown;
    // A dismissal closes with an empty QVariant, which doesn't convert to int, so it stays
    // distinct from row 0.
    if (result && result->canConvert<int>()) {
        co_return result->toInt();
    }
    co_return std::nullopt;
}

} // namespace velquin
