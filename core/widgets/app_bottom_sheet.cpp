/*
 * Shows one child widget as a modal in one of two forms, a sheet at the bottom edge or a centred
 * card, and hands back what it was closed with. showAppBottomSheetValue picks the form once and
 * gives the modal host a placement callback into placeIn, which measures the content anew at each
 * call. When the scrolled content asks for another size, an event filter posts a layout request to
 * the form itself, so that it is placed again. In the sheet, the entry animation and the mouse
 * both move it through setDrag, which keeps the offset placeIn adds.
 */
#include "core/widgets/app_bottom_sheet.h"

#include "core/adaptive/media_data.h"
#include "core/adaptive/window_size_class.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/reading_margins.h"
#include "core/widgets/root_frame.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <stdexcept>

namespace velquin {

namespace {
constexpr int kHandleBlock =
    ModalTokens::kHandleAbove + ModalTokens::kHandleHeight + ModalTokens::kHandleBelow;

// The child in a plain vertical scroll view with a gap below it, inset at
// both sides as far as the title unless it reaches the edges itself.
QScrollArea* scrollFor(QWidget* child, QWidget*& bottomGap, int gap, bool edgeToEdge, QWidget* parent) {
    // bottomGap comes back through the reference as a widget rather than a margin, so that the
    // sheet can still change its height when it is shown.
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("appSheetScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    const int side = edgeToEdge ? 0 : ModalTokens::kContentInset;
    column->setContentsMargins(side, 0, side, 0);
    column->setSpacing(0);
    column->addWidget(child);
    bottomGap = new QWidget(inner);
    bottomGap->setFixedHeight(gap);
    column->addWidget(bottomGap);
    column->addStretch();
    scroll->setWidget(inner);
    inner->setAutoFillBackground(false); // setWidget turns it on
    return scroll;
}

// The child's width in a sheet of that width.
int contentWidth(int sheetWidth, const AppBottomSheetOptions& options) {
    // Takes off the same insets that scrollFor sets as margins; were the two to differ, wrapped
    // text would be measured at a width it doesn't get. With an inset of 20, a sheet 390 wide
    // leaves 350.
    return std::max(0, sheetWidth - (options.edgeToEdge ? 0 : 2 * ModalTokens::kContentInset));
}

// A missing title row counts as 0, as does a widget that is hidden itself. isHidden doesn't look
// at the parents, so a child can be measured before its sheet is on screen.
int heightOf(const QWidget* w, int width) {
    if (!w || w->isHidden()) {
        return 0;
    }
    return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
}

// The scroll area keeps a new size hint of its widget to itself; the sheet
// asks its host to place it again, as a layout of its own would.
void followContentOf(QScrollArea* scroll, QWidget* sheet) {
    scroll->widget()->installEventFilter(sheet);
}

bool contentAskedForSize(const QScrollArea* scroll, const QObject* watched, const QEvent* event) {
    return event->type() == QEvent::LayoutRequest && scroll && watched == scroll->widget();
}

// Posted rather than sent: the filter sees the request before the content's own layout does, so
// the sheet is measured on a later turn, once the content has handled it. The event queue owns the
// event.
void askHostToPlace(QWidget* sheet) {
    QCoreApplication::postEvent(sheet, new QEvent(QEvent::LayoutRequest));
}

QWidget* sheetTitle(const QString& text, QWidget* parent) {
    auto* title = static_cast<QLabel*>(dialogTitle(text, parent));
    title->setObjectName(QStringLiteral("appSheetTitle"));
    return title;
}
} // namespace

// The smaller of a share of the window and the room between top padding and keyboard. For a height
// of 800, a factor of 0.5 and 20 on top, a keyboard of 300 gives min(400, 480) = 400, one of 450
// gives min(400, 330) = 330. The cast cuts off the fraction.
int AppBottomSheet::maxHeightFor(qreal windowHeight, qreal factor, qreal keyboard, qreal topPadding) {
    const qreal byFactor = windowHeight * factor;
    const qreal byRoom = std::max<qreal>(0, windowHeight - keyboard - topPadding);
    return static_cast<int>(std::min(byFactor, byRoom));
}

AppBottomSheet::AppBottomSheet(QWidget* child, const AppBottomSheetOptions& options, QWidget* parent)
    : QWidget(parent), child_(child), header_(nullptr), options_(options) {
    setObjectName(QStringLiteral("appBottomSheet"));
    setAccessibleRole(this, QAccessible::Dialog);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kHandleBlock, 0, 0);
    column->setSpacing(0);
    if (options.title) {
        header_ = new QWidget(this);
        header_->setObjectName(QStringLiteral("appSheetTitleRow"));
        auto* row = new QHBoxLayout(header_);
        row->setContentsMargins(ModalTokens::kTitleRowStart, 0, ModalTokens::kTitleRowStart,
                                ModalTokens::kContentBottom);
        row->setSpacing(0);
        row->addWidget(sheetTitle(*options.title, header_), 1);
        if (options.trailing) {
            row->addWidget(options.trailing);
        }
        column->addWidget(header_);
        setAccessibleName(*options.title);
    } else if (options.trailing) {
        // The options hand trailing over even when it isn't used, so it is deleted here, and the
        // kept copy of the pointer is cleared so that it can't dangle.
        options.trailing->deleteLater(); // shown only with a title
        options_.trailing = nullptr;
    }
    scroll_ = scrollFor(child, bottomGap_, ModalTokens::kContentBottom, options.edgeToEdge, this);
    column->addWidget(scroll_, 1);
    followContentOf(scroll_, this);
    setFocusProxy(child);
}

bool AppBottomSheet::eventFilter(QObject* watched, QEvent* event) {
    if (contentAskedForSize(scroll_, watched, event)) {
        askHostToPlace(this);
    }
    return QWidget::eventFilter(watched, event);
}

// Adds up the blocks the column stacks, so a block added there must be counted here too. The title
// row gets the full width because its margins are its own; the child gets the width less the
// insets.
int AppBottomSheet::contentHeight(int width) const {
    return kHandleBlock + heightOf(header_, width) + heightOf(child_, contentWidth(width, options_)) +
           bottomGap_->height();
}

QRect AppBottomSheet::placeIn(const QRect& area) const {
    const MediaData media = MediaData::of(this);
    const qreal keyboard = media.viewInsets.bottom();
    // An enclosing status band's clearance beyond 16 counts as top padding.
    const std::optional<StatusBand> band = StatusBand::maybeOf(this);
    // A band with a clearance of 40 adds 24 to the padding; one of 16 or less adds nothing.
    const qreal top = media.padding.top() + (band ? std::max<qreal>(0, band->topClearance - 16) : 0);
    const int limit = maxHeightFor(area.height(), options_.maxHeightFactor, keyboard, top);
    const int height = std::min(contentHeight(area.width()), limit);
    // QRect::bottom is the last row inside, hence the + 1. In an area of rows 0 to 799 without a
    // keyboard, a height of 300 gives 500, so the sheet fills rows 500 to 799; drag_ then pushes
    // it down without changing its height.
    const int rest = area.bottom() + 1 - static_cast<int>(keyboard) - height;
    return QRect(area.left(), rest + drag_, area.width(), height);
}

void AppBottomSheet::paintEvent(QPaintEvent*) {
    const AppColors& c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(rect());
    const qreal r = options_.borderRadius;
    // Rounded on top only: the lower corners fall below the widget.
    QPainterPath shape;
    // Half a pixel inwards puts the 1 pixel outline on whole pixels. At the bottom the shape runs
    // r + 1 past the widget: with r = 16 the lower arcs begin 1 pixel below it, so the sides run
    // straight into the edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, r + 1), r, r);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.surfaceRaised);
    p.drawPath(shape);
    QRectF handle(0, ModalTokens::kHandleAbove, ModalTokens::kHandleWidth, ModalTokens::kHandleHeight);
    handle.moveLeft((width() - handle.width()) / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(c.borderStrong);
    p.drawRoundedRect(handle, handle.height() / 2, handle.height() / 2);
}

// The insets are read here and not in the constructor, where a sheet made without a parent has no
// window to take them from. entered_ keeps a second show from playing the entry again.
void AppBottomSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (entered_) {
        return;
    }
    entered_ = true;
    // The window's bottom padding stays clear, except above an open keyboard.
    const MediaData media = MediaData::of(this);
    bottomGap_->setFixedHeight(
        ModalTokens::kContentBottom +
        (media.viewInsets.bottom() > 0 ? 0 : static_cast<int>(media.viewPadding.bottom())));
    const int ms = DesignTokens::motionDuration(this, ModalTokens::kSheetEnterMs);
    if (ms <= 0) {
        return;
    }
    // Rises from below the window edge.
    auto* anim = new QVariantAnimation(this);
    anim->setDuration(ms);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setStartValue(std::max(height(), 1));
    anim->setEndValue(0);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setDrag(v.toInt()); });
    setDrag(std::max(height(), 1));
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// An offset below 0 becomes 0: the sheet can't be pulled above its place at rest. Without a parent
// the offset is only kept, and the next placeIn uses it.
void AppBottomSheet::setDrag(int offset) {
    drag_ = std::max(0, offset);
    if (parentWidget()) {
        setGeometry(placeIn(parentWidget()->rect()));
    }
}

