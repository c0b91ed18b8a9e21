#pragma once

// The sections of a job's detail page, built from the loaded job as plain
// values: hero, pause banner, details, overviews, failure cards, recipients,
// result cards with their attempts and transcript.

#include "core/jobs/job_response.h"
#include "core/widgets/paged_list_model.h"

#include <QListView>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

namespace velquin {
class ProviderContainer;
}

namespace velquin::jobs {

// The trimmed name (isolated left to right when it looks like a number),
// else the number formatted for display and isolated.
QString targetDisplayName(const JobTarget& target);

QWidget* newJobHero(const QWidget* context, const JobResponse& job);
QWidget* newJobPauseBanner(const QWidget* context, const JobResponse& job, const QString& message);
// Null without rows.
QWidget* newJobFactsCard(const QWidget* context, const JobResponse& job);
QWidget* newJobOutsideHoursBadge(const QWidget* context);
// The overview of a multi-recipient job (empty without aggregate results).
QList<QWidget*> newJobMultiOverview(const QWidget* context, const JobResponse& job);
// The overview of a single-recipient job (empty without calls or pending cost).
QList<QWidget*> newJobSingleOverview(const QWidget* context, const JobResponse& job);
// Null when no failed recipient's attempt names a disposition.
QWidget* newJobFailureBreakdownCard(const QWidget* context, const JobResponse& job);
QWidget* newJobSingleFailureCard(const QWidget* context, const JobResponse& job);
// Null when no recipient has finished with something to show.
QWidget* newJobResultsSection(const QWidget* context, const JobResponse& job);
QWidget* newTargetResultCard(const QWidget* context, const JobTarget& target);
QWidget* newAttemptsTimeline(const QWidget* context, const JobTarget& target);
QWidget* newTranscriptView(const QWidget* context, const JobTargetResult& result, const JobTarget& target);

// Opens the sheet of one recipient; its number is its position in the job's
// targets as loaded. The page installs the default, which shows the
// recipient's result card.
using RecipientOpener = std::function<void(QWidget* context, const JobResponse& job, int targetNumber)>;
void setRecipientOpener(RecipientOpener opener);
bool hasRecipientOpener();
void openRecipient(QWidget* context, const JobResponse& job, int targetNumber);

class JobBudgetHub;
class JobRecipientExtras;
class RecipientRowsDelegate;
class JobTargetBudget;
class JobTargetEstimate;

// A budget under a recipient whose call is or was under way; an estimate
// under one still to call or failed, while the job can still call it.
bool recipientShowsBudget(const JobTarget& target);
bool recipientShowsEstimate(const JobResponse& job, const JobTarget& target, bool editing);

// One recipient row: its target number stays its position in the whole list.
struct RecipientRow {
    int targetNumber = -1;
    JobTarget target;
    bool operator==(const RecipientRow&) const = default;
};

// "Recipients": the rows of the targets the filter keeps, painted (only the
// rows in view cost anything) in one card with dividers, or the no-match
// state with "Show all". Under its row, each recipient whose call is or was
// under way gets its live budget and each one still to call its price
// estimate, keyed by target id.
class JobRecipientsSection : public QWidget {
    Q_OBJECT
public:
    using Filter = std::function<bool(const JobTarget&)>;
    JobRecipientsSection(const QWidget* context, Filter filter, std::function<void()> showAll,
                         QWidget* parent = nullptr);

    // Rows updated in place: unchanged targets keep their rows.
    void setJob(const JobResponse& job);
    // The live budgets and price estimates under the rows, keyed by target
    // id so each keeps its state across reloads. Without a container none.
    struct Extras {
        ProviderContainer* container = nullptr;
        JobBudgetHub* hub = nullptr;
        bool editing = false;
        bool saving = false;
        int quoteRevision = 0;
    };
    void setExtras(Extras extras);
    JobTargetBudget* budgetFor(const QString& targetId) const;
    JobTargetEstimate* estimateFor(const QString& targetId) const;
    // The budgets and estimates, built as they come near the view.
    JobRecipientExtras* extras() const;
    QListView* listView() const { return list_; }
    int rowCount() const;
    const RecipientRow* rowAt(int row) const;
    bool showsNoMatch() const;

Q_SIGNALS:
    void opened(int targetNumber);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitHeight();
    int rowHeight() const;
    void copyNumber(int row);
    void syncExtras();

    Filter filter_;
    QListView* list_;
    PagedListAdapter<RecipientRow>* model_;
    QWidget* noMatch_;
    std::optional<JobResponse> job_;
    Extras extras_;
    QWidget* extrasHost_ = nullptr;
    // Paints the rows and gives each the height of the blocks under it.
    RecipientRowsDelegate* rows_ = nullptr;
};

} // namespace velquin::jobs
