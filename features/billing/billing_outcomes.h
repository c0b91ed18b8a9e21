#pragma once

// The sentences of plan-change results, attempt states, refusals and refused
// checkouts, the display name of a plan, and the accessibility identifiers
// of billing elements. Pure functions of their arguments and the catalogue.

#include "core/api/plan_change_error.h"
#include "core/models/change_result.h"

#include <QString>

#include <exception>
#include <optional>

namespace velquin {

class AppLocalizations;

enum class OutcomeTone { success, info, error };

struct OutcomeMessage {
    QString text;
    OutcomeTone tone = OutcomeTone::info;

    bool operator==(const OutcomeMessage&) const = default;
    // "OutcomeMessage(OutcomeTone.success: Plan changed)".
    QString toString() const;
};

QString outcomeToneName(OutcomeTone tone);

struct ScheduledChangeWording {
    std::optional<BillingCadence> cadence;
    std::optional<QString> planName;
};

QString scheduledChangeText(const AppLocalizations& catalogue, const std::optional<Instant>& effectiveAt,
                            const QString& tag, const ScheduledChangeWording& wording = {});
// None for the results the caller follows itself (payment, checkout, ...).
std::optional<OutcomeMessage> changeResultMessage(const ChangeResult& result,
                                                  const AppLocalizations& catalogue, const QString& tag,
                                                  const ScheduledChangeWording& wording = {});
// None for a state that is not final.
std::optional<OutcomeMessage> attemptStateMessage(const std::optional<ChangeAttemptState>& state,
                                                  const AppLocalizations& catalogue, const QString& tag,
                                                  const std::optional<Instant>& effectiveAt,
                                                  const ScheduledChangeWording& wording = {});
OutcomeMessage planChangeErrorMessage(const PlanChangeApiException& refusal,
                                      const AppLocalizations& catalogue);
QString planChangeReasonMessage(const QString& reasonCode, const AppLocalizations& catalogue);

// Only an HTTP failure that carries an answer is a checkout refusal.
std::optional<OutcomeMessage> checkoutRefusalMessage(std::exception_ptr error,
                                                     const AppLocalizations& catalogue);
bool isCheckoutAlreadyPaid(std::exception_ptr error);

QString planDisplayName(const AppLocalizations& catalogue, const std::optional<QString>& planId);

// Stable accessibility identifiers under "billing."; never shown.
namespace BillingIds {
// Trimmed, lower case, every UTF-16 unit outside [a-z0-9_-] as "_", "_" when empty.
QString part(const QString& text);
QString planCard(const QString& planId, const QString& cadence);
QString planPrice(const QString& planId, const QString& cadence);
QString planReason(const QString& planId, const QString& cadence, const QString& reasonCode);
QString planButton(const QString& planId, const QString& cadence, PlanCardAction action);
QString creditPack(const QString& packId);
QString overlappingPlan(const QString& part, bool numberPlan);
QString pendingChangeBody(const QString& part);
QString numberPlanPendingChangeBody(const QString& part);
QString sheetRefusal(const QString& reasonCode);
} // namespace BillingIds

} // namespace velquin
