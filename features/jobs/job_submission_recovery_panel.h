#pragma once

// What the wizard shows while the creation journal is read, while it holds an
// unresolved request, or after reading it failed: the request's objective
// and recipients, and the ways on. Holds no state; the wizard rebuilds it.

#include "core/jobs/pending_job_submission.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace velquin {
class AuthActionButton;
}

namespace velquin::jobs {

struct RecoveryRecipient {
    std::optional<QString> name;
    std::optional<QString> phone;
    bool operator==(const RecoveryRecipient&) const = default;
};
// The objective and the recipients a journaled body names; malformed parts
// are left out.
std::pair<std::optional<QString>, std::vector<RecoveryRecipient>> recoverySummary(const Json& body);

struct RecoveryPanelParams {
    std::optional<PendingJobSubmission> submission;
    bool busy = false;
    bool notFound = false;
    std::optional<QString> errorText;
    std::function<void()> onLoadAgain;
    std::function<void()> onCheck;
    std::function<void()> onRetry;
};

class JobSubmissionRecoveryPanel : public QWidget {
    Q_OBJECT
public:
    explicit JobSubmissionRecoveryPanel(RecoveryPanelParams params, QWidget* parent = nullptr);

    AuthActionButton* primaryButton() const { return primary_; }
    // Null without a submission.
    AuthActionButton* retryButton() const { return retry_; }

private:
    AuthActionButton* primary_ = nullptr;
    AuthActionButton* retry_ = nullptr;
};

} // namespace velquin::jobs
