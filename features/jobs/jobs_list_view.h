#pragma once

// The user's call tasks as compact painted rows, over the shared filter-keyed
// jobs list. The view is a user of exactly one key: it attaches after the
// frame that chose the key (never while building), releases the old key
// first, and detaches when it goes. While a new key loads, the rows shown
// last stay under a thin progress bar.

#include "core/widgets/paged_list_model.h"
#include "core/widgets/rich_row.h"
#include "core/widgets/screen_base.h"
#include "features/jobs/job_row_delegate.h"
#include "features/jobs/jobs_list_state.h"

#include <QPointer>

#include <memory>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace velquin {
class AppChip;
class EmptyState;
class LinearProgressBar;
class PaginatedListView;
class RecoveryErrorView;
class ShimmerLoading;
} // namespace velquin

namespace velquin::jobs {

// One job's row: title (or "Untitled call task"), status badge, progress and
// creation time. now decides whether the year is shown.
JobRowTexts jobRowTexts(const QWidget* context, const AppLocalizations& l10n, const JobSummary& summary);
// The same as the list's rich row, which assistive technology reads.
RichRow jobSummaryRow(const QWidget* context, const AppLocalizations& l10n, const JobSummary& summary);
// "{n} recipients" before any target finished, "{finished} of {total} finished"
// after; nothing for one target or none.
QString jobProgressText(const AppLocalizations& l10n, const QString& status, qint64 total, qint64 finished);
// The location of a job's detail page; empty for an id that cannot be one segment.
QString jobDetailLocation(const QString& jobId);

// The list while its first load runs: a card of five rows shaped as job
// rows (a title line, a badge-sized pill and a count line, a date line),
// under one sweep and read as one container.
ShimmerLoading* newJobListSkeleton(QMargins padding, QWidget* parent = nullptr);

struct JobsListViewParams {
    // The jobs home: its own chips. Otherwise statusFilter is the fixed key.
    bool showFilters = true;
    JobsFilterKey statusFilter;
};

class JobsListView : public ScreenBase {
    Q_OBJECT
public:
    explicit JobsListView(JobsListViewParams params = {}, QWidget* parent = nullptr);
    ~JobsListView() override;

    JobsFilterKey effectiveKey() const;
    // The host's fixed filter (no chips).
    void setStatusFilter(JobsFilterKey key);
    // As a tap on that chip does.
    void selectStatus(JobsFilterKey key);

    PaginatedListView* list() const { return list_; }
    QList<AppChip*> chips() const;
    bool isReloadingBarShown() const;
    // The error panel, or null.
    RecoveryErrorView* errorPanel() const;
    // The key of the rows on screen, and how many.
    const JobsFilterKey& shownKey() const { return shownKey_; }
    int shownRows() const;
    // The empty state on screen, or null.
    EmptyState* emptyState() const;

protected:
    void build() override;
    void retranslate() override;

private:
    void onState();
    void scheduleAttach();
    void runAttach();
    void render();
    void rebuildChips();
    void fillEmpty();
    void open(const QModelIndex& index);
    std::shared_ptr<JobsListNotifier> notifier() const;

    JobsListViewParams params_;
    JobsFilterKey selected_;
    std::weak_ptr<JobsListNotifier> attached_;
    JobsFilterKey attachedKey_;
    bool isAttached_ = false;
    bool attachPending_ = false;
    std::weak_ptr<JobsListNotifier> seenNotifier_;
    std::optional<JobsListEntry> lastEntry_;
    std::optional<JobSummaryList> lastJobs_;
    JobsFilterKey lastJobsKey_;
    JobsFilterKey shownKey_;
    bool available_ = true;

    QWidget* chipsRow_ = nullptr;
    QHBoxLayout* chipsLayout_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    LinearProgressBar* bar_ = nullptr;
    PaginatedListView* list_ = nullptr;
    PagedListAdapter<JobSummary>* model_ = nullptr;
    QPointer<RecoveryErrorView> error_;
    QPointer<QWidget> emptyHost_;
};

} // namespace velquin::jobs
