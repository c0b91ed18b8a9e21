#pragma once

// The credit limit under one recipient of a job, for prepaid accounts. The
// page's JobBudgetHub holds the one tick and the one subscription to the
// budget hints that every recipient's element shares.

#include "core/models/subscriptions.h"
#include "core/providers/provider_container.h"
#include "features/jobs/job_target_budget_state.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QVBoxLayout;

namespace velquin {
class ElidedLabel;
class AuthActionButton;
class SSEService;
class ApiClient;
} // namespace velquin

namespace velquin::jobs {

class JobBudgetHub : public QObject {
    Q_OBJECT
public:
    // Null sse: no hints (the countdown and checks still run).
    JobBudgetHub(std::shared_ptr<SSEService> sse, std::shared_ptr<ApiClient> api, QObject* parent = nullptr);
    ~JobBudgetHub() override;

    void attach(JobTargetBudgetState* state);
    JobTargetBudgetState::Fetch fetch() const;
    bool foreground() const { return foreground_; }
    // The application's state: only an active window counts.
    void setForeground(bool foreground);
    // For tests: an item as the stream would hand it.
    void deliver(const Json& item);

private:
    std::vector<QPointer<JobTargetBudgetState>> live();

    std::shared_ptr<SSEService> sse_;
    std::shared_ptr<ApiClient> api_;
    quint64 listenId_ = 0;
    bool foreground_ = true;
    std::vector<QPointer<JobTargetBudgetState>> states_;
};

class JobTargetBudget : public QWidget {
    Q_OBJECT
public:
    JobTargetBudget(ProviderContainer* container, JobBudgetHub* hub, QString jobId, QString targetId,
                    bool inProgress, QWidget* parent = nullptr);
    ~JobTargetBudget() override;

    JobTargetBudgetState* state() const { return state_; }
    const JobBudgetView& view() const { return view_; }
    void setTarget(QString jobId, QString targetId, bool inProgress);

private:
    void account();
    void render();

    JobTargetBudgetState* state_;
    AsyncValue<SubscriptionsData> subscriptions_;
    ProviderSubscription subscription_;
    JobBudgetView view_;
    QVBoxLayout* column_;
    std::vector<QWidget*> lines_;
    AuthActionButton* button_ = nullptr;
};

} // namespace velquin::jobs
