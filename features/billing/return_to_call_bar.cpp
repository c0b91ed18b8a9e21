/*
 * Draws a floating pill button with a phone icon, a label and a running call time. Setting a start
 * time creates a one-second ticker, and tick() compares the new time text with the one on display,
 * updating the accessible name, size and picture when it differs. sizeHint() measures that
 * accessible name, while paintEvent() lays out the row itself from the same constants, mirrored
 * for right-to-left.
 */
#include "features/billing/return_to_call_bar.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/text_direction.h"
#include "core/utils/clock.h"
#include "core/widgets/elided_label.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velquin {

namespace {

constexpr int kIconSize = 20;
constexpr int kIconGap = 8;
constexpr int kTimeGap = 12;
constexpr int kSidePadding = 24;
constexpr int kVerticalPadding = 8;
constexpr qint64 kTickMs = 1000;

// Falls back to the light theme's text style when the widget has no theme to ask.
const AppTextStyle& labelStyle(const QWidget* context) {
    const AppThemeData* theme = AppTheme::of(context);
    return (theme ? theme->text : AppTheme::lightTheme().text).labelLarge;
}

} // namespace

ReturnToCallBar::ReturnToCallBar(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("billing.return_to_call"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(AppLocalizations::of(this).prepaidReturnToCall());
}

void ReturnToCallBar::setStartTime(std::optional<QDateTime> start) {
    // The ticker is compared as well as the time, so the shortcut is taken when the timer already
    // matches the start.
    if (start == start_ && (ticker_ != nullptr) == start.has_value()) {
        return;
    }
    start_ = std::move(start);
    // A new ticker begins a full interval at the moment the start is set. Deleting null is
    // harmless.
    delete ticker_;
    ticker_ = nullptr;
    if (start_) {
        ticker_ = new ClockTimer(this);
        ticker_->setInterval(kTickMs);
        connect(ticker_, &ClockTimer::timeout, this, &ReturnToCallBar::tick);
        ticker_->start();
    }
    // Shows the time at once instead of a second later, and clears it when the start was removed.
    tick();
}

bool ReturnToCallBar::isTicking() const {
    return ticker_ && ticker_->isActive();
}

QString ReturnToCallBar::elapsedText() const {
    if (!start_) {
        return {};
    }
    const qint64 elapsedMs = start_->msecsTo(Clock::instance().now());
    // The sign is tested before dividing, since -500 / 1000 truncates to 0 and would show a time.
    // 61500 ms gives 61 s.
    return elapsedMs < 0 ? QString() : formatTimer(elapsedMs / 1000);
}

void ReturnToCallBar::tick() {
    const QString next = elapsedText();
    if (next == shownElapsed_) {
        return;
    }
    // A changed length, as when a digit is added, needs a new layout; otherwise a repaint is
    // enough.
    const bool resized = next.isEmpty() != shownElapsed_.isEmpty() || next.size() != shownElapsed_.size();
    shownElapsed_ = next;
    const QString name = AppLocalizations::of(this).prepaidReturnToCall();
    // Comes before updateGeometry(), because sizeHint() takes its text width from this name.
    setAccessibleName(next.isEmpty() ? name : name + QStringLiteral(", ") + next);
    if (resized) {
        updateGeometry();
    }
    update();
}

QRect ReturnToCallBar::placeIn(const QSize& layer, int topInset, int height) {
    // A layer 400 wide gives 368 at x 16; one 1000 wide is capped at 560, at x 220. A layer under
    // 32 wide gives 0 instead of a negative width.
    const int width = std::clamp(layer.width() - 2 * kSideInset, 0, kMaxWidth);
    const int h = std::max(height, kMinHeight);
    return QRect((layer.width() - width) / 2, topInset + kTopGap, width, h);
}

QSize ReturnToCallBar::sizeHint() const {
    const QFont font = scaledFont(labelStyle(this), textScaleOf(this));
    const QFontMetrics fm(font);
    int width = 2 * kSidePadding + kIconSize + kIconGap + fm.horizontalAdvance(accessibleName());
    // Large text makes the bar taller than the minimum: a font height of 40 gives 16 + 40 = 56.
    const int height = std::max(kMinHeight, 2 * kVerticalPadding + std::max(kIconSize, fm.height()));
    return QSize(std::min(width, kMaxWidth), height);
}

void ReturnToCallBar::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange) {
        shownElapsed_.clear();
        tick();
    }
}

void ReturnToCallBar::paintEvent(QPaintEvent*) {
    const AppColors& colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath pill;
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(pill, colors.accent);
    if (hasFocus()) {
        p.setPen(QPen(colors.onAccent, 2));
        p.drawPath(pill);
    }
    // Set after the focus ring is drawn, so the clip confines the row's contents and leaves the
    // ring's outer edge alone.
    p.setClipPath(pill);

    const QFont font = scaledFont(labelStyle(this), textScaleOf(this));
    const QFontMetrics fm(font);
    const QString label = AppLocalizations::of(this).prepaidReturnToCall();
    const int labelWidth = fm.horizontalAdvance(label);
    const int timeWidth = shownElapsed_.isEmpty() ? 0 : kTimeGap + fm.horizontalAdvance(shownElapsed_);
    const int rowWidth = kIconSize + kIconGap + labelWidth + timeWidth;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The row is centred; under right to left it starts at the right.
    int start = std::max(kSidePadding, (width() - rowWidth) / 2);
    // Positions are counted from the leading edge and mirrored here: in a bar 360 wide, x 65 with
    // width 20 becomes 275 under right to left.
    auto at = [&](int x, int w) { return rtl ? width() - x - w : x; };
    const int cy = height() / 2;
    paintGlyph(&p, QRectF(at(start, kIconSize), cy - kIconSize / 2.0, kIconSize, kIconSize),
               icon_glyphs::phone, colors.onAccent);
    start += kIconSize + kIconGap;
    p.setFont(font);
    p.setPen(colors.onAccent);
    // The label gives way and the time keeps its full width. In a bar 240 wide with a label of 150
    // and a time part of 52, the row starts at 24, the label at 52, and 240 - 24 - 52 - 52 = 112
    // is left for it.
    const int available = width() - kSidePadding - start - timeWidth;
    const QString shownLabel = fm.elidedText(label, Qt::ElideRight, std::max(0, available));
    // Measured after eliding, so the time follows the text that is really drawn.
    const int shownWidth = fm.horizontalAdvance(shownLabel);
    // A caller's name or number in its own direction, in the box sized to it.
    drawTextIn(&p, QRect(at(start, shownWidth), 0, shownWidth, height()), Qt::AlignVCenter | Qt::AlignLeading,
               shownLabel, layoutDirection(), textDirectionIn(label, layoutDirection()));
    if (!shownElapsed_.isEmpty()) {
        start += shownWidth + kTimeGap;
        const int w = fm.horizontalAdvance(shownElapsed_);
        // Figures read left to right in every language.
        drawTextIn(&p, QRect(at(start, w), 0, w, height()), Qt::AlignVCenter | Qt::AlignLeading,
                   shownElapsed_, layoutDirection());
    }
}

} // namespace velquin