void AppBottomSheet::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Global, because the sheet moves under the pointer: a local position would shift with the
    // sheet and make the drag jitter.
    pressAt_ = event->globalPosition();
    lastMoveY_ = event->globalPosition().y();
    lastMoveMs_ = Clock::instance().elapsedMs();
    speed_ = 0;
    event->accept();
}

void AppBottomSheet::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_) {
        return;
    }
    const qreal y = event->globalPosition().y();
    const qint64 now = Clock::instance().elapsedMs();
    // Two moves within the same millisecond keep the former speed, which avoids dividing by 0.
    // Otherwise it is in pixels per second, positive downwards: 12 pixels in 8 ms give 1500.
    if (now > lastMoveMs_) {
        speed_ = (y - lastMoveY_) * 1000.0 / static_cast<qreal>(now - lastMoveMs_);
    }
    lastMoveY_ = y;
    lastMoveMs_ = now;
    setDrag(static_cast<int>(y - pressAt_->y()));
}

void AppBottomSheet::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressAt_) {
        return;
    }
    pressAt_.reset();
    const int full = std::max(1, height());
    const bool dragged =
        drag_ > full * ModalTokens::kSheetDismissShare || speed_ > ModalTokens::kSheetFlingSpeed;
    // A modal that may not be dismissed now falls through and goes back to rest, as after a short
    // drag.
    if (dragged && modalMayDismiss(this)) {
        closeAppModal(this);
        return;
    }
    setDrag(0);
    event->accept();
}

