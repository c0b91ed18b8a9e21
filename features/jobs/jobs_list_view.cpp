/*
 * Shows the user's jobs as a list for one filter key at a time, with or without its own chips. A
 * chip tap, a host's filter change or a notice from jobsListProvider ends in onState(), which
 * schedules the attach to the shared notifier and calls render() when the entry or key differs
 * from what is drawn. render() reads the notifier again and chooses between error, rows, kept rows
 * and skeleton. effectiveKey() is the key wanted, shownKey_ the key of what is on screen, and the
 * two differ while a new key loads over old rows. The free functions turn a job summary into the
 * texts used by both painting and assistive technology.
 */
#include "features/jobs/jobs_list_view.h"

#include "core/api/api_path.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_theme_of.h"
#include "core/utils/clock.h"
#include "core/utils/task_scope.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/linear_progress_bar.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/screen_skeletons.h"
#include "core/widgets/shimmer.h"
#include "features/jobs/job_placeholders.h"
#include "features/jobs/job_status_badge.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin::jobs {

namespace {

// Bottom padding of the list when the view has its own chips; with a fixed filter build() asks
// adaptiveBottomPadding() instead.
constexpr int kBottomGap = 92;

// The label is a function, not a text, so one static table serves every language and
// rebuildChips() can ask again after a language change.
struct ChipSpec {
    JobsFilterKey key;
    QString (*label)(const AppLocalizations&);
};

// The order here is the order on screen. The first entry has no key and stands for the unfiltered
// list.
const std::vector<ChipSpec>& chipSpecs() {
    static const std::vector<ChipSpec> specs{
        {std::nullopt, [](const AppLocalizations& t) { return t.jobsFilterAll(); }},
        {QStringLiteral("scheduled"), [](const AppLocalizations& t) { return t.jobsHomeFilterScheduled(); }},
        {QStringLiteral("in_progress"), [](const AppLocalizations& t) { return t.jobStatusCalling(); }},
        {QStringLiteral("completed"), [](const AppLocalizations& t) { return t.jobsHomeFilterCompleted(); }},
        {QStringLiteral("failed"), [](const AppLocalizations& t) { return t.jobsFilterFailed(); }},
    };
    return specs;
}

PagedListState<JobSummary> listState(const JobSummaryList& rows, bool loading) {
    PagedListState<JobSummary> s;
    s.items = rows;
    s.isLoading = loading;
    return s;
}

// A fully rounded bar over the space a queued job's status badge takes.
class BadgePlaceholder : public QWidget {
public:
    // The reserved slot in the layout gives the widget its size, and the pill drawn over it is
    // half as round as it is high: a height of 24 gives a radius of 12.
    explicit BadgePlaceholder(const AppLocalizations& t) {
        setObjectName(QStringLiteral("jobs.list.skeleton.badge"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* slot = new JobsReservedSlot(newJobStatusBadge(t, QStringLiteral("queued")));
        layout->addWidget(slot);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        const int h = slot->sizeHint().height();
        // A child outside the layout, so that it adds nothing to the size; resizeEvent() places
        // it.
        pill_ = new SkeletonLine(std::nullopt, h, h / 2.0, this);
        pill_->setObjectName(QStringLiteral("jobs.list.skeleton.pill"));
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        pill_->setGeometry(rect());
        pill_->raise();
    }

private:
    SkeletonLine* pill_;
};

} // namespace

// The status matters only while nothing has finished: a draft with 3 targets reads as "3
// recipients", with one finished as "1 of 3 finished", while a job in progress reads "0 of 3
// finished" from the start.
QString jobProgressText(const AppLocalizations& t, const QString& status, qint64 total, qint64 finished) {
    if (total <= 1)
        return {};
    if (jobNotStarted(status, finished))
        return t.jobsDetailRecipientCount(total);
    return t.jobsHomeProgress(finished, total);
}

// Encoding keeps the id within one path segment, so "a/b?c" becomes /job/a%2Fb%3Fc. An id such as
// ".." is refused with an exception, which turns into an empty location that open() ignores.
QString jobDetailLocation(const QString& jobId) {
    try {
        return QStringLiteral("/job/") + encodePathSegment(jobId);
    } catch (const InvalidPathSegment&) {
        return {};
    }
}

JobRowTexts jobRowTexts(const QWidget* context, const AppLocalizations& t, const JobSummary& s) {
    JobRowTexts out;
    // Trimming only decides whether there is a title at all; an objective with other characters
    // keeps its outer spaces.
    out.title = s.objective.trimmed().isEmpty() ? t.jobDetailScreenJobDefaultTitle() : s.objective;
    out.badge = jobStatusBadgeParams(t, s.status);
    out.count = jobProgressText(t, s.status, s.totalTargets, s.finishedTargets);
    out.date = s.createdAt.isValid() ? formatDateTime(context, s.createdAt) : QString();
    return out;
}

// The row's own fields hold no date, so it reaches assistive technology through accessibleText
// alone. Empty parts are left out to avoid stray commas: a job with one target reads as title,
// status and date.
RichRow jobSummaryRow(const QWidget* context, const AppLocalizations& t, const JobSummary& s) {
    const JobRowTexts texts = jobRowTexts(context, t, s);
    RichRow row;
    row.id = s.jobId;
    row.title = texts.title;
    row.badges = {jobStatusRowBadge(t, s.status)};
    row.subtitle = texts.count;
    row.trailing = RichRowTrailing::chevron;
    QStringList heard{texts.title, texts.badge.label};
    if (!texts.count.isEmpty())
        heard << texts.count;
    if (!texts.date.isEmpty())
        heard << texts.date;
    row.accessibleText = heard.join(QStringLiteral(", "));
    return row;
}

// Text styles and the badge's language come from the parent, so the placeholder lines follow the
// place where the skeleton is shown.
ShimmerLoading* newJobListSkeleton(QMargins padding, QWidget* parent) {
    const AppTextTheme& text = textThemeOf(parent);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(padding);
    column->setSpacing(0);
    QList<QWidget*> rows;
    for (int i = 0; i < 5; ++i) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("jobs.list.skeleton.row"));
        row->setMinimumHeight(DesignTokens::kMinRowHeight);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace16,
                                 DesignTokens::kSpace12);
        line->setSpacing(0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(new JobsSkeletonLine(text.titleSmall, 0.7));
        texts->addSpacing(DesignTokens::kSpace4);
        auto* status = new QHBoxLayout;
        status->setSpacing(0);
        status->addWidget(new BadgePlaceholder(localizationsOrEnglish(parent)));
        status->addSpacing(DesignTokens::kSpace8);
        status->addWidget(new JobsSkeletonLine(text.bodySmall, 0.4), 1);
        texts->addLayout(status);
        texts->addSpacing(DesignTokens::kSpace4);
        texts->addWidget(new JobsSkeletonLine(text.bodySmall, 0.35));
        line->addLayout(texts, 1);
        // Where a real row's chevron is.
        line->addSpacing(RichRowTokens::kChevron + RichRowTokens::kTrailingGap);
        rows << row;
    }
    // Five rows get four dividers, with the same indent of 16 as between the real rows.
    auto* card = new SkeletonContainer(AppCardDivider::divided(rows, DesignTokens::kSpace16), QMargins());
    card->setObjectName(QStringLiteral("jobs.list.skeleton"));
    column->addWidget(card);
    column->addStretch(1);
    auto* shimmer = new ShimmerLoading(content, true, parent);
    // One loading node, not five rows of bars.
    hideChildrenFromAccessibility(shimmer, /*busy=*/true);
    return shimmer;
}

