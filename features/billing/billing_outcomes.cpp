#include "features/billing/billing_outcomes.h"

#include "core/api/http_types.h"
#include "core/i18n/billing_formats.h"
#include "core/utils/overloaded.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>

namespace velquin {

namespace {

QString cadenceText(BillingCadence cadence) {
    return wireName(cadence);
}

struct CheckoutAnswer {
    int status = 0;
    QString code;
};

std::optional<CheckoutAnswer> checkoutAnswerOf(std::exception_ptr error) {
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& failure) {
        if (!failure.response()) {
            return std::nullopt;
        }
        CheckoutAnswer answer{failure.statusCode(), QString()};
        if (const Json* body = failure.jsonObjectBody()) {
            answer.code = BillingJson::string(wire::valueAt(*body, "code")).value_or(QString());
        }
        return answer;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

QString outcomeToneName(OutcomeTone tone) {
    switch (tone) {
    case OutcomeTone::success:
        return QStringLiteral("success");
    case OutcomeTone::info:
        return QStringLiteral("info");
    case OutcomeTone::error:
        return QStringLiteral("error");
    }
    return QString();
}

QString OutcomeMessage::toString() const {
    return QStringLiteral("OutcomeMessage(OutcomeTone.%1: %2)").arg(outcomeToneName(tone), text);
}

QString scheduledChangeText(const AppLocalizations& catalogue, const std::optional<Instant>& effectiveAt,
                            const QString& tag, const ScheduledChangeWording& wording) {
    if (wording.cadence) {
        const QString cadence = cadenceText(*wording.cadence);
        return effectiveAt
                   ? catalogue.planChangeCadenceSwitchingOn(cadence, formatBillingDate(*effectiveAt, tag))
                   : catalogue.planChangeCadenceSwitchingAtEnd(cadence);
    }
    if (!wording.planName) {
        return catalogue.planChangeChangesAtRenewal();
    }
    return effectiveAt
               ? catalogue.billingSwitchingToOn(*wording.planName, formatBillingDate(*effectiveAt, tag))
               : catalogue.billingSwitchingToEndOfPeriod(*wording.planName);
}

std::optional<OutcomeMessage> changeResultMessage(const ChangeResult& result,
                                                  const AppLocalizations& catalogue, const QString& tag,
                                                  const ScheduledChangeWording& wording) {
    using Message = std::optional<OutcomeMessage>;
    return std::visit(
        Overloaded{
            [&](const ChangeApplied&) -> Message {
                return OutcomeMessage{catalogue.planChangeApplied(), OutcomeTone::success};
            },
            [&](const ChangeScheduled& r) -> Message {
                return OutcomeMessage{scheduledChangeText(catalogue, r.effectiveAt, tag, wording),
                                      OutcomeTone::success};
            },
            [&](const ChangeResumed&) -> Message {
                return OutcomeMessage{catalogue.billingResumedToast(), OutcomeTone::success};
            },
            [&](const ChangeReleased&) -> Message {
                return OutcomeMessage{catalogue.billingScheduledChangeCancelled(), OutcomeTone::success};
            },
            [&](const ChangeUnrecognized&) -> Message {
                return OutcomeMessage{catalogue.planChangeFailed(), OutcomeTone::error};
            },
            [](const auto&) -> Message { return std::nullopt; },
        },
        result);
}

std::optional<OutcomeMessage> attemptStateMessage(const std::optional<ChangeAttemptState>& state,
                                                  const AppLocalizations& catalogue, const QString& tag,
                                                  const std::optional<Instant>& effectiveAt,
                                                  const ScheduledChangeWording& wording) {
    if (!state) {
        return std::nullopt;
    }
    switch (*state) {
    case ChangeAttemptState::applied:
        return OutcomeMessage{catalogue.planChangeApplied(), OutcomeTone::success};
    case ChangeAttemptState::scheduled:
        return OutcomeMessage{scheduledChangeText(catalogue, effectiveAt, tag, wording),
                              OutcomeTone::success};
    case ChangeAttemptState::failed:
    case ChangeAttemptState::retired:
        return OutcomeMessage{catalogue.planChangeNotApplied(), OutcomeTone::error};
    default:
        return std::nullopt;
    }
}

OutcomeMessage planChangeErrorMessage(const PlanChangeApiException& refusal,
                                      const AppLocalizations& catalogue) {
    const auto failed = OutcomeMessage{catalogue.planChangeFailed(), OutcomeTone::error};
    if (!refusal.code()) {
        return failed;
    }
    switch (*refusal.code()) {
    case PlanChangeErrorCode::previewChanged:
    case PlanChangeErrorCode::previewExpired:
        return {catalogue.planChangePreviewChanged(), OutcomeTone::info};
    case PlanChangeErrorCode::intervalChangeWouldClip:
        return {catalogue.planChangeReasonAtRenewalOnly(), OutcomeTone::error};
    case PlanChangeErrorCode::subscriptionChanged:
        return {catalogue.planChangeSubscriptionChanged(), OutcomeTone::info};
    case PlanChangeErrorCode::creditsPaced:
    case PlanChangeErrorCode::retry:
        return failed;
    default:
        return {planChangeReasonMessage(wireName(*refusal.code()), catalogue), OutcomeTone::error};
    }
}

QString planChangeReasonMessage(const QString& reasonCode, const AppLocalizations& catalogue) {
    using Text = QString (AppLocalizations::*)() const;
    struct Row {
        const char* code;
        Text text;
    };
    static const Row rows[] = {
        {"account_review_required", &AppLocalizations::planChangeReasonAccountReview},
        {"payment_recovery_required", &AppLocalizations::planChangeReasonPaymentRecovery},
        {"change_limit_reached", &AppLocalizations::planChangeReasonChangeLimit},
        {"plan_change_settling", &AppLocalizations::planChangeReasonSettling},
        {"upgrade_at_renewal_only", &AppLocalizations::planChangeReasonAtRenewalOnly},
        {"interval_change_would_clip", &AppLocalizations::planChangeReasonWouldClip},
        {"choose_numbers_to_keep", &AppLocalizations::planChangeReasonChooseNumbers},
        {"store_auto_renew_on", &AppLocalizations::planChangeReasonStoreAutoRenewOn},
        {"acknowledgement_pending", &AppLocalizations::planChangeReasonAcknowledgementPending},
        {"plan_change_in_progress", &AppLocalizations::planChangeReasonInProgress},
        {"managed_on_other_platform", &AppLocalizations::billingMobileManageElsewhere},
        {"sandbox_purchase_not_allowed", &AppLocalizations::planChangeTestPurchaseNotAllowed},
        {"billing_rate_limited", &AppLocalizations::billingRateLimited},
        {"store_purchase_on_ios", &AppLocalizations::planChangeReasonBuyOnIphone},
        {"store_purchase_on_android", &AppLocalizations::planChangeReasonBuyOnAndroid},
        {"preview_changed", &AppLocalizations::planChangePreviewChanged},
        {"preview_expired", &AppLocalizations::planChangePreviewChanged},
        {"subscription_changed", &AppLocalizations::planChangeSubscriptionChanged},
        {"one_change_at_a_time", &AppLocalizations::planChangeOneAtATime},
        {"overlapping_plans", &AppLocalizations::overlapPlanChangeUnavailable},
    };
    for (const Row& row : rows) {
        if (reasonCode == QLatin1String(row.code)) {
            return (catalogue.*row.text)();
        }
    }
    return catalogue.planChangeReasonUnavailable();
}

std::optional<OutcomeMessage> checkoutRefusalMessage(std::exception_ptr error,
                                                     const AppLocalizations& catalogue) {
    const auto answer = checkoutAnswerOf(error);
    if (!answer) {
        return std::nullopt;
    }
    if (answer->status == 403 && answer->code == QLatin1String("sandbox_purchase_not_allowed")) {
        return OutcomeMessage{catalogue.planChangeTestPurchaseNotAllowed(), OutcomeTone::error};
    }
    if (answer->status == 409 && answer->code == QLatin1String("checkout_already_paid")) {
        return OutcomeMessage{catalogue.planChangeCheckoutAlreadyPaid(), OutcomeTone::info};
    }
    if (answer->status == 429 && answer->code == QLatin1String("billing_rate_limited")) {
        return OutcomeMessage{catalogue.billingRateLimited(), OutcomeTone::error};
    }
    return std::nullopt;
}

bool isCheckoutAlreadyPaid(std::exception_ptr error) {
    const auto answer = checkoutAnswerOf(error);
    return answer && answer->status == 409 && answer->code == QLatin1String("checkout_already_paid");
}

QString planDisplayName(const AppLocalizations& catalogue, const std::optional<QString>& planId) {
    const QString id = planId.value_or(QString()).trimmed().toLower();
    using Text = QString (AppLocalizations::*)() const;
    static const std::pair<const char*, Text> bundles[] = {
        {"free", &AppLocalizations::profileBundleNameFree},
        {"starter", &AppLocalizations::profileBundleNameStarter},
        {"plus", &AppLocalizations::profileBundleNamePlus},
        {"pro", &AppLocalizations::profileBundleNamePro},
        {"pro_max", &AppLocalizations::profileBundleNameProMax},
        {"ultra", &AppLocalizations::profileBundleNameUltra},
    };
    for (const auto& [name, text] : bundles) {
        if (id == QLatin1String(name)) {
            return (catalogue.*text)();
        }
    }
    static const QRegularExpression numberPlan(QStringLiteral("^phone_rental(?:_(\\d+))?$"));
    if (const QRegularExpressionMatch m = numberPlan.match(id); m.hasMatch()) {
        bool ok = false;
        const qint64 count = m.captured(1).isEmpty() ? 1 : m.captured(1).toLongLong(&ok);
        if (m.captured(1).isEmpty() || ok) {
            return catalogue.profilePhoneRentalPlanTitle(count);
        }
    }
    return catalogue.profileBundleSubscription();
}

namespace BillingIds {

QString part(const QString& text) {
    QString out = text.trimmed().toLower();
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!kept) {
            c = QLatin1Char('_');
        }
    }
    return out.isEmpty() ? QStringLiteral("_") : out;
}

QString planCard(const QString& planId, const QString& cadence) {
    return QStringLiteral("billing.plan.") + part(planId) + QLatin1Char('.') + part(cadence);
}
QString planPrice(const QString& planId, const QString& cadence) {
    return planCard(planId, cadence) + QStringLiteral(".price");
}
QString planReason(const QString& planId, const QString& cadence, const QString& reasonCode) {
    return planCard(planId, cadence) + QStringLiteral(".reason.") + part(reasonCode);
}
QString planButton(const QString& planId, const QString& cadence, PlanCardAction action) {
    return planCard(planId, cadence) + QStringLiteral(".action.") + wireName(action);
}
QString creditPack(const QString& packId) {
    return QStringLiteral("billing.credit_pack.") + part(packId) + QStringLiteral(".buy");
}
QString overlappingPlan(const QString& partText, bool numberPlan) {
    return (numberPlan ? QStringLiteral("billing.number_plan.overlapping_plans.")
                       : QStringLiteral("billing.overlapping_plans.")) +
           part(partText);
}
QString pendingChangeBody(const QString& partText) {
    return QStringLiteral("billing.pending_change.") + part(partText);
}
QString numberPlanPendingChangeBody(const QString& partText) {
    return QStringLiteral("billing.number_plan.pending_change.") + part(partText);
}
QString sheetRefusal(const QString& reasonCode) {
    return QStringLiteral("billing.change_sheet.refusal.") + part(reasonCode);
}

} // namespace BillingIds

} // namespace velquin
