/*
 * Decides from plain values what the numbers block shows; nothing here builds a widget or changes
 * its input. numberRowActions uses callerIdLineAllowed both for the caller-id actions and for the
 * receptionist line, so a change to that gate moves both. numbersInOrder and purchaseIdMissing
 * look for the purchase id by the same comparison and have to agree on which number was asked for.
 * The two location functions percent-encode their argument, so it stays inside one path segment or
 * query value.
 */
#include "features/numbers/numbers_block_rules.h"

#include "core/services/phone_number_service.h"
#include "features/numbers/number_slot_texts.h"
#include "l10n/localization_scope.h"

#include <QUrl>

namespace velquin {

bool callerIdLineAllowed(const ProfileRegisteredNumber& number) {
    if (number.status != QStringLiteral("verified")) {
        return false;
    }
    if (!number.rentalRetention) {
        return true;
    }
    // A number without retention has already returned true, so these conditions bind retained
    // numbers only.
    return number.rentalRetention->state != RentalRetentionState::awaitingActivation &&
           number.prepaidCallerEligible && !number.isReleasing();
}

NumberRowActions numberRowActions(const ProfileRegisteredNumber& number) {
    NumberRowActions a;
    const bool rented = number.isPurchasedDid;
    const bool releasing = number.isReleasing();
    a.remove = !rented;
    a.checkStatus = rented && releasing;
    const std::optional<NumberReleaseSchedule>& schedule = number.releaseSchedule;
    if (rented && !releasing && schedule) {
        // A schedule that is not yet scheduled offers to schedule; a scheduled one whose canKeep
        // is false offers neither button.
        a.scheduleRelease = !schedule->isScheduled();
        a.keepScheduled = schedule->isScheduled() && schedule->canKeep;
    }
    if (number.rentalRetention && !releasing) {
        const bool noScheduledRelease = !schedule || !schedule->isScheduled();
        // A scheduled release takes precedence over retention, so restore and keepScheduled are
        // never both set.
        a.restore = number.rentalRetention->canRestore && noScheduledRelease &&
                    validNumberPurchaseId(number.purchaseId);
        a.restoreSaysKeep = a.restore && number.prepaidCallerEligible;
    }
    if (callerIdLineAllowed(number) && !number.isPrepaidCallerBlocked()) {
        // Any outbound status other than these two, such as "none", leads to verify; "verified"
        // leads to neither verify nor enterCode.
        a.verify = number.outboundStatus != QStringLiteral("verified") &&
                   number.outboundStatus != QStringLiteral("pending");
        a.enterCode = number.outboundStatus == QStringLiteral("pending");
    }
    a.receptionist = rented && callerIdLineAllowed(number);
    return a;
}

QString numbersStatusText(const QWidget* context, const RegisteredNumbersData& numbers) {
    const AppLocalizations t = localizationsOrEnglish(context);
    QStringList parts;
    if (numbers.outboundLimit > 0) {
        const qint64 left = numbers.remainingOutboundSlots();
        parts << (left < 1 ? t.profileOutboundLimitReached() : t.profileOutboundSlotsAvailable(left));
    }
    if (numbers.didLimit > 0) {
        parts << numberRentalSlotStatus(context, numbers);
    }
    if (parts.isEmpty()) {
        return t.profileNumbersPlanLimitNote();
    }
    return parts.size() == 1 ? parts.first() : t.profileNumbersStatusPair(parts[0], parts[1]);
}

std::vector<ProfileRegisteredNumber> numbersInOrder(const RegisteredNumbersData& numbers,
                                                    const std::optional<QString>& purchaseId) {
    std::vector<ProfileRegisteredNumber> ordered;
    ordered.reserve(numbers.registeredNumbers.size());
    std::optional<size_t> first;
    if (purchaseId) {
        for (size_t i = 0; i < numbers.registeredNumbers.size(); ++i) {
            if (numbers.registeredNumbers[i].purchaseId == purchaseId) {
                first = i;
                ordered.push_back(numbers.registeredNumbers[i]);
                break;
            }
        }
    }
    for (size_t i = 0; i < numbers.registeredNumbers.size(); ++i) {
        // While first is empty it differs from every index, so nothing is skipped. With the match
        // at index 2 of four, the result is 2, 0, 1, 3. A second number with the same id would
        // keep its later place.
        if (first != i) {
            ordered.push_back(numbers.registeredNumbers[i]);
        }
    }
    return ordered;
}

bool purchaseIdMissing(const RegisteredNumbersData& numbers, const std::optional<QString>& purchaseId) {
    if (!purchaseId) {
        return false;
    }
    for (const ProfileRegisteredNumber& n : numbers.registeredNumbers) {
        if (n.purchaseId == purchaseId) {
            return false;
        }
    }
    return true;
}

bool showsRentTile(const RegisteredNumbersData& numbers, const ServiceAvailability& availability) {
    return numbers.remainingDIDSlots() > 0 && availability.isAvailable(QStringLiteral("number_provision"));
}

QString displayNumber(const ProfileRegisteredNumber& number) {
    // An empty E.164 value counts as absent, and the raw number is then returned unformatted.
    if (number.phoneE164 && !number.phoneE164->isEmpty()) {
        return PhoneNumberService::formatForDisplay(*number.phoneE164);
    }
    return number.number;
}

QString receptionistLocation(const QString& agentId) {
    return QStringLiteral("/inbound-agents/") + QString::fromUtf8(QUrl::toPercentEncoding(agentId));
}

QString receptionistSetUpLocation(const QString& number) {
    // The leading plus has to become %2B, because a bare plus in a query can be read as a space.
    return QStringLiteral("/inbound-agent-templates?did=") +
           QString::fromUtf8(QUrl::toPercentEncoding(number));
}

} // namespace velquin
