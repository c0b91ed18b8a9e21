/*
 * Loads a saved receptionist result when the user presses a button and shows it as read-only text,
 * with a nested credit check where the result carries an authorization. check() starts a load,
 * merges its answer into the stored result and has rebuild() recreate the content from the current
 * fields. A generation number ties each load to the state it was started in; invalidate() raises
 * it, so a late answer is dropped. Code that changes the state must call rebuild() afterwards,
 * because invalidate() does not draw.
 */
#include "core/server_kit/receptionist_result_check.h"

#include "core/api/api_client.h"
#include "core/providers/app_providers.h"
#include "core/server_kit/billing_reservation_check.h"
#include "core/server_kit/server_kit_parts.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/format_exception.h"
#include "core/widgets/elided_label.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace velquin {

// Both parameters are taken by value, so they live in the coroutine frame across the wait. A
// failed request throws out of the co_await to whoever awaits this task.
QCoro::Task<ReceptionistCallResult> loadSharedReceptionistResult(ReceptionistResultTarget target,
                                                                 CancelTokenPtr cancelToken) {
    std::shared_ptr<ApiClient> api = appContainer()->read(apiClientProvider);
    auto task = api->getReceptionistCallResult(std::move(target), std::move(cancelToken));
    ReceptionistCallResult result = co_await task;
    co_return result;
}

ReceptionistResultCheck::ReceptionistResultCheck(ReceptionistResultCheckParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), hidden_(sessionSignedOut()) {
    setObjectName(QStringLiteral("receptionistResult.check"));
    // Losing the foreground clears what is shown but keeps result_, so the next check can still
    // merge with it.
    watchForegroundLoss(this, [this] {
        invalidate();
        rebuild();
    });
    frameKitCheck(
        this, [this](std::optional<bool> present) { onSession(present); }, [this] { rebuild(); });
}

// The tasks go first, then the cancel, so a load woken by the cancel should find its guard already
// off.
ReceptionistResultCheck::~ReceptionistResultCheck() {
    tasks_.dispose();
    invalidate();
}

// The number is raised before the cancel: a load started as 3 then sees 4 and leaves without
// touching the fields. cancel_ is emptied before cancel() runs, so code reached from there finds
// no token. The stored result stays; callers that must forget it reset it themselves.
void ReceptionistResultCheck::invalidate() {
    ++generation_;
    if (CancelTokenPtr token = std::exchange(cancel_, nullptr)) {
        token->cancel();
    }
    checking_ = false;
    failed_ = false;
    shown_ = false;
    heldHeight_ = 0;
}

void ReceptionistResultCheck::setParams(ReceptionistResultCheckParams params) {
    const bool same = params.target == params_.target && params.agentId == params_.agentId;
    params_ = std::move(params);
    // With the same target and agent only the callbacks change, so a running check goes on and
    // reports to the new onResult.
    if (same) {
        return;
    }
    invalidate();
    result_.reset();
    hidden_ = sessionSignedOut();
    rebuild();
}

void ReceptionistResultCheck::onSession(std::optional<bool> present) {
    // Only a definite false hides the result; an unknown session state changes nothing.
    if (present != std::optional<bool>(false)) {
        return;
    }
    invalidate();
    hidden_ = true;
    result_.reset();
    rebuild();
}

void ReceptionistResultCheck::check() {
    if (checking_ || hidden_) {
        return;
    }
    ++generation_;
    const quint64 g = generation_;
    cancel_ = CancelToken::create();
    // Keeps the height of the last drawn block, so the button below does not jump while the text
    // is away.
    heldHeight_ = reportedHeight_;
    checking_ = true;
    shown_ = false;
    failed_ = false;
    rebuild();
    // Target, agent, loader and token are copied, so a later setParams() cannot change what this
    // load asks for or is compared with.
    tasks_.start([this, g, target = params_.target, agentId = params_.agentId, load = params_.load,
                  token = cancel_](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::optional<ReceptionistCallResult> answer;
        try {
            auto task = load(target, token);
            answer.emplace(co_await task);
        } catch (...) {
            // A failed load leaves no answer and joins the path of a rejected one below, after the
            // check that this load still counts.
            answer.reset();
        }
        // The guard is tested first: generation_ is read through this, which may be gone when the
        // guard is off.
        if (!guard || g != generation_) {
            co_return;
        }
        cancel_.reset();
        std::optional<ReceptionistCallResult> merged;
        try {
            if (!answer) {
                throw FormatException(QStringLiteral("Receptionist result unavailable"));
            }
            // The answer must belong to the requested target. The agent can only be compared when
            // there is a snapshot, so a pending answer without one passes.
            if (!(answer->target == target) || (answer->snapshot && answer->snapshot->agentId != agentId)) {
                throw FormatException(QStringLiteral("Original receptionist identity changed"));
            }
            // The first answer is stored as it is; later ones go through accept() on the earlier
            // result. If that throws, result_ keeps its old value, but shown_ is still false, so
            // only the unavailable line appears.
            merged.emplace(result_ ? result_->accept(*answer) : *answer);
        } catch (...) {
            failed_ = true;
        }
        if (merged) {
            result_ = merged;
            shown_ = true;
        }
        checking_ = false;
        heldHeight_ = 0;
        rebuild();
        // Called last, when the fields and the widgets already show the finished check.
        if (merged && params_.onResult) {
            params_.onResult(*merged);
        }
    });
}

