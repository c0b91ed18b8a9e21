/*
 * Chooses the sentence for a call that was refused, by the kind of refusal. Two kinds depend on a
 * moment and are worded by the billing formatters, concurrency depends on the limit and whether it
 * can be raised, and the others have fixed sentences.
 */
#include "core/errors/prepaid_refusal_message.h"

#include "core/i18n/billing_formats.h"
#include "l10n/app_localizations.h"

namespace velquin {

QString prepaidRefusalCallMessage(const PrepaidRefusal& refusal, const AppLocalizations& l10n,
                                  const QString& tag) {
    // A missing moment stays nullopt, for which the billing formatters have a sentence without a
    // time.
    const std::optional<Instant> at =
        refusal.availableAt ? std::optional(Instant::fromDateTime(*refusal.availableAt)) : std::nullopt;
    switch (refusal.kind) {
    case PrepaidRefusalKind::insufficientCredits:
        return l10n.prepaidCallRefusedInsufficient();
    case PrepaidRefusalKind::creditsPaced:
        return creditPaceAdmissionText(at, l10n, tag);
    case PrepaidRefusalKind::unpaidUsageLimit:
        return unpaidUsageLimitText(at, l10n, tag);
    case PrepaidRefusalKind::fundsReserved:
        return l10n.prepaidCallRefusedBusy();
    case PrepaidRefusalKind::creditsHeld:
        return l10n.prepaidCallRefusedReserved();
    case PrepaidRefusalKind::concurrencyLimit:
        // Must come before the limit is dereferenced below.
        if (!refusal.limit) {
            return l10n.prepaidCallRefusedConcurrencyUnknown();
        }
        return refusal.raisable ? l10n.prepaidCallRefusedConcurrency(*refusal.limit)
                                : l10n.prepaidCallRefusedConcurrencyMax(*refusal.limit);
    case PrepaidRefusalKind::peerBusy:
        return l10n.prepaidCallRefusedPeerBusy();
    case PrepaidRefusalKind::pricingUnavailable:
        return l10n.prepaidCallRefusedPricing();
    case PrepaidRefusalKind::billingUnavailable:
        return l10n.prepaidCallRefusedUnavailable();
    case PrepaidRefusalKind::clientUpdateRequired:
        return l10n.prepaidClientUpdateRequired();
    }
    // Reached only by a kind without a case above. With no default label, compilers that warn
    // about unhandled enumerators can point out a new kind.
    return l10n.coreErrorUnexpected();
}

} // namespace velquin
