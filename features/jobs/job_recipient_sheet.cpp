/*
 * Turns one recipient of a job into the content of a bottom sheet, and builds the row of filter
 * chips for a job's recipients. For the sheet, a snapshot is computed from the job first, the body
 * is built from that snapshot, and the button pressed travels as an int through the modal's result
 * back to the awaiting caller. The code here carries out no retry or reschedule itself: it reports
 * the choice. The filter half keeps matching and counting on the same status tests, and chips are
 * built once and then refreshed in place, found again by object name.
 */
#include "features/jobs/job_recipient_sheet.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/flow_layout.h"
#include "features/auth/auth_action_button.h"
#include "features/jobs/job_detail_sections.h"
#include "features/jobs/job_result_labels.h"
#include "features/jobs/job_target_estimate.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velquin::jobs {

namespace {

constexpr qint64 kHourSecs = 3600;

// A call under way counts as pending here, so the pending filter and its count cover recipients
// not yet called as well as those being called now.
bool isPendingLike(const JobTarget& t) {
    return t.isPending() || t.isQueued() || t.isInProgress();
}

AuthActionButton* sheetButton(AuthActionButton::Kind kind, const QString& name, char16_t glyph,
                              const QString& label, RecipientSheetChoice choice) {
    auto* b = new AuthActionButton(kind, name, glyph);
    b->setLabel(label);
    // The choice is closed over as an int because showRecipientSheet opens the sheet with an int
    // result and casts it back; the two types have to change together.
    QObject::connect(b, &QPushButton::clicked, b,
                     [b, choice] { closeAppModal(b, static_cast<int>(choice)); });
    return b;
}

} // namespace

// targetNumber is a zero-based index into job.targets: with three targets, 0 to 2 are accepted,
// while -1 and 3 give back a default snapshot. The target is copied in, so the sheet can go on
// showing it after the job has been replaced.
RecipientSheetSnapshot recipientSheetSnapshot(const JobResponse& job, int targetNumber, int quoteRevision) {
    RecipientSheetSnapshot s;
    if (targetNumber < 0 || size_t(targetNumber) >= job.targets.size())
        return s;
    const JobTarget& t = job.targets[size_t(targetNumber)];
    s.targetNumber = targetNumber;
    s.target = t;
    s.jobId = job.jobId;
    // An attempts list that is present but empty is no result, so the sheet then shows the empty
    // state.
    s.hasResults = t.result.has_value() || (t.attempts && !t.attempts->empty());
    s.failed = t.isFailed();
    // Both the recipient and the job count: a pending recipient of a job that has ended can't be
    // rescheduled.
    s.canReschedule = (t.isPending() || t.isQueued()) && !job.isTerminal();
    s.canEstimate = s.failed && !job.isTerminal();
    s.quoteRevision = quoteRevision;
    return s;
}

// The recipient's own time wins over the job's start, and an hour from now stands in when neither
// is set.
QDateTime rescheduleInitialTime(const JobTarget& target, const JobResponse& job, const QDateTime& now) {
    QDateTime initial;
    if (target.scheduledAt)
        initial = target.scheduledAt->toLocalTime();
    else if (job.scheduling && job.scheduling->startAt)
        initial = job.scheduling->startAt->toLocalTime();
    else
        initial = now.addSecs(kHourSecs);
    // A time already reached is replaced too, so the picker doesn't open in the past. With now at
    // 14:00, a stored 13:30 or 14:00 becomes 15:00, while 14:10 is kept.
    if (initial <= now)
        initial = now.addSecs(kHourSecs);
    return initial;
}

bool matchesTargetFilter(TargetFilter filter, const JobTarget& target) {
    switch (filter) {
    case TargetFilter::success:
        return target.isCompleted();
    case TargetFilter::failed:
        return target.isFailed();
    case TargetFilter::pending:
        return isPendingLike(target);
    case TargetFilter::all:
        break;
    }
    return true;
}

// Uses the same tests as matchesTargetFilter, so a chip's number equals the rows its filter lets
// through; change both together. Each count is taken on its own, and nothing here makes the three
// add up to all.
TargetFilterCounts targetFilterCounts(const JobResponse& job) {
    TargetFilterCounts c;
    c.all = static_cast<int>(job.targets.size());
    for (const JobTarget& t : job.targets) {
        c.success += t.isCompleted() ? 1 : 0;
        c.failed += t.isFailed() ? 1 : 0;
        c.pending += isPendingLike(t) ? 1 : 0;
    }
    return c;
}

