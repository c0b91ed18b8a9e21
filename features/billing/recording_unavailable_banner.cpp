/*
 * Turns the service's recording notice into two yes-or-no rules, a message and a warning box.
 * build() creates the box and subscribes to the notice; the call ids, the held flag, a new notice
 * and a language change then all go through refresh(), which alone decides visibility and text.
 * paintEvent() draws the background from the state refresh() left behind.
 */
#include "features/billing/recording_unavailable_banner.h"

#include "core/calling/call_recording.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velquin {

namespace {
const QString kCreditsShort = QStringLiteral("insufficient_credits");
} // namespace

// Judges by the reason alone, not by the call the notice names. A reason this code does not know
// blocks too.
bool blocksManualStart(const RecordingUnavailableNotice& notice) {
    return notice.reason != kCreditsShort;
}

// An empty id list matches no notice, so a banner without calls stays hidden.
bool showsBannerFor(const RecordingUnavailableNotice& notice, const QStringList& callIds) {
    return notice.reason != kCreditsShort && callIds.contains(notice.callId);
}

// Any reason other than the missing subscription gets the general "unavailable" text, so a new
// reason still shows a message.
QString bannerMessage(const RecordingUnavailableNotice& notice, const AppLocalizations& l10n) {
    return notice.reason == QLatin1String("subscription_required")
               ? l10n.prepaidRecordingOffBannerSubscription()
               : l10n.prepaidRecordingOffBannerUnavailable();
}

RecordingUnavailableBanner::RecordingUnavailableBanner(QStringList callIds, QWidget* parent)
    : ScreenBase(parent), callIds_(std::move(callIds)) {
    setObjectName(QStringLiteral("recordingUnavailable.banner"));
}

void RecordingUnavailableBanner::setCallIds(QStringList callIds) {
    if (callIds == callIds_) {
        return;
    }
    callIds_ = std::move(callIds);
    refresh();
}

// Checks shown_ because the label keeps its last text while the banner is hidden.
QString RecordingUnavailableBanner::message() const {
    return shown_ && body_ ? body_->text() : QString();
}

void RecordingUnavailableBanner::setHeld(bool held) {
    if (held == held_) {
        return;
    }
    held_ = held;
    refresh();
}

void RecordingUnavailableBanner::build() {
    auto* outer = new QVBoxLayout(this);
    // The top gap lies outside box_, so it stays unpainted and disappears with the banner.
    outer->setContentsMargins(0, DesignTokens::kSpace12, 0, 0);
    box_ = new QWidget;
    setAccessibleRole(box_, QAccessible::Notification);
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(DesignTokens::kSpace12);
    row->addWidget(new KitGlyph(icon_glyphs::alert, DesignTokens::kIconMedium,
                                [](const AppColors& c) { return c.warning; }),
                   0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(DesignTokens::kSpace2);
    const AppTextTheme& text = AppTheme::lightTheme().text;
    title_ = new ElidedLabel(QString(), text.titleSmall, &AppColors::textPrimary);
    title_->setMaxLines(0);
    column->addWidget(title_);
    body_ = new ElidedLabel(QString(), text.bodySmall, &AppColors::textSecondary);
    body_->setMaxLines(0);
    column->addWidget(body_);
    row->addLayout(column, 1);
    outer->addWidget(box_);
    watch(recordingUnavailableProvider, [this](const std::optional<RecordingUnavailableNotice>& n) {
        notice_ = n;
        refresh();
    });
}

void RecordingUnavailableBanner::refresh() {
    // The setters may be called before build() has made the box; their values are kept and used by
    // the first refresh after it.
    if (!box_) {
        setVisible(false);
        return;
    }
    // Order matters: notice_ is tested before it is dereferenced.
    const bool show = !held_ && notice_ && showsBannerFor(*notice_, callIds_);
    if (show) {
        // Texts are written just when showing, so a language change while hidden is picked up at
        // the next appearance.
        const AppLocalizations t = l10n();
        title_->setText(t.prepaidRecordingOffTitle());
        body_->setText(bannerMessage(*notice_, t));
        box_->setAccessibleName(title_->text() + QStringLiteral(". ") + body_->text());
    }
    // Must be worked out before shown_ is overwritten. A second notice while the banner is visible
    // changes the text but is not announced again.
    const bool appeared = show && !shown_;
    shown_ = show;
    setVisible(show);
    if (appeared) {
        // A live region: read out as it appears.
        announceAlert(box_);
    }
}

void RecordingUnavailableBanner::paintEvent(QPaintEvent*) {
    if (!shown_ || !box_) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The box's geometry is in this widget's coordinates, so it can be filled here directly.
    shape.addRoundedRect(QRectF(box_->geometry()), 12, 12);
    p.fillPath(shape, AppColors::of(this).warningSoft);
}

} // namespace velquin
