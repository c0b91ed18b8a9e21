/*
 * Turns an account's slot data into one translated line, and words the refusal of an order. The
 * status stops at once when ordering is unavailable; otherwise it gathers the parts that apply and
 * folds them together. With no part to show, it gives the reason instead: the month's attempts or
 * the number limit.
 */
#include "features/numbers/number_slot_texts.h"

#include "core/i18n/formats.h"
#include "l10n/localization_scope.h"

#include <QStringList>

namespace velquin {

QString numberRentalSlotStatus(const QWidget* context, const RegisteredNumbersData& numbers) {
    const AppLocalizations t = localizationsOrEnglish(context);
    if (numbers.didPurchaseAvailabilityUnavailable) {
        return t.selectNumberOrderingUnavailable();
    }
    QStringList parts;
    if (const qint64 free = numbers.remainingDIDSlots(); free > 0) {
        parts << t.profileDIDSlotsAvailable(free);
    }
    if (numbers.didCoolingSlots > 0) {
        parts << t.numberRentalCoolingSlots(numbers.didCoolingSlots);
    }
    if (numbers.didNextSlotAvailableAt) {
        parts << t.numberRentalNextSlot(formatDateTime(context, *numbers.didNextSlotAvailableAt));
    }
    if (parts.isEmpty()) {
        return numbers.attemptLimitedThisMonth() ? t.profileDIDAttemptLimitReached()
                                                 : t.profileDIDLimitReached();
    }
    QString joined = parts.takeFirst();
    // Folds from the left: a, b and c become pair(pair(a, b), c), so the separator stays in the
    // translations.
    for (const QString& part : parts) {
        joined = t.profileNumbersStatusPair(joined, part);
    }
    return joined;
}

QString numberRentalCooldownRefusal(const QWidget* context, const std::optional<QDateTime>& nextSlot) {
    const AppLocalizations t = localizationsOrEnglish(context);
    return nextSlot ? t.numberRentalNextSlot(formatDateTime(context, *nextSlot)) : t.numberRentalSlotRule();
}

} // namespace velquin
