/*
 * Shows, slides and takes down the banner for a second incoming call. show finds a host widget,
 * makes a SecondaryBannerCard its child and records it in one shared slot; dismiss empties that
 * slot before the card slides out and is deleted. The card follows voipServiceProvider: a new
 * state goes through refresh, which sets the texts and then calls place, and place works out the
 * geometry from the size class, the host and progress_. run moves progress_ between 0 and 1. The
 * card and its buttons are painted from eventFilter, so they depend on the filters installed in
 * build.
 */
#include "features/phone/secondary_incoming_call_overlay.h"

#include "core/adaptive/media_data.h"
#include "core/adaptive/window_size_class.h"
#include "core/calling/calling_providers.h"
#include "core/constants/icon_glyphs.h"
#include "core/logging/dev_log.h"
#include "core/router/focus_rules.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/async_wait.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/glass/frosted_backdrop.h"
#include "core/widgets/kit_glyph.h"
#include "features/phone/secondary_call_action_row.h"
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velquin {

namespace {

// The style's inner space at each side of a button's label.
constexpr int kLabelInset = DesignTokens::kSpace16;

// The one record of the banner that is up, shared by the static functions. card turns null by
// itself when the host deletes its child, so it is tested before use; callId is a plain value and
// stays until it is reset.
struct BannerSlot {
    QPointer<SecondaryBannerCard> card;
    std::optional<QString> callId;
    std::function<QWidget*()> callLayer;
};

BannerSlot& slot() {
    static BannerSlot s;
    return s;
}

// A filled pill button in a colour role with white content, as wide as its
// label needs (the action row shares the rest).
QPushButton* actionButton(const QString& objectName, const char* variant) {
    auto* b = new QPushButton;
    b->setObjectName(objectName);
    b->setProperty("variant", QString::fromLatin1(variant));
    b->setMinimumHeight(DesignTokens::kMinTapTarget);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return b;
}

// The button's shape in fill (when valid) and outline, its label on one line
// with the style's inner space at both sides.
void paintActionButton(QPushButton* b, const AppColors& c, const QColor& fill, const QPen& outline,
                       const QColor& ink) {
    QPainter p(b);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(b->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (fill.isValid()) {
        p.fillPath(shape, fill);
    }
    if (b->isEnabled() && (b->underMouse() || b->isDown())) {
        p.fillPath(shape, b->isDown() ? c.selectedFill : c.hoverFill);
    }
    if (b->hasFocus()) {
        p.setPen(QPen(c.tint, 2));
        p.drawPath(shape);
    } else if (outline.style() != Qt::NoPen) {
        p.setPen(outline);
        p.drawPath(shape);
    }
    p.setPen(ink);
    p.setFont(b->font());
    // The label gets the button's width less one inset at each side: with an inset of 16, a button
    // 162 wide leaves 130 for the text.
    const QRect room = b->rect().adjusted(kLabelInset, 0, -kLabelInset, 0);
    // Whole whenever the row gives the button its need; shortened only when
    // one button alone is wider than the banner.
    p.drawText(room, Qt::AlignCenter, b->fontMetrics().elidedText(b->text(), Qt::ElideRight, room.width()));
}

} // namespace

// ---- the banner ----

SecondaryBannerCard::SecondaryBannerCard(QString callId, std::function<void()> onDecline,
                                         std::function<void()> onEndAndAccept, std::function<void()> onQuiet,
                                         QWidget* parent)
    : ScreenBase(parent), callId_(std::move(callId)), onDecline_(std::move(onDecline)),
      onEndAndAccept_(std::move(onEndAndAccept)), onQuiet_(std::move(onQuiet)) {
    setObjectName(QStringLiteral("secondaryCall.banner"));
}

// The labels and buttons must exist before the state is watched, because refresh tests card_ alone
// and then uses all of them.
void SecondaryBannerCard::build() {
    const AppTextTheme& text = AppTheme::lightTheme().text;
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("secondaryCall.card"));
    setAccessibleRole(card_, QAccessible::Notification);
    card_->installEventFilter(this);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace16,
                               DesignTokens::kSpace12);
    column->setSpacing(DesignTokens::kSpace12);
    auto* row = new QHBoxLayout;
    row->setSpacing(DesignTokens::kSpace12);
    row->addWidget(new KitGlyph(icon_glyphs::phone, DesignTokens::kIconLarge,
                                [this](const AppColors&) { return appIconToneOf(AppIconTone::blue, this); }));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(DesignTokens::kSpace2);
    caller_ = new ElidedLabel(QString(), text.titleMedium, &AppColors::textPrimary);
    caller_->setObjectName(QStringLiteral("secondaryCall.caller"));
    lines->addWidget(caller_);
    status_ = new ElidedLabel(QString(), text.bodySmall, &AppColors::textSecondary);
    status_->setObjectName(QStringLiteral("secondaryCall.status"));
    lines->addWidget(status_);
    row->addLayout(lines, 1);
    column->addLayout(row);
    auto* actions = new ActionRowLayout(DesignTokens::kSpace8);
    decline_ = actionButton(QStringLiteral("secondaryCall.decline"), "destructive");
    quiet_ = actionButton(QStringLiteral("secondaryCall.quiet"), "outlined");
    endAndAccept_ = actionButton(QStringLiteral("secondaryCall.endAndAccept"), "affirmative");
    // The accept button is drawn green by hand: the style knows no confirming
    // variant. The other two like it, so that all three labels keep one inset.
    endAndAccept_->setProperty("variant", QStringLiteral("filled"));
    endAndAccept_->installEventFilter(this);
    quiet_->installEventFilter(this);
    decline_->installEventFilter(this);
    actions->addWidget(decline_);
    actions->addWidget(quiet_);
    actions->addWidget(endAndAccept_);
    column->addLayout(actions);
    connect(decline_, &QPushButton::clicked, this, [this] {
        if (onDecline_) {
            onDecline_();
        }
    });
    connect(quiet_, &QPushButton::clicked, this, [this] {
        if (onQuiet_) {
            onQuiet_();
        }
    });
    connect(endAndAccept_, &QPushButton::clicked, this, [this] {
        if (onEndAndAccept_) {
            onEndAndAccept_();
        }
    });
    backdrop_ = new FrostedBackdrop(card_, 18);
    if (parentWidget()) {
        parentWidget()->installEventFilter(this);
    }
    dependOnWindowSizeClass(this, [this](WindowSizeClass) { place(); });
    watch(voipServiceProvider, [this](const VoIPState& s) {
        // The caller's data is taken over only while the state names this banner's call. When the
        // state moves on, the last known texts stay and drawn_ alone hides the card.
        const bool ours = s.secondaryIncoming && s.secondaryIncoming->callId == callId_;
        if (ours) {
            const SecondaryIncomingCall& call = *s.secondaryIncoming;
            callerName_ = call.displayName;
            callerNumber_ = call.callerNumber;
            quieted_ = call.isQuieted;
        }
        // True just on the step from not drawn to drawn, so a later change, such as the call being
        // silenced, does not announce the banner again. It has to be read before drawn_ is
        // overwritten.
        const bool appeared = ours && !drawn_;
        drawn_ = ours;
        refresh();
        if (appeared) {
            announceAlert(card_);
        }
    });
    // After the first frame: the form for the window, then in.
    QTimer::singleShot(0, this, [this] {
        // progress_ is still 0 here, so this puts the banner off its edge before the slide begins.
        place();
        started_ = true;
        run(true);
    });
    place();
}

