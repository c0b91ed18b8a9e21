/*
 * Draws a button that fetches the state of one credit reservation when pressed, then shows the
 * charge or a line saying it could not be confirmed. A press runs check(), which starts a
 * coroutine and merges its answer into status_; each change of state ends in rebuild(), which
 * draws afresh from the flags. generation_ ties an answer to the press that asked for it, so
 * sign-out, new parameters or destruction make a late one void. Once hidden by sign-out, the
 * widget returns only through changed parameters.
 */
#include "core/server_kit/billing_reservation_check.h"

#include "core/api/api_client.h"
#include "core/providers/app_providers.h"
#include "core/server_kit/server_kit_parts.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/format_exception.h"
#include "core/widgets/elided_label.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <utility>

namespace velquin {

QCoro::Task<BillingReservationStatus> loadSharedBillingReservation(BillingReservationTarget target,
                                                                   CancelTokenPtr cancelToken) {
    // The local shared_ptr lives in the coroutine frame, so this client stays alive until the
    // awaited request has ended.
    std::shared_ptr<ApiClient> api = appContainer()->read(apiClientProvider);
    auto task = api->getBillingReservation(std::move(target), std::move(cancelToken));
    BillingReservationStatus status = co_await task;
    co_return status;
}

BillingReservationCheck::BillingReservationCheck(BillingReservationCheckParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), hidden_(sessionSignedOut()) {
    setObjectName(QStringLiteral("billingReservation.check"));
    // No layout is set here, yet rebuild() adds to layout(), so this call must come before any
    // rebuild.
    frameKitCheck(
        this, [this](std::optional<bool> present) { onSession(present); }, [this] { rebuild(); });
}

BillingReservationCheck::~BillingReservationCheck() {
    // Disposing first turns the task guards false, so a coroutine woken by the cancel below leaves
    // before it touches members.
    tasks_.dispose();
    cancelRequest();
}

bool BillingReservationCheck::drawableReservationId(const QString& id) {
    // The third group must start with 7 and the fourth with 8, 9, a or b; upper-case hex digits
    // fail.
    static const QRegularExpression v7(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return v7.match(id).hasMatch();
}

// Raising generation_ voids an answer that is already on its way, even if the cancel comes too
// late to stop it. The token is moved out before cancel(), so a nested call finds none.
void BillingReservationCheck::cancelRequest() {
    ++generation_;
    if (CancelTokenPtr token = std::exchange(cancel_, nullptr)) {
        token->cancel();
    }
}

void BillingReservationCheck::setParams(BillingReservationCheckParams params) {
    const bool same = params.reservationId == params_.reservationId &&
                      params.sessionId == params_.sessionId &&
                      params.authorizedCredits == params_.authorizedCredits;
    // Stored even when the three compared fields match, so a new loader takes effect at the next
    // check without losing the status.
    params_ = std::move(params);
    if (same) {
        return;
    }
    cancelRequest();
    status_.reset();
    checking_ = false;
    failed_ = false;
    hidden_ = sessionSignedOut();
    rebuild();
}

void BillingReservationCheck::onSession(std::optional<bool> present) {
    // Both an unknown session and a signed-in one leave the widget as it is.
    if (present != std::optional<bool>(false)) {
        return;
    }
    cancelRequest();
    status_.reset();
    checking_ = false;
    hidden_ = true;
    rebuild();
}

void BillingReservationCheck::check() {
    if (checking_ || hidden_ || !drawableReservationId(params_.reservationId)) {
        return;
    }
    cancelRequest();
    // Read after cancelRequest() has raised it; an earlier copy would make this check discard its
    // own answer.
    const quint64 g = generation_;
    cancel_ = CancelToken::create();
    checking_ = true;
    failed_ = false;
    rebuild();
    tasks_.start([this, g, params = params_, token = cancel_](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::optional<BillingReservationStatus> answer;
        try {
            BillingReservationTarget target(params.authorizedCredits, params.reservationId, params.sessionId);
            auto task = params.load(std::move(target), token);
            answer.emplace(co_await task);
        } catch (...) {
            answer.reset();
        }
        // The guard is tested first because generation_ belongs to a widget that may already be
        // gone.
        if (!guard || g != generation_) {
            co_return;
        }
        cancel_.reset();
        try {
            if (!answer) {
                throw FormatException(QStringLiteral("Billing status unavailable"));
            }
            // The answer is compared with the captured parameters, those the request was sent
            // with. An answer authorized at 90 for a request of 100 counts as a failure.
            if (answer->target.reservationId() != params.reservationId ||
                answer->sessionId != params.sessionId ||
                answer->initialAuthorizedCredits != params.authorizedCredits) {
                throw FormatException(QStringLiteral("Billing response identity changed"));
            }
            // accept() may throw, as when a newer revision reports fewer credits charged. The
            // merge is finished before status_ is replaced, so the held status survives for the
            // next try.
            BillingReservationStatus merged = status_ ? status_->accept(*answer) : *answer;
            status_.emplace(std::move(merged));
        } catch (...) {
            failed_ = true;
        }
        checking_ = false;
        rebuild();
    });
}

void BillingReservationCheck::rebuild() {
    const RebuildFocus::Pass keepFocus(focus_);
    if (content_) {
        content_->hide();
        // A rebuild can start from a click on the button inside content_, so deletion waits for
        // the event loop; hiding it first avoids showing old and new together.
        content_->deleteLater();
        content_ = nullptr;
    }
    button_ = nullptr;
    if (hidden_ || !drawableReservationId(params_.reservationId)) {
        updateGeometry();
        return;
    }
    const AppLocalizations l10n = localizationsOrEnglish(this);
    const AppTextTheme& text = AppTheme::lightTheme().text;
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace4);
    const auto line = [this](const QString& t, const AppTextStyle& style, AppColorRole role,
                             const char* name) {
        auto* label = new ElidedLabel(t, style, role, content_);
        label->setMaxLines(0);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    // Failure wins over a held status, so old figures are not shown as if just confirmed. During a
    // check neither branch runs, as check() has cleared failed_.
    if (failed_) {
        column->addWidget(line(l10n.prepaidReservationUnavailable(), text.bodyMedium, &AppColors::textPrimary,
                               "billingReservation.unavailable"));
    } else if (status_ && !checking_) {
        const qint64 charged = status_->creditsCharged;
        column->addWidget(line(status_->customerChargeFinal ? l10n.prepaidReservationFinal(charged)
                                                            : l10n.prepaidChargedSoFar(charged),
                               text.titleSmall, &AppColors::textPrimary, "billingReservation.charge"));
        if (status_->customerChargeFinal) {
            column->addWidget(line(l10n.prepaidReservationReleaseNotice(), text.bodySmall,
                                   &AppColors::textSecondary, "billingReservation.release"));
        }
    }
    button_ = kitCheckButton(l10n.prepaidReservationCheck(), checking_, content_, [this] { check(); });
    button_->setObjectName(QStringLiteral("billingReservation.button"));
    column->addWidget(button_, 0, Qt::AlignLeading);
    layout()->addWidget(content_);
    content_->show();
}

QStringList BillingReservationCheck::shownTexts() const {
    QStringList out;
    if (!content_) {
        return out;
    }
    // Relies on rebuild() making the labels direct children of content_, in the order they are
    // drawn.
    for (ElidedLabel* label : content_->findChildren<ElidedLabel*>(Qt::FindDirectChildrenOnly)) {
        out << label->text();
    }
    return out;
}

} // namespace velquin