// Only the parameters are stored here. The widgets come in build(), which is why the accessors
// test their pointers first.
JobsListView::JobsListView(JobsListViewParams params, QWidget* parent)
    : ScreenBase(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("jobs.list"));
}

// Releases attachedKey_, not effectiveKey(), because the key may have moved on while a new attach
// was still waiting. If the notifier is gone there is nothing left to release.
JobsListView::~JobsListView() {
    if (isAttached_) {
        if (auto n = attached_.lock())
            n->detach(attachedKey_);
    }
}

// With chips the user's choice rules and params_.statusFilter has no effect.
JobsFilterKey JobsListView::effectiveKey() const {
    return params_.showFilters ? selected_ : params_.statusFilter;
}

// Null without a container, so each caller checks the result.
std::shared_ptr<JobsListNotifier> JobsListView::notifier() const {
    ProviderContainer* c = container();
    return c ? jobsListProvider.notifier(*c) : nullptr;
}

void JobsListView::setStatusFilter(JobsFilterKey key) {
    if (params_.statusFilter == key)
        return;
    params_.statusFilter = std::move(key);
    if (!params_.showFilters)
        onState();
}

// selected_ has to change before the two calls below, since both rebuildChips() and onState() read
// it.
void JobsListView::selectStatus(JobsFilterKey key) {
    if (!params_.showFilters || selected_ == key)
        return;
    selected_ = std::move(key);
    rebuildChips();
    onState();
}

QList<AppChip*> JobsListView::chips() const {
    return chipsRow_ ? chipsRow_->findChildren<AppChip*>() : QList<AppChip*>();
}

