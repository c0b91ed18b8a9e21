/*
 * Draws a button that asks for a call quote and puts the quote preview in its place once it is
 * pressed. The setters, the account subscription and the session signal change a few fields and
 * then call rebuild(), which empties the column and lays it out again from those fields.
 * showQuote_ records that the user asked. A new target, a session change, a pending account or an
 * account without a wallet clears it, and the quote must then be requested again.
 */
#include "features/jobs/job_target_estimate.h"

#include "core/auth/session_presence.h"
#include "core/constants/icon_glyphs.h"
#include "core/server_kit/call_quote_preview.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/format_exception.h"
#include "core/widgets/elided_label.h"
#include "features/auth/auth_action_button.h"
#include "features/jobs/job_placeholders.h"
#include "features/jobs/prepaid_account.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QVBoxLayout>

namespace velquin::jobs {

JobTargetEstimate::JobTargetEstimate(ProviderContainer* container, QString jobId, QString targetId,
                                     int quoteRevision, bool enabled, QWidget* parent)
    : QWidget(parent), jobId_(std::move(jobId)), targetId_(std::move(targetId)), revision_(quoteRevision),
      enabled_(enabled) {
    setObjectName(QStringLiteral("job-sheet-quote-") + targetId_);
    // Made before the watch further down, whose callback runs rebuild() on this column.
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    connect(&SessionPresence::instance(), &SessionPresence::changed, this, [this](std::optional<bool>) {
        showQuote_ = false;
        rebuild();
    });
    if (container) {
        subscription_ =
            container->watch(subscriptionsProvider, this, [this](const AsyncValue<SubscriptionsData>& value) {
                subscriptions_ = value;
                rebuild();
            });
    } else {
        rebuild();
    }
}

JobTargetEstimate::~JobTargetEstimate() {
    subscription_.close();
}

void JobTargetEstimate::setTarget(QString jobId, QString targetId, int quoteRevision) {
    // The same three values keep a shown quote. Revision 3 followed by 4 for the same job and
    // target gets past this check and hides it.
    if (jobId == jobId_ && targetId == targetId_ && quoteRevision == revision_)
        return;
    jobId_ = std::move(jobId);
    targetId_ = std::move(targetId);
    revision_ = quoteRevision;
    showQuote_ = false;
    rebuild();
}

void JobTargetEstimate::setEnabledButton(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    rebuild();
}

void JobTargetEstimate::requestQuote() {
    // A repeated request ends here, so a preview already on screen is not replaced by a new one.
    if (!enabled_ || showQuote_)
        return;
    showQuote_ = true;
    rebuild();
}

CallQuotePreview* JobTargetEstimate::preview() const {
    return findChild<CallQuotePreview*>();
}

void JobTargetEstimate::rebuild() {
    while (QLayoutItem* item = column_->takeAt(0)) {
        // Later: the pressed button may be the one going.
        if (QWidget* w = item->widget()) {
            w->hide();
            // Detached at once: deletion waits for the event loop, and until then preview() would
            // still find the old quote among the children.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const AppLocalizations t = localizationsOrEnglish(this);
    const AppTextTheme& text = AppTheme::lightTheme().text;
    const PrepaidAccount account = prepaidAccountOf(subscriptions_);
    auto button = [&] {
        auto* b = new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("jobs.estimate.check"),
                                       icon_glyphs::creditCard);
        b->setLabel(t.prepaidQuoteJobCheck());
        b->setEnabled(enabled_);
        connect(b, &QPushButton::clicked, this, [this] { requestQuote(); });
        return b;
    };
    // A pending account gets the button inside a reserved slot. Clearing showQuote_ means that the
    // plain button, not a quote, appears once the account is known.
    if (account.pending) {
        showQuote_ = false;
        column_->addWidget(new JobsReservedSlot(button()), 0, Qt::AlignLeading);
        return;
    }
    if (!account.hasWallet) {
        showQuote_ = false;
        return;
    }
    std::optional<CallQuoteTarget> target;
    try {
        // Built before showQuote_ is looked at, so values that cannot form a target give the
        // unavailable text straight away instead of a button that leads nowhere. The exception
        // ends here and does not reach the caller of rebuild().
        target = CallQuoteTarget::jobCall(revision_, jobId_, targetId_);
    } catch (const FormatException&) {
        auto* unavailable =
            new ElidedLabel(t.prepaidQuoteUnavailable(), text.bodySmall, &AppColors::textSecondary);
        unavailable->setObjectName(QStringLiteral("jobs.estimate.unavailable"));
        column_->addWidget(unavailable);
        return;
    }
    if (!showQuote_) {
        column_->addWidget(button(), 0, Qt::AlignLeading);
        return;
    }
    CallQuotePreviewParams params;
    params.target = target;
    params.compact = true;
    params.walletRevision = account.walletRevision;
    column_->addWidget(new CallQuotePreview(params));
    column_->addSpacing(8);
    auto* note = new ElidedLabel(t.prepaidQuoteJobNote(), text.bodySmall, &AppColors::textSecondary);
    note->setMaxLines(0);
    column_->addWidget(note);
}

} // namespace velquin::jobs