AppDialogSheet::AppDialogSheet(QWidget* child, const AppBottomSheetOptions& options, QWidget* parent)
    : QWidget(parent), child_(child), options_(options) {
    setObjectName(QStringLiteral("appDialogSheet"));
    setAccessibleRole(this, QAccessible::Dialog);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, ModalTokens::kContentBottom, 0, 0);
    column->setSpacing(0);
    // A close button alone makes a row only when neither title nor trailing is given. Trailing
    // without a title therefore leaves no row at all, and so no close button either.
    const bool closeOnly = !options.title && !options.trailing && options.showDefaultCloseButton;
    if (options.title || closeOnly) {
        header_ = new QWidget(this);
        header_->setObjectName(QStringLiteral("appSheetTitleRow"));
        auto* row = new QHBoxLayout(header_);
        // The title keeps its room at the start and the close its own at the
        // end in either direction.
        setReadingMargins(
            row, {ModalTokens::kTitleRowStart, 0, ModalTokens::kTitleRowEnd, ModalTokens::kButtonSpacing});
        row->setSpacing(0);
        if (options.title) {
            row->addWidget(sheetTitle(*options.title, header_), 1);
            setAccessibleName(*options.title);
        } else {
            row->addStretch(1);
        }
        if (options.title && options.trailing) {
            row->addWidget(options.trailing);
        } else if (options.showDefaultCloseButton) {
            auto* close = new QToolButton(header_);
            close->setObjectName(QStringLiteral("appSheetClose"));
            close->setIcon(appIcon(icon_glyphs::close, &AppColors::textSecondary));
            close->setIconSize(QSize(ModalTokens::kCloseIcon, ModalTokens::kCloseIcon));
            close->setAutoRaise(true);
            const QString label = localizationsOrEnglish(this).commonClose();
            close->setToolTip(label);
            close->setAccessibleName(label);
            close->setFixedSize(48, 48);
            connect(close, &QToolButton::clicked, this, [this] { closeAppModal(this); });
            row->addWidget(close);
        }
        column->addWidget(header_);
    }
    if (options.trailing && !(options.title)) {
        options.trailing->deleteLater(); // shown only with a title
        options_.trailing = nullptr;
    }
    QWidget* gap = nullptr;
    scroll_ = scrollFor(child, gap, ModalTokens::kContentBottom, options.edgeToEdge, this);
    column->addWidget(scroll_, 1);
    followContentOf(scroll_, this);
    setFocusProxy(child);
}