bool SecondaryBannerCard::focusNextPrevChild(bool next) {
    // Over the call window, Tab goes round the call and this banner, never to
    // the pages under them.
    QWidget* host = parentWidget();
    if (host && !host->isWindow() && cycleFocusWithin(host, !next))
        return true;
    return ScreenBase::focusNextPrevChild(next);
}

QString SecondaryBannerCard::callerText() const {
    return caller_ ? caller_->text() : QString();
}

QString SecondaryBannerCard::statusText() const {
    return status_ ? status_->text() : QString();
}

// Puts the stored call data and the current language into the widgets, for state changes and
// retranslate alike. Before build there is no card, and it does nothing.
void SecondaryBannerCard::refresh() {
    if (!card_) {
        return;
    }
    const AppLocalizations t = l10n();
    // The name comes first, then the formatted number, then the words for an unknown caller, each
    // used when the one before is empty.
    QString caller = callerName_.value_or(QString());
    if (caller.isEmpty()) {
        caller = PhoneNumberService::formatForDisplay(callerNumber_);
    }
    if (caller.isEmpty()) {
        caller = t.phoneUnknownCaller();
    }
    caller_->setText(PhoneNumberService::ltrIsolateIfNumber(caller));
    status_->setText(quieted_ ? t.phoneSecondaryCallIncomingQuieted() : t.phoneSecondaryCallIncoming());
    decline_->setText(t.phoneSecondaryCallDecline());
    quiet_->setText(t.phoneSecondaryCallQuiet());
    quiet_->setEnabled(!quieted_);
    endAndAccept_->setText(t.phoneSecondaryCallEndAndAccept());
    card_->setAccessibleName(caller_->text() + QStringLiteral(", ") + status_->text());
    // Nothing is drawn for a call the state no longer names.
    card_->setVisible(drawn_);
    // Longer labels may take the buttons to a second row.
    place();
}

