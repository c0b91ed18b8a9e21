/*
 * Shows the price estimate of a draft and decides which of five bodies the section has. New input
 * through setInput(), or a change of the subscriptions provider, leads to rebuild(), which derives
 * the account state and the quote target, picks the body with draftEstimateBody() and then keeps,
 * updates or replaces the widgets. Pressing the button does not switch the body by itself: it
 * calls the owner's callback, and the owner has to pass input with requested set. An existing
 * quote preview is reused while the first recipient stays the same.
 */
#include "features/jobs/create_job_estimate.h"

#include "core/auth/session_presence.h"
#include "core/constants/icon_glyphs.h"
#include "core/server_kit/call_quote_preview.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/format_exception.h"
#include "core/widgets/elided_label.h"
#include "features/auth/auth_action_button.h"
#include "features/jobs/job_form_pieces.h"
#include "features/jobs/job_placeholders.h"
#include "features/jobs/prepaid_account.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QVBoxLayout>

namespace velquin::jobs {

// A loading account can come without a target, so accountPending is tested before hasTarget; the
// other way round, loading would read as unavailable.
DraftEstimateBody draftEstimateBody(bool hasInput, bool accountPending, bool hasTarget, bool requested) {
    if (!hasInput)
        return DraftEstimateBody::needsInput;
    if (accountPending)
        return DraftEstimateBody::reserved;
    if (!hasTarget)
        return DraftEstimateBody::unavailable;
    return requested ? DraftEstimateBody::quote : DraftEstimateBody::button;
}

// Turns the FormatException of an oversized draft into "no target", so rebuild() can show a body
// for it instead of letting the exception escape into the event loop. Other exceptions pass
// through.
std::optional<CallQuoteTarget> draftQuoteTarget(const Json& request) {
    try {
        return CallQuoteTarget::jobDraft(request);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

DraftCostEstimate::DraftCostEstimate(ProviderContainer* container, std::function<void()> onRequest,
                                     QWidget* parent)
    : QWidget(parent), onRequest_(std::move(onRequest)) {
    setObjectName(QStringLiteral("jobs.review.estimate"));
    const AppLocalizations t = localizationsOrEnglish(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new JobFormLabel(t.jobsCostEstimateTitle()));
    auto* body = new QWidget(this);
    body_layout_ = new QVBoxLayout(body);
    body_layout_->setContentsMargins(0, 0, 0, 0);
    body_layout_->setSpacing(0);
    column->addWidget(body);
    // body_layout_ has to be set before the watch, because the callback runs rebuild(), which
    // empties and fills that layout. Without a container, subscriptions_ keeps its default value.
    if (container) {
        subscription_ =
            container->watch(subscriptionsProvider, this, [this](const AsyncValue<SubscriptionsData>& value) {
                subscriptions_ = value;
                rebuild();
            });
    }
    rebuild();
}

DraftCostEstimate::~DraftCostEstimate() {
    // Closed while the members still exist, since the callback writes subscriptions_ and rebuilds
    // this widget.
    subscription_.close();
}

void DraftCostEstimate::setInput(DraftEstimateInput input) {
    input_ = std::move(input);
    rebuild();
}

void DraftCostEstimate::rebuild() {
    const PrepaidAccount account = prepaidAccountOf(subscriptions_);
    std::optional<CallQuoteTarget> target;
    // The request is built last, when there is a wallet and input to price, so a large draft is
    // not serialised for nothing.
    if (account.hasWallet && input_.hasInput && input_.request)
        target = draftQuoteTarget(input_.request());
    body_ = draftEstimateBody(input_.hasInput, account.pending, target.has_value(), input_.requested);
    const qint64 revision = account.walletRevision;
    // A different first recipient takes the full path below, because the line that names the
    // number is built there and not updated in place.
    if (shown_ == body_ && body_ == DraftEstimateBody::quote && preview_ &&
        shownRecipient_ == input_.firstRecipient) {
        // The same section: the preview asks again only when the draft changed.
        CallQuotePreviewParams params;
        params.target = target;
        params.compact = true;
        params.walletRevision = revision;
        preview_->setParams(params);
        return;
    }
    // The other bodies show nothing taken from the draft, so the same body can stay as it is. A
    // quote that gets this far has a new recipient and is built again.
    if (shown_ == body_ && body_ != DraftEstimateBody::quote)
        return;
    shown_ = body_;
    shownRecipient_ = input_.firstRecipient;
    // takeAt() hands over the item, so it is deleted here; the spacings of the quote body are
    // items without a widget.
    while (QLayoutItem* item = body_layout_->takeAt(0)) {
        // Later: the pressed button may be the one going.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // The old preview has just been handed to deleteLater(), so neither preview() nor the update
    // in place may reach it any more.
    preview_ = nullptr;
    const AppLocalizations t = localizationsOrEnglish(this);
    const AppTextTheme& text = AppTheme::lightTheme().text;
    auto note = [&](const QString& s, const char* name) {
        auto* l = new ElidedLabel(s, text.bodySmall, &AppColors::textSecondary);
        l->setMaxLines(0);
        l->setObjectName(QLatin1String(name));
        body_layout_->addWidget(l);
    };
    auto button = [&] {
        auto* b = new AuthActionButton(AuthActionButton::Kind::text,
                                       QStringLiteral("jobs.review.estimate.check"), icon_glyphs::creditCard);
        b->setLabel(t.prepaidQuoteJobCheck());
        connect(b, &QPushButton::clicked, this, [this] {
            if (onRequest_)
                onRequest_();
        });
        return b;
    };
    switch (body_) {
    case DraftEstimateBody::needsInput:
        note(t.jobsCostEstimateNeedsInput(), "jobs.review.estimate.needsInput");
        break;
    // The slot is given the same button that is shown once the account has loaded, so it can take
    // up the same room.
    case DraftEstimateBody::reserved:
        body_layout_->addWidget(new JobsReservedSlot(button()), 0, Qt::AlignLeading);
        break;
    case DraftEstimateBody::unavailable:
        note(t.jobsCostEstimateUnavailable(), "jobs.review.estimate.unavailable");
        break;
    case DraftEstimateBody::button:
        body_layout_->addWidget(button(), 0, Qt::AlignLeading);
        break;
    case DraftEstimateBody::quote: {
        note(
            t.prepaidQuoteDraftFirstRecipient(PhoneNumberService::formatForDisplayLtr(input_.firstRecipient)),
            "jobs.review.estimate.recipient");
        body_layout_->addSpacing(8);
        CallQuotePreviewParams params;
        params.target = target;
        params.compact = true;
        params.walletRevision = revision;
        preview_ = new CallQuotePreview(params);
        body_layout_->addWidget(preview_);
        body_layout_->addSpacing(8);
        note(t.prepaidQuoteNote(), "jobs.review.estimate.note");
        break;
    }
    }
}

} // namespace velquin::jobs
