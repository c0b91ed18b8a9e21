#pragma once

// The service's answer to whether this account can start each workflow now
// and, if not, what is missing: one snapshot of "/me/workflows/readiness"
// for every capability, and its reduction to one stage per capability.

#include "core/models/service_availability.h"
#include "core/models/velquin_capability.h"
#include "core/utils/json.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace velquin {

// One number of the account as the readiness answer lists it.
struct WorkflowNumber {
    QString phone;
    QString label;
    bool purchased = false;
    bool callerReady = false; // may be used as caller id
    bool didReady = false;    // active: answers calls and sends texts
    // "number_pending", "number_releasing" and "number_unconfirmed" decide
    // stages; any other reason is only carried.
    QString reason;

    // FormatException "Unconfirmed workflow number" for anything but an
    // object with the five required fields of their kinds.
    static WorkflowNumber fromJson(const Json& value);
    bool operator==(const WorkflowNumber&) const = default;
};

struct WorkflowEligibility {
    bool eligible = false;
    QString reason;
    bool operator==(const WorkflowEligibility&) const = default;
};

enum class WorkflowStage {
    unavailable,
    checking,
    coverage,
    number,
    numberPending,
    numberReview,
    callerId,
    subscription,
    credits,
    configure,
    ready,
};

// The service id the answer reports the capability under.
QString workflowService(VelquinCapability capability);

struct WorkflowReadiness {
    QString userId;
    qint64 availableCredits = 0;
    // Held by calls or call tasks in progress.
    qint64 reservedCredits = 0;
    // Number slots of the account; 0: no slot for a number.
    qint64 didCapacity = 0;
    std::vector<WorkflowNumber> numbers;
    std::map<QString, WorkflowEligibility> serviceEligibility;
    ServiceAvailability serviceAvailability;
    // Where numbers can be rented (ISO 3166 alpha-2), in answer order.
    QStringList numberCountries;
    // Whether the local number-order journal holds an unfinished order of
    // this user; none when the journal could not be read.
    std::optional<bool> hasPendingOrder;

    // Checks the answer in a fixed order and fails with a FormatException
    // at the first problem: "Unconfirmed workflow readiness", "Unconfirmed
    // workflow eligibility" or "Unconfirmed workflow number".
    static WorkflowReadiness fromJson(const Json& answer, std::optional<bool> hasPendingOrder);

    std::vector<WorkflowNumber> dids() const;
    std::vector<WorkflowNumber> callers() const;
    bool pendingNumber() const;

    // configured: the capability's own configuration exists (only the
    // receptionist has one). selectedService replaces workflowService.
    WorkflowStage stage(VelquinCapability capability, bool configured = false,
                        const std::optional<QString>& selectedService = std::nullopt) const;

    bool operator==(const WorkflowReadiness&) const = default;
};

} // namespace velquin