QWidget* newRecipientSheetBody(const QWidget* context, ProviderContainer* container,
                               const RecipientSheetSnapshot& s, bool saving) {
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("jobs.recipientSheet"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
    column->setSpacing(0);
    auto* buttons = new QWidget;
    auto* flow = new FlowLayout(buttons, DesignTokens::kSpace8, DesignTokens::kSpace8);
    flow->setContentsMargins(0, 0, 0, 0);
    QWidget* first = nullptr;
    if (s.failed) {
        first = sheetButton(AuthActionButton::Kind::filled, QStringLiteral("jobs.recipientSheet.retry"),
                            icon_glyphs::refresh, t.jobsTargetRetryCall(), RecipientSheetChoice::retry);
        flow->addWidget(first);
    }
    if (s.canReschedule) {
        auto* b =
            sheetButton(AuthActionButton::Kind::outlined, QStringLiteral("jobs.recipientSheet.reschedule"),
                        icon_glyphs::clock, t.jobsTargetChangeCallTime(), RecipientSheetChoice::reschedule);
        b->setEnabled(!saving);
        flow->addWidget(b);
        // A disabled button can't take the focus, so while saving this one is passed over.
        if (!first && !saving)
            first = b;
    }
    auto* copy = sheetButton(AuthActionButton::Kind::text, QStringLiteral("jobs.recipientSheet.copy"),
                             icon_glyphs::contentCopy, t.profileScreenCopyNumberTooltip(),
                             RecipientSheetChoice::copyNumber);
    flow->addWidget(copy);
    column->addWidget(buttons);
    // Without a container the estimate is left out and the rest of the sheet still works.
    if (s.canEstimate && container) {
        column->addSpacing(DesignTokens::kSpace8);
        column->addWidget(new JobTargetEstimate(container, s.jobId, s.target.targetId, s.quoteRevision, true),
                          0, Qt::AlignLeading);
    }
    column->addSpacing(DesignTokens::kSpace16);
    if (s.hasResults) {
        column->addWidget(newTargetResultCard(context, s.target));
    } else {
        EmptyStateParams e;
        e.title = targetStatusLabel(t, s.target.status);
        if (!s.target.isTerminal())
            e.message = t.jobsTargetDetailResultsAfterCall();
        auto* empty = new EmptyState(e);
        empty->setObjectName(QStringLiteral("jobs.recipientSheet.empty"));
        column->addWidget(empty);
    }
    // Focus given to the body lands on retry if shown, else on an enabled reschedule, else on
    // copy, which is there for every recipient.
    body->setFocusProxy(first ? first : copy);
    return body;
}

// The snapshot is taken by value, so the coroutine holds its own copy across the wait. A sheet
// that closes without a value yields none.
QCoro::Task<RecipientSheetChoice> showRecipientSheet(QWidget* context, ProviderContainer* container,
                                                     RecipientSheetSnapshot snapshot, bool saving) {
    QWidget* body = newRecipientSheetBody(context, container, snapshot, saving);
    AppBottomSheetOptions options;
    options.title = targetDisplayName(snapshot.target);
    auto showing = showAppBottomSheet<int>(context, body, options);
    const std::optional<int> chosen = co_await showing;
    co_return chosen ? static_cast<RecipientSheetChoice>(*chosen) : RecipientSheetChoice::none;
}

namespace {
struct FilterChip {
    TargetFilter key;
    QString label;
    // Serves as the chip's object name, by which updateTargetFilterChips finds it; it points to a
    // string literal, so it needs no owner.
    const char* name;
};

std::vector<FilterChip> filterChips(const QWidget* context, const JobResponse& job) {
    const AppLocalizations t = localizationsOrEnglish(context);
    const TargetFilterCounts c = targetFilterCounts(job);
    return {
        {TargetFilter::all, t.jobsTargetFilterWithCount(t.jobsFilterAll(), c.all), "jobs.filter.all"},
        {TargetFilter::success, t.jobsTargetFilterWithCount(t.jobsFilterSuccessful(), c.success),
         "jobs.filter.success"},
        {TargetFilter::failed, t.jobsTargetFilterWithCount(t.jobsFilterFailed(), c.failed),
         "jobs.filter.failed"},
        {TargetFilter::pending, t.jobsTargetFilterWithCount(t.jobsFilterPending(), c.pending),
         "jobs.filter.pending"},
    };
}
} // namespace

QWidget* newTargetFilterChips(const QWidget* context, const JobResponse& job, TargetFilter selected,
                              std::function<void(TargetFilter)> onSelect) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(DesignTokens::kSpace8);
    for (const FilterChip& chip : filterChips(context, job)) {
        AppChipParams p;
        p.label = chip.label;
        p.selected = chip.key == selected;
        // Copied out because chip refers into a temporary vector that is gone once the loop ends,
        // long before a tap.
        const TargetFilter key = chip.key;
        p.onTap = [onSelect, key] {
            if (onSelect)
                onSelect(key);
        };
        auto* w = new AppChip(p);
        w->setObjectName(QString::fromLatin1(chip.name));
        line->addWidget(w);
    }
    line->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("jobs.detail.filterChips"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(row);
    // The height follows the chips, since the area doesn't scroll vertically; it has to be set
    // again whenever labels change.
    scroll->setFixedHeight(row->sizeHint().height());
    return scroll;
}

// Keeps the existing chip widgets rather than building new ones, so the scroll position and a
// focused chip survive a job update. Expects the widget from newTargetFilterChips; null is
// ignored.
void updateTargetFilterChips(QWidget* chips, const QWidget* context, const JobResponse& job,
                             TargetFilter selected) {
    if (!chips)
        return;
    for (const FilterChip& chip : filterChips(context, job)) {
        auto* w = chips->findChild<AppChip*>(QString::fromLatin1(chip.name));
        if (!w)
            continue;
        if (w->params().label != chip.label) {
            // Starting from the current params keeps the tap handler. They also carry the old
            // selection, which is why setSelected comes afterwards.
            AppChipParams p = w->params();
            p.label = chip.label;
            w->setParams(p);
        }
        w->setSelected(chip.key == selected);
    }
    if (auto* scroll = qobject_cast<QScrollArea*>(chips); scroll && scroll->widget())
        scroll->setFixedHeight(scroll->widget()->sizeHint().height());
}

} // namespace velquin::jobs