// Asks for the bar's own hidden flag, so the answer does not depend on whether the window around
// it is shown.
bool JobsListView::isReloadingBarShown() const {
    return bar_ && !bar_->isHidden();
}

RecoveryErrorView* JobsListView::errorPanel() const {
    return error_;
}

int JobsListView::shownRows() const {
    return model_ ? model_->itemCount() : 0;
}

// The bar goes into content_ first and the list second, because render() inserts the error panel
// at index 1, between them. The watches come last, as their callbacks need the model and the
// widgets.
void JobsListView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (params_.showFilters) {
        auto* area = new QScrollArea;
        area->setObjectName(QStringLiteral("jobs.list.chips"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->viewport()->setAutoFillBackground(false);
        chipsRow_ = new QWidget;
        chipsRow_->setAutoFillBackground(false);
        chipsLayout_ = new QHBoxLayout(chipsRow_);
        chipsLayout_->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace8,
                                         DesignTokens::kSpace16, DesignTokens::kSpace8);
        chipsLayout_->setSpacing(DesignTokens::kSpace8);
        area->setWidget(chipsRow_);
        column->addWidget(area);
        rebuildChips();
        // Measured after the chips are in, because the row's size hint comes from them.
        area->setFixedHeight(chipsRow_->sizeHint().height());
    }
    auto* body = new QWidget;
    content_ = new QVBoxLayout(body);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    bar_ = new LinearProgressBar(2);
    bar_->setObjectName(QStringLiteral("jobs.list.reloading"));
    bar_->hide();
    content_->addWidget(bar_);

    model_ = new PagedListAdapter<JobSummary>(
        PagedListAdapter<JobSummary>::Presenter{
            .id = [](const JobSummary& s) { return s.jobId; },
            .text = {},
            .section = {},
            .rich = [this](const JobSummary& s) { return jobSummaryRow(this, l10n(), s); },
        },
        this);
    model_->setMessageContext(this);
    list_ = new PaginatedListView;
    list_->setObjectName(QStringLiteral("jobs.list.rows"));
    list_->setModel(model_);
    list_->setAccessibleListName([](const AppLocalizations& t) { return t.actionsViewModeJobs(); });
    // Turns null when the view is destroyed, so a late request for a row's texts gets none instead
    // of reaching a dead view.
    QPointer<JobsListView> rowsOf(this);
    JobRowDelegate::attach(
        list_->listView(), [rowsOf](const QModelIndex& index) -> std::optional<JobRowTexts> {
            const JobSummary* s = rowsOf && rowsOf->model_ ? rowsOf->model_->itemAt(index.row()) : nullptr;
            if (!s)
                return std::nullopt;
            return jobRowTexts(rowsOf, rowsOf->l10n(), *s);
        });
    // The page shows through below the last row, as around the chips.
    list_->listView()->setAutoFillBackground(false);
    list_->listView()->viewport()->setAutoFillBackground(false);
    const int bottom =
        params_.showFilters ? kBottomGap : int(DesignTokens::adaptiveBottomPadding(this, /*hasFab=*/true));
    list_->setPadding(
        QMargins(DesignTokens::kSpace16, DesignTokens::kSpace8, DesignTokens::kSpace16, bottom));
    list_->setLoadingBuilder([](QWidget* p) -> QWidget* {
        return newJobListSkeleton(
            QMargins(DesignTokens::kSpace16, DesignTokens::kSpace8, DesignTokens::kSpace16, 0), p);
    });
    QPointer<JobsListView> self(this);
    // The list decides when to build this host, and render() refills it later through emptyHost_,
    // a guarded pointer that clears itself when the host is deleted.
    list_->setEmptyBuilder([self](QWidget* p) -> QWidget* {
        auto* host = new QWidget(p);
        host->setObjectName(QStringLiteral("jobs.list.emptyHost"));
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        if (self) {
            self->emptyHost_ = host;
            self->fillEmpty();
        }
        return host;
    });
    // The view is used only before the wait, to find the notifier and the key; after that the
    // local pointer is enough, even if the view is closed during the reload.
    list_->setOnRefresh([self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        if (auto n = self->notifier()) {
            // Keeps the notifier alive for the reload; its future never fails.
            co_await n->reload(self->effectiveKey());
        }
    });
    connect(list_->listView(), &QListView::activated, this, &JobsListView::open);
    connect(list_->listView(), &QListView::clicked, this, &JobsListView::open);
    content_->addWidget(list_, 1);
    column->addWidget(body, 1);

    if (ProviderContainer* c = container()) {
        watch(serviceAvailabilityProvider, [this](const ServiceAvailability& a) {
            const bool now = a.isAvailable(QStringLiteral("job_call"));
            // Only a real change draws again, since each render() replaces the empty state's
            // widgets.
            if (now != available_) {
                available_ = now;
                render();
            }
        });
        watch(jobsListProvider, [this](const JobsListState&) { onState(); });
        (void)c;
    }
    // If the watch has already delivered this entry for this key, onState() stops at its
    // comparison and nothing is drawn twice.
    onState();
}

