#pragma once

// The credit limit of one recipient's call: the service's budget status,
// the live hints of the event stream and a one-second countdown. The service
// is asked at most every 6 s by the tick while the call runs, and at least
// 2 s apart when hints, reconnections or a return to the foreground ask; a
// generation number drops every answer that came too late. No widgets.

#include "core/models/job_budget.h"
#include "core/utils/cancel_token.h"
#include "core/utils/json.h"
#include "core/utils/task_scope.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velquin {
class AppLocalizations;
class ClockTimer;
} // namespace velquin

namespace velquin::jobs {

// What one budget element shows, top to bottom.
struct JobBudgetView {
    // false: nothing at all.
    bool visible = false;
    bool title = false;
    // The one state line; timeLeft marks the countdown (tabular, live region).
    QString stateLine;
    bool timeLeft = false;
    QString limitLine;
    QString refusalLine;
    QStringList chargeLines;
    // Charge lines (or the placeholders) drawn as pending skeletons.
    bool chargePending = false;
    QString unavailableLine;
    bool checkEnabled = false;
    bool checking = false;
    bool operator==(const JobBudgetView&) const = default;
};

struct JobBudgetSnapshot {
    bool allowed = false;
    bool accountPending = false;
    bool inProgress = false;
    std::optional<JobBudgetStatus> status;
    qint64 remaining = 0;
    bool checking = false;
    bool reservationUnavailable = false;
};

bool isBudgetLimitStop(const std::optional<QString>& reason);
JobBudgetView jobBudgetView(const AppLocalizations& t, const JobBudgetSnapshot& s);

class JobTargetBudgetState : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTickCheckUs = 6'000'000;
    static constexpr qint64 kRefreshMs = 2000;
    using Fetch = std::function<QCoro::Task<JobBudgetStatus>(JobBudgetTarget target, CancelTokenPtr token)>;

    JobTargetBudgetState(QString jobId, QString targetId, bool inProgress, Fetch fetch,
                         QObject* parent = nullptr);
    ~JobTargetBudgetState() override;

    const QString& jobId() const { return jobId_; }
    const QString& targetId() const { return targetId_; }
    bool inProgress() const { return inProgress_; }

    // The account as the host sees it: signed in with a prepaid wallet
    // (allowed), or its subscriptions still loading (pending). The first
    // allowed build checks a call in progress at once.
    void setAccount(bool allowed, bool accountPending);
    // The host rebuilt the element: the same target with another state asks
    // again (debounced); another target starts over.
    void setTarget(QString jobId, QString targetId, bool inProgress);
    void setForeground(bool foreground);
    void sessionChanged(bool signedIn);

    // The shared one-second tick and one item of the job budget stream.
    void tick();
    void event(const Json& item);
    // The "Check call status" button.
    void check();

    JobBudgetSnapshot snapshot() const;
    qint64 remaining() const;
    int requestsStarted() const { return requestsStarted_; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> runCheck(TaskScope::Guard guard);
    void requestRefresh();
    void clear();
    bool allowed() const;
    qint64 nowUs() const;

    QString jobId_;
    QString targetId_;
    bool inProgress_ = false;
    Fetch fetch_;
    qint64 originMs_ = 0;
    std::optional<JobBudgetStatus> status_;
    ClockTimer* refreshTimer_;
    CancelTokenPtr cancelToken_;
    qint64 anchorUs_ = 0;
    std::optional<qint64> lastCheckAtUs_;
    qint64 remainingSeconds_ = 0;
    quint64 generation_ = 0;
    bool started_ = false;
    bool checking_ = false;
    bool reservationUnavailable_ = false;
    bool sessionEnded_ = false;
    bool foreground_ = true;
    bool accountAllowed_ = false;
    bool accountPending_ = false;
    int requestsStarted_ = 0;
    TaskScope scope_{QStringLiteral("Job budget")};
};

} // namespace velquin::jobs