// The geometry with the slide left out. It reads compact_, so place sets that first. Without a
// host or before build the answer is a null rectangle.
QRect SecondaryBannerCard::restingGeometry() const {
    const QWidget* host = parentWidget();
    if (!host || !card_) {
        return {};
    }
    const QMarginsF safe = MediaData::of(this).padding;
    // The height its buttons take at its width, on one row or more.
    const auto heightAt = [this](int width) {
        return card_->hasHeightForWidth() ? card_->heightForWidth(width) : card_->sizeHint().height();
    };
    if (compact_) {
        // The 24 is the 12 at both sides: a host 400 wide with no safe insets gives a banner 376
        // wide at x 12, y 8.
        const int width = host->width() - static_cast<int>(safe.left() + safe.right()) - 24;
        return {static_cast<int>(safe.left()) + 12, static_cast<int>(safe.top()) + 8, width, heightAt(width)};
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The end side is the right in left-to-right text: in a host 1280 wide, x is 1280 - 16 - 380 =
    // 884.
    const int x = rtl ? 16 : host->width() - 16 - kWideWidth;
    return {x, 16, kWideWidth, heightAt(kWideWidth)};
}

// Puts the banner where progress_ has it at this moment. It runs for each animation step, host
// resize, size class change and refresh, so a new width or text during a slide is taken in without
// restarting it.
void SecondaryBannerCard::place() {
    QWidget* host = parentWidget();
    if (!host || !card_) {
        return;
    }
    compact_ = windowSizeClassOf(this) == WindowSizeClass::compact;
    const QRect rest = restingGeometry();
    // Compact: from one banner height above; larger: one banner width from the end side.
    const qreal slide = 1.0 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress_);
    // The easing is applied above and the animation itself stays linear, so the way out retraces
    // the way in. At progress_ 0.5 OutCubic gives 0.875 and slide is 0.125; at 0 slide is 1 and
    // the banner is wholly off its edge.
    QRect at = rest;
    if (compact_) {
        // At y 8 with a height of 120, a full slide is 128 up, to y -120: the bottom edge just
        // meets the host's top.
        at.translate(0, -static_cast<int>(slide * (rest.height() + rest.top())));
    } else {
        // The 16 is the side margin: a full slide of 380 + 16 = 396 takes x from 884 to 1280, the
        // right edge of a host that wide.
        const int dx = static_cast<int>(slide * (rest.width() + 16));
        at.translate(layoutDirection() == Qt::RightToLeft ? -dx : dx, 0);
    }
    setGeometry(at);
    card_->setGeometry(rect());
    raise();
    update();
}

