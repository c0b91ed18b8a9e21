#pragma once

// The wizard's state beyond the draft values, and its work: the journal read
// on entry, the send with its checks and outcomes, the recovery of a request
// an earlier run left unresolved, and the bulk preview. No widgets: every
// outside step (service, journal, consent, the calling-window question) is
// injected, so a test drives it without a window.

#include "core/utils/task_scope.h"
#include "features/jobs/calling_window_confirm.h"
#include "features/jobs/create_job_draft.h"
#include "features/jobs/create_job_recipients.h"
#include "features/jobs/job_creation_submission.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velquin::jobs {

struct CreateJobEnvironment {
    JobSubmissionStore store;
    JobCreationSubmission::UserIdSource userId;
    JobCreationSubmission::Lookup lookup;
    JobCreationSubmission::Create create;
    // True when the job-calling consent is current (after asking, if need be).
    std::function<QCoro::Task<bool>()> consent;
    CallingWindowConfirm confirmCallingWindow = showCallingWindowConfirm;
    // Whether a loaded number may place calls; nullopt while not loaded.
    std::function<std::optional<bool>()> hasOutboundNumber;
    std::function<DraftAccount()> account;
    // Normalising region of typed and pasted numbers.
    std::function<QString()> region;
};

enum class CreateJobMode { checking, editing, recovery };

struct CreateJobStatus {
    bool checkingPending = true;
    std::optional<PendingJobSubmission> pending;
    std::exception_ptr recoveryError;
    bool recovering = false;
    bool recoveryNotFound = false;
    bool submitting = false;
    bool previewingNumbers = false;

    CreateJobMode mode() const;
};

// What a press of the send button came to.
struct SubmitOutcome {
    enum class Kind { ignored, problem, openedReview, noOutboundNumber, declined, created, recovery, failed };
    Kind kind = Kind::ignored;
    std::optional<DraftProblem> problem;
    std::optional<Json> answer;
    std::exception_ptr error;
};

class CreateJobController : public QObject {
    Q_OBJECT
public:
    // context: the window the calling-window question is asked on.
    CreateJobController(CreateJobEnvironment env, QPointer<QWidget> context, QObject* parent = nullptr);
    ~CreateJobController() override;

    const CreateJobDraft& draft() const { return draft_; }
    const CreateJobStatus& status() const { return status_; }
    CreateJobMode mode() const { return status_.mode(); }
    TaskSection section() const { return section_; }
    const std::optional<BulkPreview>& bulkPreview() const { return bulkPreview_; }
    std::optional<RecipientsProblem> recipientsError() const { return recipientsError_; }
    bool objectiveError() const { return objectiveError_; }
    bool editingObjective() const { return editingObjective_; }
    bool manageKeys() const { return manageKeys_; }
    bool allowLeave() const { return allowLeave_; }
    const DraftSeeds& seeds() const { return seeds_; }
    const std::shared_ptr<JobCreationSubmission>& submission() const { return submission_; }
    // The request the wizard would send now, as its JSON.
    Json currentRequestJson() const;
    // The test call's body; rehearsalReady shows the first problem in place.
    Json testCallJson() const;
    bool rehearsalReady();
    // "Estimate cost" was pressed; a session change asks again.
    bool quoteRequested() const { return quoteRequested_; }
    void setQuoteRequested(bool requested);

    // Every change of the draft goes through here; fn edits a copy.
    void update(const std::function<void(CreateJobDraft&)>& fn);
    void open(TaskSection section, std::optional<QString> field = std::nullopt, bool manageKeys = false);
    // Sub-pages of the plan go back to it, the others to the draft.
    void backToParent();
    static TaskSection parentOf(TaskSection section);
    void setEditingObjective(bool editing);
    void clearObjectiveError();
    void setAllowLeave() { allowLeave_ = true; }
    // Whether closing the screen needs the discard question.
    bool leaveNeedsConfirm() const;
    bool isDirty() const { return isDraftDirty(draft_, seeds_); }

    // The template (or blank) in place of the mission; the seeds follow.
    void applyTemplate(const std::optional<JobTemplate>& jobTemplate);
    bool templateChoiceReplaces(bool blank) const { return changedSinceSeed(draft_, seeds_, blank); }
    // After the mission was kept as a template.
    void markSeeded();

    // The pasted text changed by the user: the preview and the message go.
    void setBulkText(const QString& text);
    // Without a preview computes one (in slices); with one adds its numbers.
    QCoro::Task<void> previewOrAddNumbers();
    enum class AddResult { added, full, duplicate, invalid };
    // One typed or chosen number, normalised in the region.
    AddResult addRecipient(const QString& number, std::optional<QString> name = std::nullopt);
    void removeRecipient(int index);

    QCoro::Task<void> loadPendingSubmission();
    QCoro::Task<SubmitOutcome> submit();
    // Check (resend false) or send the journaled request again.
    QCoro::Task<SubmitOutcome> recover(bool resend);

Q_SIGNALS:
    // Any state change; sectionChanged also when another page shows.
    void changed();
    void sectionChanged(TaskSection section);
    // A field problem was just shown (its page is open): its place comes into view.
    void problemShown(DraftAnchor anchor);

private:
    void publish();
    void setSection(TaskSection section);
    void showProblem(const DraftProblem& problem);
    void adoptPending(const PendingJobSubmission& record);

    CreateJobEnvironment env_;
    QPointer<QWidget> context_;
    CreateJobDraft draft_;
    CreateJobStatus status_;
    DraftSeeds seeds_;
    TaskSection section_ = TaskSection::draft;
    std::optional<BulkPreview> bulkPreview_;
    std::optional<RecipientsProblem> recipientsError_;
    bool objectiveError_ = false;
    bool editingObjective_ = false;
    bool manageKeys_ = false;
    bool allowLeave_ = false;
    bool submitInFlight_ = false;
    bool quoteRequested_ = false;
    std::shared_ptr<JobCreationSubmission> submission_;
};

} // namespace velquin::jobs