bool AppDialogSheet::eventFilter(QObject* watched, QEvent* event) {
    if (contentAskedForSize(scroll_, watched, event)) {
        askHostToPlace(this);
    }
    return QWidget::eventFilter(watched, event);
}

int AppDialogSheet::contentHeight(int width) const {
    return ModalTokens::kContentBottom + heightOf(header_, width) +
           heightOf(child_, contentWidth(width, options_)) + ModalTokens::kContentBottom;
}

// Width and height are capped apart. With an inset of 24 and a factor of 0.99, an area 1000 high
// gives min(990, 952) = 952. The size is settled before moveCenter, which only shifts the card.
QRect AppDialogSheet::placeIn(const QRect& area) const {
    const int inset = ModalTokens::kDialogInset;
    const int width = std::max(0, std::min(ModalTokens::kDialogMaxWidth, area.width() - 2 * inset));
    const int limit = static_cast<int>(
        std::min<qreal>(area.height() * options_.maxHeightFactor, std::max(0, area.height() - 2 * inset)));
    QRect r(0, 0, width, std::min(contentHeight(width), limit));
    r.moveCenter(area.center());
    return r;
}

void AppDialogSheet::paintEvent(QPaintEvent*) {
    const AppColors& c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.surfaceRaised);
    const qreal r = options_.borderRadius;
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

void AppDialogSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!entered_) {
        entered_ = true;
        playDialogEntry(this);
    }
}

// The box takes over the line but has no parent yet: it is the caller's until a layout or widget
// takes it.
QWidget* atSheetInset(QWidget* line) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(ModalTokens::kContentInset, 0, ModalTokens::kContentInset, 0);
    row->addWidget(line);
    return box;
}

// Asks for the window size once, here; without a context the card form is used. child goes into
// the new form at once, and context isn't used again after the wait.
QCoro::Task<std::optional<QVariant>> showAppBottomSheetValue(QWidget* context, QWidget* child,
                                                             AppBottomSheetOptions options) {
    ModalRequest request;
    request.barrierDismissible = true;
    QWidget* content = nullptr;
    if (context && isCompact(context)) {
        auto* sheet = new AppBottomSheet(child, options);
        // The request may outlive the sheet, so the callback holds a guarded pointer and yields an
        // empty rectangle once the sheet is gone.
        QPointer<AppBottomSheet> guard(sheet);
        request.kind = ModalKind::sheet;
        request.placement = [guard](const QRect& area) { return guard ? guard->placeIn(area) : QRect(); };
        content = sheet;
    } else {
        auto* card = new AppDialogSheet(child, options);
        QPointer<AppDialogSheet> guard(card);
        request.kind = ModalKind::dialog;
        request.placement = [guard](const QRect& area) { return guard ? guard->placeIn(area) : QRect(); };
        content = card;
    }
    auto task = openAppModal(context, content, std::move(request));
    std::optional<QVariant> value = co_await task;
    co_return value;
}

} // namespace velquin
