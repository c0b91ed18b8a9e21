/*
 * Decides from service availability, the numbers held and the subscription whether number plans
 * are offered, which counts may be chosen and whether slots are about to be lost. The rules are
 * free functions that keep no state between calls; PhoneRentalOfferGate holds the latest answers
 * and feeds them to phoneRentalOffered. The gate watches availability from the start and the
 * registered numbers only while they can change the outcome, and either callback leads to
 * update(), which sets the visibility again.
 */
#include "features/billing/phone_rental_offer.h"

#include "core/api/http_types.h"
#include "core/models/billing_json.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/shown_in_place.h"
#include "features/billing/billing_notices.h"
#include "features/billing/plan_tiles.h"

#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

namespace {
const QString kProvision = QStringLiteral("number_provision");
} // namespace

bool isPhoneRentalUnavailable(std::exception_ptr error) {
    // std::rethrow_exception must not be given a null pointer, so this check has to come first.
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& failure) {
        const Json* body = failure.jsonObjectBody();
        // The body pointer can be null, so it is tested before the code is looked up through it.
        return failure.statusCode() == 409 && body &&
               BillingJson::string(wire::valueAt(*body, "code")) ==
                   QStringLiteral("phone_rental_unavailable");
    } catch (...) {
        return false;
    }
}

bool phoneRentalCountOffered(const ServiceAvailability& availability, const RegisteredNumbersData* numbers,
                             qint64 currentCount, qint64 wantedCount) {
    if (availability.isAvailable(kProvision)) {
        return true;
    }
    // Numbers that are not known count as none held. With 2 current slots and 3 held numbers the
    // limit is 3, so 3 may be chosen and 4 may not.
    const qint64 held = numbers ? numbers->heldRentedNumberCount() : 0;
    return wantedCount <= std::max(currentCount, held);
}

PlanTileDecision phoneRentalDecision(const ChangeOptions& options, const ServiceAvailability& availability,
                                     const PlanTileCurrent& current, qint64 currentCount,
                                     const RegisteredNumbersData* numbers, const QString& planId,
                                     PlanChangePlatform platform) {
    PlanTileDecision decision =
        PlanTiles::fromOptions(options, BillingCadence::monthly, current, planId, platform);
    const std::optional<qint64> count = phoneRentalCountOf(planId);
    // Only an enabled decision for an id with a count can be replaced, so this step withdraws a
    // choice but does not open one that the options had closed.
    if (decision.enabled() && count &&
        !phoneRentalCountOffered(availability, numbers, currentCount, *count)) {
        return PlanTileDecision{.kind = PlanTileKind::unavailable};
    }
    return decision;
}

bool phoneRentalOffered(const ServiceAvailability& availability, const RegisteredNumbersData* numbers,
                        bool refused) {
    if (refused) {
        // A service the answer does not name counts as available, so isReported is needed as well;
        // without it an answer that leaves the service out would bring the offer back after a
        // refusal.
        return availability.isReported(kProvision) && availability.isAvailable(kProvision);
    }
    if (availability.isAvailable(kProvision)) {
        return true;
    }
    return numbers && numbers->ownsNumber();
}

std::optional<qint64> phoneRentalCountFromPlanId(const QString& planId) {
    // phoneRentalCountOf ignores spaces around the id, so padded ids have to be turned away before
    // it is called.
    if (planId != planId.trimmed()) {
        return std::nullopt;
    }
    return phoneRentalCountOf(planId);
}

std::vector<PhoneRentalEntry> phoneRentalEntries(const Json& plans, std::optional<qint64> moreThan) {
    std::vector<PhoneRentalEntry> entries;
    for (const Json& plan : BillingJson::mapList(plans)) {
        PhoneRentalEntry entry;
        entry.planId = BillingJson::string(wire::valueAt(plan, "plan_id")).value_or(QString()).toLower();
        const std::optional<qint64> count = phoneRentalCountFromPlanId(entry.planId);
        // moreThan is an exclusive bound: with 2, a plan for 2 numbers is skipped and one for 3 is
        // kept.
        if (!count || (moreThan && *count <= *moreThan)) {
            continue;
        }
        entry.count = *count;
        const Json price = wire::valueAt(plan, "monthly_price");
        // A plan without a numeric price is kept at 0 and so sorts ahead of priced plans with the
        // same count.
        entry.monthlyPrice = price.is_number() ? price.get<double>() : 0;
        const Json limit = wire::valueAt(plan, "phone_limit");
        // phone_limit changes only the count shown; filtering and sorting go by the count in the
        // id.
        entry.shownCount = limit.is_number() ? static_cast<qint64>(limit.get<double>()) : *count;
        entries.push_back(entry);
    }
    // The stable sort leaves plans with equal count and price in catalogue order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PhoneRentalEntry& a, const PhoneRentalEntry& b) {
                         return a.count != b.count ? a.count < b.count : a.monthlyPrice < b.monthlyPrice;
                     });
    return entries;
}