void ReceptionistResultCheck::rebuild() {
    const RebuildFocus::Pass keepFocus(focus_);
    // The nested credit check keeps its state while its reservation stays.
    QPointer<BillingReservationCheck> keep = reservation_;
    // Moved out of the old content, which would otherwise take it along when it is deleted.
    if (keep) {
        keep->hide();
        keep->setParent(this);
    }
    // Deletion is deferred because the click that led here may come from a button inside this
    // content; hiding removes it from view at once.
    if (content_) {
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    block_ = nullptr;
    button_ = nullptr;
    reservation_ = nullptr;
    if (hidden_) {
        delete keep.data();
        updateGeometry();
        return;
    }
    const AppLocalizations l10n = localizationsOrEnglish(this);
    const AppTextTheme& text = AppTheme::lightTheme().text;
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace4);
    const auto wrapped = [](const QString& t, const AppTextStyle& style, AppColorRole role, QWidget* parent) {
        auto* label = new ElidedLabel(t, style, role, parent);
        label->setMaxLines(0);
        return label;
    };
    auto* title =
        wrapped(l10n.receptionistSavedResultTitle(), text.titleSmall, &AppColors::textPrimary, content_);
    title->setHeading(true);
    column->addWidget(title);
    column->addWidget(
        wrapped(l10n.receptionistSavedResultReadOnly(), text.bodySmall, &AppColors::textSecondary, content_));

    // A block 120 high leaves reportedHeight_ at 120, and the next check shows an empty area of
    // 120. With no height recorded yet, the ordinary block is drawn instead.
    if (checking_ && heldHeight_ > 0) {
        auto* hold = new QWidget(content_);
        hold->setObjectName(QStringLiteral("receptionistResult.hold"));
        hold->setFixedHeight(heldHeight_);
        block_ = hold;
        column->addWidget(hold);
        delete keep.data();
    } else {
        auto* block = new QWidget(content_);
        block->setObjectName(QStringLiteral("receptionistResult.block"));
        block_ = block;
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(DesignTokens::kSpace4);
        const auto add = [&](const QString& t) {
            lines->addWidget(wrapped(t, text.bodySmall, &AppColors::textSecondary, block));
        };
        // A stored result is drawn only after a check has succeeded since the last invalidate().
        const ReceptionistCallResult* result = shown_ && result_ ? &*result_ : nullptr;
        if (failed_) {
            add(l10n.receptionistSavedResultUnavailable());
        }
        if (result && result->pending()) {
            add(l10n.receptionistSavedResultPending());
        }
        bool keptUsed = false;
        if (result && result->snapshot) {
            const ReceptionistResultSnapshot& s = *result->snapshot;
            if (result->state == QLatin1String("incomplete")) {
                add(l10n.receptionistSavedResultIncomplete());
            }
            if (s.humanAnswered) {
                add(l10n.receptionistSavedResultHuman());
            }
            if (s.captureIncomplete) {
                add(l10n.receptionistSavedResultCaptureIncomplete());
            }
            if (s.reconciliationRequired) {
                add(l10n.receptionistSavedResultTerminationUnknown());
            }
            if (s.outcome) {
                lines->addSpacing(DesignTokens::kSpace8);
                lines->addWidget(wrapped(s.outcome->title, text.titleSmall, &AppColors::textPrimary, block));
                auto* summary = new QLabel(s.outcome->summary, block);
                summary->setObjectName(QStringLiteral("receptionistResult.summary"));
                summary->setWordWrap(true);
                // Plain text keeps any markup in the summary as literal characters.
                summary->setTextFormat(Qt::PlainText);
                summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
                summary->setFont(scaledFont(text.bodyMedium, textScaleOf(this)));
                lines->addWidget(summary);
            } else if (!s.humanAnswered) {
                add(l10n.receptionistSavedResultNoSummary());
            }
            if (s.originalAuthorization) {
                const ReceptionistOriginalAuthorization& auth = *s.originalAuthorization;
                BillingReservationCheckParams nested{auth.reservationId, result->callId,
                                                     auth.authorizedCredits};
                lines->addSpacing(DesignTokens::kSpace8);
                // The reservation id stored as a property decides reuse: the same id updates the
                // kept widget, another id gets a new one and the old one is deleted below.
                if (keep && keep->property("reservationKey").toString() == auth.reservationId) {
                    keep->setParams(std::move(nested));
                    reservation_ = keep;
                    keptUsed = true;
                } else {
                    reservation_ = new BillingReservationCheck(std::move(nested), block);
                    reservation_->setProperty("reservationKey", auth.reservationId);
                }
                reservation_->setParent(block);
                lines->addWidget(reservation_);
                reservation_->show();
            }
        }
        if (!keptUsed) {
            delete keep.data();
        }
        column->addWidget(block);
        // Measured only for a real block, so the placeholder never overwrites the height it was
        // made from.
        reportedHeight_ = block->sizeHint().height();
    }

    button_ = kitCheckButton(l10n.receptionistSavedResultCheck(), checking_, content_, [this] { check(); });
    button_->setObjectName(QStringLiteral("receptionistResult.button"));
    column->addWidget(button_, 0, Qt::AlignLeading);
    layout()->addWidget(content_);
    content_->show();
}

QStringList ReceptionistResultCheck::blockTexts() const {
    QStringList out;
    if (!block_) {
        return out;
    }
    // Direct children only, so texts inside the nested credit check are left out. The list is
    // empty while the result is hidden.
    for (QWidget* child : block_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* label = qobject_cast<ElidedLabel*>(child)) {
            out << label->text();
        } else if (auto* plain = qobject_cast<QLabel*>(child)) {
            out << plain->text();
        }
    }
    return out;
}

} // namespace velquin
