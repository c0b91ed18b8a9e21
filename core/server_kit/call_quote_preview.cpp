/*
 * Shows what a call would cost, fetched after a short delay and dropped again when it expires.
 * schedule() clears the old state and starts the delay, request() loads the quote and sets a
 * second timer for its expiry, and rebuild() draws whichever state shown() derives from the flags.
 * clear() is the common way back: it raises generation_, which makes pending timers and answers
 * void, and stops the timer and the request. A tap on the quote opens a sheet with the breakdown,
 * built from a copy.
 */
#include "core/server_kit/call_quote_preview.h"

#include "core/api/api_client.h"
#include "core/auth/session_presence.h"
#include "core/constants/icon_glyphs.h"
#include "core/providers/app_providers.h"
#include "core/server_kit/call_quote_texts.h"
#include "core/server_kit/server_kit_parts.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/kit_glyph.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

constexpr int kRingSize = ServerKitTokens::kQuoteRing;
constexpr qreal kRingStroke = ServerKitTokens::kRingStroke;
constexpr int kGlyphSize = DesignTokens::kIconSmall;
constexpr int kMinTap = DesignTokens::kMinTapTarget;
constexpr qreal kBlockRadius = ServerKitTokens::kBlockRadius;

const AppTextTheme& textTheme() {
    return AppTheme::lightTheme().text;
}

ElidedLabel* centred(const QString& text, const AppTextStyle& style, AppColorRole role, QWidget* parent,
                     int maxLines = 0) {
    auto* label = new ElidedLabel(text, style, role, parent);
    label->setMaxLines(maxLines);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

KitGlyph* detailsGlyph(QWidget* parent) {
    return new KitGlyph(
        server_kit_glyphs::informationOutline, kGlyphSize, [](const AppColors& c) { return c.textSecondary; },
        parent);
}

} // namespace

QCoro::Task<CallQuote> loadSharedCallQuote(CallQuoteTarget target, CancelTokenPtr cancelToken) {
    // Held in the coroutine frame so the client outlives the request even if the container lets go
    // of it meanwhile.
    std::shared_ptr<ApiClient> api = appContainer()->read(apiClientProvider);
    auto task = api->getCallQuote(std::move(target), std::move(cancelToken));
    CallQuote quote = co_await task;
    co_return quote;
}