void JobsListView::retranslate() {
    rebuildChips();
    render();
}

// The first call creates the chips and later calls update them in place.
void JobsListView::rebuildChips() {
    if (!chipsLayout_)
        return;
    if (!chips().isEmpty()) {
        // In place: the chip the keyboard is on keeps its focus.
        const AppLocalizations t = l10n();
        for (const ChipSpec& spec : chipSpecs()) {
            // The name is how a chip is found again, so it must be formed just as at creation:
            // "jobs.list.chip.failed", or "jobs.list.chip.all" for no key.
            const QString name = QStringLiteral("jobs.list.chip.") + spec.key.value_or(QStringLiteral("all"));
            if (auto* chip = chipsRow_->findChild<AppChip*>(name)) {
                // Starting from the chip's present parameters keeps its onTap; only the label and
                // the selection are replaced.
                AppChipParams p = chip->params();
                p.label = spec.label(t);
                p.selected = selected_ == spec.key;
                chip->setParams(p);
            }
        }
        return;
    }
    const AppLocalizations t = l10n();
    for (const ChipSpec& spec : chipSpecs()) {
        AppChipParams p;
        p.label = spec.label(t);
        p.selected = selected_ == spec.key;
        const JobsFilterKey key = spec.key;
        p.onTap = [this, key] { selectStatus(key); };
        auto* chip = new AppChip(p);
        chip->setObjectName(QStringLiteral("jobs.list.chip.") + key.value_or(QStringLiteral("all")));
        // Whole labels: the row scrolls sideways rather than shortening them.
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        chipsLayout_->addWidget(chip);
    }
    // Takes up the spare width, so the chips stay together at the start edge.
    chipsLayout_->addStretch(1);
}

void JobsListView::onState() {
    // Also while building: the first watch call comes from build() itself.
    if (!model_)
        return;
    std::shared_ptr<JobsListNotifier> n = notifier();
    if (!n)
        return;
    // On the very first call nothing has been seen or attached, so there is nothing to forget. An
    // expired pointer on an attached view means the former notifier has died, and its lists are
    // dropped too.
    if (auto seen = seenNotifier_.lock(); seen != n) {
        // A new signed-in user: nothing of the old lists stays.
        if (!seenNotifier_.expired() || isAttached_) {
            lastJobs_.reset();
            // Without this, a new notifier whose entry equals the old one would stop at the
            // comparison below and leave the old rows up.
            lastEntry_.reset();
        }
        seenNotifier_ = n;
    }
    // Comes before the early return, so a changed key is attached even when there is nothing new
    // to draw.
    scheduleAttach();
    const JobsFilterKey key = effectiveKey();
    const JobsListEntry& entry = n->state()[key];
    // While old rows stay under the bar shownKey_ differs from key, so an equal entry alone does
    // not stop the drawing.
    if (lastEntry_ && *lastEntry_ == entry && shownKey_ == key)
        return;
    lastEntry_ = entry;
    render();
}

// Several changes within one turn of the event loop share one timer, and runAttach() reads the key
// afresh: tapping "failed" and then "completed" before it fires attaches only "completed".
void JobsListView::scheduleAttach() {
    std::shared_ptr<JobsListNotifier> n = notifier();
    if (isAttached_ && attached_.lock() == n && attachedKey_ == effectiveKey())
        return;
    if (attachPending_)
        return;
    attachPending_ = true;
    // With the view as its context, the timer does not fire once the view is destroyed.
    QTimer::singleShot(0, this, &JobsListView::runAttach);
}

void JobsListView::runAttach() {
    // Cleared first, so that a change arriving during the attach can schedule the next one.
    attachPending_ = false;
    std::shared_ptr<JobsListNotifier> n = notifier();
    const JobsFilterKey key = effectiveKey();
    if (!n || (isAttached_ && attached_.lock() == n && attachedKey_ == key))
        return;
    if (isAttached_) {
        if (auto old = attached_.lock())
            old->detach(attachedKey_);
    }
    // The three fields are set before attach(), so if that call reports a state at once,
    // scheduleAttach() finds them up to date and does not queue a second attach.
    attached_ = n;
    attachedKey_ = key;
    isAttached_ = true;
    n->attach(key);
}

