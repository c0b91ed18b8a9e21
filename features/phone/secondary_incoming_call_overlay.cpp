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

struct BannerSlot {
    QPointer<SecondaryBannerCard> card;
    std::optional<QString> callId;
    std::function<QWidget*()> callLayer;
};

BannerSlot& slot() {
    static BannerSlot s;
    return s;
}

// A filled pill button in a colour role with white content.
QPushButton* actionButton(const QString& objectName, const char* variant) {
    auto* b = new QPushButton;
    b->setObjectName(objectName);
    b->setProperty("variant", QString::fromLatin1(variant));
    b->setMinimumHeight(DesignTokens::kMinTapTarget);
    // Equal thirds of the row whatever the labels: their length plays no part.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return b;
}

// The label's own font, made smaller only as far as its longest word needs
// to fit the button on at most two lines (a word like "Stummschalten" in a
// third of the banner).
void fitLabel(QPushButton* button) {
    QVariant base = button->property("labelFont");
    if (!base.isValid()) {
        base = button->font();
        button->setProperty("labelFont", base);
    }
    QFont font = base.value<QFont>();
    if (font.pixelSize() <= 0) {
        font.setPixelSize(QFontInfo(font).pixelSize());
    }
    const QRect room = button->rect().adjusted(6, 0, -6, 0);
    if (room.width() <= 0) {
        return;
    }
    const auto fits = [&](const QFont& f) {
        const QFontMetrics fm(f);
        const QRect needed = fm.boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, button->text());
        return needed.width() <= room.width() &&
               needed.height() <= std::min(room.height(), 2 * fm.lineSpacing());
    };
    while (!fits(font) && font.pixelSize() > 10) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    if (font != button->font()) {
        button->setFont(font);
    }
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
    auto* actions = new QHBoxLayout;
    actions->setSpacing(DesignTokens::kSpace8);
    decline_ = actionButton(QStringLiteral("secondaryCall.decline"), "destructive");
    quiet_ = actionButton(QStringLiteral("secondaryCall.quiet"), "outlined");
    endAndAccept_ = actionButton(QStringLiteral("secondaryCall.endAndAccept"), "affirmative");
    // The accept button is drawn green by hand: the style knows no confirming
    // variant. The silence button too, for its label on up to two lines.
    endAndAccept_->setProperty("variant", QStringLiteral("filled"));
    endAndAccept_->installEventFilter(this);
    quiet_->installEventFilter(this);
    decline_->installEventFilter(this);
    actions->addWidget(decline_, 1);
    actions->addWidget(quiet_, 1);
    actions->addWidget(endAndAccept_, 1);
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
        const bool ours = s.secondaryIncoming && s.secondaryIncoming->callId == callId_;
        if (ours) {
            const SecondaryIncomingCall& call = *s.secondaryIncoming;
            callerName_ = call.displayName;
            callerNumber_ = call.callerNumber;
            quieted_ = call.isQuieted;
        }
        const bool appeared = ours && !drawn_;
        drawn_ = ours;
        refresh();
        if (appeared) {
            announceAlert(card_);
        }
    });
    // After the first frame: the form for the window, then in.
    QTimer::singleShot(0, this, [this] {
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

void SecondaryBannerCard::refresh() {
    if (!card_) {
        return;
    }
    const AppLocalizations t = l10n();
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
    for (QPushButton* b : {decline_, quiet_, endAndAccept_}) {
        fitLabel(b);
    }
    card_->setAccessibleName(caller_->text() + QStringLiteral(", ") + status_->text());
    // Nothing is drawn for a call the state no longer names.
    card_->setVisible(drawn_);
}

QRect SecondaryBannerCard::restingGeometry() const {
    const QWidget* host = parentWidget();
    if (!host || !card_) {
        return {};
    }
    const QMarginsF safe = MediaData::of(this).padding;
    const int height = card_->sizeHint().height();
    if (compact_) {
        return {static_cast<int>(safe.left()) + 12, static_cast<int>(safe.top()) + 8,
                host->width() - static_cast<int>(safe.left() + safe.right()) - 24, height};
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? 16 : host->width() - 16 - kWideWidth;
    return {x, 16, kWideWidth, height};
}

void SecondaryBannerCard::place() {
    QWidget* host = parentWidget();
    if (!host || !card_) {
        return;
    }
    compact_ = windowSizeClassOf(this) == WindowSizeClass::compact;
    const QRect rest = restingGeometry();
    // Compact: from one banner height above; larger: one banner width from the end side.
    const qreal slide = 1.0 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress_);
    QRect at = rest;
    if (compact_) {
        at.translate(0, -static_cast<int>(slide * (rest.height() + rest.top())));
    } else {
        const int dx = static_cast<int>(slide * (rest.width() + 16));
        at.translate(layoutDirection() == Qt::RightToLeft ? -dx : dx, 0);
    }
    setGeometry(at);
    card_->setGeometry(rect());
    raise();
    update();
}

void SecondaryBannerCard::run(bool forward) {
    const int ms = DesignTokens::motionDuration(this, kMotionMs);
    delete motion_;
    if (ms <= 0) {
        progress_ = forward ? 1.0 : 0.0;
        place();
        return;
    }
    motion_ = new QVariantAnimation(this);
    motion_->setDuration(static_cast<int>(ms * (forward ? 1.0 - progress_ : progress_)));
    motion_->setStartValue(progress_);
    motion_->setEndValue(forward ? 1.0 : 0.0);
    connect(motion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toReal();
        place();
    });
    motion_->start();
}

QCoro::Task<void> SecondaryBannerCard::animateOut() {
    QPointer<SecondaryBannerCard> self(this);
    if (DesignTokens::motionDuration(this, kMotionMs) <= 0 || !started_) {
        co_return;
    }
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

bool SecondaryBannerCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    if (watched == endAndAccept_ && event->type() == QEvent::Paint) {
        // The confirming green with white content.
        QPainter p(endAndAccept_);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors& c = AppColors::of(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(endAndAccept_->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(shape, c.affirmative);
        if (endAndAccept_->underMouse() || endAndAccept_->isDown()) {
            p.fillPath(shape, endAndAccept_->isDown() ? c.selectedFill : c.hoverFill);
        }
        if (endAndAccept_->hasFocus()) {
            p.setPen(QPen(c.tint, 2));
            p.drawPath(shape);
        }
        p.setPen(c.onSolid);
        p.setFont(endAndAccept_->font());
        p.drawText(endAndAccept_->rect().adjusted(6, 0, -6, 0), Qt::AlignCenter | Qt::TextWordWrap,
                   endAndAccept_->text());
        return true;
    }
    if ((watched == decline_ || watched == quiet_ || watched == endAndAccept_) &&
        event->type() == QEvent::Resize) {
        fitLabel(static_cast<QPushButton*>(watched));
    }
    if (watched == decline_ && event->type() == QEvent::Paint) {
        // White on red, its label wrapping like the others'.
        QPainter p(decline_);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors& c = AppColors::of(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(decline_->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(shape, c.destructive);
        if (decline_->underMouse() || decline_->isDown()) {
            p.fillPath(shape, decline_->isDown() ? c.selectedFill : c.hoverFill);
        }
        if (decline_->hasFocus()) {
            p.setPen(QPen(c.tint, 2));
            p.drawPath(shape);
        }
        p.setPen(c.onSolid);
        p.setFont(decline_->font());
        p.drawText(decline_->rect().adjusted(6, 0, -6, 0), Qt::AlignCenter | Qt::TextWordWrap,
                   decline_->text());
        return true;
    }
    if (watched == quiet_ && event->type() == QEvent::Paint) {
        QPainter p(quiet_);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors& c = AppColors::of(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(quiet_->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        const bool enabled = quiet_->isEnabled();
        if (enabled && (quiet_->underMouse() || quiet_->isDown())) {
            p.fillPath(shape, quiet_->isDown() ? c.selectedFill : c.hoverFill);
        }
        p.setPen(QPen(quiet_->hasFocus() ? c.tint : (enabled ? c.borderStrong : c.border),
                      quiet_->hasFocus() ? 2 : 1));
        p.drawPath(shape);
        p.setPen(enabled ? c.textPrimary : c.textDisabled);
        p.setFont(quiet_->font());
        p.drawText(quiet_->rect().adjusted(6, 0, -6, 0), Qt::AlignCenter | Qt::TextWordWrap, quiet_->text());
        return true;
    }
    if (watched == card_ && event->type() == QEvent::Paint) {
        QPainter p(card_);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors& c = AppColors::of(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(card_->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        const bool contrast = MediaData::of(this).highContrast;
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

QWidget* SecondaryIncomingCallOverlay::resolveOverlay(QWidget* context) {
    if (slot().callLayer) {
        if (QWidget* layer = slot().callLayer()) {
            return layer;
        }
    }
    return context ? context->window() : nullptr;
}

SecondaryBannerCard* SecondaryIncomingCallOverlay::current() {
    return slot().card;
}

std::optional<QString> SecondaryIncomingCallOverlay::currentCallId() {
    return slot().callId;
}

namespace {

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
        insertBanner(overlay, callId, std::move(onDecline), std::move(onEndAndAccept), std::move(onQuiet));
        return;
    }
    QPointer<QWidget> where(context);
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
    delete card.data();
}

} // namespace velquin