CallQuotePreview::CallQuotePreview(CallQuotePreviewParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("callQuote.preview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With this as the context object, Qt drops the connection when the widget is destroyed.
    connect(&SessionPresence::instance(), &SessionPresence::changed, this,
            [this](std::optional<bool> present) { onSession(present); });
    watchForegroundLoss(this, [this] { onForegroundLost(); });
    // Needs the layout made above, because schedule() ends in rebuild(), which adds the content to
    // layout().
    schedule();
    // What it shows, again in the language of the window it joins or changes to.
    followLocalizationScope(this, [this] {
        if (content_) {
            rebuild();
        }
    });
}

CallQuotePreview::~CallQuotePreview() {
    // The guard turns false before the request's token aborts it.
    tasks_.dispose();
    // The timer callbacks capture this and have no guard of their own, so a pending one must be
    // cancelled before the members go.
    clear();
}

qreal CallQuotePreview::reservedHeight(const QWidget* context, bool compact) {
    return callQuoteReservedHeight(textScaleOf(context), compact);
}

void CallQuotePreview::setParams(CallQuotePreviewParams params) {
    // A new wallet revision asks for a fresh quote even when the target is unchanged. A changed
    // loader or clock alone does not; it is used from the next request on.
    const bool same = params.target == params_.target && params.walletRevision == params_.walletRevision;
    const bool compactChanged = params.compact != params_.compact;
    params_ = std::move(params);
    if (!same) {
        schedule();
    } else if (compactChanged) {
        // The layout alone has changed, so the quote and its expiry timer are kept and no request
        // is sent.
        rebuild();
    }
}

// The order of the tests decides which state wins. A missing target or a signed-out session hides
// everything else, and loading comes before any result. Without a quote, unavailable is what
// remains when neither refused_ nor expired_ is set, so it needs no flag.
CallQuotePreview::Shown CallQuotePreview::shown() const {
    if (!params_.target || sessionSignedOut()) {
        return Shown::empty;
    }
    if (loading_) {
        return Shown::loading;
    }
    if (!quote_) {
        if (refused_) {
            return Shown::refused;
        }
        return expired_ ? Shown::expired : Shown::unavailable;
    }
    return Shown::quote;
}

void CallQuotePreview::clear() {
    // Raised even when nothing is pending; each timer or request keeps the number it started with
    // and gives up when it no longer matches.
    ++generation_;
    if (timer_) {
        // A timer_ of 0 means none is pending, which is why both callbacks zero it before doing
        // anything else.
        Clock::instance().cancel(timer_);
        timer_ = 0;
    }
    // The member is emptied before cancel() runs, so code woken by the cancel cannot find the same
    // token again.
    if (CancelTokenPtr token = std::exchange(cancel_, nullptr)) {
        token->cancel();
    }
    quote_.reset();
    loading_ = false;
    // Both outcome flags are wiped here, so a caller that wants expired_ set has to do it after
    // clear().
    expired_ = false;
    refused_ = false;
}

void CallQuotePreview::schedule() {
    clear();
    if (params_.target && !sessionSignedOut()) {
        // Taken after clear() has raised the number. Every call restarts the delay, so three quick
        // changes of target lead to one request, for the last of them.
        const quint64 g = generation_;
        // Set before the delay rather than at the request, so the ring shows at once and no old
        // price stands beside new details.
        loading_ = true;
        timer_ = Clock::instance().schedule(kDebounceMs, [this, g] {
            timer_ = 0;
            if (g == generation_) {
                request(g);
            }
        });
    }
    rebuild();
}

// Expects params_.target to be set: schedule() has tested it, and changing the target goes through
// clear(), which voids the waiting timer. Target, loader and clock are copied into the task, so
// later parameters cannot mix with a running request.
void CallQuotePreview::request(quint64 g) {
    cancel_ = CancelToken::create();
    tasks_.start([this, g, target = *params_.target, token = cancel_, load = params_.loadQuote,
                  now = params_.clock](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::optional<CallQuote> answer;
        int status = 0;
        try {
            auto task = load(target, token);
            answer.emplace(co_await task);
        } catch (...) {
            // Kept for choosing the message below. It stays 0 when an answer did arrive but is
            // then rejected.
            status = httpStatusOf(std::current_exception());
        }
        // The guard comes first, as reading generation_ needs a living widget. A stale answer
        // leaves without resetting cancel_ or loading_, which by now may belong to a newer
        // request.
        if (!guard || g != generation_) {
            co_return;
        }
        cancel_.reset();
        loading_ = false;
        // An answer for another target, or one already past its expiry, is a failure.
        if (answer && (!(answer->target == target) || answer->expiresAt <= now())) {
            answer.reset();
        }
        if (!answer) {
            // These two codes lead to a request to check the details, with no retry button. Any
            // other failure, such as a 500 or an answer for the wrong target, reads as unavailable
            // and can be retried.
            refused_ = status == 400 || status == 422;
            rebuild();
            co_return;
        }
        quote_ = std::move(answer);
        // The clock is read a second time, so the expiry may have just passed. An expiry 30
        // seconds ahead waits 30000 ms; one 5 ms in the past gives 0 rather than -5.
        const qint64 wait = std::max<qint64>(now().msecsTo(quote_->expiresAt), 0);
        // Reuses timer_, which is free because the delay timer zeroed it before calling request().
        // One handle is therefore enough for clear() to stop whichever is pending.
        timer_ = Clock::instance().schedule(wait, [this, g] {
            timer_ = 0;
            if (g == generation_) {
                clear();
                // Set after clear(), which would wipe it. No new quote is fetched here; the user
                // asks for one with the refresh button.
                expired_ = true;
                rebuild();
            }
        });
        rebuild();
    });
}

void CallQuotePreview::onSession(std::optional<bool> present) {
    // An unknown or signed-in session changes nothing. After clear(), shown() yields empty because
    // the session reads as signed out.
    if (present == std::optional<bool>(false)) {
        clear();
        rebuild();
    }
}

void CallQuotePreview::onForegroundLost() {
    clear();
    // Also set when a request was still running, so the user returns to a refresh button instead
    // of an endless ring. Without a target shown() still gives empty.
    expired_ = true;
    rebuild();
}

void CallQuotePreview::rebuild() {
    // Made before the old content goes, so that keyboard focus inside it can be carried over to
    // the new content.
    const RebuildFocus::Pass keepFocus(focus_);
    const AppLocalizations l10n = localizationsOrEnglish(this);
    const AppTextTheme& text = textTheme();
    if (content_) {
        content_->hide();
        // The retry button that started this rebuild may still be inside its click handler, so it
        // is deleted later and merely hidden now.
        content_->deleteLater();
    }
    // Both point into the old content. keepHeight() tests block_, so it must be null in every
    // state that draws no quote.
    action_ = nullptr;
    block_ = nullptr;
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    switch (shown()) {
    case Shown::empty:
        break;
    case Shown::loading: {
        auto* ring = new KitRing(kRingSize, kRingStroke, content_);
        column->addWidget(ring, 0, Qt::AlignCenter);
        break;
    }
    case Shown::refused:
        column->addWidget(
            centred(l10n.prepaidQuoteCheckDetails(), text.bodySmall, &AppColors::textSecondary, content_));
        break;
    case Shown::unavailable:
    case Shown::expired: {
        const bool expired = shown() == Shown::expired;
        auto* row = new QHBoxLayout();
        row->setSpacing(DesignTokens::kSpace4);
        row->addStretch();
        row->addWidget(centred(expired ? l10n.prepaidQuoteExpired() : l10n.prepaidQuoteUnavailable(),
                               text.bodySmall, &AppColors::textSecondary, content_, 1));
        action_ = kitTextButton(expired ? l10n.prepaidQuoteRefresh() : l10n.commonRetry(), content_);
        action_->setObjectName(QStringLiteral("callQuote.retry"));
        if (params_.compact) {
            // Compact mode keeps the minimum width for tapping but drops the minimum height, so
            // the row can stay low.
            action_->setMinimumSize(kMinTap, 0);
            action_->setContentsMargins(DesignTokens::kSpace8, 0, DesignTokens::kSpace8, 0);
        }
        // Goes through the delay again, so repeated presses also end in a single request.
        connect(action_, &QPushButton::clicked, this, [this] { schedule(); });
        row->addWidget(action_);
        row->addStretch();
        column->addLayout(row);
        break;
    }
    case Shown::quote: {
        const CallQuote& q = *quote_;
        auto* block = new InteractiveSurface(content_);
        block_ = block;
        block->setObjectName(QStringLiteral("callQuote.block"));
        block->setShapeRadius(kBlockRadius);
        block->setMinimumWidth(kMinTap);
        block->setSemantics({.role = QAccessible::Button, .hint = l10n.prepaidQuoteDetails()});
        // The title and amount are separate labels inside one tappable surface; joining them lets
        // a screen reader announce the price with the button.
        block->setAccessibleName(callQuoteTitle(l10n, q) + QStringLiteral(", ") +
                                 callQuoteAmountText(l10n, q));
        block->setOnTap([this] { openDetails(); });
        auto* inner = new QVBoxLayout(block);
        inner->setContentsMargins(DesignTokens::kSpace8, DesignTokens::kSpace4, DesignTokens::kSpace8,
                                  DesignTokens::kSpace4);
        inner->setSpacing(0);
        const AppColorRole amountRole =
            q.insufficientCredits ? &AppColors::errorForeground : &AppColors::textPrimary;
        // Compact mode puts title, amount and glyph on one line and leaves out the minimum
        // credits, which remain in the details sheet.
        if (params_.compact) {
            auto* line = new QHBoxLayout();
            line->setSpacing(DesignTokens::kSpace6);
            line->addStretch();
            line->addWidget(
                centred(callQuoteTitle(l10n, q), text.labelSmall, &AppColors::textSecondary, block, 1));
            auto* amount = centred(callQuoteAmountText(l10n, q), text.bodySmall, amountRole, block, 1);
            amount->setObjectName(QStringLiteral("callQuote.amount"));
            line->addWidget(amount);
            line->addWidget(detailsGlyph(block), 0, Qt::AlignVCenter);
            line->addStretch();
            inner->addLayout(line);
        } else {
            auto* head = new QHBoxLayout();
            head->setSpacing(DesignTokens::kSpace4);
            head->addStretch();
            head->addWidget(
                centred(callQuoteTitle(l10n, q), text.labelSmall, &AppColors::textSecondary, block, 1));
            head->addWidget(detailsGlyph(block), 0, Qt::AlignVCenter);
            head->addStretch();
            inner->addLayout(head);
            auto* amount = centred(callQuoteAmountText(l10n, q), text.bodySmall, amountRole, block);
            amount->setObjectName(QStringLiteral("callQuote.amount"));
            inner->addWidget(amount);
            // A free participant has no minimum to meet, so the line is left out instead of
            // showing a figure.
            if (!q.isFreeParticipant()) {
                auto* minimum = centred(l10n.prepaidQuoteMinimum(q.minimumRequiredCredits), text.labelSmall,
                                        &AppColors::textSecondary, block);
                minimum->setObjectName(QStringLiteral("callQuote.minimum"));
                inner->addWidget(minimum);
            }
        }
        // Shown in both modes, as it concerns what the call can do and not just its price.
        if (q.recordingUnavailable) {
            auto* recording = centred(recordingUnavailableMessage(l10n, *q.recordingUnavailable),
                                      text.labelSmall, &AppColors::errorForeground, block);
            recording->setObjectName(QStringLiteral("callQuote.recording"));
            inner->addWidget(recording);
        }
        column->addWidget(block);
        break;
    }
    }
    layout()->addWidget(content_);
    content_->show();
    // Called once the content is in the layout, since it measures content_ and stretches the new
    // block_.
    keepHeight();
}

// Keeps the surrounding screen from jumping as states change. If 56 is reserved and a quote needs
// 70, the minimum becomes 70 and stays there when a ring of 24 replaces it, because keptHeight_ is
// never lowered here.
void CallQuotePreview::keepHeight() {
    if (content_) {
        // At least 1, so that a widget without a width yet still gives a usable measurement.
        const int w = std::max(width(), 1);
        const int h =
            content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
        keptHeight_ = std::max(keptHeight_, h);
    }
    // Rounded up, so a fractional height such as 40.2 reserves 41 and does not cut the text.
    const int reserved = static_cast<int>(std::ceil(reservedHeight(this, params_.compact)));
    setMinimumHeight(std::max(reserved, keptHeight_));
    if (block_) {
        // Stretches the tappable surface over the whole reserved height, so a tap near its edge
        // still counts.
        block_->setMinimumHeight(minimumHeight());
    }
}

void CallQuotePreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Wrapped text grows taller as the width shrinks, so the height is measured again for the new
    // width.
    keepHeight();
}