// Moves progress_ to 1 or back to 0 from where it stands, so a turn in mid-slide does not jump.
void SecondaryBannerCard::run(bool forward) {
    const int ms = DesignTokens::motionDuration(this, kMotionMs);
    // Ends a slide under way. The QPointer then reads null, which animateOut relies on when the
    // branch below returns without a new animation.
    delete motion_;
    if (ms <= 0) {
        progress_ = forward ? 1.0 : 0.0;
        place();
        return;
    }
    motion_ = new QVariantAnimation(this);
    // The time shrinks with the distance left: out of 220 ms, going in from progress 0.25 takes
    // 165 ms and going out from there 55 ms.
    motion_->setDuration(static_cast<int>(ms * (forward ? 1.0 - progress_ : progress_)));
    motion_->setStartValue(progress_);
    motion_->setEndValue(forward ? 1.0 : 0.0);
    connect(motion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toReal();
        place();
    });
    motion_->start();
}

// Completes when the slide out has ended or the banner is gone; deleting the banner is left to
// dismiss. With motion turned off, or before the slide in has begun, it returns at once.
QCoro::Task<void> SecondaryBannerCard::animateOut() {
    QPointer<SecondaryBannerCard> self(this);
    if (DesignTokens::motionDuration(this, kMotionMs) <= 0 || !started_) {
        co_return;
    }
    // Shared with both connections below, so it outlives the banner whichever of them ends the
    // wait.
    auto done = std::make_shared<Completion>();
    run(false);
    if (!motion_) {
        co_return;
    }
    connect(motion_, &QVariantAnimation::finished, this, [done] { done->finish(); });
    // Gone mid-slide: resumed once the banner is wholly destroyed, so the
    // waiter's pointer to it reads null rather than a half-destroyed banner.
    connect(this, &QObject::destroyed, qApp,
            [done] { QTimer::singleShot(0, qApp, [done] { done->finish(); }); });
    co_await waitFor(done);
}