void JobsListView::render() {
    if (!model_)
        return;
    std::shared_ptr<JobsListNotifier> n = notifier();
    const JobsFilterKey key = effectiveKey();
    const JobsListEntry entry = n ? n->state()[key] : JobsListEntry{};
    const AsyncValue<JobSummaryList> v = entry.asAsyncValue();
    // Rows are remembered with their own key, also when they come along with an error, so that
    // they can stay while another key loads.
    if (v.value) {
        lastJobs_ = *v.value;
        lastJobsKey_ = key;
    }
    if (error_) {
        // Hidden at once because deleteLater() waits for the event loop; the panel may be in the
        // middle of its own button's click.
        error_->hide();
        error_->deleteLater();
        error_ = nullptr;
    }
    // Taken before the branches below change shownKey_.
    const bool keyChanged = shownKey_ != key;
    bool reloading = false;
    // Tested before the data, because a failed reload can carry both: the panel then stands above
    // the rows loaded earlier.
    if (v.hasError()) {
        error_ = new RecoveryErrorView(
            v.error,
            [this] {
                // Notifier and key are looked up at the click, so a retry loads the key that is
                // wanted then.
                if (auto notifier = this->notifier()) {
                    const JobsFilterKey key = effectiveKey();
                    tasks().start([notifier, key](TaskScope::Guard) { return notifier->reload(key); });
                }
            },
            &AppLocalizations::jobsHomeLoadError, std::nullopt,
            QMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16, 0));
        error_->setObjectName(QStringLiteral("jobs.list.error"));
        content_->insertWidget(1, error_);
        shownKey_ = key;
        if (v.value && !v.value->empty()) {
            model_->setState(listState(*v.value, false));
            list_->show();
        } else {
            // Without rows the list would show its empty state beside the error.
            list_->hide();
        }
    } else if (v.hasData()) {
        shownKey_ = key;
        model_->setState(listState(*v.value, false));
        list_->show();
    } else if (lastJobs_ && !lastJobs_->empty()) {
        // Loading a new key: the last rows stay under the bar.
        shownKey_ = lastJobsKey_;
        model_->setState(listState(*lastJobs_, false));
        list_->show();
        reloading = true;
    } else {
        shownKey_ = key;
        // No rows but loading makes the list show the skeleton from its loading builder. Empty
        // remembered rows end up here too.
        model_->setState(listState({}, true));
        list_->show();
    }
    bar_->setVisible(reloading);
    // Needs the final shownKey_, which decides between the filtered and the unfiltered wording.
    fillEmpty();
    // Moves to the top only once the new key's own content is up. A refresh of the same key, or
    // old rows kept under the bar, leaves the scroll position alone.
    if (keyChanged && shownKey_ == key)
        list_->listView()->scrollToTop();
}

void JobsListView::fillEmpty() {
    if (!emptyHost_)
        return;
    // The cast holds because the empty builder in build() gives the host a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(emptyHost_->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once (it may be running its own button's click).
            w->hide();
            // Without a parent the old view can no longer be found by emptyState() while it waits
            // for deletion.
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt() hands the item over to the caller. The stretch has no widget, so for it this is
        // all there is to free.
        delete item;
    }
    const AppLocalizations t = l10n();
    EmptyStateParams e;
    if (!shownKey_) {
        e.title = t.jobsHomeEmptyTitle();
        e.message = available_ ? t.jobsHomeEmptySubtitle() : t.jobsHomeEmptyUnavailable();
    } else {
        e.title = t.jobsHomeEmptyFilteredTitle();
        // A fixed filter belongs to the host, so only a view with chips offers to clear it.
        if (params_.showFilters) {
            e.secondaryLabel = t.jobsHomeShowAll();
            QPointer<JobsListView> self(this);
            e.onSecondary = [self] {
                if (self)
                    self->selectStatus(std::nullopt);
            };
        }
    }
    auto* view = new EmptyState(e);
    view->setObjectName(QStringLiteral("jobs.list.empty"));
    layout->addWidget(view);
    layout->addStretch(1);
}

EmptyState* JobsListView::emptyState() const {
    return emptyHost_ ? emptyHost_->findChild<EmptyState*>(QStringLiteral("jobs.list.empty")) : nullptr;
}

void JobsListView::open(const QModelIndex& index) {
    const JobSummary* s = model_ ? model_->itemAt(index.row()) : nullptr;
    if (!s)
        return;
    // An id that gives no location opens nothing.
    const QString location = jobDetailLocation(s->jobId);
    if (!location.isEmpty())
        AppRouter::instance().push(location);
}

} // namespace velquin::jobs
