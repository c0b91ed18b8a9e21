#pragma once

// When number plans are offered, which counts may be chosen, and the rental
// plans of the catalogue as the number-plan sheet lists them.

#include "core/models/billing_catalogue.h"
#include "core/models/plan_change.h"
#include "core/models/registered_numbers.h"
#include "core/models/service_availability.h"
#include "core/models/subscriptions.h"
#include "core/providers/provider_container.h"
#include "core/utils/json.h"
#include "features/billing/plan_tile_decision.h"

#include <QString>
#include <QWidget>

#include <exception>
#include <optional>
#include <vector>

namespace velquin {

// A 409 whose body's "code" is "phone_rental_unavailable".
bool isPhoneRentalUnavailable(std::exception_ptr error);

// While number provisioning is off, slots may be kept or lowered but not
// raised beyond the numbers already held.
bool phoneRentalCountOffered(const ServiceAvailability& availability, const RegisteredNumbersData* numbers,
                             qint64 currentCount, qint64 wantedCount);

// The options' decision, made unavailable when it would raise the count
// beyond what phoneRentalCountOffered allows.
PlanTileDecision phoneRentalDecision(const ChangeOptions& options, const ServiceAvailability& availability,
                                     const PlanTileCurrent& current, qint64 currentCount,
                                     const RegisteredNumbersData* numbers, const QString& planId,
                                     PlanChangePlatform platform);

// Once the service refused a rental, only an explicit "available" answer
// brings the offer back; otherwise provisioning, or a rented number still held.
bool phoneRentalOffered(const ServiceAvailability& availability, const RegisteredNumbersData* numbers,
                        bool refused);

// The lower-cased id's count without trimming: " phone_rental " is none.
std::optional<qint64> phoneRentalCountFromPlanId(const QString& planId);

struct PhoneRentalEntry {
    // Lower case.
    QString planId;
    double monthlyPrice = 0;
    qint64 count = 0;
    // "phone_limit", else the id's count.
    qint64 shownCount = 1;
    bool operator==(const PhoneRentalEntry&) const = default;
};

// The catalogue's number plans by count, then price; only those with more
// than minCount numbers (restore mode), none without a count.
std::vector<PhoneRentalEntry> phoneRentalEntries(const Json& plans, std::optional<qint64> moreThan);
// The monthly price of "phone_rental" above 0 (the last such entry).
std::optional<double> phoneRentalFromPrice(const Json& plans);

// Whether the plan is about to give up number slots: cancelled, not renewing,
// a pending cancellation, or a pending change to fewer numbers (a number
// plan) or to a bundle with fewer number lines (a bundle not in the
// catalogue counts as not losing any).
bool isLosingSlots(const QString& group, const ProfileSubscription& subscription,
                   const std::vector<Bundle>& bundles);

// Shows its child only while number plans are offered to the account.
class PhoneRentalOfferGate : public QWidget {
    Q_OBJECT
public:
    PhoneRentalOfferGate(QWidget* child, bool rentalRefused, ProviderContainer& container,
                         QWidget* parent = nullptr);

private:
    void update(ProviderContainer& container);

    QWidget* child_;
    bool refused_;
    ServiceAvailability availability_;
    std::optional<RegisteredNumbersData> numbers_;
    ProviderSubscription availabilityWatch_;
    ProviderSubscription numbersWatch_;
    bool numbersWatched_ = false;
};

} // namespace velquin
