#pragma once

#include "core/models/billing_reservation.h"
#include "core/models/call_budget.h"

#include <QDateTime>
#include <QString>

namespace velquin {

// One target of a job ("Invalid job budget target" for other ids).
class JobBudgetTarget {
public:
    JobBudgetTarget(QString jobId, QString targetId);
    const QString& jobId() const { return jobId_; }
    const QString& targetId() const { return targetId_; }
    QString path() const;
    bool operator==(const JobBudgetTarget& other) const = default;

private:
    QString jobId_;
    QString targetId_;
};

// A live hint about a job target's budget (event "job_budget").
struct JobBudgetHint {
    QString jobId;
    QString targetId;
    QString executionId;
    QString stage;
    int sequence = 0;
    qint64 remainingSeconds = 0;
    CallBudget budget;

    static JobBudgetHint fromJson(const Json& map);
};

// The budget and accounting of one job target's current execution.
struct JobBudgetStatus {
    JobBudgetTarget target;
    QString executionId;
    QString workState;
    CallBudget budget;
    BillingReservationStatus accounting;
    QDateTime observedAt;
    int lastAppliedHintSequence = 0;

    static JobBudgetStatus fromJson(const Json& map, const JobBudgetTarget& target);

    JobBudgetStatus accept(const JobBudgetStatus& newer) const;
    JobBudgetStatus applyHint(const JobBudgetHint& hint) const;
    bool stopping() const;
    qint64 serverRemainingSeconds() const;
};

} // namespace velquin