std::optional<double> phoneRentalFromPrice(const Json& plans) {
    std::optional<double> price;
    for (const Json& plan : BillingJson::mapList(plans)) {
        const Json amount = wire::valueAt(plan, "monthly_price");
        if (BillingJson::string(wire::valueAt(plan, "plan_id")).value_or(QString()).toLower() ==
                QLatin1String("phone_rental") &&
            amount.is_number() && amount.get<double>() > 0) {
            price = amount.get<double>();
        }
    }
    return price;
}

bool isLosingSlots(const QString& group, const ProfileSubscription& subscription,
                   const std::vector<Bundle>& bundles) {
    // These states decide the answer without a target plan, so they are checked before one is
    // looked up.
    if (subscription.isCancelled() || subscription.autoRenewing == false ||
        isPendingCancellation(subscription)) {
        return true;
    }
    std::optional<QString> target;
    if (subscription.pendingChange && subscription.pendingChange->target) {
        target = subscription.pendingChange->target->planId;
    }
    // pendingPlanId is a fallback, read only when pendingChange gave no target.
    if (!target && subscription.hasPendingChange()) {
        target = subscription.pendingPlanId;
    }
    if (!target) {
        return false;
    }
    if (group == QLatin1String("phone_rental")) {
        const std::optional<qint64> to = phoneRentalCountFromPlanId(target->toLower());
        // A current plan without a count is taken as 0. Going from phone_rental_3 to phone_rental
        // compares 1 with 3 and reports a loss; a target without a count reports none.
        const qint64 now = phoneRentalCountFromPlanId(subscription.planId.toLower()).value_or(0);
        return to && *to < now;
    }
    for (const Bundle& bundle : bundles) {
        if (bundle.id == *target) {
            return bundle.didLineLimit < subscription.didLineLimit;
        }
    }
    return false;
}

PhoneRentalOfferGate::PhoneRentalOfferGate(QWidget* child, bool rentalRefused, ProviderContainer& container,
                                           QWidget* parent)
    : QWidget(parent), child_(child), refused_(rentalRefused) {
    setObjectName(QStringLiteral("billing.phone_rental.gate"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(child_);
    // Both watch callbacks hold container by reference, so it must outlive them.
    availabilityWatch_ = container.watch(serviceAvailabilityProvider, this,
                                         [this, &container](const ServiceAvailability& value) {
                                             availability_ = value;
                                             update(container);
                                         });
}

void PhoneRentalOfferGate::update(ProviderContainer& container) {
    // phoneRentalOffered reads the numbers only when there was no refusal and provisioning is
    // unavailable; otherwise watching them would change nothing.
    const bool needsNumbers = !refused_ && !availability_.isAvailable(kProvision);
    if (needsNumbers && !numbersWatched_) {
        // A cached answer calls back at once: the flag keeps that from watching twice.
        numbersWatched_ = true;
        numbersWatch_ = container.watch(registeredNumbersProvider, this,
                                        [this, &container](const AsyncValue<RegisteredNumbersData>& value) {
                                            numbers_ = value.value;
                                            update(container);
                                        });
    } else if (!needsNumbers && numbersWatched_) {
        // The stored numbers go together with the watch, so a later return to this state does not
        // start from an outdated answer.
        numbersWatched_ = false;
        numbersWatch_.close();
        numbers_.reset();
    }
    // When the watch above calls back at once, update() runs inside itself. The outer call then
    // works from the fields the inner one has filled, so both reach the same result.
    const bool offered = phoneRentalOffered(availability_, numbers_ ? &*numbers_ : nullptr, refused_);
    child_->setVisible(offered);
    setShownInPlace(this, offered);
}

} // namespace velquin