void CallQuotePreview::openDetails() {
    if (!quote_) {
        return;
    }
    // A copy, because quote_ may expire or be cleared while the sheet is open; the sheet goes on
    // showing the figures that were tapped.
    const CallQuote quote = *quote_;
    const AppLocalizations l10n = localizationsOrEnglish(this);
    // The guard is left unnamed because nothing is done with the widget after the await.
    tasks_.start([this, quote, title = callQuoteTitle(l10n, quote)](TaskScope::Guard) -> QCoro::Task<void> {
        AppBottomSheetOptions options;
        options.title = title;
        auto task = showAppBottomSheet(this, callQuoteDetailsContent(quote, this), options);
        co_await task;
    });
}

// Returns a widget without a parent, so the caller must hand it to an owner, as openDetails() does
// with the sheet. The context serves to find the language and does not become the parent.
QWidget* callQuoteDetailsContent(const CallQuote& quote, QWidget* context) {
    const AppLocalizations l10n = localizationsOrEnglish(context);
    const AppTextTheme& text = textTheme();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("callQuote.details"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto wrapped = [content](const QString& t, const AppTextStyle& style, AppColorRole role) {
        auto* label = new ElidedLabel(t, style, role, content);
        label->setMaxLines(0);
        return label;
    };
    // Free participants skip the breakdown and the minimum, and get a note at the end instead.
    if (!quote.isFreeParticipant()) {
        auto* heading = wrapped(l10n.prepaidQuoteBreakdown(), text.titleSmall, &AppColors::textPrimary);
        heading->setHeading(true);
        column->addWidget(heading);
        column->addSpacing(DesignTokens::kSpace8);
        for (const CallQuoteBreakdownRow& row : callQuoteBreakdown(l10n, quote)) {
            auto* line = new QHBoxLayout();
            line->setContentsMargins(0, DesignTokens::kSpace6, 0, DesignTokens::kSpace6);
            line->setSpacing(DesignTokens::kSpace16);
            auto* label = wrapped(row.label, text.bodyMedium, &AppColors::textPrimary);
            label->setObjectName(QStringLiteral("callQuote.rowLabel"));
            // The stretch of 1 gives the label all spare width, so a long name wraps while the
            // credits keep their own size at the far side.
            line->addWidget(label, 1);
            auto* credits = new ElidedLabel(l10n.prepaidQuoteCredits(row.credits), text.bodyMedium,
                                            &AppColors::textPrimary, content);
            credits->setObjectName(QStringLiteral("callQuote.rowCredits"));
            line->addWidget(credits);
            column->addLayout(line);
        }
        column->addSpacing(DesignTokens::kSpace8);
        column->addWidget(wrapped(l10n.prepaidQuoteMinimum(quote.minimumRequiredCredits), text.bodySmall,
                                  &AppColors::textSecondary));
        column->addSpacing(DesignTokens::kSpace8);
    }
    // Common to paid and free quotes, so it stands outside both conditions.
    column->addWidget(wrapped(l10n.prepaidQuoteNote(), text.bodySmall, &AppColors::textSecondary));
    if (quote.recordingUnavailable) {
        column->addSpacing(DesignTokens::kSpace8);
        // The optional is read only after the test above has found a value in it.
        column->addWidget(wrapped(recordingUnavailableMessage(l10n, *quote.recordingUnavailable),
                                  text.bodySmall, &AppColors::textSecondary));
    }
    if (quote.isFreeParticipant()) {
        column->addSpacing(DesignTokens::kSpace8);
        auto* note = wrapped(l10n.prepaidQuoteFreeNote(), text.bodySmall, &AppColors::textSecondary);
        note->setObjectName(QStringLiteral("callQuote.freeNote"));
        column->addWidget(note);
    }
    return content;
}

} // namespace velquin