// Follows the host's size and paints the buttons and the card in place of their own painting.
// Returning true for a paint event keeps the widget's default paint from running over what was
// drawn here; the host's resize is not held back, since the host needs it too.
bool SecondaryBannerCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    if (watched == decline_ && event->type() == QEvent::Paint) {
        // White on red.
        const AppColors& c = AppColors::of(this);
        paintActionButton(decline_, c, c.destructive, Qt::NoPen, c.onSolid);
        return true;
    }
    if (watched == quiet_ && event->type() == QEvent::Paint) {
        const AppColors& c = AppColors::of(this);
        const bool enabled = quiet_->isEnabled();
        paintActionButton(quiet_, c, QColor(), QPen(enabled ? c.borderStrong : c.border, 1),
                          enabled ? c.textPrimary : c.textDisabled);
        return true;
    }
    if (watched == endAndAccept_ && event->type() == QEvent::Paint) {
        // The confirming green with white content.
        const AppColors& c = AppColors::of(this);
        paintActionButton(endAndAccept_, c, c.affirmative, Qt::NoPen, c.onSolid);
        return true;
    }
    if (watched == card_ && event->type() == QEvent::Paint) {
        QPainter p(card_);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors& c = AppColors::of(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(card_->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        const bool contrast = MediaData::of(this).highContrast;
        // High contrast drops the backdrop and makes the surface opaque; otherwise the surface at
        // 0.9 lets a tenth of the frosted picture through.
        if (!contrast && backdrop_ && backdrop_->isValid()) {
            p.fillPath(shape, backdrop_->brush());
        }
        QColor fill = c.surface;
        fill.setAlphaF(contrast ? 1.0f : 0.9f);
        p.fillPath(shape, fill);
        p.setPen(QPen(c.border, 1));
        p.drawPath(shape);
        return true;
    }
    return ScreenBase::eventFilter(watched, event);
}

void SecondaryBannerCard::paintEvent(QPaintEvent*) {
    // The fade: nothing is drawn before the first frame has placed the card.
    if (!started_) {
        return;
    }
}

// ---- the one banner ----

void SecondaryIncomingCallOverlay::setCallLayerResolver(std::function<QWidget*()> resolver) {
    slot().callLayer = std::move(resolver);
}

// The resolver is asked anew at each call, since the layer can come and go. Null comes back only
// when there is neither a layer nor a context.
QWidget* SecondaryIncomingCallOverlay::resolveOverlay(QWidget* context) {
    if (slot().callLayer) {
        if (QWidget* layer = slot().callLayer()) {
            return layer;
        }
    }
    return context ? context->window() : nullptr;
}

// Null while a dismissed banner is still sliding out, because dismiss lets go of it first.
SecondaryBannerCard* SecondaryIncomingCallOverlay::current() {
    return slot().card;
}

std::optional<QString> SecondaryIncomingCallOverlay::currentCallId() {
    return slot().callId;
}

namespace {

// The overlay becomes the card's parent and owner, so the card goes with it even if dismiss is not
// called.
void insertBanner(QWidget* overlay, const QString& callId, std::function<void()> onDecline,
                  std::function<void()> onEndAndAccept, std::function<void()> onQuiet) {
    auto* card = new SecondaryBannerCard(callId, std::move(onDecline), std::move(onEndAndAccept),
                                         std::move(onQuiet), overlay);
    slot().card = card;
    slot().callId = callId;
    card->show();
    card->raise();
}

} // namespace

void SecondaryIncomingCallOverlay::show(QWidget* context, const QString& callId,
                                        std::function<void()> onDecline, std::function<void()> onEndAndAccept,
                                        std::function<void()> onQuiet) {
    BannerSlot& s = slot();
    // The banner that is up keeps its own callbacks; the ones passed here are dropped.
    if (s.card && s.callId == callId) {
        return;
    }
    if (s.card) {
        delete s.card;
        s.card = nullptr;
        s.callId.reset();
    }
    QWidget* overlay = resolveOverlay(context);
    if (overlay) {
        // The callbacks are moved only on this path, which returns, so the retry below still has
        // them whole.
        insertBanner(overlay, callId, std::move(onDecline), std::move(onEndAndAccept), std::move(onQuiet));
        return;
    }
    QPointer<QWidget> where(context);
    // qApp is the context, so the retry runs even if the asking widget is gone; where is then null
    // and only the call layer can serve as host.
    QTimer::singleShot(0, qApp, [where, callId, onDecline, onEndAndAccept, onQuiet] {
        if (slot().card || slot().callId) {
            return;
        }
        QWidget* retry = resolveOverlay(where);
        if (!retry) {
            devLog(QStringLiteral(
                       "SecondaryIncomingCallOverlay.show: no Overlay ancestor after post-frame retry "
                       "\u2014 skipping banner (CallKit will still show). callId=") +
                       callId,
                   QStringLiteral("VoIPService"));
            return;
        }
        insertBanner(retry, callId, onDecline, onEndAndAccept, onQuiet);
    });
}

QCoro::Task<void> SecondaryIncomingCallOverlay::dismiss(bool animate) {
    BannerSlot& s = slot();
    QPointer<SecondaryBannerCard> card = s.card;
    // Cleared first: a show during the slide-out starts afresh.
    s.card = nullptr;
    s.callId.reset();
    if (!card) {
        co_return;
    }
    if (animate) {
        auto out = card->animateOut();
        co_await out;
    }
    // The host may have deleted the card during the wait; the pointer is then null, and deleting
    // null does nothing.
    delete card.data();
}

} // namespace velquin
